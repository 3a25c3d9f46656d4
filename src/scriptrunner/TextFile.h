#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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

// Reads the records of a flat file (Latin-1) in file order: delimited fields may be quoted with
// '"' ("" inside stands for one quote, and separators and line breaks inside quotes belong to the
// field); records end with CR LF or LF; empty lines are skipped; fixed-length fields are cut by
// the column widths and lose their trailing blanks. The first record is skipped when it holds
// the column names.
class TextFileReader
{
public:
    TextFileReader(QString text, const TextFileSchema& schema);

    // The next record; false at the end. `line` is the line the record starts on.
    bool next(std::vector<TextField>& fields, int& line);

private:
    bool nextDelimited(std::vector<TextField>& fields);
    bool nextFixed(std::vector<TextField>& fields);

    QString m_text;
    const TextFileSchema& m_schema;
    qsizetype m_pos = 0;
    int m_line = 1;
    bool m_headerPending;
};

} // namespace qorx::script
