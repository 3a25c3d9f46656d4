/*
 * Computes in twips the starting size of a browser control and the rectangles of its two toolbars
 * and list.
 */
#include "BrowserLayout.h"

#include <algorithm>

namespace qorx::browsers {

controls::TwipsRect designSize(const BrowserDefinition& def)
{
    return {0, 0, std::max(def.toolBarWidth, def.listWidth), def.listTop + def.listHeight};
}

BrowserGeometry layoutBrowser(const BrowserDefinition& def, int width, int height)
{
    const int bars = def.toolBarsFollowWidth ? width : def.toolBarWidth;
    BrowserGeometry g;
    g.menuBar = {0, 0, bars, ToolBarHeight};
    g.toolBar = {0, ToolBarHeight, bars, ToolBarHeight};
    // With a listTop of 720 and a height of 500, the list gets height 0, not -220.
    g.list = {0, def.listTop, width, std::max(0, height - def.listTop)};
    return g;
}

} // namespace qorx::browsers
