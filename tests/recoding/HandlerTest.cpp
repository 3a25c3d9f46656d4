// The stand-in migration-profile handler: what it copies, what it keeps, and that a failed copy
// leaves nothing behind.

#include "ComponentRegistry.h"
#include "QorxError.h"
#include "RecodingTestBase.h"
#include "db/ConnectionProperty.h"

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

class HandlerTest : public RecodingTest
{
protected:
    void SetUp() override
    {
        RecodingTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it must be
        // checked here before any SQL is run.
        if (IsSkipped() || HasFatalFailure())
            return;
        // tcibd001 of profile 2 moves to profile 1, with one rule left in profile 2.
        for (const char* t : {"zqmap120", "zqmap130", "zqmap140", "zqmap160"})
            exec(QStringLiteral("update %1 set mprf = 1, cust = 'STND' where tcpac = 'tc'")
                     .arg(QLatin1String(t)));
        // Gives the source header a login, so that the copy test can see that logn is left empty
        // in the target while the other columns are carried over.
        exec(QStringLiteral("update zqmap120 set logn = 'jdoe' where mprf = 1"));
        // The one row already in the target. Its text differs from what the source can supply,
        // which shows whether a copy overwrites it.
        addRule(fx::CustomerProfile, fx::Customer, QStringLiteral("tcibd001"), 1, QStringLiteral("dsca"),
                QStringLiteral("own.dsca"));
    }

public:
    // A handler created by its class name, on a connection of its own.
    bool copy(int source, const QString& table, const QString& related = {}, bool mscript = false)
    {
        auto handler =
            ComponentRegistry::instance().create(QStringLiteral("Qorx20HandleMigProf.QorxHandleMigProf"));
        // Only a failure to connect is turned into false here; number then keeps its earlier
        // value. A QorxError thrown by the copy call itself would leave this method and fail the
        // test.
        try {
            late::call(handler.get(), QStringLiteral("SetConnection"), {repoString()});
        } catch (const QorxError& e) {
            reason = e.description();
            return false;
        }
        // The target is fixed as profile 2 with its triple B61A, 01, CUS1. The table name is cut
        // into package, module and number: "tcibd001" becomes "tc", "ibd" and "001".
        const bool done = late::call(handler.get(), QStringLiteral("CopyMappingObject"),
                                     {source, 2, "B61A", "01", "CUS1", table.left(2), table.mid(2, 3),
                                      table.mid(5), "Recoder", "c:\\zelk11\\data", related, mscript})
                              .toBool();
        // Both are read after success as well as failure, so they describe the latest call that
        // got a connection.
        reason = late::property(handler.get(), QStringLiteral("ErrDescription")).toString();
        number = late::property(handler.get(), QStringLiteral("ErrorNumber")).toDouble();
        return done;
    }
    QString reason;
    double number = 0;
};

TEST_P(HandlerTest, CopiesTheObjectKeepingTheRowsThereAlready)
{
    ASSERT_TRUE(copy(1, QStringLiteral("tcibd001"))) << reason.toStdString();
    // The rule for dsca was in profile 2 before the copy and stays own.dsca; the other four come
    // from profile 1 with line breaks and tabs unchanged.
    EXPECT_EQ(
        rows(QStringLiteral("select fdnm, mrul from zqmap140 where mprf = 2 and tcpac = 'tc' order by fdnm")),
        (QStringList{"dsca|own.dsca", "item|tcibd001.item", "kitm|tckitm.purchased",
                     "pric(1)|tcibd001.pric(1)",
                     "pric(2)|if tcibd001.pric(2) > 0 then\r\n\tvar.pric(2) = tcibd001.pric(2)\r\nendif"}));
    // The copy is nobody's check-out; everything else of the header is the source's.
    EXPECT_EQ(rows(QStringLiteral("select cust, prtx, stat, vari, stbl, comt, isms, logn from zqmap120 where "
                                  "tcpac = 'tc' order by mprf")),
              (QStringList{"STND|migrate tcibd001\r\ndump 1|M|long i~^~string s(10)|tcibd001|Items|0|jdoe",
                           "CUS1|migrate tcibd001\r\ndump 1|M|long i~^~string s(10)|tcibd001|Items|0|"}));
    EXPECT_EQ(
        rows(QStringLiteral("select icod, qury from zqmap130 where mprf = 2 and tcpac = 'tc' order by icod")),
        (QStringList{"D|\ti = i + 1", "S|select tcibd001.*\r\nfrom tcibd001", "X|message(\"done\")"}));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap160 where mprf = 2 and tcpac = 'tc'")),
              QStringList{"1"});
    // Once more: nothing is added.
    const QStringList once = dump();
    // Every row is now in the target, so a second copy must succeed and leave the whole dump as it
    // was.
    ASSERT_TRUE(copy(1, QStringLiteral("tcibd001")));
    EXPECT_EQ(dump(), once);
}

TEST_P(HandlerTest, RefusesAnUnknownSourceProfileAndWritesNothing)
{
    const QStringList before = dump();
    EXPECT_FALSE(copy(9, QStringLiteral("tcibd001")));
    EXPECT_EQ(reason, QStringLiteral("Migration profile 9 does not exist"));
    EXPECT_EQ(dump(), before);
}

TEST_P(HandlerTest, ASourceProfileAbove16BitsIsAnOverflow)
{
    // 40000 is above 32767, the largest signed 16-bit value, so the call fails with the overflow
    // number.
    EXPECT_FALSE(copy(40000, QStringLiteral("tcibd001")));
    EXPECT_EQ(number, double(err::Overflow));
}

TEST_P(HandlerTest, AnMScriptNeedsItsRelatedTables)
{
    // The related tables are passed as an empty string while the M-script flag is set.
    EXPECT_FALSE(copy(1, QStringLiteral("tdsls400"), QString(), true));
    EXPECT_EQ(reason, QStringLiteral("An M-script needs its related tables"));
}

// Works in two passes: a successful copy counts its statements, then the copy is repeated with
// each of those statements failing in turn, and the data must be the same after each run.
TEST_P(HandlerTest, ACopyFailingAnywhereWritesNothing)
{
    const QStringList before = dump();
    quint64 n = 0;
    {
        StatementFaults count;
        // copy() opens a connection of its own, so the counter must also cover connections made
        // after it.
        count.coverNewConnections();
        ASSERT_TRUE(copy(1, QStringLiteral("tcibd001")));
        // The count is taken inside the block, so the deletes that follow are not part of it.
        n = count.count();
    }
    exec(QStringLiteral("delete from zqmap120 where mprf = 2 and tcpac = 'tc'"));
    exec(QStringLiteral("delete from zqmap130 where mprf = 2 and tcpac = 'tc'"));
    // The rule for dsca was there before the copy, so it is spared; the other tables held nothing
    // of package tc in profile 2.
    exec(QStringLiteral("delete from zqmap140 where mprf = 2 and tcpac = 'tc' and fdnm <> 'dsca'"));
    exec(QStringLiteral("delete from zqmap160 where mprf = 2 and tcpac = 'tc'"));
    // Later runs are compared with this state, so the test stops here if the cleanup did not
    // restore it.
    ASSERT_EQ(dump(), before);
    // Statements are counted from 1. If the copy took 3, it would be run three times, failing at
    // the first, second and third. Each run can start from the same data because the one before
    // must have left none behind.
    for (quint64 k = 1; k <= n; ++k) {
        StatementFaults fault(k);
        fault.coverNewConnections();
        EXPECT_FALSE(copy(1, QStringLiteral("tcibd001"))) << "statement " << k;
        EXPECT_EQ(dump(), before) << "statement " << k;
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(HandlerTest);

} // namespace
} // namespace qorx::test
