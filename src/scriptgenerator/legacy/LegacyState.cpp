/*
 * Records and logs failures for the legacy procedures, and builds their error texts and quoted
 * script values.
 */
#include "LegacyState.h"

#include "QorxError.h"
#include "ScriptText.h"

namespace qorx::scriptgen::legacy {

bool LegacyState::failed(const QString& message)
{
    ErrorMessage = message;
    logLine(ErrorMessage);
    return false;
}

QString errorText(const QString& heading, const QorxError& e)
{
    return heading + QString::number(e.number()) + QStringLiteral(" - ") + e.description();
}

QString quotedValue(const QString& value)
{
    // Works on a copy: a"b gives a""b, the caller's value stays.
    return QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\""));
}

} // namespace qorx::scriptgen::legacy
