#pragma once

// How the recoding utility reaches the repository: opening the login's connection, and the key
// values of the rows it reads and writes.

#include <QString>
#include <QVariantList>

#include <memory>

namespace qorx::db {
class Connection;
}

namespace qorx::recoding {

// Opens a connection with the login's connection string. An SQLite repository file must exist:
// opening a mistyped path would otherwise leave an empty database file behind. Throws QorxError.
std::shared_ptr<db::Connection> openRepository(const QString& connectionString);

// A table code cut as the utility cuts it: package = characters 1-2, module = 3-5, table
// number = 6-8.
struct TableParts
{
    QString pac, mod, flno;

    static TableParts cut(const QString& tableCode);
    QString joined() const { return pac + mod + flno; }
    // The three values to bind, as the mapping-object rows store them.
    QVariantList bound() const;
};

// A field key ("tcibd001.dsca"): its table code (characters 1-8) and field name (from
// character 10).
QString tableCodeOfKey(const QString& fieldKey);
QString fieldNameOfKey(const QString& fieldKey);

} // namespace qorx::recoding
