/*
 * Turns a key press into the action a browser's list takes for it. The kind depends on the code
 * alone: shift is carried along for the caller, so Shift+Enter still gives Open.
 */
#include "BrowserKeys.h"

namespace qorx::browsers {

BrowserKey browserKeyOf(int code, int shift)
{
    BrowserKey k{BrowserKey::Other, code, shift};
    switch (code) {
    case controls::keys::Return:
        k.kind = BrowserKey::Open;
        break;
    case controls::keys::Apps:
        k.kind = BrowserKey::ContextMenu;
        break;
    case controls::keys::Escape:
        k.kind = BrowserKey::Escape;
        break;
    default:
        break;
    }
    return k;
}

BrowserKey mapBrowserKey(const controls::KeyPress& press)
{
    return browserKeyOf(controls::keyCode(press.key), controls::shiftState(press));
}

} // namespace qorx::browsers
