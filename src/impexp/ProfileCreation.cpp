/*
 * Creates the rows a profile import adds to the receiving repository and answers the key planner's
 * questions about the profiles there. To hang a folder under an existing profile, parentProfile
 * reads that profile and reparented adjusts the lines; insertProfileRow, grantOwnerAccess and
 * insertInMap101 write the rows. The functions share nothing but the database, and none of them
 * opens or commits a transaction. insertInMap101 finds the ancestors in zqmap100, so their rows
 * must be there before it runs.
 */
#include "ProfileCreation.h"

#include "ImportErrors.h"
#include "ImportFile.h"
#include "ModImpExp.h"
#include "QorxError.h"
#include "Vb.h"
#include "db/Database.h"
#include "db/Varbinary.h"

namespace qorx::impexp {

namespace {

// NULL becomes an empty text, so a parent VRC stored as NULL later counts as not given.
QString text(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("") : v.toString();
}

// A VRC part of an ancestor: NULL is no value there.
QString requiredText(const QVariant& v, const char* column, qint64 profile)
{
    if (v.isNull())
        throw QorxError(err::InvalidUseOfNull, QStringLiteral("zqmap100"),
                        QStringLiteral("Invalid use of Null: %1 of Migration Profile %2 is NULL")
                            .arg(QLatin1String(column))
                            .arg(profile));
    return v.toString();
}

// All three parts must hold more than blanks; a VRC with one part missing counts as no parent.
bool complete(const ProfileKey& vrc)
{
    return !vb::Trim(vrc.vers).isEmpty() && !vb::Trim(vrc.rele).isEmpty() && !vb::Trim(vrc.cust).isEmpty();
}

} // namespace

StoredProfile parentProfile(db::Connection& db, const QString& number)
{
    const QString trimmed = vb::Trim(number);
    auto notFound = [&] {
        return ImportStop(9, QStringLiteral("Import Migration Profile - Parent Profile ") + trimmed +
                                 QStringLiteral(" not found"));
    };
    // Tested before the conversion, so that a blank entry is reported as a profile not found and
    // not as a bad number.
    if (trimmed.isEmpty())
        throw notFound();
    const qint16 n = int16Value(trimmed, QStringLiteral("ParentProfileforImport"));
    db::Rows rows =
        db.query(QStringLiteral("select vers, rele, cust, deph from zqmap100 where mprf = ?"), {int(n)});
    if (!rows.next())
        throw notFound();
    StoredProfile p;
    p.key.number = n;
    p.key.vers = text(rows.value(0));
    p.key.rele = text(rows.value(1));
    p.key.cust = text(rows.value(2));
    p.deph = toInt16(rows.value(3).toLongLong(), QStringLiteral("deph"));
    return p;
}

// Example: lines of depth 3, 2 and 1 under a parent of depth 2. The last line is the topmost and
// moves from 1 to 3, the rise is 2, and the lines end with depths 5, 4 and 3.
std::vector<ProfileLine> reparented(std::vector<ProfileLine> lines, const StoredProfile& parent)
{
    if (lines.empty())
        return lines;
    ProfileLine& top = lines.back();
    // Read before the loop, which overwrites the topmost line's depth along with the others.
    const qint16 oldDepth = int16Value(top.values[ProfileLine::Deph], QStringLiteral("Zqmap100.dat deph"));
    const qint16 newDepth = toInt16(qint64(parent.deph) + 1, QStringLiteral("deph"));
    // Can be zero or negative, when the new parent lies higher than the old one did. It is worked
    // out in 64 bits, and toInt16 checks each new depth.
    const qint64 rise = qint64(newDepth) - oldDepth;
    for (ProfileLine& line : lines) {
        const qint16 d = int16Value(line.values[ProfileLine::Deph], QStringLiteral("Zqmap100.dat deph"));
        line.values[ProfileLine::Deph] = QString::number(toInt16(d + rise, QStringLiteral("deph")));
    }
    // `top` still refers to the last line, as the loop changes values but not the size of the
    // vector.
    top.values[ProfileLine::Verf] = parent.key.vers;
    top.values[ProfileLine::Relf] = parent.key.rele;
    top.values[ProfileLine::Cusf] = parent.key.cust;
    return lines;
}

// The number, VRC, parent VRC, scme and depth come from the arguments; what the line says about
// them is ignored. Only the owner is enciphered, while pswd goes in as the line holds it. An owner
// that cannot be enciphered throws before the insert, so no row is written for it.
void insertProfileRow(db::Connection& db, const ProfileLine& line, const ProfileKey& key,
                      const ProfileKey& parent, bool scme, qint16 deph)
{
    QString owner;
    EncryptPasswordSafe(line.at(ProfileLine::Owner), owner);
    auto value = [&](ProfileLine::Column c) { return nonNull(line.at(c)); };
    // A profile without parent has empty texts there, as every profile the import creates.
    db.exec(QStringLiteral(
                "insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, verf, relf, cusf, dsca, scme, "
                "deph, ownr, dxrn, rhos, busr, pswd, apln) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {int(key.number), value(ProfileLine::Sapp), value(ProfileLine::Tapp), nonNull(key.vers),
             nonNull(key.rele), nonNull(key.cust), nonNull(parent.vers), nonNull(parent.rele),
             nonNull(parent.cust), value(ProfileLine::Dsca), scme ? QStringLiteral("Y") : QStringLiteral("N"),
             int(deph), db::varbinary::fromText(owner), value(ProfileLine::Dxrn), value(ProfileLine::Rhos),
             value(ProfileLine::Busr), value(ProfileLine::Pswd), value(ProfileLine::Apln)});
}

void grantOwnerAccess(db::Connection& db, const QString& owner, qint16 profile)
{
    const QByteArray user = db::varbinary::fromText(owner);
    if (db.scalar(QStringLiteral("select count(*) from zqusr100 where usrn = ?"), {user}).toLongLong() == 0)
        return;
    // The same bytes serve the test and the insert, so a second call finds the row of the first
    // and adds nothing.
    const QByteArray number = db::varbinary::fromInt(profile);
    if (db.scalar(QStringLiteral("select count(*) from zqusr110 where usrn = ? and mprf = ?"), {user, number})
            .toLongLong() > 0)
        return;
    db.exec(QStringLiteral("insert into zqusr110 (usrn, mprf) values (?, ?)"), {user, number});
}

// Example: profile 30 with depth 3, whose parent 20 has no parent. Level 1 gets pprf 30, level 2
// gets 20, and level 3 repeats 20; mprf is 30 in all three rows. A depth below 1 writes nothing,
// and as the depth bounds the loop, it ends even on a chain that runs in a circle.
void insertInMap101(db::Connection& db, const ProfileKey& profile, qint16 deph, const ProfileKey& parentVrc)
{
    ProfileKey current = profile;
    ProfileKey parent = parentVrc;
    for (int level = 1; level <= deph; ++level) {
        if (db.scalar(QStringLiteral("select count(*) from zqmap101 where mprf = ? and levl = ?"),
                      {int(profile.number), level})
                .toLongLong() > 0)
            throw ImportStop(801,
                             QStringLiteral("Error : --InsertInMap101-- Profile By Parent Profile Duplicate "
                                            "records not allowed"));
        db.exec(QStringLiteral(
                    "insert into zqmap101 (mprf, levl, vers, rele, cust, pprf) values (?, ?, ?, ?, ?, ?)"),
                {int(profile.number), level, nonNull(current.vers), nonNull(current.rele),
                 nonNull(current.cust), int(current.number)});
        // Once the chain has no parent, the remaining levels repeat its topmost profile.
        if (!complete(parent))
            continue;
        // Also done after the last level, so a parent VRC that no profile has stops with 802 even
        // when no further row would need it. The order makes the lowest number win when several
        // profiles share the VRC.
        db::Rows rows =
            db.query(QStringLiteral("select mprf, vers, rele, cust, verf, relf, cusf from zqmap100 "
                                    "where vers = ? and rele = ? and cust = ? order by mprf"),
                     {parent.vers, parent.rele, parent.cust});
        if (!rows.next())
            throw ImportStop(802, QStringLiteral("Error : --InsertInMap101-- Parent Profile is missing"));
        const qint64 number = rows.value(0).toLongLong();
        current.number = toInt16(number, QStringLiteral("mprf"));
        // These parts go into the next level's row, so a NULL throws here; the ancestor's own
        // parent VRC below may be NULL, which ends the climb.
        current.vers = requiredText(rows.value(1), "vers", number);
        current.rele = requiredText(rows.value(2), "rele", number);
        current.cust = requiredText(rows.value(3), "cust", number);
        parent.vers = text(rows.value(4));
        parent.rele = text(rows.value(5));
        parent.cust = text(rows.value(6));
    }
}

bool RepositoryProfiles::numberTaken(qint16 number)
{
    return m_db.scalar(QStringLiteral("select count(*) from zqmap100 where mprf = ?"), {int(number)})
               .toLongLong() > 0;
}

std::optional<qint16> RepositoryProfiles::highestNumber()
{
    // The maximum over an empty table is NULL, not 0; the planner gets no value then and can tell
    // this from a real number.
    const QVariant v = m_db.scalar(QStringLiteral("select max(mprf) from zqmap100"));
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return toInt16(v.toLongLong(), QStringLiteral("mprf"));
}

// The parts are bound as passed, without the trimming that readProfileByVrc does.
bool RepositoryProfiles::vrcTaken(const QString& vers, const QString& rele, const QString& cust)
{
    return m_db.scalar(
                   QStringLiteral("select count(*) from zqmap100 where vers = ? and rele = ? and cust = ?"),
                   {vers, rele, cust})
               .toLongLong() > 0;
}

} // namespace qorx::impexp
