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

// Reads a whole script into a syntax tree before anything of it runs. Keywords and names ignore
// letter case. A construct outside the language the generated scripts use is an error
// ("'Class' is not supported"); after an error the parser goes on at the next line.
ParseResult parse(const QString& text);

} // namespace qorx::script
