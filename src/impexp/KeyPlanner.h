#pragma once

// The keys under which the profiles of an export folder are created in the receiving repository
// when they do not overwrite profiles there: numbers free in the repository and distinct, VRCs
// that no stored profile and no other profile of the folder uses.

#include "ProfileKeys.h"

#include <optional>
#include <vector>

namespace qorx::impexp {

// What the planner asks of the receiving repository.
class ProfileLookup
{
public:
    virtual ~ProfileLookup() = default;
    virtual bool numberTaken(qint16 number) = 0;
    // The highest profile number, none in an empty repository.
    virtual std::optional<qint16> highestNumber() = 0;
    virtual bool vrcTaken(const QString& vers, const QString& rele, const QString& cust) = 0;
};

struct PlannedKeys
{
    // Topmost profile first, entry for entry.
    std::vector<ProfileKey> oldKeys;
    std::vector<ProfileKey> newKeys;
    // A number was taken from the repository's highest, or a VRC replaced: the host reviews the
    // keys (error 99) before anything is stored.
    bool changed = false;
};

// A version brought to four characters ending in "U" (a profile hung under an existing one):
// "B7" gives "B7UU", "B70A" "B70U"; one whose first U stands fourth, an empty one and one of
// five or more characters stay.
QString filledVersion(const QString& version);

// The VRC offered at the given attempt for a profile of number text `number` (trimmed): version
// "B00"/"B0"/"B" + number, release "S", customer "Zelk", then "Zel2".."Zel9", "Ze10".."Ze99",
// "Z100".."Z999". None for a number of four or more characters or an attempt beyond 999.
std::optional<ProfileKey> offeredVrc(const QString& number, int attempt);

// Plans the keys. `oldKeys` and `newKeys` are in file order (the exported profile first, the
// topmost last), the new ones as the log's new-profile number left them. With `underParent` the
// topmost profile's version is filled first. Every entry, topmost first, gets a number that is
// free and differs from the earlier entries', then a free VRC; a profile for which the offers
// run out raises 6 naming its key.
PlannedKeys planKeys(std::vector<ProfileKey> oldKeys, std::vector<ProfileKey> newKeys, bool underParent,
                     ProfileLookup& lookup);

} // namespace qorx::impexp
