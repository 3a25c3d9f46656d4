/*
 * Normalises key values before they are bound or compared, and builds lock keys from them.
 */
#include "RepositoryKeys.h"

#include "Vb.h"

namespace qorx::schema {

QString boundVrc(const QString& value)
{
    return vb::RTrim(value);
}

QString boundCode(const QString& part, bool keepCase)
{
    const QString value = vb::RTrim(part);
    return keepCase ? value : value.toLower();
}

bool underRevisionControl(const QString& scme)
{
    return vb::UCase(vb::Trim(scme)) == QLatin1String("Y");
}

QString profileLockKey(int profile)
{
    return QStringLiteral("profile|%1").arg(profile);
}

QString componentLockKey(int profile, const QString& pac, const QString& mod, const QString& flno)
{
    // The three codes go in by one arg call, so a percent sign inside a code is not taken for a
    // placeholder.
    return QStringLiteral("component|%1|%2|%3|%4")
        .arg(profile)
        .arg(boundCode(pac), boundCode(mod), boundCode(flno));
}

} // namespace qorx::schema
