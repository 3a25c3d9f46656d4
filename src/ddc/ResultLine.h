#pragma once

// The comparison's change types and the lines of its result files: run number, change type, the
// object's key, then its values, joined by the separator and followed by the line terminator.

#include <QChar>
#include <QString>
#include <QStringList>

namespace qorx::ddc {

// `ctyp` of every comparison result table.
enum class ChangeType {
    New,       // "N": only in the target application
    Removed,   // "R": only in the source application
    Unchanged, // "U"
    Changed,   // "C"
};

QChar changeTypeLetter(ChangeType type);

// The line terminator after the host set `DatabaseType`: "SQL SERVER" none, "ORACLE" "|" (both
// compared exactly); any other text keeps the current one.
QString lineTerminatorAfter(const QString& databaseType, const QString& current);

struct LineFormat
{
    QString run; // the run number's text
    QString separator;
    QString terminator;

    // run, separator, the change type's letter, separator, the fields joined by the separator,
    // the terminator. Values are written as they are: nothing trimmed, nothing quoted.
    QString line(ChangeType type, const QStringList& fields) const;
};

} // namespace qorx::ddc
