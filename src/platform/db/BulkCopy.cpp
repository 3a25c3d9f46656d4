/*
 * Builds the lines, paths and commands of a bulk load and runs the load as a child process. A
 * connection string becomes a target, the target with a table and a folder becomes a command, and
 * that command yields either a text for display or an argument vector for the process. Both forms
 * spell out the same options separately, so a changed option must be changed in both. The run at
 * the end turns exit status, output and error file into one outcome.
 */
#include "BulkCopy.h"

#include "FileSystem.h"
#include "QorxError.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>

namespace qorx::db {

QString bulkLoadLine(const QStringList& values, const QString& separator, bool trailingSeparator,
                     const QString& terminator)
{
    QString line = values.join(separator);
    // The extra separator must come before the terminator: A and B with ";" as separator, a
    // trailing separator and "|" as terminator give "A;B;|".
    if (trailingSeparator)
        line += separator;
    line += terminator;
    return line;
}

QString bulkLoadFilePath(const QString& folder, const QString& table)
{
    // The folder is joined with one separator and nothing trimmed, so
    // that the command text and the file the program opens name the same path.
    return folder + QDir::separator() + table + QStringLiteral(".dat");
}

// ---------------------------------------------------------------------------------------------
// BulkCopyCommand

namespace {

QString commandText(const BulkCopyCommand& c, const QString& password)
{
    // Quotes are put around the file, separator, user and password only for this text. Values are
    // inserted as they stand, so a quote inside one is not escaped.
    QString t = QStringLiteral("bcp ") + c.database + QStringLiteral("..") + c.table +
                QStringLiteral(" in \"") + c.file + QStringLiteral("\" /c -m 1 -b 1000 -C RAW -t \"") +
                c.separator + QStringLiteral("\" -S ") + c.server + QStringLiteral(" -U \"") + c.user +
                QStringLiteral("\" -P \"") + password + QStringLiteral("\"");
    if (!c.errorFile.isEmpty())
        t += QStringLiteral(" -e \"") + c.errorFile + QStringLiteral("\"");
    return t;
}

} // namespace

QString BulkCopyCommand::text() const
{
    return commandText(*this, password);
}

QString BulkCopyCommand::maskedText() const
{
    // The mask has a fixed length and goes in before the text is built, so neither the password
    // nor its length reaches the result.
    return commandText(*this, QStringLiteral("****"));
}

QStringList BulkCopyCommand::arguments() const
{
    // Each option and its value are separate elements and carry no quotes of their own: a
    // separator or path with blanks stays one argument.
    QStringList a{database + QStringLiteral("..") + table,
                  QStringLiteral("in"),
                  file,
                  QStringLiteral("/c"),
                  QStringLiteral("-m"),
                  QStringLiteral("1"),
                  QStringLiteral("-b"),
                  QStringLiteral("1000"),
                  QStringLiteral("-C"),
                  QStringLiteral("RAW"),
                  QStringLiteral("-t"),
                  separator,
                  QStringLiteral("-S"),
                  server,
                  QStringLiteral("-U"),
                  user};
    if (!rowTerminator.isEmpty())
        a << QStringLiteral("-r") << rowTerminator;
    if (!errorFile.isEmpty())
        a << QStringLiteral("-e") << errorFile;
    return a;
}

ProcessResult BulkCopyCommand::run(int timeoutMs) const
{
    // The password is handed over in this variable because arguments() leaves it out; the program
    // has to read the same name.
    return runProcess(siblingProgram(QStringLiteral("bcp")), arguments(),
                      {{QStringLiteral("QORX_BCP_PASSWORD"), password}}, timeoutMs);
}

// ---------------------------------------------------------------------------------------------
// Targets and runs

BcpTarget bcpTargetFor(const QString& connectionString, const QString& separator)
{
    const ConnectionInfo info = ConnectionInfo::parse(connectionString);
    BcpTarget t;
    t.separator = separator;
    // For SQLite the data source is the database file itself, so server, user and password stay
    // empty. Otherwise the data source is the server. The row terminator is not derived here: a
    // caller whose lines end with one sets it on the result.
    if (info.engine == Engine::SQLite) {
        t.database = info.dataSource;
    } else {
        t.database = info.initialCatalog;
        t.server = info.dataSource;
        t.user = info.userId;
        t.password = info.password;
    }
    return t;
}

BulkCopyCommand bcpCommand(const BcpTarget& target, const QString& table, const QString& folder,
                           const QString& errorFile)
{
    BulkCopyCommand c;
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

QString bcpCommandLine(const BcpTarget& target, const QString& table, const QString& folder,
                       const QString& errorFile, bool maskPassword)
{
    const BulkCopyCommand c = bcpCommand(target, table, folder, errorFile);
    return maskPassword ? c.maskedText() : c.text();
}

QStringList bcpArguments(const BcpTarget& target, const QString& table, const QString& folder,
                         const QString& errorFile)
{
    return bcpCommand(target, table, folder, errorFile).arguments();
}

namespace {

// The first lines of a text, enough to say why a load failed without flooding the error text.
QString firstLines(const QString& text, int count = 3)
{
    // Empty lines are dropped before counting, and trimming takes off the carriage return of a
    // Windows line end: five lines "a", "", "b", "c", "d" give "a; b; c".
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

BcpOutcome runBulkCopy(const BcpTarget& target, const QString& table, const QString& folder,
                       const QString& errorFile)
{
    BcpOutcome outcome;
    const bool keep = !errorFile.isEmpty();
    // The command is given an error file in either case; `keep` only decides who owns it and
    // whether it is removed below.
    QString errors = errorFile;
    if (!keep) {
        try {
            errors = fs::createPrivateTempFile(QStringLiteral("bcp_") + table, QStringLiteral(".err"));
        } catch (const QorxError& e) {
            // Without the temporary file nothing is started: the outcome keeps its defaults, not
            // ok and exit code -1.
            outcome.message = e.description();
            return outcome;
        }
    }
    // The limit is ten minutes, 600000 ms.
    const ProcessResult run = bcpCommand(target, table, folder, errors).run(10 * 60 * 1000);
    QString rejected;
    {
        QFile err(errors);
        // An error file that cannot be opened is no failure by itself; `rejected` just stays
        // empty. It has to be read before the removal below.
        if (err.open(QIODevice::ReadOnly))
            rejected = QString::fromLatin1(err.readAll());
    }
    if (!keep)
        QFile::remove(errors);

    outcome.exitCode = run.exitCode;
    // Success rests on the process alone: rejected lines do not change it, they only help to word
    // a failure.
    outcome.ok = run.started && !run.timedOut && run.exitCode == 0;
    if (!outcome.ok) {
        // The reason is taken from the first source that has one: standard error, standard output,
        // the presence of rejected lines, then the bare exit code. The rejected lines themselves
        // are not quoted, since they hold table data.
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

} // namespace qorx::db
