/*
 * Checks a password cipher whose output is ten salt characters followed by the text combined with
 * a keystream, character by character. The tests pass in their own random draws: a constant or a
 * scripted list fixes the salt so that results match hand-worked ones, and a seeded generator
 * gives varied but repeatable salts. On that base they cover round trips, length and character
 * limits, the scan for unwanted characters, the redrawing of the salt when those appear, and the
 * key taken from the environment.
 */
#include "PasswordCipher.h"

#include "QorxError.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

#include <deque>

using qorx::QorxError;
using qorx::usermgt::PasswordCipher;

namespace {

// Builds text from character codes, so that control characters, 0 included, can stand in expected
// values.
QString codes(std::initializer_list<int> list)
{
    QString s;
    for (int c : list)
        s.append(QChar(c));
    return s;
}

// The salt that every draw below one half gives: character k has code k.
const QString LowSalt = codes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});

// Draws taken from a list first, then from a seeded generator.
PasswordCipher::Draw scripted(std::deque<double> first, quint32 seed = 7)
{
    // Held through shared pointers so that copies of the returned function go on through one
    // sequence instead of each starting again.
    auto queue = std::make_shared<std::deque<double>>(std::move(first));
    auto rng = std::make_shared<QRandomGenerator>(seed);
    return [queue, rng] {
        // With the list used up the generator takes over, so a second attempt gets fresh draws
        // instead of the scripted ones.
        if (queue->empty())
            return rng->generateDouble();
        const double v = queue->front();
        queue->pop_front();
        return v;
    };
}

PasswordCipher::Draw constant(double v)
{
    return [v] { return v; };
}

PasswordCipher::Draw seeded(quint32 seed)
{
    auto rng = std::make_shared<QRandomGenerator>(seed);
    return [rng] { return rng->generateDouble(); };
}

QString randomText(QRandomGenerator& rng, int length)
{
    QString s;
    for (int n = 0; n < length; ++n)
        s.append(QChar(static_cast<ushort>(rng.bounded(256))));
    return s;
}

// Gives 0 when nothing was thrown, so a call that wrongly succeeds shows up as a mismatch; other
// exception types pass through.
long errorNumberOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const QorxError& e) {
        return e.number();
    }
    return 0;
}

// Restores the key setting after a test that changes it.
class KeySetting
{
public:
    // qgetenv() gives an empty value both for an unset and for an empty variable, so m_had keeps
    // the two apart.
    KeySetting()
        : m_old(qgetenv(PasswordCipher::KeyVariable)),
          m_had(qEnvironmentVariableIsSet(PasswordCipher::KeyVariable))
    {
    }
    ~KeySetting()
    {
        if (m_had)
            qputenv(PasswordCipher::KeyVariable, m_old);
        else
            qunsetenv(PasswordCipher::KeyVariable);
    }

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace

// Worked by hand from the algorithm with the key WIMPELTORQUAN and the salt 1..10: the key
// schedule over the 23 characters of key material, then the first keystream codes
// 56, 6, 248, 28, 54, 19.
struct KnownAnswer
{
    const char* name;
    QString plain;
    QString body;
};

class CipherKnownAnswer : public ::testing::TestWithParam<KnownAnswer>
{
};

TEST_P(CipherKnownAnswer, EnciphersAndDeciphersAsWorkedByHand)
{
    const KnownAnswer& v = GetParam();
    const PasswordCipher cipher(PasswordCipher::DefaultKey, constant(0.0));
    EXPECT_EQ(cipher.CryptPassword(v.plain, true), LowSalt + v.body);
    EXPECT_EQ(cipher.encipherWithSalt(v.plain, LowSalt.toLatin1()), LowSalt + v.body);
    EXPECT_EQ(cipher.CryptPassword(LowSalt + v.body, false), v.plain);
}

// Each body character is the plain code XOR the keystream code: A is 65, and 65 XOR 56 is 121,
// which is y; the c in secret is 99, and 99 XOR 248 is 155. Plain zeros therefore show the
// keystream itself.
INSTANTIATE_TEST_SUITE_P(HandWorked, CipherKnownAnswer,
                         ::testing::Values(KnownAnswer{"OneLetter", QStringLiteral("A"), QStringLiteral("y")},
                                           KnownAnswer{"Secret", QStringLiteral("secret"),
                                                       codes({'K', 'c', 155, 'n', 'S', 'g'})},
                                           KnownAnswer{"KeystreamItself", codes({0, 0, 0, 0, 0, 0}),
                                                       codes({56, 6, 248, 28, 54, 19})},
                                           KnownAnswer{"Empty", QString(), QString()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PasswordCipher, HalfDrawRoundsDownToTheLowSalt)
{
    // 0.5 is the edge between the two codes a position can have; if it gave the higher one, the
    // salt would begin with 2 and the comparison would fail.
    const PasswordCipher cipher(PasswordCipher::DefaultKey, constant(0.5));
    EXPECT_EQ(cipher.CryptPassword(QStringLiteral("A"), true), LowSalt + QStringLiteral("y"));
}

TEST(PasswordCipher, RoundTripsEveryLengthUpTo127UnderManySalts)
{
    QRandomGenerator rng(2024);
    for (quint32 seed = 1; seed <= 12; ++seed) {
        const PasswordCipher cipher(PasswordCipher::DefaultKey, seeded(seed));
        for (int length = 0; length <= PasswordCipher::MaxBodyLength; ++length) {
            SCOPED_TRACE(QStringLiteral("seed %1 length %2").arg(seed).arg(length).toStdString());
            const QString plain = randomText(rng, length);
            const QString enciphered = cipher.CryptPassword(plain, true);
            ASSERT_EQ(enciphered.size(), length + 10);
            EXPECT_EQ(cipher.CryptPassword(enciphered, false), plain);
        }
    }
}

TEST(PasswordCipher, SaltCodesAreThePositionOrOneMoreWithBothDrawn)
{
    const PasswordCipher cipher(PasswordCipher::DefaultKey, seeded(99));
    QSet<int> seen[10];
    QSet<QString> salts;
    for (int n = 0; n < 400; ++n) {
        const QString enciphered = cipher.CryptPassword(QStringLiteral("pw"), true);
        salts.insert(enciphered.left(10));
        for (int k = 1; k <= 10; ++k) {
            // Position k counts from 1, so the tenth character has code 10 or 11.
            const int code = enciphered[k - 1].unicode();
            ASSERT_TRUE(code == k || code == k + 1) << "position " << k << " code " << code;
            seen[k - 1].insert(code);
        }
    }
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(seen[k - 1].size(), 2) << "position " << k;
    // Ten positions with two codes each allow 1024 salts; 400 even draws would give about 330
    // different ones, far above the limit of 100.
    EXPECT_GT(salts.size(), 100) << "encipherments of one text should differ in general";
}

TEST(PasswordCipher, BodyOf128IsRefusedAtOnceWithOverflow)
{
    int draws = 0;
    const PasswordCipher cipher(PasswordCipher::DefaultKey, [&draws] {
        ++draws;
        return 0.0;
    });
    // 128 is the first length refused; 300 shows that a much longer text meets the same error.
    EXPECT_EQ(errorNumberOf([&] { cipher.CryptPassword(QString(128, QLatin1Char('a')), true); }), 6);
    EXPECT_EQ(errorNumberOf([&] { cipher.CryptPassword(QString(300, QLatin1Char('a')), true); }), 6);
    EXPECT_EQ(draws, 0) << "no salt is drawn for a text that can never be enciphered";
    // Comes after the check of draws, since this call succeeds and draws a salt; 127 characters
    // plus 10 of salt make 137.
    EXPECT_EQ(cipher.CryptPassword(QString(127, QLatin1Char('a')), true).size(), 137);
}

TEST(PasswordCipher, ShortEncipheredTextsDecipherToNothing)
{
    const PasswordCipher cipher;
    for (int length = 0; length <= 10; ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(cipher.CryptPassword(LowSalt.left(length), false), QString());
    }
}

TEST(PasswordCipher, DecipheringAForeignTooLongTextFailsWithOverflow)
{
    const PasswordCipher cipher;
    EXPECT_EQ(errorNumberOf([&] { cipher.CryptPassword(LowSalt + QString(128, QLatin1Char('x')), false); }),
              6);
}

TEST(PasswordCipher, CharacterOutsideSingleByteSetIsRefused)
{
    const PasswordCipher cipher;
    // The euro sign has code 8364, beyond 255; error 5 keeps this apart from the overflow, which
    // is 6.
    EXPECT_EQ(errorNumberOf([&] { cipher.CryptPassword(QStringLiteral("caf\u20ac"), true); }), 5);
}

struct SafetyCase
{
    const char* name;
    QString body;
    bool safe;
};

class SafetyScan : public ::testing::TestWithParam<SafetyCase>
{
};

TEST_P(SafetyScan, JudgesOnlyTheCipherCharacters)
{
    EXPECT_EQ(PasswordCipher::isSafe(LowSalt + GetParam().body), GetParam().safe);
}

// Unsafe are an apostrophe, a NUL and a line feed directly followed by a return. In the last case
// LowSalt ends in code 10 and the body starts with 13, so the pair lies across the border; the
// scan judges from the eleventh character on and lets it pass.
INSTANTIATE_TEST_SUITE_P(
    Patterns, SafetyScan,
    ::testing::Values(SafetyCase{"Plain", QStringLiteral("abc"), true}, SafetyCase{"Empty", QString(), true},
                      SafetyCase{"Apostrophe", QStringLiteral("a'b"), false},
                      SafetyCase{"Nul", codes({'a', 0}), false},
                      SafetyCase{"LineFeedThenReturn", codes({'a', 10, 13, 'b'}), false},
                      SafetyCase{"ReturnThenLineFeed", codes({'a', 13, 10, 'b'}), true},
                      SafetyCase{"FinalLineFeed", codes({'a', 10}), true},
                      SafetyCase{"LoneLineFeed", codes({10, 'b'}), true},
                      SafetyCase{"SaltLineFeedThenReturnAtEleven", codes({13, 'b'}), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PasswordCipher, SafetyScanIgnoresTheSalt)
{
    EXPECT_TRUE(PasswordCipher::isSafe(codes({0, 39, 10, 13, 5, 6, 7, 8, 9, 10, 'x'})));
}

// Plain texts chosen from the hand-worked keystream (56, 6, ...) so that the low salt gives a
// cipher holding the pattern.
struct SafeRedrawCase
{
    const char* name;
    QString plain;
    bool firstAttemptKept;
};

class SafeEncipherment : public ::testing::TestWithParam<SafeRedrawCase>
{
};

TEST_P(SafeEncipherment, RedrawsExactlyWhenThePatternAppears)
{
    const SafeRedrawCase& c = GetParam();
    // Ten zeros serve one attempt, one draw for each salt character; a second attempt draws from
    // the generator.
    const PasswordCipher cipher(PasswordCipher::DefaultKey, scripted(std::deque<double>(10, 0.0)));
    QString result;
    ASSERT_TRUE(cipher.EncryptPasswordSafe(c.plain, result));
    // LowSalt would bring the same pattern back, so a redrawn result has to carry another salt.
    EXPECT_EQ(result.left(10) == LowSalt, c.firstAttemptKept);
    EXPECT_TRUE(PasswordCipher::isSafe(result));
    EXPECT_EQ(cipher.CryptPassword(result, false), c.plain);
}

// XOR with the keystream code gives the wanted cipher code back: 56 XOR 39 is 31, and enciphering
// 31 with 56 yields 39, the apostrophe. A plain 56 yields 0.
INSTANTIATE_TEST_SUITE_P(
    HandWorked, SafeEncipherment,
    ::testing::Values(SafeRedrawCase{"ApostropheRedrawn", codes({56 ^ 39}), false},
                      SafeRedrawCase{"NulRedrawn", codes({56}), false},
                      SafeRedrawCase{"LineFeedReturnRedrawn", codes({56 ^ 10, 6 ^ 13}), false},
                      SafeRedrawCase{"ReturnLineFeedKept", codes({56 ^ 13, 6 ^ 10}), true},
                      SafeRedrawCase{"FinalLineFeedKept", codes({56 ^ 10}), true},
                      SafeRedrawCase{"PlainKept", QStringLiteral("secret"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PasswordCipher, SafeEnciphermentsNeverHoldThePatterns)
{
    QRandomGenerator rng(5);
    const PasswordCipher cipher(PasswordCipher::DefaultKey, seeded(11));
    for (int n = 0; n < 500; ++n) {
        // bounded(128) gives lengths 0 to 127. With random codes, roughly 63 of 100 texts of full
        // length hit an apostrophe or NUL at first, so redrawing is exercised often.
        const QString plain = randomText(rng, static_cast<int>(rng.bounded(128)));
        QString result;
        ASSERT_TRUE(cipher.EncryptPasswordSafe(plain, result));
        ASSERT_TRUE(PasswordCipher::isSafe(result));
        ASSERT_EQ(cipher.CryptPassword(result, false), plain);
    }
}

TEST(PasswordCipherKey, DefaultsToTheBuiltInKey)
{
    KeySetting restore;
    qunsetenv(PasswordCipher::KeyVariable);
    EXPECT_EQ(PasswordCipher::configuredKey(), QByteArray("WIMPELTORQUAN"));
    // Set but empty counts as not set.
    qputenv(PasswordCipher::KeyVariable, QByteArray());
    EXPECT_EQ(PasswordCipher::configuredKey(), QByteArray("WIMPELTORQUAN"));
}

TEST(PasswordCipherKey, SettingChangesTheKeystream)
{
    KeySetting restore;
    qputenv(PasswordCipher::KeyVariable, "ANOTHERKEY");
    // Built after the variable is set, as the default constructor takes its key from there.
    const PasswordCipher fromSetting;
    const PasswordCipher builtIn(PasswordCipher::DefaultKey);
    const QString enciphered = fromSetting.encipherWithSalt(QStringLiteral("secret"), LowSalt.toLatin1());
    EXPECT_NE(enciphered, LowSalt + codes({'K', 'c', 155, 'n', 'S', 'g'}));
    EXPECT_EQ(fromSetting.CryptPassword(enciphered, false), QStringLiteral("secret"));
    // Deciphering with another key raises no error here, it gives other text.
    EXPECT_NE(builtIn.CryptPassword(enciphered, false), QStringLiteral("secret"));
}

TEST(PasswordCipherKey, UnusableSettingIsRefusedWithoutShowingIt)
{
    KeySetting restore;
    // A character beyond the single-byte set, and a key one character over the limit.
    const QByteArray bad[] = {QStringLiteral("k\u20ac").toUtf8(), QByteArray(246, 'K')};
    for (const QByteArray& value : bad) {
        qputenv(PasswordCipher::KeyVariable, value);
        try {
            PasswordCipher::configuredKey();
            ADD_FAILURE() << "accepted";
        } catch (const QorxError& e) {
            EXPECT_EQ(e.number(), 5);
            EXPECT_TRUE(e.description().contains(QLatin1String(PasswordCipher::KeyVariable)));
            EXPECT_FALSE(e.description().contains(QLatin1String("KKKK")));
        }
    }
    // The longest key accepted; with ten salt characters it makes 255.
    qputenv(PasswordCipher::KeyVariable, QByteArray(245, 'K'));
    EXPECT_EQ(PasswordCipher::configuredKey().size(), 245);
}
