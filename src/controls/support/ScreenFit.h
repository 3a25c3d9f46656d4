#pragma once

class QWidget;

namespace qorx::controls {

// Places a top-level window as it is shown so that all of it lies on the available area of its
// screen: one that has no place of its own yet centred there, as a dialog is over its parent; one
// placed partly off that area (another resolution, another screen size) moved back onto it, and
// made smaller where it is larger than the area and may be. A window manager that places windows
// itself would otherwise put a large one partly below the screen's edge.
void fitIntoScreen(QWidget& window);

} // namespace qorx::controls
