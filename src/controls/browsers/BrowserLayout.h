#pragma once

#include "BrowserDefinition.h"
#include "Twips.h"

// Where a browser's three children stand for a size of the control, in twips.
namespace qorx::browsers {

inline constexpr int ToolBarHeight = 360;

struct BrowserGeometry
{
    controls::TwipsRect menuBar;
    controls::TwipsRect toolBar;
    controls::TwipsRect list;
    friend bool operator==(const BrowserGeometry&, const BrowserGeometry&) = default;
};

// The control's size at creation: wide enough for its toolbars, tall enough for the list's design
// height below them.
controls::TwipsRect designSize(const BrowserDefinition& def);

// The resize step: the list fills the inner width and reaches the bottom edge (never a negative
// height); the toolbars keep their tops and heights and, where the browser says so, take the
// inner width too.
BrowserGeometry layoutBrowser(const BrowserDefinition& def, int width, int height);

} // namespace qorx::browsers
