/*
 * Registers the standard query parser under its class name.
 */
#include "clsQueryParser.h"

#include "ComponentRegistry.h"

namespace qorx::mo {

QORX_REGISTER_COMPONENT("Qorx20QueryParser.clsQueryParser", clsQueryParser);

} // namespace qorx::mo
