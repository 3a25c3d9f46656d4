/*
 * Registers a comparison component whose work the shared base does, set to the tables worker.
 */
#include "CompareTables.h"

#include "ComponentRegistry.h"

namespace qorx::ddc {

QORX_REGISTER_COMPONENT("Qorx20DDC.CompareTables", CompareTables);

CompareTables::CompareTables(QObject* parent)
    : ComparisonWorkerComponent(ComparisonWorker::Worker::Tables, parent)
{
}

} // namespace qorx::ddc
