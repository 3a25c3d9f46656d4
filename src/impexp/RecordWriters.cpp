/*
 * Turns rows of query results into the lines of export files. TableSql gives the columns and the
 * sort order, TextRow holds the fetched row as text, and TaggedRecordWriter or FlatLineWriter
 * checks the values and passes them to an ExportFile. Values are found by position alone, so a row
 * given to a writer has to come from a query that selects the table's columns in the layout's
 * order. A value that would upset the line structure is thrown as an error naming table, row and
 * column.
 */
#include "RecordWriters.h"

#include "DateText.h"
#include "ExportFile.h"
#include "QorxError.h"
#include "RepositorySchema.h"
#include "Vb.h"
#include "db/Database.h"

#include <QDateTime>

namespace qorx::impexp {

Row readRow(const db::Rows& rows)
{
    const int n = rows.columnCount();
    Row row(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c)
        row[size_t(c)] = rows.value(c);
    return row;
}

QString valueText(const QVariant& value)
{
    // A null of any type ends here; a null number would otherwise go through toLongLong() and be
    // written as "0".
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
        return QString::number(value.toLongLong());
    // Unsigned values have their own branch because one above the signed 64-bit maximum would turn
    // negative in toLongLong().
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return vb::CStr(value.toDouble());
    // Latin-1 turns each byte into the character of the same number, so the text stays within the
    // 0 to 255 that mayNotFit() lets pass.
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}

void TextRow::read(const db::Rows& rows)
{
    const size_t n = size_t(rows.columnCount());
    // The three arrays change size together. With an unchanged column count the old texts, kinds
    // and numbers stay, and the Integer case below relies on them.
    if (m_cells.size() != n) {
        m_cells.assign(n, {});
        m_kinds.assign(n, Kind::Null);
        m_numbers.assign(n, 0);
    }
    rows.cells(0, m_cells);
    for (size_t c = 0; c < n; ++c) {
        db::Rows::CellValue& cell = m_cells[c];
        Kind& kind = m_kinds[c];
        switch (cell.kind) {
        case db::Rows::Cell::Null:
            // The text of an earlier row must not show through a NULL.
            cell.text = QString();
            kind = Kind::Null;
            break;
        case db::Rows::Cell::Text:
            kind = Kind::Text;
            break;
        case db::Rows::Cell::Integer:
            // The kind is tested as well as the number: for 7, 7 the second row keeps its text,
            // but for 7, NULL, 7 the number is still 7 while the NULL has cleared the text, so it
            // has to be made again.
            if (kind != Kind::Number || m_numbers[c] != cell.number)
                cell.text = QString::number(cell.number);
            m_numbers[c] = cell.number;
            kind = Kind::Number;
            break;
        case db::Rows::Cell::Other:
            cell.text = valueText(rows.value(int(c)));
            kind = Kind::Other;
            break;
        }
    }
}

TableSql::TableSql(const QString& table) : m_table(schema::findTable(table))
{
    if (!m_table)
        throw QorxError(err::InvalidCall, QStringLiteral("TableSql"), QStringLiteral("No table ") + table);
    m_columns = m_table->columnNames().join(QStringLiteral(", "));
    QStringList key = m_table->key;
    // A table without a key is identified by its first index. With neither, `key` stays empty: the
    // rows are then sorted by all columns and keyText() gives an empty text.
    if (key.isEmpty()) {
        if (!m_table->indexes.empty())
            key = m_table->indexes.front();
    }
    QStringList order = key;
    // A table without a key may hold rows that agree on the index; the other columns then decide.
    if (m_table->key.isEmpty())
        for (const QString& c : m_table->columnNames())
            if (!order.contains(c))
                order << c;
    // SQLite sorts nulls first; saying so on the tables whose PostgreSQL indexes hold nulls first
    // gives both engines the same row order, and lets PostgreSQL walk that index instead of sorting
    // the application's rows before the first one comes.
    if (m_table->nullsFirst)
        for (QString& c : order)
            c += QStringLiteral(" nulls first");
    m_orderBy = QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
    // The positions come from `key`, not from `order`, whose names may by now end in " nulls
    // first" and include columns that only settle the sorting.
    for (const QString& c : key)
        m_key.push_back(m_table->columnIndex(c));
}

const QString& TableSql::name() const
{
    return m_table->name;
}

// The alias t is part of the contract: the condition of notDevelopmentCopy() refers to the outer
// row as t.
QString TableSql::select() const
{
    return QStringLiteral("select ") + m_columns + QStringLiteral(" from ") + m_table->name +
           QStringLiteral(" t");
}

int TableSql::index(const QString& column) const
{
    const int i = m_table->columnIndex(column);
    // Stops a -1 here, before a caller casts it to size_t and reads far outside the row.
    if (i < 0)
        throw QorxError(err::InvalidCall, m_table->name,
                        QStringLiteral("No column %1 in %2").arg(column, m_table->name));
    return i;
}

QString TableSql::keyText(const TextRow& row) const
{
    QStringList parts;
    // A row shorter than the table gives the column's name with an empty value, so that building
    // an error message does not itself throw.
    for (int i : m_key)
        parts << m_table->columns[i].name + QLatin1Char(' ') +
                     (size_t(i) < row.size() ? row.text(size_t(i)) : QString());
    return parts.join(QStringLiteral(", "));
}

// Needs n of at least 1: for 0 the result is "()", which PostgreSQL does not accept after "in".
QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return QLatin1Char('(') + m.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString notDevelopmentCopy(qsizetype profiles)
{
    return QStringLiteral(" and not exists (select 1 from zqmap105 d where d.mprf in ") + marks(profiles) +
           QStringLiteral(" and d.dver = t.vers and d.drel = t.rele and d.dcus = t.cust)");
}

// The file and the layout must outlive the writer: both are held by reference, the prepared lines
// point into the layout, and the QLatin1String members view its characters without copying them.
TaggedRecordWriter::TaggedRecordWriter(ExportFile& file, const format::RecordLayout& layout)
    : m_file(file), m_layout(layout), m_sql(QString::fromLatin1(layout.table))
{
    for (const format::Line& line : layout.lines) {
        Prepared p;
        p.line = &line;
        p.tag = QLatin1String(line.tag ? line.tag : "");
        p.endLine = QLatin1String(line.end ? line.end : "");
        // A layout that names a column the table lacks fails here, before any record is written;
        // -1 marks a line that has no column.
        p.index = line.column ? m_sql.index(QString::fromLatin1(line.column)) : -1;
        p.end = line.end ? QString::fromLatin1(line.end) : QString();
        p.column = line.column ? QString::fromLatin1(line.column) : QString();
        p.vrc = line.column && fit::isVrcColumn(p.column);
        p.runOn = line.column && layout.runOnColumn && qstrcmp(line.column, layout.runOnColumn) == 0;
        static const char* const head[] = {"mprf", "vers", "rele", "cust"};
        // Only Tag lines can take their value from the record head. A "rele" Tag line gets 2,
        // which value() turns into head->rele; a Bare or Block line keeps -1 and reads the row.
        for (int h = 0; h < 4; ++h)
            if (line.kind == format::LineKind::Tag && line.column && qstrcmp(line.column, head[h]) == 0)
                p.head = h;
        m_lines.push_back(std::move(p));
    }
    m_headerWord = QLatin1String(layout.headerWord);
    m_recordStart = format::recordStartLine(layout);
    // The line end in front limits the search to a stop that begins a line; the same characters in
    // the middle of a line do no harm.
    if (layout.runOnStop)
        m_runOnStop = QLatin1String(format::LineEnd) + QLatin1String(layout.runOnStop);
}

namespace {

// Whether a text may hold what a check of fit:: refuses: a character above 255, or one of `a`,
// `b`, `c`. A text without any passes every such check, and most values have none, so the checks
// that name why run only on the others. One pass without branches, which the compiler vectorises.
bool mayNotFit(QStringView v, char16_t a = 0x100, char16_t b = 0x100, char16_t c = 0x100)
{
    const char16_t* p = v.utf16();
    // The default 0x100 for `a`, `b` and `c` changes nothing, as that character is above 0xFF
    // anyway.
    unsigned found = 0;
    for (qsizetype i = 0; i < v.size(); ++i)
        found |= unsigned(p[i] > 0xFF) | unsigned(p[i] == a) | unsigned(p[i] == b) | unsigned(p[i] == c);
    return found != 0;
}

// Whether `v` holds `needle`, as QString::contains tells, found by the needle's first character,
// which the library seeks many characters at a step: most values hold none of the lines a check
// looks for, and a general search costs more than the rest of a value's writing.
bool holds(QStringView v, QStringView needle)
{
    if (needle.isEmpty())
        return true;
    const QChar first = needle.front();
    // Negative when the needle is longer than the text, which ends the loop at once. For a text of
    // 4 and a needle of 2 the last possible start is 2, so sliced() stays in range.
    const qsizetype last = v.size() - needle.size();
    for (qsizetype at = v.indexOf(first); at >= 0 && at <= last; at = v.indexOf(first, at + 1))
        if (v.sliced(at, needle.size()) == needle)
            return true;
    return false;
}

} // namespace

const QString& TaggedRecordWriter::value(const TextRow& row, const Prepared& p, const RecordHead* head)
{
    // With a head, its four values replace those of the row, so rows found under another profile
    // are written under the head's number and version. Lines without a head place fall through to
    // the row.
    if (head) {
        switch (p.head) {
        case 0:
            // The null test covers the first call: m_headNumber starts at 0 and would otherwise
            // match a profile number 0 that has no text yet.
            if (m_headNumberText.isNull() || m_headNumber != head->mprf) {
                m_headNumber = head->mprf;
                m_headNumberText = QString::number(head->mprf);
            }
            return m_headNumberText;
        case 1:
            return head->vers;
        case 2:
            return head->rele;
        case 3:
            return head->cust;
        default:
            break;
        }
    }
    return row.text(size_t(p.index));
}

QString TaggedRecordWriter::whyUnfit(const Prepared& p, const QString& v) const
{
    // A block may hold line breaks but not its own end line, since a reader would take that as the
    // end of the value.
    if (p.line->kind == format::LineKind::Block) {
        if (mayNotFit(v) || holds(v, p.end)) {
            const QString why = fit::block(v, p.end);
            if (!why.isEmpty())
                return why;
        }
        return holds(v, m_recordStart) ? fit::recordStart(v, m_layout) : QString();
    }
    QString why;
    // A run-on value may continue on further lines, so CR and LF are looked for only in the
    // single-line values of the other branch.
    if (p.runOn) {
        if (mayNotFit(v) || holds(v, m_runOnStop))
            why = fit::runOn(v, QLatin1String(m_layout.runOnStop));
        if (why.isEmpty() && holds(v, m_recordStart))
            why = fit::recordStart(v, m_layout);
    } else if (mayNotFit(v, u'\r', u'\n')) {
        why = fit::line(v);
    }
    if (why.isEmpty() && p.vrc)
        why = fit::vrcPart(v);
    return why;
}

void TaggedRecordWriter::write(const TextRow& row, const RecordHead* head)
{
    // Each line goes to the file once it is checked: a record that fails stays as far as it got.
    if (!m_headerWord.isEmpty())
        m_file.writeLine(m_headerWord, {});
    auto unfit = [&](const Prepared& p, const QString& why) {
        return unfitValue(m_sql.name(), m_sql.keyText(row), p.column, why);
    };
    static const QString zero = QStringLiteral("0");
    for (const Prepared& p : m_lines) {
        const QLatin1String tag = p.tag;
        switch (p.line->kind) {
        case format::LineKind::Constant:
            m_file.writeLine(tag, {});
            break;
        case format::LineKind::Tag:
        case format::LineKind::Bare: {
            // NULL in a Bare line becomes "0", while in a Tag line it becomes an empty text. Both
            // choices are lvalues, so the reference binds without a copy.
            const QString& v = p.line->kind == format::LineKind::Bare && row.isNull(size_t(p.index))
                                   ? zero
                                   : value(row, p, head);
            const QString why = whyUnfit(p, v);
            if (!why.isEmpty())
                throw unfit(p, why);
            m_file.writeLine(tag, v);
            break;
        }
        case format::LineKind::Date: {
            if (row.isNull(size_t(p.index)))
                throw QorxError(err::InvalidUseOfNull, m_sql.name(),
                                QStringLiteral("Invalid use of Null: %1.%2 in the row (%3) is NULL")
                                    .arg(m_sql.name(), p.column, m_sql.keyText(row)));
            const QString& v = row.text(size_t(p.index));
            DateTimeValue d;
            try {
                // The error is thrown anew because readDateTime() is given only the text and
                // cannot name the column or the row.
                d = readDateTime(v);
            } catch (const QorxError&) {
                throw QorxError(err::TypeMismatch, m_sql.name(),
                                QStringLiteral("Type mismatch: %1.%2 in the row (%3) is \"%4\", not a date")
                                    .arg(m_sql.name(), p.column, m_sql.keyText(row), v));
            }
            m_file.writeLine(tag, vb::GeneralDate(QDateTime(d.date, d.time)));
            break;
        }
        case format::LineKind::Block: {
            const QString& v = value(row, p, head);
            const QString why = whyUnfit(p, v);
            if (!why.isEmpty())
                throw unfit(p, why);
            // The tag, the value and the end line go out separately, the value without a tag.
            m_file.writeLine(tag, {});
            m_file.writeLine(QLatin1String(), v);
            m_file.writeLine(p.endLine, {});
            break;
        }
        }
    }
    // Reached only when every line was written; a record that threw is not counted.
    m_file.countRecord();
}

// m_file is declared before m_writer and so is built first and destroyed last, which the writer's
// reference to it needs.
RecordFile::RecordFile(std::unique_ptr<ExportFile> file, const format::RecordLayout& layout)
    : m_file(std::move(file)), m_writer(*m_file, layout)
{
}

// Defined here because the header only declares ExportFile, and unique_ptr needs the complete type
// to delete it.
RecordFile::~RecordFile() = default;

void RecordFile::close()
{
    m_file->close();
}

QStringList columnsOf(std::span<const char* const> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

FlatLineWriter::FlatLineWriter(ExportFile& file, QString table, QStringList columns)
    : m_file(file), m_table(std::move(table)), m_columns(std::move(columns))
{
    for (const QString& c : m_columns)
        m_vrc.push_back(fit::isVrcColumn(c));
}

void FlatLineWriter::write(const QStringList& values, const QString& key)
{
    // All values are checked before the line is written, so a refused value leaves nothing of its
    // line in the file.
    for (qsizetype i = 0; i < values.size(); ++i)
        check(i, values[i], [&] { return key; });
    m_file.writeLine(values.join(format::FieldSeparator));
    m_file.countRecord();
}

void FlatLineWriter::write(const TextRow& row, const TableSql& sql)
{
    const QLatin1String separator("\x01");
    // Here each value is written as soon as it has passed, without building the joined line; when
    // a later column is refused, the earlier ones have already been handed to the file.
    for (size_t i = 0; i < row.size(); ++i) {
        const QString& value = row.text(i);
        // The full check runs only where it could fail: on a suspicious character, or in a column
        // that fit::isVrcColumn() picked. The size test allows for rows with more columns than
        // names.
        if (mayNotFit(value, u'\x01', u'\r', u'\n') || (i < m_vrc.size() && m_vrc[i]))
            check(qsizetype(i), value, [&] { return sql.keyText(row); });
        if (i > 0)
            m_file.write(separator);
        m_file.write(value);
    }
    m_file.write(format::LineEnd);
    m_file.countRecord();
}

// The key comes as a function so that its text is built only for an error.
void FlatLineWriter::check(qsizetype column, const QString& value, const std::function<QString()>& key)
{
    QString why = fit::flat(value);
    if (why.isEmpty() && column < qsizetype(m_vrc.size()) && m_vrc[size_t(column)])
        why = fit::vrcPart(value);
    if (!why.isEmpty())
        throw unfitValue(m_table, key(), m_columns.value(column), why);
}

} // namespace qorx::impexp
