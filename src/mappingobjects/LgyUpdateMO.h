#pragma once

#include "UpdateMO.h"

namespace qorx::mo {

// The saver component of the legacy build ("ZelkLGYMappingObjects.UpdateMO"): names of any
// length (package 1-2, module 3-5, table part 6 to the end), stored in the case they have, and
// main queries split by the legacy query parser.
class LgyUpdateMO : public UpdateMO
{
    Q_OBJECT
public:
    explicit LgyUpdateMO(QObject* parent = nullptr);
};

} // namespace qorx::mo
