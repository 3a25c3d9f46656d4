#pragma once

#include <QString>

namespace qorx::db {
class Connection;
}

namespace qorx::impexp {

// What the host asks of one export, as the component's properties hold it.
struct ExportRequest
{
    qint64 profile = 0;
    qint64 newProfileNumber = 0;
    // The root of the export folders; empty stands for the export root setting ($QORX_EXPORT_ROOT).
    QString root;
    bool traverseParent = false;
    bool exportRevisionInformation = false;
    bool exportToSingleProfile = false;
    bool overWrite = false;
};

struct ExportOutcome
{
    bool success = false;
    qint16 errorNumber = 0;
    QString errorDescription;
    // The export folder once it is known, else the root.
    QString path;
};

// The export driver: checks the request, makes the export folder, runs the single-profile or
// profile-set export and writes ExportMR.log. Only reads the repository.
ExportOutcome exportProfile(db::Connection& connection, const ExportRequest& request);

} // namespace qorx::impexp
