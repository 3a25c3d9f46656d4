#pragma once

// Values of dictionary rows as the comparison sees them: their text in result lines, whether two
// compared values differ, and the order of keys in which both sides' rows are walked.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace qorx::ddc {

// A value in its text form, unchanged; a null is empty text.
QString valueText(const QVariant& value);

bool isNumber(const QVariant& value);

// Two values of one compared column differ when exactly one is null, or when both are there and
// differ in their own type: numbers as numbers, anything else as text, ordinally (letter case and
// trailing blanks count).
bool differs(const QVariant& a, const QVariant& b);

// The order of one key column, the same as the repository's ORDER BY ... NULLS FIRST: numbers
// numerically, text ordinally by character code; a null counts as empty text, and comes before
// any number; a number comes before text, as in a column that holds both.
int compareKeyValues(const QVariant& a, const QVariant& b);

// Keys compared column by column, never joined: joining would pair different objects (constant M
// of domain KL with constant LM of domain K) and order numbers as text (9 after 10).
int compareKeys(const QVariantList& a, const std::vector<int>& aColumns, const QVariantList& b,
                const std::vector<int>& bColumns);

} // namespace qorx::ddc
