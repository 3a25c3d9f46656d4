#include "EditorKeys.h"

namespace qorx::mapeditor {

using controls::keyAscii;
using controls::keyCode;
using controls::shiftState;

KeyAction mapEditorKey(const controls::KeyPress& press, KeyEvent event, KeyTarget target)
{
    const int code = keyCode(press.key);
    const int shift = shiftState(press);
    // The Alt keys are previewed when Qt first offers them as shortcuts: a label or button that
    // takes Alt+letter as its own shortcut would keep the key press from ever arriving.
    if (event == KeyEvent::ShortcutOverride)
        return shift & controls::shiftbits::Alt && code != 0 ? KeyAction{KeyAction::Preview, code, shift, 0}
                                                             : KeyAction{};
    switch (target) {
    case KeyTarget::Grid:
        if (const int ascii = keyAscii(press); ascii != 0 && !(shift & controls::shiftbits::Alt))
            return {KeyAction::GridKey, code, shift, ascii};
        break;
    case KeyTarget::CellEditor:
        if (code == controls::keys::Tab || code == controls::keys::Escape)
            return {KeyAction::KeyDown, code, shift, 0};
        break;
    case KeyTarget::SourceTables:
        if (code == controls::keys::Delete)
            return {KeyAction::KeyDown, code, shift, 0};
        break;
    case KeyTarget::TabControl:
        // Ctrl+Tab would turn the pages; in the panes it moves the focus instead.
        if (code == controls::keys::Tab && shift & controls::shiftbits::Ctrl)
            return {KeyAction::Swallow, code, shift, 0};
        break;
    case KeyTarget::Other:
        break;
    }
    return {};
}

} // namespace qorx::mapeditor
