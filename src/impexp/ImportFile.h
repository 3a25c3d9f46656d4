#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qorx {
class TextStream;
}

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
// at CR LF only. Failures name the file and the line: 53 when it is missing, 62 when a record
// needs a line after the last.
class ImportFile
{
public:
    // Opens `name` in `folder` (found without regard to letter case).
    ImportFile(const QString& folder, const QString& name);
    ~ImportFile();
    ImportFile(const ImportFile&) = delete;
    ImportFile& operator=(const ImportFile&) = delete;

    bool atEnd() const;
    // The next line; past the last one 62, naming the record being read.
    QString next();
    // Gives a line back; the next call of next() returns it again.
    void pushBack(QString line);

    // The number of the line last returned by next(), from 1.
    qint64 line() const { return m_line; }
    const QString& name() const { return m_name; }
    // The record being read, for the error of a file that ends inside it.
    void setRecordStart(qint64 line) { m_recordStart = line; }

private:
    QString m_name;
    std::unique_ptr<TextStream> m_stream;
    std::optional<QString> m_pending;
    qint64 m_line = 0;
    qint64 m_recordStart = 0;
};

} // namespace qorx::impexp
