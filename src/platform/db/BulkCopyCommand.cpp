/*
 * Builds one bulk-copy call in two shapes from the same fields: a single quoted line for people to
 * read, and the list of arguments that run() hands to the process. Only the line can hold the
 * password, and only the list carries the row terminator.
 */
#include "BulkCopyCommand.h"

namespace qorx::db {

namespace {

// The password is a parameter so that text() and maskedText() share one layout and differ in
// nothing else.
QString commandText(const BulkCopyCommand& c, const QString& password)
{
    QString t = QStringLiteral("bcp ") + c.database + QStringLiteral("..") + c.table + QStringLiteral(" in \"") +
                c.file + QStringLiteral("\" /c -m 1 -b 1000 -C RAW -t \"") + c.separator + QStringLiteral("\" -S ") +
                c.server + QStringLiteral(" -U \"") + c.user + QStringLiteral("\" -P \"") + password +
                QStringLiteral("\"");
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
    return commandText(*this, QStringLiteral("****"));
}

QStringList BulkCopyCommand::arguments() const
{
    // Each option and each value is an element of its own, so no quotes are put around the values
    // as in commandText.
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
    return runProcess(siblingProgram(QStringLiteral("bcp")), arguments(),
                      {{QStringLiteral("QORX_BCP_PASSWORD"), password}}, timeoutMs);
}

} // namespace qorx::db
