#pragma once

#include "clsQueryParser.h"

namespace qorx::mo {

// The legacy query parser that the legacy saver creates by the class name
// "Qorx20LgyQueryParser.clsLgyQueryParser": the standard query parser with its members and the
// contract the saver relies on, reading the literals of a legacy main query. Its select is SQL of
// the legacy source, where apostrophes pair on their line into SQL literals, and its blocks are
// legacy rule text, where an apostrophe starts a comment; double-quoted strings are literals in
// both.
class clsLgyQueryParser : public clsQueryParser
{
    Q_OBJECT
public:
    explicit clsLgyQueryParser(QObject* parent = nullptr) : clsQueryParser(lex::LegacyRuleSyntax, parent) {}
};

} // namespace qorx::mo
