// Stand-in for the target ERP client: "rq KQC" logs on to the target server named in the client
// configuration file and runs the file's command there. The "server" is a folder on this machine,
// $QORX_TARGET_ROOT/<hostname> (default $QORX_TEMP/target/<hostname>); its ".accounts" file holds
// "user:sha256hex" lines, and every run is appended to its ".rq.log" (never the password).
//
// The command has the form "-- -set NAME=VALUE ... PROGRAM ARGS": PROGRAM is the compile program
// "ozqgctobjectgen" (next to rq) or <server>/bin/PROGRAM; it gets an argument vector and the
// NAME=VALUE pairs, and QORX_SERVER_FOLDER, in its environment.
//
// Exit codes: 2 bad file or arguments, 3 logon refused, 127 no such program, else the program's.

#include "FileSystem.h"
#include "KqcText.h"
#include "PasswordSeal.h"
#include "Process.h"
#include "QorxError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <cstdio>

// The client's version resource: the environment listing reads the text after the
// "FileVersion" marker.
[[gnu::used]] static const char rqVersionResource[] = "FileVersion\0" "10.6.1.3\0";

namespace {

constexpr int BadFile = 2;
constexpr int LogonRefused = 3;
constexpr int NoProgram = 127;

int fail(int code, const QString& message)
{
    std::fprintf(stderr, "rq: %s\n", message.toLocal8Bit().constData());
    return code;
}

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString serverFolder(const QString& hostName)
{
    QString root = qEnvironmentVariable("QORX_TARGET_ROOT");
    if (root.isEmpty())
        root = qorx::paths::tempFolder() + QStringLiteral("/target");
    return QDir(root).filePath(hostName);
}

bool logonAccepted(const QString& server, const QString& user, const QString& password)
{
    QFile accounts(QDir(server).filePath(QStringLiteral(".accounts")));
    if (!accounts.open(QIODevice::ReadOnly))
        return false;
    const QByteArray digest =
        QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Sha256).toHex();
    for (QByteArray line : accounts.readAll().split('\n')) {
        line = line.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && QString::fromLatin1(line.left(colon)) == user &&
            line.mid(colon + 1).toLower() == digest)
            return true;
    }
    return false;
}

void appendRunLog(const QString& server, const QString& user, const QString& command)
{
    QFile log(QDir(server).filePath(QStringLiteral(".rq.log")));
    if (!log.open(QIODevice::Append))
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                         QLatin1Char(' ') + user + QLatin1Char(' ') + command + QLatin1Char('\n');
    log.write(line.toLatin1());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1)
        return fail(BadFile, QStringLiteral("usage: rq CONFIGURATION-FILE"));

    QString host, user, sealed, command;
    try {
        for (const QString& line : qorx::tarvo::readKqcLines(args.first())) {
            const QString key = qorx::tarvo::lineKey(line);
            const QString value = qorx::tarvo::lineValue(line);
            if (key == QLatin1String("hostname"))
                host = value.trimmed();
            else if (key == QLatin1String("username"))
                user = value.trimmed();
            else if (key == QLatin1String("password64"))
                sealed = value;
            else if (key == QLatin1String("command"))
                command = value;
        }
    } catch (const qorx::QorxError& e) {
        return fail(BadFile, e.description());
    }
    if (!isPlainName(host))
        return fail(BadFile, QStringLiteral("the configuration file names no valid host"));
    if (user.isEmpty())
        return fail(BadFile, QStringLiteral("the configuration file names no user"));

    const QString server = serverFolder(host);
    QString password;
    try {
        password = qorx::tarvo::unsealPassword(sealed);
    } catch (const qorx::QorxError&) {
        return fail(LogonRefused, QStringLiteral("logon refused for user ") + user);
    }
    if (!logonAccepted(server, user, password))
        return fail(LogonRefused, QStringLiteral("logon refused for user ") + user);
    appendRunLog(server, user, command.trimmed());

    QStringList tokens = command.split(QRegularExpression(QStringLiteral("[ \\t]+")), Qt::SkipEmptyParts);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QORX_SERVER_FOLDER"), server);
    if (!tokens.isEmpty() && tokens.first() == QLatin1String("--"))
        tokens.removeFirst();
    while (!tokens.isEmpty() && tokens.first() == QLatin1String("-set")) {
        tokens.removeFirst();
        const QString pair = tokens.isEmpty() ? QString() : tokens.takeFirst();
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return fail(BadFile, QStringLiteral("-set needs NAME=VALUE"));
        env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    if (tokens.isEmpty())
        return fail(NoProgram, QStringLiteral("the command names no program"));
    const QString name = tokens.takeFirst();
    QString program;
    if (name == QLatin1String("ozqgctobjectgen"))
        program = qorx::siblingProgram(name);
    else if (isPlainName(name))
        program = QDir(server).filePath(QStringLiteral("bin/") + name);
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return fail(NoProgram, QStringLiteral("no program ") + name);

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.setWorkingDirectory(QDir(server).exists() ? server : QDir::currentPath());
    // The program ends with the client, as the client ends with the program that started it.
    qorx::endWithCaller(process);
    process.start(program, tokens);
    if (!process.waitForStarted())
        return fail(NoProgram, QStringLiteral("cannot start ") + name + QStringLiteral(": ") + process.errorString());
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return fail(1, name + QStringLiteral(" crashed"));
    return process.exitCode();
}
