/*
 * Runs the FTP server script as a child process for the lifetime of the object. The constructor
 * sends the password through standard input and waits for a "PORT" line on standard output, so the
 * port is known once it returns. What the server did is read from its log file.
 */
#include "FtpServer.h"

#include <QFile>
#include <QProcess>

#include <csignal>
#include <stdexcept>

namespace qorx::test {

namespace {
const char* Python = "/usr/bin/python3";
}

// False when Python cannot be started, the import fails, or neither is settled within 10 seconds.
bool FtpServer::available()
{
    QProcess p;
    p.start(QString::fromLatin1(Python), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

FtpServer::FtpServer(const QString& root, const QString& user, const QString& password, const QString& logFile,
                     int readLimit)
    : m_process(std::make_unique<QProcess>()), m_logFile(logFile)
{
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments{QStringLiteral(QORX_FTP_SERVER_SCRIPT), root, user, logFile};
    if (readLimit > 0)
        arguments << QString::number(readLimit);
    m_process->start(QString::fromLatin1(Python), arguments);
    if (!m_process->waitForStarted(10000))
        throw std::runtime_error("the FTP server did not start");
    m_process->write(password.toUtf8() + '\n');
    m_process->closeWriteChannel();
    QByteArray line;
    // A line may arrive in pieces, so they are gathered until the line end; a wait of 10 seconds
    // without data gives up.
    while (!line.endsWith('\n') && m_process->waitForReadyRead(10000))
        line += m_process->readLine();
    if (!line.startsWith("PORT ")) {
        // The destructor does not run when a constructor throws, so the child is ended here.
        m_process->kill();
        m_process->waitForFinished(5000);
        throw std::runtime_error(("the FTP server did not report its port: " + line +
                                  m_process->readAllStandardError()).toStdString());
    }
    m_port = line.mid(5).trimmed().toInt();
}

FtpServer::~FtpServer()
{
    // A process that has ended has id 0, and kill with 0 would signal the test's own process
    // group.
    if (m_process->state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(m_process->processId()), SIGTERM);
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString FtpServer::log() const
{
    QFile f(m_logFile);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Counts lines, not hits: a line holding the text twice adds one.
int FtpServer::count(const QString& text) const
{
    int n = 0;
    for (const QString& line : log().split(QLatin1Char('\n')))
        if (line.contains(text))
            ++n;
    return n;
}

} // namespace qorx::test
