#pragma once

#include "KeyMapping.h"

// What a key means to the mapping editor, as a pure function of the key, the kind of event and
// the child that has the focus. The control's event filter calls it for every key event of its
// children and acts on the answer.
namespace qorx::mapeditor {

enum class KeyEvent { ShortcutOverride, KeyPress };
// TabControl: MainTab, which receives the keys its pages' children leave.
enum class KeyTarget { Other, TabControl, Grid, CellEditor, SourceTables };

struct KeyAction
{
    enum Kind {
        None,        // the child handles the key itself
        Preview,     // the control's preview of an Alt key (code, shift)
        GridKey,     // the grid's key press (ascii)
        KeyDown,     // a child's key down handler (code, shift); swallowed when it sets the code to 0
        Swallow,     // dropped before any child sees it
    };
    Kind kind = None;
    int code = 0;
    int shift = 0;
    int ascii = 0;
    friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

KeyAction mapEditorKey(const controls::KeyPress& press, KeyEvent event, KeyTarget target);

} // namespace qorx::mapeditor
