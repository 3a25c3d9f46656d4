#pragma once

#include "DictionaryLines.h"

#include <QString>
#include <QStringList>

namespace qorx::dict {

// Reads the domain file of a domain folder: a "zqddi220" line per named domain record and a
// "zqddi230" line per enumeration line that a BSET keyword announces.
class DomainFileReader
{
public:
    explicit DomainFileReader(DictionaryWriter& writer) : m_writer(writer) {}

    // The file "d" + package + ".pd" in the folder (its name's letter case is not significant).
    bool readFolder(const QString& package, const QString& folder);
    bool read(const QStringList& lines);

    const QString& error() const { return m_error; }

private:
    void readLines(const QStringList& lines);
    void flushDomain();
    void writeConstant(const QString& line);
    QString failure(long number, const QString& description) const;

    DictionaryWriter& m_writer;
    QString m_error;
    DomainRecord m_domain;
};

} // namespace qorx::dict
