/*
 * Writes an export file of one byte per character through a memory buffer, and tells beforehand
 * whether a value can be carried by such a file. Text is gathered in the buffer and handed to the
 * file in large pieces; close() writes the rest and is where a late write error surfaces. The fit
 * functions return an empty string for a value that fits and otherwise the reason, which
 * unfitValue turns into an error. They belong before the write, since writing replaces a character
 * above 255 with "?" without complaint.
 */
#include "ExportFile.h"

#include "FileSystem.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace qorx::impexp {

namespace {

// 65536 bytes. The limit is tested after a text has been added, so the buffer can pass it and a
// text is not split between two flushes.
constexpr qsizetype FlushAt = 1 << 16;

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The code is padded to four digits: 256 gives U+0100. A character beyond U+FFFF is two units in a
// QString and is named by its first, so U+1F600 shows as U+D83D.
QString above255(QChar c)
{
    return QStringLiteral("holds the character U+%1, which a single-byte file cannot hold")
        .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

} // namespace

ExportFile::ExportFile(const QString& folder, const QString& name)
    : m_path(paths::join(folder, name)), m_file(m_path)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate, OwnerOnly)) {
        // The order matters: a refused permission is reported as such, and only for other failures
        // does the folder's existence choose between a file access error and a path not found.
        const long number = m_file.error() == QFileDevice::PermissionsError ? err::PermissionDenied
                            : QFileInfo(m_path).absoluteDir().exists()      ? err::PathFileAccess
                                                                            : err::PathNotFound;
        throw QorxError(number, m_path, runtimeErrorText(number) + QStringLiteral(": ") + m_path);
    }
    // A file replaced keeps the permissions it had; the export's files are its owner's alone.
    m_file.setPermissions(OwnerOnly);
    m_open = true;
    // A write starts with at most 65535 bytes pending, so a text of up to 4096 bytes fits without
    // the buffer growing.
    grow(FlushAt + 4096);
}

// Does nothing after a successful close(). Otherwise, as when an exception unwinds the export, it
// writes what is buffered and ignores the result, since a destructor must not throw.
ExportFile::~ExportFile()
{
    if (m_open) {
        m_file.write(m_buffer.get(), m_used);
        m_file.close();
    }
}

void ExportFile::checkOpen() const
{
    if (!m_open)
        throw QorxError(54, m_path, QStringLiteral("Bad file mode: ") + m_path);
}

namespace {

// One byte per character: callers have refused characters above 255.
void toLatin1(char* out, QStringView text)
{
    const char16_t* in = text.utf16();
    // Each unit makes exactly one byte, "?" included, so text.size() is the room a caller has to
    // reserve.
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char(in[i] > 0xFF ? u'?' : in[i]);
}

} // namespace

void ExportFile::write(QStringView text)
{
    checkOpen();
    toLatin1(room(text.size()), text);
    if (m_used >= FlushAt)
        flush();
}

void ExportFile::writeLine(QLatin1String tag, QStringView text)
{
    checkOpen();
    // The whole line is reserved at once, 2 bytes being for CR LF: a 3-byte tag and 5 characters
    // take 10. A second call to room() could move the buffer and leave this pointer dangling.
    char* out = room(tag.size() + text.size() + 2);
    // An empty tag may have a null data pointer, as from writeLine(text), and memcpy must not be
    // given one.
    if (tag.size() > 0)
        std::memcpy(out, tag.data(), size_t(tag.size()));
    out += tag.size();
    toLatin1(out, text);
    out += text.size();
    out[0] = '\r';
    out[1] = '\n';
    if (m_used >= FlushAt)
        flush();
}

// Neither checks that the file is open nor flushes; both are left to the caller.
void ExportFile::append(const char* bytes, qsizetype size)
{
    if (size > 0)
        std::memcpy(room(size), bytes, size_t(size));
}

// `needed` is the total size, not the increase. Doubling keeps repeated growth rare: from 69632
// bytes, a need of 70000 gives 139264. The old buffer is freed, so pointers into it become
// invalid.
void ExportFile::grow(qsizetype needed)
{
    const qsizetype capacity = std::max(needed, 2 * m_capacity);
    auto bigger = std::make_unique<char[]>(size_t(capacity));
    if (m_used > 0)
        std::memcpy(bigger.get(), m_buffer.get(), size_t(m_used));
    m_buffer = std::move(bigger);
    m_capacity = capacity;
}

void ExportFile::write(QLatin1String text)
{
    checkOpen();
    append(text.data(), text.size());
    if (m_used >= FlushAt)
        flush();
}

void ExportFile::writeLine(QStringView text)
{
    writeLine(QLatin1String(), text);
}

void ExportFile::flush()
{
    // A short write counts as a failure too, and m_used is reset only after a full one.
    if (m_file.write(m_buffer.get(), m_used) != m_used)
        throw QorxError(57, m_path,
                        QStringLiteral("Device I/O error: ") + m_path + QStringLiteral(": ") +
                            m_file.errorString());
    // The room stays for the next text: a buffer given back on every flush would make the heap
    // shrink and grow again all through an export.
    m_used = 0;
}

void ExportFile::close()
{
    if (!m_open)
        return;
    flush();
    // QFile buffers as well, and its close() returns no result, so its flush is checked first.
    // m_open stays true if either flush throws.
    if (!m_file.flush())
        throw QorxError(57, m_path, QStringLiteral("Device I/O error: ") + m_path);
    m_file.close();
    m_open = false;
}

namespace fit {

// Refuses a lone CR or LF as well, whereas runOn, block and recordStart see a line end only in CR
// LF.
QString line(const QString& value)
{
    for (const QChar c : value) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return QStringLiteral("holds a line break");
        if (c.unicode() > 0xFF)
            return above255(c);
    }
    return {};
}

QString flat(const QString& value)
{
    for (const QChar c : value)
        if (c.unicode() == 1)
            return QStringLiteral("holds the character of code 1, the column separator");
    return line(value);
}

QString runOn(const QString& value, QLatin1String stop)
{
    const QStringList lines = value.split(QLatin1String("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (const QChar c : lines[i])
            if (c.unicode() > 0xFF)
                return above255(c);
        // The first line is exempt: with the stop "X", "Xa" passes but "a", CR LF, "Xb" is
        // refused.
        if (i > 0 && lines[i].startsWith(stop))
            return QStringLiteral("holds a line that begins with \"%1\", where a reader ends the value")
                .arg(stop);
    }
    return {};
}

QString block(const QString& value, const QString& endLine)
{
    // One pass: the characters, and each line (split at CR LF only) against the end line.
    const QStringView v(value);
    qsizetype start = 0;
    // Runs one step past the end so that the last line, which has no CR LF, is compared too. For
    // "a", CR LF, "END" the pass compares "a" at 1, sets start to 3 and compares "END" at 6.
    for (qsizetype i = 0; i <= v.size(); ++i) {
        const bool end = i == v.size();
        if (!end && v[i].unicode() > 0xFF)
            return above255(v[i]);
        if (end || (v[i] == u'\r' && i + 1 < v.size() && v[i + 1] == u'\n')) {
            if (v.sliced(start, i - start) == endLine)
                return QStringLiteral("holds a line equal to the block's end line \"%1\"").arg(endLine);
            start = i + 2;
            ++i;
        }
    }
    return {};
}

QString recordStart(const QString& value, const format::RecordLayout& layout)
{
    const QString start = format::recordStartLine(layout);
    // A cheap test first: the value is split into lines only if the start line's text occurs
    // somewhere in it.
    if (!value.contains(start))
        return {};
    const QString second = format::recordSecondLinePrefix(layout);
    const QStringList lines = value.split(QLatin1String("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] != start)
            continue;
        // A header word is a record's start only before its first tag; the last line of a value
        // is followed by the record's own next line.
        if (second.isEmpty() || (i + 1 < lines.size() && lines[i + 1].startsWith(second)))
            return QStringLiteral("holds the line \"%1\" where a record begins").arg(start);
    }
    return {};
}

// Tests for these two characters alone; a line break or a character above 255 passes here.
QString vrcPart(const QString& value)
{
    if (value.contains(QLatin1Char('_')) || value.contains(QLatin1Char('\'')))
        return QStringLiteral("holds \"_\" or \"'\", which a VRC part cannot hold");
    return {};
}

bool isVrcColumn(const QString& column)
{
    static const QStringList names = {QStringLiteral("vers"), QStringLiteral("rele"), QStringLiteral("cust"),
                                      QStringLiteral("verf"), QStringLiteral("relf"), QStringLiteral("cusf"),
                                      QStringLiteral("dver"), QStringLiteral("drel"), QStringLiteral("dcus")};
    return names.contains(column);
}

} // namespace fit

// Returns the error for the caller to throw. `why` continues the sentence after the key, which is
// why the fit reasons begin with "holds". The four texts are filled in by one arg() call, so a
// "%1" inside a key is not replaced in turn.
QorxError unfitValue(const QString& table, const QString& key, const QString& column, const QString& why)
{
    return QorxError(
        err::TypeMismatch, table,
        QStringLiteral("Type mismatch: the value of %1.%2 in the row (%3) %4; an export file cannot "
                       "carry it")
            .arg(table, column, key, why));
}

} // namespace qorx::impexp
