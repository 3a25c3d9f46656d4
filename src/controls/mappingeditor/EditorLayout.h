#pragma once

#include "Twips.h"

#include <QString>

#include <map>

// Where the editor's controls stand, in twips within their containers, and how a resize moves
// them: a pure function from the control's size and the positions now to the new positions.
namespace qorx::mapeditor {

struct EditorGeometry
{
    std::map<QString, controls::TwipsRect> rects;
    int targetFieldsColumn0 = 441; // width of the empty first column of lstTargetFields
    int gridColumn0 = 0;
    int gridColumn1 = 0;
    // Height in twips each page's panes have taken beyond their designed heights.
    int conditionGrowth = 0;
    int rulesGrowth = 0;
    // The widths in twips the captions of buttons and labels need in the control's font: such a
    // control is never narrower, and its neighbours to the right make way.
    std::map<QString, int> textWidths;

    const controls::TwipsRect& at(const QString& name) const;
    friend bool operator==(const EditorGeometry&, const EditorGeometry&) = default;
};

inline constexpr int InitialWidth = 11565;
inline constexpr int InitialHeight = 7230;
// The least height at which every control of both pages is shown whole, the panes a few lines
// high each: a small screen at a large font has no room for the designed height.
inline constexpr int MinimumHeight = 4830;

// The positions at creation: the designed ones, with the OK and Cancel buttons moved to the left
// of the main-query buttons and the functions and variables boxes over the pre-condition.
EditorGeometry initialGeometry();

// Which condition pane has taken the other's room through its size toggle.
enum class MaximisedPane { None, PreCondition, MainQuery };

// The layout for a control of `width` by `height` twips showing `page` (0 conditions, 1 rules).
// Each step is done on its own; a step that would give a negative width or height is skipped.
// Height beyond the designed one goes to the text panes, the field lists and the rules grid, so
// that a larger window shows more of them; below it they give it up, down to MinimumHeight.
EditorGeometry layoutEditor(EditorGeometry geometry, int width, int height, int page,
                            MaximisedPane maximised = MaximisedPane::None);

} // namespace qorx::mapeditor
