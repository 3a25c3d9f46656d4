#pragma once

class QTreeView;

// Columns sized to what they show, in the font they show it in.
namespace qorx::controls {

// Widens each shown column of `view` that is narrower than its header text or its widest entry
// (among `count` top-level rows from `first`, all when negative); wider columns and hidden ones
// are left as they are.
void fitColumnsToTexts(QTreeView& view, int first = 0, int count = -1);

} // namespace qorx::controls
