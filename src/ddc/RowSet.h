#pragma once

// The rows of one ordered read, held whole: the merges walk two of them side by side while the
// same connection answers the set reads of the verdicts in between.

#include <QStringList>
#include <QVariantList>

#include <vector>

namespace qorx::db {
class Connection;
}

namespace qorx::ddc {

struct RowSet
{
    QStringList columns;
    std::vector<QVariantList> rows;

    // Position of a column by name, without regard to case; raises 3265 (item not found) when the
    // read has no such column.
    int column(const QString& name) const;
    std::vector<int> columnsOf(const QStringList& names) const;
};

RowSet readRows(db::Connection& connection, const QString& sql, const QVariantList& params);

} // namespace qorx::ddc
