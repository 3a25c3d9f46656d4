#pragma once

#include "LegacyState.h"

namespace qorx::scriptgen::legacy {

// The code of a statement rule that looks a value up with get_code: each lookup becomes a Select
// Case over the conversion code's pairs.
//
// A rule that is the lookup alone (the call, or a variable given the call, after lines that
// compute what it looks up) has its lookup's line and the rest replaced by the Select Case that
// sets the field's variable. Any other rule keeps all its lines: a line that is a lookup alone
// gives way to the Select Case that sets the field's variable (or the variable the line
// assigns), and a lookup inside a larger expression is computed into a variable of its own in
// front of its line, the line then reading that variable. So no part of a rule is lost.
class LookupRule
{
public:
    // `table` is the dump's target table, `field` the field's name as its variable spells it (an
    // element of an array field with its index in parentheses).
    LookupRule(LegacyState& state, const QString& table, const QString& field)
        : m_state(state), m_table(table), m_field(field)
    {
    }

    // False when translating the rule's other statements failed (their error is set); a lookup
    // that cannot be written (no code and value in parentheses, an unknown code) throws.
    bool translate(const QString& rule, const QString& kind, QString& code) const;

private:
    // The lower-case tail that follows "var_" in the field's variable.
    QString variableTail() const;
    // The Select Case over the pairs of `code` that gives `variable` the value of `subject`;
    // error 217 for a code the conversion codes lack.
    QString selectCase(const QString& code, const QString& subject, const QString& variable) const;
    bool translateWhole(const QString& rule, const QString& kind, QString& code) const;

    LegacyState& m_state;
    QString m_table;
    QString m_field;
};

} // namespace qorx::scriptgen::legacy
