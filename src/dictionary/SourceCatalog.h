#pragma once

// What a legacy source database holds, read from the engine's own catalogue, and the codes the
// legacy dictionary stores for it: tables with their schema, columns with the stored data type
// codes and their maximum character length.

#include <QString>
#include <QVariant>

#include <vector>

namespace qorx::db {
class Connection;
enum class Engine;
}

namespace qorx::dict {

struct CatalogTable
{
    QString schema; // empty where the engine has none (SQLite)
    QString name;
};

struct CatalogColumn
{
    QString name;
    int dataType = 0;   // the stored data type code (3 integer, 200 varchar ...)
    QVariant maxLength; // maximum character length; invalid when the type has none
};

namespace catalog {

// Base tables, without the engine's own catalogue tables, by schema and name.
std::vector<CatalogTable> tables(db::Connection& source);
// The columns of one table in their declared order; empty when the table does not exist. An empty
// schema means the default one (PostgreSQL: the current schema).
std::vector<CatalogColumn> columns(db::Connection& source, const QString& schema, const QString& table);

// The data type code of a column type as the engine declares it ("VARCHAR(30)", "character
// varying"), and its length when the declaration carries one.
int dataTypeCode(db::Engine engine, const QString& declaredType);
QVariant declaredLength(const QString& declaredType);

// The legacy dictionary's type letter of a data type code (`dtyp`).
QString importColumnTypeLetter(int dataType);
// The caption a field list shows for a type letter; empty for letters without one.
QString fieldTypeCaption(const QString& letter);

// The table code part stored in `flno` for an item "schema.name" or "name": "L" keeps the item,
// "B" replaces its last three characters with "123", any other kind gives nothing.
QString tableCodePart(const QString& item, const QString& legacyType);
// Splits an item at its first "." into schema and name; no "." or a leading one: no schema.
void splitItem(const QString& item, QString& schema, QString& name);

} // namespace catalog
} // namespace qorx::dict
