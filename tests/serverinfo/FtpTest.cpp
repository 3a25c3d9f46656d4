/*
 * Tests an FTP client class, directly and through the `qorx ftp` command, against a loopback
 * server that the suite starts once. A test works in a server folder named after itself and
 * compares three views of the same action: the client's result and error text, the files on the
 * server's disk, and the commands in the server's log. The log runs on from test to test, so
 * several tests take a count first and compare with it afterwards. The suite's password is random
 * and is looked for in error texts, command output and, at the end, in the files of the suite's
 * folder. libcurl's allocation functions are replaced before main(), which lets one test check
 * that a closed session gives back its memory.
 */
#include "ClsFTP.h"
#include "ComponentRegistry.h"
#include "FtpServer.h"
#include "MissingTool.h"
#include "QtPrinters.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace qorx;
using serverinfo::ClsFTP;

namespace {

// Counts the blocks libcurl holds. Installed before anything else can initialise libcurl, so every
// allocation it makes goes through here.
struct CurlAllocations
{
    // A number of blocks, not of bytes. It is atomic because libcurl may allocate in threads of
    // its own, for instance while it resolves a name.
    static inline std::atomic<long> live{0};

    // Passes the pointer through unchanged. A null from a failed allocation is not counted, since
    // nothing will be released for it.
    static void* counted(void* p)
    {
        if (p)
            ++live;
        return p;
    }
    static void* allocate(size_t size) { return counted(std::malloc(size)); }
    static void* allocateZeroed(size_t count, size_t size) { return counted(std::calloc(count, size)); }
    static char* duplicate(const char* text) { return static_cast<char*>(counted(::strdup(text))); }
    // Freeing null is allowed and must not lower the count, or the balance would drift below the
    // true number.
    static void release(void* p)
    {
        if (p)
            --live;
        std::free(p);
    }
    static void* reallocate(void* p, size_t size)
    {
        // The count changes only when a block appears or goes. Null to a block adds one, and a
        // block resized to 0 that comes back null takes one away. A block that grows or moves
        // stays one block, and when growing fails the old block is still held, so the count stays
        // as it is.
        void* q = std::realloc(p, size);
        if (!p && q)
            ++live;
        else if (p && !q && size == 0)
            --live;
        return q;
    }
    CurlAllocations()
    {
        // The functions take effect only in libcurl's first global initialisation; a later one
        // merely raises its use count. They have to be installed together, because a block from
        // one of them may be resized or freed by another.
        curl_global_init_mem(CURL_GLOBAL_DEFAULT, &allocate, &release, &reallocate, &duplicate, &allocateZeroed);
    }
};
// A namespace-scope object is constructed before main() and so before the first test can open a
// session.
const CurlAllocations curlAllocations;

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Also used to put files straight onto the server's disk, past FTP. Parent folders are made as
// needed, old contents are dropped, and the file is closed on return.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// One loopback server for the whole suite; each test works in its own folder of the server root.
class Ftp : public ::testing::Test
{
protected:
    // Runs once before the first test. Without the server's Python module the static pointers stay
    // null, which is what SetUp, TearDown and TearDownTestSuite test for.
    static void SetUpTestSuite()
    {
        if (!test::FtpServer::available())
            return;
        s_dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(s_dir->filePath(QStringLiteral("root")));
        // A 64-bit random number in base 36 gives only digits and lower-case letters between "ftp"
        // and "pw". The password therefore needs no quoting, and a plain search finds it wherever
        // it was written.
        s_password = QStringLiteral("ftp%1pw").arg(QRandomGenerator::global()->generate64(), 0, 36);
        // The log lies beside the root folder and not in it, so clients cannot see it, while the
        // password search in TearDownTestSuite still covers it.
        s_server = std::make_unique<test::FtpServer>(s_dir->filePath(QStringLiteral("root")), QStringLiteral("tester"),
                                                     s_password, s_dir->filePath(QStringLiteral("server.log")));
    }
    static void TearDownTestSuite()
    {
        // The order matters: the server stops first, then its folder is searched, and only then is
        // the folder removed.
        s_server.reset();
        if (s_dir) {
            EXPECT_EQ(filesHolding(s_dir->path(), s_password), QStringList()) << "the password reached a file";
        }
        s_dir.reset();
    }

    void SetUp() override
    {
        if (!s_server)
            QORX_SKIP_WITHOUT_TOOL() << "python3-pyftpdlib is not installed";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test names are unique within the suite, so tests cannot meet each other's files although
        // they share one server root.
        m_folder = QStringLiteral("/") + QString::fromLatin1(info->name());
        QDir().mkpath(serverPath(m_folder));
        ftp.setRemoteHost(s_server->address());
        ftp.setUserName(QStringLiteral("tester"));
        ftp.setPassword(s_password);
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, and then there is no server and nothing to
        // disconnect.
        if (s_server) {
            EXPECT_FALSE(ftp.error().contains(s_password));
            ftp.Disconnect();
        }
    }

    // Compares raw bytes, so binary files are covered as well, and looks into hidden files and
    // subfolders. An empty list means that the text was found nowhere.
    static QStringList filesHolding(const QString& folder, const QString& needle)
    {
        QStringList found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (readBytes(path).contains(needle.toUtf8()))
                found << path;
        }
        return found;
    }

    // Runs `qorx ftp` against the suite's server with the password on standard input: its exit code
    // and what it wrote. A run that has not ended after 30 s is ended and reads as exit code -1.
    std::pair<int, QString> qorxFtp(const QStringList& args) const
    {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"),
                QStringList{QStringLiteral("ftp"), QStringLiteral("--host"), s_server->address(),
                            QStringLiteral("--user"), QStringLiteral("tester"),
                            QStringLiteral("--password-stdin")} +
                    args);
        // The line end closes the password line. Sent this way the password does not appear among
        // the process's arguments.
        p.write(s_password.toUtf8() + '\n');
        p.closeWriteChannel();
        const bool ended = p.waitForFinished(30000);
        if (!ended) {
            p.kill();
            p.waitForFinished(5000);
        }
        // Standard error is appended to standard output. A result that starts with "qorx ftp:"
        // therefore also shows that nothing was written to standard output before the error.
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_FALSE(out.contains(s_password));
        // -1 cannot be mistaken for an answer of the command, whose exit codes in these tests are
        // 0, 1 and 2.
        return {ended ? p.exitCode() : -1, out};
    }

    // The transfer type ("A" or "I") in force at each command of the server's log that begins with
    // `command`, in the order the server got them.
    static QStringList typesOf(const QString& command)
    {
        // TYPE holds for one control connection until it is changed, and the log mixes the lines
        // of many sessions, so the last type is kept for each session apart.
        QHash<QString, QString> typeOfSession;
        QStringList types;
        for (const QString& line : s_server->log().split(QLatin1Char('\n'))) {
            const qsizetype arrow = line.indexOf(QLatin1String(" <- "));
            if (arrow < 0)
                continue;
            // The arrow with its blanks is 4 characters long and "TYPE " is 5. From "S <- TYPE I"
            // come the session "S" and the type "I"; a later "S <- RETR x" then adds "I" if RETR
            // was asked for. A command from a session that sent no TYPE adds an empty string.
            const QString session = line.left(arrow), sent = line.mid(arrow + 4);
            if (sent.startsWith(QLatin1String("TYPE ")))
                typeOfSession[session] = sent.mid(5);
            else if (sent.startsWith(command))
                types << typeOfSession.value(session);
        }
        return types;
    }

    // A path inside the server's root folder, as the server shows it.
    static QString serverPath(const QString& remote) { return s_dir->filePath(QStringLiteral("root")) + remote; }
    // In the test FileExistsAndFolders, "a/y.txt" becomes "/FileExistsAndFolders/a/y.txt".
    // serverPath() turns that in turn into the place on disk.
    QString remote(const QString& relative) const { return m_folder + QLatin1Char('/') + relative; }
    int logged(const QString& text) const { return s_server->count(text); }

    static std::unique_ptr<QTemporaryDir> s_dir;
    static std::unique_ptr<test::FtpServer> s_server;
    static QString s_password;
    test::TempDir local;
    ClsFTP ftp;
    QString m_folder;
};

std::unique_ptr<QTemporaryDir> Ftp::s_dir;
std::unique_ptr<test::FtpServer> Ftp::s_server;
QString Ftp::s_password;

TEST_F(Ftp, ConnectsOnceAndTracksTheCurrentFolder)
{
    // Earlier tests have logged in as the same user, so only the rise of this count says something
    // about this test.
    const int logins = logged(QStringLiteral("<- USER tester"));
    ASSERT_TRUE(ftp.Connect()) << ftp.error().toStdString();
    EXPECT_EQ(ftp.printCurrentDirectory(), QStringLiteral("/"));
    // mid(1) drops the leading slash, which makes the path relative to the login folder. The
    // client must report the folder in the form it was given and not as an absolute path.
    ASSERT_TRUE(ftp.SetCurrentDirectory(m_folder.mid(1)));
    EXPECT_EQ(ftp.printCurrentDirectory(), m_folder.mid(1)) << "kept as given";
    EXPECT_TRUE(ftp.CreateRemoteDirectory(QStringLiteral("sub")));
    EXPECT_TRUE(ftp.SetCurrentDirectory(QStringLiteral("sub")));
    EXPECT_TRUE(QFileInfo(serverPath(remote(QStringLiteral("sub")))).isDir()) << "relative to the tracked folder";
    EXPECT_FALSE(ftp.SetCurrentDirectory(QStringLiteral("nope")));
    EXPECT_TRUE(ftp.error().startsWith(QStringLiteral("Error in Change Directory Extd Err: 550 550 ")));
    EXPECT_FALSE(ftp.SetCurrentDirectory(QString()));
    EXPECT_EQ(ftp.error(), QStringLiteral("Directory Not Found"));
    // All the commands above, the refused ones included, have to share one login.
    EXPECT_EQ(logged(QStringLiteral("<- USER tester")), logins + 1);

    ClsFTP second;
    second.setRemoteHost(s_server->address());
    second.setUserName(QStringLiteral("tester"));
    second.setPassword(s_password);
    second.setSetDirectoryAtLogin(m_folder);
    ASSERT_TRUE(second.Connect());
    EXPECT_EQ(second.printCurrentDirectory(), m_folder);
    // The same object connects again with a folder that does not exist. The login itself would
    // succeed, yet Connect has to report failure when it cannot enter the folder.
    second.setSetDirectoryAtLogin(remote(QStringLiteral("missing")));
    EXPECT_FALSE(second.Connect());
    EXPECT_TRUE(second.error().startsWith(QStringLiteral("Error to set Root Directory ") + remote(QStringLiteral("missing")) +
                                          QStringLiteral(" Extd Err: 550 ")));
}

TEST_F(Ftp, ConnectFailures)
{
    ftp.setPassword(QStringLiteral("wrong"));
    EXPECT_FALSE(ftp.Connect());
    // A server that answered leaves its reply after "Extd Err:". The cases below with no host, and
    // with a port where nobody answers, have no reply to quote, so their texts are compared whole.
    EXPECT_TRUE(ftp.error().startsWith(QStringLiteral("Unable To Connect to RemoteHost Extd Err: 530 530 "))) << ftp.error().toStdString();
    ftp.setRemoteHost(QString());
    EXPECT_FALSE(ftp.Connect());
    EXPECT_EQ(ftp.error(), QStringLiteral("Remote Host Not Found"));
    ftp.setRemoteHost(QStringLiteral("127.0.0.1:1"));
    EXPECT_FALSE(ftp.Connect());
    EXPECT_EQ(ftp.error(), QStringLiteral("Unable To Connect to RemoteHost"));
    // Host and password are made right again first, so the failure that follows can only come from
    // the proxy.
    ftp.setRemoteHost(s_server->address());
    ftp.setPassword(s_password);
    ftp.setProxy(QStringLiteral("127.0.0.1:1"));
    EXPECT_FALSE(ftp.Connect()) << "a proxy is used even when it cannot be reached";
}

TEST_F(Ftp, TransfersKeepBytesAndTheMode)
{
    ASSERT_TRUE(ftp.Connect());
    // The length has to be given, because the data holds a NUL at which a plain literal would be
    // cut off. The 26 bytes are 25 written ones and the literal's closing NUL. Bare line feeds, CR
    // LF and a byte above 127 are all in there to show any conversion.
    const QByteArray bytes("line one\r\nline two\n\0\xff end", 26);
    writeBytes(local.file(QStringLiteral("up.bin")), bytes);
    const int types = logged(QStringLiteral("<- TYPE I"));
    ASSERT_TRUE(ftp.TransferFile(remote(QStringLiteral("b.bin")), local.file(QStringLiteral("up.bin")), ClsFTP::FTPBINARY,
                                 ClsFTP::GCTPUTFILE));
    EXPECT_EQ(readBytes(serverPath(remote(QStringLiteral("b.bin")))), bytes);
    ASSERT_TRUE(ftp.TransferFile(remote(QStringLiteral("b.bin")), local.file(QStringLiteral("down.bin")), 0, ClsFTP::GCTGETFILE));
    EXPECT_EQ(readBytes(local.file(QStringLiteral("down.bin"))), bytes) << "mode 0 keeps binary";
    EXPECT_GT(logged(QStringLiteral("<- TYPE I")), types);

    const int ascii = logged(QStringLiteral("<- TYPE A"));
    // An ASCII transfer may convert line ends, but it must not add one to a file whose last line
    // has none.
    writeBytes(local.file(QStringLiteral("t.txt")), "no line end");
    ASSERT_TRUE(ftp.TransferFile(remote(QStringLiteral("t.txt")), local.file(QStringLiteral("t.txt")), ClsFTP::FTPASCII,
                                 ClsFTP::GCTPUTFILE));
    EXPECT_EQ(readBytes(serverPath(remote(QStringLiteral("t.txt")))), QByteArray("no line end"));
    EXPECT_EQ(logged(QStringLiteral("<- TYPE A")), ascii + 1);
    // With EPRT the client names an address of its own for the server to connect to, which is
    // active mode.
    EXPECT_EQ(logged(QStringLiteral("<- EPRT")) > 0, true) << "not passive: active mode";
}

TEST_F(Ftp, FailedDownloadLeavesTheLocalFile)
{
    ASSERT_TRUE(ftp.Connect());
    writeBytes(local.file(QStringLiteral("keep.txt")), "mine");
    EXPECT_FALSE(ftp.TransferFile(remote(QStringLiteral("none.txt")), local.file(QStringLiteral("keep.txt")), 2, 1));
    EXPECT_TRUE(ftp.error().startsWith(QStringLiteral("FTPTransferFile Extd Err: 550 550 "))) << ftp.error().toStdString();
    EXPECT_EQ(readBytes(local.file(QStringLiteral("keep.txt"))), QByteArray("mine"));
    // The listing shows more than the intact contents: no partial or temporary file was left
    // beside keep.txt.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});

    // These paths are refused with a text of the client's own instead of a server reply. An FTP
    // command ends at the line break, so the second path would otherwise send "DELE x" as a
    // command by itself.
    const std::vector<std::pair<QString, QString>> refused = {
        {QString(), QStringLiteral("Remote File Not Found")},
        {remote(QStringLiteral("a\r\nDELE x")), QStringLiteral("RemotePath holds a line break or NUL")},
    };
    for (const auto& [path, text] : refused) {
        EXPECT_FALSE(ftp.TransferFile(path, local.file(QStringLiteral("keep.txt")), 2, 1));
        EXPECT_EQ(ftp.error(), text);
    }
    EXPECT_FALSE(ftp.TransferFile(remote(QStringLiteral("x")), QString(), 2, 1));
    EXPECT_EQ(ftp.error(), QStringLiteral("Local Path Not Found"));
    // 3 as the last argument selects neither direction. The error is then the bare method name,
    // with no reply after it.
    EXPECT_FALSE(ftp.TransferFile(remote(QStringLiteral("x")), local.file(QStringLiteral("keep.txt")), 2, 3));
    EXPECT_EQ(ftp.error(), QStringLiteral("FTPTransferFile"));
}

TEST_F(Ftp, UploadGoesUpUnderATemporaryNameAndReplacesTheFileWhole)
{
    ASSERT_TRUE(ftp.Connect());
    writeBytes(serverPath(remote(QStringLiteral("f.txt"))), "old");
    writeBytes(local.file(QStringLiteral("f.txt")), "new content");
    const int renames = logged(QStringLiteral("<- RNTO ") + remote(QStringLiteral("f.txt")));
    ASSERT_TRUE(ftp.TransferFile(remote(QStringLiteral("f.txt")), local.file(QStringLiteral("f.txt")), ClsFTP::FTPBINARY,
                                 ClsFTP::GCTPUTFILE));
    EXPECT_EQ(readBytes(serverPath(remote(QStringLiteral("f.txt")))), QByteArray("new content"));
    // Exactly one rename onto the final name, and below it a listing that includes hidden files,
    // show that the content arrived under another name which is now gone.
    EXPECT_EQ(logged(QStringLiteral("<- RNTO ") + remote(QStringLiteral("f.txt"))), renames + 1);
    EXPECT_EQ(QDir(serverPath(m_folder)).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f.txt")});

    // A rename the server refuses fails the upload and takes away what went up.
    QDir().mkpath(serverPath(remote(QStringLiteral("sub/inner"))));
    // The target is a folder that holds another folder, so the server cannot put a file in its
    // place. The whole content has gone up by then, and only the rename fails.
    EXPECT_FALSE(ftp.TransferFile(remote(QStringLiteral("sub")), local.file(QStringLiteral("f.txt")), ClsFTP::FTPBINARY,
                                  ClsFTP::GCTPUTFILE));
    // Any reply in the 500s will do; which one it is depends on the server.
    EXPECT_TRUE(ftp.error().startsWith(QStringLiteral("FTPTransferFile Extd Err: 5"))) << ftp.error().toStdString();
    EXPECT_EQ(QDir(serverPath(m_folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("f.txt"), QStringLiteral("sub")}));
}

TEST_F(Ftp, FileExistsAndFolders)
{
    writeBytes(serverPath(remote(QStringLiteral("a/X.TXT"))), "x");
    writeBytes(serverPath(remote(QStringLiteral("a/y.txt"))), "y");
    ASSERT_TRUE(ftp.Connect());
    ASSERT_TRUE(ftp.SetCurrentDirectory(m_folder));
    // Neither path names a folder: one has only the root's slash before the file name, the other
    // no slash at all. Both are turned down with the same text.
    for (const QString& path : {QStringLiteral("/x.txt"), QStringLiteral("x.txt")}) {
        EXPECT_FALSE(ftp.FileExists(path));
        EXPECT_EQ(ftp.error(), QStringLiteral("RemotePath Not Found"));
    }
    // The file is there as X.TXT, so this miss shows that names are compared with regard to case.
    EXPECT_FALSE(ftp.FileExists(remote(QStringLiteral("a/x.txt"))));
    EXPECT_EQ(ftp.printCurrentDirectory(), m_folder) << "back where it was";
    EXPECT_TRUE(ftp.FileExists(QStringLiteral("a/y.txt")));
    // A hit leaves the session in the file's folder, whereas the miss above put it back. Code that
    // goes on with relative paths after FileExists has to reckon with both.
    EXPECT_EQ(ftp.printCurrentDirectory(), m_folder + QStringLiteral("/a"));
    EXPECT_FALSE(ftp.FileExists(remote(QStringLiteral("empty/y.txt"))) );

    EXPECT_TRUE(ftp.CreateRemoteDirectory(remote(QStringLiteral("new"))));
    EXPECT_TRUE(QFileInfo(serverPath(remote(QStringLiteral("new")))).isDir());
    // The folder exists already, and that counts as success.
    EXPECT_TRUE(ftp.CreateRemoteDirectory(remote(QStringLiteral("a"))));
    EXPECT_EQ(ftp.printCurrentDirectory(), remote(QStringLiteral("a")));
    // The parent folder "no" does not exist. Only the last part of a path is created, so this
    // fails.
    EXPECT_FALSE(ftp.CreateRemoteDirectory(remote(QStringLiteral("no/such"))));
    EXPECT_TRUE(ftp.error().startsWith(QStringLiteral("CreateRemoteDirectory Extd Err: 550 "))) << ftp.error().toStdString();
    EXPECT_FALSE(ftp.CreateRemoteDirectory(QString()));
    EXPECT_EQ(ftp.error(), QStringLiteral("RemotePath should not be Empty"));

    EXPECT_TRUE(ftp.DeleteFile(remote(QStringLiteral("a/y.txt"))));
    EXPECT_FALSE(QFile::exists(serverPath(remote(QStringLiteral("a/y.txt")))));
    EXPECT_FALSE(ftp.DeleteFile(remote(QStringLiteral("a/y.txt"))));
    // After failed commands the session still works, with absolute paths.
    EXPECT_TRUE(ftp.FileExists(remote(QStringLiteral("a/X.TXT"))));
}

TEST_F(Ftp, ListingsLeaveNothingBehindWhenTheSessionCloses)
{
    writeBytes(serverPath(remote(QStringLiteral("a/x.txt"))), "x");
    writeBytes(serverPath(remote(QStringLiteral("a/b/y.txt"))), "y");
    // The first session pays for whatever libcurl sets up once per process.
    ASSERT_TRUE(ftp.Connect());
    ftp.Disconnect();
    // Taken after one full connect and disconnect, so that the blocks libcurl keeps for the life
    // of the process are already in the count.
    const long before = CurlAllocations::live;
    ASSERT_TRUE(ftp.Connect());
    // Three rounds make a block lost per listing add up. The final count has to match exactly, so
    // even a single one would show.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ftp.FileExists(remote(QStringLiteral("a/x.txt"))));
        EXPECT_TRUE(ftp.IsDirEmpty(remote(QStringLiteral("a")))) << "lists a and a/b; no script in either";
    }
    ftp.Disconnect();
    EXPECT_EQ(CurlAllocations::live, before);
}

TEST_F(Ftp, UploadAndDownloadTrees)
{
    const QString data = local.file(QStringLiteral("data"));
    writeBytes(data + QStringLiteral("/one.txt"), "1");
    writeBytes(data + QStringLiteral("/sub/two.txt"), "2");
    writeBytes(data + QStringLiteral("/sub2/three.txt"), "3");
    writeBytes(local.file(QStringLiteral("outside/secret.txt")), "s");
    QFile::link(local.file(QStringLiteral("outside")), data + QStringLiteral("/link"));
    ASSERT_TRUE(ftp.Connect());
    // The slash at the end of the local path must not change the name: the tree still arrives as
    // "data" in the remote folder.
    ASSERT_TRUE(ftp.UpLoadDirectory(data + QLatin1Char('/'), m_folder)) << ftp.error().toStdString();
    EXPECT_EQ(readBytes(serverPath(remote(QStringLiteral("data/sub/two.txt")))), QByteArray("2"));
    EXPECT_FALSE(QFileInfo::exists(serverPath(remote(QStringLiteral("data/link"))))) << "links to folders are not followed";

    EXPECT_FALSE(ftp.UpLoadDirectory(data, m_folder));
    EXPECT_EQ(ftp.error(), QStringLiteral("Error :  Directory Already Exists\r\nSuggession: Set Replace Directory If Exists to True"));
    // This file exists only on the server. Its absence afterwards shows that replacing removes the
    // old tree and does not merge the new one into it.
    writeBytes(serverPath(remote(QStringLiteral("data/old.txt"))), "old");
    ftp.setReplaceDirectoryIfExists(true);
    ASSERT_TRUE(ftp.UpLoadDirectory(data, m_folder)) << ftp.error().toStdString();
    EXPECT_FALSE(QFile::exists(serverPath(remote(QStringLiteral("data/old.txt")))));
    // The local source has to be an absolute path; a bare "data" is refused.
    EXPECT_FALSE(ftp.UpLoadDirectory(QStringLiteral("data"), m_folder));
    EXPECT_EQ(ftp.error(), QStringLiteral("Incorrect SourcePath data"));

    const QString back = local.file(QStringLiteral("back"));
    QDir().mkpath(back);
    ftp.setReplaceDirectoryIfExists(false);
    ASSERT_TRUE(ftp.DownloadDirectory(remote(QStringLiteral("data/")), back)) << ftp.error().toStdString();
    EXPECT_EQ(readBytes(back + QStringLiteral("/data/sub/two.txt")), QByteArray("2"));
    EXPECT_EQ(readBytes(back + QStringLiteral("/data/one.txt")), QByteArray("1"));
    EXPECT_EQ(ftp.status(), 100);
    EXPECT_FALSE(ftp.DownloadDirectory(remote(QStringLiteral("data")), back));
    EXPECT_EQ(ftp.error(), QStringLiteral("Folder Already Exists,set the OverWrite Property"));
}

TEST_F(Ftp, TrailingSeparatorsNeverDeleteTheContainingFolder)
{
    const QString keep = local.file(QStringLiteral("keep"));
    writeBytes(keep + QStringLiteral("/mine.txt"), "mine");
    writeBytes(serverPath(remote(QStringLiteral("in/data/x.txt"))), "x");
    ASSERT_TRUE(ftp.Connect());
    // With this set, the client deletes an existing target before it transfers. The target is the
    // local folder plus the last part of the source path, and "/" has no last part: taken
    // literally, the target would be "keep" itself, with mine.txt in it.
    ftp.setReplaceDirectoryIfExists(true);
    EXPECT_FALSE(ftp.DownloadDirectory(QStringLiteral("/"), keep));
    EXPECT_EQ(ftp.error(), QStringLiteral("RemotePath Not Found"));
    EXPECT_EQ(readBytes(keep + QStringLiteral("/mine.txt")), QByteArray("mine"));

    writeBytes(local.file(QStringLiteral("data/y.txt")), "y");
    // Both paths end in a slash. The folder that is replaced has to be in/data, while "in" around
    // it stays.
    ASSERT_TRUE(ftp.UpLoadDirectory(local.file(QStringLiteral("data/")), remote(QStringLiteral("in/"))));
    EXPECT_TRUE(QFile::exists(serverPath(remote(QStringLiteral("in/data/y.txt")))));
    EXPECT_TRUE(QDir(serverPath(remote(QStringLiteral("in")))).exists()) << "the remote folder itself stays";

    EXPECT_FALSE(ftp.CopyDirectory(QStringLiteral("/"), keep));
    EXPECT_EQ(ftp.error(), QStringLiteral("Incorrect SourcePath /"));
    EXPECT_EQ(readBytes(keep + QStringLiteral("/mine.txt")), QByteArray("mine"));
}

TEST_F(Ftp, DownloadSkipsOldFilesAndGoesOnPastFilesItCannotGet)
{
    // Only the first two are to be skipped: the extension counts in either letter case, but it has
    // to be .old as a whole, so b.old2 is fetched, as is "ab" without an extension.
    for (const char* name : {"a.old", "B.OLD", "b.old2", "ab"})
        writeBytes(serverPath(remote(QStringLiteral("t/") + QLatin1String(name))), "x");
    QDir().mkpath(serverPath(remote(QStringLiteral("t/s1"))));
    QDir().mkpath(serverPath(remote(QStringLiteral("t/s2"))));
    ASSERT_TRUE(ftp.Connect());
    ftp.setIgnoreDotOldExtensions(true);
    ASSERT_TRUE(ftp.DownloadDirectory(remote(QStringLiteral("t")), local.path()));
    // The empty folders s1 and s2 have to appear as well, since a tree is copied with its folders
    // and not just its files.
    EXPECT_EQ(QDir(local.file(QStringLiteral("t"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"ab", "b.old2", "s1", "s2"}));
    EXPECT_EQ(ftp.status(), 100);

    // The server lists the files of /noread but refuses to send them.
    writeBytes(serverPath(QStringLiteral("/noread/locked.txt")), "x");
    writeBytes(serverPath(QStringLiteral("/noread/sub/open.txt")), "x");
    // One file that cannot be fetched makes the whole call return false, but only after the
    // remaining files have been tried. The names of the failed files follow the first line of the
    // error.
    EXPECT_FALSE(ftp.DownloadDirectory(QStringLiteral("/noread"), local.path()));
    EXPECT_EQ(ftp.error(), QStringLiteral("Some Files are not Downloaded Properly\r\nlocked.txt"));
    EXPECT_TRUE(QFile::exists(local.file(QStringLiteral("noread/sub/open.txt")))) << "the rest is still fetched";
    EXPECT_FALSE(QFile::exists(local.file(QStringLiteral("noread/locked.txt"))));

    QDir().mkpath(serverPath(remote(QStringLiteral("empty"))));
    ASSERT_TRUE(ftp.DownloadDirectory(remote(QStringLiteral("empty")), local.path()));
    EXPECT_TRUE(QDir(local.file(QStringLiteral("empty"))).exists());
}

TEST_F(Ftp, GeneratedScriptsMakeATreeNonEmpty)
{
    // A file with a generated script's name makes the tree count as filled, here two folders down.
    // readme.txt does not, and a folder that does not exist counts as empty.
    writeBytes(serverPath(remote(QStringLiteral("s/deep/er/pdllfzqtbcust0"))), "x");
    writeBytes(serverPath(remote(QStringLiteral("r/readme.txt"))), "x");
    ASSERT_TRUE(ftp.Connect());
    EXPECT_FALSE(ftp.IsDirEmpty(remote(QStringLiteral("s"))));
    EXPECT_TRUE(ftp.IsDirEmpty(remote(QStringLiteral("r"))));
    EXPECT_TRUE(ftp.IsDirEmpty(remote(QStringLiteral("none"))));
}

TEST_F(Ftp, CopyDirectoryLocally)
{
    writeBytes(local.file(QStringLiteral("a/scripts/x.txt")), "x");
    writeBytes(local.file(QStringLiteral("elsewhere/y.txt")), "y");
    QFile::link(local.file(QStringLiteral("elsewhere")), local.file(QStringLiteral("a/scripts/link")));
    const QString target = local.file(QStringLiteral("b"));
    // The target "b" does not exist yet and is made by the copy. The source's last part is added
    // to it, so the files land in b/scripts even though the source ends in a slash.
    ASSERT_TRUE(ftp.CopyDirectory(local.file(QStringLiteral("a/scripts/")), target)) << ftp.error().toStdString();
    EXPECT_EQ(readBytes(target + QStringLiteral("/scripts/x.txt")), QByteArray("x"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/scripts/link/y.txt")));
    EXPECT_FALSE(ftp.CopyDirectory(local.file(QStringLiteral("a/scripts")), target));
    EXPECT_EQ(ftp.error(), QStringLiteral("Error: Directory Already Existing Check Overwrite Option to True"));
    // stale.txt is only in the target, so it tells a replaced folder from one that was merely
    // written over.
    writeBytes(target + QStringLiteral("/scripts/stale.txt"), "s");
    ftp.setReplaceDirectoryIfExists(true);
    ASSERT_TRUE(ftp.CopyDirectory(local.file(QStringLiteral("a/scripts")), target));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/scripts/stale.txt")));
}

TEST_F(Ftp, ByClassNameAndPassiveMode)
{
    // Here the object is made from its class name and its members are reached by name, as a script
    // would do it. A renamed class or property would compile without complaint and fail only at
    // run time.
    auto object = ComponentRegistry::instance().create(QStringLiteral("Qorx20ServerFyloInfo.ClsFTP"));
    late::setProperty(object.get(), QStringLiteral("RemoteHost"), s_server->address());
    late::setProperty(object.get(), QStringLiteral("UserName"), QStringLiteral("tester"));
    late::setProperty(object.get(), QStringLiteral("Password"), s_password);
    late::setProperty(object.get(), QStringLiteral("Passivemode"), true);
    // The password can be set but not read back: the property answers with an empty string.
    EXPECT_EQ(late::property(object.get(), QStringLiteral("Password")).toString(), QString());
    const int passive = logged(QStringLiteral("<- EPSV"));
    ASSERT_TRUE(late::call(object.get(), QStringLiteral("Connect")).toBool());
    writeBytes(serverPath(remote(QStringLiteral("p/f.txt"))), "x");
    EXPECT_TRUE(late::call(object.get(), QStringLiteral("IsDirEmpty"), {remote(QStringLiteral("p"))}).toBool());
    EXPECT_GT(logged(QStringLiteral("<- EPSV")), passive);
    // TearDown disconnects only the fixture's own client, so this object has to close its session
    // itself.
    late::call(object.get(), QStringLiteral("Disconnect"));
}

// The command line: exit 0 for True, 1 for False with the error on standard error.
TEST_F(Ftp, CommandAnswersByExitCode)
{
    writeBytes(local.file(QStringLiteral("f.bin")), QByteArray("a\r\nb", 4));
    // Puts --binary in front of the subcommand, as an option of the whole command.
    const auto qorxFtpBinary = [&](const QStringList& args) {
        return qorxFtp(QStringList{QStringLiteral("--binary")} + args);
    };
    EXPECT_EQ(qorxFtpBinary({QStringLiteral("put"), local.file(QStringLiteral("f.bin")),
                             remote(QStringLiteral("f.bin"))})
                  .first,
              0);
    EXPECT_EQ(readBytes(serverPath(remote(QStringLiteral("f.bin")))), QByteArray("a\r\nb", 4));
    EXPECT_EQ(qorxFtpBinary({QStringLiteral("exists"), remote(QStringLiteral("f.bin"))}).first, 0);
    const auto missing = qorxFtpBinary({QStringLiteral("exists"), remote(QStringLiteral("g.bin"))});
    EXPECT_EQ(missing.first, 1);
    const auto failed = qorxFtpBinary(
        {QStringLiteral("get"), remote(QStringLiteral("g.bin")), local.file(QStringLiteral("g.bin"))});
    EXPECT_EQ(failed.first, 1);
    EXPECT_TRUE(failed.second.startsWith(QStringLiteral("qorx ftp: FTPTransferFile Extd Err: 550 "))) << failed.second.toStdString();
    // The local path is missing. Exit code 2 marks a wrong command line, as distinct from 1 for a
    // request that was understood and failed.
    EXPECT_EQ(qorxFtpBinary({QStringLiteral("get"), remote(QStringLiteral("f.bin"))}).first, 2);
}

// --binary holds for folder trees as for single files: a file with CR LF lines and bytes above 127
// comes back as it went up. Without it a tree still goes in ASCII.
TEST_F(Ftp, TreesGoInTheModeTheUserChose)
{
    const QByteArray crlf("one\r\ntwo\r\n", 10);
    // Eight bytes with a NUL as the sixth, so the length is needed here as well. The line feed
    // without a CR and the CR at the end would both be at risk in a text conversion.
    const QByteArray binary("x\r\ny\n\0\xff\r", 8);
    const QString tree = local.file(QStringLiteral("tree"));
    writeBytes(tree + QStringLiteral("/lines.txt"), crlf);
    writeBytes(tree + QStringLiteral("/sub/data.bin"), binary);

    auto run = qorxFtp({QStringLiteral("--binary"), QStringLiteral("put-dir"), tree, m_folder});
    ASSERT_EQ(run.first, 0) << run.second.toStdString();
    EXPECT_EQ(readBytes(serverPath(remote(QStringLiteral("tree/lines.txt")))), crlf);
    EXPECT_EQ(readBytes(serverPath(remote(QStringLiteral("tree/sub/data.bin")))), binary);
    // The dot after the name matches the temporary name under which the file goes up. The list has
    // one entry because the file was sent once, and in binary.
    EXPECT_EQ(typesOf(QStringLiteral("STOR lines.txt.")), QStringList{QStringLiteral("I")});

    const QString back = local.file(QStringLiteral("back"));
    QDir().mkpath(back);
    run = qorxFtp(
        {QStringLiteral("--binary"), QStringLiteral("get-dir"), remote(QStringLiteral("tree")), back});
    ASSERT_EQ(run.first, 0) << run.second.toStdString();
    EXPECT_EQ(readBytes(back + QStringLiteral("/tree/lines.txt")), crlf);
    EXPECT_EQ(readBytes(back + QStringLiteral("/tree/sub/data.bin")), binary);
    EXPECT_EQ(typesOf(QStringLiteral("RETR lines.txt")), QStringList{QStringLiteral("I")});

    const QString asText = local.file(QStringLiteral("text"));
    QDir().mkpath(asText);
    run = qorxFtp({QStringLiteral("get-dir"), remote(QStringLiteral("tree")), asText});
    ASSERT_EQ(run.first, 0) << run.second.toStdString();
    // The log still holds the binary download from above, so its "I" comes first and the "A" of
    // this run second. No other test uses a file called lines.txt.
    EXPECT_EQ(typesOf(QStringLiteral("RETR lines.txt")),
              (QStringList{QStringLiteral("I"), QStringLiteral("A")}));
}

// A server that answers the rename of the uploaded temporary file with 250 but renames nothing:
// the upload fails, the server's file stays as it was and the temporary file goes.
TEST_F(Ftp, UploadFailsWhenTheServerDoesNotRename)
{
    const QString target = remote(QStringLiteral("norename/f.txt"));
    writeBytes(serverPath(target), "old");
    writeBytes(local.file(QStringLiteral("norename/f.txt")), "new content\r\n");
    // The order of the cases matters: the last one replaces the folder and so removes the old
    // f.txt that the first two expect to find untouched.
    const struct
    {
        const char* name;
        QStringList args;
        QString error;
        QStringList left; // in the server's folder afterwards
    } cases[] = {
        {"BinaryPut",
         {QStringLiteral("--binary"), QStringLiteral("put"), local.file(QStringLiteral("norename/f.txt")),
          target},
         QStringLiteral("qorx ftp: FTPTransferFile: the server did not rename ") + target,
         {QStringLiteral("f.txt")}},
        {"AsciiPut",
         {QStringLiteral("put"), local.file(QStringLiteral("norename/f.txt")), target},
         QStringLiteral("qorx ftp: FTPTransferFile: the server did not rename ") + target,
         {QStringLiteral("f.txt")}},
        // The tree's folder is made anew, so nothing is left in it.
        {"ReplacedTree",
         {QStringLiteral("--binary"), QStringLiteral("--replace"), QStringLiteral("put-dir"),
          local.file(QStringLiteral("norename")), m_folder},
         QStringLiteral("qorx ftp: Some Files are not Uploaded Properly\r\nf.txt\n"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = qorxFtp(c.args);
        EXPECT_EQ(run.first, 1) << run.second.toStdString();
        EXPECT_TRUE(run.second.startsWith(c.error)) << run.second.toStdString();
        EXPECT_EQ(QDir(serverPath(remote(QStringLiteral("norename")))).entryList(QDir::Files | QDir::Hidden),
                  c.left);
        // After the replaced tree there is no file left whose contents could be compared.
        if (!c.left.isEmpty()) {
            EXPECT_EQ(readBytes(serverPath(target)), QByteArray("old"));
        }
    }
}

// A server that stops answering or sending is given up on after --stall-timeout seconds, with a
// message that says so, however much of the work was done.
TEST_F(Ftp, CommandGivesUpOnAServerThatStalls)
{
    // The names matter here: the server never answers a listing of a folder called nolist, and it
    // stops partway when sending a file from stall.
    QDir().mkpath(serverPath(remote(QStringLiteral("nolist"))));
    writeBytes(serverPath(remote(QStringLiteral("tree/a.txt"))), "a");
    QDir().mkpath(serverPath(remote(QStringLiteral("tree/nolist"))));
    writeBytes(serverPath(remote(QStringLiteral("stall/f.txt"))), "abc");
    // The 2 s in the text are the value given with --stall-timeout in the loop below; the two have
    // to be changed together.
    const QString note = QStringLiteral(" (no answer or data from the server for 2 s)");
    const struct
    {
        const char* name;
        QStringList args;
        QString error;
    } cases[] = {
        {"ListingNeverAnswered",
         {QStringLiteral("get-dir"), remote(QStringLiteral("nolist")), local.file(QStringLiteral("1"))},
         QStringLiteral("qorx ftp: FtpFindFirstFile") + note},
        {"PassiveListingNeverAnswered",
         {QStringLiteral("--passive"), QStringLiteral("get-dir"), remote(QStringLiteral("nolist")),
          local.file(QStringLiteral("2"))},
         QStringLiteral("qorx ftp: FtpFindFirstFile") + note},
        {"SubfolderListingNeverAnswered",
         {QStringLiteral("get-dir"), remote(QStringLiteral("tree")), local.file(QStringLiteral("3"))},
         QStringLiteral("qorx ftp: Unable to download Directory ") + remote(QStringLiteral("tree/nolist")) +
             note},
        {"ExistsListingNeverAnswered",
         {QStringLiteral("exists"), remote(QStringLiteral("nolist/x.txt"))},
         QStringLiteral("qorx ftp: FtpFindFirstFile") + note},
        {"DownloadNeverEnds",
         {QStringLiteral("--binary"), QStringLiteral("get"), remote(QStringLiteral("stall/f.txt")),
          local.file(QStringLiteral("f.txt"))},
         QStringLiteral("qorx ftp: FTPTransferFile") + note},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // get-dir puts its tree into a local folder that exists, so the targets are made first.
        // Making them again for each case does no harm.
        QDir().mkpath(local.file(QStringLiteral("1")));
        QDir().mkpath(local.file(QStringLiteral("2")));
        QDir().mkpath(local.file(QStringLiteral("3")));
        const auto run =
            qorxFtp(QStringList{QStringLiteral("--stall-timeout"), QStringLiteral("2")} + c.args);
        // qorxFtp ends a run after 30 s and then gives -1. An exit code of 1 therefore shows that
        // the command gave up by itself.
        EXPECT_EQ(run.first, 1) << run.second.toStdString();
        // The whole output is compared, so neither a second message nor a partial result may be
        // printed.
        EXPECT_EQ(run.second, c.error + QLatin1Char('\n'));
    }
    EXPECT_FALSE(QFile::exists(local.file(QStringLiteral("f.txt")))) << "a download cut short leaves nothing";

    // Zero, a negative number, a word and a number that is too large are all refused as a wrong
    // command line, with exit code 2, instead of being replaced by some default.
    for (const char* bad : {"0", "-1", "x", "86401"}) {
        const auto run = qorxFtp({QStringLiteral("--stall-timeout"), QLatin1String(bad),
                                  QStringLiteral("exists"), remote(QStringLiteral("a.txt"))});
        EXPECT_EQ(run.first, 2) << bad;
    }
}

} // namespace
