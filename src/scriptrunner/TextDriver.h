#pragma once

#include "TextFile.h"

#include <QSet>
#include <QVariant>
#include <QString>

#include <map>
#include <memory>
#include <vector>
#include <optional>

namespace qorx::db {
class Connection;
class Rows;
} // namespace qorx::db

namespace qorx::script {

class Value;

// The rows of a query that only lists columns of one flat file ("select a, b from [f#csv]" or
// "select * ..."), read from the file as the recordset asks for them: memory stays that of one
// record whatever the file's size. Values are those the same query gives through the text
// driver's table.
class TextScan
{
public:
    TextScan(const QString& path, TextFileSchema schema, std::vector<int> columns, QStringList names);
    ~TextScan();

    const QStringList& names() const { return m_names; }
    // The next row; false at the end. A value that is not of its column's type is Null in
    // `values`, and `faults` (one per column) holds its error, raised when it is read.
    bool next(std::vector<Value>& values, std::vector<QString>& faults);

private:
    TextFileSchema m_schema;
    std::unique_ptr<TextFileReader> m_reader;
    std::vector<int> m_columns;
    QStringList m_names;
    QString m_shownName;
    std::vector<TextField> m_fields;
    // Whether no column is listed twice, so that a field's text can be handed to its value.
    bool m_swapTexts = false;
};

// The stand-in of the text data driver: a query names its flat files as "[name#ext]" (the file
// name.ext of the data folder, letter case ignored), read with the folder's Schema.ini and typed
// by it. The query runs in an in-memory SQLite database on a table of that bracketed name: for a
// query naming one file, a virtual table whose every scan reads the file, so that memory does not
// grow with the file; for a join, a table loaded with the whole file (a scan per row of another
// file would read it over and over). The script's own statements only read: the tables are made
// by the driver alone.
class TextDriver
{
public:
    explicit TextDriver(QString folder);
    ~TextDriver();

    const QString& folder() const { return m_folder; }
    // Makes tables of the files the statement names, then runs it. Throws QorxError (the
    // database error number) naming a missing file or a bad schema. A value that is not of its
    // column's type is read as badValue.
    db::Rows query(const QString& sql);
    // The rows of a statement that only lists columns of one flat file, read as they are asked
    // for; null for any other statement (joins, conditions, order, expressions), which query()
    // runs on a table loaded with the whole file. Throws as query() does.
    std::unique_ptr<TextScan> scan(const QString& sql);

    // The SQLite type a column is stored as; readers turn DATETIME and BIT back into dates and
    // Booleans.
    static QString storageType(TextColumn::Type type);

    // A field that is not of its column's type (or of a record with too many fields) stands in
    // the rows as this value, which carries the error naming file, line, column and value: reading
    // it is the error, so that lines a script skips unread never stop it. Its text starts with
    // NUL "qorx-bad-value" NUL, a start no field of a text file has in practice.
    static QVariant badValue(const QString& message);
    static std::optional<QString> badValueMessage(const QVariant& value);

    // A flat file read by the queries that name it alone.
    struct File
    {
        QString path;
        TextFileSchema schema;
    };

private:
    static const QString kBadValueMark;

    void load(const QString& bracketed);
    // Makes the file a table whose rows are read from the file by each scan.
    void attach(const QString& bracketed);
    // The file a bracketed name stands for, and its schema; throws when either is missing.
    QString locate(const QString& bracketed, TextFileSchema& schema) const;
    void setQueryOnly(bool on);

    QString m_folder;
    std::shared_ptr<db::Connection> m_db;
    // While the driver loads a table; the script's statements only read.
    bool m_ownWrites = false;
    QSet<QString> m_loaded;             // loaded whole, for joins
    std::map<QString, File> m_files;    // read by each scan; the module's tables look them up
    bool m_module = false;
};

} // namespace qorx::script
