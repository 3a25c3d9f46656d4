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
    Row row;
    readRow(rows, row);
    return row;
}

void readRow(const db::Rows& rows, Row& into)
{
    const int n = rows.columnCount();
    into.resize(size_t(n));
    for (int c = 0; c < n; ++c)
        into[size_t(c)] = rows.value(c);
}

QString valueText(const QVariant& value)
{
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
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return vb::CStr(value.toDouble());
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}

TableSql::TableSql(const QString& table) : m_table(schema::findTable(table))
{
    if (!m_table)
        throw QorxError(err::InvalidCall, QStringLiteral("TableSql"), QStringLiteral("No table ") + table);
    m_columns = m_table->columnNames().join(QStringLiteral(", "));
    QStringList key = m_table->key;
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
    m_orderBy = QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
    for (const QString& c : key)
        m_key.push_back(m_table->columnIndex(c));
}

const QString& TableSql::name() const
{
    return m_table->name;
}

QString TableSql::select() const
{
    return QStringLiteral("select ") + m_columns + QStringLiteral(" from ") + m_table->name +
           QStringLiteral(" t");
}

int TableSql::index(const QString& column) const
{
    const int i = m_table->columnIndex(column);
    if (i < 0)
        throw QorxError(err::InvalidCall, m_table->name,
                        QStringLiteral("No column %1 in %2").arg(column, m_table->name));
    return i;
}

QString TableSql::keyText(const Row& row) const
{
    QStringList parts;
    for (int i : m_key)
        parts << m_table->columns[i].name + QLatin1Char(' ') +
                     (size_t(i) < row.size() ? valueText(row[i]) : QString());
    return parts.join(QStringLiteral(", "));
}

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

TaggedRecordWriter::TaggedRecordWriter(ExportFile& file, const format::RecordLayout& layout)
    : m_file(file), m_layout(layout), m_sql(QString::fromLatin1(layout.table))
{
    for (const format::Line& line : layout.lines) {
        Prepared p;
        p.line = &line;
        p.index = line.column ? m_sql.index(QString::fromLatin1(line.column)) : -1;
        p.end = line.end ? QString::fromLatin1(line.end) : QString();
        p.column = line.column ? QString::fromLatin1(line.column) : QString();
        p.vrc = line.column && fit::isVrcColumn(p.column);
        p.runOn = line.column && layout.runOnColumn && qstrcmp(line.column, layout.runOnColumn) == 0;
        static const char* const head[] = {"mprf", "vers", "rele", "cust"};
        for (int h = 0; h < 4; ++h)
            if (line.kind == format::LineKind::Tag && line.column && qstrcmp(line.column, head[h]) == 0)
                p.head = h;
        m_lines.push_back(std::move(p));
    }
}

QString TaggedRecordWriter::value(const Row& row, const Prepared& p, const RecordHead* head) const
{
    if (head) {
        switch (p.head) {
        case 0:
            return QString::number(head->mprf);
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
    return valueText(row.at(size_t(p.index)));
}

void TaggedRecordWriter::write(const Row& row, const RecordHead* head)
{
    // Each line goes to the file once it is checked: a record that fails stays as far as it got.
    const QLatin1String crlf = format::LineEnd;
    if (*m_layout.headerWord) {
        m_file.write(QLatin1String(m_layout.headerWord));
        m_file.write(crlf);
    }
    auto unfit = [&](const Prepared& p, const QString& why) {
        return unfitValue(m_sql.name(), m_sql.keyText(row), p.column, why);
    };
    for (const Prepared& p : m_lines) {
        const QLatin1String tag(p.line->tag);
        switch (p.line->kind) {
        case format::LineKind::Constant:
            m_file.write(tag);
            m_file.write(crlf);
            break;
        case format::LineKind::Tag:
        case format::LineKind::Bare: {
            QString v = value(row, p, head);
            if (p.line->kind == format::LineKind::Bare && row.at(size_t(p.index)).isNull())
                v = QStringLiteral("0");
            QString why = p.runOn ? fit::runOn(v, QLatin1String(m_layout.runOnStop)) : fit::line(v);
            if (why.isEmpty() && p.runOn)
                why = fit::recordStart(v, m_layout);
            if (why.isEmpty() && p.vrc)
                why = fit::vrcPart(v);
            if (!why.isEmpty())
                throw unfit(p, why);
            if (p.line->tag)
                m_file.write(tag);
            m_file.write(v);
            m_file.write(crlf);
            break;
        }
        case format::LineKind::Date: {
            const QVariant& v = row.at(size_t(p.index));
            if (v.isNull())
                throw QorxError(err::InvalidUseOfNull, m_sql.name(),
                                QStringLiteral("Invalid use of Null: %1.%2 in the row (%3) is NULL")
                                    .arg(m_sql.name(), p.column, m_sql.keyText(row)));
            DateTimeValue d;
            try {
                d = readDateTime(valueText(v));
            } catch (const QorxError&) {
                throw QorxError(err::TypeMismatch, m_sql.name(),
                                QStringLiteral("Type mismatch: %1.%2 in the row (%3) is \"%4\", not a date")
                                    .arg(m_sql.name(), p.column, m_sql.keyText(row), valueText(v)));
            }
            m_file.write(tag);
            m_file.write(vb::GeneralDate(QDateTime(d.date, d.time)));
            m_file.write(crlf);
            break;
        }
        case format::LineKind::Block: {
            const QString v = value(row, p, head);
            QString why = fit::block(v, p.end);
            if (why.isEmpty())
                why = fit::recordStart(v, m_layout);
            if (!why.isEmpty())
                throw unfit(p, why);
            m_file.write(tag);
            m_file.write(crlf);
            m_file.write(v);
            m_file.write(crlf);
            m_file.write(QLatin1String(p.line->end));
            m_file.write(crlf);
            break;
        }
        }
    }
    m_file.countRecord();
}

RecordFile::RecordFile(std::unique_ptr<ExportFile> file, const format::RecordLayout& layout)
    : m_file(std::move(file)), m_writer(*m_file, layout)
{
}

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
    for (qsizetype i = 0; i < values.size(); ++i)
        check(i, values[i], [&] { return key; });
    m_file.writeLine(values.join(format::FieldSeparator));
    m_file.countRecord();
}

void FlatLineWriter::write(const Row& row, const TableSql& sql)
{
    const QLatin1String separator("\x01");
    for (size_t i = 0; i < row.size(); ++i) {
        const QString value = valueText(row[i]);
        check(qsizetype(i), value, [&] { return sql.keyText(row); });
        if (i > 0)
            m_file.write(separator);
        m_file.write(value);
    }
    m_file.write(format::LineEnd);
    m_file.countRecord();
}

void FlatLineWriter::check(qsizetype column, const QString& value, const std::function<QString()>& key)
{
    QString why = fit::flat(value);
    if (why.isEmpty() && column < qsizetype(m_vrc.size()) && m_vrc[size_t(column)])
        why = fit::vrcPart(value);
    if (!why.isEmpty())
        throw unfitValue(m_table, key(), m_columns.value(column), why);
}

} // namespace qorx::impexp
