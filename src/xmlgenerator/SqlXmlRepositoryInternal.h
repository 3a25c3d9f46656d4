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

#include <initializer_list>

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

inline const QString KeyWhere = QStringLiteral(
    " where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?");

} // namespace qorx::xmlgen::detail
