#pragma once

// Faults of an engine while rows are read, made on a test's own database for the reading
// contract's table of cases: a row whose read fails, on SQLite and PostgreSQL alike.

#include "db/Database.h"

#include <QString>

namespace qorx::test::faults {

enum class Fault {
    // SQLite: the page holding the row is damaged in the file. PostgreSQL, whose pages a test
    // cannot damage: reading the row fails with the engine's own "data corrupted" error.
    DamagedPage,
    // A value of the row fails to compute (an integer overflow, a division by zero).
    RowFunctionError,
    // PostgreSQL: the server ends the session (its own) while the row is computed. SQLite has no
    // server: interruptAtThirdRow makes the engine interrupt the work instead.
    SessionEnded,
};

// qorx_probe (id integer primary key, n integer, v text) with rows 1 to 5, read in that order by
// probeRead() and probeReadFrom() (values: the id to read after, 0 for all); on SQLite each row
// fills a page of its own.
void makeProbe(db::Connection& c);
QString probeRead();
QString probeReadFrom();

// Makes the read of the rows of `table` that `where` selects (our own condition text) fail with
// `fault`: on SQLite a damaged page is a damaged page of the file, the one holding the row (its
// text column `markColumn`, or `column`, is made long enough for a page of its own); every other
// fault replaces the table with a view of it whose `column` (an integer column when `integer`)
// fails for those rows. Every connection to the database is closed first; none is open afterwards.
void breakRows(const QString& connectionString, const QString& table, const QString& column, bool integer,
               const QString& where, Fault fault, const QString& markColumn = {});

// The third row of qorx_probe makes an SQLite connection interrupt its own work (the view that
// breakRows made for SessionEnded calls this connection's function).
void interruptAtThirdRow(db::Connection& c);

// Another program changes the type of `column` of `table`: a text column becomes varchar on
// PostgreSQL; SQLite, which changes no type in place, gets the table built anew from its rows.
void changeColumnType(const QString& connectionString, const QString& table, const QString& column);

} // namespace qorx::test::faults
