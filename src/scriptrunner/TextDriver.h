#pragma once

#include "TextFile.h"

#include <QSet>
#include <QVariant>
#include <QString>

#include <memory>
#include <optional>

namespace qorx::db {
class Connection;
class Rows;
} // namespace qorx::db

namespace qorx::script {

// The stand-in of the text data driver: a query names its flat files as "[name#ext]" (the file
// name.ext of the data folder, letter case ignored); at its first use each file is read with the
// folder's Schema.ini into an in-memory SQLite table of that bracketed name, typed by the schema,
// and the query runs there. The script's own statements only read: the tables are loaded by the
// driver alone.
class TextDriver
{
public:
    explicit TextDriver(QString folder);
    ~TextDriver();

    const QString& folder() const { return m_folder; }
    // Loads the files the statement names, then runs it. Throws QorxError (the database error
    // number) naming a missing file, a bad schema, or the file, line and column of a value that
    // is not of its column's type.
    db::Rows query(const QString& sql);

    // The SQLite type a column is stored as; readers turn DATETIME and BIT back into dates and
    // Booleans.
    static QString storageType(TextColumn::Type type);

    // A field that is not of its column's type (or of a record with too many fields) stands in
    // the rows as this value, which carries the error naming file, line, column and value: reading
    // it is the error, so that lines a script skips unread never stop it. Its text starts with
    // NUL "qorx-bad-value" NUL, a start no field of a text file has in practice.
    static QVariant badValue(const QString& message);
    static std::optional<QString> badValueMessage(const QVariant& value);

private:
    static const QString kBadValueMark;

    void load(const QString& bracketed);
    void setQueryOnly(bool on);

    QString m_folder;
    std::shared_ptr<db::Connection> m_db;
    // While the driver loads a table; the script's statements only read.
    bool m_ownWrites = false;
    QSet<QString> m_loaded;
};

} // namespace qorx::script
