#include "HostRun.h"
#include "LegacyTestSupport.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy::test;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

const QString Samples = QStringLiteral(QORX_SAMPLES_DIR);

// Runs the statements of an SQL file, one by one (the sample files hold no ";" in literals).
void execFile(qorx::db::Connection& c, const QString& path)
{
    for (QString statement : qorx::readLatin1File(path).split(QLatin1Char(';'))) {
        QStringList lines;
        for (const QString& l : statement.split(QLatin1Char('\n')))
            if (!l.trimmed().startsWith(QLatin1String("--")))
                lines << l;
        statement = lines.join(QLatin1Char('\n')).trimmed();
        if (!statement.isEmpty())
            c.exec(statement);
    }
}

void copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

QStringList dataLines(const QString& path)
{
    return qorx::readLatin1File(path).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The sample road: the target dictionary and the legacy database imported, the sample legacy
// profile written as documents, turned into scripts and run by the script runner.
TEST(LegacyEndToEnd, TheSampleProfileFromRepositoryToDataFiles)
{
    qorx::test::TempDir temp;
    const QString repo = temp.file(QStringLiteral("qorx.db"));
    const QString source = temp.file(QStringLiteral("legacy.db"));
    ASSERT_EQ(runQorx({"init", "--repo", repo}).rc, 0);
    copyFolder(Samples + QStringLiteral("/dictionary/erp6"), temp.file(QStringLiteral("erp6")));
    const HostRun dictionary =
        runQorx({"load-dictionary", "--repo", repo, "--application", "ERP6", "--folder",
                 temp.file(QStringLiteral("erp6")), "--description", "Sample ERP 6"});
    ASSERT_EQ(dictionary.rc, 0) << dictionary.err.toStdString();
    execFile(*qorx::db::Connection::open(source, qorx::db::OpenMode::CreateIfMissing),
             Samples + QStringLiteral("/legacy/source.sql"));
    const HostRun imported = runQorx({"import-source", "--repo", repo, "--application", "LEGACY", "--source",
                                      source, "--all", "--files", temp.path()});
    ASSERT_EQ(imported.rc, 0) << imported.err.toStdString();
    execFile(*qorx::db::Connection::open(repo), Samples + QStringLiteral("/legacyxml/demo.sql"));

    const QString xml = temp.file(QStringLiteral("xml"));
    QDir().mkpath(xml);
    const HostRun documents = runQorx({"generate-legacy-xml", "--repo", repo, "--profile", "2", "--objects",
                                       "tcibd001,tdsls040,tdsls041", "--out", xml});
    ASSERT_EQ(documents.rc, 0) << documents.err.toStdString();
    const QString scripts = temp.file(QStringLiteral("scripts"));
    const HostRun generated = runQorx(
        {"generate-legacy-scripts", "--xml", xml, "--out", scripts, "--driver", "SQLL2", "--separator", ";"});
    ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
    EXPECT_TRUE(
        generated.out.endsWith(QStringLiteral("Scripts generated: 2 (tcibd001.vbs, tdsls040.vbs)\n")));

    const QString run = temp.file(QStringLiteral("run"));
    for (const char* script : {"tcibd001.vbs", "tdsls040.vbs"}) {
        const HostRun r = runQorx(
            {"run-script", QDir(scripts).filePath(QString::fromLatin1(script)), "--data", xml, "--out", run});
        ASSERT_EQ(r.rc, 0) << script << r.out.toStdString() << r.err.toStdString();
    }
    // Every item once, its number right-aligned in 16 and upper-cased, the unit through the
    // conversion code; the two empty columns of the L2 drivers at the end.
    const QStringList items = dataLines(QDir(run).filePath(QStringLiteral("tcibd001.dat")));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].section(QLatin1Char(';'), 0, 0), QStringLiteral("      BOLT-M8-40"));
    EXPECT_EQ(items[0].section(QLatin1Char(';'), 2, 2), QStringLiteral("PCS"));
    EXPECT_TRUE(items[0].endsWith(QStringLiteral(";0;0")));
    // Each order, and the lines of each order read in a loop of their own.
    const QStringList orders = dataLines(QDir(run).filePath(QStringLiteral("tdsls040.dat")));
    const QStringList lines = dataLines(QDir(run).filePath(QStringLiteral("tdsls041.dat")));
    ASSERT_EQ(orders.size(), 2);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(orders[1].startsWith(QStringLiteral("   500102;C00020;"))) << orders[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("   500102;1;     DRILL-HSS-8;10;")))
        << lines[2].toStdString();
}

} // namespace
