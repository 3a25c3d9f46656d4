/*
 * Tests how a checked-out mapping object is checked in again, by comparing database rows before
 * and after. A typical test checks out tcibd001, which gives a development copy under DEV1, edits
 * that copy with plain SQL, checks it in and reads the standard rows under B61A and the revision
 * tables. Other tests cover revision numbering, M-scripts with several tables, refusals and an
 * engine error in the middle of the work. Those on failure take a dump after the check-out and
 * expect it unchanged, so that any row a failed check-in leaves behind shows up.
 */
#include "ScmTestBase.h"

#include "QorxError.h"
#include "db/Database.h"

#include <functional>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

// Adds to the shared fixture a snapshot of the standard object and one fixed set of edits, so that
// several tests can work from the same change.
class CheckInTest : public ScmTest
{
protected:
    // The standard rows of tcibd001 as the mapping-object reader sees them (times left out).
    QStringList standardItems()
    {
        // Limited to B61A, so the development copy never enters the snapshot. The header part
        // includes logn, so two snapshots match only if the lock is in the same state in both.
        const QString where =
            QStringLiteral(" where mprf = 2 and vers = 'B61A' and tcpac = 'tc' and tflno = '001'");
        return rows(QStringLiteral("select prtx, stat, vari, stbl, comt, txtn, isms, logn from zqmap120") +
                    where) +
               rows(QStringLiteral("select icod, qury, txtn from zqmap130") + where +
                    QStringLiteral(" order by icod")) +
               rows(QStringLiteral("select dnum, fdnm, mrul, type, stat, txtn from zqmap140") + where +
                    QStringLiteral(" order by dnum, fdnm")) +
               rows(QStringLiteral("select func from zqmap160") + where);
    }
    // Makes one change of each kind to the rules: item is changed, kitm removed and cdat added.
    // The function now returns 1 instead of 0, while header and queries stay as they are, so that
    // a check-in has both changed and unchanged parts to record. Call it only after a check-out,
    // as it edits the DEV1 rows.
    void editDevelopmentCopy()
    {
        const QString dev = QStringLiteral(" where vers = 'DEV1' and tcpac = 'tc' and tflno = '001'");
        exec(QStringLiteral("update zqmap140 set mrul = 'upper$(tcibd001.item)'") + dev +
             QStringLiteral(" and fdnm = 'item'"));
        exec(QStringLiteral("delete from zqmap140") + dev + QStringLiteral(" and fdnm = 'kitm'"));
        exec(QStringLiteral(
            "insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, type, "
            "stat) values (2, 'DEV1', '01', 'CUS1', 'tc', 'ibd', '001', 1, 'cdat', 'date.num()', 0, 'A')"));
        exec(QStringLiteral(
                 "update zqmap160 set func = 'function extern long calc()\r\n{\r\n\treturn(1)\r\n}'") +
             dev);
    }
};

// One check-in of an object without history writes two revisions: 1 holds the standard object as
// it was, 2 the state checked in.
TEST_P(CheckInTest, FirstCheckInWritesTheCompleteRevisionThenTheDelta)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    editDevelopmentCopy();
    ASSERT_TRUE(checkIn(QStringLiteral("tcibd001"))) << scm().errDescription().toStdString();

    // Only revision 2 carries the reason given at check-in; revision 1 gets a generated text with
    // the time.
    EXPECT_EQ(
        rows(QStringLiteral("select revi, vers, rinf, isid, sdat, logn, pexp from zqmap110 order by revi")),
        (QStringList{"1|B61A|Initial Object, Created as No Previous Revisions Exist on 12/13/2024 3:04:05 PM|"
                     "ISS-1|2024-12-13|admin|0",
                     "2|B61A|rules reviewed|ISS-1|2024-12-13|admin|0"}));
    // In revision 1 every rule is marked C. In revision 2 the new cdat, the changed item and the
    // removed kitm are C, the other three U. The removed kitm still has a row, with rule and
    // status emptied, which is how a later reader can tell that it was deleted.
    EXPECT_EQ(
        rows(QStringLiteral(
            "select revi, fdnm, mrul, type, stat, csta, logn from zqmap145 order by revi, fdnm")),
        (QStringList{
            "1|dsca|tcibd001.dsca|0|A|C|admin", "1|item|tcibd001.item|0|A|C|admin",
            "1|kitm|tckitm.purchased|0|A|C|admin", "1|pric(1)|tcibd001.pric(1)|0|A|C|admin",
            "1|pric(2)|if tcibd001.pric(2) > 0 then\r\n\tvar.pric(2) = tcibd001.pric(2)\r\nendif|1|A|C|admin",
            "2|cdat|date.num()|0|A|C|admin", "2|dsca|tcibd001.dsca|0|A|U|admin",
            "2|item|upper$(tcibd001.item)|0|A|C|admin", "2|kitm||0||C|admin",
            "2|pric(1)|tcibd001.pric(1)|0|A|U|admin",
            "2|pric(2)|if tcibd001.pric(2) > 0 then\r\n\tvar.pric(2) = "
            "tcibd001.pric(2)\r\nendif|1|A|U|admin"}));
    // The edits did not touch the queries, so all three go from C to U.
    EXPECT_EQ(rows(QStringLiteral("select revi, icod, csta from zqmap135 order by revi, icod")),
              (QStringList{"1|D|C", "1|S|C", "1|X|C", "2|D|U", "2|S|U", "2|X|U"}));
    EXPECT_EQ(rows(QStringLiteral("select revi, csta, func from zqmap165 order by revi")),
              (QStringList{"1|C|function extern long calc()\r\n{\r\n\treturn(0)\r\n}",
                           "2|C|function extern long calc()\r\n{\r\n\treturn(1)\r\n}"}));
    // The first revision keeps the comment too.
    EXPECT_EQ(rows(QStringLiteral("select revi, csta, comt, isms, logn from zqmap125 order by revi")),
              (QStringList{"1|C|Items|0|admin", "2|U|Items|0|admin"}));
    // Revisions carry the profile's VRC only; the development copy is gone and the lock released.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap110 where vers = 'DEV1'")), QStringList{"0"});
    for (const char* t : {"zqmap120", "zqmap130", "zqmap140", "zqmap160", "zqmap170"})
        EXPECT_EQ(rows(QStringLiteral("select count(*) from %1 where vers = 'DEV1'").arg(QLatin1String(t))),
                  QStringList{"0"})
            << t;
    // The empty logn at the end shows the released lock, while lusr and ldat keep who checked in
    // and when.
    EXPECT_EQ(rows(QStringLiteral(
                  "select stat, lusr, ldat, logn from zqmap120 where vers = 'B61A' and tflno = '001'")),
              QStringList{"M|admin|12/13/2024 3:04:05 PM|"});
    // Three fields are asked for and two come back: the removal of kitm has reached the standard
    // rows.
    EXPECT_EQ(rows(QStringLiteral("select fdnm, mrul from zqmap140 where vers = 'B61A' and tflno = '001' and "
                                  "fdnm in ('cdat', 'item', 'kitm') order by fdnm")),
              (QStringList{"cdat|date.num()", "item|upper$(tcibd001.item)"}));
}

TEST_P(CheckInTest, ACheckInWithoutChangesRecordsEveryPartAsUnchanged)
{
    // The first round writes revisions 1 and 2 and the second only revision 3, as a history exists
    // by then.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
        ASSERT_TRUE(checkIn(QStringLiteral("tcibd001"))) << scm().errDescription().toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("select revi from zqmap110 order by revi")), (QStringList{"1", "2", "3"}));
    // A single distinct value U proves that no part of revision 3 was marked as changed, whichever
    // table it is in.
    for (const char* t : {"zqmap125", "zqmap135", "zqmap145", "zqmap165"})
        EXPECT_EQ(rows(QStringLiteral("select distinct csta from %1 where revi = 3").arg(QLatin1String(t))),
                  QStringList{"U"})
            << t;
    // Unchanged rules are stored again and not left out, so all five appear in revision 3.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap145 where revi = 3")), QStringList{"5"});
}

TEST_P(CheckInTest, TheNextRevisionFollowsTheHighestRecorded)
{
    // Leaves a gap between 3 and 7. The check-in must take 7 + 1 = 8 and neither fill the gap nor
    // count the rows, which would give 3.
    for (int revi : {3, 7})
        exec(QStringLiteral("insert into zqmap110 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi) values "
                            "(2, 'B61A', '01', 'CUS1', 'tc', 'ibd', '001', ?)"),
             {revi});
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    ASSERT_TRUE(checkIn(QStringLiteral("tcibd001")));
    // The seeded revisions have no rules, so 8 alone also shows that no complete first revision
    // was added to an object that already has a history.
    EXPECT_EQ(rows(QStringLiteral("select distinct revi from zqmap145")), QStringList{"8"});
    EXPECT_EQ(rows(QStringLiteral("select revi from zqmap110 order by revi")), (QStringList{"3", "7", "8"}));
}

// The tables of an M-script move on together: with 3 revisions on tdsls400 and 5 on tdsls401, both
// get 6, the highest plus one.
TEST_P(CheckInTest, AnMScriptsTablesShareOneNumberAndForgetTheirOrdinaryRevisions)
{
    const QString info =
        QStringLiteral("insert into zqmap110 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi) "
                       "values (2, 'B61A', '01', 'CUS1', 'td', 'sls', ?, ?)");
    const QString header =
        QStringLiteral("insert into zqmap125 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi, "
                       "isms) values (2, 'B61A', '01', 'CUS1', 'td', 'sls', ?, ?, ?)");
    for (int revi = 1; revi <= 3; ++revi) {
        exec(info, {"400", revi});
        exec(header, {"400", revi, 1});
    }
    for (int revi = 1; revi <= 5; ++revi) {
        exec(info, {"401", revi});
        exec(header, {"401", revi, 1});
    }
    // Revision 9 of tdsls401 was written while it was an ordinary object.
    exec(info, {"401", 9});
    // The 0 in isms marks this revision as an ordinary one. If it counted, the shared number would
    // be 10 and not 6.
    exec(header, {"401", 9, 0});
    ASSERT_TRUE(checkOut(QStringLiteral("tdsls400"), QStringLiteral("admin"), 0,
                         QStringLiteral("tdsls400,tdsls401"), true));
    // The check-in names the other table than the check-out did and passes no list, yet both
    // tables must be found and given the new revision.
    ASSERT_TRUE(checkIn(QStringLiteral("tdsls401"), QStringLiteral("admin"), QStringLiteral("orders"),
                        QString(), true))
        << scm().errDescription().toStdString();
    // Selecting above 5 covers two things at once: both tables have a 6, and revision 9 is gone
    // from the revision list.
    EXPECT_EQ(rows(QStringLiteral("select tflno, revi from zqmap110 where revi > 5 order by tflno")),
              (QStringList{"400|6", "401|6"}));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap125 where revi = 9")), QStringList{"0"});
    EXPECT_EQ(rows(QStringLiteral("select cflno, csta, logn from zqmap175 where revi = 6 order by cflno")),
              (QStringList{"400|U|admin", "401|U|admin"}));
}

// A refusal is an expected answer and not an engine error: Check_In returns false with a message,
// the error number stays 0 and no row changes.
TEST_P(CheckInTest, RefusalsGiveTheirMessageAndChangeNothing)
{
    // One refusal: who holds the object, who tries to check it in, under which profile, and the
    // message expected.
    struct Case
    {
        const char* name;
        const char* checkedOutBy; // nullptr: not checked out
        const char* user;
        int profile;
        QString message;
    };
    const Case cases[] = {
        {"NotCheckedOut", nullptr, "admin", 2, QStringLiteral("Component has not been checked out.")},
        {"AnotherHolder", "admin", "jdoe", 2,
         QStringLiteral("Component has been checked out by : Administrator.")},
        {"HolderInOtherCase", "admin", "Admin", 2,
         QStringLiteral("Component has been checked out by : Administrator.")},
        {"HolderDeleted", "ghost", "admin", 2,
         QStringLiteral("The user who checked out the component has been deleted.")},
        {"NoDevelopmentVrc", nullptr, "admin", 1, QStringLiteral("Development VRC does not exists.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.checkedOutBy) {
            ASSERT_TRUE(checkOut(QStringLiteral("tcibd001"), QString::fromLatin1(c.checkedOutBy)));
        }
        // Taken after the check-out, so the comparison covers Check_In alone and not the rows the
        // check-out wrote.
        const QStringList before = dump();
        EXPECT_FALSE(scm().Check_In(
            c.profile, fx::Version, fx::Release, c.profile == 1 ? fx::StandardCustomer : fx::Customer,
            QStringLiteral("tc"), QStringLiteral("ibd"), QStringLiteral("001"), QString::fromLatin1(c.user),
            QStringLiteral("x"), QStringLiteral("y"), QString(), false));
        EXPECT_EQ(scm().errDescription(), c.message);
        EXPECT_EQ(scm().errorNumber(), 0);
        EXPECT_EQ(dump(), before);
        // Gives the lock back in the holder's name, so that the next case starts with the object
        // not checked out.
        if (c.checkedOutBy) {
            ASSERT_TRUE(undo(QStringLiteral("tcibd001"), QString::fromLatin1(c.checkedOutBy)));
        }
    }
}

TEST_P(CheckInTest, AnEngineErrorReadingNoMapRulesAsksForProperRules)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    const QStringList before = dump();
    // Makes the first insert into zqmap145 fail, which stands for a database error in the middle
    // of a check-in.
    db::Connection::setStatementHookOfNewConnections([](const QString& sql) {
        if (sql.startsWith(QLatin1String("insert into zqmap145")))
            throw QorxError(db::DatabaseError, QStringLiteral("trigger"), QStringLiteral("No Map Rules"));
    });
    auto component = newComponent();
    // The hook applies to new connections, so it is set just while the component is made and
    // removed at once; otherwise connections opened later would fail too.
    db::Connection::setStatementHookOfNewConnections({});
    auto* s = qobject_cast<scm::QorxSConfigMgt*>(component.get());
    EXPECT_FALSE(s->Check_In(fx::CustomerProfile, fx::Version, fx::Release, fx::Customer,
                             QStringLiteral("tc"), QStringLiteral("ibd"), QStringLiteral("001"),
                             QStringLiteral("admin"), QString(), QString(), QString(), false));
    // The engine's text "No Map Rules" is replaced by advice to the user, but the error number
    // stays the database one, unlike the 0 of a refusal.
    EXPECT_EQ(s->errDescription(),
              QStringLiteral("Proper mapping rules are not defined. Define Map Rules and then check in."));
    EXPECT_EQ(s->errorNumber(), db::DatabaseError);
    // Nothing written before the failing insert may remain, so the check-in has to be undone as a
    // whole.
    EXPECT_EQ(dump(), before);
}

// Every revision stores the whole object (a "U" row for each unchanged part, removed parts
// emptied), so checking revision k out and in again gives back the standard rows of revision k.
TEST_P(CheckInTest, RevisionKCheckedOutAndInAgainGivesItsStandardRows)
{
    // The empty first entry fills index 0, so that atRevision[k] is revision k.
    QList<QStringList> atRevision{QStringList()}; // index = revision
    atRevision << standardItems();                // revision 1: the object before its first check-in
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    editDevelopmentCopy();
    ASSERT_TRUE(checkIn(QStringLiteral("tcibd001")));
    atRevision << standardItems(); // revision 2
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    // Revision 3 loses the function and changes a query and the header, parts that revision 2 left
    // alone. Together the two edits touch each kind of part the snapshot reads.
    exec(QStringLiteral("delete from zqmap160 where vers = 'DEV1'"));
    exec(QStringLiteral(
        "update zqmap130 set qury = 'select tcibd001.item from tcibd001' where vers = 'DEV1' and "
        "icod = 'S'"));
    exec(QStringLiteral("update zqmap120 set prtx = 'migrate tcibd001', comt = '' where vers = 'DEV1'"));
    ASSERT_TRUE(checkIn(QStringLiteral("tcibd001")));
    atRevision << standardItems(); // revision 3
    // Ten rows: one header, three queries, five rules and one function. The checks that follow
    // make sure the three states differ, since equal ones would let the loop pass without
    // restoring anything.
    ASSERT_EQ(atRevision[1].size(), 10);
    ASSERT_NE(atRevision[1], atRevision[2]);
    ASSERT_NE(atRevision[2], atRevision[3]);

    // Each round adds a revision of its own, 4 to 6, and leaves 1 to 3 in place for the later
    // rounds. Going back to 1 has to restore kitm and the function, and 3 has to drop the function
    // again.
    for (int k : {1, 2, 3}) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(checkOut(QStringLiteral("tcibd001"), QStringLiteral("admin"), k))
            << scm().errDescription().toStdString();
        ASSERT_TRUE(checkIn(QStringLiteral("tcibd001"))) << scm().errDescription().toStdString();
        EXPECT_EQ(standardItems(), atRevision[k]);
    }
}

// Both revisions hold the same content and both are marked C. The second is not marked U, although
// nothing differs from the first.
TEST_P(CheckInTest, ANewObjectsFirstRevisionIsItsDevelopmentCopy)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd002")));
    exec(QStringLiteral("update zqmap120 set prtx = 'migrate tcibd002', comt = 'New' where tflno = '002'"));
    exec(QStringLiteral(
        "insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, type, "
        "stat) values (2, 'DEV1', '01', 'CUS1', 'tc', 'ibd', '002', 1, 'item', 'x', 0, 'A')"));
    ASSERT_TRUE(checkIn(QStringLiteral("tcibd002"))) << scm().errDescription().toStdString();
    EXPECT_EQ(rows(QStringLiteral("select revi, vers, prtx, comt, csta from zqmap125 order by revi")),
              (QStringList{"1|B61A|migrate tcibd002|New|C", "2|B61A|migrate tcibd002|New|C"}));
    EXPECT_EQ(rows(QStringLiteral("select revi, vers, fdnm, csta from zqmap145 order by revi")),
              (QStringList{"1|B61A|item|C", "2|B61A|item|C"}));
    // A single row under B61A is left: the development copy has become the standard object, with
    // its lock released.
    EXPECT_EQ(rows(QStringLiteral("select vers, prtx, stat, logn from zqmap120 where tflno = '002'")),
              QStringList{"B61A|migrate tcibd002|M|"});
}

// An M-script whose table no structure row lists and whose caller lists none has nothing to
// check in: an invalid call, not a silent False.
TEST_P(CheckInTest, AnMScriptWithoutMemberTablesIsAnInvalidCall)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    const QStringList before = dump();
    EXPECT_FALSE(
        checkIn(QStringLiteral("tcibd001"), QStringLiteral("admin"), QStringLiteral("r"), QString(), true));
    // Error 5 sets this apart from the refusals, which leave the number at 0. The unchanged dump
    // shows that the object is still checked out.
    EXPECT_EQ(scm().errorNumber(), 5);
    EXPECT_EQ(dump(), before);
}

// The TEST_P bodies run only through an instantiation, so without this line none of the tests
// above would be executed.
QORX_INSTANTIATE_REPOSITORY_TEST(CheckInTest);

} // namespace
} // namespace qorx::test
