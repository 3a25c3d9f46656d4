#pragma once

#include "DictionaryLines.h"

#include <QString>
#include <QStringList>

namespace qorx::dict {

// Reads one table-definition file of a run-time dictionary: a "zqddi140" line for the file, a
// "zqddi150" line per named field record, "zqddi160" lines for the children of combined fields and
// a "zqddi200" line per numbered index record.
class TableDefinitionReader
{
public:
    explicit TableDefinitionReader(DictionaryWriter& writer) : m_writer(writer) {}

    // The file name's last eight characters are the table code (package, module, table number).
    bool readFile(const QString& path);
    // The same on lines already read; `fileName` gives the table code.
    bool read(const QString& fileName, const QStringList& lines);

    // "Error : Unable to Load the DD of Table - " ... when a read returned false.
    const QString& error() const { return m_error; }
    // The same text for a table given by its code.
    static QString failureText(const QString& tableCode, long number, const QString& description);

private:
    void start(const QString& fileName);
    void readLines(const QStringList& lines);
    void applyKeyword(const QString& line);
    void flushField();
    void flushIndex();
    QString failure(long number, const QString& description) const;

    DictionaryWriter& m_writer;
    QString m_error;
    QString m_filePackage, m_fileModule, m_fileTable;
    FieldRecord m_field;
    IndexRecord m_index;
    qint16 m_fieldNumber = 0;
};

} // namespace qorx::dict
