// qorx export-profile and the component by name through qorx invoke.

#include "ExportFolderReader.h"
#include "ExportTestSupport.h"
#include "HostRun.h"
#include "QtPrinters.h"
#include "RepositoryFixture.h"
#include "StatementFaults.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::test;

namespace {

// Runs the whole command and judges it from outside: exit code, output, error text and the files
// under m_root. The repository is the fixture's own, so rows changed through shared() are what the
// command reads.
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
    // The folder is named from the profile number, its two application codes and S under --single,
    // M without it. The new number 40 shows only in the log, not in the name.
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
    // The first two lines are the component's own error description, with CR LF inside; the hint
    // about --overwrite is the command's addition and ends in a plain line feed.
    EXPECT_EQ(again.err, QStringLiteral("qorx export-profile: error 3: Error : Migration Profile Already "
                                        "Exported\r\nSuggession : Set Overwrite Option to True\n"
                                        "qorx export-profile: give --overwrite to export into the folder that "
                                        "exists\n"));
    EXPECT_EQ(runQorx(args({"--profile", "12", "--overwrite", "--revisions"})).rc, 0);
}

TEST_P(ExportCommand, BadUsageExitsTwo)
{
    // In turn: no profile, a profile that is no number, a new number without --single, and an
    // argument that belongs to no option.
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
    // The profile is set twice and the later value wins, so 12 is exported, not 2. Path goes in as
    // the root and comes out as the folder made, which the last check reads.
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
    // Hidden has to be asked for, since on Unix QDir otherwise passes over names that begin with a
    // dot.
    for (const QFileInfo& entry :
         rules.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // The entry itself goes in with an empty value, so that even an empty folder changes the
        // map; its files follow under folder/file.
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
        // The command opens a connection of its own from the --repo string, so the counter has to
        // cover new connections. The block ends its work before the tables are touched.
        StatementFaults count;
        count.coverNewConnections();
        ASSERT_EQ(runQorx(exportArgs).rc, 0);
        statements = count.count();
    }
    const QMap<QString, QString> before = exportedFiles(m_root);
    ASSERT_TRUE(before.value("12-LEG-ERPA-M/ExportMR.log").startsWith("SUCCESS"));
    ASSERT_TRUE(before.contains("12-LEG-ERPA-M/Zqmap140.dat"));

    // With true, zqmap140 becomes zqmap140_gone; with false the same statement runs with the names
    // swapped and puts it back.
    const auto renamed = [this](const char* table) {
        return std::function<void(bool)>([this, table](bool away) {
            const QString name = QLatin1String(table), gone = name + QStringLiteral("_gone");
            shared().exec(
                QStringLiteral("alter table %1 rename to %2").arg(away ? name : gone, away ? gone : name));
        });
    };
    // A case either breaks a table or names a statement to fail: 0 stands with the renamed tables,
    // where the missing table is the only fault. With 41 statements counted, the halfway case
    // would fail number 20.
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
        // The statement cases leave breakIt empty, and calling an empty std::function throws.
        if (c.breakIt)
            c.breakIt(true);
        HostRun run;
        {
            // The fault lives for the run alone, so the statement that mends the table is outside
            // it.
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

// Texts with what a reader of the engine's rows must take apart (tabs, backslashes, a text that
// reads \N, CR LF, characters beyond ASCII and below blank, an empty text beside a NULL one) and
// whole numbers at their bounds travel as they are stored, on both engines alike.
TEST_P(ExportCommand, AwkwardValuesTravelAsTheyAreStored)
{
    // The leading columns shared by the rows, in table order: they come back as MPRF to TFLNO in
    // the record below.
    const QVariantList orders = {12, "B70A", "01", "CUST", "td", "sls", "400"};
    const struct
    {
        const char* field;
        QString rule;
        qlonglong type;
        QVariant stat;
        QString text;
        // What the STAT line is to show: an empty text and NULL both leave it blank.
        const char* statLine;
    } cases[] = {
        {"awk1", QStringLiteral("tab\there back\\slash \\N \\t \\\\ \u00e9 \u00ff \u00a0 \x01\x02 x\r\nsecond  "), -5,
         QStringLiteral("A"), QStringLiteral("a\\b"), "A"},
        {"awk2", QStringLiteral("\\N"), 2147483647, QStringLiteral(""), QStringLiteral(""), ""},
        {"awk3", QStringLiteral(""), -2147483647, QVariant(), QStringLiteral("\\"), ""},
    };
    for (const auto& c : cases)
        fixture::insertRow(shared(), QStringLiteral("zqmap140"),
                           orders + QVariantList{1, QLatin1String(c.field), c.rule, c.type, c.stat, c.text});
    ASSERT_EQ(runQorx(args({"--profile", "12"})).rc, 0);
    // Opened without the Text flag and compared as bytes, so that a CR LF changed on the way would
    // show.
    QFile file(folderOf("12-LEG-ERPA-M") + QStringLiteral("/Zqmap140.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QString record = QStringLiteral("DMP\r\n:MPRF:12\r\n:VERS:B70A\r\n:RELE:01\r\n:CUST:CUST\r\n"
                                              ":TCPAC:td\r\n:TCMOD:sls\r\n:TFLNO:400\r\n:DNUM:1\r\n:FDNM:") +
                               QLatin1String(c.field) + QStringLiteral("\r\n:MRUL:START\r\n") + c.rule +
                               QStringLiteral("\r\n:MRUL:END\r\n:TYPE:") + QString::number(c.type) +
                               QStringLiteral("\r\n:STAT:") + QLatin1String(c.statLine) +
                               QStringLiteral("\r\n:TEXT:\r\n") + c.text + QStringLiteral("\r\n:TEXT:END\r\n");
        // Latin-1 gives one byte for each character, and the texts used stay below U+0100: U+00E9
        // is the single byte E9.
        EXPECT_TRUE(written.contains(record.toLatin1())) << written.toStdString();
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(ExportCommand);

} // namespace
