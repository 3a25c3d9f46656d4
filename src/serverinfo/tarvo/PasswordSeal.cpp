/*
 * Turns a plain password into base64 text for a configuration line and back, using the password
 * cipher under the key that sealKey reads on each call. Failures travel as QorxError, which
 * tarvo_encrypt_redirect turns into a return code.
 */
#include "PasswordSeal.h"

#include "PasswordCipher.h"
#include "QorxError.h"

#include <QByteArray>

namespace qorx::tarvo {
namespace {

QByteArray sealKey()
{
    const QByteArray configured = qgetenv(SealKeyVariable);
    return configured.isEmpty() ? QByteArrayLiteral("PWDSEALREDIRECT") : configured;
}

} // namespace

QString sealPassword(const QString& plain)
{
    // Cipher characters can be any 8-bit code, line breaks included; base64 keeps them on one
    // line. A password of 8 characters gives 10 + 8 = 18 bytes, so 24 base64 characters.
    const QString enciphered = usermgt::PasswordCipher(sealKey()).CryptPassword(plain, true);
    return QString::fromLatin1(enciphered.toLatin1().toBase64());
}

QString unsealPassword(const QString& sealed)
{
    const QByteArray bytes = QByteArray::fromBase64(sealed.trimmed().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    // Malformed base64 decodes to nothing and fails here too. Exactly 10 bytes are a salt alone,
    // the seal of an empty password.
    if (bytes.size() < usermgt::PasswordCipher::SaltLength)
        throw QorxError(err::InvalidCall, QStringLiteral("unsealPassword"),
                        QStringLiteral("the password line holds no sealed password"));
    return usermgt::PasswordCipher(sealKey()).CryptPassword(QString::fromLatin1(bytes), false);
}

int tarvo_encrypt_redirect(const QString& /*systemFolder*/, const QString& plain, QString& sealed)
{
    try {
        sealed = sealPassword(plain);
        return 0;
    } catch (const QorxError& e) {
        sealed.clear();
        return static_cast<int>(e.number());
    }
}

} // namespace qorx::tarvo
