#pragma once

#include <QColor>
#include <QPalette>

// Colours as the controls' properties and stored settings carry them: a 32-bit number r + 256*g + 65536*b,
// or, with the top bit set, the index of a system colour (&H80000005 is the window background).
namespace qorx::controls {

inline constexpr quint32 SystemColorFlag = 0x80000000u;
inline constexpr quint32 SystemWindowBackground = 0x80000005u;
inline constexpr quint32 SystemButtonFace = 0x8000000Fu;

quint32 oleColor(const QColor& color);
// A system colour is taken from the palette; unknown indexes give the window background.
QColor fromOleColor(quint32 value, const QPalette& palette);

} // namespace qorx::controls
