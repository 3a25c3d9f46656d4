#include "CipherKey.h"

#include "QorxError.h"

#include <QString>

namespace qorx::cipherkey {

QByteArray configuredKey()
{
    // Both ciphers report a bad setting under the password cipher's name, as they always have.
    const QString source = QStringLiteral("CryptPassword");
    const QString value = qEnvironmentVariable(KeyVariable);
    if (value.isEmpty())
        return QByteArray(DefaultKey);
    // The key itself is a secret: the errors name the setting, never its value.
    for (const QChar c : value)
        if (c.unicode() > 0xFF)
            throw QorxError(err::InvalidCall, source,
                            QStringLiteral("The cipher key in %1 holds a character outside the single-byte "
                                           "character set")
                                .arg(QLatin1String(KeyVariable)));
    if (value.size() > MaxKeyLength)
        throw QorxError(err::InvalidCall, source,
                        QStringLiteral("The cipher key in %1 is longer than %2 characters")
                            .arg(QLatin1String(KeyVariable))
                            .arg(MaxKeyLength));
    return value.toLatin1();
}

} // namespace qorx::cipherkey
