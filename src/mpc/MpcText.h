#pragma once

// Texts shared by the profile comparison's driver and summary.

#include "Clock.h"
#include "Vb.h"

#include <QString>

#include <limits>

namespace qorx::mpc {

// "now" in log lines: the regional general date-time text.
inline QString nowText()
{
    return vb::GeneralDate(Clock::now());
}

// The comparison's error properties are 16-bit; a number of the database layer does not fit and
// reads as -1 there, while the logs carry it in full.
inline qint16 errorNumber16(long number)
{
    if (number < std::numeric_limits<qint16>::min() || number > std::numeric_limits<qint16>::max())
        return -1;
    return static_cast<qint16>(number);
}

// A failure line's tail: the number, "/" and the description.
inline QString numberAndDescription(long number, const QString& description)
{
    return QString::number(number) + QLatin1Char('/') + description;
}

} // namespace qorx::mpc
