#pragma once

// Private to the SqlXmlRepository*.cpp files, which implement SqlXmlRepository.h between them by
// table family: the statements, the kept rows' lifetime and the profile rows in SqlXmlRepository.cpp,
// the batch read ahead in SqlXmlRepositoryReadAhead.cpp, the dictionary in
// SqlXmlRepositoryDictionary.cpp, a mapping object's rows in SqlXmlRepositoryMapping.cpp, the split
// definitions in SqlXmlRepositorySplits.cpp, the legacy generator's reads in
// SqlXmlRepositoryLegacy.cpp. The helpers more than one of them calls are here: the binding of
// codes, the keys rows are kept under, the places of a statement's columns.

#include "SqlXmlRepository.h"

#include "Vb.h"
#include "db/Database.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace qorx::xmlgen::detail {

// Fixed-width codes and VRC parts are stored without their padding blanks; the values are
// trimmed before binding so that the comparison matches what a blank-padding server compared.
inline QVariant code(const QString& s)
{
    return vb::RTrim(s);
}

inline QString tableKey(const QString& appl, const QString& tableCode)
{
    const CodeParts p = splitCode(tableCode);
    return vb::RTrim(appl) + QChar(0x1f) + p.pac + QChar(0x1f) + p.mod + QChar(0x1f) + p.tbl;
}

inline QVariantList tableParams(const QString& appl, const QString& tableCode)
{
    const CodeParts p = splitCode(tableCode);
    return {code(appl), p.pac, p.mod, p.tbl};
}

// The lower-case names of a statement's columns from `from` on, each once, and the place of each
// column's value in a row: the rows of the statement share the names. A column named twice
// ("t.cpac, ..., t.*") keeps one place, filled by its last reading.
struct ColumnSlots
{
    QStringList names;
    std::vector<qsizetype> slot;

    // `leading`: names the rows are given besides the statement's columns, before them.
    ColumnSlots(db::Rows& rows, int from, const QStringList& leading = {}) : names(leading)
    {
        const int columns = rows.columnCount();
        slot.assign(size_t(columns), 0);
        for (int c = from; c < columns; ++c) {
            const QString name = rows.columnName(c).toLower();
            qsizetype at = names.indexOf(name);
            if (at < 0) {
                at = names.size();
                names << name;
            }
            slot[size_t(c)] = at;
        }
    }
};

// A column of the order a table's rows are wanted in: an integer, or a text in the order of its
// characters' numbers (SQLite's binary order, the UTF-8 bytes).
struct OrderColumn
{
    QLatin1StringView name;
    bool text = false;
};

// Puts each table's rows in the order of `columns` (one or two), as an ORDER BY of the engine
// would: only when no two rows of a table share their order values and every value is plain.
// False when a table is in doubt (the engine's own order of equal values cannot be told here):
// the rows must then be read again in the engine's order.
bool putInOrder(Batch::ByTable& byTable, std::initializer_list<OrderColumn> columns);

// The tables of a batch's elements, by the number a statement gives each (from `base` on), and
// the key columns a dictionary row of each holds.
struct Elements
{
    std::vector<QString> tables;
    // Shared with the cells that read them, which hold them whole rather than each again.
    std::shared_ptr<std::vector<std::array<QString, 3>>> keyColumns =
        std::make_shared<std::vector<std::array<QString, 3>>>();
    qlonglong base = 0;

    // Throws for a number no element has.
    size_t at(qlonglong number) const;
    const QString& table(qlonglong number) const { return tables[at(number)]; }
};

// The names of the key columns a dictionary row is given from its element.
const QStringList& keyColumnNames();

// Takes each row read, with its element's table and whether the table differs from the previous
// row's.
using RecordSink = std::function<void(const QString& table, Record&& row, bool newTable)>;

// Rows whose first column is the number of the batch element they matched: each row (without
// the number) by the element's table. Without `elements` the next three columns are the table's
// package, module and table, which the row keeps. With `elements` and `keyColumns` the row is
// given those three columns (cpac, cmod and flno, first) from its element: the values the
// statement would have sent with every row of the element.
void selectByTable(db::Connection& connection, qint64& statements, const QString& sql, const QVariantList& params,
                   const Elements* elements, const RecordSink& put, bool keyColumns = false);

// The same rows as one row for each element that has any: its number, then each column's values
// of all its rows as a list (in the rows' order), so that an element's rows cost one row of the
// answer. False where a column is no list of plain values (texts, whole numbers and NULLs), or
// the lists of a row differ in length: the rows put until then are to be read again by
// selectByTable.
bool selectListsByTable(db::Connection& connection, qint64& statements, const QString& sql,
                        const QVariantList& params, const Elements& elements, const RecordSink& put,
                        bool keyColumns);

inline const QString KeyWhere = QStringLiteral(
    " where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?");

} // namespace qorx::xmlgen::detail
