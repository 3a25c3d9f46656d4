#pragma once

#include <QString>
#include <Qt>

class QKeyEvent;

// Qt keys in the terms the controls' key events use, which hosts' handlers test: a key code (a
// Windows virtual key: letters 65-90, digits 48-57, Tab 9, Enter 13, Esc 27, Delete 46, the menu key 93 ...),
// a shift state (1 Shift, 2 Ctrl, 4 Alt, added together) and, for key presses that produce a
// character, the character code.
namespace qorx::controls {

namespace keys {
inline constexpr int Back = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Menu = 18; // the Alt key
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Delete = 46;
inline constexpr int Apps = 93; // the context-menu key
} // namespace keys

namespace shiftbits {
inline constexpr int Shift = 1;
inline constexpr int Ctrl = 2;
inline constexpr int Alt = 4;
} // namespace shiftbits

// What a key event carries, without the event (so that mappings are tested as plain functions).
struct KeyPress
{
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;

    static KeyPress from(const QKeyEvent& event);
};

// The key code of a Qt key, 0 for keys without one.
int keyCode(int qtKey);
// The shift state; Qt reports Shift+Tab as Key_Backtab, which counts as Tab with Shift.
int shiftState(const KeyPress& press);
// The code of the character a key press types (KeyAscii): Tab 9, Enter 13, Esc 27, Backspace 8,
// Ctrl+letter 1-26, a Latin-1 character its code; 0 when the press types nothing.
int keyAscii(const KeyPress& press);

} // namespace qorx::controls
