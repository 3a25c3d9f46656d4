#pragma once

// The profile rows an import creates: zqmap100, the owners' access (zqusr110) and the
// inheritance rows (zqmap101); and the receiving repository's profiles as the import asks after
// them.

#include "KeyPlanner.h"
#include "ProfileFile.h"

#include <QString>

#include <optional>
#include <vector>

namespace qorx::db {
class Connection;
}

namespace qorx::impexp {

// A profile of the receiving repository.
struct StoredProfile
{
    ProfileKey key;
    qint16 deph = 0;
};

// The profile that ParentProfileforImport names, under which the folder's topmost profile is
// hung. None: ImportStop 9; a text that is no 16-bit number raises QorxError.
StoredProfile parentProfile(db::Connection& db, const QString& number);

// The lines of Zqmap100.dat as they are imported under `parent`: the topmost profile (the last
// line) gets the parent's VRC and its depth + 1, and every profile's depth rises as much as the
// topmost's did, so that the chain below keeps its shape. The folder's file is not touched.
std::vector<ProfileLine> reparented(std::vector<ProfileLine> lines, const StoredProfile& parent);

// The profile row of a line under its new key. The owner (value 12) is enciphered with the
// password cipher; `scme` and `deph` as the import decided.
void insertProfileRow(db::Connection& db, const ProfileLine& line, const ProfileKey& key,
                      const ProfileKey& parent, bool scme, qint16 deph);

// Gives the owner access to the profile when the owner is a user of the repository and has no
// access row for it yet.
void grantOwnerAccess(db::Connection& db, const QString& owner, qint16 profile);

// InsertInMap101: one zqmap101 row per level 1..deph, walking up the parent chain by VRC. A row
// that exists already: ImportStop 801; a parent VRC that no profile has: 802. A NULL parent VRC
// ends the chain as an empty one does.
void insertInMap101(db::Connection& db, const ProfileKey& profile, qint16 deph, const ProfileKey& parentVrc);

// The receiving repository for the key planner.
class RepositoryProfiles : public ProfileLookup
{
public:
    explicit RepositoryProfiles(db::Connection& db) : m_db(db) {}
    bool numberTaken(qint16 number) override;
    std::optional<qint16> highestNumber() override;
    bool vrcTaken(const QString& vers, const QString& rele, const QString& cust) override;

private:
    db::Connection& m_db;
};

} // namespace qorx::impexp
