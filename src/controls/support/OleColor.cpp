/*
 * Packs a QColor into a 32-bit number and unpacks it again. A system colour is looked up in the
 * given palette, so packing the result gives its plain red, green and blue, not the index.
 */
#include "OleColor.h"

namespace qorx::controls {

quint32 oleColor(const QColor& color)
{
    // Alpha is dropped; pure blue gives 16711680.
    return quint32(color.red()) + 256u * quint32(color.green()) + 65536u * quint32(color.blue());
}

QColor fromOleColor(quint32 value, const QPalette& palette)
{
    if (!(value & SystemColorFlag))
        return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    // The low byte picks: 0x8000000F gives 15.
    switch (value & 0xFF) {
    case 5: // window background
        return palette.color(QPalette::Base);
    case 8: // window text
        return palette.color(QPalette::Text);
    case 15: // button face
        return palette.color(QPalette::Button);
    case 18: // button text
        return palette.color(QPalette::ButtonText);
    case 13: // highlight
        return palette.color(QPalette::Highlight);
    case 14: // highlighted text
        return palette.color(QPalette::HighlightedText);
    default:
        return palette.color(QPalette::Base);
    }
}

} // namespace qorx::controls
