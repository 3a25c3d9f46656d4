/*
 * Runs the qorx program's target commands as separate processes and checks exit codes, messages
 * and the files left behind. Each test builds its own environment with registry, user folder and
 * server folder, and points the program at it through QORX_REGISTRY. Passwords go in through
 * standard input or come from a stored profile, and several tests end by searching the
 * environment's files for them. The compile tests also need a repository, which they fill before
 * starting the program. The last of them limits the child's file size to kill it in the middle of
 * a write.
 */
#include "QtPrinters.h"
#include "RepositoryFixture.h"
#include "TargetEnvironment.h"
#include "TestRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace qorx;

namespace {

struct CommandRun
{
    // The program's exit code, or -1 when it did not end within the minute, which no test expects.
    int rc;
    QString out;
    QString err;
};

QString readText(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll());
}

// Creates the parent folders first and replaces any earlier content. The file is closed when the
// function returns, so a process started afterwards sees the whole text.
void writeText(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toLatin1());
}

// Runs the real program, so that passwords really come through standard input.
class TargetCommand : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees files or accounts of
    // another.
    test::TargetEnvironment env;

    // Gives the program its input, waits for it to end and returns its exit code with both output
    // streams. Every finished run is also checked for the password in its output, so the tests
    // need not repeat that check.
    CommandRun qorx(const QStringList& args, const QByteArray& input = {}, const QString& timeout = {})
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QORX_REGISTRY"), env.registryFile());
        // Set only when a test asks for it; otherwise the program sees whatever the surrounding
        // environment holds.
        if (!timeout.isEmpty())
            e.insert(QStringLiteral("QORX_CLIENT_TIMEOUT"), timeout);
        p.setProcessEnvironment(e);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), QStringList{QStringLiteral("target")} + args);
        p.write(input);
        // The end of input tells a program reading standard input that nothing more will come;
        // without it, such a read could wait until the timeout.
        p.closeWriteChannel();
        if (!p.waitForFinished(60000))
            return {-1, {}, QStringLiteral("timed out")};
        const CommandRun r{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
        // An EXPECT, not an ASSERT: the function returns a value, which a fatal assertion does not
        // allow, and the caller can still check the rest.
        EXPECT_FALSE(r.out.contains(env.password()) || r.err.contains(env.password())) << "the password was shown";
        return r;
    }
    QByteArray password() const { return env.password().toUtf8() + '\n'; }
};

TEST_F(TargetCommand, ConfigurationFilesAreCreatedChangedAndDeleted)
{
    // The template that create starts from. Its three lines must come back first and in this order
    // in the new a.kqc.
    env.writeKqc(QStringLiteral("empty.txt"), {QStringLiteral("service=svc"), QStringLiteral("hostname=erp1"),
                                               QStringLiteral("username=jane")});
    const QStringList create{QStringLiteral("kqc"), QStringLiteral("create"), QStringLiteral("--env"), QStringLiteral("prod"),
                             QStringLiteral("--file"), QStringLiteral("a.kqc"), QStringLiteral("--command"),
                             QStringLiteral("go on"), QStringLiteral("--password-stdin")};
    CommandRun r = qorx(create, password());
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString path = env.userFolder() + QStringLiteral("/a.kqc");
    EXPECT_TRUE(readText(path).startsWith(QStringLiteral("service=svc\r\nhostname=erp1\r\nusername=jane\r\n")))
        << readText(path).toStdString();
    // The same arguments and password as the successful call; the only difference is that a.kqc
    // now exists.
    EXPECT_EQ(qorx(create, password()).rc, 1) << "create refuses an existing file, which is no bad usage";

    r = qorx({QStringLiteral("kqc"), QStringLiteral("modify"), QStringLiteral("--env"), QStringLiteral("prod"),
              QStringLiteral("--file"), QStringLiteral("a.kqc"), QStringLiteral("--host"), QStringLiteral("erp2"),
              QStringLiteral("--password-stdin")},
             password());
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // The host is replaced where it stood, before username, and the command given at creation is
    // kept although modify does not mention it.
    EXPECT_TRUE(readText(path).contains(QStringLiteral("hostname=erp2\r\nusername=jane\r\n")));
    EXPECT_TRUE(readText(path).contains(QStringLiteral("command=go on\r\n")));

    r = qorx({QStringLiteral("list"), QStringLiteral("--raw")});
    // Raw output writes each field as NAME:value followed by ~|~. Matching the start pins the
    // order of the first three fields, which a program reading this output may rely on.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("BOLD:False~|~KQCFILENAME:a.kqc~|~ENVIRONMENT:prod~|~")));

    // An environment that is not there fails (1); a command line wrong in itself is bad usage (2).
    const struct
    {
        QStringList args;
        int rc;
    } bad[] = {
        {{QStringLiteral("kqc"), QStringLiteral("modify"), QStringLiteral("--env"), QStringLiteral("test"),
          QStringLiteral("--file"), QStringLiteral("a.kqc"), QStringLiteral("--password-stdin")},
         1},
        {{QStringLiteral("kqc"), QStringLiteral("modify"), QStringLiteral("--env"), QStringLiteral("prod"),
          QStringLiteral("--file"), QStringLiteral("a.kqc"), QStringLiteral("--port"), QStringLiteral("x1"),
          QStringLiteral("--password-stdin")},
         2},
        {{QStringLiteral("kqc"), QStringLiteral("modify"), QStringLiteral("--env"), QStringLiteral("prod"),
          QStringLiteral("--file"), QStringLiteral("a.kqc"), QStringLiteral("--password"),
          QStringLiteral("x")},
         2},
    };
    // Taken once, before the loop: each refused command must leave the file exactly as it was, so
    // the same text serves for all of them. The refusals are an unknown environment, a port that
    // is not a number, and a password given as an argument instead of through standard input.
    const QString before = readText(path);
    for (const auto& b : bad) {
        r = qorx(b.args, password());
        EXPECT_EQ(r.rc, b.rc) << b.args.join(' ').toStdString();
        EXPECT_EQ(readText(path), before);
    }
    r = qorx({QStringLiteral("kqc"), QStringLiteral("delete"), QStringLiteral("--env"), QStringLiteral("prod"),
              QStringLiteral("--file"), QStringLiteral("a.kqc")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(env.filesContaining(env.password()), QStringList());
}

// A new configuration file needs one to start from: the component's refusal is followed by the
// template it looks for and where.
TEST_F(TargetCommand, ACreateWithNothingToStartFromNamesTheTemplate)
{
    // The user folder has neither a .kqc file nor empty.txt at this point, as the test writes
    // none.
    const CommandRun r = qorx({QStringLiteral("kqc"), QStringLiteral("create"), QStringLiteral("--env"),
                               QStringLiteral("prod"), QStringLiteral("--file"), QStringLiteral("a.kqc"),
                               QStringLiteral("--password-stdin")},
                              password());
    EXPECT_EQ(r.rc, 1);
    const QString component =
        QStringLiteral("120- KQC Configuration Object - No KQC Configuration File Exist.");
    const QString hint =
        QStringLiteral("qorx target: a new configuration file starts from one of the environment's "
                       ".kqc files or from the template empty.txt, in %1: put an empty.txt")
            .arg(env.userFolder());
    EXPECT_TRUE(r.err.contains(component)) << r.err.toStdString();
    // Also fails when the hint is missing: indexOf then gives -1, which is not greater than the
    // position of the component's message.
    EXPECT_GT(r.err.indexOf(hint), r.err.indexOf(component)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(env.userFolder() + QStringLiteral("/a.kqc")));
}

// What the command is told to use and is not there fails (1), as the help says; 2 stays for a
// command line that is wrong in itself.
TEST_F(TargetCommand, WhatIsNotThereFailsAndBadUsageIsTwo)
{
    env.writeKqc(QStringLiteral("c.kqc"), {QStringLiteral("hostname=erp1"), QStringLiteral("username=jane")});
    // The script folder and c.kqc both exist, so each case below fails for the one thing it names
    // and not for another.
    const QString scripts = env.folder() + QStringLiteral("/scripts");
    QDir().mkpath(scripts);
    // Fills in all the options compile needs and leaves open only the three that the cases vary.
    const auto compile = [&](const QString& environment, const QString& file, const QString& folder) {
        return QStringList{QStringLiteral("compile"),
                           QStringLiteral("--env"),
                           environment,
                           QStringLiteral("--kqc"),
                           file,
                           QStringLiteral("--scripts"),
                           folder,
                           QStringLiteral("--target"),
                           QStringLiteral("/conv"),
                           QStringLiteral("--profile"),
                           QStringLiteral("1"),
                           QStringLiteral("--password-stdin")};
    };
    const struct
    {
        const char* name;
        QStringList args;
        int rc;
        // Compared with the whole of standard error, so an additional line fails the case as well.
        QString message;
    } cases[] = {
        {"compile with a configuration file that is not there", compile("prod", "missing.kqc", scripts), 1,
         "qorx target: no configuration file missing.kqc in prod; see qorx target list\n"},
        {"compile in an environment that is not there", compile("test", "c.kqc", scripts), 1,
         "qorx target: no environment test; see qorx target list\n"},
        {"compile of a script folder that is not there", compile("prod", "c.kqc", scripts + "/none"), 1,
         "qorx target: no script folder " + scripts + "/none\n"},
        {"run with a configuration file that is not there",
         {"run", "--env", "prod", "--kqc", "missing.kqc", "--command", "hello", "--password-stdin"},
         1,
         "qorx target: no configuration file missing.kqc in prod; see qorx target list\n"},
        {"compile without a script folder",
         {"compile", "--env", "prod", "--kqc", "c.kqc"},
         2,
         "qorx target: --env, --kqc, --scripts, --target and --profile are needed\n"},
    };
    for (const auto& c : cases) {
        // Adds the case's name to any failure inside the loop, where the line number alone would
        // not tell the cases apart.
        SCOPED_TRACE(c.name);
        const CommandRun r = qorx(c.args, password());
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.err, c.message);
    }
}

TEST_F(TargetCommand, RunPutsTheStoredCommandBack)
{
    // The account must have the password that is sent through standard input, since the
    // configuration file below holds none.
    env.addAccount(QStringLiteral("jane"), env.password());
    QDir().mkpath(env.serverFolder() + QStringLiteral("/bin"));
    // Prints its first argument and PACKAGE_COMB, so the single line "hello world pc9" proves that
    // both --parameters and --package-comb reached the program.
    writeText(env.serverFolder() + QStringLiteral("/bin/hello"), QStringLiteral("#!/bin/sh\necho \"hello $1 $PACKAGE_COMB\"\n"));
    QFile::setPermissions(env.serverFolder() + QStringLiteral("/bin/hello"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = env.writeKqc(QStringLiteral("u.kqc"), {QStringLiteral("hostname=erp1"), QStringLiteral("username=jane"),
                                                               QStringLiteral("command=stored")});
    const CommandRun r = qorx({QStringLiteral("run"), QStringLiteral("--env"), QStringLiteral("prod"), QStringLiteral("--kqc"),
                        QStringLiteral("u.kqc"), QStringLiteral("--command"), QStringLiteral("hello"), QStringLiteral("--parameters"),
                        QStringLiteral("world"), QStringLiteral("--package-comb"), QStringLiteral("pc9"),
                        QStringLiteral("--password-stdin")},
                       password());
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("hello world pc9\n"));
    // The run was given the command hello, but the file must still hold its own command
    // afterwards.
    EXPECT_TRUE(readText(path).contains(QStringLiteral("command=stored\r\n")));
}

// A program the client's program started in the background ends with it when the client does
// not end in time.
TEST_F(TargetCommand, AClientThatDoesNotEndInTimeEndsWithEveryProgramItStarted)
{
    env.addAccount(QStringLiteral("jane"), env.password());
    const QString program = env.serverFolder() + QStringLiteral("/bin/linger");
    const QString marker = env.folder() + QStringLiteral("/background");
    // Starts a background sleep, records its process id and then turns into a second sleep, so
    // that both the client's program and its child outlast the timeout. The id is written under
    // another name and then renamed, so the marker is either absent or complete, even if the kill
    // falls in between.
    writeText(program, QStringLiteral("#!/bin/sh\nsleep 120 &\necho $! > '%1.new' && mv '%1.new' '%1'\nexec sleep 120\n")
                           .arg(marker));
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.writeKqc(QStringLiteral("u.kqc"), {QStringLiteral("hostname=erp1"), QStringLiteral("username=jane"),
                                           QStringLiteral("command=stored")});
    // The last argument sets the client timeout to 2 seconds, far below the 120 seconds of both
    // sleeps.
    const CommandRun r = qorx({QStringLiteral("run"), QStringLiteral("--env"), QStringLiteral("prod"), QStringLiteral("--kqc"),
                               QStringLiteral("u.kqc"), QStringLiteral("--command"), QStringLiteral("linger"),
                               QStringLiteral("--password-stdin")},
                              password(), QStringLiteral("2"));
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("114- Target ERP client did not end within 2 seconds"))) << r.err.toStdString();
    // A marker that is missing or holds no number gives 0. The ASSERT stops there, which also
    // keeps 0 away from the kill below, where it would signal the test's own process group.
    const qint64 background = readText(marker).trimmed().toLongLong();
    ASSERT_GT(background, 0) << "the program did not start its own";
    // Killed, it is gone once the system has reaped it.
    QElapsedTimer waited;
    waited.start();
    // Looks every 20 milliseconds for at most 10 seconds, so the test passes soon after the
    // process disappears and does not fail just because that takes a moment.
    while (!test::processGone(background) && waited.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_TRUE(test::processGone(background)) << "the program started in the background runs on";
    // Clears up after a failure, so that the sleep does not outlive the test by up to two minutes.
    if (!test::processGone(background))
        ::kill(pid_t(background), SIGKILL);
}

// The registry file is UTF-8 (a line that is not is read as Latin-1, as older files were
// written): an environment in a folder named in other letters than ASCII is found. A registry
// that names a missing folder fails the command (1); it is not a misuse of it (2).
struct RegistryCase
{
    const char* name;
    // In UTF-8, and decoded as such by the test, whatever encoding the registry line is written
    // in.
    const char* rootFolder;
    // How the registry line naming the folder is written: "utf8", "latin1" or "missing" (another
    // folder, which does not exist).
    const char* line;
};

void PrintTo(const RegistryCase& c, std::ostream* os)
{
    *os << c.name;
}

// The first folder's last letter lies outside Latin-1, so that case works only in UTF-8. The
// second keeps to two letters that Latin-1 has, written there as the bytes DC DF. That pair is not
// valid UTF-8, so the reader can tell that it must fall back to Latin-1.
const RegistryCase RegistryCases[] = {
    {"Utf8Folder", "Umgebung-\xC3\x9C\xC3\x9F-\xE6\xB5\x8B", "utf8"},
    {"Latin1Line", "Umgebung-\xC3\x9C\xC3\x9F", "latin1"},
    {"MissingFolder", "env", "missing"},
};

class RegistryFolders : public ::testing::TestWithParam<RegistryCase>
{
};

TEST_P(RegistryFolders, NamedInOtherLettersAreFoundAndMissingOnesFailTheRun)
{
    const RegistryCase& c = GetParam();
    test::TargetEnvironment env(QStringLiteral("prod"), QString::fromUtf8(c.rootFolder));
    env.writeKqc(QStringLiteral("empty.txt"), {QStringLiteral("hostname=erp1"), QStringLiteral("username=jane")});
    // Never created. It holds a letter outside ASCII too, so the error message must carry such a
    // path through unharmed.
    const QString missing = env.folder() + QStringLiteral("/gone-\u00DC");
    const QString root = QLatin1String(c.line) == QLatin1String("missing") ? missing : env.root();
    // One section per environment: the last part of the key is the environment's name, and DXR
    // gives its root folder.
    const QString line = QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Tarvo\\prod]\nDXR=") + root + QLatin1Char('\n');
    QFile ini(env.registryFile());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QLatin1String(c.line) == QLatin1String("latin1") ? line.toLatin1() : line.toUtf8());
    // Closed here so that the text is on disk before the first program reads the registry.
    ini.close();

    // Starts the program as TargetCommand does, but with this case's own environment, whose root
    // folder differs from case to case. Every call sends the password, as both commands ask for
    // it.
    auto qorx = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QORX_REGISTRY"), env.registryFile());
        p.setProcessEnvironment(e);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), QStringList{QStringLiteral("target")} + args);
        p.write(env.password().toUtf8() + '\n');
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        return CommandRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    };
    QDir().mkpath(env.folder() + QStringLiteral("/scripts"));
    const CommandRun created = qorx({QStringLiteral("kqc"), QStringLiteral("create"), QStringLiteral("--env"), QStringLiteral("prod"),
                                     QStringLiteral("--file"), QStringLiteral("a.kqc"), QStringLiteral("--password-stdin")});
    // The repository file named here does not exist. With a missing root folder the only message
    // must still be the one about the folder, so the folder has to be looked up before the
    // repository is opened.
    const CommandRun compiled =
        qorx({QStringLiteral("compile"), QStringLiteral("--env"), QStringLiteral("prod"), QStringLiteral("--kqc"),
              QStringLiteral("a.kqc"), QStringLiteral("--scripts"), env.folder() + QStringLiteral("/scripts"),
              QStringLiteral("--target"), QStringLiteral("/conv"), QStringLiteral("--profile"), QStringLiteral("2"),
              QStringLiteral("--password-stdin"), QStringLiteral("--repo"), env.folder() + QStringLiteral("/none.db")});
    if (root == missing) {
        for (const CommandRun& r : {created, compiled}) {
            EXPECT_EQ(r.rc, 1) << r.err.toStdString();
            // The path in the message is the user folder below the root, not the root itself,
            // because that is where the configuration files are looked for.
            EXPECT_EQ(r.err, QStringLiteral("qorx target: 76-Path not found: ") + missing + QStringLiteral("/Lib/User\n"));
        }
        // The checks below are for a root that exists, where create must succeed.
        return;
    }
    EXPECT_EQ(created.rc, 0) << created.err.toStdString();
    EXPECT_EQ(created.out, QStringLiteral("Created a.kqc\n"));
    EXPECT_TRUE(QFile::exists(env.userFolder() + QStringLiteral("/a.kqc")));
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryFolders, ::testing::ValuesIn(RegistryCases),
                         [](const auto& info) { return std::string(info.param.name); });

class CompileCommand : public test::RepositoryTest
{
};

TEST_P(CompileCommand, CompilesWithTheProfilesStoredPassword)
{
    test::fixture::buildRepositoryFixture(connection());
    test::TargetEnvironment env;
    // The account must match what profile 2 holds in the repository. The test sends nothing
    // through standard input, so --profile-password is the only source of the password.
    env.addAccount(QStringLiteral("erpuser"), QStringLiteral("erppass"));
    env.writeKqc(QStringLiteral("c.kqc"), {QStringLiteral("hostname=erp1"), QStringLiteral("username=erpuser")});
    const QString scripts = env.folder() + QStringLiteral("/scripts");
    // The file name and the function head must name the same table: pdllftcibd0010 goes with
    // create.dump.for.tcibd001. The body is empty, and the first and last lines are the ones the
    // compile check asks for.
    writeText(scripts + QStringLiteral("/tcibd/pdllftcibd0010"),
              QStringLiteral("|") + QString(78, QLatin1Char('*')) +
                  QStringLiteral("\r\nfunction extern create.dump.for.tcibd001(string curr.dir(200),long var.lng.pvmn, long "
                                 "var.lng.max.pvmn )\r\n{\r\n}\r\n|**************   End of Library   ") +
                  QString(47, QLatin1Char('*')) + QStringLiteral("\r\n"));
    QStringList args{QStringLiteral("target"), QStringLiteral("compile"), QStringLiteral("--env"), QStringLiteral("prod"),
                     QStringLiteral("--kqc"), QStringLiteral("c.kqc"), QStringLiteral("--scripts"), scripts,
                     QStringLiteral("--target"), QStringLiteral("D:\\conv"), QStringLiteral("--windows-target"),
                     QStringLiteral("--profile"), QStringLiteral("2"), QStringLiteral("--profile-password"),
                     QStringLiteral("--split-info"), QStringLiteral("--repo"), repoString()};
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QORX_REGISTRY"), env.registryFile());
    p.setProcessEnvironment(e);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), args);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("OK pdllftcibd0010\nCompiled 1 scripts\n"));
    EXPECT_TRUE(err.contains(QStringLiteral("Client: \"") + env.root() + QStringLiteral("/bin/rq  \"  \""))) << err.toStdString();
    // The target D:\conv with profile 2 becomes D/conv/2 below the server folder: the drive loses
    // its colon and the profile number is added as a folder.
    EXPECT_EQ(readText(env.serverFolder() + QStringLiteral("/D/conv/2/ozqgctobjectgen.log")), QStringLiteral("OK pdllftcibd0010\n"));
    // Each line is LOCAL|TARGET. The tcibd subfolder is kept on both sides, while the target side
    // uses backslashes because of --windows-target.
    EXPECT_EQ(readText(scripts + QStringLiteral("/ListOfScripts")),
              scripts + QStringLiteral("/tcibd/pdllftcibd0010|D:\\conv\\2\\tcibd\\pdllftcibd0010\r\n"));
    EXPECT_EQ(env.filesContaining(QStringLiteral("erppass")), QStringList());
}

// `qorx target compile` and `qorx target split-info` killed at the moment they write a list for
// the compile program: their files may not grow past 512 bytes, well inside the list, and the write
// that passes the limit kills them (SIGXFSZ). The list of the run before is there, whole.
TEST_P(CompileCommand, AListCutByAKillLeavesTheEarlierOneWhole)
{
    test::fixture::buildRepositoryFixture(connection());
    // Adds the tables tcitm001 to tcitm040, so that split-info has a list long enough to pass the
    // limit.
    for (int n = 1; n <= 40; ++n)
        connection().exec(QStringLiteral("insert into zqmap300 (ttbl, stbl, flst) values (?, ?, ?)"),
                          {QStringLiteral("tcitm%1").arg(n, 3, 10, QLatin1Char('0')),
                           QStringLiteral("tcibd001"), QStringLiteral("fld1")});
    test::TargetEnvironment env;
    env.writeKqc(QStringLiteral("c.kqc"),
                 {QStringLiteral("hostname=erp1"), QStringLiteral("username=erpuser")});
    const QString scripts = env.folder() + QStringLiteral("/scripts");
    // Twelve scripts are enough: without the path of the script folder, each list line already
    // takes 54 bytes, such as /tcibd/pdllftcibd0010|D:\conv\2\tcibd\pdllftcibd0010 with its line
    // end. That makes 648 bytes against a limit of 512. The scripts have no function head, which
    // does not matter here, as the run must end while the list is written.
    for (int n = 1; n <= 12; ++n)
        writeText(scripts + QStringLiteral("/tcibd/pdllftcibd%1").arg(n, 3, 10, QLatin1Char('0')) +
                      QLatin1Char('0'),
                  QStringLiteral("|* a script\r\n"));
    const struct
    {
        const char* name;
        QString list;
        QStringList args;
    } cases[] = {
        {"compile",
         scripts + QStringLiteral("/ListOfScripts"),
         {QStringLiteral("compile"), QStringLiteral("--env"), QStringLiteral("prod"), QStringLiteral("--kqc"),
          QStringLiteral("c.kqc"), QStringLiteral("--scripts"), scripts, QStringLiteral("--target"),
          QStringLiteral("D:\\conv"), QStringLiteral("--windows-target"), QStringLiteral("--profile"),
          QStringLiteral("2"), QStringLiteral("--profile-password")}},
        {"split-info",
         env.folder() + QStringLiteral("/splitinfo"),
         {QStringLiteral("split-info"), QStringLiteral("--profile"), QStringLiteral("2"),
          QStringLiteral("--out"), env.folder() + QStringLiteral("/splitinfo")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written by the test itself, which has no limit. Its wording differs from any real list,
        // so even a partly replaced file is noticed.
        const QString earlier = QStringLiteral("the list of the run before\r\n");
        writeText(c.list, earlier);
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QORX_REGISTRY"), env.registryFile());
        p.setProcessEnvironment(e);
        // Runs in the child between fork and exec. The limits stay in force in the program that is
        // then started, and the test process keeps its own.
        p.setChildProcessModifier([] {
            // The soft and hard limits are equal, so the program cannot simply raise the soft one
            // again.
            const rlimit size{512, 512};
            // SIGXFSZ by default also writes a core file; a limit of zero prevents that.
            const rlimit core{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &size);
            ::setrlimit(RLIMIT_CORE, &core);
            // An ignored signal stays ignored across exec. The write would then fail with an error
            // the program could handle, and the test would no longer show a kill.
            std::signal(SIGXFSZ, SIG_DFL);
        });
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"),
                QStringList{QStringLiteral("target")} + c.args +
                    QStringList{QStringLiteral("--repo"), repoString()});
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        // Makes sure that the signal ended the program. If it had ended by itself, an unchanged
        // list would prove nothing about a cut write.
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << p.readAllStandardError().toStdString();
        EXPECT_EQ(readText(c.list), earlier);
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(CompileCommand);

} // namespace
