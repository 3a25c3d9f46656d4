// `qorx compare-dictionaries` ended by a signal while it loads its results: `qorx` runs as a
// process whose bulk-copy program is a stand-in that, at its copy number N, signals `qorx`, waits a
// moment and only then runs the real one. No copy loads into the run once `qorx` is gone, and the
// run left marked "R" is ended "E" by `--recover` or by the next run of the pair.

#include "QtPrinters.h"

#include "ComparisonRun.h"
#include "Processes.h"
#include "RepositoryFixture.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "db/RunLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

using namespace qorx;

namespace {

struct Stop
{
    const char* name;
    int atCopy;         // the bulk copy at which the command is ended
    const char* signal; // KILL, TERM, INT or HUP
    bool rerun;         // afterwards: compare the pair again, else only --recover
};

void PrintTo(const Stop& s, std::ostream* os)
{
    *os << s.name;
}

class InterruptedComparison : public ::testing::TestWithParam<std::tuple<db::Engine, Stop>>
{
protected:
    void SetUp() override
    {
        if (engine() == db::Engine::PostgreSQL && !test::TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        m_repo = std::make_unique<test::TestRepository>(engine());
        m_work = m_repo->folder();
        QDir().mkpath(m_work + "/bin");
        QDir().mkpath(m_work + "/cmp");
        test::fixture::addDictionary(connection(), "A1");
        test::fixture::addDictionary(connection(), "B2");
    }
    db::Engine engine() const { return std::get<0>(GetParam()); }
    const Stop& stop() const { return std::get<1>(GetParam()); }
    db::Connection& connection() { return m_repo->connection(); }

    // A bulk-copy program that at its copy number `at` leaves its process number in "stand-in",
    // signals its caller and waits before it copies; every copy it lets through is listed in
    // "copied".
    void stopAt(int at, const char* signal)
    {
        const QString real = QCoreApplication::applicationDirPath() + "/bcp";
        const QString script = m_work + "/bin/bcp";
        writeLatin1File(
            script,
            QStringLiteral("#!/bin/sh\n"
                           "n=$(( $(cat \"%2/copies\" 2>/dev/null || echo 0) + 1 ))\n"
                           "echo $n > \"%2/copies\"\n"
                           "if [ $n -eq %3 ]; then\n"
                           "  echo $$ > \"%2/stand-in.new\" && mv \"%2/stand-in.new\" \"%2/stand-in\"\n"
                           "  kill -%4 $PPID; sleep 2\n"
                           "fi\n"
                           "echo $n >> \"%2/copied\"\n"
                           "exec \"%1\" \"$@\"\n")
                .arg(real, m_work)
                .arg(at)
                .arg(QLatin1String(signal)));
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    struct Run
    {
        bool crashed;
        int rc;
        QString out, err;
    };
    Run qorx(const QStringList& args, bool stopping)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (stopping)
            env.insert("QORX_BIN_PATH", m_work + "/bin");
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/qorx",
                QStringList{"compare-dictionaries"} + args + QStringList{"--repo", m_repo->connectionString()});
        EXPECT_TRUE(p.waitForFinished(60000));
        waitForEndedSessions();
        return {p.exitStatus() == QProcess::CrashExit, p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    // The server ends a killed client's session, and with it its locks, a moment later.
    void waitForEndedSessions()
    {
        if (engine() != db::Engine::PostgreSQL)
            return;
        QElapsedTimer waited;
        waited.start();
        while (connection()
                       .scalar("select count(*) from pg_locks l join pg_database d on d.oid = l.database "
                               "where l.locktype = 'advisory' and d.datname = current_database()")
                       .toLongLong() > 0 &&
               waited.elapsed() < 10000)
            QThread::msleep(10);
        EXPECT_LT(waited.elapsed(), 10000) << "the killed run's session still holds its locks";
    }

    QString status(int run)
    {
        return connection().scalar("select stat from zqddc100 where runn = ?", {run}).toString();
    }

    std::unique_ptr<test::TestRepository> m_repo;
    QString m_work;
};

TEST_P(InterruptedComparison, LoadsNothingAfterItsEndAndIsEndedEByTheNextRunOrARecovery)
{
    const QStringList pair{"--source", "A1", "--target", "B2"};
    stopAt(stop().atCopy, stop().signal);
    const Run killed = qorx(pair + QStringList{"--folder", m_work + "/cmp"}, true);
    ASSERT_TRUE(killed.crashed) << killed.err.toStdString();
    ASSERT_EQ(status(1), "R");

    // Whatever the stand-in would still have copied comes after the end of its caller: once it is
    // gone, killed with qorx or through with its copy, the record of copies is whole.
    const qint64 standIn = readLatin1File(m_work + "/stand-in").trimmed().toLongLong();
    ASSERT_GT(standIn, 0) << "the stand-in never reached its copy number " << stop().atCopy;
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::processGone(standIn); }, 30000))
        << "the stand-in bulk-copy program still runs 30 s after qorx ended";
    QFile copied(m_work + "/copied");
    copied.open(QIODevice::ReadOnly);
    const QList<QByteArray> through = copied.readAll().split('\n');
    EXPECT_EQ(through.size(), stop().atCopy) << "a copy was loaded after qorx had ended";

    if (stop().rerun) {
        const Run again = qorx(pair + QStringList{"--folder", m_work + "/cmp"}, false);
        ASSERT_EQ(again.rc, 0) << again.err.toStdString();
        // The pair's next number.
        EXPECT_TRUE(again.out.startsWith("Run 1.1: S\n")) << again.out.toStdString();
        EXPECT_EQ(status(1), "E");
        const QString log = readLatin1File(m_work + "/cmp/DDCRuns/1.1-A1-B2/LogFileDDC.txt");
        EXPECT_TRUE(log.contains("Run 1 was interrupted: its process is gone. Status set to E.")) << log.toStdString();
    } else {
        const Run recovered = qorx(pair + QStringList{"--recover"}, false);
        ASSERT_EQ(recovered.rc, 0) << recovered.err.toStdString();
        EXPECT_EQ(recovered.out, "Recovered comparison run 1 of A1 with B2: its process is gone; status E\n");
        EXPECT_EQ(status(1), "E");
        EXPECT_FALSE(connection().scalar("select edat from zqddc100 where runn = 1").toString().isEmpty());
        const Run nothing = qorx(pair + QStringList{"--recover"}, false);
        EXPECT_EQ(nothing.out, "Nothing to recover for the comparison of A1 with B2\n");
    }
    EXPECT_EQ(connection().scalar("select count(*) from qorx_runs").toLongLong(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, InterruptedComparison,
    ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                       ::testing::Values(Stop{"KilledAtCopy1Recovered", 1, "KILL", false},
                                         Stop{"KilledAtCopy3ComparedAgain", 3, "KILL", true},
                                         Stop{"TerminatedAtCopy2Recovered", 2, "TERM", false},
                                         Stop{"InterruptedAtCopy4ComparedAgain", 4, "INT", true},
                                         Stop{"HungUpAtCopy5Recovered", 5, "HUP", false})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == db::Engine::SQLite ? "SQLite_" : "PostgreSQL_") +
               std::get<1>(info.param).name;
    });

// Runs marked "R" are ended only when the journal says their process is gone: not one whose
// process lives, nor one the journal does not know.
TEST(ComparisonRecovery, LeavesLiveAndUnknownRunsAlone)
{
    test::TestRepository repo(db::Engine::SQLite);
    test::fixture::addDictionary(repo.connection(), "A1");
    test::fixture::addDictionary(repo.connection(), "B2");
    repo.connection().exec("insert into zqddc100 (runn, spln, tpln, stat) values (7, 'A1', 'B2', 'R')");
    repo.connection().exec("insert into zqddc100 (runn, spln, tpln, stat) values (8, 'A1', 'B2', 'R')");
    auto holder = db::Connection::open(repo.connectionString());
    db::RunLock live(*holder, ddc::ComparisonRun::runKey(7));
    ASSERT_TRUE(live.tryAcquire());
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/qorx",
            {"compare-dictionaries", "--recover", "--source", "A1", "--target", "B2", "--repo", repo.connectionString()});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardOutput()), "Nothing to recover for the comparison of A1 with B2\n");
    EXPECT_EQ(repo.connection().scalar("select count(*) from zqddc100 where stat = 'R'").toLongLong(), 2);
}

} // namespace
