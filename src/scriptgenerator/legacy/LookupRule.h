#pragma once

#include "LegacyState.h"

namespace qorx::scriptgen::legacy {

// The script variable that a statement rule of `field` (an element of an array field with its
// index in parentheses) of the dump's target `table` gives its value to: "var_" and the table and
// field, in lower case.
QString fieldVariable(const QString& table, const QString& field);

// The names that a text of the script (its functions, its declared variables) uses: a lookup
// function never takes one of them.
void reserveNames(LegacyState& state, const QString& text);

// The function of the script that gives the value of conversion code `code` for its argument,
// made (and its text added to the script's lookup functions) when the code is first used; error
// 217 for a code the conversion codes lack.
QString lookupFunction(LegacyState& state, const QString& code);

// A text of the script that is no field's rule (the pre-condition, a main query's row body, the
// variables, the functions) with each lookup a call of its code's function where it stands, the
// functions made as needed; the rest of the text keeps its bytes, a text without a lookup is
// returned as it is. A lookup in a select's SQL belongs to the statement that the source runs
// and stays as written. Throws as a rule's lookup does (error 217 for an unknown code).
QString withLookupCalls(LegacyState& state, const QString& text);

// The code of a statement rule that looks a value up with get_code.
//
// A rule that is the lookup alone (the call, or a variable given the call, after lines that
// compute what it looks up) has its lookup's line replaced by a Select Case over the conversion
// code's pairs that sets the field's variable. In any other rule each lookup is a call, where it
// stands, of the script's function for its conversion code, so that it is computed when and as
// often as the expression or condition around it is: in an ElseIf, a loop's condition, a Case,
// the value of another lookup. A lookup that stands as a statement of its own gives the field's
// variable its value.
class LookupRule
{
public:
    // `table` is the dump's target table, `field` the field's name as its variable spells it (an
    // element of an array field with its index in parentheses).
    LookupRule(LegacyState& state, const QString& table, const QString& field)
        : m_state(state), m_table(table), m_field(field)
    {
    }

    // False when translating the rule's statements failed (their error is set); a lookup that
    // cannot be written (no code and value in parentheses, an unknown code) throws.
    bool translate(const QString& rule, const QString& kind, QString& code) const;

    // The rule with each lookup a call of its code's function (the functions made as needed);
    // the rest of the rule as written, a lookup in a select's SQL included.
    QString withCalls(const QString& rule) const;

private:
    LegacyState& m_state;
    QString m_table;
    QString m_field;
};

} // namespace qorx::scriptgen::legacy
