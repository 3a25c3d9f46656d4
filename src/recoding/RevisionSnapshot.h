#pragma once

// One revision of one mapping object, written by the recoding utility before it rewrites the
// object's rules: a revision header (zqmap110) and copies of the object's header, main-query
// parts, field rules, functions row and M-script membership into the revision tables. A row that
// already exists at that revision is left as it is, so a second call adds only what is missing.

#include <QString>

namespace qorx::db {
class Connection;
}

namespace qorx::recoding {

inline const QString kRevisionInfo = QStringLiteral("Copied for Adding the GetCode Functionality On ");
inline const QString kRevisionIssue = QStringLiteral("GetCode");

class RevisionSnapshot
{
public:
    // Runs on the caller's connection and inside its transaction. Every row written carries
    // csta "C" at revision 1 and "U" at any other, and logn the user in lower case. The header
    // counts as present when the profile, table code and revision have one under any VRC.
    static void CopyToRevision(db::Connection& db, qint16 mprf, const QString& vers, const QString& rele,
                               const QString& cust, const QString& tcpac, const QString& tcmod,
                               const QString& tflno, const QString& user, qint16 revi);
};

} // namespace qorx::recoding
