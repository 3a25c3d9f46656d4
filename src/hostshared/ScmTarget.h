#pragma once

// What a host hands the configuration-management component for one object or function: the
// profile's VRC, and for an object its code in three pieces, its M-script flag and its member
// list. `qorx scm` and the browsers of qorx-editor derive them alike, so that a command given on
// the command line and the same command chosen in a browser act on the same rows.

#include <QString>

namespace qorx::db {
class Connection;
}

namespace qorx::host {

struct ProfileVrc
{
    int number = 0;
    QString vers, rele, cust;
};

// The profile's own VRC (zqmap100). Throws QorxError 1 from `source` when the profile has no row.
ProfileVrc profileVrcOf(db::Connection& db, int number, const QString& source);

struct ScmObject
{
    ProfileVrc profile;
    QString pac, mod, flno; // the table code cut 2 + 3 + the rest, as given
    bool mscript = false;
    QString members; // an M-script's tables, joined by ","; empty otherwise
};

// Whether the object (an 8-character table code) has a header in the profile or in a profile above
// it (zqmap101 and the parent VRCs), under any VRC of that profile, or has revisions in the
// profile: a check-out of anything else would create an empty object.
bool objectInProfileChain(db::Connection& db, int profile, const QString& object);

// Whether the object is an M-script (its header's isms, under the profile's VRC or else under its
// development VRC) and, if so, its tables as its base's structure lists them (zqmap170).
ScmObject scmObjectOf(db::Connection& db, const ProfileVrc& profile, const QString& object);

} // namespace qorx::host
