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

// A call of a column-check function whose separator and column are written in the call as texts
// (`RecordColumnValue(value, "|", "tcibd001.dsca")`, as the generator writes every field of a
// record): the separator and the column's name, and whether the value is what a DB2 conversion of
// the runner's ObjCnv gives (`ObjCnv.to_Byte_Db2(v)`, `ObjCnv.to_Enum_Db2(v)`), which frames a
// byte between two characters 255, a CR or LF too. Nothing for any other expression.
struct CheckedColumn
{
    QString separator;
    QString column;
    bool db2Frame = false;
};
std::optional<CheckedColumn> checkedColumnOf(const Expr& e, const Program& program);

// Whether the function's value for these arguments is decided without its statements: it is then
// its first argument, whose text holds no separator. False where this does not decide it (the
// separator is found or is not a plain text, the value is an object or an array): the function's
// statements then run as written and raise the script's own error.
bool checkedColumn(const ArgList& args);
bool checkedColumn(const Value& value, const Value& separator);

} // namespace qorx::script
