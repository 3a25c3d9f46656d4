#pragma once

// Loads a bulk-load file into a table by column position (in place of the bulk-copy tool):
// SQLite through a prepared insert in one transaction, PostgreSQL through COPY.
//

#include <QString>
#include <QVariantList>

#include <functional>

namespace qorx::db {

class Connection;

struct BulkLoadOptions
{
    QString separator = QStringLiteral("|");
    bool oracleTerminator = false; // each line ends with the separator ("ORACLE" database type)
    QString errorFile;             // rejected lines go here; the file is always created when named
};

struct BulkLoadResult
{
    qint64 rowsLoaded = 0;
    qint64 rowsRejected = 0;
};

// Loads `file` (Latin-1, CR LF or LF lines, empty value = NULL) into `table`. A line with the
// wrong number of values is written to the error file and the load of the file is all or nothing:
// it throws QorxError and loads no row of it.
BulkLoadResult bulkLoad(Connection& connection, const QString& table, const QString& file,
                        const BulkLoadOptions& options = {});

// Inserts rows that the caller produces into `table` (a name of the caller's own, quoted here) by
// position, all or nothing: `nextRow` fills the values of one row (null, whole number, double or
// text) and returns false after the last; a row the engine refuses, or an exception of
// `nextRow`, undoes every row of the call and is thrown. SQLite binds through one prepared insert
// on its own handle; PostgreSQL inserts row by row through the connection.
qint64 insertRows(Connection& connection, const QString& table, int columns,
                  const std::function<bool(QVariantList& values)>& nextRow);

} // namespace qorx::db
