#include "TaggedRecordReader.h"

#include "ImportErrors.h"
#include "ImportFile.h"
#include "QorxError.h"
#include "Vb.h"

#include <algorithm>
#include <cstring>

namespace qorx::impexp {

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString IsmsTag = QStringLiteral(":ISMS:");

bool same(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0);
}

// The records of one object repeat most values (key, target table, empty texts): a value equal
// to the one the line had in the record before keeps that text instead of a new copy.
void assign(QString& v, QByteArrayView bytes)
{
    if (!v.isNull() && v == QLatin1StringView(bytes))
        return;
    v = bytes.isEmpty() ? QStringLiteral("") : QString::fromLatin1(bytes);
}

// The first byte of a line below 32 other than tab, CR and LF (a lone CR or LF is text of a
// line); -1 when there is none.
int controlIn(QByteArrayView line)
{
    for (const char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return c;
    }
    return -1;
}

} // namespace

TaggedRecordReader::TaggedRecordReader(ImportFile& file, const format::RecordLayout& layout,
                                       const ReadRules& rules)
    : m_file(file), m_layout(layout), m_rules(rules), m_header(QString::fromLatin1(layout.headerWord)),
      m_headerBytes(m_header.toLatin1()), m_recordStart(format::recordStartLine(layout)),
      m_recordStartBytes(m_recordStart.toLatin1()), m_recordSecond(format::recordSecondLinePrefix(layout))
{
    for (const format::Line& line : layout.lines) {
        Prepared p;
        p.line = &line;
        const QString tag = line.tag ? QString::fromLatin1(line.tag) : QString();
        if (line.kind == format::LineKind::Block) {
            p.start = tag;
            p.end = QString::fromLatin1(line.end);
            p.startBytes = p.start.toLatin1();
            p.endBytes = p.end.toLatin1();
        } else if (!tag.isEmpty()) {
            // The tag is a colon, four or five letters and a colon; a constant line may carry a
            // value behind it.
            p.tagLength = int(tag.indexOf(QLatin1Char(':'), 1)) + 1;
            p.start = tag.left(p.tagLength);
            p.tagBytes = p.start.toLatin1();
        }
        const QString column = line.column ? QString::fromLatin1(line.column) : QString();
        p.trimmed = !column.isEmpty() && rules.trimmed.contains(column);
        p.fromFirstText = !column.isEmpty() && rules.fromFirstText.contains(column);
        p.required = !column.isEmpty() && rules.required.contains(column);
        p.runOn = rules.runOn != ReadRules::RunOn::None && rules.runOnColumn && line.column &&
                  qstrcmp(rules.runOnColumn, line.column) == 0;
        m_lines.push_back(std::move(p));
    }
    m_values.resize(m_lines.size());
    m_valueLines.resize(m_lines.size());
}

int TaggedRecordReader::indexOf(const char* column) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].line->column && qstrcmp(m_lines[i].line->column, column) == 0)
            return int(i);
    return -1;
}

bool TaggedRecordReader::next()
{
    if (m_file.atEnd()) {
        m_file.checkRecordCount();
        return false;
    }
    m_recordLine = m_file.line() + 1;
    m_file.setRecordStart(m_recordLine);
    if (!m_header.isEmpty()) {
        const QByteArrayView line = m_file.nextBytes();
        if (!same(line, m_headerBytes))
            refuseMisplaced(line, QStringLiteral("the header word \"%1\"").arg(m_header));
    }
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Prepared& p = m_lines[i];
        QString& v = m_values[i];
        switch (p.line->kind) {
        case format::LineKind::Block:
            m_valueLines[i] = m_file.line() + 1;
            block(p, v);
            break;
        case format::LineKind::Bare: {
            const QByteArrayView bytes = m_file.nextBytes();
            m_valueLines[i] = m_file.line();
            refuseControl(bytes, p);
            const QString line = QString::fromLatin1(bytes);
            if (m_rules.taggedIsms && line.left(IsmsTag.size()).compare(IsmsTag, Qt::CaseInsensitive) == 0)
                v = nonNull(vb::Trim(line.mid(IsmsTag.size())));
            else
                v = nonNull(line);
            break;
        }
        case format::LineKind::Tag:
        case format::LineKind::Date:
        case format::LineKind::Constant: {
            const QByteArrayView line = tagLine(p);
            m_valueLines[i] = m_file.line();
            if (!p.required)
                refuseControl(line, p);
            if (p.runOn) {
                v = runOn(p, QString::fromLatin1(line));
                break;
            }
            assign(v, line.size() > p.tagLength ? line.sliced(p.tagLength) : QByteArrayView());
            // Most values have no blank to lose; Trim would copy them twice.
            if (p.trimmed && (v.startsWith(QLatin1Char(' ')) || v.endsWith(QLatin1Char(' '))))
                v = nonNull(vb::Trim(v));
            break;
        }
        }
        if (p.required)
            refuseNoName(v, p.line->column);
    }
    return true;
}

void TaggedRecordReader::refuseNoName(const QString& v, const char* column) const
{
    // A tab, a non-breaking space or a line feed alone names no field either, and a control
    // character inside a name makes one that no rule or dictionary can match.
    if (v.trimmed().isEmpty())
        throw QorxError(
            InvalidFileFormat, m_file.name(),
            QStringLiteral("Invalid file format: the record's %1 is empty").arg(QLatin1String(column)));
    for (const QChar c : v)
        if (c.category() == QChar::Other_Control)
            throw QorxError(
                InvalidFileFormat, m_file.name(),
                QStringLiteral("Invalid file format: the record's %1 holds a control character (code %2)")
                    .arg(QLatin1String(column))
                    .arg(c.unicode()));
}

QString TaggedRecordReader::where(qint64 line) const
{
    if (line == m_recordLine)
        return QStringLiteral("%1 line %2").arg(m_file.name()).arg(line);
    return QStringLiteral("%1 line %2 of the record that begins on line %3")
        .arg(m_file.name())
        .arg(line)
        .arg(m_recordLine);
}

void TaggedRecordReader::refuseMisplaced(QByteArrayView line, const QString& due) const
{
    throw QorxError(InvalidFileFormat, m_file.name(),
                    QStringLiteral("Invalid file format: %1 is \"%2\" where %3 is due")
                        .arg(where(m_file.line()),
                             QString::fromLatin1(line.first(std::min<qsizetype>(line.size(), 40))), due));
}

void TaggedRecordReader::refuseControl(QByteArrayView line, const Prepared& p) const
{
    const int c = controlIn(line);
    if (c < 0)
        return;
    throw QorxError(
        InvalidFileFormat, m_file.name(),
        QStringLiteral("Invalid file format: %1: %2 holds a control character (code %3)")
            .arg(where(m_file.line()), QLatin1String(p.line->column ? p.line->column : p.line->tag))
            .arg(c));
}

QByteArrayView TaggedRecordReader::tagLine(const Prepared& p)
{
    const QByteArrayView line = m_file.nextBytes();
    if (!line.startsWith(p.tagBytes))
        refuseMisplaced(line, QStringLiteral("a \"%1\" line").arg(p.start));
    return line;
}

void TaggedRecordReader::block(const Prepared& p, QString& v)
{
    const QByteArrayView start = m_file.nextBytes();
    if (!same(start, p.startBytes))
        refuseMisplaced(start, QStringLiteral("\"%1\"").arg(p.start));
    // The value is joined as bytes and converted once (one byte, one character).
    // The buffer is kept from value to value (resize keeps what clear would give back).
    // A std::string: its append is a plain copy, where QByteArray's goes through its general insert.
    std::string& value = m_blockBytes;
    value.clear();
    bool first = true;
    for (QByteArrayView line = m_file.nextBytes(); !same(line, p.endBytes); line = m_file.nextBytes()) {
        refuseControl(line, p);
        QByteArray kept;
        if (same(line, m_recordStartBytes)) {
            // The check reads on, which ends the line's view.
            kept = line.toByteArray();
            line = kept;
            refuseAtRecordStart(p.end);
        }
        if (!first && !(p.fromFirstText && value.empty()))
            value.append("\r\n", 2);
        value.append(line.data(), size_t(line.size()));
        first = false;
    }
    assign(v, QByteArrayView(value.data(), qsizetype(value.size())));
}

void TaggedRecordReader::refuseRecordStart(const QString& line, const QString& end)
{
    if (line == m_recordStart)
        refuseAtRecordStart(end);
}

void TaggedRecordReader::refuseAtRecordStart(const QString& end)
{
    const qint64 at = m_file.line();
    if (!m_recordSecond.isEmpty()) {
        if (m_file.atEnd())
            return;
        const QString second = m_file.next();
        m_file.pushBack(second);
        if (!second.startsWith(m_recordSecond))
            return;
    }
    throw QorxError(
        InvalidFileFormat, m_file.name(),
        QStringLiteral("Invalid file format: %1 line %2: a record begins before the \"%3\" line that "
                       "ends a value of the record that begins on line %4")
            .arg(m_file.name())
            .arg(at)
            .arg(end)
            .arg(m_recordLine));
}

QString TaggedRecordReader::runOn(const Prepared& p, const QString& first)
{
    const QString stop = QString::fromLatin1(m_rules.runOnStop);
    QStringList lines{first};
    for (QString line = m_file.next();; line = m_file.next()) {
        if (line.startsWith(stop)) {
            m_file.pushBack(line);
            break;
        }
        refuseRecordStart(line, stop);
        refuseControl(line.toLatin1(), p);
        lines << line;
    }
    if (m_rules.runOn == ReadRules::RunOn::WholeTrimmed)
        return nonNull(vb::Trim(lines.join(CrLf).mid(p.tagLength)));
    lines[0] = vb::Trim(nonNull(first.mid(p.tagLength)));
    // One empty line joins to a null text, which would be stored as NULL.
    return nonNull(lines.join(CrLf));
}

} // namespace qorx::impexp
