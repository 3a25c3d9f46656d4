/*
 * Binds the function browser's definition and enabling rule to the general browser control and
 * registers the result under its component name; the two host calls pass straight through to the
 * base class.
 */
#include "FunctionControl.h"

#include "ComponentRegistry.h"
#include "FunctionCommands.h"

namespace qorx::browsers {

QORX_REGISTER_COMPONENT("Qorx21FunctionControl.FunctionControl", FunctionControl);

// The definition is a static object, so the reference stays valid for the control's life. The
// enabling rule is passed as a function pointer.
FunctionControl::FunctionControl(QWidget* parent)
    : BrowserControl(FunctionCommands::definition(), &FunctionCommands::enable, parent)
{
    setObjectName(QStringLiteral("FunctionControl"));
}

bool FunctionControl::SearchMappingObject(const QString& StrMapObject, const QString& StrVersion,
                                          const QString& StrRelease, const QString& StrCustomer, qint16 IntProfile)
{
    return search(StrMapObject, StrVersion, StrRelease, StrCustomer, IntProfile);
}

void FunctionControl::Populate_Mapping_Object(const QString& StrRecordSet, const QString& StrMapObject,
                                              const QString& StrVersion, const QString& StrRelease,
                                              const QString& StrCustomer, qint16 IntProfile)
{
    populate(StrRecordSet, StrMapObject, StrVersion, StrRelease, StrCustomer, IntProfile);
}

} // namespace qorx::browsers
