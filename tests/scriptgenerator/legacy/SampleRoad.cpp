/*
 * Builds each test's starting state in its temporary folder by running init, load-dictionary and
 * import-source in that order, each asserted so that a failure ends SetUp and the test body does
 * not run.
 */
#include "SampleRoad.h"

#include "TextStream.h"

namespace qorx::scriptgen::legacy::test {

QString samplesFolder()
{
    return QStringLiteral(QORX_SAMPLES_DIR);
}

QStringList dataLines(const QString& path)
{
    // The CR LF after the last record would otherwise add an empty entry: "a\r\nb\r\n" gives two
    // lines, not three. Blank lines inside a file are dropped as well.
    return qorx::readLatin1File(path).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void SampleRoad::SetUp()
{
    ASSERT_EQ(runQorx({"init", "--repo", repo}).rc, 0);
    copyFolder(samplesFolder() + QStringLiteral("/dictionary/erp6"), temp.file(QStringLiteral("erp6")));
    const HostRun dictionary =
        runQorx({"load-dictionary", "--repo", repo, "--application", "ERP6", "--folder",
                 temp.file(QStringLiteral("erp6")), "--description", "Sample ERP 6"});
    ASSERT_EQ(dictionary.rc, 0) << dictionary.err.toStdString();
    // The source database must exist and be filled before import-source reads it.
    execSampleFile(*qorx::db::Connection::open(source, qorx::db::OpenMode::CreateIfMissing),
                   samplesFolder() + QStringLiteral("/legacy/source.sql"));
    const HostRun imported = runQorx({"import-source", "--repo", repo, "--application", "LEGACY", "--source",
                                      source, "--all", "--files", temp.path()});
    ASSERT_EQ(imported.rc, 0) << imported.err.toStdString();
    execSampleFile(*qorx::db::Connection::open(repo),
                   samplesFolder() + QStringLiteral("/legacyxml/demo.sql"));
    // QFile::copy creates no folders, so this one has to exist first.
    QDir().mkpath(xml);
    // The flat file lies beside the documents and their Schema.ini, where the runner looks.
    QFile::copy(samplesFolder() + QStringLiteral("/legacy/item_prices.csv"),
                QDir(xml).filePath(QStringLiteral("item_prices.csv")));
}

} // namespace qorx::scriptgen::legacy::test
