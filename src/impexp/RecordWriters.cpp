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
    const int n = rows.columnCount();
    row.reserve(n);
    for (int c = 0; c < n; ++c)
        row.push_back(rows.value(c));
    return row;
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
    for (const format::Line& line : layout.lines)
        m_index.push_back(line.column ? m_sql.index(QString::fromLatin1(line.column)) : -1);
}

QString TaggedRecordWriter::value(const Row& row, size_t line, const RecordHead* head) const
{
    const format::Line& l = m_layout.lines[line];
    if (head && l.kind == format::LineKind::Tag) {
        const QLatin1String column(l.column);
        if (column == QLatin1String("mprf"))
            return QString::number(head->mprf);
        if (column == QLatin1String("vers"))
            return head->vers;
        if (column == QLatin1String("rele"))
            return head->rele;
        if (column == QLatin1String("cust"))
            return head->cust;
    }
    return valueText(row.at(m_index[line]));
}

void TaggedRecordWriter::write(const Row& row, const RecordHead* head)
{
    QString text;
    if (*m_layout.headerWord)
        text += QLatin1String(m_layout.headerWord) + format::LineEnd;
    auto unfit = [&](const format::Line& l, const QString& why) {
        return unfitValue(m_sql.name(), m_sql.keyText(row), QString::fromLatin1(l.column), why);
    };
    for (size_t i = 0; i < m_layout.lines.size(); ++i) {
        const format::Line& l = m_layout.lines[i];
        switch (l.kind) {
        case format::LineKind::Constant:
            text += QLatin1String(l.tag) + format::LineEnd;
            break;
        case format::LineKind::Tag:
        case format::LineKind::Bare: {
            QString v = value(row, i, head);
            if (l.kind == format::LineKind::Bare && row.at(m_index[i]).isNull())
                v = QStringLiteral("0");
            QString why = fit::line(v);
            if (why.isEmpty() && fit::isVrcColumn(QLatin1String(l.column)))
                why = fit::vrcPart(v);
            if (!why.isEmpty())
                throw unfit(l, why);
            if (l.tag)
                text += QLatin1String(l.tag);
            text += v + format::LineEnd;
            break;
        }
        case format::LineKind::Date: {
            const QVariant& v = row.at(m_index[i]);
            if (v.isNull())
                throw QorxError(err::InvalidUseOfNull, m_sql.name(),
                                QStringLiteral("Invalid use of Null: %1.%2 in the row (%3) is NULL")
                                    .arg(m_sql.name(), QLatin1String(l.column), m_sql.keyText(row)));
            DateTimeValue d;
            try {
                d = readDateTime(valueText(v));
            } catch (const QorxError&) {
                throw QorxError(
                    err::TypeMismatch, m_sql.name(),
                    QStringLiteral("Type mismatch: %1.%2 in the row (%3) is \"%4\", not a date")
                        .arg(m_sql.name(), QLatin1String(l.column), m_sql.keyText(row), valueText(v)));
            }
            text += QLatin1String(l.tag) + vb::GeneralDate(QDateTime(d.date, d.time)) + format::LineEnd;
            break;
        }
        case format::LineKind::Block: {
            const QString v = value(row, i, head);
            const QString end = QString::fromLatin1(l.end);
            if (const QString why = fit::block(v, end); !why.isEmpty())
                throw unfit(l, why);
            text += QLatin1String(l.tag) + format::LineEnd + v + format::LineEnd + end + format::LineEnd;
            break;
        }
        }
    }
    m_file.write(text);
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

FlatLineWriter::FlatLineWriter(ExportFile& file, QString table, QStringList columns)
    : m_file(file), m_table(std::move(table)), m_columns(std::move(columns))
{
}

void FlatLineWriter::write(const QStringList& values, const QString& key)
{
    write(values, [&] { return key; });
}

void FlatLineWriter::write(const Row& row, const TableSql& sql)
{
    QStringList values;
    values.reserve(qsizetype(row.size()));
    for (const QVariant& v : row)
        values << valueText(v);
    write(values, [&] { return sql.keyText(row); });
}

void FlatLineWriter::write(const QStringList& values, const std::function<QString()>& key)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString column = m_columns.value(i);
        QString why = fit::flat(values[i]);
        if (why.isEmpty() && fit::isVrcColumn(column))
            why = fit::vrcPart(values[i]);
        if (!why.isEmpty())
            throw unfitValue(m_table, key(), column, why);
    }
    m_file.writeLine(values.join(format::FieldSeparator));
}

} // namespace qorx::impexp
