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

#include <algorithm>
#include <array>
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

// Where the rows read go: every row, each table's in the order read, or one row of each table,
// the first or the last read. Called for every row of a batch, so defined here, where the reader
// sees it whole.
class RecordSink
{
public:
    explicit RecordSink(Batch::ByTable& rows) : m_rows(&rows) {}
    using OneByTable = std::unordered_map<QString, Record, TextHash, std::equal_to<>>;
    RecordSink(OneByTable& one, bool first) : m_one(&one), m_first(first) {}

    // A row of `table`; `newTable`: the table differs from the previous row's.
    void put(const QString& table, Record&& row, bool newTable)
    {
        // Most rows go after the row before, in the same table's list.
        if (m_list && !newTable)
            m_list->push_back(std::move(row));
        else
            putFirst(table, std::move(row));
    }

    // The rows of `table` of a sink of every row, with room for `more` after them: for a reader
    // that puts the rows of one element at once, its table looked up once for all of them.
    std::vector<Record>& rowsOf(const QString& table, size_t more)
    {
        std::vector<Record>& list = (*m_rows)[table];
        list.reserve(list.size() + more);
        m_list = &list;
        return list;
    }

private:
    Batch::ByTable* m_rows = nullptr;
    std::vector<Record>* m_list = nullptr;
    OneByTable* m_one = nullptr;
    bool m_first = false;

    // A table's list is looked up when the table changes, not per row, and starts with the room
    // the previous table's rows took: tables of a batch mostly have alike numbers of rows.
    [[gnu::noinline]] void putFirst(const QString& table, Record&& row)
    {
        if (m_one) {
            if (m_first)
                m_one->try_emplace(table, std::move(row));
            else
                m_one->insert_or_assign(table, std::move(row));
            return;
        }
        const size_t room = m_list ? m_list->size() : 0;
        m_list = &(*m_rows)[table];
        m_list->reserve(std::max(m_list->size() + 1, room));
        m_list->push_back(std::move(row));
    }
};

// Rows whose first column is the number of the batch element they matched: each row (without
// the number) by the element's table. Without `elements` the next three columns are the table's
// package, module and table, which the row keeps. With `elements` and `keyColumns` the row is
// given those three columns (cpac, cmod and flno, first) from its element: the values the
// statement would have sent with every row of the element.
void selectByTable(db::Connection& connection, qint64& statements, const QString& sql,
                   const QVariantList& params, const Elements* elements, RecordSink put,
                   bool keyColumns = false);

// The same rows as one row for each element that has any: its number, then each column's values
// of all its rows as a list (in the rows' order), so that an element's rows cost one row of the
// answer. False where a column is no list of plain values (texts, whole numbers and NULLs), or
// the lists of a row differ in length: the rows put until then are to be read again by
// selectByTable.
bool selectListsByTable(db::Connection& connection, qint64& statements, const QString& sql,
                        const QVariantList& params, const Elements& elements, RecordSink put,
                        bool keyColumns);

inline const QString KeyWhere = QStringLiteral(
    " where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?");

} // namespace qorx::xmlgen::detail
