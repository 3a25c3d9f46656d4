#pragma once

// The repository layout, defined once: every table with its columns in their physical order
// (bulk loads fill tables by position), its key and its indexes, and the DDL that creates it on
// SQLite and on PostgreSQL.

#include "db/Database.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qorx::schema {

enum class ColumnType {
    Text,     // text; ordinal order on both engines (COLLATE "C" on PostgreSQL)
    Integer,  // whole number
    Decimal1, // exact decimal with one place (run numbers such as 12.3)
    Binary,   // varbinary: BLOB / bytea
};

struct Column
{
    QString name;
    ColumnType type = ColumnType::Text;
};

struct Table
{
    QString name;
    std::vector<Column> columns;
    QStringList key;                  // primary key; empty when the table has none
    std::vector<QStringList> indexes; // further non-unique indexes
    // Index columns hold nulls first on PostgreSQL too, as they do on SQLite: the dictionary
    // comparisons read these tables in key order "NULLS FIRST" a batch at a time, and an index in
    // that order answers each batch without sorting the application's rows.
    bool nullsFirst = false;

    int columnIndex(const QString& column) const; // -1 when absent; without regard to case
    QStringList columnNames() const;
};

// Every table of the repository, in a stable order.
const std::vector<Table>& tables();
// The table of that name (without regard to case), or nullptr.
const Table* findTable(const QString& name);

// CREATE TABLE and CREATE INDEX statements of one table.
QStringList createStatements(db::Engine engine, const Table& table);
// Statements that create the repository's stored procedures (PostgreSQL functions); none on
// SQLite, where the data layer carries them.
QStringList procedureStatements(db::Engine engine);

struct InitResult
{
    QStringList created; // tables created
    QStringList existing; // tables that were there already
};

// Creates the repository on an open connection in one transaction. Refuses (QorxError) when any
// repository table exists already, unless addMissing, which creates only the missing tables and
// (re)creates the stored procedures.
InitResult initRepository(db::Connection& connection, bool addMissing);

} // namespace qorx::schema
