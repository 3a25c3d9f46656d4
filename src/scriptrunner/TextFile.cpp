/*
 * Turns one section of a Schema.ini into a TextFileSchema, then cuts a flat file's text into
 * records by that schema. The reader makes a single forward pass over a window of text: m_pos is
 * the place in it, have() asks whether a character is there, and fill() appends the next block
 * when it is not. next() skips empty lines and the header, then hands the record to the delimited
 * or the fixed-length routine, and both leave m_pos behind the record's line end. Schema errors
 * and read errors alike leave as QorxError with the database error number.
 */
#include "TextFile.h"

#include "QorxError.h"
#include "db/Database.h"

#include <QFile>
#include <QRegularExpression>

namespace qorx::script {

namespace {

// Does not return, so callers may go on as if their check held; readColumn dereferences its type
// right after such a check.
[[noreturn]] void schemaError(const QString& schemaPath, const QString& message)
{
    throw QorxError(db::DatabaseError, QStringLiteral("Text driver"), QStringLiteral("%1: %2").arg(schemaPath, message));
}

std::optional<TextColumn::Type> typeOf(const QString& word)
{
    static const QList<QPair<QString, TextColumn::Type>> words = {
        {QStringLiteral("bit"), TextColumn::Type::Bit},           {QStringLiteral("byte"), TextColumn::Type::Byte},
        {QStringLiteral("short"), TextColumn::Type::Short},       {QStringLiteral("long"), TextColumn::Type::Long},
        {QStringLiteral("currency"), TextColumn::Type::Currency}, {QStringLiteral("single"), TextColumn::Type::Single},
        {QStringLiteral("double"), TextColumn::Type::Double},     {QStringLiteral("datetime"), TextColumn::Type::Datetime},
        {QStringLiteral("text"), TextColumn::Type::Text},         {QStringLiteral("memo"), TextColumn::Type::Memo},
    };
    for (const auto& [w, t] : words)
        if (word.compare(w, Qt::CaseInsensitive) == 0)
            return t;
    return std::nullopt;
}

// "name type [width n]"; a name may be quoted.
TextColumn readColumn(const QString& value, const QString& key, const QString& schemaPath)
{
    // Group 2 is a quoted name, 3 a bare one, 4 the type word and 6 the width: "Cust Name" Text
    // Width 30 gives Cust Name, Text and 30. A bare name ends at the first blank, so a name with
    // blanks needs the quotes.
    static const QRegularExpression pattern(
        QStringLiteral(R"re(^\s*("([^"]*)"|(\S+))\s+(\S+)(\s+width\s+(-?\d+))?\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(value);
    if (!m.hasMatch())
        schemaError(schemaPath, QStringLiteral("'%1=%2' is not \"name type [width n]\"").arg(key, value));
    TextColumn c;
    c.name = m.captured(2).isNull() ? m.captured(3) : m.captured(2);
    const auto type = typeOf(m.captured(4));
    if (!type)
        schemaError(schemaPath, QStringLiteral("unknown type '%1' in '%2'").arg(m.captured(4), key));
    c.type = *type;
    // Without a width the group is null and toInt gives 0. A negative width passes here too;
    // readSchema refuses both for fixed-length files, the one format that cuts by width.
    c.width = m.captured(6).toInt();
    return c;
}

} // namespace

TextFileSchema readSchema(const QString& schemaText, const QString& fileName, const QString& schemaPath)
{
    TextFileSchema schema;
    bool inSection = false, found = false;
    // Keyed by the number in ColN, so the entries may stand in any order in the section; when a
    // number is repeated, the later entry replaces the earlier.
    QMap<int, TextColumn> columns;
    for (QString line : schemaText.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(fileName, Qt::CaseInsensitive) == 0;
            // Stays true once the section was seen, while inSection falls back to false at the
            // next section's heading.
            found = found || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.compare(QLatin1String("Format"), Qt::CaseInsensitive) == 0) {
            if (value.compare(QLatin1String("CSVDelimited"), Qt::CaseInsensitive) == 0) {
                schema.format = TextFileSchema::Format::CsvDelimited;
                schema.delimiter = QLatin1Char(',');
            } else if (value.compare(QLatin1String("TabDelimited"), Qt::CaseInsensitive) == 0) {
                schema.format = TextFileSchema::Format::TabDelimited;
                schema.delimiter = QLatin1Char('\t');
            } else if (value.compare(QLatin1String("FixedLength"), Qt::CaseInsensitive) == 0) {
                schema.format = TextFileSchema::Format::FixedLength;
            } else if (value.startsWith(QLatin1String("Delimited("), Qt::CaseInsensitive) && value.endsWith(QLatin1Char(')')) &&
                       value.size() == 12) {
                schema.format = TextFileSchema::Format::Delimited;
                schema.delimiter = value.at(10);
            } else {
                schemaError(schemaPath, QStringLiteral("unknown format '%1' for %2").arg(value, fileName));
            }
        } else if (key.compare(QLatin1String("ColNameHeader"), Qt::CaseInsensitive) == 0) {
            schema.columnNamesInFirstLine = value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        } else if (key.compare(QLatin1String("CharacterSet"), Qt::CaseInsensitive) == 0) {
            if (value.compare(QLatin1String("ANSI"), Qt::CaseInsensitive) != 0)
                schemaError(schemaPath, QStringLiteral("character set '%1' is not supported (only ANSI)").arg(value));
        } else if (key.startsWith(QLatin1String("Col"), Qt::CaseInsensitive)) {
            bool ok = false;
            const int n = key.mid(3).toInt(&ok);
            if (ok && n > 0)
                columns.insert(n, readColumn(value, key, schemaPath));
        }
    }
    if (!found)
        schemaError(schemaPath, QStringLiteral("no section [%1]").arg(fileName));
    // The map runs in ascending order, so the first key that differs from the count shows a gap:
    // with Col1 and Col3, key 3 meets expected 2 and Col2 is reported.
    int expected = 1;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it, ++expected) {
        if (it.key() != expected)
            schemaError(schemaPath, QStringLiteral("Col%1 of [%2] is missing").arg(expected).arg(fileName));
        schema.columns.push_back(it.value());
    }
    if (schema.columns.empty())
        schemaError(schemaPath, QStringLiteral("[%1] declares no columns").arg(fileName));
    if (schema.format == TextFileSchema::Format::FixedLength)
        for (const TextColumn& c : schema.columns)
            if (c.width <= 0)
                schemaError(schemaPath, QStringLiteral("column %1 of the fixed-length file %2 has no width").arg(c.name, fileName));
    return schema;
}

// Without a file, have() looks at the given text alone. The schema is held by reference in both
// constructors, so the caller must keep it alive as long as the reader.
TextFileReader::TextFileReader(QString text, const TextFileSchema& schema)
    : m_text(std::move(text)), m_schema(schema), m_headerPending(schema.columnNamesInFirstLine)
{
}

TextFileReader::TextFileReader(const QString& path, const TextFileSchema& schema, const QString& shownName)
    : m_file(std::make_unique<QFile>(path)), m_shownName(shownName), m_schema(schema),
      m_headerPending(schema.columnNamesInFirstLine)
{
    if (!m_file->open(QIODevice::ReadOnly))
        throw QorxError(db::DatabaseError, QStringLiteral("Text driver"),
                        QStringLiteral("Cannot read '%1': %2").arg(shownName, m_file->errorString()));
}

TextFileReader::~TextFileReader() = default;

bool TextFileReader::fill(qsizetype index)
{
    constexpr qint64 kBlock = 1 << 20;
    // One block buffer for the whole file, its bytes widened straight into the text: a fresh block
    // and a fresh text for each would be memory the system hands out (and faults in) every time.
    if (m_block.size() != kBlock)
        m_block.resize(kBlock);
    // A read may bring less than a full block, so it goes on until the index is covered or the
    // file ends. Appending can move the text's storage: pointers and views into m_text do not
    // outlast a call of have(), while positions do.
    while (index >= m_text.size()) {
        const qint64 got = m_file->read(m_block.data(), kBlock);
        if (got <= 0) {
            if (got < 0 || m_file->error() != QFileDevice::NoError)
                throw QorxError(db::DatabaseError, QStringLiteral("Text driver"),
                                QStringLiteral("Cannot read '%1': %2").arg(m_shownName, m_file->errorString()));
            return false;
        }
        m_text.append(QLatin1StringView(m_block.constData(), qsizetype(got)));
    }
    return true;
}

bool TextFileReader::next(std::vector<TextField>& fields, int& line)
{
    for (;;) {
        // What was read before the record is no longer needed.
        if (m_file && m_pos > (1 << 20)) {
            m_text.remove(0, m_pos);
            m_pos = 0;
        }
        // Empty lines are no records.
        while (have()) {
            if (m_text.at(m_pos) == QLatin1Char('\n')) {
                ++m_pos;
                ++m_line;
            } else if (m_text.at(m_pos) == QLatin1Char('\r') && have(1) && m_text.at(m_pos + 1) == QLatin1Char('\n')) {
                m_pos += 2;
                ++m_line;
            } else {
                break;
            }
        }
        if (!have())
            return false;
        // Taken before the record is read, because line breaks inside quotes advance m_line on the
        // way.
        line = m_line;
        bool read;
        if (m_schema.format == TextFileSchema::Format::FixedLength) {
            // nextFixed appends its fields, whereas nextDelimited overwrites those of the row
            // before and needs them left in place.
            fields.clear();
            read = nextFixed(fields);
        } else {
            read = nextDelimited(fields);
        }
        if (!read)
            return false;
        // The header is read by the same rules as a data record and then dropped, so one with a
        // quoted line break is still skipped whole.
        if (m_headerPending) {
            m_headerPending = false;
            continue;
        }
        return true;
    }
}

// Moves past the line end at m_pos, if there is one.
bool TextFileReader::atLineEnd()
{
    // The end of the text counts as a line end, so the last record needs no line break.
    if (!have())
        return true;
    if (m_text.at(m_pos) == QLatin1Char('\n')) {
        ++m_pos;
        ++m_line;
        return true;
    }
    if (m_text.at(m_pos) == QLatin1Char('\r') && have(1) && m_text.at(m_pos + 1) == QLatin1Char('\n')) {
        m_pos += 2;
        ++m_line;
        return true;
    }
    return false;
}

// The fields of the row before are kept until each is overwritten, so that a field's text goes
// into the room it had then (see copyIntoRoom).
bool TextFileReader::nextDelimited(std::vector<TextField>& fields)
{
    const QChar sep = m_schema.delimiter;
    for (size_t count = 0;; ++count) {
        QString value;
        bool quoted = false;
        // A quote opens a quoted part only as the field's first character; in a"b it is plain
        // text.
        if (have() && m_text.at(m_pos) == QLatin1Char('"')) {
            quoted = true;
            ++m_pos;
            for (;;) {
                // With no closing quote, the field runs to the end of the text.
                if (!have())
                    break;
                const QChar c = m_text.at(m_pos++);
                if (c == QLatin1Char('"')) {
                    // A doubled quote stands for one and the field goes on: "a""b" is read as a"b.
                    if (have() && m_text.at(m_pos) == QLatin1Char('"')) {
                        value += c;
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                if (c == QLatin1Char('\n'))
                    ++m_line;
                value += c;
            }
        }
        // Unquoted text, or what follows a closing quote, up to the separator or the line end.
        const qsizetype start = m_pos;
        for (;;) {
            // Through the text read so far without a check per character; the block is topped up
            // only where it ends.
            // The place is kept in a local while the characters are passed, not written back for
            // each; a character above CR that is not the separator is passed by two comparisons.
            const char16_t* text = reinterpret_cast<const char16_t*>(m_text.constData());
            const qsizetype end = m_text.size();
            const char16_t separator = sep.unicode();
            qsizetype pos = m_pos;
            while (pos < end) {
                const char16_t u = text[pos];
                if (u == separator || (u <= u'\r' && (u == u'\n' || u == u'\r')))
                    break;
                ++pos;
            }
            m_pos = pos;
            // have() may have appended a block and moved the text, so the next pass fetches
            // pointer and size anew. If nothing more comes, the field ends with the file.
            if (m_pos == end) {
                if (!have())
                    break;
                continue;
            }
            if (text[m_pos] != QLatin1Char('\r'))
                break;
            // have(1) reads on when the CR is the last character held, so a CR LF split between
            // two blocks is still seen as one line end.
            if (have(1) && m_text.at(m_pos + 1) == QLatin1Char('\n'))
                break;
            ++m_pos; // a CR on its own belongs to the field
        }
        const QStringView rest = QStringView(m_text).mid(start, m_pos - start);
        if (count == fields.size())
            fields.emplace_back();
        TextField& field = fields[count];
        // An unquoted empty field becomes nothing, but "" is an empty text. Text after a closing
        // quote is joined on, so "ab"cd gives abcd.
        if (value.isEmpty() && rest.isEmpty() && !quoted)
            field.reset();
        else if (!value.isEmpty())
            field = value.append(rest);
        else if (!field || !copyIntoRoom(*field, rest))
            field = rest.toString();
        // A separator promises another field, even right before the line end: a,b, has three
        // fields, the third of them nothing.
        if (have() && m_text.at(m_pos) == sep) {
            ++m_pos;
            continue;
        }
        // Drops fields left over from a longer row before.
        fields.resize(count + 1);
        atLineEnd();
        return true;
    }
}

bool TextFileReader::nextFixed(std::vector<TextField>& fields)
{
    const qsizetype start = m_pos;
    // atLineEnd() itself steps over the line end it finds, so the span from start includes the CR
    // LF, which is chopped off below.
    while (have() && !atLineEnd())
        ++m_pos;
    QStringView record = QStringView(m_text).mid(start, m_pos - start);
    while (record.endsWith(QLatin1Char('\n')) || record.endsWith(QLatin1Char('\r')))
        record.chop(1);
    qsizetype at = 0;
    // With widths 5 and 3, "Ann  042" gives "Ann" and "042". A record that is too short yields
    // empty pieces, hence a field holding nothing for each column it does not reach.
    for (const TextColumn& c : m_schema.columns) {
        QString value = record.mid(at, c.width).toString();
        at += c.width;
        while (value.endsWith(QLatin1Char(' ')))
            value.chop(1);
        fields.push_back(value.isEmpty() ? TextField() : TextField(value));
    }
    // Text beyond the last column, unless blank, becomes one field more than the schema has
    // columns, so the caller can tell from the count that the record is too long.
    if (at < record.size() && !record.mid(at).trimmed().isEmpty())
        fields.push_back(TextField(record.mid(at).toString()));
    return true;
}

} // namespace qorx::script
