// Stand-in for the target ERP's compile program, run by the client (apps/rq) on the "server":
//
//   ozqgctobjectgen OS SOURCE TARGET OPTION COUNT [FLAG]
//
// It checks the side files in SOURCE (ListOfScripts, mscripts, splitinfo when present) and each
// listed script's shape, copies every script that passes to its target path inside the server
// folder ($QORX_SERVER_FOLDER, else the working folder; "D:\conv" becomes D/conv there) and writes
// TARGET/ozqgctobjectgen.log ("OK name" or "ERROR name line N: reason"). Exit 1 when anything
// failed, 2 for bad arguments.

#include "CompileCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int usage(const QString& why)
{
    std::fprintf(stderr, "ozqgctobjectgen: %s\nusage: ozqgctobjectgen OS SOURCE TARGET OPTION COUNT FLAG\n",
                 why.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace qorx::objectgen;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // An empty FLAG leaves no word on the client's command line.
    if (args.size() == 5)
        args << QString();
    if (args.size() != 6)
        return usage(QStringLiteral("six arguments are needed"));
    bool numeric = false;
    args[0].toInt(&numeric);
    if (!numeric)
        return usage(QStringLiteral("OS must be a number"));
    args[3].toInt(&numeric);
    if (!numeric || (args[4] != QLatin1String("0") && args[4] != QLatin1String("1")))
        return usage(QStringLiteral("OPTION must be a number and COUNT 0 or 1"));

    QString server = qEnvironmentVariable("QORX_SERVER_FOLDER");
    if (server.isEmpty())
        server = QDir::currentPath();
    const QString source = args[1];
    const QString targetRelative = serverRelative(args[2]);
    if (targetRelative.isEmpty())
        return usage(QStringLiteral("the target folder leaves the server folder: ") + args[2]);
    const QString target = QDir(server).filePath(targetRelative);
    if (!QDir().mkpath(target))
        return usage(QStringLiteral("cannot create ") + target);

    QStringList log;
    bool failed = false;
    auto sideFile = [&](const QString& name, bool required, auto check) -> QStringList {
        const QString path = QDir(source).filePath(name);
        if (!QFileInfo::exists(path)) {
            if (required) {
                log << QStringLiteral("ERROR ") + name + QStringLiteral(" line 0: missing");
                failed = true;
            }
            return {};
        }
        const QStringList lines = readLines(path);
        if (const auto problem = check(lines)) {
            log << QStringLiteral("ERROR ") + name + QLatin1Char(' ') + *problem;
            failed = true;
            return {};
        }
        return lines;
    };
    const QStringList scripts = sideFile(QStringLiteral("ListOfScripts"), true, checkScriptList);
    sideFile(QStringLiteral("mscripts"), true, checkMScripts);
    sideFile(QStringLiteral("splitinfo"), false, checkSplitInfo);

    for (const QString& line : scripts) {
        const QString local = line.section(QLatin1Char('|'), 0, 0);
        const QString name = QFileInfo(local).fileName();
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly)) {
            log << QStringLiteral("ERROR ") + name + QStringLiteral(" line 0: cannot read ") + local;
            failed = true;
            continue;
        }
        const QByteArray bytes = file.readAll();
        if (const auto problem = checkScript(name, QString::fromLatin1(bytes))) {
            log << QStringLiteral("ERROR ") + name + QLatin1Char(' ') + *problem;
            failed = true;
            continue;
        }
        const QString relative = serverRelative(line.section(QLatin1Char('|'), 1));
        const QString copy = QDir(server).filePath(relative);
        QFile out(copy);
        if (relative.isEmpty() || !QDir().mkpath(QFileInfo(copy).path()) || !out.open(QIODevice::WriteOnly) ||
            out.write(bytes) != bytes.size()) {
            log << QStringLiteral("ERROR ") + name + QStringLiteral(" line 0: cannot write its target ") +
                       line.section(QLatin1Char('|'), 1);
            failed = true;
            continue;
        }
        log << QStringLiteral("OK ") + name;
    }

    QFile logFile(QDir(target).filePath(QStringLiteral("ozqgctobjectgen.log")));
    if (logFile.open(QIODevice::WriteOnly))
        logFile.write((log.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    for (const QString& l : log)
        std::fprintf(l.startsWith(QLatin1String("ERROR")) ? stderr : stdout, "%s\n", l.toLocal8Bit().constData());
    return failed ? 1 : 0;
}
