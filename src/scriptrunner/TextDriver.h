#pragma once

#include "TextFile.h"

#include <QSet>
#include <QString>

#include <memory>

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

private:
    void load(const QString& bracketed);
    void setQueryOnly(bool on);

    QString m_folder;
    std::shared_ptr<db::Connection> m_db;
    QSet<QString> m_loaded;
};

} // namespace qorx::script
