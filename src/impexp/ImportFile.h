#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qorx::impexp {

// Told after a file of the export folder is stored, with the rows stored from it (inserted or
// updated). Nothing is committed before the operation that stores it ends.
using FileLoaded = std::function<void(const QString& file, qint64 rows)>;

inline void tell(const FileLoaded& loaded, const QString& file, qint64 rows)
{
    if (loaded)
        loaded(file, rows);
}

// A value as the import stores it: an empty text stays a text (a null QString binds as NULL).
inline QString nonNull(QString s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// The path of a file of the export folder, found without regard to letter case (the two kinds
// of export spell some names differently); empty when the folder has no such file.
QString folderFile(const QString& folder, const QString& name);

// One file of an export folder, read line by line as the export wrote it: Latin-1, lines split
// at CR LF only. Failures name the file and the line: 53 when it is missing, 75 when it is not a
// regular file (a FIFO, a device), 62 when a record needs a line after the last or, in a data
// file, the last line lacks its CR LF (the export ends every line of a data file with one: the
// file was cut).
class ImportFile
{
public:
    enum class Kind {
        // Every line ends with CR LF; a line is a record (flat files) unless a reader marks the
        // records' starts.
        Data,
        // ExportMR.log, whose last line has no line end.
        Log,
    };
    // Opens `name` in `folder` (found without regard to letter case).
    ImportFile(const QString& folder, const QString& name, Kind kind = Kind::Data);
    ~ImportFile();
    ImportFile(const ImportFile&) = delete;
    ImportFile& operator=(const ImportFile&) = delete;

    bool atEnd();
    // The next line; past the last one 62, naming the record being read.
    QString next();
    // The next line's bytes (one byte, one character), valid until the next call of next(),
    // nextBytes() or pushBack(); fails as next() does.
    QByteArrayView nextBytes();
    // Gives a line back; the next call of next() returns it again.
    void pushBack(QString line);

    // The number of the line last returned by next(), from 1.
    qint64 line() const { return m_line; }
    const QString& name() const { return m_name; }
    // The record being read, for the error of a file that ends inside it; counts the record.
    void setRecordStart(qint64 line)
    {
        m_recordStart = line;
        ++m_records;
    }

    // At the end of the file: when ExportMR.log counts the file's records, the records read (the
    // lines of a flat file) must be that many, else 62 (a file cut at a record boundary, or
    // grown). Folders of exports that wrote no counts are not checked.
    void checkRecordCount() const;

private:
    // Reads the next block behind the bytes not yet returned; false at the end of the file.
    bool fill();

    QString m_folder;
    QString m_name;
    Kind m_kind;
    QFile m_file;
    // The file is read in blocks and split here: a line-by-line read of the device costs more
    // than the import does with the line.
    QByteArray m_buffer;
    // The bytes read end at m_end (the buffer's size is its room); m_pos is the next not returned.
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    bool m_eof = false;
    std::optional<QByteArray> m_pending;
    QByteArray m_held;
    qint64 m_line = 0;
    qint64 m_recordStart = 0;
    qint64 m_records = 0;
};

// The record counts ExportMR.log of `folder` gives ("Records in NAME : N" lines), by file name in
// lower case; empty for a folder whose export wrote none.
std::map<QString, qint64> loggedRecordCounts(const QString& folder);

} // namespace qorx::impexp
