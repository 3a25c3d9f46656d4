#pragma once

// Rows of repository tables as lines of export files (the layouts of ExportFormat.h).

#include "ExportFormat.h"
#include "db/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace qorx::schema {
struct Table;
}

namespace qorx::impexp {

class ExportFile;

// A row's values in the repository layout's column order; NULL is a null QVariant.
using Row = std::vector<QVariant>;

// The current row of a result, every column.
Row readRow(const db::Rows& rows);

// The text a value is written as: NULL empty, whole numbers in decimal, text as stored.
QString valueText(const QVariant& value);

// The current row of a result as the files carry it: every column's text as valueText gives it,
// and whether it was NULL. Texts and whole numbers come from the engine without a QVariant on the
// way; read again into the same TextRow, a column whose value repeats keeps its text as it is.
class TextRow
{
public:
    void read(const db::Rows& rows);

    size_t size() const { return m_cells.size(); }
    const QString& text(size_t column) const { return m_cells.at(column).text; }
    bool isNull(size_t column) const { return m_kinds.at(column) == Kind::Null; }

private:
    enum class Kind { Null, Text, Number, Other };
    // The whole row comes in one call of the rows; a number's text is kept with the number it
    // was made of.
    std::vector<db::Rows::CellValue> m_cells;
    std::vector<Kind> m_kinds;
    std::vector<qlonglong> m_numbers;
};

// The SQL of one repository table as the export reads it: every column in the layout's order,
// ordered by the table's key (its index and then the other columns when it has no key) so that
// an export of the same rows gives the same files.
class TableSql
{
public:
    explicit TableSql(const QString& table);

    const QString& name() const;
    // "mprf, vers, ..."
    const QString& columns() const { return m_columns; }
    // "select <columns> from <table> t"
    QString select() const;
    // " order by ..."
    const QString& orderBy() const { return m_orderBy; }
    // The position of a column; throws when the table has none of that name.
    int index(const QString& column) const;
    // The key of a row for messages: "mprf 2, vers B61A, ...".
    QString keyText(const TextRow& row) const;

private:
    const schema::Table* m_table;
    QString m_columns;
    QString m_orderBy;
    std::vector<int> m_key;
};

// "(?, ?, ?)" for n values.
QString marks(qsizetype n);

// The condition that leaves out rows of table alias `t` stored under a development VRC (the
// checked-out copies) of any of `profiles` profiles, whose numbers are bound after the others.
// Compared column by column: a zqmap105 row with a NULL part then matches nothing, where a
// joined text compared with NOT IN would have emptied the whole result.
QString notDevelopmentCopy(qsizetype profiles);

// The number, version, release and customer a flattened profile's records carry.
struct RecordHead
{
    qint64 mprf = 0;
    QString vers;
    QString rele;
    QString cust;
};

// Writes rows of one table as tagged records. A value the file cannot carry throws unfitValue;
// a NULL date throws 94 and a date that cannot be read 13.
class TaggedRecordWriter
{
public:
    TaggedRecordWriter(ExportFile& file, const format::RecordLayout& layout);

    void write(const TextRow& row, const RecordHead* head = nullptr);

private:
    // A layout line with what its writing needs, worked out once.
    struct Prepared
    {
        const format::Line* line = nullptr;
        // The line's tag and a block's end line, as written.
        QLatin1String tag;
        QLatin1String endLine;
        int index = -1;
        QString end;
        QString column;
        bool vrc = false;
        // The layout's run-on value: its lines may follow, none beginning with `runOnStop`.
        bool runOn = false;
        // 0-3 for the lines of the record head (mprf, vers, rele, cust).
        int head = -1;
    };
    const QString& value(const TextRow& row, const Prepared& p, const RecordHead* head);
    // Why the value of a line cannot stand in the file, as fit:: says; empty when it can.
    QString whyUnfit(const Prepared& p, const QString& value) const;

    ExportFile& m_file;
    const format::RecordLayout& m_layout;
    TableSql m_sql;
    std::vector<Prepared> m_lines;
    QLatin1String m_headerWord;
    // The line where a record begins, and CR LF with the run-on value's stop, looked for in values.
    QString m_recordStart;
    QString m_runOnStop;
    // The text of the head's profile number, made once per number.
    qint64 m_headNumber = 0;
    QString m_headNumberText;
};

// A tagged record file of the export folder with its writer.
class RecordFile
{
public:
    RecordFile(std::unique_ptr<ExportFile> file, const format::RecordLayout& layout);
    ~RecordFile();

    void write(const TextRow& row, const RecordHead* head = nullptr) { m_writer.write(row, head); }
    void close();

private:
    std::unique_ptr<ExportFile> m_file;
    TaggedRecordWriter m_writer;
};

// The column names of a flat file's layout (FlatProfileColumns and the like), for FlatLineWriter.
QStringList columnsOf(std::span<const char* const> names);

// Writes flat lines: values joined by the column separator.
class FlatLineWriter
{
public:
    FlatLineWriter(ExportFile& file, QString table, QStringList columns);

    // `key` names the row in the error of a value the file cannot carry.
    void write(const QStringList& values, const QString& key);
    // A whole row of the table, every column in the layout's order.
    void write(const TextRow& row, const TableSql& sql);

private:
    void check(qsizetype column, const QString& value, const std::function<QString()>& key);

    ExportFile& m_file;
    QString m_table;
    QStringList m_columns;
    std::vector<bool> m_vrc;
};

} // namespace qorx::impexp
