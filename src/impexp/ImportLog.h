#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qorx::impexp {

// What an import takes from ExportMR.log: the lines up to "ExportToNewProfile=".
struct ImportLog
{
    // The codes between "--APPLS--" and "--ENDAPPLS--", in the log's order.
    QStringList applications;
    // "ExportRevisions=1"
    bool revisions = false;
    // The number of "ExportToNewProfile=N" when N is not 0.
    std::optional<qint16> newProfile;
};

// Reads the log of the export folder and tests that the data files it lists are there. Refusals
// throw ImportStop with their numbers: 2 (no log), 3 (an export that failed), 4 (a log not in
// the export's layout, or a file name or application code that is not a plain name), 5 (a listed
// file missing). A log that ends early, or a new-profile number beyond 16 bits, raises
// QorxError.
ImportLog readImportLog(const QString& folder);

} // namespace qorx::impexp
