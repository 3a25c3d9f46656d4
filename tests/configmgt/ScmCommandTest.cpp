/*
 * Runs the qorx command line against a fixture repository and judges it by exit code, printed text
 * and the rows left behind. The helpers build the argument lists and name the repository, while
 * rows and exec read or change that same repository directly. A check-out puts copies under the
 * development VRC, version DEV1 unless a test changes it; mo save writes to such a copy, and a
 * check-in carries it back to B61A and records a revision, or an undo drops it. The steps of a
 * test therefore depend on the ones before them. Exit code 1 stands for a refusal and 2 for a
 * wrongly formed call.
 */
#include "ScmTestBase.h"

#include "ExportFixture.h"
#include "ExportFolderReader.h"
#include "HostRun.h"
#include "TempDir.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qorx::test {
namespace {

// Adds the host's command line to the component fixture: a test can prepare state through the
// component or plain SQL and then act through the host on the same repository.
class ScmCommandTest : public ScmTest
{
protected:
    // The list is taken by value, so appending --repo leaves the caller's arguments as they were.
    // The option goes last, after a positional argument such as the XML file of mo save.
    HostRun qorx(QStringList args) { return runQorx(args << QStringLiteral("--repo") << repoString()); }
    // Puts scm and the action in front of the arguments. For library functions the action is
    // "function" and the verb leads args, which gives scm function checkout --profile 2 and so on.
    HostRun scmCommand(const QString& action, const QStringList& args)
    {
        return qorx(QStringList{QStringLiteral("scm"), action} + args);
    }
    // The options that pick one object of profile 2 for a user; mo read accepts the same ones. The
    // code stays whole here, tcibd001 for example, although the tables keep tc, ibd and 001 in
    // separate columns.
    QStringList object(const QString& code, const QString& user = QStringLiteral("admin"))
    {
        return {QStringLiteral("--profile"), QStringLiteral("2"),
                QStringLiteral("--object"),  code,
                QStringLiteral("--user"),    user};
    }
    // Google Test builds a new fixture object for every test, so each test starts with a TempDir
    // of its own for XML files, exports and logs.
    TempDir temp;
};

// The road of an edit under revision control: check out, read, save an edited rule, check in.
TEST_P(ScmCommandTest, CheckOutEditAndCheckInThroughTheHost)
{
    const QStringList target = object(QStringLiteral("tcibd001"));
    const QStringList mo = {QStringLiteral("--profile"), QStringLiteral("2"),      QStringLiteral("--object"),
                            QStringLiteral("tcibd001"),  QStringLiteral("--user"), QStringLiteral("admin")};
    HostRun r = scmCommand(QStringLiteral("checkout"), target);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Checked out tcibd001 in profile 2 for admin\n"));

    r = qorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + mo);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    QString xml = r.out;
    // Without this guard a rule that is not there would make the replace below do nothing, and the
    // test would save an unedited object.
    ASSERT_TRUE(xml.contains(QStringLiteral(">tcibd001.dsca<")));
    // The angle brackets tie the match to an element whose whole text is the rule, so a longer
    // rule that merely mentions the field is left alone.
    xml.replace(QStringLiteral(">tcibd001.dsca<"), QStringLiteral(">upper$(tcibd001.dsca)<"));
    const QString file = temp.file(QStringLiteral("tcibd001.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml.toUtf8());
    // Closing flushes the text to disk; the host opens the file by its path and would otherwise
    // risk reading an incomplete one.
    f.close();
    r = qorx(QStringList{QStringLiteral("mo"), QStringLiteral("save")} + mo + QStringList{file});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();

    // Left without a comment on purpose. The refused call has to leave the check-out standing,
    // because the next check-in works on the same copy.
    r = scmCommand(QStringLiteral("checkin"), target);
    EXPECT_EQ(r.rc, 2) << "a check-in needs its comment";
    r = scmCommand(QStringLiteral("checkin"),
                   target + QStringList{QStringLiteral("--comment"), QStringLiteral("upper case"),
                                        QStringLiteral("--issue"), QStringLiteral("ISS-3")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // rows gives one string per row with the columns joined by a bar, so "2|C" is revision 2 with
    // csta C. The field is listed once under each revision.
    EXPECT_EQ(rows(QStringLiteral("select revi, csta from zqmap145 where fdnm = 'dsca' order by revi")),
              (QStringList{"1|C", "2|C"}));
    // Asked for under B61A and not DEV1: the edit was saved to the checked-out copy and has to
    // arrive in the profile's own version with the check-in.
    EXPECT_EQ(rows(QStringLiteral("select mrul from zqmap140 where vers = 'B61A' and fdnm = 'dsca'")),
              QStringList{"upper$(tcibd001.dsca)"});
    EXPECT_EQ(rows(QStringLiteral("select rinf, isid from zqmap110 where revi = 2")),
              QStringList{"upper case|ISS-3"});
}

// A checked-out object whose table the dictionary lacks is read with a line that says so, and
// that line does not deny the object: its copy lives under a development VRC whose parts are
// shorter than their columns' widths.
TEST_P(ScmCommandTest, ReadingACheckedOutObjectOfNoDictionaryTableDoesNotDenyTheObject)
{
    // Has to come before the check-out, which takes the VRC of its copies from this row. D and DV
    // replace the release and customer; the version part stays.
    exec(QStringLiteral("update zqmap105 set drel = 'D', dcus = 'DV' where mprf = 2"));
    const QStringList target = object(QStringLiteral("tcibd001"));
    HostRun r = scmCommand(QStringLiteral("checkout"), target);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // Makes sure the copy really lies under the short parts; if it did not, the read below would
    // pass without having met them.
    ASSERT_EQ(
        rows(QStringLiteral("select count(*) from zqmap120 where mprf = 2 and rele = 'D' and cust = 'DV'")),
        QStringList{"1"});
    // Fields and table are removed after the check-out, which thus still ran with a complete
    // dictionary. Only the read meets the gap.
    exec(QStringLiteral("delete from zqddi150 where cpac = 'tc' and cmod = 'ibd' and flno = '001'"));
    exec(QStringLiteral("delete from zqddi140 where cpac = 'tc' and cmod = 'ibd' and flno = '001'"));
    r = qorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + target);
    // The missing table is no failure: the exit code stays 0, the rules go to standard output and
    // the notice goes to standard error.
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(">tcibd001.dsca<"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("qorx mo read: the dictionary of its target application ")))
        << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains(QStringLiteral(" has no table tcibd001: the XML holds the object's rules but no "
                                      "target fields")))
        << r.err.toStdString();
    // This is the wrong message the test guards against, since the object does exist as a
    // checked-out copy.
    EXPECT_FALSE(r.err.contains(QStringLiteral("has no mapping object"))) << r.err.toStdString();
}

// A development VRC with a part NULL or blank is refused in a plain sentence that names the
// zqmap105 row, for an object and a library function alike, where the engine's NOT NULL
// constraint spoke before; nothing is checked out.
TEST_P(ScmCommandTest, ADevelopmentVrcWithoutAPartIsRefusedNamingItsRow)
{
    // set is spliced into the UPDATE and said into the expected message, so the two must describe
    // the same parts. TwoParts shows that several parts are joined by "and" in one sentence.
    const struct
    {
        const char* name;
        const char* set;
        const char* said;
    } cases[] = {
        {"NullVersion", "dver = NULL", "dver is NULL"},
        {"NullRelease", "drel = NULL", "drel is NULL"},
        {"NullCustomer", "dcus = NULL", "dcus is NULL"},
        {"BlankCustomer", "dcus = '  '", "dcus is blank"},
        {"TwoParts", "dver = NULL, dcus = NULL", "dver is NULL and dcus is NULL"},
    };
    const QStringList actions[] = {
        QStringList{QStringLiteral("scm"), QStringLiteral("checkout")} + object(QStringLiteral("tcibd001")),
        {QStringLiteral("scm"), QStringLiteral("function"), QStringLiteral("checkout"),
         QStringLiteral("--profile"), QStringLiteral("2"), QStringLiteral("--name"),
         QStringLiteral("calc.price"), QStringLiteral("--user"), QStringLiteral("admin")},
    };
    // Adds the row counts of objects and functions into one number, so a copy left behind by
    // either action shows as a difference from the count taken before the loop.
    const QString copies =
        QStringLiteral("select (select count(*) from zqmap120) + (select count(*) from zqlib100)");
    const QStringList before = rows(copies);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fragment holds column names as well as values, which a bound parameter could not
        // carry, so it is put into the text of the statement.
        exec(QStringLiteral("update zqmap105 set %1 where mprf = 2").arg(QLatin1String(c.set)));
        for (const QStringList& action : actions) {
            SCOPED_TRACE(action.join(QLatin1Char(' ')).toStdString());
            const HostRun r = qorx(action);
            EXPECT_EQ(r.rc, 1);
            EXPECT_EQ(r.err,
                      QStringLiteral("qorx scm: The development VRC of profile 2 is incomplete: in its "
                                     "zqmap105 row (mprf 2, vers 'B61A', rele '01', cust 'CUS1') %1. Set "
                                     "dver, drel and dcus of that row to the version, release and "
                                     "customer under which checked-out copies are kept.\n")
                          .arg(QLatin1String(c.said)));
        }
        EXPECT_EQ(rows(copies), before);
        // All three parts are restored, whichever the case changed. Otherwise NullRelease would
        // still find the dver that NullVersion had set to NULL, and its message would name two
        // parts.
        exec(QStringLiteral("update zqmap105 set dver = 'DEV1', drel = '01', dcus = 'CUS1' where mprf = 2"));
    }
}

// A legacy profile's object keeps the case of its names, and its rule for the field dsca saved
// from an element written DSCA used to be stored under DSCA: the check-in then recorded dsca as
// removed and DSCA as added. The rule is saved under the field's spelling and checked in as a
// change of dsca.
TEST_P(ScmCommandTest, ALegacyRuleWrittenInCapitalsIsCheckedInAsAChangeOfItsField)
{
    fixture::addLegacyProfile(connection());
    // The reader places the source fields as elements, which PRICE$ cannot name.
    exec(QStringLiteral("update zqlgy150 set flna = 'PRICE' where flna = 'PRICE$'"));
    exec(QStringLiteral("update zqusr100 set defa = ? where usrn = ?"),
         {QByteArray::fromHex("00000004"), QByteArray("admin")});
    // object() is of no use here because it is bound to profile 2; the legacy profile just added
    // is number 4.
    const QStringList target = {QStringLiteral("--profile"), QStringLiteral("4"),
                                QStringLiteral("--object"),  QStringLiteral("tcibd001"),
                                QStringLiteral("--user"),    QStringLiteral("admin")};
    HostRun r = scmCommand(QStringLiteral("checkout"), target);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    r = qorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + target);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // Must match the printed XML character by character: the ampersand of the rule appears escaped
    // in element text, while its quotation marks stay as they are.
    const QString rule = QStringLiteral("<dsca TYPE=\"0\" TEXT=\"\">\"Item \" &amp; prices.ITEM</dsca>");
    ASSERT_TRUE(r.out.contains(rule)) << r.out.toStdString();
    const QString file = temp.file(QStringLiteral("tcibd001.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Changes the tag's spelling and the rule in one go, so the save has to map DSCA to dsca and
    // still take the new text. The replace works on a copy of the output.
    f.write(QString(r.out)
                .replace(rule, QStringLiteral("<DSCA TYPE=\"0\" TEXT=\"\">prices.ITEM</DSCA>"))
                .toUtf8());
    f.close();
    r = qorx(QStringList{QStringLiteral("mo"), QStringLiteral("save")} + target + QStringList{file});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    r = scmCommand(QStringLiteral("checkin"),
                   target + QStringList{QStringLiteral("--comment"), QStringLiteral("plain item")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // Comparing in lower case lets a second row stored as DSCA turn up too; the single expected
    // entry proves there is none.
    EXPECT_EQ(rows(QStringLiteral("select fdnm, mrul from zqmap140 where mprf = 4 and tflno = '001' and "
                                  "lower(fdnm) = 'dsca'")),
              QStringList{"dsca|prices.ITEM"});
    // A removal of dsca together with an addition of DSCA would give revision 2 two rows. One row
    // for each revision, both spelled dsca, means that a change was recorded.
    EXPECT_EQ(
        rows(QStringLiteral("select revi, fdnm, csta from zqmap145 where mprf = 4 and lower(fdnm) = 'dsca' "
                            "order by revi, fdnm")),
        (QStringList{"1|dsca|C", "2|dsca|C"}));
}

// A revision mark in lower case or with blanks around it is a mark like "Y" for every command of
// the road: the save writes the checked-out copy, the check-in keeps the edit, the export takes
// the revisions along and the import keeps the profile under revision control.
TEST_P(ScmCommandTest, AMarkInOtherLettersOrWithBlanksKeepsTheEditThroughCheckInExportAndImport)
{
    const QStringList mo = {QStringLiteral("--profile"), QStringLiteral("2"),      QStringLiteral("--object"),
                            QStringLiteral("tcibd001"),  QStringLiteral("--user"), QStringLiteral("admin")};
    // Both rounds work on one repository. The check-in at the end of the first clears its copy, so
    // the second can check out the same object again.
    for (const char* mark : {"y", " Y "}) {
        SCOPED_TRACE(mark);
        // The mark is made part of the rule so that the rounds differ: the first saves a rule
        // ending in & "y", the second one ending in & " Y ". Were they equal, the second round
        // could pass on what the first left behind.
        const QString edit = QStringLiteral("upper$(tcibd001.dsca) & \"%1\"").arg(QString::fromLatin1(mark));
        exec(QStringLiteral("update zqmap100 set scme = ? where mprf = 2"), {QString::fromLatin1(mark)});
        HostRun r = scmCommand(QStringLiteral("checkout"), object(QStringLiteral("tcibd001")));
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        r = qorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + mo);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        QString xml = r.out;
        // Matches the element whatever its rule is, because the second round reads back the rule
        // saved by the first. The text part stops at the next tag, so the match cannot run on into
        // another element.
        const QRegularExpression dsca(QStringLiteral("(<DSCA [^>]*>)[^<]*(</DSCA>)"));
        ASSERT_TRUE(xml.contains(dsca)) << xml.toStdString();
        // The groups put the original tags back around the new rule. Its ampersand and quotation
        // marks are escaped to keep the XML well formed, and it holds no backslash that could be
        // taken for a group reference.
        xml.replace(dsca, QStringLiteral("\\1") + edit.toHtmlEscaped() + QStringLiteral("\\2"));
        const QString file = temp.file(QStringLiteral("tcibd001.xml"));
        QFile f(file);
        // The second round writes to the same path, so the first round's text must be gone before
        // the new one is written.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml.toUtf8());
        f.close();
        r = qorx(QStringList{QStringLiteral("mo"), QStringLiteral("save")} + mo + QStringList{file});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        // Looks at the DEV1 copy before the check-in, which tells a save that missed the copy
        // apart from a check-in that lost the edit.
        EXPECT_EQ(rows(QStringLiteral("select mrul from zqmap140 where vers = 'DEV1' and fdnm = 'dsca'")),
                  QStringList{edit});
        // The rule doubles as the check-in comment, so the revision text checked below also
        // belongs to this round alone.
        r = scmCommand(QStringLiteral("checkin"),
                       object(QStringLiteral("tcibd001")) + QStringList{QStringLiteral("--comment"), edit});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(rows(QStringLiteral("select mrul from zqmap140 where vers = 'B61A' and fdnm = 'dsca'")),
                  QStringList{edit});
        // Once checked in, no copy may remain under DEV1.
        EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap120 where vers = 'DEV1'")),
                  QStringList{"0"});
        // Revision numbers grow from round to round; the highest one belongs to the check-in just
        // made.
        EXPECT_EQ(
            rows(QStringLiteral("select rinf from zqmap110 where revi = (select max(revi) from zqmap110)")),
            QStringList{edit});
    }

    // A sealed password the export files can carry (the fixture's may hold their separator).
    exec(QStringLiteral("update zqmap100 set pswd = ? where mprf = 2"), {exportfixture::TargetPassword});
    const HostRun exported =
        qorx({QStringLiteral("export-profile"), QStringLiteral("--profile"), QStringLiteral("2"),
              QStringLiteral("--revisions"), QStringLiteral("--root"), temp.path()});
    ASSERT_EQ(exported.rc, 0) << exported.err.toStdString();
    // The command prints the folder it made, followed by a line end that would spoil the path.
    const QString folder = exported.out.trimmed();
    EXPECT_EQ(readExportLog(folder).revisions, QStringLiteral("1"));
    // A separate repository on the same engine, so the checks at the end read what came through
    // the export folder and not the rows it was made from.
    TestRepository receiving(engine());
    // Calls runQorx directly, since qorx() would append the source repository's --repo to the one
    // given here.
    const HostRun imported = runQorx({QStringLiteral("import-profile"), QStringLiteral("--folder"), folder,
                                      QStringLiteral("--repo"), receiving.connectionString()});
    ASSERT_EQ(imported.rc, 0) << imported.err.toStdString();
    auto c = db::Connection::open(receiving.connectionString());
    // The last round left the mark as " Y " in the source; the imported profile holds the plain
    // "Y".
    EXPECT_EQ(c->scalar(QStringLiteral("select scme from zqmap100 where mprf = 2")).toString(),
              QStringLiteral("Y"));
    // Compared with the source's own count, as the number of revisions depends on how many rounds
    // ran above.
    EXPECT_EQ(c->scalar(QStringLiteral("select count(*) from zqmap110 where mprf = 2")).toInt(),
              connection().scalar(QStringLiteral("select count(*) from zqmap110 where mprf = 2")).toInt());
}

// Checking out tdsls401 also copies table 400, and an undo that names tdsls400 clears both copies.
// Either code thus stands for the whole group of tables in this test.
TEST_P(ScmCommandTest, AnMScriptTakesItsTablesFromItsStructure)
{
    HostRun r = scmCommand(QStringLiteral("checkout"), object(QStringLiteral("tdsls401")));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(rows(QStringLiteral("select tflno from zqmap120 where vers = 'DEV1' order by tflno")),
              (QStringList{"400", "401"}));
    r = scmCommand(QStringLiteral("undo"), object(QStringLiteral("tdsls400")));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap120 where vers = 'DEV1'")), QStringList{"0"});
}

// Goes through the table of failing calls with one object held by admin. A request that is
// understood but denied ends with 1, one that is badly put ends with 2, and the error text is
// compared in full.
TEST_P(ScmCommandTest, RefusalsExitOneAndBadUsageTwo)
{
    // Several cases rest on this check-out: jdoe is refused because admin holds the object, and
    // the status of profile 2 lists it.
    ASSERT_EQ(scmCommand(QStringLiteral("checkout"), object(QStringLiteral("tcibd001"))).rc, 0);
    // args starts after scm. A plain refusal prints its message alone, while one that stems from
    // an error adds a line with the number, as the Overflow case shows with error 6.
    const struct
    {
        const char* name;
        QStringList args;
        int rc;
        const char* err;
    } cases[] = {
        {"Refused",
         {"checkout", "--profile", "2", "--object", "tcibd001", "--user", "jdoe"},
         1,
         "qorx scm: Component has been checked out by :  Administrator.\n"},
        {"RefusedWithAnError",
         {"checkout", "--profile", "2", "--object", "tcibd001", "--user", "jdoe", "--revision", "40000"},
         1,
         "qorx scm: Overflow\nqorx scm: error 6\n"},
        {"NoSuchProfile",
         {"checkout", "--profile", "12", "--object", "tcibd001", "--user", "jdoe"},
         1,
         "qorx scm: Migration profile 12 does not exist\n"},
        {"MissingUser",
         {"checkout", "--profile", "2", "--object", "tcibd001"},
         2,
         "qorx scm: --user is required\n"},
        {"UnknownAction", {"merge"}, 2, "qorx scm: unknown action 'merge'; see qorx scm --help\n"},
        {"StatusOfBoth",
         {"status", "--profile", "2", "--user", "admin"},
         2,
         "qorx scm: give either --profile or --user\n"},
        {"CheckedOutInTheProfile",
         {"status", "--profile", "2"},
         1,
         "qorx scm: Some components are checked out under this Profile.\n"
         "qorx scm: checked out in profile 2: tcibd001 by admin. Check each in or undo it with qorx scm "
         "checkin or undo, or all of a profile with checkin-all or undo-all\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = qorx(QStringList{QStringLiteral("scm")} + c.args);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.err, QString::fromLatin1(c.err));
    }
    // The check-outs tried by jdoe above were all turned down, so nothing is held in that name.
    // Status then ends with 0, where it gave 1 for the profile with an object checked out.
    const HostRun free =
        scmCommand(QStringLiteral("status"), {QStringLiteral("--user"), QStringLiteral("jdoe")});
    EXPECT_EQ(free.rc, 0);
    EXPECT_EQ(free.out, QStringLiteral("Nothing is checked out by jdoe\n"));
}

// A mistyped code used to be checked out as a new, empty object that a check-in made real, and a
// short one failed with the database's own text.
TEST_P(ScmCommandTest, CodesThatNameNoObjectAreRefused)
{
    // An object of the parent profile (1) may be checked out in profile 2.
    connection().exec(QStringLiteral("insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, stat, vari, "
                                     "isms) values (1, 'B61A', '01', 'STND', 'tc', 'ibd', '005', 'M', '', 0)"));
    // A code of the wrong length ends with 2 before any lookup matters, even with --new; tcibd0011
    // has nine characters. A well-formed code that names nothing ends with 1.
    // AnotherProfilesObject shows the direction of the search: profile 1 does not find an object
    // of its child, profile 2.
    const struct
    {
        const char* name;
        QStringList args;
        int rc;
        const char* err;
    } cases[] = {
        {"Mistyped",
         {"checkout", "--profile", "2", "--object", "tcibd009", "--user", "admin"},
         1,
         "qorx scm: no mapping object tcibd009 in profile 2 or its parents\n"},
        {"AnotherProfilesObject",
         {"checkout", "--profile", "1", "--object", "tcibd001", "--user", "admin"},
         1,
         "qorx scm: no mapping object tcibd001 in profile 1 or its parents\n"},
        {"ShortCheckout",
         {"checkout", "--profile", "2", "--object", "tc", "--user", "admin", "--new"},
         2,
         "qorx scm: --object needs the object's 8-character table code; see qorx scm --help\n"},
        {"LongCheckout",
         {"checkout", "--profile", "2", "--object", "tcibd0011", "--user", "admin"},
         2,
         "qorx scm: --object needs the object's 8-character table code; see qorx scm --help\n"},
        {"ShortCheckin",
         {"checkin", "--profile", "2", "--object", "tc", "--user", "admin", "--comment", "c"},
         2,
         "qorx scm: --object needs the object's 8-character table code; see qorx scm --help\n"},
        {"ShortUndo",
         {"undo", "--profile", "2", "--object", "tc", "--user", "admin"},
         2,
         "qorx scm: --object needs the object's 8-character table code; see qorx scm --help\n"},
        {"NewOnUndo",
         {"undo", "--profile", "2", "--object", "tcibd009", "--user", "admin", "--new"},
         2,
         "qorx scm: --new is for checkout only\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = qorx(QStringList{QStringLiteral("scm")} + c.args);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.err, QString::fromLatin1(c.err));
        // A refusal writes to standard error alone, so a script reading the output gets nothing it
        // could take for a result.
        EXPECT_EQ(r.out, QString());
    }
    // Covers the traces a refused call might leave: '009' from the mistyped code, an empty number
    // from the short code tc, and any copy under DEV1.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap120 where tflno in ('009', '') or vers = 'DEV1'")),
              QStringList{"0"});

    // The object is found whatever the letters of its code, in the profile and in its parent.
    HostRun r = scmCommand(QStringLiteral("checkout"), object(QStringLiteral("TCIBD001")));
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    r = scmCommand(QStringLiteral("checkout"), object(QStringLiteral("tcibd005")));
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // --new makes a new object, as the component does for a host that means to create one.
    r = scmCommand(QStringLiteral("checkout"), object(QStringLiteral("tcibd009")) << QStringLiteral("--new"));
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Checked out tcibd009 in profile 2 for admin\n"));
    // One copy from each of the three check-outs: 001 from profile 2 itself, 005 from the parent's
    // row inserted above and 009 made by --new.
    EXPECT_EQ(rows(QStringLiteral("select tflno from zqmap120 where vers = 'DEV1' order by tflno")),
              (QStringList{"001", "005", "009"}));
}

// The function commands read scme as every other operation does: "y" and " Y " are "Y".
TEST_P(ScmCommandTest, FunctionUndoOnAProfileMarkedInOtherLettersOrWithBlanks)
{
    const QStringList function = {QStringLiteral("--profile"), QStringLiteral("2"),
                                  QStringLiteral("--name"),    QStringLiteral("calc.price"),
                                  QStringLiteral("--user"),    QStringLiteral("admin")};
    // The plain "Y" runs along for comparison. Each round undoes its own check-out, so the next
    // one starts with the function free.
    for (const char* scme : {"y", " Y ", "Y"}) {
        SCOPED_TRACE(scme);
        connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = 2"), {QString::fromLatin1(scme)});
        HostRun r = scmCommand(QStringLiteral("function"), QStringList{QStringLiteral("checkout")} + function);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(rows(QStringLiteral("select count(*) from zqlib100 where vers = 'DEV1'")), QStringList{"1"});
        r = scmCommand(QStringLiteral("function"), QStringList{QStringLiteral("undo")} + function);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("Check-out of function calc.price undone\n"));
        EXPECT_EQ(rows(QStringLiteral("select count(*) from zqlib100 where vers = 'DEV1'")), QStringList{"0"});
        // The single entry says two things: one row of the function is left, and its curn is empty
        // again, so nobody holds it.
        EXPECT_EQ(rows(QStringLiteral("select curn from zqlib100 where fnam = 'calc.price'")), QStringList{""});
    }
}

// The order matters: checkin-all needs the object checked out first, and once it has run, undo-all
// finds nothing and is refused. delete-revisions still succeeds, as it does not depend on a
// check-out.
TEST_P(ScmCommandTest, GlobalCommandsPrintTheirLogs)
{
    ASSERT_EQ(scmCommand(QStringLiteral("checkout"), object(QStringLiteral("tcibd001"))).rc, 0);
    const QStringList global = {QStringLiteral("--profile"), QStringLiteral("2"),
                                QStringLiteral("--user"),    QStringLiteral("admin"),
                                QStringLiteral("--log-dir"), temp.path()};
    HostRun r = scmCommand(QStringLiteral("checkin-all"),
                           global + QStringList{QStringLiteral("--comment"), QStringLiteral("all")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // The time in the name is known in advance because SetUp fixes the clock. The path is turned
    // to native separators, as the host prints it that way.
    const QString gc =
        QDir::toNativeSeparators(temp.file(QStringLiteral("SCMLogs/GCheckIn-12-13-2024-3-04-05.log")));
    EXPECT_EQ(r.out, QStringLiteral("Checked in every object of profile 2\nLog: ") + gc + QLatin1Char('\n'));
    r = scmCommand(QStringLiteral("undo-all"), global);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, QStringLiteral("qorx scm: No components are checked out against this Profile.\n"));
    r = scmCommand(QStringLiteral("delete-revisions"), global);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // Compares the end of the output only, which leaves out the folder in front of the log's name.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("GDelRevi-12-13-2024-3-04-05.log\n"))) << r.out.toStdString();
}

// A second check-out is refused even for the user who already holds the function, and the refusal
// leaves the first one in place for the check-in that follows.
TEST_P(ScmCommandTest, LibraryFunctionsFromTheCommandLine)
{
    const QStringList function = {QStringLiteral("--profile"), QStringLiteral("2"),
                                  QStringLiteral("--name"),    QStringLiteral("calc.price"),
                                  QStringLiteral("--user"),    QStringLiteral("admin")};
    HostRun r = scmCommand(QStringLiteral("function"), QStringList{QStringLiteral("checkout")} + function);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    r = scmCommand(QStringLiteral("function"), QStringList{QStringLiteral("checkout")} + function);
    EXPECT_EQ(r.rc, 1);
    // The message carries its own line break in the middle, and the host passes that on unchanged;
    // just the final line end is the host's.
    EXPECT_EQ(r.err,
              QStringLiteral("qorx scm: Function is already in Checked out status.\r\nCheckOut Operation not "
                             "possible!\n"));
    r = scmCommand(QStringLiteral("function"),
                   QStringList{QStringLiteral("checkin")} + function +
                       QStringList{QStringLiteral("--comment"), QStringLiteral("c")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(rows(QStringLiteral("select revi, rinf from zqlib105")), QStringList{"1|c"});
}

// Every member is reached by name, the check-in with all thirteen arguments.
TEST_P(ScmCommandTest, InvokeReachesTheMembersByName)
{
    // Checked out through the component itself, so the invoke below is the first call in this test
    // to pass through the host.
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    // After the class name come the property to set, the member and its arguments by position. The
    // first twelve follow the order used in ScmTest::checkIn, with empty children and false for
    // mscript; the empty thirteenth is one that checkIn leaves out.
    const HostRun r = runQorx({QStringLiteral("invoke"), QStringLiteral("Qorx20ConfigMgt.QorxSConfigMgt"),
                               QStringLiteral("OpenConnection=") + repoString(), QStringLiteral("Check_In"),
                               QStringLiteral("2"), QStringLiteral("B61A"), QStringLiteral("01"),
                               QStringLiteral("CUS1"), QStringLiteral("tc"), QStringLiteral("ibd"),
                               QStringLiteral("001"), QStringLiteral("admin"), QStringLiteral("by name"),
                               QStringLiteral("ISS-4"), QString(), QStringLiteral("false"), QString()});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Result: True\n"));
    EXPECT_EQ(rows(QStringLiteral("select rinf from zqmap110 where revi = 2")), QStringList{"by name"});

    // Passes just the profile number. The test asks that the call ends with exit code 0 and makes
    // no claim about the answer printed.
    const HostRun refused =
        runQorx({QStringLiteral("invoke"), QStringLiteral("Qorx20ConfigMgt.QorxSConfigMgt"),
                 QStringLiteral("OpenConnection=") + repoString(), QStringLiteral("Check_Check_Out"),
                 QStringLiteral("2")});
    EXPECT_EQ(refused.rc, 0) << refused.out.toStdString();
}

// A TEST_P suite has no tests to run until it is instantiated with its parameters.
QORX_INSTANTIATE_REPOSITORY_TEST(ScmCommandTest);

} // namespace
} // namespace qorx::test
