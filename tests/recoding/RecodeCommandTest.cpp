// qorx recode: the search and the apply of the recoding utility without its windows.

#include "HostRun.h"
#include "RecodingTestBase.h"

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

// Runs the qorx program as a user would and checks its exit code, its output and the repository
// tables afterwards. A test first bends the fixture's rows with exec, then calls recode, which
// adds the repository and the user to its arguments, and reads the tables back with rows or
// compares two dumps. Without --apply a run lists the rules with their proposals; with it, the
// proposals are also written. Exit code 0 is success, 1 a request that cannot be carried out and 2
// a malformed command line.
class RecodeCommandTest : public RecodingTest
{
public:
    HostRun recode(const QStringList& args)
    {
        return runQorx(QStringList{QStringLiteral("recode"), QStringLiteral("--repo"), repoString(),
                                   QStringLiteral("--user"), QStringLiteral("Recoder")} +
                       args);
    }
};

TEST_P(RecodeCommandTest, ListsOneLinePerRuleWithItsProposal)
{
    // The rule holds a tab, a backslash and a line end, the characters that would break a listing
    // of one rule per line with tabs between the columns, so the output escapes them. Type 1
    // changes the proposal as well: the old text stays and an assignment to the field is added on
    // a new line, where the pono rule is wrapped in the lookup.
    exec(QStringLiteral("update zqmap140 set mrul = ?, type = 1 where fdnm = 'dsca'"),
         {QStringLiteral("a\tb\\c\r\nd")});
    const HostRun run = recode({"--profile", "2", "--code", "KITM", "--domains", "tcdsca;tcpono"});
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    // The columns are rule key, dump number, apply mark, present rule and proposal. The empty last
    // element stands for the line end that closes the output.
    EXPECT_EQ(
        run.out.split(QLatin1Char('\n')),
        (QStringList{"tcibd001.dsca\t1\tyes\ta\\tb\\\\c\\r\\nd\ta\\tb\\\\c\\r\\nd\\r\\nvar.tcibd001.dsca = "
                     "GetCode(\"KITM\" , var.tcibd001.dsca,30 )",
                     "tdsls401.pono\t2\tyes\t1\tval(GetCode(\"KITM\" ,1,0 ))", ""}));
}

TEST_P(RecodeCommandTest, AppliesTheRowsNotSkipped)
{
    const HostRun run = recode({"--profile", "2", "--code", "KITM", "--domains", "tcdsca;tcpono", "--skip",
                                "tdsls401.pono:2", "--apply"});
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("tdsls401.pono\t2\tno\t")));
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("Changes Are Updated\n")));
    EXPECT_EQ(
        rows(QStringLiteral("select fdnm, mrul from zqmap140 where fdnm in ('dsca', 'pono') order by fdnm")),
        (QStringList{"dsca|GetCode(\"KITM\" ,tcibd001.dsca,30 )", "pono|1"}));
    // The user was given as Recoder; the revision rows hold it in lower case.
    EXPECT_EQ(rows(QStringLiteral("select distinct logn from zqmap110")), QStringList{"recoder"});
}

TEST_P(RecodeCommandTest, TheRangeLimitsTheTables)
{
    // The six values are two table keys, the low end and then the high end. With both ends at
    // tdsls401, the orno rule of tdsls400 stays out, though its domain is the same.
    const HostRun run = recode({"--profile", "2", "--code", "KITM", "--domains", "tdorno", "--range", "td",
                                "sls", "401", "td", "sls", "401"});
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_EQ(run.out,
              QStringLiteral("tdsls401.orno\t2\tyes\ttdsls400.orno\tGetCode(\"KITM\" ,tdsls400.orno,9 )\n"));
}

TEST_P(RecodeCommandTest, InheritedObjectsAreCopiedBeforeTheirRulesAreListed)
{
    // Hands the tc objects to profile 1, from which profile 2 inherits them. The run below has no
    // --apply and yet copies them into profile 2 before listing, so a plain listing can write to
    // the repository.
    for (const char* t : {"zqmap120", "zqmap130", "zqmap140", "zqmap160"})
        exec(
            QStringLiteral("update %1 set mprf = 1, cust = 'STND' where tcpac = 'tc'").arg(QLatin1String(t)));
    const HostRun run = recode({"--profile", "2", "--code", "KITM", "--domains", "tcdsca"});
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_EQ(run.out,
              QStringLiteral("tcibd001.dsca\t1\tyes\ttcibd001.dsca\tGetCode(\"KITM\" ,tcibd001.dsca,30 )\n"));
}

TEST_P(RecodeCommandTest, QuotesAndSemicolonsAreStoredAsTheyStand)
{
    const QString code = QStringLiteral("K'\";1");
    fx::insertRow(connection(), QStringLiteral("zqlgy115"), {code, "Odd", "a", "b"});
    exec(QStringLiteral("update zqmap140 set mrul = ? where fdnm = 'dsca'"), {QStringLiteral("x';\"")});
    const HostRun run = recode({"--profile", "2", "--code", code, "--domains", "tcdsca", "--apply"});
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_EQ(rows(QStringLiteral("select mrul from zqmap140 where fdnm = 'dsca'")),
              QStringList{"GetCode(\"K'\";1\" ,x';\",30 )"});
}

// A comment at the end of an expression used to land inside the lookup's parentheses.
TEST_P(RecodeCommandTest, ATrailingCommentFollowsTheLookup)
{
    // The first bar is inside a string literal and belongs to the expression; the comment starts
    // at the second. The lookup therefore closes right after the literal.
    exec(QStringLiteral("update zqmap140 set mrul = ? where fdnm = 'dsca'"),
         {QStringLiteral("tcibd001.dsca & \"|\" | upper case later")});
    const QString proposed = QStringLiteral("GetCode(\"KITM\" ,tcibd001.dsca & \"|\",30 ) | upper case later");
    HostRun run = recode({"--profile", "2", "--code", "KITM", "--domains", "tcdsca"});
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("tcibd001.dsca\t1\tyes\ttcibd001.dsca & \"|\" | upper case later\t") + proposed +
                           QStringLiteral("\n"));
    // The same request again, now with --apply: what is stored must be the proposal that was
    // listed.
    run = recode({"--profile", "2", "--code", "KITM", "--domains", "tcdsca", "--apply"});
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_EQ(rows(QStringLiteral("select mrul from zqmap140 where fdnm = 'dsca'")), QStringList{proposed});
}

// The comment of an expression's last line follows the lookup's closing parenthesis, whichever
// line ends the rule holds and whatever its literals hold; on a profile with legacy sources a
// comment starts with an apostrophe, as in the legacy rules.
TEST_P(RecodeCommandTest, TheLastLinesCommentFollowsTheLookupOnBothKindsOfProfile)
{
    fx::addLegacyProfile(connection());
    // In the carriage-return case only the comment of the last line moves out: "a | first" stays
    // inside the lookup, because the line end after it closes that comment, while "| last" lands
    // behind the parenthesis. In the legacy cases an apostrophe between double quotes is plain
    // text, so "it's" & prices.ITEM has no comment and the parenthesis comes at its very end.
    const struct
    {
        const char* name;
        int profile;
        const char* code;
        const char* rule;
        const char* proposed;
    } cases[] = {
        {"BareLineFeed", 2, "KITM", "tcibd001.dsca &\n \"|\" | note",
         "GetCode(\"KITM\" ,tcibd001.dsca &\n \"|\",30 ) | note"},
        {"CarriageReturnAlone", 2, "KITM", "a | first\rb | last",
         "GetCode(\"KITM\" ,a | first\rb,30 ) | last"},
        {"LegacyApostrophe", fx::LegacyConversionProfile, "KITM", "prices.ITEM ' it''s \"the\" item",
         "get.code(\"KITM\" ,prices.ITEM ) ' it''s \"the\" item"},
        {"LegacyApostropheInAString", fx::LegacyConversionProfile, "KITM", "\"it's\" & prices.ITEM",
         "get.code(\"KITM\" ,\"it's\" & prices.ITEM )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same rule, so the result of the case before does not matter.
        // Type 0 gets the rule wrapped as an expression, where type 1 would add an assignment.
        exec(QStringLiteral(
                 "update zqmap140 set mrul = ?, type = 0 where mprf = ? and tflno = '001' and fdnm = 'dsca' "
                 "and dnum = 1"),
             {QString::fromLatin1(c.rule), c.profile});
        const HostRun run = recode({"--profile", QString::number(c.profile), "--code", c.code, "--domains",
                                    "tcdsca", "--range", "tc", "ibd", "001", "tc", "ibd", "001", "--apply"});
        ASSERT_EQ(run.rc, 0) << run.err.toStdString();
        // distinct folds equal rows into one line; a row left with another text would show up as a
        // second.
        EXPECT_EQ(
            rows(QStringLiteral("select distinct mrul from zqmap140 where mprf = %1 and tflno = '001' and "
                                "fdnm = 'dsca' and dnum = 1")
                     .arg(c.profile)),
            QStringList{QString::fromLatin1(c.proposed)});
    }
}

struct RefusalCase
{
    const char* name;
    QStringList args;
    int rc;
    // The whole first line of the error output after the program's prefix; more text may follow
    // it.
    const char* message;
};

TEST_P(RecodeCommandTest, RefusesBadInputBeforeWritingAnything)
{
    // Profile 40000 really exists, so its refusal comes from the number, which is above 32767, the
    // largest signed 16-bit value, and not from a failed look-up.
    fx::insertRow(
        connection(), QStringLiteral("zqmap100"),
        {40000, "ERP62", "ERP62", "B61A", "01", "BIG1", QVariant(), QVariant(), QVariant(), "Big", "N", 1});
    // tcibd001 inherited from profile 1: a search that went on would copy it.
    for (const char* t : {"zqmap120", "zqmap130", "zqmap140", "zqmap160"})
        exec(
            QStringLiteral("update %1 set mprf = 1, cust = 'STND' where tcpac = 'tc'").arg(QLatin1String(t)));
    const QStringList base = {"--profile", "2", "--code", "KITM", "--domains", "tcdsca"};
    const RefusalCase cases[] = {
        {"NoCode", {"--profile", "2", "--domains", "tcdsca"}, 1, "Select Code  To Proceed Further"},
        {"NoCodeComesFirst", {"--profile", "2"}, 1, "Select Code  To Proceed Further"},
        {"NoDomains",
         {"--profile", "2", "--code", "KITM", "--domains", " "},
         1,
         "Define Domains To Proceed Further"},
        {"UnknownProfile",
         {"--profile", "9", "--code", "KITM", "--domains", "tcdsca"},
         1,
         "Migration profile 9 does not exist"},
        {"ProfileAbove16Bits",
         {"--profile", "40000", "--code", "KITM", "--domains", "tcdsca"},
         1,
         "Overflow"},
        {"UnknownCode",
         {"--profile", "2", "--code", "NONE", "--domains", "tcdsca"},
         1,
         "Conversion code NONE does not exist"},
        {"UnknownDomain",
         {"--profile", "2", "--code", "KITM", "--domains", "tcdsca;tcnone"},
         1,
         "Domain tcnone does not exist in application ERP62"},
        {"NoProfile", {"--code", "KITM", "--domains", "tcdsca"}, 2, "--profile is required"},
        {"ProfileNotANumber",
         {"--profile", "two", "--code", "KITM", "--domains", "tcdsca"},
         2,
         "--profile needs a number"},
        {"ShortRange", base + QStringList{"--range", "aa", "aaa", "000"}, 2, "--range needs 6 values"},
        {"SkipWithoutDump", base + QStringList{"--skip", "tcibd001.dsca"}, 2,
         "--skip needs KEY:DUMP, not 'tcibd001.dsca'"},
        {"UnexpectedArgument", base + QStringList{"extra"}, 2, "unexpected argument 'extra'"},
    };
    // Taken after the set-up and compared inside the loop, so that a write is blamed on the case
    // that made it. As no case may change anything, they can share one repository.
    const QStringList before = dump();
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun run = recode(c.args);
        EXPECT_EQ(run.rc, c.rc);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("qorx recode: ") + QString::fromUtf8(c.message) + "\n"))
            << run.err.toStdString();
        EXPECT_EQ(dump(), before);
    }
}

TEST_P(RecodeCommandTest, ASkipThatMatchesNoRuleAppliesNothing)
{
    const QStringList before = dump();
    // The skip is well formed but names no rule listed for tcdsca. Ignoring it could write a rule
    // the user meant to hold back, so the run stops before the apply.
    const HostRun run = recode(
        {"--profile", "2", "--code", "KITM", "--domains", "tcdsca", "--skip", "tcibd001.item:1", "--apply"});
    EXPECT_EQ(run.rc, 1);
    EXPECT_EQ(run.err, QStringLiteral(
                           "qorx recode: --skip tcibd001.item:1 matches no listed rule; nothing applied\n"));
    EXPECT_EQ(dump(), before);
}

TEST_P(RecodeCommandTest, ARepositoryWithoutTheTablesWritesNothing)
{
    exec(QStringLiteral("drop table zqlgy115"));
    const QStringList before = dump();
    const HostRun run = recode({"--profile", "2", "--code", "KITM", "--domains", "tcdsca", "--apply"});
    EXPECT_EQ(run.rc, 1);
    // Only the table name is checked, since each engine words the error in its own way.
    EXPECT_TRUE(run.err.contains(QStringLiteral("zqlgy115"))) << run.err.toStdString();
    EXPECT_EQ(dump(), before);
}

// A checked-out M-script has its rules and structure rows twice, under the profile's VRC and
// under its development VRC: the recoding used to list each rule twice and its apply stopped at
// the structure rows with an internal error number. The copy keeps its own edit of a rule, and
// that rule's proposal is made from the copy's text.
TEST_P(RecodeCommandTest, ACheckedOutMScriptIsListedOnceAndApplied)
{
    const HostRun checkout = runQorx({"scm", "checkout", "--repo", repoString(), "--profile", "2", "--object",
                                      "tdsls400", "--user", "admin"});
    ASSERT_EQ(checkout.rc, 0) << checkout.err.toStdString();
    // Changes the rule in the development copy alone, so the two rows of tdsls401.pono now differ.
    exec(QStringLiteral("update zqmap140 set mrul = 'edited.pono' where vers = 'DEV1' and fdnm = 'pono'"));
    const HostRun run = recode({"--profile", "2", "--code", "KITM", "--domains", "tdorno;tcpono", "--apply"});
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    // Copies with equal text share one line, as both orno rules do. The two texts of
    // tdsls401.pono, 1 and edited.pono, give two lines with the same key and dump, each with a
    // proposal made from its own text.
    EXPECT_EQ(run.out.split(QLatin1Char('\n')),
              (QStringList{"tdsls400.orno\t1\tyes\ttdsls400.orno\tGetCode(\"KITM\" ,tdsls400.orno,9 )",
                           "tdsls401.orno\t2\tyes\ttdsls400.orno\tGetCode(\"KITM\" ,tdsls400.orno,9 )",
                           "tdsls401.pono\t2\tyes\t1\tval(GetCode(\"KITM\" ,1,0 ))",
                           "tdsls401.pono\t2\tyes\tedited.pono\tval(GetCode(\"KITM\" ,edited.pono,0 ))",
                           "Changes Are Updated", ""}));
    // Both versions are written: three rules under B61A and the same three under DEV1, each pono
    // from its own text.
    EXPECT_EQ(
        rows(QStringLiteral("select vers, tflno, fdnm, mrul from zqmap140 where fdnm in ('orno', 'pono') "
                            "order by vers, tflno, fdnm")),
        (QStringList{"B61A|400|orno|GetCode(\"KITM\" ,tdsls400.orno,9 )",
                     "B61A|401|orno|GetCode(\"KITM\" ,tdsls400.orno,9 )",
                     "B61A|401|pono|val(GetCode(\"KITM\" ,1,0 ))",
                     "DEV1|400|orno|GetCode(\"KITM\" ,tdsls400.orno,9 )",
                     "DEV1|401|orno|GetCode(\"KITM\" ,tdsls400.orno,9 )",
                     "DEV1|401|pono|val(GetCode(\"KITM\" ,edited.pono,0 ))"}));
    // The group is versioned once, and its revision records the profile's own rules.
    EXPECT_EQ(rows(QStringLiteral("select tflno, revi from zqmap110 order by tflno, revi")),
              (QStringList{"400|1", "400|2", "401|1", "401|2"}));
    // Revision 2 holds the rules after the apply. For pono that is the B61A text made from 1; the
    // development copy's edited.pono does not appear.
    EXPECT_EQ(rows(QStringLiteral("select tflno, fdnm, mrul, csta from zqmap145 where revi = 2 and fdnm in "
                                  "('orno', 'pono') order by tflno, fdnm")),
              (QStringList{"400|orno|GetCode(\"KITM\" ,tdsls400.orno,9 )|C",
                           "401|orno|GetCode(\"KITM\" ,tdsls400.orno,9 )|C",
                           "401|pono|val(GetCode(\"KITM\" ,1,0 ))|C"}));
}

// A table that two different M-scripts of the profile list as a child (here one of them under
// the development VRC) has no group to version.
TEST_P(RecodeCommandTest, ATableOfTwoMScriptsIsRefusedInPlainWords)
{
    // Makes tdsls402 a second parent of tdsls401, which the fixture already lists under tdsls400.
    exec(QStringLiteral(
        "insert into zqmap170 values (2, 'DEV1', '01', 'CUS1', 'td', 'sls', '402', 'td', 'sls', "
        "'401')"));
    const QStringList before = dump();
    const HostRun run = recode({"--profile", "2", "--code", "KITM", "--domains", "tcpono", "--apply"});
    EXPECT_EQ(run.rc, 1);
    EXPECT_EQ(run.err,
              QStringLiteral("qorx recode: The table tdsls401 belongs to more than one M-script of "
                             "profile 2 (tdsls400, tdsls402), so it is not known which group to record "
                             "a revision of; no rule was changed\n"));
    EXPECT_EQ(dump(), before);
}

TEST(RecodeCommandHelp, TellsTheOptions)
{
    // Needs no repository, hence TEST without the fixture. Help is a success: exit code 0 and the
    // text on the normal output.
    const HostRun run = runQorx({QStringLiteral("recode"), QStringLiteral("--help")});
    EXPECT_EQ(run.rc, 0);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: qorx recode --profile N --code CODE")));
}

QORX_INSTANTIATE_REPOSITORY_TEST(RecodeCommandTest);

} // namespace
} // namespace qorx::test
