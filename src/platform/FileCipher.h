#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace qorx {

// The salted stream cipher of the files the legacy XML generator hands to the legacy script
// generator (conversion-object documents and the conversion-code file). An enciphered file is a
// 10-byte salt followed by one cipher byte per plain byte. Every constant below (the moduli of
// 255, the schedule starting at index 1, the keystream going on from the schedule's state) is
// part of the file format: both sides must make the same keystream, so none of it may be turned
// into the textbook form.
class FileCipher
{
public:
    static inline constexpr int SaltLength = 10;

    // A number in [0, 1); salt byte k (1 to 10) is k plus this number rounded (a half rounds down).
    using Draw = std::function<double()>;

    // The key of the settings (CipherKey.h: $QORX_CIPHER_KEY, else the built-in key)
    // and the run time's random generator, re-seeded from the clock before each draw.
    FileCipher();
    // A chosen key (at least one byte) and, when given, a chosen source for the salt draws.
    explicit FileCipher(QByteArray key, Draw draw = {});

    // A new salt, then the cipher of `plain`; 10 bytes longer than `plain`.
    QByteArray encipher(const QByteArray& plain) const;
    // The cipher of `plain` under a given salt of 10 bytes, salt first.
    QByteArray encipher(const QByteArray& plain, const QByteArray& salt) const;
    // The first 10 bytes are the salt (all of a shorter input); the rest is deciphered. Any salt
    // is accepted.
    QByteArray decipher(const QByteArray& enciphered) const;

    // A salt as the generator draws one: byte k is k or k + 1.
    QByteArray drawSalt() const;
    // True when `salt` has 10 bytes and byte k is k or k + 1.
    static bool isDrawnSalt(const QByteArray& salt);

    // The same on texts of single-byte characters (one character per byte, Latin-1). Throws
    // QorxError 5 for a character outside Latin-1: a text that cannot be written byte for byte
    // is never written with substitutes.
    QString CryptLegacyFile(const QString& text, bool encipher) const;

    // The bytes of a Latin-1 text; QorxError 5 names the first character that has no byte.
    static QByteArray latin1Bytes(const QString& text);

private:
    QByteArray keystreamXor(const QByteArray& salt, const QByteArray& body) const;

    QByteArray m_key;
    Draw m_draw;
};

} // namespace qorx
