// Export faults that are mended: writers that stopped at the first application
// without rows, library failures reported as success, values written although a reader could not
// take them back, and the climb through the parents.

#include "ExportFolderReader.h"
#include "ExportTestSupport.h"
#include "QorxError.h"
#include "QtPrinters.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::test;

namespace {

class ExportFaults : public ExportTest
{
protected:
    // Runs on the shared connection, the one the export reads through. The statement text is taken
    // as Latin-1, so a value outside that range has to come in through params.
    void exec(const char* sql, const QVariantList& params = {})
    {
        shared().exec(QString::fromLatin1(sql), params);
    }

    // The spelling of the name counts on a case-sensitive file system, and the exports write both
    // Zqmap and zqmap names, so pass the name exactly as the writer spells it.
    bool exists(const QString& folder, const char* file) const
    {
        return QFileInfo::exists(QDir(folder).filePath(QLatin1String(file)));
    }
};

// Checks that a lack of rows for one application is a warning for that application alone. Its file
// is left out and the walk goes on, so ERPA still gets zqddi160ERPA.dat.
TEST_P(ExportFaults, AnApplicationWithoutChildFieldsIsWarnedAboutAndTheNextOneExported)
{
    // Profile 10 now reads from a second target-ERP dictionary that has no child fields.
    exec("insert into zqddi100 (appl, dsca, extn) values ('ERPB', 'Target ERP B', 1)");
    // ERPB gets a row in each of the other dictionary tables that the fixture fills for ERPA. That
    // leaves zqddi160 as the one table without rows, and no other step can warn or fail on ERPB.
    exec("insert into zqddi140 (appl, cpac, cmod, flno) values ('ERPB', 'tc', 'ibd', '001')");
    exec("insert into zqddi150 (appl, cpac, cmod, flno, fdnm, fdno) values ('ERPB', 'tc', 'ibd', '001', "
         "'item', 1)");
    exec("insert into zqddi200 (appl, cpac, cmod, flno, indn) values ('ERPB', 'tc', 'ibd', '001', 1)");
    exec("insert into zqddi220 (appl, cpac, cdom) values ('ERPB', 'tc', 'item')");
    exec("insert into zqddi230 (appl, cpac, cdom, ctnm) values ('ERPB', 'tc', 'kitm', 'x')");
    // Profile 10 has ERPA as both source and target. Changing the source alone makes the export
    // walk two dictionaries, ERPB and ERPA.
    exec("update zqmap100 set sapp = 'ERPB' where mprf = 10");

    const ExportRun run = runExport({.profile = exportfixture::BaseProfile, .single = true});
    ASSERT_TRUE(run.ok) << run.errorDescription.toStdString();
    EXPECT_TRUE(exists(run.folder, "zqddi160ERPA.dat"));
    EXPECT_FALSE(exists(run.folder, "zqddi160ERPB.dat"));
    // The warning names ERPB only, not the joined list of applications that the errors of a wholly
    // empty table carry.
    EXPECT_TRUE(
        readExportLog(run.folder)
            .lines.contains(QStringLiteral("\t\t\tZqddi160 - No Data Present for Applications ERPB")));
}

// A dictionary without enumerated domains has no constants: that is no fault of the export, which
// leaves their file out and says so in its log.
TEST_P(ExportFaults, ADictionaryWithoutEnumerationConstantsIsExportedWithoutTheirFile)
{
    // Only the constants go; the domains in zqddi220 stay, because an export without those fails
    // with error 220.
    exec("delete from zqddi230");
    // Both kinds of export have their own writer order and are checked in turn. They can share one
    // root because their folder names end in -S and -M.
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single ? "single" : "with parents");
        const ExportRun run = runExport({.profile = exportfixture::CustomerProfile, .single = single});
        ASSERT_TRUE(run.ok) << run.errorDescription.toStdString();
        EXPECT_TRUE(exists(run.folder, "zqddi220ERPA.dat"));
        EXPECT_FALSE(exists(run.folder, "zqddi230ERPA.dat"));
        EXPECT_TRUE(
            readExportLog(run.folder)
                .lines.contains(QStringLiteral("\t\t\tZqddi230 - No Data Present for Applications ERPA")));
    }
}

TEST_P(ExportFaults, AnApplicationOfFilesAloneDoesNotEndTheLegacyTableWalk)
{
    // LEG2 has file definitions but no tables; LEG after it still gets its table file.
    exec("insert into zqddi100 (appl, dsca, extn) values ('LEG2', 'Flat files', 0)");
    // LEG2 gets a connection, a file definition and a field, so zqlgy140 is the only legacy table
    // in which it has no row.
    exec("insert into zqddi101 (appl, sour) values ('LEG2', 'TXT')");
    exec("insert into zqlgy141 (appl, cpac, cmod, flno, dsca) values ('LEG2', 'zq', 'fil', 'a.csv', 'A')");
    exec("insert into zqlgy150 (appl, cpac, cmod, flno, seqn, flna) values ('LEG2', 'zq', 'fil', 'a.csv', 1, "
         "'X')");
    // Both applications of the profile are now legacy ones, LEG2 as source and LEG as target, so
    // the walk meets the one without tables as well as the one with them.
    exec("update zqmap100 set sapp = 'LEG2', tapp = 'LEG' where mprf = 10");

    const ExportRun run = runExport({.profile = exportfixture::BaseProfile, .single = true});
    ASSERT_TRUE(run.ok) << run.errorDescription.toStdString();
    // The first check shows that LEG2 was exported from its file definitions, the other two that
    // LEG still got both of its files.
    EXPECT_TRUE(exists(run.folder, "zqlgy141LEG2.dat"));
    EXPECT_TRUE(exists(run.folder, "zqlgy140LEG.dat"));
    EXPECT_TRUE(exists(run.folder, "zqlgy141LEG.dat"));
}

struct LibraryFailure
{
    const char* name;
    bool single;
    // The last progress line: the export ran on after the library failed.
    QString lastStep;
    // Must exist although the export failed. For the profile set this is zqmap175.dat, which the
    // export lists after the library files, so its presence shows that the later steps were still
    // run.
    const char* laterFile;
};

// A library error is kept until the export ends. The remaining steps run and log their progress,
// and only then do the result, the status line and the closing lines of the log turn into an
// error.
TEST_P(ExportFaults, ALibraryThatFailsFailsTheExportAtItsEnd)
{
    const LibraryFailure cases[] = {
        {"Flattened", true, "Exporting codes Completed : ", "Zqlgy115.dat"},
        {"ProfileSet", false, "Exporting Zqmap175 Ended   : ", "zqmap175.dat"},
    };
    int n = 0;
    for (const LibraryFailure& c : cases) {
        SCOPED_TRACE(c.name);
        m_root = m_temp.file(QStringLiteral("case%1").arg(++n));
        QDir().mkpath(m_root);
        // The hook sees the text of each statement on the shared connection. Throwing from it
        // makes the library query fail as a database error would, while the other statements pass.
        shared().setStatementHook([](const QString& sql) {
            if (sql.contains(QStringLiteral("from zqlib100")))
                throw QorxError(-7, QStringLiteral("test"), QStringLiteral("library unreachable"));
        });
        const ExportRun run = runExport({.single = c.single});
        // Cleared before the checks, so that the hook does not stay on the shared connection and
        // make later statements on zqlib100 fail.
        shared().setStatementHook({});
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.errorNumber, 999);
        // The error's own number goes into the text, not into errorNumber: \"--ZQLIB100--\" is
        // followed by \"-7\", which gives the run of three hyphens, while the reported number is
        // 999.
        EXPECT_EQ(run.errorDescription,
                  QStringLiteral("UnSpecified Error: --ZQLIB100---7   library unreachable"));
        const QStringList lines = readExportLog(run.folder).lines;
        EXPECT_EQ(lines.first(), QStringLiteral("ERRORS"));
        EXPECT_EQ(lines[lines.size() - 4], "\t\t\t" + c.lastStep + LogTime);
        EXPECT_TRUE(exists(run.folder, c.laterFile));
    }
}

struct UnfitValue
{
    const char* name;
    // Also decides which writer meets the value, and so the prefix of the message: a mapping
    // object fails under --ExportObject-- in a flattened export and under the table's name, such
    // as --Zqmap120--, in a profile set.
    bool single;
    // Has one placeholder, filled from params, so that control characters and line breaks reach
    // the column unchanged.
    const char* sql;
    QVariantList params;
    QString description;
};

// An export must refuse a value that would read back differently. In a tagged file a value runs
// until the next tag or end line: with vari \"long i\", line break, \":STBL:x\", a reader would
// stop after \"long i\" and take x for the stbl value. A rule holding \"DMP\" and then
// \":MPRF:10\" would likewise look like the start of a new record.
TEST_P(ExportFaults, AValueTheFilesCannotCarryFailsItsWriterNamingTheRow)
{
    // The key columns as the messages print them: object12 is tdsls400 of profile 12 and object10
    // is tcibd001 of profile 10. Deeper tables append their own keys, such as revi or dnum and
    // fdnm.
    const QString object12 =
        QStringLiteral("mprf 12, vers B70A, rele 01, cust CUST, tcpac td, tcmod sls, tflno 400");
    const QString object10 =
        QStringLiteral("mprf 10, vers B70A, rele 01, cust BASE, tcpac tc, tcmod ibd, tflno 001");
    const QString cannot = QStringLiteral("; an export file cannot carry it");
    // Flat files separate their columns with the character of code 1, so that character is refused
    // there. The literals that hold it are split in two because a hex escape takes in every hex
    // digit that follows: \"\\x01em\" in one piece would read the e as part of the code.
    const UnfitValue cases[] = {
        {"LineBreakInATagValue",
         true,
         "update zqmap120 set stat = ? where mprf = 12",
         {QStringLiteral("C\r")},
         "UnSpecified Error : --ExportObject-- 13   Type mismatch: the value of zqmap120.stat in the row (" +
             object12 + ") holds a line break" + cannot},
        {"LineFeedInATagValueOfTheSet",
         false,
         "update zqmap120 set stbl = ? where mprf = 10",
         {QStringLiteral("tcibd\n001")},
         "UnSpecified Error: --Zqmap120--13   Type mismatch: the value of zqmap120.stbl in the row (" +
             object10 + ") holds a line break" + cannot},
        {"VariablesLineThatWouldEndTheText",
         false,
         "update zqmap120 set vari = ? where mprf = 10",
         {QStringLiteral("long i\r\n:STBL:x")},
         "UnSpecified Error: --Zqmap120--13   Type mismatch: the value of zqmap120.vari in the row (" +
             object10 + ") holds a line that begins with \":STBL:\", where a reader ends the value" + cannot},
        {"RevisionVariablesLineThatWouldEndTheText",
         true,
         "update zqmap125 set vari = ? where mprf = 12",
         {QStringLiteral("long i\r\n:CSTA:A")},
         "UnSpecified Error : --ExportObject-- 13   Type mismatch: the value of zqmap125.vari in the row (" +
             object12 + ", revi 1) holds a line that begins with \":CSTA:\", where a reader ends the value" +
             cannot},
        {"BlockLineEqualToItsEnd",
         false,
         "update zqmap140 set mrul = ? where mprf = 10 and fdnm = 'item'",
         {QStringLiteral("x\r\n:MRUL:END\r\ny")},
         "UnSpecified Error: --Zqmap140--13   Type mismatch: the value of zqmap140.mrul in the row (" +
             object10 + ", dnum 1, fdnm item) holds a line equal to the block's end line \":MRUL:END\"" +
             cannot},
        {"BlockLinesWhereARecordBegins",
         false,
         "update zqmap140 set mrul = ? where mprf = 10 and fdnm = 'item'",
         {QStringLiteral("x\r\nDMP\r\n:MPRF:10")},
         "UnSpecified Error: --Zqmap140--13   Type mismatch: the value of zqmap140.mrul in the row (" +
             object10 + ", dnum 1, fdnm item) holds the line \"DMP\" where a record begins" + cannot},
        {"CharacterAboveSingleByte",
         true,
         "update zqmap120 set comt = ? where mprf = 12",
         {QStringLiteral("price in \u20ac")},
         "UnSpecified Error : --ExportObject-- 13   Type mismatch: the value of zqmap120.comt in the row (" +
             object12 + ") holds the character U+20AC, which a single-byte file cannot hold" + cannot},
        {"SeparatorInADictionaryValue",
         true,
         "update zqddi150 set dsca = ? where fdnm = 'item'",
         {QStringLiteral("It\x01"
                         "em")},
         "UnSpecified Error: --Zqddi150--13   Type mismatch: the value of zqddi150.dsca in the row (appl "
         "ERPA, cpac "
         "tc, cmod ibd, flno 001, fdnm item) holds the character of code 1, the column separator" +
             cannot},
        {"LineBreakInALegacyPassword",
         false,
         "update zqddi101 set pswd = ?",
         {QStringLiteral("leg\r\npass")},
         "UnSpecified Error: --Zqddi101--13   Type mismatch: the value of zqddi101.pswd in the row (appl "
         "LEG) "
         "holds a line break" +
             cannot},
        {"SeparatorInTheTargetServerPassword",
         true,
         "update zqmap100 set pswd = ? where mprf = 12",
         {QStringLiteral("ab\x01"
                         "cd")},
         "UnSpecified Error: --ExportSingleProfile-- 13   Type mismatch: the value of zqmap100.pswd in the "
         "row "
         "(mprf 12) holds the character of code 1, the column separator" +
             cannot},
        {"UnderscoreInAParentVrc",
         false,
         "update zqmap100 set cusf = ? where mprf = 11",
         {QStringLiteral("BA_E")},
         "UnSpecified Error: --ExportMultipleProfiles-- 13   Type mismatch: the value of zqmap100.cusf in "
         "the row "
         "(mprf 11) holds \"_\" or \"'\", which a VRC part cannot hold" +
             cannot},
        {"ApostropheInADevelopmentVrc",
         false,
         "update zqmap105 set dver = ? where mprf = 12",
         {QStringLiteral("DE'1")},
         "UnSpecified Error: --Zqmap105--13   Type mismatch: the value of zqmap105.dver in the row (mprf 12, "
         "vers "
         "B70A, rele 01, cust CUST) holds \"_\" or \"'\", which a VRC part cannot hold" +
             cannot},
    };
    int n = 0;
    for (const UnfitValue& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the update at the end of each pass, so a value that cannot be exported does not
        // also stop the cases after it.
        db::Transaction tx(shared());
        shared().exec(QString::fromLatin1(c.sql), c.params);
        m_root = m_temp.file(QStringLiteral("case%1").arg(++n));
        QDir().mkpath(m_root);
        const ExportRun run = runExport({.single = c.single});
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.errorNumber, 999);
        EXPECT_EQ(run.errorDescription, c.description);
        EXPECT_EQ(readExportLog(run.folder).status, QStringLiteral("ERRORS"));
    }
}

// Covers both ends of the climb: with traverse off it does not leave the profile, and with a
// profile that has no parent it ends after one look.
TEST_P(ExportFaults, TheClimbStopsAtTheProfileOrItsTop)
{
    // Without following the parents only the profile's own objects and functions travel.
    ExportRun run = runExport({.single = true, .traverse = false, .revisions = false});
    ASSERT_TRUE(run.ok) << run.errorDescription.toStdString();
    QString error;
    const QList<Record> objects =
        readTaggedFile(QDir(run.folder).filePath("Zqmap120.dat"), impexp::format::Mo, &error);
    // Guards the index below. The one object is tdsls400, which profile 12 holds itself; tcibd001
    // belongs to profile 10 and would be found only by climbing.
    ASSERT_EQ(objects.size(), 1) << error.toStdString();
    EXPECT_EQ(objects[0].value("tflno"), QStringLiteral("400"));
    const QList<Record> functions =
        readTaggedFile(QDir(run.folder).filePath("Zqlib100.dat"), impexp::format::Lib100, &error);
    ASSERT_EQ(functions.size(), 1) << error.toStdString();
    EXPECT_EQ(functions[0].value("mprf"), QStringLiteral("12"));
    // The object left out is not mentioned in the log either, neither as exported nor as having no
    // rules.
    for (const QString& line : readExportLog(run.folder).lines)
        EXPECT_FALSE(line.contains(QStringLiteral("tcibd001"))) << line.toStdString();

    // A profile without parent: a table it has no object for is named once.
    m_root = m_temp.file(QStringLiteral("top"));
    QDir().mkpath(m_root);
    run = runExport({.profile = exportfixture::BaseProfile, .single = true});
    ASSERT_TRUE(run.ok) << run.errorDescription.toStdString();
    // The dictionary knows tcibd001 and tdsls400, but profile 10 maps only the first. The count of
    // exactly 1 would catch a climb that looked at the top profile again and logged the line
    // twice.
    EXPECT_EQ(readExportLog(run.folder)
                  .lines.count(QStringLiteral("\t\t\tNo Mapping Rules Present for the Object : tdsls400")),
              1);
}

TEST_P(ExportFaults, AProfileWithoutItsOwnLevelStillExportsItsFunctions)
{
    // Profile 12 has three rows in zqmap101: level 1 is itself, level 2 profile 11, level 3
    // profile 10. Without level 1 the table no longer names the profile as part of its own chain.
    exec("delete from zqmap101 where mprf = 12 and levl = 1");
    const ExportRun run = runExport({.single = true, .revisions = false});
    ASSERT_TRUE(run.ok) << run.errorDescription.toStdString();
    QString error;
    const QList<Record> functions =
        readTaggedFile(QDir(run.folder).filePath("Zqlib100.dat"), impexp::format::Lib100, &error);
    // Two names exist in the chain, lib.a in profiles 12 and 10 and lib.b in profile 11, and a
    // flattened export carries each name once.
    ASSERT_EQ(functions.size(), 2) << error.toStdString();
    EXPECT_EQ(functions[0].value("mprf"), QStringLiteral("12"));
    // Shows that lib.a is still the definition of profile 12. Had the profile been left out of the
    // chain, the text would be \"Base A\" from profile 10.
    EXPECT_EQ(functions[0].value("dsca"), QStringLiteral("Customer A"));
}

TEST_P(ExportFaults, AChangeCommittedWhileTheProfileIsExportedDoesNotTravelHalfWay)
{
    // An undisturbed run gives the rules file that the second run has to match byte for byte.
    const ExportRun quiet = runExport({.single = true});
    ASSERT_TRUE(quiet.ok) << quiet.errorDescription.toStdString();

    // Another user removes the rules once the export has read the objects they belong to.
    m_root = m_temp.file(QStringLiteral("busy"));
    QDir().mkpath(m_root);
    // A second connection is needed because a delete on the shared one would be visible to the
    // export itself. The hook is set on the shared connection only, so this delete does not call
    // it again.
    const auto other = db::Connection::open(repoString());
    bool changed = false;
    shared().setStatementHook([&](const QString& sql) {
        // Acts on the first statement that mentions zqmap120 and, through the flag, on no later
        // one. The rules are therefore gone from the repository before the export asks for them.
        if (!changed && sql.contains(QStringLiteral("zqmap120"))) {
            changed = true;
            other->exec(QStringLiteral("delete from zqmap140"));
        }
    });
    const ExportRun busy = runExport({.single = true});
    // The hook holds references to locals of this test, so it must not stay on the connection
    // after they are gone.
    shared().setStatementHook({});
    // Without this check the test would pass unnoticed if the hook never matched a statement and
    // nothing was deleted.
    ASSERT_TRUE(changed);
    ASSERT_TRUE(busy.ok) << busy.errorDescription.toStdString();
    const QString rules = readBytes(QDir(quiet.folder).filePath("Zqmap140.dat"));
    // At least one line of rules must be there, since two empty files would also be equal and
    // prove nothing.
    ASSERT_TRUE(rules.contains(QStringLiteral("\r\n"))) << rules.toStdString();
    EXPECT_EQ(readBytes(QDir(busy.folder).filePath("Zqmap140.dat")), rules);
    // The export has to end whatever transaction gave it the steady view, or the next user of the
    // shared connection would still be inside it.
    EXPECT_FALSE(shared().inTransaction());
}

QORX_INSTANTIATE_REPOSITORY_TEST(ExportFaults);

} // namespace
