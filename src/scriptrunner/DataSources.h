#pragma once

#include <QString>
#include <QVariantList>

#include <memory>

namespace qorx::db {
class Connection;
struct ConnectionInfo;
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
// The connection the data source names, as openDataSource reads it; throws as it does.
db::ConnectionInfo dataSourceInfo(const QString& dsn, const QString& login, const QString& password);
std::shared_ptr<db::Connection> openDataSource(const QString& dsn, const QString& login, const QString& password);

// A script's query on a source opened above; its rows follow the gateway's reading rules (an
// engine error while they are read, or another statement sent on the source before they ended,
// fails the reading). On PostgreSQL a failed statement ends the source's read-only transaction; a
// new one is begun, so that the next query runs read-only again.
db::Rows querySource(db::Connection& source, const QString& sql, const QVariantList& params = {});

// Ends the transaction a source opened above runs in, if any, and begins one that sees a single
// state of the source throughout (REPEATABLE READ, read-only, on PostgreSQL; on SQLite the state
// of its first read, whose read lock it holds until it ends).
void beginSourceSnapshot(db::Connection& source);

// Gives an SQLite source opened above a page cache of up to `cacheBytes` and a memory map of up to
// `mapBytes`, neither beyond the size of its file: for a source whose pages are read again and
// again. Throws QorxError with the engine's text.
void sizeSourcePages(db::Connection& source, qint64 cacheBytes, qint64 mapBytes);

// The type a column of an SQLite source was declared with, upper-cased, as a recordset reading the
// column itself would see it; empty on PostgreSQL (whose values come typed), for a column declared
// without one, or for names the source does not have. `table` is "table" or "schema.table",
// `column` is "column" or "table.column".
QString declaredColumnType(db::Connection& source, const QString& table, const QString& column);

// What the database of a connection is, whatever its address was spelled like: on SQLite the
// device and inode of its file (empty for a database in memory), on PostgreSQL the database's
// name on the server that answers, named by its port and the moment it started. Two connections
// with the same identity read and write the same data. Throws QorxError when the server cannot
// be asked.
QString databaseIdentity(db::Connection& connection);

// Lets only reading statements of an SQLite connection through. While `*ownWrites` is true (when
// given), the owner's own statements pass: the text driver loads its tables that way.
void allowOnlyReads(db::Connection& connection, const bool* ownWrites = nullptr);

} // namespace qorx::script
