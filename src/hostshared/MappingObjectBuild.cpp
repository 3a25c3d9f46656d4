#include "MappingObjectBuild.h"

#include "ComponentRegistry.h"
#include "Vb.h"
#include "db/Database.h"

namespace qorx::host {

namespace {

// Application codes are stored without their padding blanks.
bool legacyApplication(db::Connection& db, const QString& appl)
{
    const QString code = vb::RTrim(appl);
    if (code.isEmpty())
        return false;
    bool described = false;
    db::Rows kinds = db.query(QStringLiteral("select extn from zqddi100 where appl = ?"), {code});
    while (kinds.next()) {
        if (!kinds.isNull(0) && kinds.value(0).toLongLong() == 1)
            return false;
        described = true;
    }
    return described || db.query(QStringLiteral("select 1 from zqlgy140 where appl = ?"), {code}).next();
}

bool targetErpApplication(db::Connection& db, const QString& appl)
{
    return db.query(QStringLiteral("select 1 from zqddi100 where appl = ? and extn = 1"), {vb::RTrim(appl)})
        .next();
}

} // namespace

QString MappingObjectBuild::readerClass() const
{
    return legacy() ? QStringLiteral("ZelkLGYMappingObjects.MappingObject")
                    : QStringLiteral("ZelkMappingObjects.MappingObject");
}

QString MappingObjectBuild::saverClass() const
{
    return legacy() ? QStringLiteral("ZelkLGYMappingObjects.UpdateMO")
                    : QStringLiteral("ZelkMappingObjects.UpdateMO");
}

void MappingObjectBuild::prepareReader(QObject* reader) const
{
    if (!legacy())
        return;
    late::setProperty(reader, QStringLiteral("LegacySource"), legacySource);
    late::setProperty(reader, QStringLiteral("LegacyTarget"), legacyTarget);
}

QString MappingObjectBuild::objectCode(const QString& code) const
{
    return legacy() && !legacyTarget ? code.toLower() : code;
}

MappingObjectBuild mappingObjectBuildOf(db::Connection& db, int profile)
{
    MappingObjectBuild build;
    QString sapp, tapp;
    bool lookup = false;
    {
        db::Rows row =
            db.query(QStringLiteral("select sapp, tapp, apln from zqmap100 where mprf = ?"), {profile});
        if (!row.next())
            return build;
        sapp = row.value(0).toString();
        tapp = row.value(1).toString();
        lookup = !vb::Trim(row.value(2).toString()).isEmpty();
    }
    build.legacySource = legacyApplication(db, sapp) || (lookup && !targetErpApplication(db, sapp));
    build.legacyTarget = legacyApplication(db, tapp);
    return build;
}

} // namespace qorx::host
