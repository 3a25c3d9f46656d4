#pragma once

#include "CipherKey.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace qorx::usermgt {

// The salted stream cipher of stored passwords: user passwords in zqusr100 and the target-server
// passwords of migration profiles. An enciphered text is a 10-character salt followed by one
// cipher character per plain character, every character an 8-bit code (Latin-1). Key, salt
// layout, counters and their limits are fixed by the passwords already stored in repositories and
// export folders, so that texts enciphered here decipher wherever the same algorithm runs, and the
// reverse.
class PasswordCipher
{
public:
    // The key setting, shared with the file cipher (platform's CipherKey.h).
    static inline constexpr const char* KeyVariable = cipherkey::KeyVariable;
    static inline constexpr const char* DefaultKey = cipherkey::DefaultKey;
    static inline constexpr int SaltLength = 10;
    // The keystream's first counter cannot pass 255, which caps a body at 127 characters.
    static inline constexpr int MaxBodyLength = 127;
    // The key material (key + salt) is indexed by an 8-bit counter.
    static inline constexpr int MaxKeyLength = 255 - SaltLength;
    static_assert(MaxKeyLength == cipherkey::MaxKeyLength);

    // A number in [0, 1); each salt character is its position plus this number rounded (a half
    // rounds down).
    using Draw = std::function<double()>;

    // The configured key and a system random source for salts.
    PasswordCipher();
    // A chosen key (Latin-1) and, when given, a chosen source for the salt draws.
    explicit PasswordCipher(QByteArray key, Draw draw = {});

    // The key the settings give (cipherkey::configuredKey); throws QorxError 5 when the setting
    // holds a character outside Latin-1 or is longer than MaxKeyLength.
    static QByteArray configuredKey();

    // encipher: a new salt, then the cipher of `text`; an attempt whose keystream overflows is
    // redrawn with a new salt. decipher: `text` is an enciphered text; characters 11 on are
    // deciphered with the salt of characters 1-10. Throws QorxError 6 for a body of more than
    // MaxBodyLength characters or a text this cipher could not have made, and 5 for a character
    // outside Latin-1.
    QString CryptPassword(const QString& text, bool encipher) const;

    // Enciphers `text` again and again until the result is not blank and its cipher characters
    // hold no code 0, no apostrophe and no line feed directly followed by a carriage return; puts
    // it into `result`. Failures of the cipher are thrown to the caller.
    bool EncryptPasswordSafe(const QString& text, QString& result) const;

    // The cipher of `body` under the given salt, salt first; throws QorxError 6 when the
    // keystream overflows (body too long, or a salt whose keystream does).
    QString encipherWithSalt(const QString& body, const QByteArray& salt) const;
    // True when the characters from 11 on hold none of the patterns EncryptPasswordSafe avoids.
    static bool isSafe(const QString& enciphered);

private:
    QByteArray drawSalt() const;

    QByteArray m_key;
    Draw m_draw;
};

} // namespace qorx::usermgt
