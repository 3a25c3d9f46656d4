/*
 * Carries a script's run-time errors and words the messages for error numbers and for errors found
 * before the run.
 */
#include "ScriptError.h"

#include "QorxError.h"

namespace qorx::script {

// The base class is built first, so it copies the description as what() text before the move into
// m_description empties the parameter.
ScriptError::ScriptError(long number, QString description, SourcePos pos, QString source, bool raisedByScript)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(std::move(description)),
      m_pos(pos), m_source(std::move(source)), m_raisedByScript(raisedByScript)
{
}

QString errorText(long number)
{
    // These numbers are answered before runtimeErrorText is asked, so their wording here wins; a
    // number that neither knows, such as one the script made up, gets the general text.
    switch (number) {
    case 28: return QStringLiteral("Out of stack space");
    case 450: return QStringLiteral("Wrong number of arguments or invalid property assignment");
    case ado::NoCurrentRecord:
        return QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                              "operation requires a current record.");
    case ado::ItemNotFound:
        return QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal.");
    case ado::ObjectClosed: return QStringLiteral("Operation is not allowed when the object is closed.");
    default: break;
    }
    const QString text = runtimeErrorText(number);
    return text.isEmpty() ? QStringLiteral("Unknown runtime error") : text;
}

QString Diagnostic::format(const QString& file) const
{
    return QStringLiteral("%1:%2:%3: %4").arg(file).arg(pos.line).arg(pos.column).arg(message);
}

} // namespace qorx::script
