#include "XDisplay.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

#include <sys/prctl.h>

namespace qorx::test {

namespace {

// Generous: a loaded machine starts a server slowly; a server that answers ends the wait at once.
constexpr int StartMilliseconds = 30000;

// A test program that crashes or is killed takes its server and window manager with it.
void endWithTheTestProgram(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

std::optional<XDisplay::Options> XDisplay::Options::parse(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+)x(\\d+)@(\\d+)$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Options o;
    o.screen = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    o.dpi = m.captured(3).toInt();
    return o;
}

std::unique_ptr<XDisplay> XDisplay::start(const Options& options, QString& why)
{
    std::unique_ptr<XDisplay> display(new XDisplay);
    display->m_server = std::make_unique<QProcess>();
    QProcess& server = *display->m_server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    endWithTheTestProgram(server);
    // -displayfd: the server picks a free display number and writes it once it takes connections.
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"),
                  QStringLiteral("%1x%2x24").arg(options.screen.width()).arg(options.screen.height()),
                  QStringLiteral("-dpi"), QString::number(options.dpi), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!server.waitForStarted(StartMilliseconds)) {
        why = QStringLiteral("Xvfb cannot be started (%1); Debian's package xvfb provides it")
                  .arg(server.errorString());
        return nullptr;
    }
    QByteArray line;
    const QDeadlineTimer deadline(StartMilliseconds);
    while (!line.endsWith('\n') && !deadline.hasExpired() &&
           server.waitForReadyRead(int(deadline.remainingTime())))
        line += server.readAllStandardOutput();
    bool numbered = false;
    const int number = line.trimmed().toInt(&numbered);
    if (!numbered) {
        why = QStringLiteral("Xvfb named no display: %1")
                  .arg(QString::fromLocal8Bit(server.readAllStandardError()));
        stop(server);
        return nullptr;
    }
    display->m_name = QStringLiteral(":%1").arg(number);
    if (options.dpi != 96) {
        // Set before any client connects: Qt and the window manager read it as they start.
        if (!display->run(QStringLiteral("xprop"),
                          {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("RESOURCE_MANAGER"),
                           QStringLiteral("8s"), QStringLiteral("-set"), QStringLiteral("RESOURCE_MANAGER"),
                           QStringLiteral("Xft.dpi:\t%1\n").arg(options.dpi)},
                          &why))
            return nullptr;
    }
    return display;
}

XDisplay::~XDisplay()
{
    if (m_windowManager)
        stop(*m_windowManager);
    if (m_server)
        stop(*m_server);
}

QProcessEnvironment XDisplay::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), m_name);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A fresh display has no session bus. Without an address libdbus would start one through the
    // display ("dbus-launch --autolaunch", which Qt's accessibility bridge asks for as soon as a
    // window is shown): a daemon that outlives the test where dbus-x11 is installed, and a buffer
    // libdbus leaks where it is not. A bus that cannot be reached is simply absent.
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                QStringLiteral("unix:path=/nonexistent/qorx-test-session-bus"));
    return base;
}

std::optional<QByteArray> XDisplay::run(const QString& program, const QStringList& arguments,
                                        QString* why) const
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, arguments);
    if (!p.waitForFinished(StartMilliseconds) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        if (why)
            *why = QStringLiteral("%1 %2: %3 %4")
                       .arg(program, arguments.join(QLatin1Char(' ')), p.errorString(),
                            QString::fromLocal8Bit(p.readAllStandardError()));
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

bool XDisplay::startWindowManager(QString& why)
{
    if (m_windowManager)
        return true;
    auto wm = std::make_unique<QProcess>();
    wm->setProcessEnvironment(environment());
    wm->setProcessChannelMode(QProcess::SeparateChannels);
    endWithTheTestProgram(*wm);
    // Openbox runs its start-up command once it manages the screen, the windows already there
    // included; the command's output comes through openbox's own.
    wm->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                          QStringLiteral("echo qorx-wm-ready")});
    if (!wm->waitForStarted(StartMilliseconds)) {
        why = QStringLiteral("openbox cannot be started (%1); Debian's package openbox provides it")
                  .arg(wm->errorString());
        return false;
    }
    QByteArray out;
    const QDeadlineTimer deadline(StartMilliseconds);
    while (!deadline.hasExpired() && wm->waitForReadyRead(int(deadline.remainingTime()))) {
        out += wm->readAllStandardOutput();
        if (out.contains("qorx-wm-ready")) {
            m_windowManager = std::move(wm);
            return true;
        }
    }
    if (wm->state() == QProcess::NotRunning) {
        why = QStringLiteral("openbox ended: %1").arg(QString::fromLocal8Bit(wm->readAllStandardError()));
        return false;
    }
    why = QStringLiteral("openbox did not manage the screen");
    stop(*wm);
    return false;
}

} // namespace qorx::test
