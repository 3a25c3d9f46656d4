#pragma once

#include "HostRun.h"
#include "SampleFiles.h"
#include "db/Database.h"
#include "db/Varbinary.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace qorx::test {

// Every row of the repository tables of an SQLite scratch database, into the repository under
// test (either engine), column by column as bound values.
inline void copyRepositoryRows(db::Connection& from, db::Connection& to)
{
    QStringList tables;
    {
        db::Rows names = from.query(
            QStringLiteral("select name from sqlite_master where type = 'table' and name like 'zq%'"));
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
        const QString insert =
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        // The repository under test was made by `qorx init` too: its own rows of a table the
        // sample fills give way to the sample's.
        bool first = true;
        while (rows.next()) {
            if (first)
                to.exec(QStringLiteral("delete from ") + table);
            first = false;
            QVariantList values;
            for (int i = 0; i < columns.size(); ++i)
                values << rows.value(i);
            to.exec(insert, values);
        }
    }
}

// A scratch repository `sample` holding the samples' target-ERP profile with the ERP6 dictionary
// loaded from a copy under `dictionaryCopy`; the error of the step that failed, else empty.
inline QString makeTargetSample(const QString& samples, const QString& sample, const QString& dictionaryCopy)
{
    if (const HostRun init = runQorx({"init", "--repo", sample}); init.rc != 0)
        return init.err;
    {
        auto c = db::Connection::open(sample);
        execSampleFile(*c, samples + QStringLiteral("/mappingobjects/demo.sql"));
        execSampleFile(*c, samples + QStringLiteral("/xmlgenerator/demo.sql"));
    }
    copyFolder(samples + QStringLiteral("/dictionary/erp6"), dictionaryCopy);
    const HostRun loaded =
        runQorx({"load-dictionary", "--repo", sample, "--application", "ERP6", "--folder", dictionaryCopy});
    return loaded.rc == 0 ? QString() : loaded.err;
}

// The legacy source `source` imported into `sample` (its files under `files`), the samples' legacy
// profile added, and every row of `sample` copied into the repository under test `to`, with a
// compilable target pre-condition and a user of the legacy profile; the failed import's error, else
// empty.
inline QString finishSampleProfiles(const QString& samples, const QString& sample, const QString& source,
                                    const QString& files, db::Connection& to)
{
    const HostRun imported = runQorx({"import-source", "--repo", sample, "--application", "LEGACY",
                                      "--source", source, "--all", "--files", files});
    if (imported.rc != 0)
        return imported.err;
    {
        auto c = db::Connection::open(sample);
        execSampleFile(*c, samples + QStringLiteral("/legacyxml/demo.sql"));
        copyRepositoryRows(*c, to);
    }
    // The sample's pre-condition leaves an if open, which no compile takes.
    to.exec(QStringLiteral("update zqmap120 set prtx = 'migrate ldord001' where mprf = 1"));
    to.exec(QStringLiteral("insert into zqusr100 (usrn, name, defa) values (?, ?, ?)"),
            {db::varbinary::fromText(QStringLiteral("legacy")), QStringLiteral("Legacy"),
             db::varbinary::fromInt(2)});
    return {};
}

} // namespace qorx::test
