// `qorx target run` and `qorx target compile` ended by a signal while the target ERP client runs:
// the program the client started waits, and `qorx` gets the signal then. Whatever the signal, the
// user's configuration file is whole again (at once, or from the next run after a SIGKILL), no
// temporary configuration file with the sealed password stays after a signal that can be caught,
// the client's program ends with `qorx`, and the next run works.

#include "QtPrinters.h"
#include "RepositoryFixture.h"
#include "TargetEnvironment.h"
#include "TestRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace qorx;

namespace {

// Two parameterised suites start the built `qorx` binary from the test's own directory, once for
// each signal in kStops, and the compile suite also once for each database engine. Each test
// plants a shell script where the client will find it as its program. The script reports its
// process number through a marker file and sleeps, and that marker is the only synchronisation:
// startAndStop waits for it, signals `qorx` and hands the number back. The test then checks how
// `qorx` ended, that the program is gone and what the user's folder holds, and runs the command to
// its end with runToEnd.
struct Stop
{
    const char* name;
    int signal;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Stop.
// Without it a failing test prints the parameter as raw bytes.
void PrintTo(const Stop& s, std::ostream* os)
{
    *os << s.name;
}

// SIGKILL is the one signal here that a process cannot catch, and both tests branch on it. The
// names become part of the test names, so they must be unique and made of letters and digits.
const Stop kStops[] = {{"Killed", SIGKILL}, {"Terminated", SIGTERM}, {"Interrupted", SIGINT}, {"HungUp", SIGHUP}};

// A file that cannot be opened reads as empty, so a caller cannot tell a missing file from an
// empty one.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not the
// calling test.
void writeProgram(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A program that writes its process number into `marker` and then waits.
void writeWaitingProgram(const QString& path, const QString& marker)
{
    // The number is written under another name and then renamed, so whoever sees the marker reads
    // it complete. `exec` lets sleep take over the shell's process, so the number stays valid. The
    // 120 seconds outlast the 30 and 10 seconds the tests wait after the signal, so the program
    // cannot pass for ended just by finishing.
    writeProgram(path, QStringLiteral("#!/bin/sh\necho $$ > '%1.new' && mv '%1.new' '%1'\nexec sleep 120\n").arg(marker));
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition is tried before the clock, so one that already holds succeeds without a sleep,
    // even with a limit of 0.
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// An `rc` of -1 with "timed out" in `err` stands for a run that did not finish in time.
struct Outcome
{
    int rc;
    QString out, err;
};

// Starts `qorx ARGS`, ends it with `signal` once `marker` names the waiting program and returns
// that program's process number; -1 when it never started.
qint64 startAndStop(QProcess& p, const QStringList& args, const QProcessEnvironment& env, const QByteArray& input,
                    const QString& marker, int signal)
{
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), args);
    p.waitForStarted();
    p.write(input);
    p.waitForBytesWritten();
    // Closing the channel gives `qorx` an end of input, so a read beyond the given bytes cannot
    // block. The compile test passes no input at all.
    p.closeWriteChannel();
    // The wait is also satisfied by a process that is not running, so its success alone does not
    // prove that the program started; the marker is asked for again.
    if (!waitFor([&] { return QFile::exists(marker) || p.state() == QProcess::NotRunning; }, 30000) ||
        !QFile::exists(marker)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    // Text that is no number gives 0, which the callers refuse with the same check that catches
    // -1. The signal then goes to the process number of `qorx` alone, not to a process group, so
    // the test does not itself end the waiting program.
    const qint64 program = readBytes(marker).trimmed().toLongLong();
    ::kill(static_cast<pid_t>(p.processId()), signal);
    p.waitForFinished(30000);
    return program;
}

Outcome runToEnd(const QStringList& args, const QProcessEnvironment& env, const QByteArray& input)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return {-1, {}, QStringLiteral("timed out")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Empty because each run test builds its whole environment in its body; the class only fixes the
// suite name and the parameter type.
class InterruptedTargetRun : public ::testing::TestWithParam<Stop>
{
};

TEST_P(InterruptedTargetRun, LeavesTheConfigurationAsItWasAndNoProgramRunning)
{
    test::TargetEnvironment env;
    env.addAccount(QStringLiteral("jane"), env.password());
    const QString marker = env.folder() + QStringLiteral("/started");
    writeWaitingProgram(env.serverFolder() + QStringLiteral("/bin/wait"), marker);
    writeProgram(env.serverFolder() + QStringLiteral("/bin/hello"), QStringLiteral("#!/bin/sh\necho \"hello $1\"\n"));
    // The stored command differs from both commands the test runs, "wait" and "hello", so the
    // file's content shows whether a run's change is still in it.
    const QString path = env.writeKqc(QStringLiteral("u.kqc"), {QStringLiteral("hostname=erp1"), QStringLiteral("username=jane"),
                                                               QStringLiteral("command=stored"), QString()});
    // Mode 0640 is neither 0600 nor the usual 0644, so a file recreated with either of those,
    // instead of with its old permissions, fails the comparison below.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const QByteArray original = readBytes(path);
    const QFileDevice::Permissions permissions = QFile::permissions(path);

    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QORX_REGISTRY"), env.registryFile());
    // Both runs use the same arguments except for the command, so the second one meets the very
    // file the first one left.
    const auto runArgs = [](const QString& command) {
        return QStringList{QStringLiteral("target"), QStringLiteral("run"),        QStringLiteral("--env"),
                           QStringLiteral("prod"),   QStringLiteral("--kqc"),      QStringLiteral("u.kqc"),
                           QStringLiteral("--command"), command,                QStringLiteral("--parameters"),
                           QStringLiteral("world"),  QStringLiteral("--password-stdin")};
    };
    const QByteArray input = env.password().toUtf8() + '\n';

    QProcess p;
    const qint64 program = startAndStop(p, runArgs(QStringLiteral("wait")), e, input, marker, GetParam().signal);
    ASSERT_GT(program, 0) << p.readAllStandardError().toStdString();
    // QProcess reports CrashExit for a process that died of a signal. A `qorx` that cleaned up and
    // then returned an ordinary exit code would fail here.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(waitFor([&] { return test::processGone(program); }, 10000)) << "the client's program runs on";

    // No cleanup can run after SIGKILL, so the changed command must still be in the file. This
    // proves that the signal fell between change and restoration; otherwise the recovery checked
    // below would prove nothing.
    if (GetParam().signal == SIGKILL) {
        EXPECT_TRUE(readBytes(path).contains("wait")) << "the run was not killed while the file was changed";
    } else {
        EXPECT_EQ(readBytes(path), original);
        EXPECT_EQ(QFile::permissions(path), permissions);
        // Hidden files are listed too, so a leftover whose name starts with a dot also breaks the
        // equality.
        EXPECT_EQ(QDir(env.userFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("u.kqc")});
    }

    const Outcome next = runToEnd(runArgs(QStringLiteral("hello")), e, input);
    ASSERT_EQ(next.rc, 0) << next.err.toStdString();
    EXPECT_EQ(next.out, QStringLiteral("hello world\n"));
    // The second run changes the file as well, so it must both undo what a killed run left and
    // take back its own change: "stored" is there again and "wait" is gone.
    const QString after = QString::fromLatin1(readBytes(path));
    EXPECT_TRUE(after.contains(QStringLiteral("command=stored\r\n"))) << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("wait"))) << after.toStdString();
    // Comparing two truth values checks both directions: the notice must appear after SIGKILL and
    // must be absent after the other signals.
    EXPECT_EQ(next.err.contains(QStringLiteral("as it was before a run that was interrupted")),
              GetParam().signal == SIGKILL)
        << next.err.toStdString();
    EXPECT_EQ(QDir(env.userFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("u.kqc")});
    EXPECT_EQ(env.filesContaining(env.password()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedTargetRun, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

class InterruptedTargetCompile : public ::testing::TestWithParam<std::tuple<db::Engine, Stop>>
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the body never meets the null
        // m_repo.
        if (std::get<0>(GetParam()) == db::Engine::PostgreSQL && !test::TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        m_repo = std::make_unique<test::TestRepository>(std::get<0>(GetParam()));
    }
    std::unique_ptr<test::TestRepository> m_repo;
};

TEST_P(InterruptedTargetCompile, LeavesNoTemporaryConfigurationAndNoProgramRunning)
{
    const int signal = std::get<1>(GetParam()).signal;
    test::fixture::buildRepositoryFixture(m_repo->connection());
    test::TargetEnvironment env;
    env.addAccount(QStringLiteral("erpuser"), QStringLiteral("erppass"));
    env.writeKqc(QStringLiteral("c.kqc"), {QStringLiteral("hostname=erp1"), QStringLiteral("username=erpuser")});
    const QString scripts = env.folder() + QStringLiteral("/scripts");
    QDir().mkpath(scripts + QStringLiteral("/tcibd"));
    QFile script(scripts + QStringLiteral("/tcibd/pdllftcibd0010"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script is written as Latin-1 with CRLF line ends; its one function sits between a line
    // of "|" and 78 asterisks and the closing library line.
    script.write((QStringLiteral("|") + QString(78, QLatin1Char('*')) +
                  QStringLiteral("\r\nfunction extern create.dump.for.tcibd001(string curr.dir(200),long var.lng.pvmn, long "
                                 "var.lng.max.pvmn )\r\n{\r\n}\r\n|**************   End of Library   ") +
                  QString(47, QLatin1Char('*')) + QStringLiteral("\r\n"))
                     .toLatin1());
    script.close();
    const QString marker = env.folder() + QStringLiteral("/started");
    const QString stubs = env.folder() + QStringLiteral("/stubs");
    writeWaitingProgram(stubs + QStringLiteral("/ozqgctobjectgen"), marker);
    const QStringList args{QStringLiteral("target"),    QStringLiteral("compile"),  QStringLiteral("--env"),
                           QStringLiteral("prod"),      QStringLiteral("--kqc"),    QStringLiteral("c.kqc"),
                           QStringLiteral("--scripts"), scripts,                    QStringLiteral("--target"),
                           QStringLiteral("/conv"),     QStringLiteral("--profile"), QStringLiteral("2"),
                           QStringLiteral("--profile-password"), QStringLiteral("--repo"), m_repo->connectionString()};
    const QString temp = env.userFolder() + QStringLiteral("/Temp_KQC_Compilation.kqc");

    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QORX_REGISTRY"), env.registryFile());
    // Only the first run gets the stub folder. The arguments are shared, so the second run differs
    // from it just in this variable.
    QProcessEnvironment waiting = e;
    waiting.insert(QStringLiteral("QORX_BIN_PATH"), stubs);
    QProcess p;
    const qint64 program = startAndStop(p, args, waiting, {}, marker, signal);
    ASSERT_GT(program, 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(waitFor([&] { return test::processGone(program); }, 10000)) << "the compile program runs on";
    // A killed run leaves its temporary file behind, so the file may grant nothing beyond reading
    // and writing by its owner. Qt reports the current user's rights as separate flags, hence the
    // User bits in the mask: 0600 leaves nothing over, while 0640 leaves ReadGroup and fails.
    if (signal == SIGKILL) {
        ASSERT_TRUE(QFile::exists(temp));
        EXPECT_EQ(QFile::permissions(temp) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                               QFileDevice::WriteUser),
                  QFileDevice::Permissions());
    } else {
        EXPECT_EQ(QDir(env.userFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("c.kqc")});
    }

    // After SIGKILL this run starts with the old temporary file in place; it must succeed all the
    // same and leave only c.kqc.
    const Outcome next = runToEnd(args, e, {});
    EXPECT_EQ(next.rc, 0) << next.err.toStdString();
    EXPECT_EQ(QDir(env.userFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("c.kqc")});
    EXPECT_EQ(env.filesContaining(QStringLiteral("erppass")), QStringList());
}

// Two engines times four signals give eight tests, with names such as SQLite_Killed.
INSTANTIATE_TEST_SUITE_P(Engines, InterruptedTargetCompile,
                         ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                                            ::testing::ValuesIn(kStops)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == db::Engine::SQLite ? "SQLite_"
                                                                                               : "PostgreSQL_") +
                                    std::get<1>(info.param).name;
                         });

} // namespace
