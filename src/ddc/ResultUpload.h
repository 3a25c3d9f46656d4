#pragma once

// Loading a result file into its table with the bulk-copy program. The load is judged by what the
// program leaves behind: its exit code and its error file, which stays in the folder for people
// to read (it names the rejected lines).

#include "WorkerSettings.h"

#include <QString>

namespace qorx::ddc {

enum class UploadOutcome {
    Loaded,
    Rejected, // the program wrote rejected lines into the error file; nothing of the file loaded
};

// The error file of a table's load: folder, "Upload_", the table, "Err.TXT".
QString uploadErrorFile(const QString& folder, const QString& table);

// Loads folder/table.dat into `table`. Raises QorxError when the program cannot run, leaves no
// error file, or fails without naming rejected lines.
UploadOutcome uploadResultFile(const BulkCopySettings& bulkCopy, const QString& separator,
                               const QString& terminator, const QString& folder, const QString& table);

} // namespace qorx::ddc
