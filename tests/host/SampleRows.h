#pragma once

#include "TextStream.h"
#include "db/Database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace qorx::test {

// The statements of a sample SQL file, one by one, its comment lines left out (the sample files
// hold no ";" in their literals).
inline void execSampleFile(db::Connection& c, const QString& path)
{
    QStringList lines;
    for (const QString& l : readLatin1File(path).split(QLatin1Char('\n')))
        if (!l.trimmed().startsWith(QLatin1String("--")))
            lines << l;
    for (const QString& statement : lines.join(QLatin1Char('\n')).split(QLatin1Char(';')))
        if (!statement.trimmed().isEmpty())
            c.exec(statement.trimmed());
}

// Every row of the repository tables of an SQLite scratch database, into the repository under
// test (either engine), column by column as bound values.
inline void copyRepositoryRows(db::Connection& from, db::Connection& to)
{
    QStringList tables;
    {
        db::Rows names =
            from.query(QStringLiteral("select name from sqlite_master where type = 'table' and name like 'zq%'"));
        while (names.next())
            tables << names.value(0).toString();
    }
    for (const QString& table : tables) {
        db::Rows rows = from.query(QStringLiteral("select * from ") + table);
        QStringList columns, marks;
        for (int i = 0; i < rows.columnCount(); ++i) {
            columns << rows.columnName(i);
            marks << QStringLiteral("?");
        }
        const QString insert = QStringLiteral("insert into %1 (%2) values (%3)")
                                   .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        while (rows.next()) {
            QVariantList values;
            for (int i = 0; i < columns.size(); ++i)
                values << rows.value(i);
            to.exec(insert, values);
        }
    }
}

} // namespace qorx::test
