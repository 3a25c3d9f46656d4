/*
 * Runs the check-in and the undo of everything checked out in a profile, and compares the log they
 * write with an expected text, character by character. The helpers build that text from lists of
 * lines. A typical test checks components out, calls the operation with a temporary folder, reads
 * the log from SCMLogs below it and then queries the tables for the rows left behind. The
 * remaining tests cover a failure halfway through, a profile without locks and a log folder that
 * does not exist.
 */
#include "ScmTestBase.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
// The name contains the time of the run, 3-04-05 for the 3:04:05 PM in the log's header, so these
// tests depend on the clock standing at that moment.
const QString kGcFile = QStringLiteral("SCMLogs/GCheckIn-12-13-2024-3-04-05.log");
const QString kGucFile = QStringLiteral("SCMLogs/GUndoCheckO-12-13-2024-3-04-05.log");
// The key that opens a logged row: profile, version, release, customer and the three parts of
// tcibd001. It has the standard version B61A even where the row logged is the checked-out copy
// stored under DEV1.
const QString kItems = QStringLiteral("2,B61A,01,CUS1,tc,ibd,001");
const QString kPrecondition = QStringLiteral("migrate tcibd001\r\ndump 1");
const QString kFunction = QStringLiteral("function extern long calc()\r\n{\r\n\treturn(0)\r\n}");
const QString kPric2 =
    QStringLiteral("if tcibd001.pric(2) > 0 then\r\n\tvar.pric(2) = tcibd001.pric(2)\r\nendif");

QString stars(int n)
{
    return QString(n, QLatin1Char('*'));
}

// Opened without the text flag, so the CR LF pairs reach the comparison unchanged. A file that
// cannot be opened gives a marker, which shows up in the failure message instead of an empty
// string.
QString file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<missing>");
}

// The last line gets a line end too, and an empty entry becomes a blank line: an empty string
// followed by "a" gives CR LF, a, CR LF.
QString text(const QStringList& lines)
{
    return lines.join(kCrLf) + kCrLf;
}

// The start of a log, with a blank line before and after it. The closing row of stars has its own
// length in each log, 63 for check-in and 70 for undo, so the caller passes it.
QStringList header(const char* banner, const char* label, int closing)
{
    return {QString(),
            QString::fromLatin1(banner),
            QStringLiteral("Login :admin"),
            QString::fromLatin1(label) + QStringLiteral("12/13/2024 3:04:05 PM"),
            stars(closing),
            QString()};
}

// The heading of one table's block. The lock line is passed complete because its blanks vary
// between blocks: "Locked By :admin" in one, "Locked By  : admin" in another.
QStringList head(int n, const QString& title, const QString& lockedBy)
{
    return {QString(), stars(n), title, QStringLiteral("Component : tcibd001"), lockedBy, stars(n)};
}

// The message, the component and the table form a single list entry with its own line breaks;
// text() only adds the end of the last one.
QStringList notice(const QString& message, const QString& table)
{
    return {QString(), message + kCrLf + QStringLiteral("********tcibd001***********") + kCrLf + table,
            QString()};
}

class GlobalTest : public ScmTest
{
protected:
    // GoogleTest builds a new fixture object for each test, so a log left by one test cannot be
    // read by another.
    TempDir logs;
};

TEST_P(GlobalTest, GlobalCheckInLogsTheFirstRevisionAndTheCheckIn)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    // Only the rule for dsca is changed. The check-in therefore has to log ZQMAP140 and report
    // ZQMAP130 and ZQMAP160 as unchanged.
    exec(QStringLiteral("update zqmap140 set mrul = 'x' where vers = 'DEV1' and fdnm = 'dsca'"));
    ASSERT_TRUE(scm().Global_Check_In(QStringLiteral("admin"), QStringLiteral("all of it"),
                                      fx::CustomerProfile, fx::Version, fx::Release, fx::Customer,
                                      logs.path(), QStringLiteral("ISS-9")))
        << scm().errDescription().toStdString();

    // The log has two parts. The component has no revision yet, so the first four blocks record
    // its standard rows, as they were before the change, for revision 1; the blocks from
    // changedRules on belong to the check-in itself.
    QStringList expected = header("************Start Log Report for Global Check In***************",
                                  "Date on Which Global Check In was Done : ", 63);
    expected << head(48, QStringLiteral("Record of Table ZQMAP120(Pre-Conditions Table):"),
                     QStringLiteral("Locked By :admin"))
             << kItems + QLatin1Char(',') + kPrecondition +
                    QStringLiteral(",admin,M,admin,12/14/2026 9:00:00 AM,long i~^~string s(10)");
    // The blanks at the end of a title, the star some titles start with and the spacing of the
    // lock line are part of the compared text. Tidying them here breaks the test.
    expected << head(48, QStringLiteral("Record of Table ZQMAP130(Dump-Section Table):  "),
                     QStringLiteral("Locked By  : admin"))
             << kItems + QStringLiteral(",tc,ibd,001,D,\ti = i + 1")
             << kItems + QStringLiteral(",tc,ibd,001,S,select tcibd001.*\r\nfrom tcibd001")
             << kItems + QStringLiteral(",tc,ibd,001,X,message(\"done\")");
    const QStringList rules = {kItems + QStringLiteral(",1,dsca,tcibd001.dsca,0,A"),
                               kItems + QStringLiteral(",1,item,tcibd001.item,0,A"),
                               kItems + QStringLiteral(",1,kitm,tckitm.purchased,0,A"),
                               kItems + QStringLiteral(",1,pric(1),tcibd001.pric(1),0,A"),
                               kItems + QStringLiteral(",1,pric(2),") + kPric2 + QStringLiteral(",1,A")};
    expected << head(57, QStringLiteral("*Record of Table ZQMAP140(Field Dump Information Table):"),
                     QStringLiteral("Locked By :admin"))
             << rules;
    // Here the key is followed by a line break instead of a comma, so the function's source starts
    // on a line of its own.
    expected << head(57, QStringLiteral("*Record of Table ZQMAP160(Functions Table):"),
                     QStringLiteral("Locked By :admin"))
             << kItems + kCrLf + kFunction;
    // One changed rule brings the whole set into the log again: five rows, of which only the first
    // differs from the block above, with x in place of tcibd001.dsca.
    QStringList changedRules = rules;
    changedRules[0] = kItems + QStringLiteral(",1,dsca,x,0,A");
    expected << head(48, QStringLiteral("Record of Table ZQMAP140(Field Dump Information Table):  "),
                     QStringLiteral("Locked By  : admin"))
             << changedRules;
    expected << notice(QStringLiteral("NO CHANGES WERE MADE AGAINST THE COMPONENT :"),
                       QStringLiteral("IN TABLE ZQMAP130"));
    expected << notice(QStringLiteral("NO CHANGES DONE FOR THE FUNCTIONS AGAINST THE COMPONENT :"),
                       QStringLiteral("IN TABLE ZQMAP160"));
    expected << QString()
             << QStringLiteral("***********End of Log Report for Global Check In **************");
    EXPECT_EQ(file(logs.file(kGcFile)), text(expected));
    // The component reports the path with the platform's own separators, while Qt builds it with
    // forward slashes.
    EXPECT_EQ(scm().logFiles(), QStringList{QDir::toNativeSeparators(logs.file(kGcFile))});
    // One check-in leaves two revisions: 1 keeps the state before it under a generated text, 2 has
    // the caller's text. Both carry the issue passed to the call.
    EXPECT_EQ(rows(QStringLiteral("select revi, rinf, isid from zqmap110 order by revi")),
              (QStringList{
                  "1|Initial Object, Created as No Previous Revisions Exist on 12/13/2024 3:04:05 PM|ISS-9",
                  "2|all of it|ISS-9"}));
}

TEST_P(GlobalTest, GlobalUndoLogsEveryRowItThrowsAway)
{
    // The lock belongs to jdoe but admin runs the undo, so the log must show admin as the login
    // and jdoe in the lock lines.
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001"), QStringLiteral("jdoe")));
    ASSERT_TRUE(scm().Global_Undo_Check_Out(QStringLiteral("admin"), fx::CustomerProfile, fx::Version,
                                            fx::Release, fx::Customer, QVariant(logs.path())))
        << scm().errDescription().toStdString();
    QStringList expected = header("*************Start Log Report for Global Undo Check Out***************",
                                  "Date on Which Global Undo Check Out was Done : ", 70);
    // The undo logs the tables in the reverse of the check-in's order: 160, 140, 130, 120.
    expected << head(55, QStringLiteral("Record of Table ZQMAP160(Functions Table): "),
                     QStringLiteral("Locked By  : jdoe"))
             << kItems + kCrLf + kFunction;
    expected << head(55, QStringLiteral("Record of Table ZQMAP140(Field Dump Information Table): "),
                     QStringLiteral("Locked By  : jdoe"))
             << kItems + QStringLiteral(",1,dsca,tcibd001.dsca,0,A")
             << kItems + QStringLiteral(",1,item,tcibd001.item,0,A")
             << kItems + QStringLiteral(",1,kitm,tckitm.purchased,0,A")
             << kItems + QStringLiteral(",1,pric(1),tcibd001.pric(1),0,A")
             << kItems + QStringLiteral(",1,pric(2),") + kPric2 + QStringLiteral(",1,A");
    expected << head(53, QStringLiteral("*Record of Table ZQMAP130(Dump-Section Table):"),
                     QStringLiteral("Locked By  : jdoe"))
             << kItems + QStringLiteral(",tc,ibd,001,D,\ti = i + 1")
             << kItems + QStringLiteral(",tc,ibd,001,S,select tcibd001.*\r\nfrom tcibd001")
             << kItems + QStringLiteral(",tc,ibd,001,X,message(\"done\")");
    // The columns after the text are ordered differently from the check-in log: M, jdoe, time,
    // admin here, against admin, M, admin, time there.
    expected << head(48, QStringLiteral("Record of Table ZQMAP120(Pre-Conditions Table):"),
                     QStringLiteral("Locked By  : jdoe"))
             << kItems + QLatin1Char(',') + kPrecondition +
                    QStringLiteral(",M,jdoe,12/14/2026 9:00:00 AM,admin,long i~^~string s(10)");
    expected << QString()
             << QStringLiteral("******************End of Log Report for Global Undo Check Out *********");
    EXPECT_EQ(file(logs.file(kGucFile)), text(expected));
    // Both halves of the lock have to go: the copy under DEV1 and the name in logn on the standard
    // row.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap120 where vers = 'DEV1'")), QStringList{"0"});
    EXPECT_EQ(rows(QStringLiteral("select logn from zqmap120 where vers = 'B61A' and tflno = '001'")),
              QStringList{""});
}

// The M-script's check-in takes its second table with it; the walk does not visit it again.
TEST_P(GlobalTest, EveryObjectIsCheckedInWhoeverHoldsIt)
{
    // Two holders, jdoe for the table and admin for the M-script, and one call by admin that has
    // to check in both.
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001"), QStringLiteral("jdoe")));
    ASSERT_TRUE(checkOut(QStringLiteral("tdsls400"), QStringLiteral("admin"), 0,
                         QStringLiteral("tdsls400,tdsls401"), true));
    ASSERT_TRUE(scm().Global_Check_In(QStringLiteral("admin"), QStringLiteral("all"), fx::CustomerProfile,
                                      fx::Version, fx::Release, fx::Customer, logs.path(), QString()))
        << scm().errDescription().toStdString();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap120 where vers = 'DEV1'")), QStringList{"0"});
    // Revision 1 is the state before, revision 2 the check-in. Table 401 ends at 2 just like 400,
    // so it was recorded once, together with 400.
    EXPECT_EQ(rows(QStringLiteral("select tflno, max(revi) from zqmap110 group by tflno order by tflno")),
              (QStringList{"001|2", "400|2", "401|2"}));
}

TEST_P(GlobalTest, AFailedObjectEndsTheWalkWithItsErrorInTheLog)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    ASSERT_TRUE(checkOut(QStringLiteral("tdsls400"), QStringLiteral("admin"), 0,
                         QStringLiteral("tdsls400,tdsls401"), true));
    // The M-script's table cannot be checked in: it is listed under two bases.
    exec(QStringLiteral(
        "insert into zqmap170 (mprf, vers, rele, cust, bpac, bmod, bflno, cpac, cmod, cflno) values "
        "(2, 'B61A', '01', 'STND', 'tc', 'ibd', '001', 'td', 'sls', '400')"));
    // Taken after the extra base row is inserted and just before the call. The query includes vers
    // and logn, so it covers the copies as well as the locks on the standard rows, and the sort
    // keeps the two readings comparable.
    const QStringList before =
        rows(QStringLiteral("select vers, tflno, logn from zqmap120 where tcmod = 'sls' order by 1, 2"));
    EXPECT_FALSE(scm().Global_Check_In(QStringLiteral("admin"), QStringLiteral("all"), fx::CustomerProfile,
                                       fx::Version, fx::Release, fx::Customer, logs.path(), QString()));
    // The caller gets a general text only; the number and the reason of the failure are found in
    // the log.
    EXPECT_EQ(scm().errDescription(),
              QStringLiteral("Errors occured while performing global check in operation. "
                             "Refer to log file for more details."));
    // The first object stays checked in, the failed one as it was.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap110 where tflno = '001'")), QStringList{"2"});
    EXPECT_EQ(
        rows(QStringLiteral("select vers, tflno, logn from zqmap120 where tcmod = 'sls' order by 1, 2")),
        before);
    // Only the end of the log is compared, since the blocks for tcibd001 come before it. The
    // closing banner must follow the error, so a failed walk still leaves a finished log.
    const QString log = file(logs.file(kGcFile));
    EXPECT_TRUE(log.endsWith(
        QStringLiteral("Errors Occured while Global Operation\r\n-2147467259-The table tdsls400 is a "
                       "child of more than one M-script base in profile 2\r\n\r\n"
                       "***********End of Log Report for Global Check In **************\r\n")))
        << log.right(300).toStdString();
}

TEST_P(GlobalTest, NothingCheckedOutIsRefusedWithoutALog)
{
    EXPECT_FALSE(scm().Global_Check_In(QStringLiteral("admin"), QString(), fx::CustomerProfile, fx::Version,
                                       fx::Release, fx::Customer, logs.path(), QString()));
    EXPECT_EQ(scm().errDescription(), QStringLiteral("No components are checked out against this Profile."));
    EXPECT_FALSE(scm().Global_Undo_Check_Out(QStringLiteral("admin"), fx::CustomerProfile, fx::Version,
                                             fx::Release, fx::Customer, QVariant(logs.path())));
    EXPECT_EQ(scm().errDescription(), QStringLiteral("No components are checked out against this Profile."));
    // The refusal comes before the log is set up: neither call may leave even the SCMLogs folder
    // behind.
    EXPECT_FALSE(QFileInfo::exists(logs.file(QStringLiteral("SCMLogs"))));
}

TEST_P(GlobalTest, AMissingLogFolderChangesNothing)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    // Taken with the lock in place, so the later comparison also shows that the component is still
    // checked out. The undo can follow directly because the failed check-in has left its lock
    // alone.
    const QStringList before = dump();
    EXPECT_FALSE(scm().Global_Check_In(QStringLiteral("admin"), QString(), fx::CustomerProfile, fx::Version,
                                       fx::Release, fx::Customer, logs.file(QStringLiteral("missing")),
                                       QString()));
    EXPECT_EQ(scm().errorNumber(), 76);
    EXPECT_FALSE(scm().Global_Undo_Check_Out(QStringLiteral("admin"), fx::CustomerProfile, fx::Version,
                                             fx::Release, fx::Customer,
                                             QVariant(logs.file(QStringLiteral("missing")))));
    EXPECT_EQ(scm().errorNumber(), 76);
    EXPECT_EQ(dump(), before);
    // The given folder itself must exist beforehand; it is not created on the way, unlike SCMLogs
    // below it.
    EXPECT_FALSE(QFileInfo::exists(logs.file(QStringLiteral("missing"))));
}

QORX_INSTANTIATE_REPOSITORY_TEST(GlobalTest);

} // namespace
} // namespace qorx::test
