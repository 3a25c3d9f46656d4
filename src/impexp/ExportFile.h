#pragma once

#include "ExportFormat.h"
#include "QorxError.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace qorx::impexp {

// One file of an export folder, created anew (an existing file of the name is replaced) and
// readable and writable by its owner only: the folder may carry the legacy applications' plain
// passwords and the profiles' owners. Text is written as Latin-1; callers make sure it holds
// nothing above 255 (see fit::). A failure throws QorxError (75/70 when the file cannot be
// created, 57 when it cannot be written).
class ExportFile
{
public:
    ExportFile(const QString& folder, const QString& name);
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    void write(QStringView text);
    void write(QLatin1String text);
    // The text and CR LF.
    void writeLine(QStringView text);
    // The tag, the text and CR LF.
    void writeLine(QLatin1String tag, QStringView text);
    // Flushes and closes; a closed file takes no more text.
    void close();
    const QString& path() const { return m_path; }

    // Counts one record written whole (a flat line, a tagged record), for ExportMR.log.
    void countRecord()
    {
        if (m_records)
            ++*m_records;
    }
    void setRecordCounter(std::shared_ptr<qint64> counter) { m_records = std::move(counter); }

private:
    void flush();

    void append(const char* bytes, qsizetype size);
    // Room for `size` more bytes at the end of the buffer, counted as written.
    char* room(qsizetype size)
    {
        if (m_used + size > m_capacity)
            grow(m_used + size);
        char* at = m_buffer.get() + m_used;
        m_used += size;
        return at;
    }
    void grow(qsizetype needed);
    void checkOpen() const;

    std::shared_ptr<qint64> m_records;
    QString m_path;
    QFile m_file;
    bool m_open = false;
    // Filled by the byte without the checks a QByteArray makes on every resize, which cost as much
    // as the copying on files of many short lines.
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
};

// Why a value cannot stand where the export files put it; empty when it can.
namespace fit {
// In a tag line: no CR or LF (a reader splits lines there), nothing above 255 (the files are
// single-byte).
QString line(const QString& value);
// In a flat file: as in a line, and no character of code 1 (the column separator).
QString flat(const QString& value);
// A run-on value: nothing above 255 and no line after its first (split at CR LF) beginning with
// `stop`, where a reader ends the value.
QString runOn(const QString& value, QLatin1String stop);
// In a block: nothing above 255 and no line (split at CR LF) equal to the block's end line.
QString block(const QString& value, const QString& endLine);
// In a block or run-on value of a record of `layout`: no line where a record of the file begins
// (format::recordStartLine), which a reader would take for the next record.
QString recordStart(const QString& value, const format::RecordLayout& layout);
// A VRC part: no "_" (the import joins a profile key with it) and no "'".
QString vrcPart(const QString& value);
// Whether a column holds a VRC part.
bool isVrcColumn(const QString& column);
} // namespace fit

// The error of a row value that its file cannot carry: 13, naming table, key, column and why.
QorxError unfitValue(const QString& table, const QString& key, const QString& column, const QString& why);

} // namespace qorx::impexp
