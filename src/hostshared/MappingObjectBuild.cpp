/*
 * Finds out from the repository which sides of a profile are legacy, then derives class names,
 * reader properties and the case of object codes from that answer. mappingObjectBuildOf sets the
 * two flags; the other methods only read them, so reading and saving with the same value keeps the
 * class pair matched.
 */
#include "MappingObjectBuild.h"

#include "ComponentRegistry.h"
#include "db/ApplicationKinds.h"
#include "db/Database.h"

namespace qorx::host {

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
    QString tapp;
    {
        // The block ends this row set before the connection is queried again.
        db::Rows row = db.query(QStringLiteral("select tapp from zqmap100 where mprf = ?"), {profile});
        if (!row.next())
            return build;
        tapp = row.value(0).toString();
    }
    // The source side is judged by the profile number, the target side by the application code
    // just read.
    build.legacySource = db::hasLegacySource(db, profile);
    build.legacyTarget = db::isLegacyApplication(db, tapp);
    return build;
}

} // namespace qorx::host
