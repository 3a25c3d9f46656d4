/*
 * Collects rows for one table and sends them as a single insert with one bound parameter per
 * value. Adding the 25th row sends the batch, and the destructor sends the remainder. An inserter
 * used inside a transaction must therefore be flushed or go out of scope before the commit.
 */
#pragma once

// Rows for a generated benchmark repository, sent as multi-row inserts so that building the
// repository does not dominate the run.

#include "db/Database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace qorx::bench {

class RowInserter
{
public:
    RowInserter(db::Connection& c, QString table, QStringList columns)
        : m_c(c), m_table(std::move(table)), m_columns(std::move(columns))
    {
    }
    ~RowInserter() { flush(); }
    void add(const QVariantList& row)
    {
        m_values += row;
        if (++m_rows == 25)
            flush();
    }
    void flush()
    {
        if (!m_rows)
            return;
        // Two rows of three columns give (?,?,?),(?,?,?) and six values bound in order, so each
        // row must hold one value per column.
        const QString one = QStringLiteral("(") +
                            QStringList(m_columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                            QStringLiteral(")");
        m_c.exec(QStringLiteral("insert into ") + m_table + QStringLiteral(" (") +
                     m_columns.join(QLatin1Char(',')) + QStringLiteral(") values ") +
                     QStringList(m_rows, one).join(QLatin1Char(',')),
                 m_values);
        m_values.clear();
        m_rows = 0;
    }

private:
    db::Connection& m_c;
    QString m_table;
    QStringList m_columns;
    QVariantList m_values;
    int m_rows = 0;
};

} // namespace qorx::bench
