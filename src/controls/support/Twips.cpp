/*
 * Converts between twips and pixels with a separate resolution for each axis, rounding to the
 * nearest whole number. A round trip can therefore shift a value: at 96 dpi 100 twips give 7
 * pixels, and those give 105 twips.
 */
#include "Twips.h"

#include <QWidget>

#include <cmath>

namespace qorx::controls {

TwipsScale TwipsScale::of(const QWidget* widget)
{
    return TwipsScale(widget->logicalDpiX(), widget->logicalDpiY());
}

int TwipsScale::toPixelsX(double twips) const
{
    return static_cast<int>(std::lround(twips * m_dpiX / TwipsPerInch));
}

int TwipsScale::toPixelsY(double twips) const
{
    return static_cast<int>(std::lround(twips * m_dpiY / TwipsPerInch));
}

int TwipsScale::toTwipsX(int pixels) const
{
    return static_cast<int>(std::lround(pixels * TwipsPerInch / m_dpiX));
}

int TwipsScale::toTwipsY(int pixels) const
{
    return static_cast<int>(std::lround(pixels * TwipsPerInch / m_dpiY));
}

QRect TwipsScale::toPixels(const TwipsRect& r) const
{
    const int left = toPixelsX(r.left);
    const int top = toPixelsY(r.top);
    // At 96 dpi a left of 10 and a width of 10 give edges 1 and 1, so width 0.
    return QRect(left, top, toPixelsX(r.right()) - left, toPixelsY(r.bottom()) - top);
}

TwipsRect TwipsScale::toTwips(const QRect& r) const
{
    return {toTwipsX(r.x()), toTwipsY(r.y()), toTwipsX(r.width()), toTwipsY(r.height())};
}

} // namespace qorx::controls
