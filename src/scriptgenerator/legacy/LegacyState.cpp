#include "LegacyState.h"

#include "QorxError.h"
#include "ScriptText.h"

namespace qorx::scriptgen::legacy {

bool LegacyState::handled(const std::function<bool()>& body,
                          const std::function<QString(const QorxError&)>& message)
{
    try {
        return body();
    } catch (const QorxError& e) {
        ErrorMessage = message(e);
    } catch (const std::bad_alloc&) {
        ErrorMessage = message(QorxError::runtime(7, LibrarySource));
    }
    logLine(ErrorMessage);
    return false;
}

QString errorText(const QString& heading, const QorxError& e)
{
    return heading + QString::number(e.number()) + QStringLiteral(" - ") + e.description();
}

QString quotedValue(const QString& value)
{
    return QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\""));
}

} // namespace qorx::scriptgen::legacy
