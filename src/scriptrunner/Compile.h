#pragma once

#include "Ast.h"

#include <QStringList>

#include <vector>

namespace qorx::script {

struct CompiledScript
{
    Program program;
    // Syntax errors, or when there are none the errors of the names; the script runs only
    // when the list is empty.
    std::vector<Diagnostic> errors;
};

// Parses and resolves a whole script; `predeclared` are the runner's global objects.
CompiledScript compileScript(const QString& text, const QStringList& predeclared);

} // namespace qorx::script
