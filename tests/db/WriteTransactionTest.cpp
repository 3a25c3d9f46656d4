// Write transactions, advisory locks and the statement hook of the data gateway, on both engines.

#include "QorxError.h"
#include "TestRepository.h"
#include "db/Database.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using qorx::QorxError;
using qorx::db::Connection;
using qorx::db::Engine;
using qorx::db::LockMode;
using qorx::db::Transaction;
using qorx::db::WriteTransaction;

namespace {

// Runs its tests on both engines and adds two helpers: a row count through the fixture's own
// connection and a connection string for separate sessions.
class WriteTransactionTest : public qorx::test::RepositoryTest
{
protected:
    void TearDown() override
    {
        // The hook set for new connections is static, so it outlasts the test that set it and may
        // hold references to that test's finished locals. Clearing it before the base class tears
        // down keeps later connections from calling it, even when a test ended early.
        Connection::setStatementHookOfNewConnections({});
        RepositoryTest::TearDown();
    }

    // Reads through the fixture's connection, so rows written by other sessions count only once
    // they are committed.
    qint64 profiles()
    {
        return connection().scalar(QStringLiteral("select count(*) from zqmap100")).toLongLong();
    }
    // A session of its own that is closed at once, never kept for reuse by another test.
    QString ownSession() const
    {
        return engine() == Engine::PostgreSQL ? repoString() + QStringLiteral(";Pooling=false")
                                              : repoString();
    }
};

// The nine placeholders are filled by position from profile(), so the two must change together.
const QString kInsertProfile = QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, "
                                              "dsca, deph, ownr) values (?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Only the first value, mprf, varies from row to row; the last, an invalid QVariant, leaves ownr
// null.
QVariantList profile(int number)
{
    return {number, "S", "T", "V", "R", "C", "d", 1, QVariant()};
}

// SQLite's driver begins deferred: a transaction that has read fails at once with "database is
// locked" when it writes after another connection committed. A write transaction holds the lock
// from its start, so the other writer waits (here: gives up quickly as busy) instead.
TEST_P(WriteTransactionTest, AnotherWriterBetweenReadAndWriteDoesNotFailTheWrite)
{
    auto a = Connection::open(repoString());
    auto b = Connection::open(ownSession());
    if (engine() == Engine::SQLite) {
        EXPECT_EQ(b->scalar(QStringLiteral("PRAGMA busy_timeout")).toLongLong(), 30000);
        // Both connections are used from this one thread, so nobody can release a's lock while b
        // waits. With the 30000 ms just checked, the insert below would stall for half a minute
        // before it failed.
        b->exec(QStringLiteral("PRAGMA busy_timeout = 50"));
    }
    bool otherWroteInBetween = false;
    {
        WriteTransaction tx(*a);
        // This read comes before b's write on purpose: it is the order in which a deferred SQLite
        // transaction would fail at its own insert.
        EXPECT_EQ(a->scalar(QStringLiteral("select count(*) from zqmap100")).toLongLong(), 0);
        try {
            b->exec(kInsertProfile, profile(2));
            otherWroteInBetween = true;
        } catch (const QorxError& e) {
            // Only SQLite may refuse b here; on PostgreSQL the two inserts do not exclude each
            // other and b's goes through at once.
            EXPECT_EQ(engine(), Engine::SQLite) << e.description().toStdString();
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("The repository is busy")))
                << e.description().toStdString();
        }
        a->exec(kInsertProfile, profile(1));
        tx.commit();
    }
    EXPECT_EQ(otherWroteInBetween, engine() == Engine::PostgreSQL);
    // On SQLite b's row was refused, so it is written again now that a has committed; both engines
    // then end with two rows.
    if (!otherWroteInBetween)
        b->exec(kInsertProfile, profile(2));
    EXPECT_EQ(profiles(), 2);
}

// A desktop program bounds its wait for another program's lock, keeps its window going and tries
// again: a transaction begun under a LockWait waits that long (not DefaultLockWaitMs), the LockWait
// tells that its wait ran out, and the next transaction without one waits as long as before, on
// both engines.
TEST_P(WriteTransactionTest, LockWaitBoundsTheWaitForAnotherWritersLock)
{
    // Asks the session itself for the limit in force, so the test checks the setting as well as
    // the time-out.
    const QString waitSql = engine() == Engine::SQLite ? QStringLiteral("PRAGMA busy_timeout")
                                                       : QStringLiteral("show lock_timeout");
    auto holder = Connection::open(ownSession());
    auto writer = Connection::open(ownSession());
    {
        // With nothing locked, a LockWait must not report that it ran out merely because one was
        // in scope.
        qorx::db::LockWait free(100);
        WriteTransaction tx(*writer);
        writer->exec(kInsertProfile, profile(1));
        tx.commit();
        EXPECT_FALSE(free.ranOut()) << "nothing held the repository";
    }
    if (engine() == Engine::SQLite) {
        holder->beginWrite();
    } else {
        // On PostgreSQL an open transaction alone blocks nobody, so the table is locked by hand.
        // EXCLUSIVE mode conflicts with the lock an insert takes but still lets plain selects
        // through.
        holder->begin();
        holder->exec(QStringLiteral("LOCK TABLE zqmap100 IN EXCLUSIVE MODE"));
    }
    {
        qorx::db::LockWait wait(100);
        // The engines throw at different points. On SQLite the transaction cannot even begin,
        // since BEGIN IMMEDIATE needs the lock the holder has; on PostgreSQL it begins, shows
        // 100ms and then times out at the insert.
        EXPECT_THROW(
            {
                WriteTransaction tx(*writer);
                EXPECT_EQ(writer->scalar(waitSql).toString(),
                          engine() == Engine::SQLite ? QStringLiteral("100") : QStringLiteral("100ms"));
                writer->exec(kInsertProfile, profile(2));
                tx.commit();
            },
            QorxError);
        EXPECT_TRUE(wait.ranOut());
    }
    // The holder must let go first: the next transaction waits up to 30 seconds, and this same
    // thread would have to release the lock.
    holder->rollback();
    {
        // The same connection is used again, which shows that the 100 ms did not stick to the
        // session.
        WriteTransaction tx(*writer);
        EXPECT_EQ(writer->scalar(waitSql).toString(),
                  engine() == Engine::SQLite ? QStringLiteral("30000") : QStringLiteral("30s"));
        writer->exec(kInsertProfile, profile(2));
        tx.commit();
    }
    EXPECT_EQ(profiles(), 2);
}

TEST_P(WriteTransactionTest, JoinsAnOpenTransactionAndLeavesTheCommitToIt)
{
    Connection& c = connection();
    {
        Transaction outer(c);
        c.exec(kInsertProfile, profile(1));
        {
            WriteTransaction inner(c);
            EXPECT_TRUE(inner.joined());
            c.exec(kInsertProfile, profile(2));
            // The joined commit ends nothing: the connection stays in its transaction, and a
            // second session still counts no rows until the outer commit.
            inner.commit();
        }
        EXPECT_TRUE(c.inTransaction());
        EXPECT_EQ(Connection::open(ownSession())
                      ->scalar(QStringLiteral("select count(*) from zqmap100"))
                      .toLongLong(),
                  0);
        outer.commit();
    }
    EXPECT_EQ(profiles(), 2);

    // A joined part that fails spoils the whole: the caller cannot commit half an operation.
    {
        Transaction outer(c);
        c.exec(kInsertProfile, profile(3));
        {
            // This one leaves its scope without a commit, which ends the outer transaction too.
            WriteTransaction inner(c);
            c.exec(kInsertProfile, profile(4));
        }
        EXPECT_FALSE(c.inTransaction());
        EXPECT_THROW(outer.commit(), QorxError);
    }
    // Rows 3 and 4 are both gone, also the one the outer transaction wrote before the inner one
    // began.
    EXPECT_EQ(profiles(), 2);
}

TEST_P(WriteTransactionTest, LockNeedsATransaction)
{
    // The same key on the same connection is accepted further down, so only the lack of a
    // transaction causes this refusal.
    EXPECT_THROW(connection().lock(QStringLiteral("mo:7:tdsls400")), QorxError);
    WriteTransaction tx(connection());
    EXPECT_NO_THROW(connection().lock(QStringLiteral("mo:7:tdsls400")));
    tx.commit();
}

// One pair of requests: session a takes a fixed key in the first mode, then session b asks for
// secondKey in the second mode. The field blocks tells whether b must time out.
struct LockCase
{
    const char* name;
    LockMode first;
    LockMode second;
    const char* secondKey;
    bool blocks;
};

TEST_P(WriteTransactionTest, AdvisoryLockHoldsOffOtherHolders)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "a write transaction on SQLite already excludes every other writer";
    const LockCase cases[] = {
        {"exclusive then exclusive", LockMode::Exclusive, LockMode::Exclusive, "mo:7:tdsls400", true},
        {"exclusive then shared", LockMode::Exclusive, LockMode::Shared, "mo:7:tdsls400", true},
        {"shared then exclusive", LockMode::Shared, LockMode::Exclusive, "mo:7:tdsls400", true},
        {"shared then shared", LockMode::Shared, LockMode::Shared, "mo:7:tdsls400", false},
        {"another key", LockMode::Exclusive, LockMode::Exclusive, "mo:7:tdsls401", false},
    };
    auto a = Connection::open(ownSession());
    auto b = Connection::open(ownSession());
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither transaction is committed; both end with each pass of the loop, which frees their
        // locks before the next case.
        WriteTransaction first(*a);
        a->lock(QStringLiteral("mo:7:tdsls400"), c.first);
        WriteTransaction second(*b);
        // SET LOCAL lasts only for the current transaction, so it has to follow the begin and be
        // repeated in each pass.
        b->exec(QStringLiteral("SET LOCAL lock_timeout = '100ms'"));
        bool blocked = false;
        try {
            b->lock(QString::fromLatin1(c.secondKey), c.second);
        } catch (const QorxError& e) {
            blocked = true;
            EXPECT_TRUE(e.description().contains(QStringLiteral("lock timeout")))
                << e.description().toStdString();
        }
        EXPECT_EQ(blocked, c.blocks);
    }
}

TEST_P(WriteTransactionTest, AdvisoryLockIsHeldUntilTheTransactionEnds)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "a write transaction on SQLite already excludes every other writer";
    const QString key = QStringLiteral("dictionary:APP");
    auto a = Connection::open(ownSession());
    // A third session is needed to look on: a keeps its transaction open and the other thread's
    // session is stuck waiting.
    auto watcher = Connection::open(ownSession());
    WriteTransaction tx(*a);
    a->lock(key);

    // The flag is read while the thread still runs, so it is atomic; failure is a plain string
    // because it is read only after the join.
    std::atomic<bool> got{false};
    QString failure;
    std::thread other([&] {
        try {
            auto b = Connection::open(ownSession());
            WriteTransaction t(*b);
            // Longer than the 10 seconds the main thread polls, so the wait does not run out
            // before the lock is released.
            b->exec(QStringLiteral("SET LOCAL lock_timeout = '20s'"));
            b->lock(key);
            got = true;
            t.commit();
        } catch (const QorxError& e) {
            failure = e.description();
        }
    });
    // Wait until the other session is queued behind the lock, then end the transaction.
    QElapsedTimer waited;
    waited.start();
    // Polls every 5 ms until an advisory lock request is waiting, and gives up after 10 seconds so
    // that a failure cannot hang the test.
    while (watcher->scalar(QStringLiteral(
                               "select count(*) from pg_locks where locktype = 'advisory' and not granted"))
                   .toLongLong() == 0 &&
           waited.elapsed() < 10000)
        QThread::msleep(5);
    EXPECT_LT(waited.elapsed(), 10000) << "the other session never waited for the lock";
    EXPECT_FALSE(got.load());
    tx.commit();
    // Checks before this point use EXPECT, not ASSERT: an early return would destroy a thread not
    // yet joined, which terminates the program.
    other.join();
    EXPECT_TRUE(got.load()) << failure.toStdString();
}

TEST_P(WriteTransactionTest, HookSeesEveryStatementAndFailsTheOneItThrowsAt)
{
    Connection& c = connection();
    QStringList seen;
    QString failAt;
    // The lambda refers to locals of this test, while the connection belongs to the fixture, so
    // the hook is removed again at the end.
    c.setStatementHook([&](const QString& sql) {
        seen << sql;
        if (sql == failAt)
            throw QorxError(1, QStringLiteral("test"), QStringLiteral("injected"));
    });
    // The connection may have run statements already, so only the difference is compared: begin,
    // insert and commit make 3.
    const quint64 before = c.statementCount();
    {
        WriteTransaction tx(c);
        c.exec(kInsertProfile, profile(1));
        tx.commit();
    }
    const QString begin =
        engine() == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    EXPECT_EQ(seen, (QStringList{begin, kInsertProfile, QStringLiteral("COMMIT")}));
    EXPECT_EQ(c.statementCount() - before, 3u);

    // Whichever statement fails, the transaction ends without its rows.
    for (const QString& at : {begin, kInsertProfile, QStringLiteral("COMMIT")}) {
        SCOPED_TRACE(at.toStdString());
        // A failure at the begin leaves no transaction, one at the insert skips the commit, and
        // one at the commit must still undo the row already inserted.
        failAt = at;
        EXPECT_THROW(
            {
                WriteTransaction tx(c);
                c.exec(kInsertProfile, profile(2));
                tx.commit();
            },
            QorxError);
        EXPECT_FALSE(c.inTransaction());
        // Counted on the same connection, which would also see an uncommitted row; only row 1 from
        // the first part may remain.
        EXPECT_EQ(profiles(), 1);
    }
    c.setStatementHook({});
}

TEST_P(WriteTransactionTest, NewConnectionsOfThisThreadStartWithTheHook)
{
    quint64 seen = 0;
    Connection::setStatementHookOfNewConnections([&](const QString&) { ++seen; });
    {
        auto c = Connection::open(repoString());
        c->exec(kInsertProfile, profile(1));
        EXPECT_EQ(c->statementCount(), 1u); // the session's own set-up is not counted
    }
    EXPECT_EQ(seen, 1u);
    // Once cleared, a connection opened afterwards runs its insert without the hook, so the count
    // stays at 1.
    Connection::setStatementHookOfNewConnections({});
    Connection::open(repoString())->exec(kInsertProfile, profile(2));
    EXPECT_EQ(seen, 1u);
}

// Parameterised tests run only once they are instantiated, here with the engines as parameters.
QORX_INSTANTIATE_REPOSITORY_TEST(WriteTransactionTest);

} // namespace
