// Two users at once: the first is paused inside its transaction, after its locks, while the
// second starts the same operation. The second waits for the first and then sees its outcome.

#include "ScmTestBase.h"

#include "ComponentRegistry.h"
#include "Processes.h"
#include "QorxError.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtCore/qtestsupport_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

using Call = std::function<bool(scm::QorxSConfigMgt&)>;

// What a thread hands back to the test. The thread writes it without a lock, so it may be read
// only after the join.
struct Outcome
{
    bool result = false;
    QString description;
    // Filled when the call threw a QorxError; result and description then keep their initial
    // values.
    QString failure;
};

// Runs `call` on a component of its own, on a thread of its own, whose connections pass each
// statement to `hook` first.
std::thread runOn(const QString& repo, std::function<void(const QString&)> hook, Call call, Outcome& outcome)
{
    // The hook and the call are copied because the caller's arguments may be gone before the
    // thread uses them. The outcome is held by reference and has to outlive the thread.
    return std::thread([repo, hook, call, &outcome] {
        // An exception that left the thread function would end the whole program, so a QorxError
        // is turned into text here.
        try {
            // The hook must be set before OpenConnection is assigned, because it attaches to
            // connections as they are opened. It is withdrawn right after, so that it stays with
            // this component's connection.
            db::Connection::setStatementHookOfNewConnections(hook);
            auto object =
                ComponentRegistry::instance().create(QStringLiteral("Qorx20ConfigMgt.QorxSConfigMgt"));
            late::setProperty(object.get(), QStringLiteral("OpenConnection"), repo);
            db::Connection::setStatementHookOfNewConnections({});
            auto* s = qobject_cast<scm::QorxSConfigMgt*>(object.get());
            outcome.result = call(*s);
            outcome.description = s->errDescription();
        } catch (const QorxError& e) {
            outcome.failure = e.description();
        }
    });
}

class ConcurrencyTest : public ScmTest
{
protected:
    QString ownSession() const
    {
        // Without pooling the component gets a newly opened connection, which the hook covers, and
        // not one that an earlier user left behind.
        return engine() == db::Engine::PostgreSQL ? repoString() + QStringLiteral(";Pooling=false")
                                                  : repoString();
    }

    // The first call pauses at its first statement that starts with `pauseAt`; the second runs
    // until it waits for the first, which then goes on.
    std::pair<Outcome, Outcome> race(const QString& pauseAt, const Call& first, const Call& second)
    {
        // The hooks refer to these locals from the other threads, which is why both threads are
        // joined before the function returns.
        std::mutex m;
        std::condition_variable cv;
        bool paused = false, released = false;
        std::atomic<bool> secondBegun{false};
        std::atomic<qint64> secondWriter{0};
        Outcome a, b;
        std::thread ta = runOn(
            ownSession(),
            [&](const QString& sql) {
                // Once set, paused stays set, so the first user stops a single time even if the
                // statement comes again. It can be read here without the lock because only this
                // thread writes it.
                if (paused || !sql.startsWith(pauseAt))
                    return;
                std::unique_lock<std::mutex> lock(m);
                paused = true;
                cv.notify_all();
                // This wait has no limit of its own. It ends because everything the main thread
                // does before the release is bounded by 20 seconds.
                cv.wait(lock, [&] { return released; });
            },
            first, a);
        {
            std::unique_lock<std::mutex> lock(m);
            // A missed pause is recorded but does not end the function: the first thread must
            // still be released and joined.
            EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return paused; }));
        }
        // Started only now, when the first user is known to be paused with his locks taken.
        std::thread tb = runOn(
            ownSession(),
            [&](const QString& sql) {
                secondBegun = true;
                // BEGIN IMMEDIATE asks SQLite for the write lock at once. The hook sees it before
                // it runs, so the thread is on record by the time it blocks.
                if (sql == QLatin1String("BEGIN IMMEDIATE"))
                    secondWriter = currentThread();
            },
            second, b);
        waitUntilSecondWaits(secondBegun, secondWriter);
        {
            // Changed under the mutex, so that the change cannot fall between the first user's
            // check of the flag and his going to sleep, where the wake-up would be lost.
            std::lock_guard<std::mutex> lock(m);
            released = true;
        }
        cv.notify_all();
        ta.join();
        tb.join();
        return {a, b};
    }

    // `writer`: the thread on which the second user asked SQLite for its write lock.
    void waitUntilSecondWaits(std::atomic<bool>& begun, std::atomic<qint64>& writer)
    {
        // One clock serves both phases: on PostgreSQL, starting and reaching the lock together
        // have 20 seconds.
        QElapsedTimer waited;
        waited.start();
        while (!begun && waited.elapsed() < 20000)
            QThread::msleep(2);
        EXPECT_TRUE(begun) << "the second user never began";
        if (engine() == db::Engine::SQLite) {
            // Its write transaction waits for the first one's lock inside the engine, asleep
            // between its tries.
            EXPECT_TRUE(QTest::qWaitFor([&] { return writer != 0 && threadSleeps(writer); }, 20000))
                << "the second user never waited for the write lock";
            return;
        }
        // On PostgreSQL the users queue for an advisory lock, and a waiting session shows in
        // pg_locks as a row that is not granted. The test asks over its own connection, since the
        // two users are both held up.
        while (connection()
                       .scalar(QStringLiteral(
                           "select count(*) from pg_locks where locktype = 'advisory' and not granted"))
                       .toLongLong() == 0 &&
               waited.elapsed() < 20000)
            QThread::msleep(2);
        // Time left over means that the loop ended because a waiting session was found.
        EXPECT_LT(waited.elapsed(), 20000) << "the second user never waited";
    }
};

Call checkOutBy(const char* user)
{
    // Captures the bare pointer, so the name has to outlive the thread; string literals do.
    return [user](scm::QorxSConfigMgt& s) {
        return s.Check_Out(2, fx::Version, fx::Release, fx::Customer, QStringLiteral("tc"),
                           QStringLiteral("ibd"), QStringLiteral("001"), QString::fromLatin1(user), QString(),
                           false);
    };
}

TEST_P(ConcurrencyTest, OfTwoCheckOutsOneWinsAndTheOtherIsToldWho)
{
    // The first user stops where he looks for a holder. Without a lock taken before that, the
    // second could also find none, and both would copy the object.
    const auto [a, b] =
        race(QStringLiteral("select logn from zqmap120"), checkOutBy("admin"), checkOutBy("jdoe"));
    EXPECT_TRUE(a.result) << a.description.toStdString() << a.failure.toStdString();
    EXPECT_FALSE(b.result);
    EXPECT_EQ(b.description, QStringLiteral("Component has been checked out by :  Administrator."));
    EXPECT_EQ(rows(QStringLiteral("select logn from zqmap120 where vers = 'DEV1'")), QStringList{"admin"});
    // Five is what one check-out of tcibd001 copies, so the loser added no field rows.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap140 where vers = 'DEV1'")), QStringList{"5"});
}

TEST_P(ConcurrencyTest, OfTwoCheckInsOneWinsAndTheOtherFindsNothingCheckedOut)
{
    // Checked out once, before the race, so that there is exactly one copy for the two check-ins
    // to compete for.
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    const Call checkIn = [](scm::QorxSConfigMgt& s) {
        return s.Check_In(2, fx::Version, fx::Release, fx::Customer, QStringLiteral("tc"),
                          QStringLiteral("ibd"), QStringLiteral("001"), QStringLiteral("admin"),
                          QStringLiteral("r"), QStringLiteral("i"), QString(), false);
    };
    const auto [a, b] = race(QStringLiteral("select logn from zqmap120"), checkIn, checkIn);
    EXPECT_TRUE(a.result) << a.description.toStdString() << a.failure.toStdString();
    EXPECT_FALSE(b.result);
    EXPECT_EQ(b.description, QStringLiteral("Component has not been checked out."));
    // A first check-in by itself leaves two revisions, so the second user has added none.
    EXPECT_EQ(rows(QStringLiteral("select revi from zqmap110 order by revi")), (QStringList{"1", "2"}));
}

// Reads tcibd001 through the mapping object reader and returns its XML. The properties select what
// is read and have to be set before GetMOXML is called. A read that returns False puts its error
// text into failure, if one was passed.
QString readItems(const QString& repo, QString* failure = nullptr)
{
    auto reader = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.MappingObject"));
    late::setProperty(reader.get(), QStringLiteral("ConnectionString"), repo);
    late::setProperty(reader.get(), QStringLiteral("MOProfile"), 2);
    late::setProperty(reader.get(), QStringLiteral("MOName"), QStringLiteral("tcibd001"));
    late::setProperty(reader.get(), QStringLiteral("User"), QStringLiteral("admin"));
    // The call stands before the test of the pointer, so the read takes place even when no failure
    // text is wanted.
    if (!late::call(reader.get(), QStringLiteral("GetMOXML")).toBool() && failure)
        *failure = late::property(reader.get(), QStringLiteral("MOError")).toString();
    return late::property(reader.get(), QStringLiteral("MOXML")).toString();
}

// A read paused between its statements while the object is checked in sees the checked-out copy
// whole: the check-in's rows never mix into it.
TEST_P(ConcurrencyTest, AReadSeesTheObjectBeforeOrAfterACheckInNeverBetween)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    const QString before = readItems(ownSession());
    // Makes sure there is real content to compare: two empty texts would be equal as well.
    ASSERT_TRUE(before.contains(QStringLiteral("tcibd001.dsca"))) << before.toStdString();

    std::mutex m;
    std::condition_variable cv;
    bool paused = false, released = false;
    std::atomic<bool> checkedIn{false};
    QString read, failure;
    std::thread reader([&] {
        db::Connection::setStatementHookOfNewConnections([&](const QString& sql) {
            // By this statement the reader has already run others, so part of its result was read
            // before the check-in and the remainder comes after it.
            if (paused || !sql.startsWith(QLatin1String("select scpac")))
                return;
            std::unique_lock<std::mutex> lock(m);
            paused = true;
            cv.notify_all();
            cv.wait(lock, [&] { return released; });
        });
        read = readItems(ownSession(), &failure);
        db::Connection::setStatementHookOfNewConnections({});
    });
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return paused; }));
    }
    Outcome in;
    std::thread writer = runOn(
        ownSession(), {},
        [&](scm::QorxSConfigMgt& s) {
            const bool done =
                s.Check_In(2, fx::Version, fx::Release, fx::Customer, QStringLiteral("tc"),
                           QStringLiteral("ibd"), QStringLiteral("001"), QStringLiteral("admin"),
                           QStringLiteral("r"), QStringLiteral("i"), QString(), false);
            // Set once Check_In has returned, whatever its result. The result itself is examined
            // after the join.
            checkedIn = true;
            return done;
        },
        in);
    // The check-in commits while the read is half done.
    QElapsedTimer waited;
    waited.start();
    // The reader is still paused here, so an ended check-in also shows that an unfinished read
    // does not hold up a writer.
    while (!checkedIn && waited.elapsed() < 20000)
        QThread::msleep(2);
    EXPECT_TRUE(checkedIn) << "the check-in never ended";
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
    }
    cv.notify_all();
    reader.join();
    writer.join();
    EXPECT_TRUE(in.result) << in.description.toStdString() << in.failure.toStdString();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The second half of the read ran after the commit, yet the text equals the one from before,
    // so the read kept to the state it had begun with.
    EXPECT_EQ(read, before);
}

QORX_INSTANTIATE_REPOSITORY_TEST(ConcurrencyTest);

} // namespace
} // namespace qorx::test
