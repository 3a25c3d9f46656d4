/*
 * Runs the bulk copy of one table's result file, then judges the load first by the content of its
 * error file and only then by the outcome the program reported.
 */
#include "ResultUpload.h"

#include "FileSystem.h"
#include "QorxError.h"
#include "db/BulkCopy.h"
#include "db/Database.h"

#include <QFile>
#include <QFileInfo>

namespace qorx::ddc {

QString uploadErrorFile(const QString& folder, const QString& table)
{
    return paths::join(folder, QStringLiteral("Upload_") + table + QStringLiteral("Err.TXT"));
}

UploadOutcome uploadResultFile(const BulkCopySettings& bulkCopy, const QString& separator,
                               const QString& terminator, const QString& folder, const QString& table)
{
    db::BcpTarget target;
    target.database = bulkCopy.databaseName;
    target.server = bulkCopy.serverName;
    target.user = bulkCopy.userName;
    target.password = bulkCopy.password;
    target.separator = separator;
    target.rowTerminator = terminator;
    const QString errorFile = uploadErrorFile(folder, table);
    // An error file of an earlier load must not speak for this one.
    QFile::remove(errorFile);

    const db::BcpOutcome outcome = db::runBulkCopy(target, table, folder, errorFile);
    // Built after the run, because QFileInfo caches what it learns about a file.
    const QFileInfo errors(errorFile);
    // Comes before the test of outcome.ok, so a failed run that wrote rejected lines returns
    // Rejected, and only a failure without such lines throws.
    if (errors.exists() && errors.size() > 0)
        return UploadOutcome::Rejected;
    if (!outcome.ok)
        throw QorxError(db::DatabaseError, QStringLiteral("CloseANDUploadFiles"), outcome.message);
    // An empty error file goes with a good load; with none at all, even a reported success throws.
    if (!errors.exists())
        throw QorxError(err::FileNotFound, QStringLiteral("CloseANDUploadFiles"),
                        QStringLiteral("File not found: the bulk copy left no error file %1").arg(errorFile));
    return UploadOutcome::Loaded;
}

} // namespace qorx::ddc
