#pragma once

class QWidget;

namespace qorx::controls {

// Places a top-level window as it is shown so that all of it lies on the available area of its
// screen: one that has no place of its own yet centred there, as a dialog is over its parent; one
// placed partly off that area (another resolution, another screen size) moved back onto it, and
// made smaller where it is larger than the area and may be. A window manager that places windows
// itself would otherwise put a large one partly below the screen's edge. A window not yet shown is
// fitted again once the window manager has framed it.
void fitIntoScreen(QWidget& window);

// How wide a window must be for the window manager to show its whole title next to its icon and
// buttons, no wider than the available area of its screen. The title counted is the one shown,
// with the program's display name that Qt adds to it ("Copying rules to dump : 1 — qorx-editor").
int titleBarWidth(const QWidget& window);

// Sizes a box not yet shown to its content and widens it so that its title fits in the title bar
// next to the window manager's buttons, no wider than the available area of its screen: a window
// manager shortens a title longer than its window ("Copying rules to … : 2").
void fitToTitle(QWidget& window);

} // namespace qorx::controls
