/*
 * Registers the reader component under the name the registry creates it by.
 */
#include "MappingObject.h"

#include "ComponentRegistry.h"

namespace qorx::mo {

QORX_REGISTER_COMPONENT("ZelkMappingObjects.MappingObject", MappingObject);

} // namespace qorx::mo
