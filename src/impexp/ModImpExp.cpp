/*
 * Passes the text on to PasswordCipher::EncryptPasswordSafe; the form without a cipher builds a
 * default one for each call.
 */
#include "ModImpExp.h"

#include "PasswordCipher.h"

namespace qorx::impexp {

bool EncryptPasswordSafe(const QString& text, QString& result)
{
    return EncryptPasswordSafe(text, result, usermgt::PasswordCipher());
}

bool EncryptPasswordSafe(const QString& text, QString& result, const usermgt::PasswordCipher& cipher)
{
    return cipher.EncryptPasswordSafe(text, result);
}

} // namespace qorx::impexp
