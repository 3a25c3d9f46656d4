#pragma once

// The rows of one ordered read, held whole: the merges walk two of them side by side while the
// same connection answers the set reads of the verdicts in between.

#include <QStringList>
#include <QVariantList>

#include <vector>

namespace qorx {
class ProgressMeter;
}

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

// The rows of one table that meet a condition, in the order of a key ("NULLS FIRST", as the
// merges expect), read a batch at a time: a comparison holds at most a batch of each side (and
// the rows of one key beyond it), however large the dictionaries. Each batch is one statement
// read to its end before the caller sees a row, so that the same connection may answer other
// reads between two rows on either engine. A batch that is full ends before the rows of its last
// key, and the next batch starts with that key, so that no row is lost or seen twice even where
// several rows share a key.
class RowStream
{
public:
    // A batch holds about this many values, whatever the width of the table's rows, so that a
    // comparison holds as much for a narrow table as for a wide one, and little beside the program
    // itself however large the dictionaries are.
    static constexpr int kBatchValues = 20000;

    // "select * from `table` where `condition` ..."; `condition` is our own text with "?" for
    // `params`. `batchRows` 0: as many rows as hold kBatchValues values.
    RowStream(db::Connection& connection, QString table, QString condition, QVariantList params,
              QStringList key, int batchRows = 0);

    // The current row, or null at the end; the first call sends the first read.
    const QVariantList* current();
    void advance();
    // Counts the rows passed by advance().
    void setMeter(ProgressMeter* meter) { m_meter = meter; }
    // The read's columns; known after the first call of current().
    const QStringList& columns() const { return m_columns.columns; }
    std::vector<int> columnsOf(const QStringList& names) const { return m_columns.columnsOf(names); }

private:
    void fetch();

    db::Connection& m_connection;
    QString m_table;
    QString m_condition;
    QVariantList m_params;
    QStringList m_key;
    int m_limit;
    RowSet m_columns; // the column names only
    std::vector<int> m_keyColumns;
    std::vector<QVariantList> m_batch;
    size_t m_position = 0;
    size_t m_end = 0;
    bool m_started = false;
    bool m_lastBatch = false;
    QVariantList m_resume; // the key the next batch starts with
    ProgressMeter* m_meter = nullptr;
};

} // namespace qorx::ddc
