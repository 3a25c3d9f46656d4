// Every error an export step reports: the result, the error properties and the tail of
// ExportMR.log, which names the same number and text after the progress line of the step that
// stopped. Each case breaks the fixture inside a transaction that is rolled back afterwards; the
// export reads through the same connection.

#include "ExportFolderReader.h"
#include "ExportTestSupport.h"
#include "QtPrinters.h"
#include "db/Varbinary.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qorx;
using namespace qorx::test;

namespace {

using Breakage = std::function<void(db::Connection&)>;

// Turns SQL literals into a Breakage that runs them in the given order. Building Cases touches no
// database; the statements run when the test calls the result with its connection.
Breakage sql(std::initializer_list<const char*> statements)
{
    QStringList list;
    for (const char* s : statements)
        list << QString::fromLatin1(s);
    // The list is captured by value because the callable outlives this function and the
    // initializer list it was built from.
    return [list](db::Connection& c) {
        for (const QString& s : list)
            c.exec(s);
    };
}

struct ErrorCase
{
    const char* name;
    bool single;
    bool revisions;
    Breakage breakage;
    int number;
    QString description;
    // The progress line (without date and time) after which the export stopped.
    QString lastStep;
    // Comes last so that a case may leave it out. Only NoLegacyTargetTables sets it, to 10,
    // because that case changes the target application of profile 10.
    int profile = 12;
};

// Has to stay above Cases, which builds descriptions from it: objects of one source file are
// initialised in the order of their definitions.
const QString Apps = QStringLiteral("LEG|ERPA");

// The cycle cases give profile 10 the VRC of profile 12 as its parent, so the chain runs 12, 11,
// 10 and back to 12. A climb ends at the first profile that holds the object, so
// ParentChainCycleOnAClimb also adds a dictionary table, tzzzz999, that no profile maps. It is
// reached after tdsls400, whose Completed line is therefore the last progress.
const ErrorCase Cases[] = {
    {"ParentMissingOnAClimb", true, false, sql({"delete from zqmap100 where mprf = 11"}), 4,
     "Error : --ExportObject-- Parent Profile is missing", "Exporting Mapping Objects Started : "},
    {"ParentChainCycleOnAClimb", true, false,
     sql({"update zqmap100 set verf = 'B70A', relf = '01', cusf = 'CUST' where mprf = 10",
          "insert into zqddi140 (appl, cpac, cmod, flno) values ('ERPA', 'tz', 'zzz', '999')"}),
     4, "Error : --ExportObject-- Parent Profile chain has a cycle at profile 12",
     "Exporting Mapping Object tdsls400 Completed "},
    {"ParentMissingInTheSet", false, false, sql({"delete from zqmap100 where mprf = 11"}), 4,
     "Error : --ExportMultipleProfiles-- Parent Profile is missing", "Exporting Zqmap100 started: "},
    {"ParentChainCycleInTheSet", false, false,
     sql({"update zqmap100 set verf = 'B70A', relf = '01', cusf = 'CUST' where mprf = 10"}), 4,
     "Error : --ExportMultipleProfiles-- Parent Profile chain has a cycle at profile 12",
     "Exporting Zqmap100 started: "},
    {"NoApplicationRow", true, false, sql({"delete from zqddi100 where appl = 'LEG'"}), 100,
     "Error : Zqddi100 - No Data Present with Applications's " + Apps, "Exporting Zqddi100 Started : "},
    {"NoLegacyConnection", true, false, sql({"delete from zqddi101"}), 101,
     "Error : Zqddi101 - No Data Present with Applications's " + Apps, "Exporting Zqddi101 Started : "},
    {"NoLegacyTablesOrFiles", false, false, sql({"delete from zqlgy140", "delete from zqlgy141"}), 101,
     "Error : zqlgy140 and zqlgy141 - No Data Present with Applications's " + Apps,
     "Exporting Zqlgy140 and Zqlgy141 Started : "},
    {"NoLegacyFields", true, false, sql({"delete from zqlgy150"}), 101,
     "Error : zqlgy150 - No Data Present with Applications's " + Apps, "Exporting Zqlgy150 Started : "},
    {"NoHierarchyRows", false, false, sql({"delete from zqmap101"}), 101,
     "Error : Zqmap101 - No Data Present in Zqmap101 Table", "Exporting Zqmap101 Started : "},
    {"NoDevelopmentVrcs", false, true, sql({"delete from zqmap105"}), 105,
     "Error : Zqmap105 - No Data Present in Zqmap105 Table", "Exporting Zqmap105 Started : "},
    {"NoTargetTables", true, false, sql({"delete from zqddi140"}), 140,
     "Error : Zqddi140 - No Data Present for Applications  " + Apps, "Exporting Zqddi140 Started : "},
    {"NoLegacyTargetTables", true, false,
     sql({"update zqmap100 set tapp = 'LEG' where mprf = 10", "delete from zqlgy140"}), 140,
     "Error : Zqlgy140 - No Data Present for Applications  LEG", "Exporting Mapping Objects Started : ", 10},
    {"NoFields", false, false, sql({"delete from zqddi150"}), 150,
     "Error : Zqddi150 - No Data Present for Applications " + Apps, "Exporting Zqddi150 Started : "},
    {"NoIndexes", true, false, sql({"delete from zqddi200"}), 200,
     "Error : Zqddi200 - No Data Present for Applications " + Apps, "Exporting Zqddi200 Started : "},
    {"NoDomains", false, false, sql({"delete from zqddi220"}), 220,
     "Error : Zqddi220 - No Data Present for Applications " + Apps, "Exporting Zqddi220 Started : "},
    {"NullRevisionDateInTheSet", false, true, sql({"update zqmap110 set sdat = NULL where revi = 2"}), 999,
     "UnSpecified Error: --Zqmap110--94   Invalid use of Null: zqmap110.sdat in the row (mprf 12, vers B70A, "
     "rele 01, cust CUST, tcpac td, tcmod sls, tflno 400, revi 2) is NULL",
     "Exporting Zqmap110 Started : "},
    {"UnreadableRevisionDateOfAnObject", true, true,
     sql({"update zqmap110 set sdat = 'soon' where revi = 2"}), 999,
     "UnSpecified Error : --ExportObject-- 13   Type mismatch: zqmap110.sdat in the row (mprf 12, vers B70A, "
     "rele 01, cust CUST, tcpac td, tcmod sls, tflno 400, revi 2) is \"soon\", not a date",
     "Exporting Revisions for Mapping Object tdsls400 Started "},
    {"NullOwner", true, false, sql({"update zqmap100 set ownr = NULL where mprf = 12"}), 999,
     "UnSpecified Error: --ExportSingleProfile-- 94   Invalid use of Null: the owner (ownr) of Migration "
     "Profile 12 is NULL",
     "Exporting Zqmap100 Started : "},
    {"OwnerOfAParentThatDoesNotDecipher", false, false,
     [](db::Connection& c) {
         // The owner is bound as a binary parameter, which sql() cannot express. It is not NULL,
         // so unlike NullOwner this case gets as far as deciphering and reports 13 instead of 94.
         c.exec(QStringLiteral("update zqmap100 set ownr = ? where mprf = 11"),
                {db::varbinary::fromText(QStringLiteral("short"))});
     },
     999,
     "UnSpecified Error: --ExportMultipleProfiles-- 13   Type mismatch: the owner (ownr) of Migration "
     "Profile 11 "
     "cannot be deciphered",
     "Exporting Zqmap100 started: "},
};

class ExportErrorTails : public ExportTest
{
};

// One test body walks the whole table, so SCOPED_TRACE has to name the case in a failure, and a
// failed ASSERT ends the walk for the cases after it.
TEST_P(ExportErrorTails, EachStepReportsItsErrorAfterItsLastProgressLine)
{
    int n = 0;
    for (const ErrorCase& c : Cases) {
        SCOPED_TRACE(c.name);
        // Opened before the breakage and inside the loop: the rollback comes at the end of each
        // pass, also when the ASSERT below returns, and the next case starts from the whole
        // fixture.
        db::Transaction tx(shared());
        c.breakage(shared());
        // Each case exports below its own directory, so the log of one case cannot be read as that
        // of another.
        m_root = m_temp.file(QStringLiteral("case%1").arg(++n));
        QDir().mkpath(m_root);
        const ExportRun run = runExport({.profile = c.profile, .single = c.single, .revisions = c.revisions});
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.errorNumber, c.number);
        EXPECT_EQ(run.errorDescription, c.description);

        const QStringList lines = readLines(QDir(run.folder).filePath(QStringLiteral("ExportMR.log"))).lines;
        // The checks below reach back to the fourth line from the end and also read the status
        // line at the top, which takes five lines. A shorter log would be indexed out of range.
        ASSERT_GE(lines.size(), 5);
        EXPECT_EQ(lines.first(), QStringLiteral("ERRORS"));
        EXPECT_EQ(lines.mid(lines.size() - 3),
                  (QStringList{"Exporting Migration Profile Ended with Errors",
                               "Error Number      : " + QString::number(c.number),
                               "Error Description : " + c.description}));
        // The line directly above the three closing ones, which proves that no further step was
        // logged between the failure and the summary. LogTime fills the place of the date and
        // time.
        EXPECT_EQ(lines[lines.size() - 4], "\t\t\t" + c.lastStep + LogTime);
        // The log stops at the last character of the description, with no line break after it, so
        // the raw bytes are looked at here.
        EXPECT_FALSE(readBytes(QDir(run.folder).filePath(QStringLiteral("ExportMR.log"))).endsWith('\n'));
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(ExportErrorTails);

} // namespace
