/*
 * Checks a cipher whose output is ten salt bytes followed by one byte for each byte of text. The
 * salt goes in front, so decipher() can work from the key and the enciphered bytes alone. Tests
 * that need a repeatable result pass the salt in; otherwise drawSalt() makes one from a source of
 * random numbers. CryptLegacyFile() works in both directions on texts, and a FileCipher made
 * without a key takes it from a setting or falls back to a built-in one.
 */
#include "FileCipher.h"

#include "Clock.h"
#include "QorxError.h"

#include <gtest/gtest.h>

namespace qorx {
namespace {

const QByteArray Key("WIMPELTORQUAN");
const QByteArray CountingSalt = QByteArray::fromHex("0102030405060708090a");

QByteArray allBytes()
{
    QByteArray b;
    for (int n = 0; n < 256; ++n)
        b.append(static_cast<char>(n));
    return b;
}

// Known answers, worked out by hand from the cipher's definition (moduli 255, the schedule's
// first step at index 1, the keystream going on from the schedule's k and j).
TEST(FileCipher, KnownAnswersUnderTheBuiltInKey)
{
    const FileCipher cipher(Key);
    EXPECT_EQ(cipher.encipher("<CONVERSION-CODES></CONVERSION-CODES>", CountingSalt).toHex(),
              QByteArray("0102030405060708090a") +
                  "9632e09d367bc1fd5fad22477be9935fdb04306c12977beac6a0775b4faf735379c8316d24");
    // Odd places k hold k + 1 and even places hold k, so this too is a salt that drawing could
    // give.
    const QByteArray salt = QByteArray::fromHex("02020404060608080a0a");
    EXPECT_EQ(cipher.encipher(QByteArray::fromHex("00ff410d0a"), salt).mid(10).toHex(),
              QByteArray("76aa92eada"));
}

TEST(FileCipher, EveryByteValueSurvivesARoundTrip)
{
    const FileCipher cipher(Key);
    // Each value stands at two places, n and n + 256, and so meets two parts of the keystream; 512
    // bytes become 522 with the salt.
    const QByteArray plain = allBytes() + allBytes();
    const QByteArray enciphered = cipher.encipher(plain);
    EXPECT_EQ(enciphered.size(), plain.size() + 10);
    EXPECT_EQ(cipher.decipher(enciphered), plain);
}

TEST(FileCipher, TheKeystreamNeverHoldsTheValue255)
{
    // Enciphering zero bytes leaves the keystream itself. With 256 equally likely values, 255
    // would turn up about 78 times in 20000 bytes, so its absence is no accident.
    const QByteArray keystream = FileCipher(Key).encipher(QByteArray(20000, '\0'), CountingSalt).mid(10);
    EXPECT_FALSE(keystream.contains(static_cast<char>(0xFF)));
}

TEST(FileCipher, AnEmptyTextIsASaltAlone)
{
    const FileCipher cipher(Key);
    const QByteArray enciphered = cipher.encipher(QByteArray());
    EXPECT_EQ(enciphered.size(), 10);
    EXPECT_TRUE(FileCipher::isDrawnSalt(enciphered));
    // Input no longer than a salt deciphers to nothing instead of raising an error.
    for (const QByteArray& shortText : {QByteArray(), QByteArray("abc"), enciphered})
        EXPECT_EQ(cipher.decipher(shortText), QByteArray()) << shortText.toHex().constData();
}

TEST(FileCipher, SaltByteKIsKOrKPlusOneAsTheDrawsSay)
{
    // A draw above one half adds one, one half itself does not: place 2 draws 0.5 and stays 02,
    // place 3 draws 0.51 and becomes 04. Each of the ten salt bytes takes one draw; an eleventh
    // would read past the array.
    const double draws[] = {0.0, 0.5, 0.51, 0.99, 0.2, 0.7, 0.5, 0.8, 0.1, 0.6};
    int n = 0;
    const FileCipher cipher(Key, [&] { return draws[n++]; });
    EXPECT_EQ(cipher.drawSalt().toHex().toStdString(), "0102040505070709090b");
    // The run time's generator, re-seeded from the clock for every byte, gives such salts too.
    for (int round = 0; round < 20; ++round)
        EXPECT_TRUE(FileCipher::isDrawnSalt(FileCipher(Key).drawSalt()));
}

TEST(FileCipher, TheSameSaltGivesTheSameCipherText)
{
    const FileCipher cipher(Key);
    const QByteArray plain("<A>x</A>");
    EXPECT_EQ(cipher.encipher(plain, CountingSalt), cipher.encipher(plain, CountingSalt));
    const QByteArray other = cipher.encipher(plain, QByteArray::fromHex("0203030405060708090a"));
    EXPECT_NE(other.mid(10), cipher.encipher(plain, CountingSalt).mid(10));
    EXPECT_EQ(cipher.decipher(other), plain);
}

TEST(FileCipher, AnotherKeyCannotReadTheText)
{
    const QByteArray enciphered = FileCipher(Key).encipher("<A>secret</A>", CountingSalt);
    EXPECT_NE(FileCipher(QByteArray("OTHERKEYOTHER")).decipher(enciphered), QByteArray("<A>secret</A>"));
}

TEST(FileCipher, TextsAreLatin1AndACharacterWithoutAByteIsRefused)
{
    const FileCipher cipher(Key);
    const QString text = QString::fromLatin1(allBytes());
    EXPECT_EQ(cipher.CryptLegacyFile(cipher.CryptLegacyFile(text, true), false), text);
    try {
        // The sign follows the six characters of "price ", so the reported position 7 counts from
        // 1.
        cipher.CryptLegacyFile(QStringLiteral("price \u20ac 5"), true);
        FAIL() << "a euro sign has no Latin-1 byte";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::InvalidCall);
        EXPECT_TRUE(e.description().contains(QStringLiteral("U+20ac at position 7")));
    }
}

TEST(FileCipher, TheKeyComesFromTheCipherSetting)
{
    const QByteArray plain("<B/>");
    const QByteArray underOriginal = FileCipher(Key).encipher(plain, CountingSalt);
    EXPECT_EQ(FileCipher().encipher(plain, CountingSalt), underOriginal);
    qputenv("QORX_CIPHER_KEY", "ANOTHERKEY");
    const QByteArray underSetting = FileCipher().encipher(plain, CountingSalt);
    // The environment belongs to the whole process, so the variable goes again before later tests
    // can make a cipher without a key.
    qunsetenv("QORX_CIPHER_KEY");
    EXPECT_EQ(underSetting, FileCipher(QByteArray("ANOTHERKEY")).encipher(plain, CountingSalt));
    EXPECT_NE(underSetting, underOriginal);
}

} // namespace
} // namespace qorx
