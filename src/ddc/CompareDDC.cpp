/*
 * Forwards the two calls of the registered component to the ComparisonRun it owns, which does the
 * checking, the work and the error keeping.
 */
#include "CompareDDC.h"

#include "ComponentRegistry.h"

namespace qorx::ddc {

QORX_REGISTER_COMPONENT("Qorx20DDC.CompareDDC", CompareDDC);

CompareDDC::CompareDDC(QObject* parent) : QObject(parent) {}

CompareDDC::~CompareDDC() = default;

bool CompareDDC::CompareDD(const QString& OverWrite)
{
    return m_run.compareDD(OverWrite);
}

bool CompareDDC::CompareLgcyDD(const QString& OverWrite)
{
    return m_run.compareLgcyDD(OverWrite);
}

} // namespace qorx::ddc
