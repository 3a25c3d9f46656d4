#pragma once

#include <QString>

#include <functional>
#include <vector>

class QIODevice;
typedef void CURL;

namespace qorx::serverinfo {

// The FTP client behind ClsFTP, over one libcurl easy handle kept from connect() to disconnect()
// (one login; the control connection is reused by every request). Remote paths are absolute on
// the wire: a relative path is resolved against the tracked current folder, so a new login after
// a failed command cannot change what a path means. `error` holds the text of the latest failure
// and is never cleared by a success. The password never goes into a URL or a log.
class FtpSession
{
public:
    enum TransferMode { Ascii = 1, Binary = 2 };
    enum TransferType { Get = 1, Put = 2 };

    struct Settings
    {
        QString remoteHost; // host[:port], port 21 by default
        QString userName;
        QString password;
        QString proxy;
        QString loginDirectory;
        bool passive = false;
        // A request whose server sends or takes nothing for this long fails (replies, listings and
        // data alike); a server that never answers would otherwise hold the caller for minutes.
        long stallSeconds = 30;
        bool replaceDirectoryIfExists = false;
        bool ignoreDotOldExtensions = false;
    };

    FtpSession();
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    Settings settings;
    QString error;
    qint16 status = 0;
    int transferMode = Ascii;

    bool connect();
    void disconnect();
    bool isConnected() const { return m_curl != nullptr; }
    QString currentDirectory() const { return m_printed; }

    bool setCurrentDirectory(const QString& remoteDir);
    bool transferFile(const QString& remoteFile, const QString& localFile, int mode, int type);
    bool fileExists(const QString& remoteFile);
    bool createRemoteDirectory(const QString& remotePath);
    bool deleteFile(const QString& remoteFile);

    // Folder trees (FtpTree.cpp). A tree downloads in `mode`, which stays the transfer mode.
    bool downloadDirectory(const QString& remotePath, const QString& localPath, int mode = Ascii);
    bool uploadDirectory(const QString& localPath, const QString& remotePath);
    bool isDirEmpty(const QString& remotePath);
    bool copyDirectory(const QString& sourceDirectory, const QString& targetDirectory);
    bool removeRemoteDirectory(const QString& remotePath);

    // Requests sent since connect() (for the benchmark and tests).
    int requests() const { return m_requests; }

private:
    struct Entry
    {
        QString name;
        bool folder = false;
    };
    enum class Listing { Entries, Empty, Failed };
    struct Reply
    {
        long code = 0;
        QString text;
    };

    // Records a failure: the message, with " Extd Err: " code and reply when the server refused,
    // or with why the server was given up on when it stalled.
    void setError(const QString& message);
    QString stallNote() const;
    bool validPath(const QString& path);
    QString absolute(const QString& path) const;
    QString url(const QString& absolutePath, bool folder) const;
    // One request on the handle; the options of the last one are reset first.
    int perform(const QString& url, const std::function<void(CURL*)>& configure);
    Listing list(const QString& absoluteFolder, std::vector<Entry>& entries);
    bool command(const QString& line);
    bool upload(const QString& absoluteTarget, QIODevice& in, long text);
    bool renamedWhole(const Reply& targetReply, const Reply& temporaryReply, const QString& temporary,
                      const QString& target, qint64 sent);
    bool changeTo(const QString& absolutePath, const QString& printed);

    CURL* m_curl = nullptr;
    QString m_base;    // ftp://host:port
    QString m_current; // absolute
    QString m_printed; // as the caller gave it
    long m_replyCode = 0;
    QString m_reply;
    std::vector<Reply> m_replies; // the replies of the last request, in order
    bool m_serverRefused = false;
    bool m_stalled = false;
    int m_requests = 0;
    friend struct FtpCallbacks;
};

} // namespace qorx::serverinfo
