#include "RowSet.h"

#include "QorxError.h"
#include "db/Database.h"

namespace qorx::ddc {

int RowSet::column(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw QorxError(
        3265, name,
        QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                       "ordinal: %1")
            .arg(name));
}

std::vector<int> RowSet::columnsOf(const QStringList& names) const
{
    std::vector<int> out;
    out.reserve(size_t(names.size()));
    for (const QString& n : names)
        out.push_back(column(n));
    return out;
}

RowSet readRows(db::Connection& connection, const QString& sql, const QVariantList& params)
{
    RowSet set;
    db::Rows rows = connection.query(sql, params);
    const int n = rows.columnCount();
    for (int i = 0; i < n; ++i)
        set.columns << rows.columnName(i);
    while (rows.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << rows.value(i);
        set.rows.push_back(std::move(row));
    }
    return set;
}

} // namespace qorx::ddc

#include "Merge.h"

namespace qorx::ddc {

QString keyOrder(const QStringList& columns)
{
    QStringList parts;
    for (const QString& c : columns)
        parts << c + QStringLiteral(" NULLS FIRST");
    return parts.join(QStringLiteral(", "));
}

} // namespace qorx::ddc
