/*
 * Turns run numbers into text and back, checks them and works out the next one. The check and the
 * step of a tenth both go through the 15-digit text, so binary noise in a double neither counts as
 * extra decimals nor reaches the result. The legacy numbering stands apart and works on 16-bit
 * whole numbers.
 */
#include "RunNumber.h"

#include "QorxError.h"
#include "Vb.h"

#include <cmath>

namespace qorx::ddc {

namespace {

// Beyond this the one-place decimal column of the run headers and result tables overflows.
constexpr double kLargestRun = 99999999.9;

} // namespace

QString runNumberText(double run)
{
    // Negative zero compares equal too, so it gives 0 and not -0.
    if (run == 0.0)
        return QStringLiteral("0");
    QString text = QString::number(run, 'g', 15);
    if (!text.contains(QLatin1Char('e')))
        return text;
    // Written out in full: the same 15 significant digits in fixed notation.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(run))));
    // The decimals are chosen to keep 15 significant digits: 1.5e-7 has exponent -7, so it gets 21
    // decimals and is then trimmed to 0.00000015.
    text = QString::number(run, 'f', std::max(0, 14 - exponent));
    // Zeros are cut only after a point; 1e15 has none and keeps all of its zeros.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

double runNumberValue(double run)
{
    return runNumberText(run).toDouble();
}

void checkRunNumber(double run, const QString& source)
{
    // Finiteness is tested first because a NaN has no point in its text and fails both range
    // comparisons, so the other tests would let it pass.
    const QString text = runNumberText(run);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString why;
    if (!std::isfinite(run))
        why = QStringLiteral("it is not a number");
    else if (run < 0)
        why = QStringLiteral("it is negative");
    else if (point >= 0 && text.size() - point - 1 > 1)
        why = QStringLiteral("it has more than one decimal place");
    else if (runNumberValue(run) > kLargestRun)
        why = QStringLiteral("it is larger than 99999999.9");
    if (!why.isEmpty())
        throw QorxError(err::InvalidCall, source,
                        QStringLiteral("The run number %1 cannot be used: %2.").arg(text, why));
}

double nextRunNumber(const RunNumberMaxima& maxima, const std::function<bool(double)>& taken)
{
    // Rounding down before adding one gives a whole number above every run: 12.3 leads to 13.
    const auto nextWhole = [&] { return maxima.all ? std::floor(*maxima.all) + 1.0 : 1.0; };
    if (!maxima.pair)
        return nextWhole();
    const double next = runNumberValue(*maxima.pair + 0.1);
    return taken(next) ? nextWhole() : next;
}

double nextLegacyRunNumber(std::optional<double> all)
{
    if (!all)
        return 1;
    // Rounding can skip a number that nextRunNumber would use: 12.7 becomes 13 and gives 14, not
    // 13.
    const qint16 rounded = vb::CInt(*all);
    return addInt16(rounded, 1, QStringLiteral("GetNewRunNumber"));
}

} // namespace qorx::ddc
