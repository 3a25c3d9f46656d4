/*
 * Puts together the lines of a comparison's result files and chooses their terminator from the
 * database type.
 */
#include "ResultLine.h"

namespace qorx::ddc {

QChar changeTypeLetter(ChangeType type)
{
    switch (type) {
    case ChangeType::New:
        return QLatin1Char('N');
    case ChangeType::Removed:
        return QLatin1Char('R');
    case ChangeType::Unchanged:
        return QLatin1Char('U');
    case ChangeType::Changed:
        return QLatin1Char('C');
    }
    // Reached only for a value outside the four enumerators, such as a cast integer.
    return QLatin1Char('?');
}

QString lineTerminatorAfter(const QString& databaseType, const QString& current)
{
    if (databaseType == QLatin1String("SQL SERVER"))
        return {};
    if (databaseType == QLatin1String("ORACLE"))
        return QStringLiteral("|");
    return current;
}

QString LineFormat::line(ChangeType type, const QStringList& fields) const
{
    // Run 2.1 with separator ; and terminator | gives 2.1;N;A;B| for a New object with fields A
    // and B.
    return run + separator + changeTypeLetter(type) + separator + fields.join(separator) + terminator;
}

} // namespace qorx::ddc
