// Folder-tree transfers of the FTP client against plain transfers, on a loopback pyftpdlib server:
// upload then download N files of 4 KB in 20 folders (N = 500 and 2,000 unless given), compared
// with N plain uploads and N downloads on one reused libcurl handle. Prints the times, their
// ratios and the logins per connection.
//
//   build/bin/bench_ftptree [N ...]

#include "ClsFTP.h"
#include "FtpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <cstdio>

namespace {

// Compares whole-tree transfers through ClsFTP with the same files sent one by one through
// libcurl. For each size, main writes a local tree, uploads it and downloads it back, then hands
// the same local and remote paths to plainTransfers. fileName and folderName are shared by the
// tree writer and the plain transfers, so both sides address the same files. The tree upload has
// to come first, since the plain uploads rely on the remote folders it creates.
constexpr int Folders = 20;
constexpr int FileSize = 4096;

QString fileName(int i)
{
    return QStringLiteral("f%1.dat").arg(i, 5, 10, QLatin1Char('0'));
}

// Spreads files round-robin: file 23 goes to 23 % 20 = 3, folder d03, so neighbouring files lie in
// different folders.
QString folderName(int i)
{
    return QStringLiteral("d%1").arg(i % Folders, 2, 10, QLatin1Char('0'));
}

void makeTree(const QString& root, int n)
{
    // No line ends: ASCII transfers leave the bytes as they are.
    QByteArray content(FileSize, 'x');
    for (int i = 0; i < n; ++i) {
        const QString folder = root + QLatin1Char('/') + folderName(i);
        QDir().mkpath(folder);
        QFile f(folder + QLatin1Char('/') + fileName(i));
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
}

// Discards downloaded data, so plain downloads write nothing to disk. Returning the full byte
// count matters: libcurl takes a smaller one as a write error and aborts the transfer.
size_t sink(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// Feeds an upload from the open QFile passed as user data; a return of 0 at the end of the file
// tells libcurl that the data is complete.
size_t source(char* data, size_t size, size_t count, void* user)
{
    return static_cast<size_t>(static_cast<QFile*>(user)->read(data, static_cast<qint64>(size * count)));
}

// N uploads then N downloads of the same files on one handle, into existing folders.
double plainTransfers(const QString& base, const QString& user, const QString& password, const QString& local,
                      const QString& remote, int n)
{
    // One handle serves both passes, so libcurl can keep its connection open between files instead
    // of logging in for each.
    CURL* c = curl_easy_init();
    const QByteArray u = user.toUtf8(), p = password.toUtf8();
    QElapsedTimer timer;
    timer.start();
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < n; ++i) {
            // The encoded slash makes the path absolute on the server, and mid(1) drops the slash
            // remote already has. With remote /run500/tree and i = 23 the address ends in
            // /%2Frun500/tree/d03/f00023.dat.
            const QByteArray address =
                (base + QStringLiteral("/%2F") + remote.mid(1) + QLatin1Char('/') + folderName(i) + QLatin1Char('/') + fileName(i))
                    .toUtf8();
            QFile in(local + QLatin1Char('/') + folderName(i) + QLatin1Char('/') + fileName(i));
            in.open(QIODevice::ReadOnly);
            // Clears the options but keeps live connections. Without it the download pass would
            // inherit the upload setting; because of it, every option is set again for each file.
            curl_easy_reset(c);
            curl_easy_setopt(c, CURLOPT_URL, address.constData());
            curl_easy_setopt(c, CURLOPT_USERNAME, u.constData());
            curl_easy_setopt(c, CURLOPT_PASSWORD, p.constData());
            // Changes to the target folder with one CWD for the full path, rather than one per
            // path level.
            curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
            curl_easy_setopt(c, CURLOPT_PROXY, "");
            // Selects active mode, where the server connects back; the dash lets libcurl use the
            // machine's default address.
            curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
            curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 1L);
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &sink);
            if (pass == 0) {
                curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
                curl_easy_setopt(c, CURLOPT_READFUNCTION, &source);
                // libcurl keeps only this pointer, so the file must stay open until the transfer
                // below has returned.
                curl_easy_setopt(c, CURLOPT_READDATA, &in);
                curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(in.size()));
            }
            if (curl_easy_perform(c) != CURLE_OK)
                std::fprintf(stderr, "plain transfer %d failed\n", i);
        }
    }
    // Taken before the cleanup, so closing the connection is not timed, while the first login is.
    const double seconds = timer.nsecsElapsed() / 1e9;
    curl_easy_cleanup(c);
    return seconds;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (const QString& a : app.arguments().mid(1))
        sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {500, 2000};
    if (!qorx::test::FtpServer::available()) {
        std::fprintf(stderr, "bench_ftptree: python3-pyftpdlib is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    QDir().mkpath(root);
    const QString password = QStringLiteral("b%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    qorx::test::FtpServer server(root, QStringLiteral("bench"), password, dir.filePath(QStringLiteral("server.log")));
    const QString base = QStringLiteral("ftp://") + server.address();
    curl_global_init(CURL_GLOBAL_DEFAULT);

    std::printf("%8s %12s %12s %8s %8s\n", "files", "tree s", "plain s", "ratio", "logins");
    double first = 0;
    int firstN = 0;
    for (int n : sizes) {
        // The last path part matters: the upload recreates the folder under its own name, which is
        // why later steps use remote + "/tree".
        const QString local = dir.filePath(QStringLiteral("local%1/tree").arg(n));
        makeTree(local, n);
        const QString remote = QStringLiteral("/run%1").arg(n);
        // Made directly on disk, since root is the folder the server serves; this costs no FTP
        // commands.
        QDir().mkpath(root + remote);

        // The server's log covers all sizes, so only the difference between two counts belongs to
        // this one.
        const int loginsBefore = server.count(QStringLiteral("<- USER bench"));
        qorx::serverinfo::ClsFTP ftp;
        ftp.setRemoteHost(server.address());
        ftp.setUserName(QStringLiteral("bench"));
        ftp.setPassword(password);
        QElapsedTimer timer;
        timer.start();
        // The login falls inside the timed span, as it does for the plain transfers. A failed step
        // skips those after it.
        bool ok = ftp.Connect() && ftp.UpLoadDirectory(local, remote);
        const QString back = dir.filePath(QStringLiteral("back%1").arg(n));
        QDir().mkpath(back);
        ok = ok && ftp.DownloadDirectory(remote + QStringLiteral("/tree"), back);
        const double tree = timer.nsecsElapsed() / 1e9;
        ftp.Disconnect();
        if (!ok)
            std::fprintf(stderr, "tree transfer failed: %s\n", ftp.error().toLocal8Bit().constData());
        // Counted before the plain transfers start, because they log in as the same user.
        const int logins = server.count(QStringLiteral("<- USER bench")) - loginsBefore;

        // The plain transfers use the folders the tree upload made.
        const double plain = plainTransfers(base, QStringLiteral("bench"), password, local, remote + QStringLiteral("/tree"), n);
        std::printf("%8d %12.3f %12.3f %8.2f %8d\n", n, tree, plain, tree / plain, logins);
        // The first size is the base for the later ones: 2.0 s for 500 files and 8.2 s for 2000
        // print 4.10, where linear growth would give 4.
        if (firstN == 0) {
            first = tree;
            firstN = n;
        } else {
            std::printf("time(%d)/time(%d) = %.2f\n", n, firstN, tree / first);
        }
    }
    curl_global_cleanup();
    return 0;
}
