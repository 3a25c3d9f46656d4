#pragma once

#include "clsQueryParser.h"

namespace qorx::mo {

// The legacy query parser that the legacy saver creates by the class name
// "Qorx20LgyQueryParser.clsLgyQueryParser". It is the standard query parser under that name, which
// has its members and meets the contract the saver relies on.
class clsLgyQueryParser : public clsQueryParser
{
    Q_OBJECT
public:
    using clsQueryParser::clsQueryParser;
};

} // namespace qorx::mo
