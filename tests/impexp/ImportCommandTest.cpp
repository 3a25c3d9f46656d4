// qorx import-profile, both forms, and the component by name through qorx invoke.

#include "ExportFolderReader.h"
#include "FileSystem.h"
#include "HostRun.h"
#include "ImportTestSupport.h"
#include "QtPrinters.h"
#include "RepositoryFixture.h"
#include "db/RunLock.h"
#include "db/Varbinary.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::test;
namespace format = qorx::impexp::format;

namespace {

class ImportCommand : public ImportTest
{
protected:
    // Builds a command against the receiving repository; further options go after the folder.
    QStringList args(const QString& folder, const QStringList& more = {}) const
    {
        return QStringList{"import-profile", "--repo", m_target->connectionString(), "--folder", folder} +
               more;
    }
};

// Every file the log lists against the rows the import stored from it.
void expectRowsOfFolder(db::Connection& c, const QString& folder)
{
    const ExportLog log = readExportLog(folder);
    // A failed ASSERT here returns from this function only; the calling test goes on.
    ASSERT_EQ(log.error, QString());
    // Splits a name such as zqddi140ERPA.dat into table and application; the application is then
    // bound as the query's parameter.
    const QRegularExpression dictionary(QStringLiteral("^(zqddi\\d{3}|zqlgy1[45]\\d)(.+)\\.dat$"));
    for (const QString& name : log.files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QDir(folder).filePath(name);
        const QString lower = name.toLower();
        if (const QRegularExpressionMatch m = dictionary.match(name); m.hasMatch()) {
            EXPECT_EQ(readFlatFile(path),
                      repositoryRows(c, m.captured(1), QStringLiteral("where appl = ?"), {m.captured(2)}));
        } else if (lower == QLatin1String("zqmap100.dat")) {
            QList<QStringList> rows = readFlatFile(path);
            // No where clause: the comparison is with the whole table, so the repository must hold
            // nothing but what this folder's import stored. The same goes for the tables below.
            QList<QStringList> stored = repositoryRows(c, QStringLiteral("zqmap100"), QString());
            ASSERT_EQ(stored.size(), rows.size());
            // Column 12 is left out on both sides, so this comparison says nothing about it.
            for (QStringList& r : rows)
                r.removeAt(12);
            for (QStringList& r : stored)
                r.removeAt(12);
            std::sort(rows.begin(), rows.end());
            EXPECT_EQ(stored, rows);
        } else if (lower == QLatin1String("zqmap101.dat") || lower == QLatin1String("zqmap105.dat") ||
                   lower == QLatin1String("zqlgy115.dat")) {
            QList<QStringList> rows = readFlatFile(path);
            // The file's own order doesn't matter; its rows are put in the string order that the
            // repository's rows are expected in.
            std::sort(rows.begin(), rows.end());
            EXPECT_EQ(repositoryRows(c, lower.left(8), QString()), rows);
        } else {
            // Also protects at() below, which throws for a key it doesn't have.
            ASSERT_TRUE(layouts().count(lower)) << "no layout";
            const format::RecordLayout& layout = *layouts().at(lower);
            QString error;
            const QList<Record> records = readTaggedFile(path, layout, &error);
            EXPECT_EQ(error, QString());
            // Both sides go through withoutColumns with the same layout, so a column it leaves out
            // is missing from both.
            EXPECT_EQ(withoutColumns(repositoryRows(c, QString::fromLatin1(layout.table), QString()), layout),
                      withoutColumns(recordRows(records, layout), layout));
        }
    }
}

TEST_P(ImportCommand, LoadsTheFixturesCustomerProfileWithItsParentIntoAnEmptyRepository)
{
    auto source = db::Connection::open(repoString());
    {
        // The small repository fixture instead of the export fixture.
        TestRepository other(engine());
        auto c = db::Connection::open(other.connectionString());
        fixture::buildRepositoryFixture(*c);
        // A sealed password the files can carry (the fixture's holds the column separator).
        c->exec(QStringLiteral("update zqmap100 set pswd = ? where mprf = 2"),
                {exportfixture::TargetPassword});
        const QString folder =
            exportProfile(c, m_root, {.profile = fixture::CustomerProfile, .revisions = true});
        ASSERT_FALSE(folder.isEmpty());

        // The system's clock, as a user's run has it; whole seconds: the stamp carries no fraction.
        Clock::reset();
        // Cut to the second because a run started at 12:00:05.7 may store the stamp 12:00:05,
        // which would otherwise lie before the start.
        const QDateTime started = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        const HostRun run = runQorx(args(folder, {"--user", "demo"}));
        const QDateTime ended = QDateTime::currentDateTime();
        ASSERT_EQ(run.rc, 0) << run.err.toStdString();
        // Each header carries the time of the moment it was stored, as the system's clock gave it.
        auto stamps = receiving().query(QStringLiteral("select ldat from zqmap120"));
        while (stamps.next()) {
            // The locale is fixed so that AM and PM are read the same way whatever the machine's
            // own settings.
            const QDateTime stamp = QLocale(QLocale::English, QLocale::UnitedStates)
                                        .toDateTime(stamps.text(0), QStringLiteral("M/d/yyyy h:mm:ss AP"));
            EXPECT_TRUE(stamp >= started && stamp <= ended) << stamps.text(0).toStdString();
        }
        // Nothing is taken in an empty repository, so both profiles keep their keys.
        EXPECT_EQ(run.out, QStringLiteral("Applications loaded: ERP62\n"
                                          "Profiles created (folder key -> new key):\n"
                                          "  1_B61A_01_STND -> 1_B61A_01_STND\n"
                                          "  2_B61A_01_CUS1 -> 2_B61A_01_CUS1\n"));
        expectRowsOfFolder(receiving(), folder);
        // The two counts are equal only if each header carries the name given with --user.
        EXPECT_EQ(
            receiving().scalar(QStringLiteral("select count(*) from zqmap120 where lusr = 'demo'")).toInt(),
            receiving().scalar(QStringLiteral("select count(*) from zqmap120")).toInt());
    }
}

TEST_P(ImportCommand, TakenKeysAreShownAndImportedOnlyWhenAccepted)
{
    const QString folder = exportFolder({.profile = exportfixture::BaseProfile});
    ASSERT_FALSE(folder.isEmpty());
    // Profile 10 is taken in the receiving repository by a profile of other applications.
    fixture::insertRow(receiving(), QStringLiteral("zqmap100"),
                       {10, "X", "Y", "B70A", "01", "BASE", "", "", "", "other", "N", 1,
                        db::varbinary::fromText(QStringLiteral("x"))});
    // Taken after the blocking row is inserted, so that the refused runs can be compared with
    // exactly this state.
    const QStringList before = receivingRows();

    const HostRun refused = runQorx(args(folder));
    EXPECT_EQ(refused.rc, 1);
    EXPECT_EQ(refused.out, QString());
    // The refusal already names the key it would use instead: number 10 is taken, and 11 is
    // offered.
    EXPECT_TRUE(refused.err.contains(QStringLiteral("  10_B70A_01_BASE -> 11_B011_S_Zelk\n")))
        << refused.err.toStdString();
    EXPECT_EQ(receivingRows(), before);

    // Two keys for a folder with one profile: the count is checked and the run refused with
    // nothing stored.
    const HostRun miscounted = runQorx(args(folder, {"--new-keys", "20_A_B_C,21_A_B_D"}));
    EXPECT_EQ(miscounted.rc, 1);
    EXPECT_TRUE(
        miscounted.err.contains(QStringLiteral("--new-keys gives 2 keys where the folder has 1 profiles")));
    EXPECT_EQ(receivingRows(), before);

    // A key given by the user replaces the offered one. Its parts are number, version, release and
    // customer, so 20_B70X_01_BASE has to give mprf 20 and vers B70X.
    const HostRun own = runQorx(args(folder, {"--new-keys", "20_B70X_01_BASE"}));
    ASSERT_EQ(own.rc, 0) << own.err.toStdString();
    EXPECT_TRUE(own.out.contains(QStringLiteral("  10_B70A_01_BASE -> 20_B70X_01_BASE\n")));
    EXPECT_EQ(receiving().scalar(QStringLiteral("select vers from zqmap100 where mprf = 20")).toString(),
              "B70X");
    // The new number has to reach the tables below the header too, not just zqmap100.
    EXPECT_EQ(receiving().scalar(QStringLiteral("select count(*) from zqlib100 where mprf = 20")).toInt(), 1);
}

TEST_P(ImportCommand, AcceptedKeysAreTheOnesTheRefusalListed)
{
    const QString folder = exportFolder({.profile = exportfixture::BaseProfile});
    // The same blocking row as in the test before, so the key expected here is the one that
    // refusal listed, 11_B011_S_Zelk.
    fixture::insertRow(receiving(), QStringLiteral("zqmap100"),
                       {10, "X", "Y", "B70A", "01", "BASE", "", "", "", "other", "N", 1,
                        db::varbinary::fromText(QStringLiteral("x"))});
    const HostRun run = runQorx(args(folder, {"--accept-new-keys"}));
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("Applications loaded: ERPA\n"
                                      "Profiles created (folder key -> new key):\n"
                                      "  10_B70A_01_BASE -> 11_B011_S_Zelk\n"));
    // Progress, from the fixture's base profile and its application.
    for (const char* line :
         {"import-profile: zqddi140ERPA.dat: 2 rows\n",
          "import-profile: application ERPA: dictionary loaded from the folder, 9 rows\n",
          "import-profile: Zqmap100.dat: 1 row\n", "import-profile: Zqmap140.dat: 2 rows\n"})
        EXPECT_TRUE(run.err.contains(QLatin1String(line))) << line << run.err.toStdString();
    // All four parts of the new key are looked for in the rule rows, and the 2 found match the 2
    // rows the progress line reports for Zqmap140.dat.
    EXPECT_EQ(receiving()
                  .scalar(QStringLiteral("select count(*) from zqmap140 where mprf = 11 and vers = 'B011' "
                                         "and rele = 'S' and cust = 'Zelk'"))
                  .toInt(),
              2);
}

// A load of the folder's application that is running keeps the import out: the refusal names
// the load's holder, no progress line comes before it and nothing is stored. Once the load has
// ended the import goes through.
TEST_P(ImportCommand, AnImportMeetingARunningLoadIsRefused)
{
    const QString folder = exportFolder({.profile = exportfixture::BaseProfile});
    const QStringList before = receivingRows();
    {
        // A connection of its own plays the other user, so the lock isn't held by the one the test
        // queries with.
        auto other = db::Connection::open(m_target->connectionString());
        // The lock is named after the application, here dictionary:ERPA; the import is refused
        // only because it asks for the same name.
        db::RunLock load(*other, QStringLiteral("dictionary:") + exportfixture::TargetApplication);
        // Without the lock in hand the run below would simply succeed and show nothing.
        ASSERT_TRUE(load.tryAcquire());
        const HostRun run = runQorx(args(folder));
        EXPECT_EQ(run.rc, 1);
        EXPECT_EQ(run.out, QString());
        // Compared up to "on" only; the holder's name is taken from the lock itself, and what
        // follows it is left open.
        EXPECT_TRUE(run.err.startsWith(
            QStringLiteral(
                "qorx import-profile: error 999: UnSpecified Error : --ValidateAndImport--70   Some "
                "Other user is already importing Data Dictionary of application ERPA (%1 on ")
                .arg(load.holder().owner)))
            << run.err.toStdString();
        // One line end in all, so no progress line follows the refusal either.
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        EXPECT_EQ(receivingRows(), before);
    }
    // The block's end has destroyed the lock, and then its connection, so the same command now
    // finds the application free.
    const HostRun after = runQorx(args(folder));
    EXPECT_EQ(after.rc, 0) << after.err.toStdString();
}

TEST_P(ImportCommand, GlobalFunctionsOnlyAddsNewNamesAndNothingElse)
{
    const QString folder = exportFolder();
    const HostRun run = runQorx(args(folder, {"--global-functions-only"}));
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    // Looks through all tables, so a profile or dictionary row stored by mistake would show up
    // beside the one function.
    EXPECT_EQ(tableRows(receiving(), allTables()),
              QStringList{"zqmap150: glob.round|function extern double glob.round(double v)|"});
    EXPECT_EQ(run.err, QStringLiteral("import-profile: Zqmap150.dat: 1 row\n"));
}

TEST_P(ImportCommand, AFolderNameIsLookedUpUnderTheExportRoot)
{
    QDir().mkpath(paths::exportRoot());
    exportProfile(m_source, paths::exportRoot(), {});
    // A bare name instead of a path: it has to be found below ExportedRules in the export root,
    // where the line above has just put it.
    const HostRun run = runQorx(args(QStringLiteral("12-LEG-ERPA-M")));
    EXPECT_EQ(run.rc, 0) << run.err.toStdString();
    const HostRun missing = runQorx(args(QStringLiteral("99-X-Y-M")));
    EXPECT_EQ(missing.rc, 1);
    // The message gives the full path that was tried, which shows where the name was looked up.
    // The exit code is 1, as for a refused import, not the 2 of bad usage.
    EXPECT_EQ(missing.err,
              QStringLiteral("qorx import-profile: error 1: ValidateAndImport - Path Not Found ") +
                  QDir(paths::exportRoot()).filePath(QStringLiteral("ExportedRules/99-X-Y-M")) + "\n");
}

TEST_P(ImportCommand, BadUsageExitsTwo)
{
    // In turn: no folder, three combinations of options that don't go together, and an argument
    // too many.
    const QStringList cases[] = {
        {"import-profile"},
        {"import-profile", "--folder", "x", "--overwrite", "--under-profile", "3"},
        {"import-profile", "--folder", "x", "--accept-new-keys", "--new-keys", "1_A_B_C"},
        {"import-profile", "--folder", "x", "--global-functions-only", "--overwrite"},
        {"import-profile", "--folder", "x", "extra"}};
    for (const QStringList& c : cases) {
        SCOPED_TRACE(c.join(' ').toStdString());
        const HostRun run = runQorx(c);
        EXPECT_EQ(run.rc, 2);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("qorx import-profile: "))) << run.err.toStdString();
    }
}

TEST_P(ImportCommand, TheComponentRunsByNameWithAConnectionString)
{
    const QString folder = exportFolder({.profile = exportfixture::BaseProfile});
    // Name=value arguments set properties, the bare name is the method to run, and the names after
    // --print are read once it has ended. Each comes out as a line of the form "name: value".
    const HostRun run =
        runQorx({"invoke", "Qorx20ImpExp.clsImport", "DataConnection=" + m_target->connectionString(),
                 "Path=" + folder, "ValidateAndImport", "--print", "ErrorNumber", "NewVRCDetails"});
    ASSERT_EQ(run.rc, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Result: True\n"));
    EXPECT_TRUE(run.out.contains("ErrorNumber: 0\n"));
    // The profile number was free, so the key reported is the folder's own.
    EXPECT_TRUE(run.out.contains("NewVRCDetails: 10_B70A_01_BASE\n")) << run.out.toStdString();
}

// A rule whose line ends fall where a reader that takes the file in blocks cuts it (around the
// 256 KiB marks), and a line longer than such blocks: each is stored as the file holds it, and the
// line that ends the rule still ends it.
TEST_P(ImportCommand, LineEndsAtBlockBoundariesOfALongRuleAreReadAsWritten)
{
    struct Row
    {
        const char* name;
        // The file offset in Zqmap140.dat of what follows the rule's leading "a"s: `tail`, then
        // the CR LF that ends the rule's last line.
        qsizetype at;
        QByteArray tail;
    };
    // A block is 262144 bytes. With at = 262143 the CR is the last byte of the first block and the
    // LF the first of the second; 262142 puts both at the end of the first, 262144 both at the
    // start of the second. 524287 repeats the cut one block on. In the last row the bytes from
    // 262142 are CR, CR, LF: the first CR belongs to the rule and the second starts its line end.
    const Row rows[] = {
        {"RuleEndCutBetweenCrAndLf", 262143, ""},
        {"RuleEndInTheLastTwoBytesOfABlock", 262142, ""},
        {"RuleEndInTheFirstTwoBytesOfABlock", 262144, ""},
        {"RuleEndCutAtTheSecondBlockEnd", 524287, ""},
        {"RuleLineLongerThanTwoBlocks", 700000, ""},
        {"LoneCrAtABlockEndIsText", 262143, "\rtail"},
        {"LoneLfAtABlockStartIsText", 262144, "\ntail"},
        {"CrBeforeARuleEndCutBetweenCrAndLf", 262142, "\r"},
    };
    const QString folder = exportFolder();
    const QString rules = QDir(folder).filePath(QStringLiteral("Zqmap140.dat"));
    const QByteArray original = fileBytes(rules);
    const QByteArray start = ":MRUL:START\r\n";
    // The first rule's text lies between from, just after its START line, and to, the CR LF that
    // ends its last line.
    const qsizetype from = original.indexOf(start) + start.size();
    const qsizetype to = original.indexOf("\r\n:MRUL:END\r\n", from);
    // If the marker isn't there, indexOf gives -1 and from comes out one less than the marker's
    // length, so this fails. A marker at the very start of the file is turned down as well.
    ASSERT_GT(from, start.size());
    ASSERT_GE(to, from);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString copy = m_temp.file(QLatin1String(row.name));
        QDir().mkpath(copy);
        // The whole folder is copied, since the import and expectRowsOfFolder also need the log
        // and the other data files. The exported folder itself stays unchanged for the next row.
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(QDir(folder).filePath(name), QDir(copy).filePath(name)));
        // The text starts at from, so at - from letters bring the tail to offset at: with from at
        // 1000, 261143 letters would reach 262143.
        const QByteArray value = QByteArray(row.at - from, 'a') + row.tail;
        QByteArray bytes = original;
        bytes.replace(from, to - from, value);
        // Confirms the offset before the import runs; a miscounted filler would move the line end
        // off the boundary and the case would test nothing.
        ASSERT_EQ(bytes.indexOf(row.tail + "\r\n:MRUL:END\r\n", from), row.at);
        QFile out(QDir(copy).filePath(QStringLiteral("Zqmap140.dat")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        // Closing writes out what is still buffered, so the import sees the complete file.
        out.close();

        // A new repository for each row, because expectRowsOfFolder compares whole tables and rows
        // of an earlier import would be in the way.
        TestRepository target(engine());
        const HostRun run = runQorx(
            {"import-profile", "--repo", target.connectionString(), "--folder", copy, "--user", "demo"});
        ASSERT_EQ(run.rc, 0) << run.err.toStdString();
        auto c = db::Connection::open(target.connectionString());
        // Searches by the full text, so a rule that was cut, or that lost or gained a character at
        // the boundary, isn't found.
        EXPECT_EQ(c->scalar(QStringLiteral("select count(*) from zqmap140 where mrul = ?"),
                            {QString::fromLatin1(value)})
                      .toInt(),
                  1);
        // Checks what comes after the long rule as well: a line end missed there would spoil the
        // records that follow it.
        expectRowsOfFolder(*c, copy);
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(ImportCommand);

} // namespace
