// An apply is one transaction: whichever of its statements fails, or whatever the engine itself
// refuses, every table holds what it held before. Two applies at once never give one revision
// number twice.

#include "Processes.h"
#include "QorxError.h"
#include "RecodingTestBase.h"
#include "RuleApplier.h"
#include "RuleGrid.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtCore/qtestsupport_core.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace qorx::test {
namespace {

using recoding::ApplyRow;
using recoding::RuleApplier;

class RecodingFaultsTest : public RecodingTest
{
public:
    // An ordinary object's first apply and an M-script group's, in one apply.
    std::vector<ApplyRow> applyRows()
    {
        chooseDomains({{"tc", "dsca"}, {"td", "orno"}, {"tc", "pono"}});
        return RuleApplier::rowsOf(fill());
    }
};

TEST_P(RecodingFaultsTest, AnApplyFailingAtAnyStatementChangesNothing)
{
    const std::vector<ApplyRow> rows = applyRows();
    const QStringList before = dump();
    quint64 n = 0;
    {
        StatementFaults count;
        count.coverNewConnections();
        RuleApplier(session).UpdateRules(rows);
        n = count.count();
    }
    ASSERT_NE(dump(), before);
    // Back to the state before, by the same kind of transaction as the apply.
    {
        db::WriteTransaction t(connection());
        for (const QString& table : kRecodingTables)
            exec(QStringLiteral("delete from ") + table);
        fixture::addMappingObjects(connection());
        t.commit();
    }
    ASSERT_EQ(dump(), before);
    for (quint64 k = 1; k <= n; ++k) {
        StatementFaults fault(k);
        fault.coverNewConnections();
        EXPECT_THROW(RuleApplier(session).UpdateRules(rows), QorxError) << "statement " << k << " of " << n;
        EXPECT_EQ(dump(), before) << "statement " << k << " of " << n;
    }
}

// An error of the engine, not one of ours, rolls the apply back the same way.
TEST_P(RecodingFaultsTest, ATriggerRefusingRevisionRowsLeavesEveryTableAsItWas)
{
    if (engine() == db::Engine::SQLite) {
        exec(QStringLiteral(
            "create trigger frozen before insert on zqmap145 begin select raise(abort, 'rules are "
            "frozen'); end"));
    } else {
        exec(QStringLiteral("create function frozen() returns trigger as $$ begin raise exception 'rules are "
                            "frozen'; end $$ language plpgsql"));
        exec(QStringLiteral(
            "create trigger frozen before insert on zqmap145 for each row execute function frozen()"));
    }
    const std::vector<ApplyRow> rows = applyRows();
    const QStringList before = dump();
    try {
        RuleApplier(session).UpdateRules(rows);
        FAIL() << "the apply went through";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), db::DatabaseError);
        EXPECT_TRUE(e.description().contains(QStringLiteral("rules are frozen")))
            << e.description().toStdString();
    }
    EXPECT_EQ(dump(), before);
}

// The first apply is paused inside its transaction, after its locks; the second one waits for it
// and then numbers its revision after the first one's.
TEST_P(RecodingFaultsTest, TwoAppliesAtOnceNeverShareARevisionNumber)
{
    std::mutex m;
    std::condition_variable cv;
    bool paused = false, released = false;
    std::atomic<bool> secondBegun{false};
    std::atomic<qint64> secondWriter{0};
    QString failures;
    std::mutex failuresMutex;
    const QString repo =
        engine() == db::Engine::PostgreSQL ? repoString() + QStringLiteral(";Pooling=false") : repoString();
    auto run = [&](std::function<void(const QString&)> hook, const QString& rule) {
        recoding::RecodingSession s = session;
        s.RepositoryConnString = repo;
        try {
            db::Connection::setStatementHookOfNewConnections(hook);
            auto c = db::Connection::open(repo);
            db::Connection::setStatementHookOfNewConnections({});
            RuleApplier(s).UpdateRules(*c, {{"tcibd001.dsca", "1", rule, "yes"}});
        } catch (const QorxError& e) {
            std::lock_guard<std::mutex> lock(failuresMutex);
            failures += e.description();
        }
    };
    std::thread first(
        run,
        [&](const QString& sql) {
            if (paused || !sql.startsWith(QStringLiteral("insert into zqmap110")))
                return;
            std::unique_lock<std::mutex> lock(m);
            paused = true;
            cv.notify_all();
            cv.wait(lock, [&] { return released; });
        },
        QStringLiteral("first"));
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return paused; }));
    }
    std::thread second(
        run,
        [&](const QString& sql) {
            secondBegun = true;
            if (sql == QLatin1String("BEGIN IMMEDIATE"))
                secondWriter = currentThread();
        },
        QStringLiteral("second"));
    QElapsedTimer waited;
    waited.start();
    while (!secondBegun && waited.elapsed() < 20000)
        QThread::msleep(2);
    EXPECT_TRUE(secondBegun) << "the second run never began";
    // The second waits for the first one's lock inside the engine: SQLite's asleep between its tries,
    // PostgreSQL's shows its session waiting for a lock.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (engine() == db::Engine::SQLite)
                return secondWriter != 0 && threadSleeps(secondWriter);
            return connection()
                       .scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                              "current_database() and wait_event_type = 'Lock'"))
                       .toLongLong() > 0;
        },
        20000))
        << "the second apply never waited for the first one's lock";
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
    }
    cv.notify_all();
    first.join();
    second.join();
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
    EXPECT_EQ(rows(QStringLiteral("select revi from zqmap110 order by revi")), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(rows(QStringLiteral("select revi, count(*) from zqmap145 group by revi order by revi")),
              (QStringList{"1|5", "2|5", "3|5"}));
    EXPECT_EQ(rows(QStringLiteral("select mrul from zqmap140 where fdnm = 'dsca'")), QStringList{"second"});
}

QORX_INSTANTIATE_REPOSITORY_TEST(RecodingFaultsTest);

} // namespace
} // namespace qorx::test
