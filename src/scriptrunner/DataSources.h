#pragma once

#include <QString>

#include <memory>

namespace qorx::db {
class Connection;
}

namespace qorx::script {

// Opens a legacy data source for reading only, as a script's connection names it (the DSN that
// the source import stored, with the login and password given beside it): a text with "=" is a
// connection string (the login and password, when given, take the place of its own); an existing
// file is an SQLite database; "host[:port]/database" is a PostgreSQL database. Throws QorxError
// (the database error number) with the engine's text, never with the password.
std::shared_ptr<db::Connection> openDataSource(const QString& dsn, const QString& login, const QString& password);

} // namespace qorx::script
