#pragma once

// The seven dictionary tables a load fills, and the writer of their bulk-load lines with the row
// counters that the count check compares against.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace qorx::dict {

enum class DdTable { Header = 0, Tables, Fields, Children, Indexes, Domains, Constants };
inline constexpr int DdTableCount = 7;

// "zqddi100" ... "zqddi230", in load order.
QString ddTableName(DdTable table);
inline DdTable ddTableAt(int index) { return static_cast<DdTable>(index); }

// Receives every line written; the loader sends them to the seven files, tests keep them.
using DictionaryLineSink = std::function<void(DdTable table, const QString& line)>;

struct FieldRecord
{
    QString package, module, tableNumber, name;
    QString combined = QStringLiteral("N");
    QString domain;
    qint16 dept = 0;
    QString mandatory = QStringLiteral("N");
    QString defaultValue, referenceField, referenceMode;
};

struct IndexRecord
{
    qint16 number = 0;
    QString active = QStringLiteral("N");
    QString duplicates = QStringLiteral("N");
    std::array<QString, 24> keyParts;
    int keyCount = 0;
};

struct DomainRecord
{
    QString package, name, type;
    qint16 length = 0, secondLength = 0;
    QString conversion, adjustment, range;
    qint32 divisionFactor = 0;
    QString rounding;
    qint16 digitsBefore = 0, digitsAfter = 0;
    int descriptionSelector = 0;
};

class DictionaryWriter
{
public:
    // `writeRows` false: the readers still read and check everything but no table line is written
    // (a database type that is not loaded); the header line is written whatever the type.
    DictionaryWriter(QString application, QString separator, bool writeRows, QString terminator,
                     DictionaryLineSink sink);

    void resetCounts() { m_counts.fill(0); }
    qint32 count(DdTable table) const { return m_counts[static_cast<int>(table)]; }

    void writeHeader(const QString& description, const QString& loadTime, const QString& remoteServer,
                     const QString& remoteDirectory);
    void writeTable(const QString& package, const QString& module, const QString& tableNumber);
    void writeField(const FieldRecord& field, qint16 fieldNumber);
    void writeChild(const QString& entry, const QString& fieldName, int ordinal);
    void writeIndex(const QString& package, const QString& module, const QString& tableNumber,
                    const IndexRecord& index);
    void writeDomain(const DomainRecord& domain);
    void writeConstant(const DomainRecord& domain, const QString& name, const QString& value,
                       const QString& description);

private:
    void emitLine(DdTable table, const QStringList& values, bool trailingSeparator = false);

    QString m_application;
    QString m_separator;
    bool m_writeRows;
    QString m_terminator;
    DictionaryLineSink m_sink;
    std::array<qint32, DdTableCount> m_counts{};
};

} // namespace qorx::dict
