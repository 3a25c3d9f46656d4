/*
 * Turns the colon-separated lines of one table definition into calls on a DictionaryWriter. Both
 * ways in take the table code from the file name, write the table line and then walk the lines,
 * where a lone "F" or "I" opens a record and keyword lines fill it. A field or index is written
 * when the next record of its kind opens or the lines end, so its values may be spread over
 * several lines. Children of a combined field go out at once, ahead of the field itself. A
 * QorxError ends the read and becomes the error text.
 */
#include "TableDefinitionReader.h"

#include "DictionaryText.h"
#include "QorxError.h"
#include "Vb.h"

namespace qorx::dict {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

bool isSkippedKind(const QString& line)
{
    return line == QLatin1String("R") || line == QLatin1String("L") || line == QLatin1String("A") ||
           line == QLatin1String("S");
}

bool isRefcnt(const QString& name)
{
    return name.startsWith(QLatin1String("refcnt"), Qt::CaseInsensitive);
}
} // namespace

bool TableDefinitionReader::readFile(const QString& path)
{
    start(path);
    try {
        // The lines are read before writeTable, so a file that fails to read leaves no table line
        // behind.
        const QStringList lines = text::readLines(path);
        m_writer.writeTable(m_filePackage, m_fileModule, m_fileTable);
        readLines(lines);
        return true;
    } catch (const QorxError& e) {
        m_error = failure(e.number(), e.description());
        return false;
    }
}

bool TableDefinitionReader::read(const QString& fileName, const QStringList& lines)
{
    start(fileName);
    try {
        m_writer.writeTable(m_filePackage, m_fileModule, m_fileTable);
        readLines(lines);
        return true;
    } catch (const QorxError& e) {
        m_error = failure(e.number(), e.description());
        return false;
    }
}

void TableDefinitionReader::start(const QString& fileName)
{
    // "tdsls400" gives package "td", module "sls" and table "400"; the positions count from 1.
    const QString code = vb::Right(fileName, 8);
    m_filePackage = vb::Mid(code, 1, 2);
    m_fileModule = vb::Mid(code, 3, 3);
    m_fileTable = vb::Mid(code, 6, 3);
    m_field = FieldRecord{};
    // Until the first NAME line a failure is reported under the file's own table code.
    m_field.package = m_filePackage;
    m_field.module = m_fileModule;
    m_field.tableNumber = m_fileTable;
    m_index = IndexRecord{};
    m_fieldNumber = 0;
}

void TableDefinitionReader::readLines(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (line == QLatin1String("F")) {
            // The first "F" finds no name yet, so the record prepared by start() keeps its table
            // code.
            if (!m_field.name.isEmpty()) {
                flushField();
                m_field = FieldRecord{};
            }
        } else if (line == QLatin1String("I")) {
            // Number 0 means that no index has been collected; an index without an IDNO line is
            // therefore not written.
            if (m_index.number != 0) {
                flushIndex();
                m_index = IndexRecord{};
            }
        } else if (!isSkippedKind(line)) {
            applyKeyword(line);
        }
    }
    // No marker follows the last record of either kind, so both are written here.
    if (!m_field.name.isEmpty())
        flushField();
    if (m_index.number != 0)
        flushIndex();
}

void TableDefinitionReader::flushField()
{
    // A "refcnt" field is not written but still takes its number.
    m_fieldNumber = addInt16(m_fieldNumber, 1, QStringLiteral("field number"));
    // Fields "orno", "refcntd", "cust" take the numbers 1, 2 and 3, and only 1 and 3 are written.
    if (!isRefcnt(m_field.name))
        m_writer.writeField(m_field, m_fieldNumber);
}

void TableDefinitionReader::flushIndex()
{
    m_writer.writeIndex(m_filePackage, m_fileModule, m_fileTable, m_index);
}

void TableDefinitionReader::applyKeyword(const QString& line)
{
    // The text before the first colon is not looked at. A line without a colon, even a blank one,
    // counts as malformed, which is why the lone kind letters are sorted out before this call.
    const QStringList parts = line.split(QLatin1Char(':'));
    if (parts.size() < 2)
        text::missingPart();
    const QString keyword = parts[1].toUpper();
    static const QStringList known{
        QStringLiteral("NAME"), QStringLiteral("DEFA"), QStringLiteral("DOMA"), QStringLiteral("DEPT"),
        QStringLiteral("FILL"), QStringLiteral("DBAS"), QStringLiteral("CHIL"), QStringLiteral("REFM"),
        QStringLiteral("REFR"), QStringLiteral("IDNO"), QStringLiteral("ACTI"), QStringLiteral("DUPL"),
        QStringLiteral("KEYF")};
    // Unknown keywords leave before a third part is demanded, so such a line may lack a value.
    if (!known.contains(keyword))
        return;
    if (parts.size() < 3)
        text::missingPart();
    const QString& v = parts[2];
    const auto flag = [](bool yes) { return yes ? QStringLiteral("Y") : QStringLiteral("N"); };

    if (keyword == QLatin1String("NAME")) {
        // "tdsls400.orno" splits into "td", "sls", "400" and "orno"; the ninth character, the
        // separator, is skipped.
        m_field.package = vb::Mid(v, 1, 2);
        m_field.module = vb::Mid(v, 3, 3);
        m_field.tableNumber = vb::Mid(v, 6, 3);
        m_field.name = vb::Mid(v, 10);
    } else if (keyword == QLatin1String("DEFA")) {
        // A default may hold colons: the rest of the line is put back together, and a second DEFA
        // line of the same field continues the first.
        if (!v.isEmpty()) {
            m_field.defaultValue += v;
            for (qsizetype k = 3; k < parts.size(); ++k)
                m_field.defaultValue += QLatin1Char(':') + parts[k];
        }
    } else if (keyword == QLatin1String("DOMA")) {
        if (!v.isEmpty())
            m_field.domain = v;
    } else if (keyword == QLatin1String("DEPT")) {
        if (!v.isEmpty())
            m_field.dept = text::wholeNumber16(v);
    } else if (keyword == QLatin1String("FILL")) {
        m_field.mandatory = flag(text::leadingNumber(v) == 1);
    } else if (keyword == QLatin1String("DBAS")) {
        // "0" gives Y and "1" gives N; an empty value gives N as well.
        m_field.combined = flag(!v.isEmpty() && text::leadingNumber(v) == 0);
    } else if (keyword == QLatin1String("CHIL")) {
        // Relies on the NAME and DBAS lines of the same field having come first; children are
        // numbered from 1.
        if (m_field.combined == QLatin1String("Y")) {
            const QStringList entries = text::entries17(v);
            for (int i = 0; i < entries.size(); ++i)
                m_writer.writeChild(entries[i], m_field.name, i + 1);
        }
    } else if (keyword == QLatin1String("REFM")) {
        if (!v.isEmpty()) {
            // Just the first character counts: "2x" gives "2" and "x" gives "0", while an empty
            // value leaves the mode unchanged.
            const QChar c = v.front();
            m_field.referenceMode = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? QString(c) : QStringLiteral("0");
        }
    } else if (keyword == QLatin1String("REFR")) {
        if (!v.isEmpty())
            m_field.referenceField = v;
    } else if (keyword == QLatin1String("IDNO")) {
        m_index.number = text::wholeNumber16(v);
    } else if (keyword == QLatin1String("ACTI")) {
        m_index.active = flag(text::leadingNumber(v) == 1);
    } else if (keyword == QLatin1String("DUPL")) {
        m_index.duplicates = flag(v == QLatin1String("1"));
    } else if (keyword == QLatin1String("KEYF")) {
        for (const QString& entry : text::entries17(v)) {
            // Key parts add up over several KEYF lines of one index, so the limit is checked for
            // each entry.
            if (m_index.keyCount >= static_cast<int>(m_index.keyParts.size()))
                text::missingPart();
            // Characters 10 to 17 are the field name: "tdsls400.ordernum" gives "ordernum".
            m_index.keyParts[m_index.keyCount++] = vb::Mid(entry, 10, 8);
        }
    }
}

QString TableDefinitionReader::failure(long number, const QString& description) const
{
    return failureText(m_field.package + m_field.module + m_field.tableNumber, number, description);
}

QString TableDefinitionReader::failureText(const QString& tableCode, long number, const QString& description)
{
    return QStringLiteral("Error : Unable to Load the DD of Table - ") + tableCode + kCrLf +
           QString::number(number) + QStringLiteral(" -- ") + description;
}

} // namespace qorx::dict
