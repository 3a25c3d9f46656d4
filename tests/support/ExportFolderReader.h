#pragma once

// Reads the files of an export folder back by position, as a profile import does, so that tests
// can hold what a writer wrote against the rows it came from.

#include "ExportFormat.h"

#include <QVariantList>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <map>

namespace qorx::db {
class Connection;
}

namespace qorx::test {

// A file's lines, split at CR LF only; `complete` when its last line ends with CR LF too.
struct FileLines
{
    QStringList lines;
    bool complete = true;
};
FileLines readLines(const QString& path);

// ExportMR.log up to its "ExportToNewProfile=" line.
struct ExportLog
{
    QString status;           // "SUCCESS" or "ERRORS"
    QStringList files;        // between "--TESTFILES--" and "--END TESTFILES--"
    QStringList applications; // between "--APPLS--" and "--ENDAPPLS--"
    QString revisions;        // behind "ExportRevisions="
    QString newProfile;       // behind "ExportToNewProfile="
    QStringList lines;        // every line
    QString error;            // what did not read as the layout says
};
ExportLog readExportLog(const QString& folder);

// A flat file: one row per line, its values split at the character of code 1.
QList<QStringList> readFlatFile(const QString& path);

// A tagged record file: one record per header word, each line taken by its position in the
// layout (column -> value; a NULL reads as empty). `error` names the first line that does not
// carry the tag, header word or block end the layout puts there.
using Record = QMap<QString, QString>;
QList<Record> readTaggedFile(const QString& path, const impexp::format::RecordLayout& layout, QString* error);

// The layout of each tagged record file, by its name in lower case.
const std::map<QString, const impexp::format::RecordLayout*>& layouts();

// The rows of a table as the files carry them: every value as text, NULL as nothing, sorted.
QList<QStringList> repositoryRows(db::Connection& c, const QString& table, const QString& where,
                                  const QVariantList& params = {});

// The values of records on the layout's value lines, in table column order, sorted.
QList<QStringList> recordRows(const QList<Record>& records, const impexp::format::RecordLayout& layout);

// Rows without the columns the layout does not carry (dates and constant lines are left to the
// golden texts); a NULL isms as "0", as it reads back.
QList<QStringList> withoutColumns(QList<QStringList> rows, const impexp::format::RecordLayout& layout);

} // namespace qorx::test
