/*
 * Fits the general BrowserControl to mapping objects. The constructor gives it the definition and
 * the enabling function from MapObjectCommands, and the two methods a host calls pass their
 * arguments unchanged to the inherited search and populate.
 */
#include "ShowMapObjectCtl.h"

#include "ComponentRegistry.h"
#include "MapObjectCommands.h"

namespace qorx::browsers {

QORX_REGISTER_COMPONENT("Qorx20ShowMapObjectCtl.ShowMapObjectCtl", ShowMapObjectCtl);

// The enabling function is handed over as a pointer, so it must keep the signature the base
// constructor expects.
ShowMapObjectCtl::ShowMapObjectCtl(QWidget* parent)
    : BrowserControl(MapObjectCommands::definition(), &MapObjectCommands::enable, parent)
{
    setObjectName(QStringLiteral("ShowMapObjectCtl"));
}

bool ShowMapObjectCtl::SearchMappingObject(const QString& StrMapObject, const QString& StrVersion,
                                           const QString& StrRelease, const QString& StrCustomer, qint16 IntProfile)
{
    return search(StrMapObject, StrVersion, StrRelease, StrCustomer, IntProfile);
}

void ShowMapObjectCtl::Populate_Mapping_Object(const QString& StrRecordSet, const QString& StrMapObject,
                                               const QString& StrVersion, const QString& StrRelease,
                                               const QString& StrCustomer, qint16 IntProfile)
{
    populate(StrRecordSet, StrMapObject, StrVersion, StrRelease, StrCustomer, IntProfile);
}

} // namespace qorx::browsers
