/*
 * Registers a comparison component whose work the shared base does, set to the domains worker.
 */
#include "CompareDomains.h"

#include "ComponentRegistry.h"

namespace qorx::ddc {

QORX_REGISTER_COMPONENT("Qorx20DDC.CompareDomains", CompareDomains);

CompareDomains::CompareDomains(QObject* parent)
    : ComparisonWorkerComponent(ComparisonWorker::Worker::Domains, parent)
{
}

} // namespace qorx::ddc
