#include "FtpSession.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>

namespace qorx::serverinfo {

// libcurl's C callbacks; none of them lets an exception out.
struct FtpCallbacks
{
    static size_t header(char* data, size_t size, size_t count, void* user) noexcept
    {
        auto* session = static_cast<FtpSession*>(user);
        const size_t bytes = size * count;
        QString line = QString::fromLatin1(data, static_cast<qsizetype>(bytes));
        line.remove(QLatin1Char('\r'));
        line.remove(QLatin1Char('\n'));
        if (line.size() >= 3 && line[0].isDigit() && line[1].isDigit() && line[2].isDigit()) {
            session->m_reply = line;
            session->m_replyCode = line.left(3).toLong();
            // The last line of a reply: the code and a blank (or nothing); "250-" lines go on.
            if (line.size() == 3 || line[3] == QLatin1Char(' '))
                session->m_replies.push_back({session->m_replyCode, line.mid(4)});
        }
        return bytes;
    }

    static size_t discard(char*, size_t size, size_t count, void*) noexcept { return size * count; }

    static size_t toDevice(char* data, size_t size, size_t count, void* user) noexcept
    {
        auto* device = static_cast<QIODevice*>(user);
        const qint64 bytes = static_cast<qint64>(size * count);
        return device->write(data, bytes) == bytes ? size * count : 0;
    }

    static size_t fromDevice(char* data, size_t size, size_t count, void* user) noexcept
    {
        auto* device = static_cast<QIODevice*>(user);
        const qint64 read = device->read(data, static_cast<qint64>(size * count));
        return read < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(read);
    }

    struct ListState
    {
        std::vector<FtpSession::Entry>* entries;
    };

    // Records each entry of a wildcard listing and skips its download.
    static long chunkBegin(const void* info, void* user, int) noexcept
    {
        const auto* file = static_cast<const curl_fileinfo*>(info);
        auto* state = static_cast<ListState*>(user);
        const QString name = QString::fromUtf8(file->filename ? file->filename : "");
        // Names that could lead outside the folder are not entries.
        const bool unsafe = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
                            name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
        if (!unsafe && (file->filetype == CURLFILETYPE_FILE || file->filetype == CURLFILETYPE_DIRECTORY))
            state->entries->push_back({name, file->filetype == CURLFILETYPE_DIRECTORY});
        return CURL_CHUNK_BGN_FUNC_SKIP;
    }
};

namespace {

constexpr long ConnectTimeoutSeconds = 30;
const QFileDevice::Permissions DownloadPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadGroup | QFileDevice::ReadOther;

QString normalised(const QString& path)
{
    QStringList parts;
    for (const QString& p : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << p;
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

} // namespace

FtpSession::FtpSession()
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

FtpSession::~FtpSession()
{
    disconnect();
}

void FtpSession::setError(const QString& message)
{
    if (m_stalled)
        error = message + stallNote();
    else if (m_serverRefused)
        error = message + QStringLiteral(" Extd Err: ") + QString::number(m_replyCode) + QLatin1Char(' ') + m_reply;
    else
        error = message;
}

QString FtpSession::stallNote() const
{
    return m_stalled
               ? QStringLiteral(" (no answer or data from the server for %1 s)").arg(settings.stallSeconds)
               : QString();
}

bool FtpSession::validPath(const QString& path)
{
    if (path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n')) || path.contains(QChar(0))) {
        m_serverRefused = false;
        error = QStringLiteral("RemotePath holds a line break or NUL");
        return false;
    }
    return true;
}

QString FtpSession::absolute(const QString& path) const
{
    return normalised(path.startsWith(QLatin1Char('/')) ? path : m_current + QLatin1Char('/') + path);
}

QString FtpSession::url(const QString& absolutePath, bool folder) const
{
    // "%2F" makes the path absolute; one CWD to the whole folder, each segment encoded.
    QStringList parts;
    for (const QString& p : absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(p));
    return m_base + QStringLiteral("/%2F") + parts.join(QLatin1Char('/')) + (folder ? QStringLiteral("/") : QString());
}

int FtpSession::perform(const QString& address, const std::function<void(CURL*)>& configure)
{
    curl_easy_reset(m_curl);
    const QByteArray u = address.toUtf8();
    const QByteArray user = settings.userName.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray proxy = settings.proxy.toUtf8();
    curl_easy_setopt(m_curl, CURLOPT_URL, u.constData());
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(m_curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(m_curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(m_curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    // A stall is a reply, a server's connection back (active mode) or a byte of data that does
    // not come; libcurl would wait 120 s for a reply and 60 s for the connection by itself.
    const long stall = std::max(1L, settings.stallSeconds);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, stall);
    curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, stall);
    curl_easy_setopt(m_curl, CURLOPT_ACCEPTTIMEOUT_MS, stall * 1000);
    // Without a proxy of its own the session goes direct, whatever ftp_proxy or all_proxy say.
    curl_easy_setopt(m_curl, CURLOPT_PROXY, proxy.constData());
    if (!settings.proxy.isEmpty())
        curl_easy_setopt(m_curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
    if (!settings.passive)
        curl_easy_setopt(m_curl, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &FtpCallbacks::header);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &FtpCallbacks::discard);
    configure(m_curl);
    m_replyCode = 0;
    m_reply.clear();
    m_replies.clear();
    ++m_requests;
    const CURLcode rc = curl_easy_perform(m_curl);
    m_stalled = rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_FTP_ACCEPT_TIMEOUT;
    m_serverRefused = rc != CURLE_OK && !m_stalled && m_replyCode >= 400;
    return rc;
}

bool FtpSession::connect()
{
    disconnect();
    m_serverRefused = false;
    m_curl = curl_easy_init();
    if (!m_curl) {
        setError(QStringLiteral("Unable to Connect Internet"));
        return false;
    }
    if (settings.remoteHost.isEmpty()) {
        setError(QStringLiteral("Remote Host Not Found"));
        return false;
    }
    QString host = settings.remoteHost;
    QString port = QStringLiteral("21");
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && host.count(QLatin1Char(':')) == 1) {
        port = host.mid(colon + 1);
        host = host.left(colon);
    }
    bool numeric = false;
    const int portNumber = port.toInt(&numeric);
    if (!numeric || portNumber <= 0 || portNumber > 65535 || host.contains(QLatin1Char('/')) ||
        host.contains(QLatin1Char('@')) || !validPath(host)) {
        setError(QStringLiteral("Unable To Connect to RemoteHost"));
        return false;
    }
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    m_base = QStringLiteral("ftp://") + host + QLatin1Char(':') + QString::number(portNumber);
    // The first request logs in and tells the start folder. It asks for wildcard matching because
    // libcurl before 8.0 prepares its list of matched entries only when a handle's first transfer
    // matches; otherwise every later listing on the handle leaks each entry it saw. A URL ending in
    // '/' holds no pattern, so the request itself is the same plain login.
    if (perform(m_base + QLatin1Char('/'), [](CURL* c) {
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
            curl_easy_setopt(c, CURLOPT_WILDCARDMATCH, 1L);
        }) != CURLE_OK) {
        setError(QStringLiteral("Unable To Connect to RemoteHost"));
        return false;
    }
    char* entry = nullptr;
    curl_easy_getinfo(m_curl, CURLINFO_FTP_ENTRY_PATH, &entry);
    m_current = normalised(QString::fromUtf8(entry ? entry : "/"));
    m_printed = m_current;
    if (!settings.loginDirectory.isEmpty()) {
        if (setCurrentDirectory(settings.loginDirectory))
            return true;
        setError(QStringLiteral("Error to set Root Directory ") + settings.loginDirectory);
        return false;
    }
    if (setCurrentDirectory(QStringLiteral("/")))
        return true;
    setError(QStringLiteral("Error to set Root Directory"));
    return false;
}

void FtpSession::disconnect()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
    m_curl = nullptr;
}

bool FtpSession::changeTo(const QString& absolutePath, const QString& printed)
{
    if (!m_curl) {
        m_serverRefused = false;
        setError(QStringLiteral("Error in Change Directory"));
        return false;
    }
    if (perform(url(absolutePath, true), [](CURL* c) { curl_easy_setopt(c, CURLOPT_NOBODY, 1L); }) != CURLE_OK) {
        setError(QStringLiteral("Error in Change Directory"));
        return false;
    }
    m_current = absolutePath;
    m_printed = printed;
    return true;
}

bool FtpSession::setCurrentDirectory(const QString& remoteDir)
{
    if (remoteDir.isEmpty()) {
        m_serverRefused = false;
        setError(QStringLiteral("Directory Not Found"));
        return false;
    }
    if (!validPath(remoteDir))
        return false;
    return changeTo(absolute(remoteDir), remoteDir);
}

bool FtpSession::transferFile(const QString& remoteFile, const QString& localFile, int mode, int type)
{
    m_serverRefused = false;
    if (remoteFile.isEmpty()) {
        setError(QStringLiteral("Remote File Not Found"));
        return false;
    }
    if (localFile.isEmpty()) {
        setError(QStringLiteral("Local Path Not Found"));
        return false;
    }
    if (!validPath(remoteFile))
        return false;
    if (mode == Ascii || mode == Binary)
        transferMode = mode;
    const long text = transferMode == Ascii ? 1L : 0L;
    const QString address = url(absolute(remoteFile), false);
    bool ok = false;
    if (m_curl && type == Get) {
        // A download lands in a temporary file beside the local file and replaces it only when
        // complete (renamed over it; no flush to disk per file, which would slow trees down).
        QTemporaryFile out(localFile + QStringLiteral(".XXXXXX"));
        if (out.open()) {
            ok = perform(address, [&](CURL* c) {
                     curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, text);
                     curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &FtpCallbacks::toDevice);
                     curl_easy_setopt(c, CURLOPT_WRITEDATA, static_cast<QIODevice*>(&out));
                 }) == CURLE_OK &&
                 out.flush();
            if (ok) {
                const QFileInfo existing(localFile);
                out.setPermissions(existing.exists() ? existing.permissions() : DownloadPermissions);
                out.close();
                ok = ::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(localFile).constData()) == 0;
                if (ok)
                    out.setAutoRemove(false);
            }
        }
    } else if (m_curl && type == Put) {
        QFile in(localFile);
        if (QFileInfo(localFile).isFile() && in.open(QIODevice::ReadOnly))
            return upload(absolute(remoteFile), in, text);
    }
    if (!ok)
        setError(QStringLiteral("FTPTransferFile"));
    return ok;
}

bool FtpSession::upload(const QString& target, QIODevice& in, long text)
{
    // The file goes up under a name of its own beside the target and is renamed over it only when
    // complete, so that an upload cut short leaves the server's file as it was.
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag += letters.at(static_cast<qsizetype>(QRandomGenerator::global()->bounded(letters.size())));
    const QString temporary = target + QLatin1Char('.') + tag + QStringLiteral(".part");
    // After the rename both names are asked about (the '*' lets a server refuse); the last two
    // replies of the request are theirs. SIZE tells a binary file's size, but some servers refuse
    // it in ASCII mode, where MDTM still tells whether the file is there.
    const QString probe = text ? QStringLiteral("*MDTM ") : QStringLiteral("*SIZE ");
    const QByteArray commands[] = {(QStringLiteral("RNFR ") + temporary).toUtf8(),
                                   (QStringLiteral("RNTO ") + target).toUtf8(), (probe + target).toUtf8(),
                                   (probe + temporary).toUtf8()};
    curl_slist* after = nullptr;
    for (const QByteArray& c : commands)
        after = curl_slist_append(after, c.constData());
    const int rc = perform(url(temporary, false), [&](CURL* c) {
        curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, text);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &FtpCallbacks::fromDevice);
        curl_easy_setopt(c, CURLOPT_READDATA, &in);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(in.size()));
        curl_easy_setopt(c, CURLOPT_POSTQUOTE, after);
    });
    curl_slist_free_all(after);
    if (rc == CURLE_OK) {
        const size_t n = m_replies.size();
        if (n < 2 ||
            renamedWhole(m_replies[n - 2], m_replies[n - 1], temporary, target, text ? -1 : in.size()))
            return true;
    } else {
        setError(QStringLiteral("FTPTransferFile"));
    }
    // What reached the server goes, if anything did; the recorded failure is the upload's.
    const bool refused = m_serverRefused;
    command(QStringLiteral("DELE ") + temporary);
    m_serverRefused = refused;
    return false;
}

// A server may answer the rename and keep both files as they were: its word is not taken. The
// target must be there and, where its size is known (`sent` of a binary upload), hold what went
// up, and the temporary file must be gone. A server that tells neither is believed.
bool FtpSession::renamedWhole(const Reply& targetReply, const Reply& temporaryReply, const QString& temporary,
                              const QString& target, qint64 sent)
{
    m_serverRefused = false;
    if (targetReply.code == 550 || temporaryReply.code == 213) {
        error = QStringLiteral("FTPTransferFile: the server did not rename %1 to %2").arg(temporary, target);
        return false;
    }
    if (sent >= 0 && targetReply.code == 213) {
        bool known = false;
        const qint64 size = targetReply.text.section(QLatin1Char(' '), -1).toLongLong(&known);
        if (known && size != sent) {
            error = QStringLiteral("FTPTransferFile: %1 holds %2 bytes after the rename, not the %3 sent")
                        .arg(target)
                        .arg(size)
                        .arg(sent);
            return false;
        }
    }
    return true;
}

FtpSession::Listing FtpSession::list(const QString& absoluteFolder, std::vector<Entry>& entries)
{
    entries.clear();
    FtpCallbacks::ListState state{&entries};
    const int rc = perform(url(absoluteFolder, true) + QLatin1Char('*'), [&](CURL* c) {
        curl_easy_setopt(c, CURLOPT_WILDCARDMATCH, 1L);
        curl_easy_setopt(c, CURLOPT_CHUNK_BGN_FUNCTION, &FtpCallbacks::chunkBegin);
        curl_easy_setopt(c, CURLOPT_CHUNK_DATA, &state);
    });
    if (rc == CURLE_OK)
        return entries.empty() ? Listing::Empty : Listing::Entries;
    if (rc == CURLE_REMOTE_FILE_NOT_FOUND)
        return Listing::Empty; // nothing matched: the folder is empty
    return Listing::Failed;
}

bool FtpSession::command(const QString& line)
{
    if (!m_curl)
        return false;
    const QByteArray text = line.toUtf8();
    curl_slist* commands = curl_slist_append(nullptr, text.constData());
    const int rc = perform(url(QStringLiteral("/"), true), [&](CURL* c) {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(c, CURLOPT_QUOTE, commands);
    });
    curl_slist_free_all(commands);
    return rc == CURLE_OK;
}

bool FtpSession::fileExists(const QString& remoteFile)
{
    m_serverRefused = false;
    if (!validPath(remoteFile))
        return false;
    const qsizetype slash = remoteFile.lastIndexOf(QLatin1Char('/'));
    const QString name = remoteFile.mid(slash + 1);
    const QString folder = slash < 0 ? QString() : remoteFile.left(slash);
    if (folder.isEmpty()) {
        setError(QStringLiteral("RemotePath Not Found"));
        return false;
    }
    const QString before = m_current, beforePrinted = m_printed;
    const QString target = folder.startsWith(QLatin1Char('/')) ? folder : m_current + QLatin1Char('/') + folder;
    if (!setCurrentDirectory(target))
        return false;
    std::vector<Entry> entries;
    const Listing listing = list(m_current, entries);
    if (listing == Listing::Failed) {
        setError(QStringLiteral("FtpFindFirstFile"));
        return false;
    }
    for (const Entry& e : entries)
        if (!e.folder && e.name == name)
            return true;
    changeTo(before, beforePrinted);
    return false;
}

bool FtpSession::createRemoteDirectory(const QString& remotePath)
{
    m_serverRefused = false;
    if (remotePath.isEmpty()) {
        error = QStringLiteral("RemotePath should not be Empty");
        return false;
    }
    if (!validPath(remotePath))
        return false;
    if (setCurrentDirectory(remotePath))
        return true;
    if (command(QStringLiteral("MKD ") + absolute(remotePath)))
        return true;
    setError(QStringLiteral("CreateRemoteDirectory"));
    return false;
}

bool FtpSession::deleteFile(const QString& remoteFile)
{
    if (remoteFile.isEmpty() || !validPath(remoteFile))
        return false;
    return command(QStringLiteral("DELE ") + absolute(remoteFile));
}

} // namespace qorx::serverinfo
