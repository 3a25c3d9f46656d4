// `qorx ftp put` ended by a signal while the file goes up, against a loopback server that receives
// slowly: the server's file is still the old one, whole, and the next upload replaces it.

#include "FtpServer.h"
#include "MissingTool.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace qorx;

namespace {

// Each test puts a small file on a throttled FTP server, starts `qorx` uploading a much larger one
// over it, and sends the signal once the server's folder shows that bytes have arrived. It then
// waits until the server's log reports the broken session closed, compares the file with its old
// content and uploads again. The server, its folder and its password are shared by the whole
// suite, so each test works in a server folder named after its signal and counts log lines
// relative to its own start.
struct Stop
{
    const char* name;
    int signal;
};

void PrintTo(const Stop& s, std::ostream* os)
{
    *os << s.name;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Opening for writing truncates, so the short second upload fully replaces the large local file.
// The destructor closes the file on return, before `qorx` reads it.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class InterruptedUpload : public ::testing::TestWithParam<Stop>
{
protected:
    // Where no server is available s_server stays null, and SetUp takes that as the reason to
    // skip.
    static void SetUpTestSuite()
    {
        if (!test::FtpServer::available())
            return;
        s_dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(s_dir->filePath(QStringLiteral("root")));
        s_password = QStringLiteral("ftp%1pw").arg(QRandomGenerator::global()->generate64(), 0, 36);
        // 64 KiB a second: a file of 1 MiB is still going up when the test ends its sender.
        s_server = std::make_unique<test::FtpServer>(s_dir->filePath(QStringLiteral("root")), QStringLiteral("tester"),
                                                     s_password, s_dir->filePath(QStringLiteral("server.log")), 65536);
    }
    static void TearDownTestSuite()
    {
        // The server goes first because its root folder and its log lie in the directory that is
        // removed next.
        s_server.reset();
        s_dir.reset();
    }
    void SetUp() override
    {
        if (!s_server)
            QORX_SKIP_WITHOUT_TOOL() << "python3-pyftpdlib is not installed";
        // A folder such as "/Killed" for each signal keeps files of the other tests out of
        // uploadUnderWay.
        m_folder = QStringLiteral("/") + QString::fromLatin1(GetParam().name);
        QDir().mkpath(serverPath(m_folder));
    }

    // The remote path must begin with a slash, since it is simply appended: "/Killed/f.bin"
    // becomes "root/Killed/f.bin" in the suite's directory.
    static QString serverPath(const QString& remote) { return s_dir->filePath(QStringLiteral("root")) + remote; }

    void startPut(QProcess& p, const QString& local, const QString& remote)
    {
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"),
                {QStringLiteral("ftp"), QStringLiteral("--host"), s_server->address(), QStringLiteral("--user"),
                 QStringLiteral("tester"), QStringLiteral("--password-stdin"), QStringLiteral("--binary"),
                 QStringLiteral("put"), local, remote});
        p.waitForStarted();
        p.write(s_password.toUtf8() + '\n');
        p.waitForBytesWritten();
        p.closeWriteChannel();
    }

    // Bytes of the upload have reached the server's folder, under whatever name.
    bool uploadUnderWay(const QString& finalName, const QByteArray& old) const
    {
        const QDir folder(serverPath(m_folder));
        for (const QFileInfo& f : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
            // The final name already exists before the upload, so only changed content counts
            // there; under another name a single byte is enough. The check thus works whether the
            // upload writes in place or to a temporary file, and an empty new file does not count
            // yet.
            if (f.fileName() == finalName ? readBytes(f.filePath()) != old : f.size() > 0)
                return true;
        }
        return false;
    }

    // Static members live as long as the suite, while m_local and m_folder are new for each test.
    static std::unique_ptr<QTemporaryDir> s_dir;
    static std::unique_ptr<test::FtpServer> s_server;
    static QString s_password;
    QTemporaryDir m_local;
    QString m_folder;
};

std::unique_ptr<QTemporaryDir> InterruptedUpload::s_dir;
std::unique_ptr<test::FtpServer> InterruptedUpload::s_server;
QString InterruptedUpload::s_password;

TEST_P(InterruptedUpload, LeavesTheServersFileAsItWas)
{
    const QByteArray old("the file as it was\r\n");
    writeBytes(serverPath(m_folder + QStringLiteral("/f.bin")), old);
    // 1 << 20 is 1,048,576 bytes, which takes about 16 seconds at 65,536 bytes a second. The
    // letters differ from the old content from the first byte on, so even a partial overwrite
    // shows.
    QByteArray big(1 << 20, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    const QString local = m_local.filePath(QStringLiteral("f.bin"));
    writeBytes(local, big);

    const QString opened = QStringLiteral("FTP session opened"),
                  closed = QStringLiteral("FTP session closed");
    // The log keeps the sessions of earlier tests, so the counts are taken before the client
    // starts and subtracted later.
    const int openedBefore = s_server->count(opened), closedBefore = s_server->count(closed);
    QProcess p;
    startPut(p, local, m_folder + QStringLiteral("/f.bin"));
    QElapsedTimer waited;
    waited.start();
    while (!uploadUnderWay(QStringLiteral("f.bin"), old) && p.state() != QProcess::NotRunning && waited.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    // The loop above also ends on its time limit, so the condition is checked again; a signal sent
    // before any byte arrived would prove nothing about a partial upload.
    ASSERT_TRUE(uploadUnderWay(QStringLiteral("f.bin"), old));
    ::kill(static_cast<pid_t>(p.processId()), GetParam().signal);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    // The server notices the closed connection a moment later; it is through with the killed client
    // when every session the client opened is closed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Requiring at least one session keeps 0 == 0 from passing before the log shows the
            // client. With 3 opened before and 4 now, one further closing line is needed.
            const int sessions = s_server->count(opened) - openedBefore;
            return sessions > 0 && s_server->count(closed) - closedBefore == sessions;
        },
        20000))
        << "the server never closed the killed client's session:\n"
        << s_server->log().toStdString();
    // Compared only after the wait, because until the session is closed the server could still be
    // writing.
    EXPECT_EQ(readBytes(serverPath(m_folder + QStringLiteral("/f.bin"))), old);

    const QByteArray next("the next upload\r\n");
    writeBytes(local, next);
    QProcess again;
    startPut(again, local, m_folder + QStringLiteral("/f.bin"));
    ASSERT_TRUE(again.waitForFinished(30000));
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
    // Exact equality also rules out that the new bytes were appended to the old file or to the
    // remains of the broken upload.
    EXPECT_EQ(readBytes(serverPath(m_folder + QStringLiteral("/f.bin"))), next);
}

// The names serve both as test names and, through SetUp, as folder names on the server, so they
// must be unique and valid as both.
INSTANTIATE_TEST_SUITE_P(Signals, InterruptedUpload,
                         ::testing::Values(Stop{"Killed", SIGKILL}, Stop{"Terminated", SIGTERM},
                                           Stop{"Interrupted", SIGINT}, Stop{"HungUp", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
