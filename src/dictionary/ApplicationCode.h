#pragma once

// The application code under which a load stores its rows: what both dictionary loads accept.

#include "Vb.h"

#include <QString>

namespace qorx::dict {

// The prefix of the code under which an application's rows wait while a load replaces them.
inline constexpr char16_t ParkingPrefix = u'~';

// Empty when `code` can be an application code; otherwise why not. A blank code names no
// application; characters outside Latin-1 cannot pass through the single-byte bulk-load files
// unchanged (they would arrive as "?" under another code); "~" starts the parking codes, so an
// application named "~X" would be taken for the parked rows of "X".
inline QString applicationCodeProblem(const QString& code)
{
    if (vb::Trim(code).isEmpty())
        return QStringLiteral("The application code is blank");
    for (const QChar c : code)
        if (c.unicode() > 0xFF)
            return QStringLiteral("The application code '") + code +
                   QStringLiteral("' holds characters outside Latin-1");
    if (code.front() == QChar(ParkingPrefix))
        return QStringLiteral("The application code '") + code +
               QStringLiteral("' begins with '~', which marks the rows of an application being replaced");
    return {};
}

} // namespace qorx::dict
