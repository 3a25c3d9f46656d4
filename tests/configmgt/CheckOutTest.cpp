/*
 * Checks an object out and compares the repository afterwards with literal rows, read back with
 * their columns joined by "|". Standard rows lie under version B61A and the development copy under
 * DEV1, so the version in a query's condition decides which side a test looks at. Successful
 * check-outs are judged by the copied rows and by the lock on the standard header. Refused ones
 * are judged by the message and by a dump of the tables, which has to be taken after the
 * preparation and before the call.
 */
#include "ScmTestBase.h"

#include "StatementFaults.h"

#include <functional>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

class CheckOutTest : public ScmTest
{
};

// Both conditions begin with a blank because they are appended straight to a select. They differ
// in the version alone, so the same query can be put to the copy and to its source.
const QString kDevItems =
    QStringLiteral(" where mprf = 2 and vers = 'DEV1' and tcpac = 'tc' and tflno = '001'");
const QString kStdItems =
    QStringLiteral(" where mprf = 2 and vers = 'B61A' and tcpac = 'tc' and tflno = '001'");

TEST_P(CheckOutTest, CopiesTheStandardRowsIntoTheDevelopmentVrcAndLocksThem)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001"))) << scm().errDescription().toStdString();
    // The copy has stat C and the user in logn. Its ldat of 12/14/2026 is the source's own date: a
    // check-out that has to fill in the time writes 12/13/2024 3:04:05 PM, as the next test shows.
    EXPECT_EQ(
        rows(QStringLiteral("select vers, rele, cust, prtx, stat, lusr, ldat, vari, stbl, comt, txtn, isms, "
                            "logn from zqmap120") +
             kDevItems),
        QStringList{QStringLiteral("DEV1|01|CUS1|migrate tcibd001\r\ndump 1|C|admin|12/14/2026 9:00:00 AM|"
                                   "long i~^~string s(10)|tcibd001|Items|<null>|0|admin")});
    // The lock on the source is its header's stat M together with the holder's name; the copy has
    // C there.
    EXPECT_EQ(rows(QStringLiteral("select stat, logn from zqmap120") + kStdItems), QStringList{"M|admin"});
    // An empty txtn (D and X) and a NULL one (S) have to stay distinct in the copy: the first
    // prints as nothing, the second as <null>.
    EXPECT_EQ(rows(QStringLiteral("select icod, qury, txtn from zqmap130") + kDevItems +
                   QStringLiteral(" order by icod")),
              (QStringList{"D|\ti = i + 1|", "S|select tcibd001.*\r\nfrom tcibd001|<null>",
                           "X|message(\"done\")|"}));
    // The type of pric(2) is 1 and that of the other fields 0, so a copy that wrote one fixed type
    // would be noticed.
    EXPECT_EQ(rows(QStringLiteral("select dnum, fdnm, type, stat from zqmap140") + kDevItems +
                   QStringLiteral(" order by fdnm")),
              (QStringList{"1|dsca|0|A", "1|item|0|A", "1|kitm|0|A", "1|pric(1)|0|A", "1|pric(2)|1|A"}));
    EXPECT_EQ(rows(QStringLiteral("select func from zqmap160") + kDevItems),
              QStringList{QStringLiteral("function extern long calc()\r\n{\r\n\treturn(0)\r\n}")});
    // Nothing is written to the revisions.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap110")), QStringList{"0"});
}

TEST_P(CheckOutTest, EmptyTextsAreLeftOutAndAMissingLastChangeTimeBecomesNow)
{
    exec(QStringLiteral("update zqmap120 set ldat = null") + kStdItems);
    // This update and the two below name no version. They run before the check-out, so the rows
    // they empty are the ones it is about to read.
    exec(QStringLiteral("update zqmap130 set qury = '' where icod = 'X'"));
    exec(QStringLiteral("update zqmap140 set mrul = '' where fdnm = 'kitm'"));
    exec(QStringLiteral("update zqmap160 set func = ''"));
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    // The time can be expected as a literal because the clock that the component reads stands
    // still during the test.
    EXPECT_EQ(rows(QStringLiteral("select ldat from zqmap120") + kDevItems),
              QStringList{"12/13/2024 3:04:05 PM"});
    // Of the sections D, S and X, the one with the empty text gets no row at all in the copy.
    EXPECT_EQ(
        rows(QStringLiteral("select icod from zqmap130") + kDevItems + QStringLiteral(" order by icod")),
        (QStringList{"D", "S"}));
    // Five fields less the emptied kitm leave four.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap140") + kDevItems), QStringList{"4"});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap160") + kDevItems), QStringList{"0"});
}

TEST_P(CheckOutTest, AnObjectWithoutHeaderGetsOneEmptyDevelopmentHeader)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd002")));
    // The query names no version on purpose: a single row also proves that no standard header was
    // created to carry the lock.
    EXPECT_EQ(rows(QStringLiteral(
                  "select vers, tcpac, tcmod, tflno, prtx, stat, lusr, ldat, vari, stbl, comt, txtn, "
                  "isms, logn from zqmap120 where tflno = '002'")),
              QStringList{"DEV1|tc|ibd|002|<null>|C|<null>|12/13/2024 3:04:05 PM||||<null>|0|admin"});
}

TEST_P(CheckOutTest, AnMScriptCopiesEveryListedTableWithItsStructure)
{
    // After the user come the revision, the member tables and the M-script flag. Check_Out itself
    // takes the revision last. Revision 0 copies the standard rows, and the list names tdsls400
    // itself besides its other member.
    ASSERT_TRUE(checkOut(QStringLiteral("tdsls400"), QStringLiteral("admin"), 0,
                         QStringLiteral("tdsls400,tdsls401"), true));
    // Each member table gets a header of its own with isms 1, where a plain check-out stores 0.
    EXPECT_EQ(rows(QStringLiteral(
                  "select tflno, stat, logn, isms from zqmap120 where vers = 'DEV1' order by tflno")),
              (QStringList{"400|C|admin|1", "401|C|admin|1"}));
    EXPECT_EQ(rows(QStringLiteral(
                  "select logn from zqmap120 where vers = 'B61A' and tcmod = 'sls' order by tflno")),
              (QStringList{"admin", "admin"}));
    EXPECT_EQ(
        rows(QStringLiteral("select tflno, fdnm from zqmap140 where vers = 'DEV1' order by tflno, fdnm")),
        (QStringList{"400|odat", "400|orno", "401|orno", "401|pono"}));
    // The links are copied too, including the one from table 400 to itself.
    EXPECT_EQ(rows(QStringLiteral("select bflno, cflno from zqmap170 where vers = 'DEV1' order by cflno")),
              (QStringList{"400|400", "400|401"}));
}

TEST_P(CheckOutTest, AnMScriptWithoutMemberTablesIsAnInvalidCall)
{
    EXPECT_FALSE(checkOut(QStringLiteral("tdsls400"), QStringLiteral("admin"), 0, QString(), true));
    // Unlike the refusals further down, which leave the error number at 0, a wrong call sets it.
    EXPECT_EQ(scm().errorNumber(), 5);
    EXPECT_TRUE(scm().errDescription().contains(QStringLiteral("no member tables")));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap120 where vers = 'DEV1'")), QStringList{"0"});
}

// Texts are bound, never spliced into statements: quotes, semicolons and comment marks are
// stored as they stand.
TEST_P(CheckOutTest, TextsWithQuotesAndCommentMarksAreCopiedVerbatim)
{
    // Pasted into a statement, the first apostrophe would end the literal early, and the later
    // part could drop the very table that is read back below.
    const QString rule = QStringLiteral("it's; -- not a comment'); drop table zqmap140; --");
    exec(QStringLiteral("update zqmap140 set mrul = ? where fdnm = 'item'"), {rule});
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001"), QStringLiteral("o'brien")));
    EXPECT_EQ(
        rows(QStringLiteral("select mrul from zqmap140") + kDevItems + QStringLiteral(" and fdnm = 'item'")),
        QStringList{rule});
    EXPECT_EQ(rows(QStringLiteral("select logn from zqmap120") + kDevItems), QStringList{"o'brien"});
}

// A refusal changes nothing and leaves ErrorNumber alone; the refusals are tested in this order.
TEST_P(CheckOutTest, RefusalsGiveTheirMessageAndChangeNothing)
{
    struct Case
    {
        const char* name;
        // Brings about the state that causes the refusal; left empty where the arguments alone do
        // so.
        std::function<void(CheckOutTest&)> before;
        int profile;
        const char* object;
        const char* user;
        int revision;
        QString message;
    };
    // AlreadyByYou and ByAnotherUser share one preparation, a check-out by admin; only the asking
    // user differs, and with him the message.
    const Case cases[] = {
        {"BlankUser", {}, 2, "tcibd001", "   ", 0, QStringLiteral("User name should not be blank")},
        {"NoDevelopmentVrc",
         {},
         1,
         "tcibd001",
         "admin",
         0,
         QStringLiteral("Developement VRC doesnot exist.")},
        {"AlreadyByYou", [](CheckOutTest& t) { ASSERT_TRUE(t.checkOut(QStringLiteral("tcibd001"))); }, 2,
         "tcibd001", "admin", 0, QStringLiteral("Script has already been checked out by you.")},
        {"ByAnotherUser", [](CheckOutTest& t) { ASSERT_TRUE(t.checkOut(QStringLiteral("tcibd001"))); }, 2,
         "tcibd001", "jdoe", 0, QStringLiteral("Component has been checked out by :  Administrator.")},
        // Holders are stored in lower case: the same user in capitals is told that he holds it.
        {"OwnNameInCapitals", [](CheckOutTest& t) { ASSERT_TRUE(t.checkOut(QStringLiteral("tcibd001"))); }, 2,
         "tcibd001", "ADMIN", 0, QStringLiteral("Component has been checked out by :  Administrator.")},
        {"HolderDeleted",
         [](CheckOutTest& t) {
             // A check-out by ghost succeeds. The refusal that follows has to name the holder and
             // finds no such user.
             ASSERT_TRUE(t.checkOut(QStringLiteral("tcibd001"), QStringLiteral("ghost")));
         },
         2, "tcibd001", "admin", 0,
         QStringLiteral("The user who checked out the component has been deleted.")},
        {"RevisionWithoutInformation",
         {},
         2,
         "tcibd001",
         "admin",
         3,
         QStringLiteral("Standard VRC info for this revision does not exist !")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the DEV1 rows of the case before are removed; the standard header may still have
        // stat M and a holder. The next preparation can check out all the same, so it is the
        // development row that blocks a check-out.
        exec(QStringLiteral("delete from zqmap120 where vers = 'DEV1'"));
        exec(QStringLiteral("delete from zqmap140 where vers = 'DEV1'"));
        exec(QStringLiteral("delete from zqmap130 where vers = 'DEV1'"));
        exec(QStringLiteral("delete from zqmap160 where vers = 'DEV1'"));
        if (c.before)
            c.before(*this);
        // Taken after the preparation, so that its rows belong to the state that must not change.
        const QStringList before = dump();
        StatementFaults count;
        // Has to come before newComponent(), since only connections opened from here on are
        // counted. The fresh component also has no error left over from the preparation.
        count.coverNewConnections();
        auto component = newComponent();
        auto* s = qobject_cast<scm::QorxSConfigMgt*>(component.get());
        // The name is cut into two, three and the remaining characters: "tcibd001" gives tc, ibd
        // and 001.
        const QString object = QString::fromLatin1(c.object);
        EXPECT_FALSE(s->Check_Out(c.profile, fx::Version, fx::Release,
                                  c.profile == 1 ? fx::StandardCustomer : fx::Customer, object.left(2),
                                  object.mid(2, 3), object.mid(5), QString::fromLatin1(c.user), QString(),
                                  false, c.revision));
        EXPECT_EQ(s->errDescription(), c.message);
        EXPECT_EQ(s->errorNumber(), 0);
        EXPECT_EQ(dump(), before);
        // The other refusals depend on what the tables hold, so a count of zero is demanded of
        // this one alone.
        if (QLatin1String(c.name) == QLatin1String("BlankUser")) {
            EXPECT_EQ(count.count(), 0U) << "a blank user is refused without a statement";
        }
    }
}

// A revision of an M-script brings its own member list; a member that now belongs to another
// M-script stops it.
TEST_P(CheckOutTest, AnMScriptRevisionTakesItsMembersFromTheRevision)
{
    const QString members = QStringLiteral("tdsls400,tdsls401");
    ASSERT_TRUE(checkOut(QStringLiteral("tdsls400"), QStringLiteral("admin"), 0, members, true));
    ASSERT_TRUE(
        checkIn(QStringLiteral("tdsls400"), QStringLiteral("admin"), QStringLiteral("r"), members, true));
    // The first check-in left revisions 1 and 2, so 2 can be asked for. The list passed here names
    // only tdsls400, yet the rows below also hold 401, which can only come from the revision.
    ASSERT_TRUE(
        checkOut(QStringLiteral("tdsls400"), QStringLiteral("admin"), 2, QStringLiteral("tdsls400"), true))
        << scm().errDescription().toStdString();
    EXPECT_EQ(
        rows(QStringLiteral("select tflno, lusr, ldat from zqmap120 where vers = 'DEV1' order by tflno")),
        (QStringList{"400|admin|12/13/2024 3:04:05 PM", "401|admin|12/13/2024 3:04:05 PM"}));
    EXPECT_EQ(rows(QStringLiteral("select bflno, cflno from zqmap170 where vers = 'DEV1' order by cflno")),
              (QStringList{"400|400", "400|401"}));
    // Removes the development copy, so that the refusal below cannot be the one for an object
    // already checked out.
    ASSERT_TRUE(undo(QStringLiteral("tdsls400"), QStringLiteral("admin"), members, true));

    // Moves child 401 from M-script tdsls400 to tcibd001 in the current links. The revision still
    // lists it under tdsls400, and that conflict is what the same call now runs into.
    exec(QStringLiteral("update zqmap170 set bpac = 'tc', bmod = 'ibd', bflno = '001' where cflno = '401'"));
    const QStringList before = dump();
    EXPECT_FALSE(
        checkOut(QStringLiteral("tdsls400"), QStringLiteral("admin"), 2, QStringLiteral("tdsls400"), true));
    EXPECT_EQ(scm().errDescription(),
              QStringLiteral("Some Childs are part of another M-Script. Cannot Checkout"));
    EXPECT_EQ(dump(), before);
}

QORX_INSTANTIATE_REPOSITORY_TEST(CheckOutTest);

} // namespace
} // namespace qorx::test
