#pragma once

#include <QString>

#include <memory>

struct sqlite3_stmt;

namespace qorx::db {
class Connection;
class Rows;
} // namespace qorx::db

namespace qorx::script {

// Opens a legacy data source for reading only, as a script's connection names it (the DSN that
// the source import stored, with the login and password given beside it): a text with "=" is a
// connection string (the login and password, when given, take the place of its own); an existing
// file is an SQLite database; "host[:port]/database" is a PostgreSQL database. Throws QorxError
// (the database error number) with the engine's text, never with the password.
// An SQLite source is opened with the engine's read-only flag and an authorizer that lets only
// reading statements through (no ATTACH, VACUUM INTO, temporary tables or writing pragma); a
// PostgreSQL source runs inside one read-only transaction that no query can turn read-write.
std::shared_ptr<db::Connection> openDataSource(const QString& dsn, const QString& login, const QString& password);

// A script's query on a source opened above. On PostgreSQL a failed statement ends the source's
// read-only transaction; a new one is begun, so that the next query runs read-only again.
db::Rows querySource(db::Connection& source, const QString& sql);

// A script's query on an SQLite source opened above, run on SQLite's own statement, so that a
// recordset reads each value of each row straight into the script's value: no variant per value,
// and a text written into the room the row before left where nobody else holds it. Null where the
// query does not run this way: the source is not SQLite, the gateway reads through Qt's driver
// (QORX_DB_DIRECT=0), or the statement fails to prepare or to start; querySource then runs it and
// names its fault as ever. As through the gateway, a failure while reading on ends the rows.
class SqliteSourceQuery
{
public:
    static std::unique_ptr<SqliteSourceQuery> run(db::Connection& source, const QString& sql);
    ~SqliteSourceQuery();
    SqliteSourceQuery(const SqliteSourceQuery&) = delete;
    SqliteSourceQuery& operator=(const SqliteSourceQuery&) = delete;

    // The statement, at the current row after next() gave true.
    sqlite3_stmt* statement() const { return m_stmt; }
    // To the first row, then to each further one; false past the last.
    bool next();
    int columnCount() const;
    // As the gateway names a column and its declared type (upper-cased; empty for an expression).
    QString columnName(int column) const;
    QString declaredType(int column) const;

private:
    explicit SqliteSourceQuery(sqlite3_stmt* statement) : m_stmt(statement) {}
    sqlite3_stmt* m_stmt;
    bool m_firstWaiting = true;
    bool m_atRow = false;
};

// Lets only reading statements of an SQLite connection through. While `*ownWrites` is true (when
// given), the owner's own statements pass: the text driver loads its tables that way.
void allowOnlyReads(db::Connection& connection, const bool* ownWrites = nullptr);

} // namespace qorx::script
