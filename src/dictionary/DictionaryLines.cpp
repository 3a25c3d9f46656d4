/*
 * Turns dictionary records into bulk-load lines and counts them per table. The write methods lay
 * out the values in column order; emitLine joins them, passes the line to the sink and raises the
 * table's counter, which the loader later compares with the rows that arrived. A line carries no
 * column names, so the order and number of its values must match the table.
 */
#include "DictionaryLines.h"

#include "db/BulkCopy.h"
#include "Vb.h"

namespace qorx::dict {

QString ddTableName(DdTable table)
{
    // Indexed by the enum value, so this order must stay that of DdTable.
    static const char* const names[DdTableCount] = {"zqddi100", "zqddi140", "zqddi150", "zqddi160",
                                                    "zqddi200", "zqddi220", "zqddi230"};
    return QString::fromLatin1(names[static_cast<int>(table)]);
}

DictionaryWriter::DictionaryWriter(QString application, QString separator, bool writeRows, QString terminator,
                                   DictionaryLineSink sink)
    : m_application(std::move(application))
    , m_separator(std::move(separator))
    , m_writeRows(writeRows)
    , m_terminator(std::move(terminator))
    , m_sink(std::move(sink))
{
}

void DictionaryWriter::emitLine(DdTable table, const QStringList& values, bool trailingSeparator)
{
    // Suppressed lines are not counted either: with m_writeRows false the other six counts stay 0
    // while the header still counts 1.
    if (table != DdTable::Header && !m_writeRows)
        return;
    m_sink(table, db::bulkLoadLine(values, m_separator, trailingSeparator, m_terminator));
    ++m_counts[static_cast<int>(table)];
}

void DictionaryWriter::writeHeader(const QString& description, const QString& loadTime,
                                   const QString& remoteServer, const QString& remoteDirectory)
{
    emitLine(DdTable::Header,
             {m_application, description, loadTime, remoteServer, remoteDirectory, QStringLiteral("1")});
}

void DictionaryWriter::writeTable(const QString& package, const QString& module, const QString& tableNumber)
{
    emitLine(DdTable::Tables, {m_application, package, module, tableNumber});
}

void DictionaryWriter::writeField(const FieldRecord& f, qint16 fieldNumber)
{
    // Thirteen values and a trailing separator: the fourteenth column (dsca) stays empty.
    emitLine(DdTable::Fields,
             {m_application, f.package, f.module, f.tableNumber, f.name, QString::number(fieldNumber), f.combined,
              f.domain, QString::number(f.dept), f.mandatory, f.defaultValue, f.referenceField, f.referenceMode},
             true);
}

void DictionaryWriter::writeChild(const QString& entry, const QString& fieldName, int ordinal)
{
    // The entry is cut at fixed positions: "abcde100.fieldone" gives "ab", "cde", "100" and
    // "fieldone", and the ninth character is skipped.
    emitLine(DdTable::Children, {m_application, vb::Mid(entry, 1, 2), vb::Mid(entry, 3, 3), vb::Mid(entry, 6, 3),
                                 fieldName, QString::number(ordinal), vb::Mid(entry, 10, 8)});
}

void DictionaryWriter::writeIndex(const QString& package, const QString& module, const QString& tableNumber,
                                  const IndexRecord& index)
{
    QStringList values{m_application, package, module, tableNumber, QString::number(index.number), index.active,
                       index.duplicates};
    // All 24 slots are written, empty ones too, whatever keyCount says: 7 + 24 makes 31 values on
    // an index line.
    for (const QString& part : index.keyParts)
        values << part;
    emitLine(DdTable::Indexes, values);
}

void DictionaryWriter::writeDomain(const DomainRecord& d)
{
    // Fifteen values; the two empty ones hold the seventh and eighth places so that the later
    // values keep their columns.
    emitLine(DdTable::Domains,
             {m_application, d.package, d.name, d.type, QString::number(d.length), QString::number(d.secondLength),
              QString(), QString(), d.conversion, d.adjustment, d.range, QString::number(d.divisionFactor),
              d.rounding, QString::number(d.digitsBefore), QString::number(d.digitsAfter)});
}

void DictionaryWriter::writeConstant(const DomainRecord& domain, const QString& name, const QString& value,
                                     const QString& description)
{
    emitLine(DdTable::Constants, {m_application, domain.package, domain.name, name, value, description});
}

} // namespace qorx::dict
