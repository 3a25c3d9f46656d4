#pragma once

#include "Ast.h"

#include <QString>

#include <vector>

namespace qorx::script {

struct ParseResult
{
    Program program;
    // Every syntax error of the text, in text order; the program is only meant to run when
    // there is none.
    std::vector<Diagnostic> errors;
};

// How deep blocks, parenthesised expressions, argument lists, member and call links and operands
// that lower operators wait for may nest in one another. Generated scripts stay far below; the
// bound keeps every walk of the tree (resolving, running, freeing) well inside the stack, also
// in builds that use several times the stack per call. Chains of one operator ("a & b & ...",
// "- - x") do not nest and have no bound.
inline constexpr int kMaxNesting = 200;
// The error of a script nested deeper than that.
QString nestingTooDeep();

// Reads a whole script into a syntax tree before anything of it runs. Keywords and names ignore
// letter case. A construct outside the language the generated scripts use is an error
// ("'Class' is not supported"); after an error the parser goes on at the next line.
ParseResult parse(const QString& text);

} // namespace qorx::script
