#pragma once

#include "ComparisonWorkerComponent.h"

namespace qorx::ddc {

// "Qorx20DDC.CompareDomains": compares the enumeration constants and then
// the domains of two applications within one comparison run.
class CompareDomains : public ComparisonWorkerComponent
{
    Q_OBJECT
public:
    explicit CompareDomains(QObject* parent = nullptr);
};

} // namespace qorx::ddc
