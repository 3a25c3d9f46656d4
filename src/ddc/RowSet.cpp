#include "RowSet.h"

#include "Merge.h"
#include "ProgressMeter.h"
#include "QorxError.h"
#include "db/Database.h"

#include <algorithm>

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

RowStream::RowStream(db::Connection& connection, QString table, QString condition, QVariantList params,
                     QStringList key, int batchRows)
    : m_connection(connection), m_table(std::move(table)), m_condition(std::move(condition)),
      m_params(std::move(params)), m_key(std::move(key)), m_limit(batchRows)
{
}

namespace {

// Rows at or after `key` in the order "c1 NULLS FIRST, c2 NULLS FIRST ...", column by column.
QString atOrAfter(const QStringList& columns, const QVariantList& key, qsizetype from, QVariantList& params)
{
    const QString& c = columns.at(from);
    const bool last = from + 1 == columns.size();
    const QVariant& v = key.at(from);
    QString beyond, same;
    if (v.isNull()) {
        beyond = c + QStringLiteral(" is not null");
        same = c + QStringLiteral(" is null");
    } else {
        beyond = c + QStringLiteral(" > ?");
        same = c + QStringLiteral(" = ?");
        params << v;
    }
    QVariantList rest;
    QString tail;
    if (!last)
        tail = QStringLiteral(" and ") + atOrAfter(columns, key, from + 1, rest);
    if (!v.isNull())
        params << v;
    params << rest;
    return QStringLiteral("(") + beyond + QStringLiteral(" or (") + same + tail + QStringLiteral("))");
}

} // namespace

void RowStream::fetch()
{
    QString sql = QStringLiteral("select * from ") + m_table + QStringLiteral(" where ") + m_condition;
    QVariantList params = m_params;
    if (!m_resume.isEmpty()) {
        const bool wholeKey =
            std::none_of(m_resume.cbegin(), m_resume.cend(), [](const QVariant& v) { return v.isNull(); });
        if (wholeKey) {
            // Without a null in the key, the row comparison means "at or after" in the order
            // "NULLS FIRST" too (a row with a null where the key has a value compares unknown and
            // is left out, as it comes before), and an index on the key answers it as one range.
            QStringList marks;
            for (qsizetype i = 0; i < m_key.size(); ++i)
                marks << QStringLiteral("?");
            sql += QStringLiteral(" and (") + m_key.join(QStringLiteral(", ")) + QStringLiteral(") >= (") +
                   marks.join(QStringLiteral(", ")) + QLatin1Char(')');
            params << m_resume;
        } else {
            // The leading column alone first, which an index on the key can answer.
            if (!m_resume.first().isNull()) {
                sql += QStringLiteral(" and ") + m_key.first() + QStringLiteral(" >= ?");
                params << m_resume.first();
            }
            sql += QStringLiteral(" and ") + atOrAfter(m_key, m_resume, 0, params);
        }
    }
    sql += QStringLiteral(" order by ") + keyOrder(m_key) + QStringLiteral(" limit ?");
    // The first batch of a stream sized by width is small: the width is not known before it.
    const int limit = m_limit > 0 ? m_limit : kBatchValues / 32;
    params << limit;
    m_batch.clear();
    m_position = 0;
    db::Rows rows = m_connection.query(sql, params);
    const int n = rows.columnCount();
    if (!m_started) {
        for (int i = 0; i < n; ++i)
            m_columns.columns << rows.columnName(i);
        m_keyColumns = m_columns.columnsOf(m_key);
        m_started = true;
    }
    if (m_limit <= 0)
        m_limit = std::max(1, kBatchValues / std::max(1, n));
    while (rows.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << rows.value(i);
        m_batch.push_back(std::move(row));
    }
    if (m_batch.size() < size_t(limit)) {
        m_lastBatch = true;
        m_end = m_batch.size();
        return;
    }
    // The rows of the last key may go on beyond the batch: they come again with the next one.
    size_t end = m_batch.size() - 1;
    while (end > 0 && compareKeys(m_batch[end - 1], m_keyColumns, m_batch.back(), m_keyColumns) == 0)
        --end;
    if (end == 0) {
        // One key fills the whole batch: read it again with room for more.
        m_limit = std::max(m_limit, limit * 2);
        fetch();
        return;
    }
    m_end = end;
    m_resume.clear();
    for (int c : m_keyColumns)
        m_resume << m_batch[end].at(c);
}

const QVariantList* RowStream::current()
{
    while (!m_started || (m_position >= m_end && !m_lastBatch)) {
        fetch();
    }
    return m_position < m_end ? &m_batch[m_position] : nullptr;
}

void RowStream::advance()
{
    if (current()) {
        ++m_position;
        if (m_meter)
            m_meter->read();
    }
}

} // namespace qorx::ddc
