#include "ResultUpload.h"

#include "FileSystem.h"
#include "QorxError.h"
#include "db/BulkCopyCommand.h"
#include "db/Database.h"

#include <QFileInfo>

namespace qorx::ddc {

QString uploadErrorFile(const QString& folder, const QString& table)
{
    return paths::join(folder, QStringLiteral("Upload_") + table + QStringLiteral("Err.TXT"));
}

UploadOutcome uploadResultFile(const BulkCopySettings& bulkCopy, const QString& separator,
                               const QString& terminator, const QString& folder, const QString& table)
{
    const QString source = QStringLiteral("CloseANDUploadFiles");
    db::BulkCopyCommand command;
    command.database = bulkCopy.databaseName;
    command.table = table;
    command.file = paths::join(folder, table + QStringLiteral(".dat"));
    command.separator = separator;
    command.server = bulkCopy.serverName;
    command.user = bulkCopy.userName;
    command.password = bulkCopy.password;
    command.errorFile = uploadErrorFile(folder, table);
    command.rowTerminator = terminator;
    // An error file of an earlier load must not speak for this one.
    QFile::remove(command.errorFile);

    const ProcessResult run = command.run();
    if (!run.started)
        throw QorxError(err::FileNotFound, source,
                        QStringLiteral("The bulk-copy program could not be started: ") + run.errorText);
    const QFileInfo errors(command.errorFile);
    if (errors.exists() && errors.size() > 0)
        return UploadOutcome::Rejected;
    if (run.timedOut || run.exitCode != 0) {
        QString why = QString::fromLocal8Bit(run.standardError).trimmed();
        if (why.isEmpty())
            why = QStringLiteral("the bulk-copy program ended with code %1").arg(run.exitCode);
        throw QorxError(db::DatabaseError, source, why);
    }
    if (!errors.exists())
        throw QorxError(
            err::FileNotFound, source,
            QStringLiteral("File not found: the bulk copy left no error file %1").arg(command.errorFile));
    return UploadOutcome::Loaded;
}

} // namespace qorx::ddc
