/*
 * Backs the script's Err with a table of handlers that read or assign three stored fields, raise
 * an error, or empty the fields. Raise only throws; the fields change through an assignment, set()
 * or clear().
 */
#include "ErrObject.h"

#include "QorxError.h"
#include "ValueOps.h"

namespace qorx::script {

namespace {

Value numberValue(long n)
{
    return Value::number(n);
}

} // namespace

// A member's position in the table is its MemberId, and defaultMember() returns 0, so Number must
// stay first. The table's address is the binding key, hence one static instance.
const std::vector<ErrObject::Member>& ErrObject::members()
{
    static const std::vector<Member> table = {
        {"Number",
         [](ErrObject& e, Access, const ArgList&, const Value* assigned) {
             if (assigned)
                 e.m_number = ops::toLong(*assigned);
             return numberValue(e.m_number);
         }},
        {"Description",
         [](ErrObject& e, Access, const ArgList&, const Value* assigned) {
             if (assigned)
                 e.m_description = ops::toString(*assigned);
             return Value(e.m_description);
         }},
        {"Source",
         [](ErrObject& e, Access, const ArgList&, const Value* assigned) {
             if (assigned)
                 e.m_source = ops::toString(*assigned);
             return Value(e.m_source);
         }},
        {"Raise",
         [](ErrObject&, Access, const ArgList& args, const Value*) -> Value {
             if (!args.has(0))
                 throw QorxError::runtime(err::InvalidCall);
             const long number = ops::toLong(args[0]);
             const QString source = args.has(1) ? ops::toString(args[1]) : QString();
             // "Err.Raise 5,,x" leaves the source empty and takes x as description; without x, the
             // text comes from errorText(5).
             const QString description = args.has(2) ? ops::toString(args[2]) : errorText(number);
             // The blank position lets placed() fill in the call site's, while the true flag keeps
             // it from appending line and column to the description.
             throw ScriptError(number, description, SourcePos{}, source, true);
         }},
        {"Clear",
         [](ErrObject& e, Access, const ArgList&, const Value*) {
             e.clear();
             return Value();
         }},
    };
    return table;
}

void ErrObject::set(const ScriptError& e)
{
    m_number = e.number();
    m_description = e.description();
    m_source = e.source();
}

void ErrObject::clear()
{
    // Zero makes "If Err Then" false.
    m_number = 0;
    m_description.clear();
    m_source.clear();
}

} // namespace qorx::script
