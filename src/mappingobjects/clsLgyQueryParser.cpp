/*
 * Registers the legacy query parser under its class name.
 */
#include "clsLgyQueryParser.h"

#include "ComponentRegistry.h"

namespace qorx::mo {

QORX_REGISTER_COMPONENT("Qorx20LgyQueryParser.clsLgyQueryParser", clsLgyQueryParser);

} // namespace qorx::mo
