#pragma once

// Comparison run numbers: whole numbers and tenths (1, 2.1, 12.3). The repository holds them as
// exact one-place decimals and every statement, folder name and result line uses the same text,
// so a number is always handled through that text.

#include <QString>

#include <functional>
#include <optional>

namespace qorx::ddc {

// The text of a run number: rounded to 15 significant digits, no exponent, no thousands
// separator, no trailing zeros, a point before the decimals (2.1 + 0.1 gives "2.2").
QString runNumberText(double run);

// The number the repository holds for that text.
double runNumberValue(double run);

// Raises 5 naming the number when it is negative, has more than one decimal place in its text, or
// lies beyond what the run-number column holds (99999999.9).
void checkRunNumber(double run, const QString& source);

// The largest run numbers in the run headers: of one application pair, and of all runs.
struct RunNumberMaxima
{
    std::optional<double> pair;
    std::optional<double> all;
};

// The driver's next number: the pair's largest plus one tenth; a pair without runs starts at the
// next whole number above every run (1 when there is none). `taken` tells whether a number already
// has a header row: the tenths of one pair can reach a whole number that another pair uses (3.9 +
// 0.1), and then the pair moves on to the next free whole number instead of sharing that run.
double nextRunNumber(const RunNumberMaxima& maxima, const std::function<bool(double)>& taken);

// The legacy worker's next number: the largest of all runs rounded half to even, plus one, as a
// 16-bit whole number (1 when there is none).
double nextLegacyRunNumber(std::optional<double> all);

} // namespace qorx::ddc
