/*
 * Parses a domain file into one record at a time and hands the results to the writer. A line "D"
 * or the end of the lines writes out the record gathered so far, and the keyword lines in between,
 * split at colons, fill it in. Enumeration lines are written as soon as they are met, with the
 * record as it then stands, so NAME and TYPE must come before BSET for a constant to carry them. A
 * QorxError ends the read with false and a message in error(); lines already given to the writer
 * are not taken back here.
 */
#include "DomainFileReader.h"

#include "DictionaryText.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "Vb.h"

namespace qorx::dict {

bool DomainFileReader::readFolder(const QString& package, const QString& folder)
{
    const QString name = QStringLiteral("d") + package + QStringLiteral(".pd");
    const QString path = fs::findNoCase(folder, name);
    if (path.isEmpty() || !fs::fileExists(path)) {
        m_error = QStringLiteral("Error : Domain File Doesn't Exists");
        return false;
    }
    // The last record of a read stays in m_domain after it is written. Without this reset, a
    // leading "D" in the next file would write it a second time.
    m_domain = DomainRecord{};
    try {
        readLines(text::readLines(path));
        return true;
    } catch (const QorxError& e) {
        m_error = failure(e.number(), e.description());
        return false;
    }
}

bool DomainFileReader::read(const QStringList& lines)
{
    m_domain = DomainRecord{};
    try {
        readLines(lines);
        return true;
    } catch (const QorxError& e) {
        m_error = failure(e.number(), e.description());
        return false;
    }
}

void DomainFileReader::flushDomain()
{
    // The name is tested without its two-character package, so "abRefCnt1" is left out as well.
    if (!m_domain.name.startsWith(QLatin1String("refcnt"), Qt::CaseInsensitive))
        m_writer.writeDomain(m_domain);
}

void DomainFileReader::readLines(const QStringList& lines)
{
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QString& line = lines[i];
        if (line == QLatin1String("D")) {
            // The first "D" of a file normally finds no name yet and writes nothing.
            if (!m_domain.name.isEmpty()) {
                flushDomain();
                m_domain = DomainRecord{};
            }
            continue;
        }
        const QStringList parts = line.split(QLatin1Char(':'));
        // A blank line splits into a single part, so it ends the read with an error instead of
        // being skipped.
        if (parts.size() < 2)
            text::missingPart();
        // Keywords of the domain file are matched as written, in capitals.
        const QString& keyword = parts[1];
        static const QStringList known{QStringLiteral("NAME"), QStringLiteral("TYPE"), QStringLiteral("BSET"),
                                       QStringLiteral("PLEN"), QStringLiteral("CLEN"), QStringLiteral("CONV"),
                                       QStringLiteral("ADJU"), QStringLiteral("RANG"), QStringLiteral("DIVF"),
                                       QStringLiteral("RNDO"), QStringLiteral("DIGV"), QStringLiteral("DIGA")};
        // Unknown keywords are passed over before the value is checked, so they may come without
        // one.
        if (!known.contains(keyword))
            continue;
        if (parts.size() < 3)
            text::missingPart();
        const QString& v = parts[2];

        if (keyword == QLatin1String("NAME")) {
            // Positions count from 1: "abcust" gives package "ab" and name "cust".
            m_domain.package = vb::Mid(v, 1, 2);
            m_domain.name = vb::Mid(v, 3);
        } else if (keyword == QLatin1String("TYPE")) {
            m_domain.type = vb::Left(v, 1).toUpper();
            m_domain.descriptionSelector = 0;
            // The position of the "2" after the type letter picks the description: "E2" gives 1,
            // "E12" gives 2, and "E1" gives 0, which leaves the choice to writeConstant.
            if (m_domain.type == QLatin1String("E") || m_domain.type == QLatin1String("P"))
                m_domain.descriptionSelector = static_cast<int>(vb::InStr(vb::Mid(v, 2), QStringLiteral("2")));
        } else if (keyword == QLatin1String("BSET")) {
            m_domain.length = text::wholeNumber16(v);
            // The BSET value is also the number of enumeration lines that follow. Advancing the
            // outer index consumes them, so the main loop does not parse them as keywords; running
            // out of lines raises 62.
            for (int k = 0; k < m_domain.length; ++k) {
                if (++i >= n)
                    throw QorxError::runtime(62, QStringLiteral("BSET"));
                writeConstant(lines[i]);
            }
        } else if (keyword == QLatin1String("PLEN")) {
            m_domain.secondLength = text::wholeNumber16(v);
        } else if (keyword == QLatin1String("CLEN")) {
            m_domain.length = text::wholeNumber16(v);
        } else if (keyword == QLatin1String("CONV")) {
            m_domain.conversion = v.toUpper();
        } else if (keyword == QLatin1String("ADJU")) {
            m_domain.adjustment = v.toUpper();
        } else if (keyword == QLatin1String("RANG")) {
            m_domain.range = v;
        } else if (keyword == QLatin1String("DIVF")) {
            // An empty value keeps the record's default here and in the three keywords below;
            // wholeNumber32 would raise a type mismatch for it.
            if (!v.isEmpty())
                m_domain.divisionFactor = text::wholeNumber32(v);
        } else if (keyword == QLatin1String("RNDO")) {
            if (!v.isEmpty())
                m_domain.rounding = v;
        } else if (keyword == QLatin1String("DIGV")) {
            if (!v.isEmpty())
                m_domain.digitsBefore = text::wholeNumber16(v);
        } else if (keyword == QLatin1String("DIGA")) {
            if (!v.isEmpty())
                m_domain.digitsAfter = text::wholeNumber16(v);
        }
    }
    // No "D" follows the last record, so it is written here.
    if (!m_domain.name.isEmpty())
        flushDomain();
}

void DomainFileReader::writeConstant(const QString& line)
{
    // The first character is skipped: "X005open~First~Second" gives value "005" and elements
    // "open", "First" and "Second".
    const QString value = vb::Mid(line, 2, 3);
    // An enumeration line without a name ("X005") yields an empty name rather than an error.
    const QStringList elements = vb::Mid(line, 5).split(QLatin1Char('~'));
    const QString name = elements.value(0);
    QString description;
    // Element 0 is the name, so selector 2 takes "Second" from that line, and selector 3 raises an
    // error because there are only three elements.
    if (m_domain.descriptionSelector > 0) {
        if (m_domain.descriptionSelector >= elements.size())
            text::missingPart();
        description = elements[m_domain.descriptionSelector];
    } else {
        for (qsizetype k = 1; k < elements.size(); ++k)
            if (!elements[k].isEmpty()) {
                description = elements[k];
                break;
            }
    }
    // A constant without a description gets three blanks, so the writer is not given an empty one.
    if (description.isEmpty())
        description = QStringLiteral("   ");
    m_writer.writeConstant(m_domain, name, value, description);
}

QString DomainFileReader::failure(long number, const QString& description) const
{
    // Names the domain being gathered when the error came; both parts are empty when the file
    // itself could not be read.
    return QStringLiteral("Error : Unable to load the Domain Information of Package ") + m_domain.package +
           m_domain.name + QStringLiteral("\r\n") + QString::number(number) + QStringLiteral(" -- ") + description;
}

} // namespace qorx::dict
