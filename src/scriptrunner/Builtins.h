#pragma once

#include "HostObject.h"

#include <QString>

#include <vector>

namespace qorx::script {

class Interpreter;

// A built-in function or constant of the language, one row each, over the run time's helpers.
// A built-in only reads its arguments: the interpreter hands it the script's constants in place.
struct Builtin
{
    const char* name;
    int minArgs;
    int maxArgs;
    Value (*call)(Interpreter& interpreter, const ArgList& args);
};

const std::vector<Builtin>& builtins();
// The row of a name (any letter case), or -1.
int findBuiltin(const QString& name);

} // namespace qorx::script
