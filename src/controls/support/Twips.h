#pragma once

#include <QRect>

class QWidget;

// Positions and sizes of the controls are kept in twips (1/1440 inch), the unit their layouts are
// written in, and turned into pixels by the logical resolution of the screen the widget is on: at
// 96 dots per inch (the offscreen platform's value) one pixel is 15 twips.
namespace qorx::controls {

struct TwipsRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int right() const { return left + width; }
    int bottom() const { return top + height; }
    friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

class TwipsScale
{
public:
    inline static constexpr double TwipsPerInch = 1440.0;

    explicit TwipsScale(double dpiX = 96.0, double dpiY = 96.0) : m_dpiX(dpiX), m_dpiY(dpiY) {}
    // The logical resolution of the widget's screen.
    static TwipsScale of(const QWidget* widget);

    int toPixelsX(double twips) const;
    int toPixelsY(double twips) const;
    int toTwipsX(int pixels) const;
    int toTwipsY(int pixels) const;
    // Edges are converted, not left and width on their own, so that neighbours stay adjacent.
    QRect toPixels(const TwipsRect& r) const;
    TwipsRect toTwips(const QRect& r) const;

private:
    double m_dpiX;
    double m_dpiY;
};

} // namespace qorx::controls
