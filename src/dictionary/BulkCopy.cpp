#include "BulkCopy.h"

#include "FileSystem.h"
#include "Process.h"
#include "QorxError.h"
#include "TextStream.h"
#include "db/BulkCopyCommand.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>

namespace qorx::dict {

QString bulkLoadLine(const QStringList& values, const QString& separator, bool trailingSeparator,
                     const QString& terminator)
{
    QString line = values.join(separator);
    if (trailingSeparator)
        line += separator;
    line += terminator;
    return line;
}

QString bulkLoadFilePath(const QString& folder, const QString& table)
{
    // The folder is joined as the original joined it, with one separator and nothing trimmed, so
    // that the command text and the file the program opens name the same path.
    return folder + QDir::separator() + table + QStringLiteral(".dat");
}

namespace {

db::BulkCopyCommand commandFor(const BcpTarget& target, const QString& table, const QString& folder,
                               const QString& errorFile)
{
    db::BulkCopyCommand c;
    c.database = target.database;
    c.table = table;
    c.file = bulkLoadFilePath(folder, table);
    c.separator = target.separator;
    c.server = target.server;
    c.user = target.user;
    c.password = target.password;
    c.errorFile = errorFile;
    c.rowTerminator = target.rowTerminator;
    return c;
}

} // namespace

QString bcpCommandLine(const BcpTarget& target, const QString& table, const QString& folder,
                       const QString& errorFile, bool maskPassword)
{
    const db::BulkCopyCommand c = commandFor(target, table, folder, errorFile);
    return maskPassword ? c.maskedText() : c.text();
}

QStringList bcpArguments(const BcpTarget& target, const QString& table, const QString& folder,
                         const QString& errorFile)
{
    return commandFor(target, table, folder, errorFile).arguments();
}

BcpTarget bcpTargetFor(const QString& connectionString, const QString& separator)
{
    const db::ConnectionInfo info = db::ConnectionInfo::parse(connectionString);
    BcpTarget t;
    t.separator = separator;
    if (info.engine == db::Engine::SQLite) {
        t.database = info.dataSource;
    } else {
        t.database = info.initialCatalog;
        t.server = info.dataSource;
        t.user = info.userId;
        t.password = info.password;
    }
    return t;
}

namespace {

// The first lines of a text, enough to say why a load failed without flooding the error text.
QString firstLines(const QString& text, int count = 3)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString& l : lines) {
        kept << l.trimmed();
        if (kept.size() == count)
            break;
    }
    return kept.join(QStringLiteral("; "));
}

} // namespace

BcpOutcome runBulkCopy(const BcpTarget& target, const QString& table, const QString& folder)
{
    BcpOutcome outcome;
    // Rejected lines may hold a stored password (the legacy table lines), so the error file is a
    // private temporary file that is read and removed here.
    QString errorFile;
    try {
        errorFile = fs::createPrivateTempFile(QStringLiteral("bcp_") + table, QStringLiteral(".err"));
    } catch (const QorxError& e) {
        outcome.message = e.description();
        return outcome;
    }
    const ProcessResult run = commandFor(target, table, folder, errorFile).run(10 * 60 * 1000);
    QString rejected;
    QFile err(errorFile);
    if (err.open(QIODevice::ReadOnly))
        rejected = QString::fromLatin1(err.readAll());
    err.close();
    QFile::remove(errorFile);

    outcome.exitCode = run.exitCode;
    outcome.ok = run.started && !run.timedOut && run.exitCode == 0;
    if (!outcome.ok) {
        QString why = run.started ? firstLines(QString::fromLocal8Bit(run.standardError))
                                  : QStringLiteral("the bulk-copy program did not start: ") + run.errorText;
        if (why.isEmpty())
            why = firstLines(QString::fromLocal8Bit(run.standardOutput));
        if (why.isEmpty() && !rejected.isEmpty())
            why = QStringLiteral("rejected lines in the file");
        if (why.isEmpty())
            why = QStringLiteral("the bulk-copy program ended with code %1").arg(run.exitCode);
        outcome.message = why;
    }
    return outcome;
}

} // namespace qorx::dict
