#pragma once

#include "KeyMapping.h"

// What a key pressed in a browser's list means, as a pure function of the key.
namespace qorx::browsers {

struct BrowserKey
{
    enum Kind {
        Other,       // clears the pending popup and nothing more
        Open,        // Enter: the double-click step
        ContextMenu, // the context-menu key: the popup, centred on the mouse
        Escape,      // a popup becomes due at the next row click
    };
    Kind kind = Other;
    int code = 0;
    int shift = 0;
    friend bool operator==(const BrowserKey&, const BrowserKey&) = default;
};

BrowserKey mapBrowserKey(const controls::KeyPress& press);
// The same for a key code alone (the mouse-down step runs the key-down step with Escape).
BrowserKey browserKeyOf(int code, int shift = 0);

} // namespace qorx::browsers
