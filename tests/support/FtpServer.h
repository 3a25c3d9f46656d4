#pragma once

// The loopback FTP server of a test suite (tests/support/ftp_server.py under Debian's
// /usr/bin/python3 and its pyftpdlib). Start one per suite; it is stopped with SIGTERM (SIGKILL
// after 5 s) when the object goes.

#include <QString>

#include <memory>

class QProcess;

namespace qorx::test {

class FtpServer
{
public:
    // Serves `root` to `user` with `password`; the server's log goes to `logFile`. A `readLimit`
    // above 0 lets it receive that many bytes per second at most. Throws std::runtime_error when it
    // does not start.
    FtpServer(const QString& root, const QString& user, const QString& password, const QString& logFile,
              int readLimit = 0);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    int port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString logFile() const { return m_logFile; }
    // The server's log so far.
    QString log() const;
    // How many lines of the log hold `text`.
    int count(const QString& text) const;

    static bool available();

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_logFile;
};

} // namespace qorx::test
