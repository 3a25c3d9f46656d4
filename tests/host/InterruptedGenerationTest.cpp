// `qorx generate-xml` and `qorx generate-legacy-xml` killed for real while they replace the
// documents of an earlier run, at each file they write in turn: every document is the earlier one or
// the new one, whole, and a signal the program can catch leaves no temporary file beside them. Each
// file is reached twice: by SIGKILL, and by one of SIGTERM, SIGINT and SIGHUP in turn, which the
// program handles alike; every signal at every file would take four runs a file.

#include "FileCipher.h"
#include "RepositoryFixture.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <map>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace fx = qorx::test::fixture;

namespace {

// Each file under a folder, by its path inside it, with its bytes.
using Files = std::map<QString, QByteArray>;

Files filesUnder(const QString& folder)
{
    Files files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files[QDir(folder).relativeFilePath(path)] = f.readAll();
    }
    return files;
}

void writeFiles(const QString& folder, const Files& files)
{
    QDir(folder).removeRecursively();
    for (const auto& [name, bytes] : files) {
        const QString path = QDir(folder).filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
}

struct Generator
{
    const char* name;
    const char* command;
    int profile;
    // A function of each object, long enough that writing its document takes a while.
    const char* functionHead;
    const char* functionLine;
    const char* functionEnd;
    // Its documents are enciphered under a salt of their own each time: compared deciphered.
    bool enciphered;
};

const Generator Generators[] = {
    {"GenerateXml", "generate-xml", fx::CustomerProfile, "function extern long calc()\r\n{\r\n",
     "\tcalc.total = calc.total + %1\r\n", "}", false},
    {"GenerateLegacyXml", "generate-legacy-xml", fx::LegacyConversionProfile, "Function Half(x)\r\n",
     "\tHalf = x / %1\r\n", "End Function", true},
};

struct Stop
{
    const char* name;
    int signal;
};

const Stop Kill = {"Kill", SIGKILL};
const Stop Caught[] = {{"Term", SIGTERM}, {"Int", SIGINT}, {"Hup", SIGHUP}};

class InterruptedGeneration : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped())
            return;
        fx::buildRepositoryFixture(connection());
        fx::addLegacyProfile(connection());
    }

    void setFunctions(const Generator& g, int version)
    {
        const QString text = QLatin1String(g.functionHead) +
                             QString(QLatin1String(g.functionLine)).arg(version).repeated(20000) +
                             QLatin1String(g.functionEnd);
        connection().exec(QStringLiteral("update zqmap160 set func = ? where mprf = ?"), {text, g.profile});
    }

    QStringList arguments(const Generator& g, const QString& out) const
    {
        QStringList args{QLatin1String(g.command), QStringLiteral("--repo"), repoString(), QStringLiteral("--profile"),
                         QString::number(g.profile), QStringLiteral("--out"), out};
        if (g.profile == fx::LegacyConversionProfile)
            args << QStringLiteral("--range") << QStringLiteral("a") << QStringLiteral("a") << QStringLiteral("000")
                 << QStringLiteral("z") << QStringLiteral("zzz") << QStringLiteral("999");
        else
            args << QStringLiteral("--objects") << QStringLiteral("tcibd001,tdsls400") << QStringLiteral("--option")
                 << QStringLiteral("5");
        return args;
    }

    static void startQorx(QProcess& p, const QStringList& args)
    {
        // As from a terminal: a test runner may have set these signals aside for its children.
        p.setChildProcessModifier([] {
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGHUP, SIG_DFL);
        });
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), args);
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    Files generate(const Generator& g, const QString& out)
    {
        QDir().mkpath(out);
        QProcess p;
        startQorx(p, arguments(g, out));
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return filesUnder(out);
    }

    // Runs the generator over `out` and sends `signal` as soon as the `point`-th file (counted
    // from 1) is touched in it; whether the signal ended the run.
    bool interrupt(const Generator& g, const QString& out, int point, int signal)
    {
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(watch, 0);
        const quint32 events = IN_CREATE | IN_MODIFY | IN_MOVED_TO;
        ::inotify_add_watch(watch, QFile::encodeName(out).constData(), events);
        QDirIterator folders(out, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (folders.hasNext())
            ::inotify_add_watch(watch, QFile::encodeName(folders.next()).constData(), events);

        QProcess p;
        startQorx(p, arguments(g, out));
        QSet<QString> touched;
        bool sent = false;
        while (!sent && p.state() == QProcess::Running && !p.waitForFinished(0)) {
            pollfd fd{watch, POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0)
                continue;
            alignas(inotify_event) char buffer[8192];
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; n > 0 && at < n && !sent;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len == 0 || (e->mask & IN_ISDIR))
                    continue;
                touched.insert(QString::number(e->wd) + QLatin1Char('/') + QFile::decodeName(e->name));
                if (touched.size() == point) {
                    ::kill(pid_t(p.processId()), signal);
                    sent = true;
                }
            }
        }
        ::close(watch);
        EXPECT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(60000));
        // The last file touched may be the run's last act: the process can be gone before the
        // signal reaches it, and then it must have ended as a whole run does.
        if (sent && p.exitStatus() == QProcess::NormalExit) {
            EXPECT_EQ(p.exitCode(), 0) << "signal " << signal << " at file " << point;
        }
        return sent && p.exitStatus() == QProcess::CrashExit;
    }

    // Runs the generator over the earlier run's documents, stopped at each file it touches in
    // turn, and checks what each stop left.
    void interruptAtEachFile(const Generator& g)
    {
        qorx::test::TempDir temp;
        const QString folder = temp.file(QLatin1String(g.name));
        setFunctions(g, 2);
        const Files before = generate(g, folder + QStringLiteral("/before"));
        setFunctions(g, 3);
        const Files after = generate(g, folder + QStringLiteral("/after"));
        auto text = [&](const QByteArray& bytes) {
            return g.enciphered ? qorx::FileCipher().decipher(bytes) : bytes;
        };
        // The files that name no object (a log, the side files) are written whole another way.
        QStringList documents;
        for (const auto& [name, bytes] : after)
            if (name.contains(QLatin1Char('/'))) {
                ASSERT_TRUE(before.count(name)) << name.toStdString();
                ASSERT_NE(text(before.at(name)), text(bytes)) << name.toStdString();
                ASSERT_GT(bytes.size(), 100000) << name.toStdString();
                documents << name;
            }
        ASSERT_GE(documents.size(), 2);

        const QString out = folder + QStringLiteral("/interrupted");
        int interrupted = 0;
        for (int point = 1; point <= int(after.size()) + 1; ++point) {
            for (const Stop& stop : {Kill, Caught[point % std::size(Caught)]}) {
                SCOPED_TRACE(std::string(stop.name) + " at file " + std::to_string(point));
                writeFiles(out, before);
                interrupted += interrupt(g, out, point, stop.signal);
                const Files left = filesUnder(out);
                for (const QString& name : documents) {
                    const auto it = left.find(name);
                    ASSERT_NE(it, left.end()) << name.toStdString() << " is gone";
                    const QByteArray found = text(it->second);
                    EXPECT_TRUE(found == text(before.at(name)) || found == text(after.at(name)))
                        << name.toStdString() << " is cut: " << it->second.size() << " bytes, whole ones have "
                        << before.at(name).size() << " or " << after.at(name).size();
                }
                if (stop.signal == SIGKILL)
                    continue;
                for (const auto& [name, bytes] : left)
                    EXPECT_TRUE(before.count(name) || after.count(name)) << name.toStdString() << " was left behind";
            }
        }
        EXPECT_GE(interrupted, 2 * int(documents.size())) << "too few runs were interrupted";
    }
};

TEST_P(InterruptedGeneration, GenerateXmlLeavesEachDocumentWholeAndNoTemporaryFile)
{
    interruptAtEachFile(Generators[0]);
}

TEST_P(InterruptedGeneration, GenerateLegacyXmlLeavesEachDocumentWholeAndNoTemporaryFile)
{
    interruptAtEachFile(Generators[1]);
}

// The progress of a whole run, as a pipe and as a terminal get it: a line per table on a pipe, and
// on a terminal one line rewritten in place and ended once, whatever the program holds back
// between writes.
TEST_P(InterruptedGeneration, ProgressReachesAPipeAndATerminalWhole)
{
    struct Case
    {
        const Generator& g;
        bool terminal;
    };
    for (const Case& c : {Case{Generators[0], false}, Case{Generators[0], true}, Case{Generators[1], false},
                          Case{Generators[1], true}}) {
        SCOPED_TRACE(testing::Message() << c.g.name << (c.terminal ? " on a terminal" : " on a pipe"));
        qorx::test::TempDir dir;
        int master = -1;
        int slave = -1;
        if (c.terminal) {
            ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        }
        QProcess p;
        if (c.terminal) {
            // Raw: the terminal hands on what the program wrote, "\r" and "\n" as they are.
            termios mode{};
            ::tcgetattr(slave, &mode);
            ::cfmakeraw(&mode);
            ::tcsetattr(slave, TCSANOW, &mode);
            p.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
        }
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), arguments(c.g, dir.path()));
        ASSERT_TRUE(p.waitForStarted(10000));
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QByteArray shown = p.readAllStandardError();
        if (c.terminal) {
            ::close(slave);
            char buffer[4096];
            for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
                shown.append(buffer, n);
            ::close(master);
        }
        const QByteArray command = "qorx " + QByteArray(c.g.command) + ": table ";
        QByteArray text = shown;
        ASSERT_TRUE(text.endsWith('\n')) << shown.toStdString();
        text.chop(1);
        if (c.terminal) {
            ASSERT_TRUE(text.startsWith('\r')) << shown.toStdString();
            text.remove(0, 1);
        }
        const QList<QByteArray> lines = text.split(c.terminal ? '\r' : '\n');
        EXPECT_GE(lines.size(), 2) << shown.toStdString();
        for (qsizetype n = 0; n < lines.size(); ++n) {
            EXPECT_TRUE(lines[n].startsWith(command + QByteArray::number(n + 1) + ' ')) << lines[n].toStdString();
            EXPECT_FALSE(lines[n].contains('\n') || lines[n].contains('\r')) << lines[n].toStdString();
        }
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(InterruptedGeneration);

} // namespace
