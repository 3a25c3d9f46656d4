// qorx export-profile and the component by name through qorx invoke.

#include "ExportFolderReader.h"
#include "ExportTestSupport.h"
#include "HostRun.h"
#include "QtPrinters.h"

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

QORX_INSTANTIATE_REPOSITORY_TEST(ExportCommand);

} // namespace
