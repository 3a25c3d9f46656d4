#pragma once

#include "TextRoom.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class QFile;

namespace qorx::script {

// One column of a flat file as its schema declares it ("Col1 = cust_name Text width 255").
struct TextColumn
{
    enum class Type { Bit, Byte, Short, Long, Currency, Single, Double, Datetime, Text, Memo };
    QString name;
    Type type = Type::Text;
    int width = 0;
};

// The schema of one flat file: a section of the text driver's Schema.ini.
struct TextFileSchema
{
    enum class Format { CsvDelimited, TabDelimited, Delimited, FixedLength };
    Format format = Format::CsvDelimited;
    QChar delimiter = QLatin1Char(',');
    bool columnNamesInFirstLine = false;
    std::vector<TextColumn> columns;
};

// Reads the section of `fileName` (letter case ignored) from the Schema.ini text. Throws
// QorxError (the database error number) for a missing section, an unknown format, character set
// or type word, or a section without columns.
TextFileSchema readSchema(const QString& schemaText, const QString& fileName, const QString& schemaPath);

// A field as the file holds it: the text, or nothing for an empty field or one the record lacks.
using TextField = std::optional<QString>;

// Puts `text` into the room `room` already has, when nobody else holds that room and it is neither
// too small nor much larger than the text: a reader hands over the same fields row after row, and
// a room kept from the row before saves making a text for each. False when it is not so.
inline bool copyIntoRoom(QString& room, QStringView text)
{
    constexpr qsizetype kLeastRoom = 1024;
    const qsizetype n = text.size();
    if (room.capacity() > std::max(kLeastRoom, 4 * n))
        return false;
    return replaceInRoom(room, text);
}

// Reads the records of a flat file (Latin-1) in file order: delimited fields may be quoted with
// '"' ("" inside stands for one quote, and separators and line breaks inside quotes belong to the
// field); records end with CR LF or LF; empty lines are skipped; fixed-length fields are cut by
// the column widths and lose their trailing blanks. The first record is skipped when it holds
// the column names.
class TextFileReader
{
public:
    TextFileReader(QString text, const TextFileSchema& schema);
    // Reads the file as the records are asked for: only the record being read (and a block of
    // the file) is held, whatever the file's size. Throws QorxError when it cannot be opened.
    TextFileReader(const QString& path, const TextFileSchema& schema, const QString& shownName);
    ~TextFileReader();

    // The next record; false at the end. `line` is the line the record starts on.
    bool next(std::vector<TextField>& fields, int& line);

private:
    bool nextDelimited(std::vector<TextField>& fields);
    bool nextFixed(std::vector<TextField>& fields);
    // Whether the character at m_pos + ahead is there, reading on in the file when it is not yet.
    bool have(qsizetype ahead = 0)
    {
        return m_pos + ahead < m_text.size() || (m_file && fill(m_pos + ahead));
    }
    bool fill(qsizetype index);
    bool atLineEnd();

    QString m_text; // the file's text, or the block of it from the current record on
    std::unique_ptr<QFile> m_file;
    QByteArray m_block;
    QString m_shownName;
    const TextFileSchema& m_schema;
    qsizetype m_pos = 0;
    int m_line = 1;
    bool m_headerPending;
};

} // namespace qorx::script
