#pragma once

#include "Ast.h"

#include <QStringList>

#include <vector>

namespace qorx::script {

// Binds every name of a parsed script to what it stands for, before anything runs: variables
// to slots (script-level names and `predeclared`, the runner's objects, are globals; a name that
// a procedure uses without Dim is a local of that procedure unless a global of that name exists),
// calls to procedures or built-ins. Unknown procedures, wrong argument counts, an Exit outside
// its block and ".member" outside With are errors. The globals are the predeclared names first,
// in their order, then the script's own (Program::globalNames).
std::vector<Diagnostic> resolve(Program& program, const QStringList& predeclared);

} // namespace qorx::script
