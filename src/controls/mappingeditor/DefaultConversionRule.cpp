/*
 * Picks a rule text from the source and target type names: the target type is tested first, and
 * every pair without a special case gets the source key back unchanged.
 */
#include "DefaultConversionRule.h"

namespace qorx::mapeditor {

QString DefaultConversionRule(const QString& sourceKey, const QString& sourceType, const QString& targetType)
{
    const QString date = QStringLiteral("Date");
    const QString utc = QStringLiteral("UTC");
    auto isString = [](const QString& t) { return t == QLatin1String("String") || t == QLatin1String("Multi-Byte String"); };
    if (targetType == date)
        return sourceType == date ? QStringLiteral("utc(") + sourceKey + QStringLiteral(",0,2)") : sourceKey;
    if (targetType == utc) {
        if (sourceType == date)
            return QStringLiteral("utc(") + sourceKey + QStringLiteral(",0)");
        if (sourceType == utc)
            return QStringLiteral("utc.utc(") + sourceKey + QLatin1Char(')');
        return sourceKey;
    }
    // Each opening bracket gets the position in front of the existing index, so "A(3)" becomes
    // "A(1,3)". A key without a bracket falls through unchanged.
    if (isString(targetType) && isString(sourceType) && sourceKey.contains(QLatin1Char('('))) {
        QString key = sourceKey;
        return key.replace(QLatin1Char('('), QStringLiteral("(1,"));
    }
    return sourceKey;
}

} // namespace qorx::mapeditor
