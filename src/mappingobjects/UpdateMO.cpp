/*
 * Registers UpdateMO as a component under the name that hosts use.
 */
#include "UpdateMO.h"

#include "ComponentRegistry.h"

namespace qorx::mo {

QORX_REGISTER_COMPONENT("ZelkMappingObjects.UpdateMO", UpdateMO);

} // namespace qorx::mo
