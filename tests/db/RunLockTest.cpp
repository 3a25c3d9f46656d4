// The lock of a run that spans transactions and processes, on both engines: who gets it, what a
// run that died leaves to the next one, and the rows of holders that are gone.

#include "db/RunLock.h"
#include "QorxError.h"
#include "TestRepository.h"
#include "db/Database.h"

#include <QProcess>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using qorx::db::Connection;
using qorx::db::Engine;
using qorx::db::RunLock;

namespace {

class RunLockTest : public qorx::test::RepositoryTest
{
protected:
    // A session of its own, as another process would have, closed when dropped.
    std::shared_ptr<Connection> session() const
    {
        return Connection::open(
            engine() == Engine::PostgreSQL ? repoString() + QStringLiteral(";Pooling=false") : repoString());
    }
    qint64 rows()
    {
        return connection().scalar(QStringLiteral("select count(*) from qorx_runs")).toLongLong();
    }
};

TEST_P(RunLockTest, ASecondRunOfTheSameKeyIsRefusedUntilTheFirstEnds)
{
    auto a = session();
    auto b = session();
    {
        RunLock first(*a, QStringLiteral("dictionary:APP"));
        ASSERT_TRUE(first.tryAcquire());
        EXPECT_FALSE(first.leftOver().found);

        RunLock second(*b, QStringLiteral("dictionary:APP"));
        EXPECT_FALSE(second.tryAcquire());
        EXPECT_EQ(second.holder().pid, static_cast<qint64>(getpid()));
        EXPECT_EQ(second.holder().host, QSysInfo::machineHostName());

        RunLock other(*b, QStringLiteral("dictionary:OTHER"));
        EXPECT_TRUE(other.tryAcquire());
    }
    RunLock again(*b, QStringLiteral("dictionary:APP"));
    EXPECT_TRUE(again.tryAcquire());
    EXPECT_FALSE(again.leftOver().found);
    again.finish();
    again.release();
    EXPECT_EQ(rows(), 0);
}

// A run that ends while its rows are in flux leaves its row for the next one, with what it
// recorded; one that changed nothing yet leaves nothing.
TEST_P(RunLockTest, ARunThatEndsWhileLoadingLeavesItsPhaseToTheNext)
{
    auto a = session();
    {
        RunLock reading(*a, QStringLiteral("legacy:APP"));
        ASSERT_TRUE(reading.tryAcquire(QStringLiteral("folder")));
    }
    EXPECT_EQ(rows(), 0);
    {
        RunLock loading(*a, QStringLiteral("legacy:APP"));
        ASSERT_TRUE(loading.tryAcquire());
        loading.mark(RunLock::Loading, QStringLiteral("codes"));
    }
    auto b = session();
    RunLock next(*b, QStringLiteral("legacy:APP"));
    ASSERT_TRUE(next.tryAcquire());
    EXPECT_TRUE(next.leftOver().found);
    EXPECT_EQ(next.leftOver().phase, RunLock::Abandoned);
    EXPECT_EQ(next.leftOver().detail, QStringLiteral("codes"));
}

TEST_P(RunLockTest, TheLockIsHeldAcrossTransactionsAndReleasedWithTheSession)
{
    auto a = session();
    RunLock first(*a, QStringLiteral("dictionary:APP"));
    ASSERT_TRUE(first.tryAcquire());
    {
        qorx::db::WriteTransaction tx(*a);
        first.mark(RunLock::Loading);
        tx.commit();
    }
    auto b = session();
    RunLock second(*b, QStringLiteral("dictionary:APP"));
    EXPECT_FALSE(second.tryAcquire());
    first.finish();
    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

// Work that fits in one write transaction keeps runs of the key out while it lasts and is kept
// out by a run, without writing a row of its own; a dead run's row is left for the next run.
TEST_P(RunLockTest, AHoldForOneTransactionAndARunExcludeEachOther)
{
    const QString key = QStringLiteral("dictionary:APP");
    auto a = session();
    auto b = session();
    {
        RunLock run(*a, key);
        ASSERT_TRUE(run.tryAcquire());
        qorx::db::WriteTransaction tx(*b);
        RunLock hold(*b, key);
        EXPECT_FALSE(hold.tryHoldForTransaction());
        EXPECT_EQ(hold.holder().pid, static_cast<qint64>(getpid()));
        EXPECT_FALSE(hold.held());
    }
    {
        qorx::db::WriteTransaction tx(*b);
        RunLock hold(*b, key);
        ASSERT_TRUE(hold.tryHoldForTransaction());
        EXPECT_FALSE(hold.leftOver().found);
        // On SQLite the open write transaction keeps the run's row out (the run would wait for it).
        if (engine() == Engine::PostgreSQL) {
            RunLock run(*a, key);
            EXPECT_FALSE(run.tryAcquire());
        }
        tx.commit();
    }
    {
        RunLock run(*a, key);
        ASSERT_TRUE(run.tryAcquire());
        run.mark(RunLock::Loading, QStringLiteral("codes"));
    }
    {
        qorx::db::WriteTransaction tx(*b);
        RunLock hold(*b, key);
        ASSERT_TRUE(hold.tryHoldForTransaction());
        EXPECT_TRUE(hold.leftOver().found);
        EXPECT_EQ(hold.leftOver().phase, RunLock::Abandoned);
        EXPECT_EQ(hold.leftOver().detail, QStringLiteral("codes"));
        tx.commit();
    }
    EXPECT_EQ(rows(), 1);
    RunLock outside(*b, key);
    EXPECT_THROW(outside.tryHoldForTransaction(), qorx::QorxError);

    // Holds that only read share the key and still keep runs and holds that write out (SQLite
    // has one write transaction at a time anyway).
    if (engine() == Engine::PostgreSQL) {
        auto c = session();
        qorx::db::WriteTransaction ta(*a);
        qorx::db::WriteTransaction tb(*b);
        RunLock readA(*a, key);
        RunLock readB(*b, key);
        EXPECT_TRUE(readA.tryHoldForTransaction(qorx::db::LockMode::Shared));
        EXPECT_TRUE(readB.tryHoldForTransaction(qorx::db::LockMode::Shared));
        EXPECT_FALSE(readB.tryHoldForTransaction(qorx::db::LockMode::Exclusive));
        RunLock run(*c, key);
        EXPECT_FALSE(run.tryAcquire());
        tb.commit();
        EXPECT_TRUE(readA.tryHoldForTransaction(qorx::db::LockMode::Exclusive));
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(RunLockTest);

// On SQLite the row is the lock: whether its holder still runs decides whether it holds.
struct HolderCase
{
    const char* name;
    QString host;      // empty: this host
    bool livePid;      // a process that runs now, else one that has ended
    bool sameIdentity; // the row names that process's own start, else an earlier one's
    QString phase;
    bool taken;
};

class SqliteRunHolderTest : public ::testing::TestWithParam<HolderCase>
{
};

TEST_P(SqliteRunHolderTest, StaleRowsAreTakenOverAndLiveOnesRespected)
{
    const HolderCase& c = GetParam();
    qorx::test::TestRepository repo(Engine::SQLite);
    Connection& conn = repo.connection();
    {
        RunLock create(conn, QStringLiteral("dictionary:X"));
        ASSERT_TRUE(create.tryAcquire());
    }

    QProcess child;
    qint64 pid = 0;
    if (c.livePid) {
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(child.waitForStarted());
        pid = child.processId();
    } else {
        child.start(QStringLiteral("true"), {});
        ASSERT_TRUE(child.waitForStarted());
        pid = child.processId();
        ASSERT_TRUE(child.waitForFinished());
    }
    QString identity = QStringLiteral("an earlier boot/1");
    if (c.sameIdentity) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
        const QByteArray text = stat.readAll();
        identity = QString::fromLatin1(QSysInfo::bootUniqueId()) + QLatin1Char('/') +
                   QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2).split(' ').value(19));
    }
    conn.exec(QStringLiteral("insert into qorx_runs (rkey, phase, detail, ownr, host, pid, proc, strt) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?)"),
              {QStringLiteral("dictionary:APP"), c.phase, QStringLiteral("left"), QStringLiteral("someone"),
               c.host.isEmpty() ? QSysInfo::machineHostName() : c.host, pid, identity,
               QStringLiteral("2024-01-01T00:00:00Z")});

    auto other = Connection::open(repo.connectionString());
    {
        // Work in one transaction judges the row as a run does, and leaves it.
        qorx::db::WriteTransaction tx(*other);
        RunLock hold(*other, QStringLiteral("dictionary:APP"));
        EXPECT_EQ(hold.tryHoldForTransaction(), c.taken);
        EXPECT_EQ((c.taken ? hold.leftOver().holder : hold.holder()).owner, QStringLiteral("someone"));
    }
    RunLock lock(*other, QStringLiteral("dictionary:APP"));
    EXPECT_EQ(lock.tryAcquire(), c.taken);
    if (c.taken) {
        EXPECT_TRUE(lock.leftOver().found);
        EXPECT_EQ(lock.leftOver().phase, c.phase);
        EXPECT_EQ(lock.leftOver().detail, QStringLiteral("left"));
        EXPECT_EQ(lock.leftOver().holder.owner, QStringLiteral("someone"));
    } else {
        EXPECT_EQ(lock.holder().owner, QStringLiteral("someone"));
        EXPECT_EQ(lock.holder().pid, pid);
    }
    if (c.livePid) {
        child.kill();
        child.waitForFinished();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Holders, SqliteRunHolderTest,
    ::testing::Values(HolderCase{"ProcessEnded", {}, false, false, RunLock::Loading, true},
                      HolderCase{"ProcessRuns", {}, true, true, RunLock::Loading, false},
                      HolderCase{"NumberTakenByAnotherProcess", {}, true, false, RunLock::Loading, true},
                      HolderCase{"AbandonedByARunningProcess", {}, true, true, RunLock::Abandoned, true},
                      HolderCase{"AnotherHost", QStringLiteral("elsewhere.example"), false, false,
                                 RunLock::Loading, false}),
    [](const ::testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.name); });

} // namespace
