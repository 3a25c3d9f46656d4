/*
 * Translates Qt key events into numeric key codes, shift bits and character codes. KeyPress::from
 * copies key, modifiers and text out of the event, so shiftState and keyAscii can work after the
 * event is gone. keyCode needs just the Qt key, and both it and keyAscii answer 0 when they have
 * no code.
 */
#include "KeyMapping.h"

#include <QKeyEvent>

namespace qorx::controls {

KeyPress KeyPress::from(const QKeyEvent& event)
{
    return {event.key(), event.modifiers(), event.text()};
}

int keyCode(int qtKey)
{
    // Letters, digits and function keys are runs without gaps in Qt, so an offset is enough: Key_C
    // gives 65 + 2 = 67, Key_F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 65 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 48 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return keys::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return keys::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return keys::Return;
    case Qt::Key_Shift:
        return keys::Shift;
    case Qt::Key_Control:
        return keys::Control;
    case Qt::Key_Alt:
        return keys::Menu;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return keys::Escape;
    case Qt::Key_Space:
        return keys::Space;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return keys::Delete;
    case Qt::Key_Menu:
        return keys::Apps;
    default:
        return 0;
    }
}

int shiftState(const KeyPress& press)
{
    int bits = 0;
    // Qt reports Shift+Tab as Key_Backtab; keyCode turns that into Tab, so the shift has to be
    // kept here.
    if (press.modifiers & Qt::ShiftModifier || press.key == Qt::Key_Backtab)
        bits |= shiftbits::Shift;
    if (press.modifiers & Qt::ControlModifier)
        bits |= shiftbits::Ctrl;
    if (press.modifiers & Qt::AltModifier)
        bits |= shiftbits::Alt;
    return bits;
}

int keyAscii(const KeyPress& press)
{
    switch (press.key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return keys::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return keys::Return;
    case Qt::Key_Escape:
        return keys::Escape;
    case Qt::Key_Backspace:
        return keys::Back;
    default:
        break;
    }
    // Ctrl+C gives 1 + 2 = 3. This precedes the text test, which would reject a control character
    // below 32.
    if (press.modifiers & Qt::ControlModifier && press.key >= Qt::Key_A && press.key <= Qt::Key_Z)
        return 1 + (press.key - Qt::Key_A);
    // "é" (0xE9) gives 233, while "€" (0x20AC) and texts of several characters give 0.
    if (press.text.size() == 1) {
        const char16_t c = press.text.at(0).unicode();
        // Only the single-byte character set can be handed on as a character code.
        if (c <= 0xFF && (c >= 32 || c == 0))
            return c;
    }
    return 0;
}

} // namespace qorx::controls
