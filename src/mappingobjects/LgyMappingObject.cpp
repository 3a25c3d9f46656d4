/*
 * Builds the MappingObject component around an LgyMappingObjectReader, the type legacyReader()
 * casts to unchecked.
 */
#include "LgyMappingObject.h"

#include "ComponentRegistry.h"

namespace qorx::mo {

QORX_REGISTER_COMPONENT("ZelkLGYMappingObjects.MappingObject", LgyMappingObject);

LgyMappingObject::LgyMappingObject(QObject* parent)
    : MappingObject(std::make_unique<LgyMappingObjectReader>(), parent)
{
}

} // namespace qorx::mo
