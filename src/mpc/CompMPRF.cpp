/*
 * Forwards the component's calls to its plain comparison driver and fits the recorded error number
 * into the 16-bit property.
 */
#include "CompMPRF.h"

#include "ComponentRegistry.h"
#include "MpcText.h"

namespace qorx::mpc {

QORX_REGISTER_COMPONENT("Qorx20MPCSummary.CompMPRF", CompMPRF);

CompMPRF::CompMPRF(QObject* parent) : QObject(parent) {}

CompMPRF::~CompMPRF() = default;

short CompMPRF::getErrorNumber() const
{
    return errorNumber16(m_comparison.errorNumber());
}

bool CompMPRF::DoCompare()
{
    return m_comparison.doCompare();
}

} // namespace qorx::mpc
