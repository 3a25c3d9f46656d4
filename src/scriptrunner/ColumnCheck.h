#pragma once

#include "Ast.h"
#include "HostObject.h"

#include <optional>

namespace qorx::script {

// The column check that the legacy script generator writes into every script, for every field of
// every record:
//
//     Function RecordColumnValue(varValue, strSeparator, strColumn)
//         If InStr(1, varValue & "", strSeparator) > 0 Then
//             Err.Raise 999,, "The value of " & strColumn & " holds the column separator " ...
//         End If
//         RecordColumnValue = varValue
//     End Function
//
// A function of exactly this shape (whatever its names and the words of its error) is answered
// here without a walk of its statements, where a look at a text decides it.
bool isColumnCheck(const Procedure& p);

// The function's value for these arguments when its text holds no separator; nothing when this
// does not decide it (the separator is found or is not a plain text, the value is an object or an
// array): the function's statements then run as written and raise the script's own error.
std::optional<Value> checkedColumn(const ArgList& args);

} // namespace qorx::script
