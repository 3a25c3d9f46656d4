/*
 * Settles the number and VRC under which each profile of a folder will be created, without storing
 * anything. planKeys walks the folder topmost first and fixes an entry's number before its VRC,
 * because offeredVrc builds replacements from that number. Entries are tested against the
 * repository through the lookup and against those settled before them, so the order of the walk
 * decides which entry keeps a contested key.
 */
#include "KeyPlanner.h"

#include "QorxError.h"
#include "Vb.h"

#include <algorithm>

namespace qorx::impexp {

QString filledVersion(const QString& version)
{
    if (version.indexOf(QLatin1Char('U'), 0, Qt::CaseInsensitive) == 3)
        return version;
    switch (version.size()) {
    case 1:
        return version + QStringLiteral("UUU");
    case 2:
        return version + QStringLiteral("UU");
    case 3:
        return version + QStringLiteral("U");
    case 4:
        return version.left(3) + QStringLiteral("U");
    default:
        return version;
    }
}

std::optional<ProfileKey> offeredVrc(const QString& number, int attempt)
{
    const QString n = vb::Trim(number);
    static const char* const prefixes[] = {"B00", "B0", "B"};
    if (n.isEmpty() || n.size() > 3 || attempt < 1 || attempt > 999)
        return std::nullopt;
    ProfileKey k;
    // The prefix pads the number to a four-character version: "7" gives "B007", "42" gives "B042".
    k.vers = QLatin1String(prefixes[n.size() - 1]) + n;
    k.rele = QStringLiteral("S");
    const QString digits = QString::number(attempt);
    k.cust = attempt == 1 ? QStringLiteral("Zelk") : QStringLiteral("Zelk").left(4 - digits.size()) + digits;
    return k;
}

PlannedKeys planKeys(std::vector<ProfileKey> oldKeys, std::vector<ProfileKey> newKeys, bool underParent,
                     ProfileLookup& lookup)
{
    PlannedKeys out;
    if (underParent && !newKeys.empty())
        newKeys.back().vers = filledVersion(newKeys.back().vers);
    // Both lists turn together so that index k still pairs an old key with its new one; they must
    // be equally long, since the error below reads oldKeys[k].
    std::reverse(oldKeys.begin(), oldKeys.end());
    std::reverse(newKeys.begin(), newKeys.end());

    for (size_t k = 0; k < newKeys.size(); ++k) {
        ProfileKey& key = newKeys[k];
        auto usedEarlier = [&](qint16 n) {
            return std::any_of(newKeys.begin(), newKeys.begin() + qsizetype(k),
                               [&](const ProfileKey& e) { return e.number == n; });
        };
        // A taken number moves past the repository's highest and every earlier entry's, so the
        // numbers of one folder end distinct.
        if (lookup.numberTaken(key.number)) {
            // With 40 the highest stored and 41 given to an earlier entry, a taken 12 becomes 42.
            // The sum is 64 bits wide, so it cannot wrap before toInt16 sees it.
            qint64 top = lookup.highestNumber().value_or(0);
            for (size_t j = 0; j < k; ++j)
                top = std::max<qint64>(top, newKeys[j].number);
            key.number = toInt16(top + 1, QStringLiteral("mprf"));
            out.changed = true;
        }
        // The number is free in the repository here, so only earlier entries can clash, but each
        // step up must pass both tests. Two entries numbered 5, with 6 stored, end as 5 and 7.
        for (bool clash = usedEarlier(key.number); clash;) {
            key.number = toInt16(qint64(key.number) + 1, QStringLiteral("mprf"));
            clash = usedEarlier(key.number) || lookup.numberTaken(key.number);
        }

        // Each entry has its own offers; an offer that an earlier entry got is taken too.
        auto vrcUsedEarlier = [&](const ProfileKey& v) {
            return std::any_of(newKeys.begin(), newKeys.begin() + qsizetype(k),
                               [&](const ProfileKey& e) { return e.sameVrc(v); });
        };
        // The first pass tests the entry's own VRC, so the offer of attempt n is tested in pass n
        // + 1. A four-digit number has no offers and fails at its first clash.
        for (int attempt = 1;; ++attempt) {
            if (!vrcUsedEarlier(key) && !lookup.vrcTaken(key.vers, key.rele, key.cust))
                break;
            out.changed = true;
            const std::optional<ProfileKey> offer = offeredVrc(QString::number(key.number), attempt);
            if (!offer)
                throw QorxError(err::Overflow, QStringLiteral("planKeys"),
                                QStringLiteral("Overflow: no free VRC for the profile %1 (folder key %2): "
                                               "the VRCs offered for its number are all taken")
                                    .arg(key.text(), oldKeys[k].text()));
            key.vers = offer->vers;
            key.rele = offer->rele;
            key.cust = offer->cust;
        }
    }
    out.oldKeys = std::move(oldKeys);
    out.newKeys = std::move(newKeys);
    return out;
}

} // namespace qorx::impexp
