#pragma once

// Module procedures of Qorx20ImpExp that the profile import calls.

#include <QString>

namespace qorx::usermgt {
class PasswordCipher;
}

namespace qorx::impexp {

// Enciphers `text` with the password cipher, with a fresh salt until the result is not blank and
// holds, after its salt, no apostrophe, no character of code 0 and no line feed directly
// followed by a carriage return; stores it in `result` and returns True. A text the cipher cannot
// encipher (longer than 127 characters, a character above 255) throws QorxError, as does a
// cipher that finds no such result within its bound of attempts.
bool EncryptPasswordSafe(const QString& text, QString& result);
// The same with a given cipher (key and salt source).
bool EncryptPasswordSafe(const QString& text, QString& result, const usermgt::PasswordCipher& cipher);

} // namespace qorx::impexp
