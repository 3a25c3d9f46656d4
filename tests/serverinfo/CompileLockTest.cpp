// `qorx target compile` runs one at a time per environment, under a lock file beside the
// temporary configuration file. A lock file that a run left (empty, or naming a process that has
// ended or holds no lock) is taken over at once; a run that still holds its lock is waited for as
// long as $QORX_LOCK_TIMEOUT says, and then the run fails naming the holder in the words every
// command uses for a busy lock. A signal at the very moment the lock file is made never leaves an
// empty one, and the ones a run can catch leave none at all.

#include "RepositoryFixture.h"
#include "TargetEnvironment.h"
#include "TestRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

using namespace qorx;

namespace {

// The lock's name is the temporary configuration file's name plus ".lock". The two lie in the same
// folder: compare lockPath() with configurationPath().
const QString kLockName = QStringLiteral("Temp_KQC_Compilation.kqc.lock");

// What one run of the program gave. A run that run() had to end reads as rc -1 with "timed out" in
// err, so a failed check on rc prints the reason.
struct Outcome
{
    int rc;
    QString out, err;
};

// Polls every 20 ms. The condition is tested before the clock, so one that already holds returns
// at once, and it is tested at least once even with ms at 0.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A file that cannot be opened reads as empty, just like an empty one. Where that difference
// matters, the caller has to ask QFile::exists first.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Makes the parent folders and replaces what the file held. It returns void because ASSERT_TRUE
// needs that, and a failed open leaves only this function: the test goes on with the failure
// recorded.
void writeBytes(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The number of a process that has ended.
qint64 endedProcess()
{
    QProcess p;
    p.start(QStringLiteral("/bin/true"), {});
    p.waitForFinished();
    return p.processId() > 0 ? p.processId() : 999999;
}

// The user name expected in the busy message: $USER if it is set and not empty, else the password
// database's name for the user id, else the bare id, so "1000" for an id of 1000 without an entry.
QString userName()
{
    const QString user = qEnvironmentVariable("USER");
    if (!user.isEmpty())
        return user;
    const passwd* pw = getpwuid(getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(getuid());
}

class CompileLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::fixture::buildRepositoryFixture(m_repo.connection());
        m_env.addAccount(QStringLiteral("erpuser"), QStringLiteral("erppass"));
        m_env.writeKqc(QStringLiteral("c.kqc"),
                       {QStringLiteral("hostname=erp1"), QStringLiteral("username=erpuser")});
        const QString scripts = m_env.folder() + QStringLiteral("/scripts");
        // One library with one function, in CR LF lines between a line of asterisks and an end
        // line. It is the only script in the folder, which is why expectACompileRuns() looks for
        // "Compiled 1 scripts".
        writeBytes(
            scripts + QStringLiteral("/tcibd/pdllftcibd0010"),
            (QStringLiteral("|") + QString(78, QLatin1Char('*')) +
             QStringLiteral(
                 "\r\nfunction extern create.dump.for.tcibd001(string curr.dir(200),long var.lng.pvmn, "
                 "long var.lng.max.pvmn )\r\n{\r\n}\r\n|**************   End of Library   ") +
             QString(47, QLatin1Char('*')) + QStringLiteral("\r\n"))
                .toLatin1());
        // start() passes these same arguments to each run, so two runs compete for the same lock.
        // The repository is given by its connection string, because the run is a process of its
        // own and cannot use this fixture's connection.
        m_args = QStringList{QStringLiteral("target"),
                             QStringLiteral("compile"),
                             QStringLiteral("--env"),
                             QStringLiteral("prod"),
                             QStringLiteral("--kqc"),
                             QStringLiteral("c.kqc"),
                             QStringLiteral("--scripts"),
                             scripts,
                             QStringLiteral("--target"),
                             QStringLiteral("/conv"),
                             QStringLiteral("--profile"),
                             QStringLiteral("2"),
                             QStringLiteral("--profile-password"),
                             QStringLiteral("--repo"),
                             m_repo.connectionString()};
    }

    QString lockPath() const { return m_env.userFolder() + QLatin1Char('/') + kLockName; }
    QString configurationPath() const
    {
        return m_env.userFolder() + QStringLiteral("/Temp_KQC_Compilation.kqc");
    }
    // Hidden files are listed too, so a leftover whose name begins with a dot also breaks the
    // comparison with the single name c.kqc.
    QStringList userFiles() const { return QDir(m_env.userFolder()).entryList(QDir::Files | QDir::Hidden); }

    // The environment of a run; a lock wait that ignored $QORX_LOCK_TIMEOUT ends with the client's.
    QProcessEnvironment environment(const QString& lockTimeout = QStringLiteral("30")) const
    {
        // insert() replaces an inherited value, so a QORX_LOCK_TIMEOUT set in the shell that
        // started the tests has no effect here.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QORX_REGISTRY"), m_env.registryFile());
        e.insert(QStringLiteral("QORX_LOCK_TIMEOUT"), lockTimeout);
        e.insert(QStringLiteral("QORX_CLIENT_TIMEOUT"), QStringLiteral("20"));
        return e;
    }
    // With a compile program that writes its process number into `marker` and waits.
    QProcessEnvironment waitingInTheClient(const QString& marker) const
    {
        const QString stubs = m_env.folder() + QStringLiteral("/stubs");
        // The script writes its number under another name and then renames it, so the marker never
        // appears half written. Because of exec, sleep keeps the shell's process number, and the
        // number in the marker is still that of the program that must be gone later. The 120 s
        // outlast the 30 s waits of the test.
        writeBytes(stubs + QStringLiteral("/ozqgctobjectgen"),
                   QStringLiteral("#!/bin/sh\necho $$ > '%1.new' && mv '%1.new' '%1'\nexec sleep 120\n")
                       .arg(marker)
                       .toUtf8(),
                   true);
        QProcessEnvironment e = environment();
        e.insert(QStringLiteral("QORX_BIN_PATH"), stubs);
        return e;
    }
    // Closing the write channel gives the run an end of file on standard input, so it cannot hang
    // there waiting for someone to type.
    void start(QProcess& p, const QProcessEnvironment& e) const
    {
        p.setProcessEnvironment(e);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), m_args);
        ASSERT_TRUE(p.waitForStarted());
        p.closeWriteChannel();
    }
    Outcome run(const QProcessEnvironment& e) const
    {
        QProcess p;
        start(p, e);
        // The kill is followed by a second wait so that the process has ended before its QProcess
        // is destroyed.
        if (!p.waitForFinished(90000)) {
            p.kill();
            p.waitForFinished();
            return {-1, {}, QStringLiteral("timed out")};
        }
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // A run that succeeds and leaves only the user's configuration file.
    void expectACompileRuns()
    {
        // The file list is the real check after an interrupted or blocked run: neither the lock
        // file nor the temporary configuration file may remain beside c.kqc.
        const Outcome next = run(environment());
        EXPECT_EQ(next.rc, 0) << next.err.toStdString();
        EXPECT_TRUE(next.out.contains(QStringLiteral("Compiled 1 scripts"))) << next.out.toStdString();
        EXPECT_EQ(userFiles(), QStringList{QStringLiteral("c.kqc")});
    }

    test::TestRepository m_repo{db::Engine::SQLite};
    test::TargetEnvironment m_env;
    QStringList m_args;
};

// --- a lock file left behind ---------------------------------------------------------------------

struct LeftLock
{
    // The contents come from a function, so they are made when the test runs and not while the
    // table is built before main(). A process number taken then belongs to the running test.
    const char* name;
    std::function<QByteArray()> bytes;
};

// Without this, GoogleTest would print the parameter as raw bytes. It is found through the type's
// namespace and so has to stay in the same one.
void PrintTo(const LeftLock& c, std::ostream* os)
{
    *os << c.name;
}

const LeftLock kLeftLocks[] = {
    {"Empty", [] { return QByteArray(); }},
    {"OfARunThatEnded",
     [] {
         return QStringLiteral("pid=%1\napplication=qorx\nuser=jane\nhost=%2\nsince=2024-05-01T10:00:00Z\n")
             .arg(endedProcess())
             .arg(QSysInfo::machineHostName())
             .toUtf8();
     }},
    {"OfAnEarlierVersionThatEnded",
     [] {
         // The process number, application and host stand on bare lines here, without the "pid="
         // style keys of the case above. Both forms have to be recognised as left behind.
         return QStringLiteral("%1\nqorx\n%2\n{00000000-0000-0000-0000-000000000000}\n")
             .arg(endedProcess())
             .arg(QSysInfo::machineHostName())
             .toUtf8();
     }},
    {"NamingALiveProcessThatHoldsNoLock",
     [] {
         // This is the test's own process, which is alive for the whole run but has no lock on the
         // file. A check that only asked whether the process exists would wait here until the
         // timeout.
         return QStringLiteral("pid=%1\napplication=qorx\nuser=jane\nhost=%2\nsince=2024-05-01T10:00:00Z\n")
             .arg(getpid())
             .arg(QSysInfo::machineHostName())
             .toUtf8();
     }},
};

class LeftCompileLock : public CompileLock, public ::testing::WithParamInterface<LeftLock>
{
};

TEST_P(LeftCompileLock, IsTakenOverAtOnce)
{
    // writeBytes has closed the file again before the compile starts, so the test itself holds
    // nothing on it.
    writeBytes(lockPath(), GetParam().bytes());
    expectACompileRuns();
}

// The last part of each test's name comes from the table, as in
// Files/LeftCompileLock.IsTakenOverAtOnce/Empty. GoogleTest wants these names unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, LeftCompileLock, ::testing::ValuesIn(kLeftLocks),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a lock another run holds --------------------------------------------------------------------

struct Timeout
{
    // seconds is the text put into the environment variable, told is how the message has to word
    // the same time: "1" gives "1 second", "0.5" gives "0.5 seconds".
    const char* name;
    const char* seconds;
    const char* told;
};

void PrintTo(const Timeout& c, std::ostream* os)
{
    *os << c.name;
}

const Timeout kTimeouts[] = {{"OneSecond", "1", "1 second"}, {"HalfASecond", "0.5", "0.5 seconds"}};

class HeldCompileLock : public CompileLock, public ::testing::WithParamInterface<Timeout>
{
};

TEST_P(HeldCompileLock, IsWaitedForAsLongAsQorxLockTimeoutSaysAndItsHolderNamed)
{
    const QString marker = m_env.folder() + QStringLiteral("/started");
    QProcess first;
    start(first, waitingInTheClient(marker));
    ASSERT_TRUE(
        waitFor([&] { return QFile::exists(marker) || first.state() == QProcess::NotRunning; }, 30000));
    ASSERT_TRUE(QFile::exists(marker)) << first.readAllStandardError().toStdString();

    const Outcome second = run(environment(QString::fromLatin1(GetParam().seconds)));
    EXPECT_EQ(second.rc, 1);
    // The text stops at "since " because the test does not know the time that follows; the next
    // check picks up at the bracket after it. User and host go in with a single arg() call, so a
    // "%4" inside the user name would not be replaced.
    const QString holder =
        QStringLiteral("%1 is busy: process %2 (application \"qorx\", user %3, host %4, since ")
            .arg(configurationPath())
            .arg(first.processId())
            .arg(userName(), QSysInfo::machineHostName());
    EXPECT_TRUE(second.err.contains(holder)) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(QStringLiteral(") holds its lock, and the wait for it ran out after %1. "
                                                   "Try again once that program has finished, or let "
                                                   "commands wait longer with QORX_LOCK_TIMEOUT=SECONDS\n")
                                        .arg(QLatin1String(GetParam().told))))
        << second.err.toStdString();

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(30000));
    // The terminated run has to clear away both its lock and its temporary configuration file
    // before it ends.
    EXPECT_EQ(userFiles(), QStringList{QStringLiteral("c.kqc")});
    // The marker holds the number and a line end from echo, hence trimmed(). The compile program
    // must end with the run that started it and not sleep on for the rest of its 120 s. It may go
    // slightly later than its parent, so the check polls.
    const qint64 program = readBytes(marker).trimmed().toLongLong();
    EXPECT_TRUE(waitFor([&] { return test::processGone(program); }, 10000));
    expectACompileRuns();
}

INSTANTIATE_TEST_SUITE_P(Timeouts, HeldCompileLock, ::testing::ValuesIn(kTimeouts),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a signal at the moment the lock file is made ------------------------------------------------

struct Stop
{
    const char* name;
    int signal;
    bool caught; // a signal the run can act on before it ends
};

void PrintTo(const Stop& s, std::ostream* os)
{
    *os << s.name;
}

// SIGKILL cannot be handled by a process at all; SIGUSR1 and SIGALRM are listed as not caught
// either. For these three a lock file may stay, provided that it is not empty.
const Stop kStops[] = {{"Killed", SIGKILL, false},     {"Terminated", SIGTERM, true},
                       {"Interrupted", SIGINT, true},  {"HungUp", SIGHUP, true},
                       {"UserSignal", SIGUSR1, false}, {"Alarm", SIGALRM, false}};

class SignalAtTheCompileLock : public CompileLock, public ::testing::WithParamInterface<Stop>
{
};

TEST_P(SignalAtTheCompileLock, LeavesNoEmptyLockAndTheNextCompileRuns)
{
    const QString marker = m_env.folder() + QStringLiteral("/paused");
    QProcessEnvironment e = environment();
    // The run stops for good the moment it has made the lock file.
    e.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QORX_PAUSE_AT_CREATION));
    e.insert(QStringLiteral("PAUSE_AT_CREATION_OF"), QLatin1Char('/') + kLockName);
    e.insert(QStringLiteral("PAUSE_MARKER"), marker);
    // A sanitizer build's runtime would refuse to come after the preloaded library.
    const QString asan = e.value(QStringLiteral("ASAN_OPTIONS"));
    // The options are separated by colons and an inherited list is kept: "a=1" becomes
    // "a=1:verify_asan_link_order=0".
    e.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                                                 QStringLiteral("verify_asan_link_order=0"));
    QProcess p;
    start(p, e);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(marker) || p.state() == QProcess::NotRunning; }, 30000));
    ASSERT_TRUE(QFile::exists(marker)) << p.readAllStandardError().toStdString();
    // Confirms that the run paused after the file was made. A signal sent before that point would
    // prove nothing about an empty lock.
    ASSERT_TRUE(QFile::exists(lockPath()));
    ::kill(static_cast<pid_t>(p.processId()), GetParam().signal);
    ASSERT_TRUE(p.waitForFinished(30000));
    // QProcess reports CrashExit for a process that a signal ended. A run that catches the signal
    // and tidies up must therefore still end by that signal and not with an ordinary exit code.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);

    if (QFile::exists(lockPath())) {
        EXPECT_FALSE(readBytes(lockPath()).isEmpty()) << "an empty lock file stayed";
    }
    if (GetParam().caught) {
        EXPECT_FALSE(QFile::exists(lockPath())) << readBytes(lockPath()).toStdString();
    }
    // Where a lock file stayed, this run also shows that the next compile takes it over.
    expectACompileRuns();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtTheCompileLock, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
