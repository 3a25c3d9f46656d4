// qorx export-profile and the component by name through qorx invoke.

#include "ExportFolderReader.h"
#include "ExportTestSupport.h"
#include "HostRun.h"
#include "QtPrinters.h"
#include "StatementFaults.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::test;

namespace {

class ExportCommand : public ExportTest
{
protected:
    QStringList args(const QStringList& more) const
    {
        return QStringList{"export-profile", "--repo", repoString(), "--root", m_root} + more;
    }
};

TEST_P(ExportCommand, PrintsTheFolderItExported)
{
    const HostRun run = runQorx(args({"--profile", "12", "--single", "--new-number", "40", "--traverse"}));
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, folderOf("12-LEG-ERPA-S") + "\n");
    const ExportLog log = readExportLog(folderOf("12-LEG-ERPA-S"));
    EXPECT_EQ(log.status, QStringLiteral("SUCCESS"));
    EXPECT_EQ(log.newProfile, QStringLiteral("40"));
    // Without --revisions no revision file travels.
    EXPECT_EQ(log.revisions, QStringLiteral("0"));
}

TEST_P(ExportCommand, AFailedExportShowsItsErrorAndExitsOne)
{
    ASSERT_EQ(runQorx(args({"--profile", "12"})).rc, 0);
    const HostRun again = runQorx(args({"--profile", "12"}));
    EXPECT_EQ(again.rc, 1);
    EXPECT_EQ(again.out, QString());
    EXPECT_EQ(again.err, QStringLiteral("qorx export-profile: error 3: Error : Migration Profile Already "
                                        "Exported\r\nSuggession : Set Overwrite Option to True\n"
                                        "qorx export-profile: give --overwrite to export into the folder that "
                                        "exists\n"));
    EXPECT_EQ(runQorx(args({"--profile", "12", "--overwrite", "--revisions"})).rc, 0);
}

TEST_P(ExportCommand, BadUsageExitsTwo)
{
    const QStringList cases[] = {
        {}, {"--profile", "x"}, {"--profile", "12", "--new-number", "3"}, {"--profile", "12", "extra"}};
    for (const QStringList& c : cases) {
        SCOPED_TRACE(c.join(' ').toStdString());
        const HostRun run = runQorx(args(c));
        EXPECT_EQ(run.rc, 2);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("qorx export-profile: "))) << run.err.toStdString();
    }
}

TEST_P(ExportCommand, TheComponentRunsByNameWithAConnectionString)
{
    const HostRun run =
        runQorx({"invoke", "Qorx20ImpExp.clsExport", "DataConnection=" + repoString(),
                 "MigrationProfileTobeExported=2", "MigrationProfileTobeExported=12", "Path=" + m_root,
                 "ExportMigrationProfiles", "--print", "ErrorNumber", "ErrorDescription", "Path"});
    ASSERT_EQ(run.rc, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Result: True\n"));
    EXPECT_TRUE(run.out.contains("ErrorNumber: 0\n"));
    EXPECT_TRUE(run.out.contains("Path: " + folderOf("12-LEG-ERPA-M") + "\n"));
}

// Every file of the export folders under the root, and every entry beside them (a hidden
// folder a failed export left behind), with their bytes.
QMap<QString, QString> exportedFiles(const QString& root)
{
    QMap<QString, QString> files;
    const QDir rules(QDir(root).filePath(QStringLiteral("ExportedRules")));
    for (const QFileInfo& entry :
         rules.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        files.insert(entry.fileName(), QString());
        if (entry.isDir())
            for (const QFileInfo& f : QDir(entry.filePath()).entryInfoList(QDir::Files | QDir::Hidden))
                files.insert(entry.fileName() + "/" + f.fileName(), readBytes(f.filePath()));
    }
    return files;
}

// An export with --overwrite that fails, whatever fails on either engine (a table gone from the
// repository, a statement the server refuses halfway), leaves the earlier export whole, file for
// file, and nothing beside it.
TEST_P(ExportCommand, AFailedOverwriteLeavesTheEarlierExportWhole)
{
    const QStringList exportArgs = args({"--profile", "12", "--revisions", "--overwrite"});
    quint64 statements = 0;
    {
        StatementFaults count;
        count.coverNewConnections();
        ASSERT_EQ(runQorx(exportArgs).rc, 0);
        statements = count.count();
    }
    const QMap<QString, QString> before = exportedFiles(m_root);
    ASSERT_TRUE(before.value("12-LEG-ERPA-M/ExportMR.log").startsWith("SUCCESS"));
    ASSERT_TRUE(before.contains("12-LEG-ERPA-M/Zqmap140.dat"));

    const auto renamed = [this](const char* table) {
        return std::function<void(bool)>([this, table](bool away) {
            const QString name = QLatin1String(table), gone = name + QStringLiteral("_gone");
            shared().exec(
                QStringLiteral("alter table %1 rename to %2").arg(away ? name : gone, away ? gone : name));
        });
    };
    const struct
    {
        const char* name;
        std::function<void(bool)> breakIt; // true breaks, false mends
        quint64 failingStatement;
    } cases[] = {
        {"rules table gone", renamed("zqmap140"), 0},
        {"library table gone", renamed("zqlib100"), 0},
        {"dictionary fields table gone", renamed("zqddi150"), 0},
        {"a statement halfway fails", {}, statements / 2},
        {"the last statement fails", {}, statements},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.breakIt)
            c.breakIt(true);
        HostRun run;
        {
            StatementFaults fault(c.failingStatement);
            fault.coverNewConnections();
            run = runQorx(exportArgs);
        }
        if (c.breakIt)
            c.breakIt(false);
        EXPECT_EQ(run.rc, 1) << run.out.toStdString();
        EXPECT_TRUE(run.err.startsWith("qorx export-profile: error ")) << run.err.toStdString();
        EXPECT_EQ(exportedFiles(m_root), before);
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(ExportCommand);

} // namespace
