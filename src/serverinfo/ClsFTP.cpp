/*
 * Registers the class ClsFTP under the component name Qorx20ServerFyloInfo.ClsFTP.
 */
#include "ClsFTP.h"

#include "ComponentRegistry.h"

namespace qorx::serverinfo {

QORX_REGISTER_COMPONENT("Qorx20ServerFyloInfo.ClsFTP", ClsFTP);

} // namespace qorx::serverinfo
