/*
 * Computes the positions and sizes of the mapping editor's controls, in twips, as plain data in a
 * map keyed by control name. initialGeometry supplies the designed rectangles, and layoutEditor
 * turns a previous geometry into one for a given width, height and page. It first widens controls
 * for their captions, then runs the placing steps for the page, then distributes the height. The
 * steps read each other's results, so their order matters. The growth already applied travels
 * inside the geometry, which means the result of one call has to be the input of the next.
 */
#include "EditorLayout.h"

#include <algorithm>
#include <vector>

namespace qorx::mapeditor {

using controls::TwipsRect;

// An unknown name yields a shared default rectangle and leaves the map as it was, unlike the
// indexing used by the layout steps, which would insert an entry.
const TwipsRect& EditorGeometry::at(const QString& name) const
{
    static const TwipsRect none;
    const auto it = rects.find(name);
    return it == rects.end() ? none : it->second;
}

// Each rectangle is left, top, width, height. The growth steps later add differences to these tops
// and heights, and makeWay measures against these lefts and widths, so changing a number here
// shifts the result at other sizes too.
EditorGeometry initialGeometry()
{
    EditorGeometry g;
    auto& r = g.rects;
    r[QStringLiteral("MainTab")] = {0, 0, 11535, 7215};
    r[QStringLiteral("FrmCondition")] = {120, 360, 11415, 6705};
    r[QStringLiteral("FrmRules")] = {120, 360, 11415, 6735};
    // Condition page.
    r[QStringLiteral("lblSourceTables")] = {120, 240, 1815, 255};
    r[QStringLiteral("lstSourceTables")] = {0, 480, 1935, 2175};
    r[QStringLiteral("CmdSelectSource")] = {120, 2760, 975, 320};
    r[QStringLiteral("lblPreCondition")] = {2040, 240, 1095, 195};
    r[QStringLiteral("PicPreResize")] = {10920, 240, 240, 255};
    r[QStringLiteral("txtPreCondition")] = {1920, 480, 9375, 2175};
    r[QStringLiteral("CmdBuildPre")] = {2040, 2760, 975, 320};
    r[QStringLiteral("CmdPreEditor")] = {3240, 2760, 975, 315};
    r[QStringLiteral("CmdPreDoc")] = {4320, 2760, 975, 315};
    r[QStringLiteral("lblMainQuery")] = {120, 3120, 975, 195};
    r[QStringLiteral("lstMigrateSource")] = {0, 3360, 1890, 2775};
    r[QStringLiteral("PicMQResize")] = {10920, 2760, 240, 255};
    r[QStringLiteral("txtMainQuery")] = {1920, 3120, 9375, 2985};
    r[QStringLiteral("cmdBuildMQ")] = {2040, 6240, 975, 315};
    r[QStringLiteral("CmdMqEditor")] = {3240, 6240, 975, 315};
    r[QStringLiteral("CmdMQDoc")] = {4440, 6240, 975, 315};
    r[QStringLiteral("CmdFunction")] = {5520, 6240, 975, 315};
    r[QStringLiteral("CmdVariables")] = {6480, 6240, 1935, 315};
    r[QStringLiteral("CmdOk")] = {8400, 6240, 1095, 315};
    r[QStringLiteral("CmdCancel")] = {9480, 6240, 975, 315};
    r[QStringLiteral("CmdFuncEditor")] = {10440, 6240, 855, 315};
    // Rules page.
    r[QStringLiteral("lblTargetFields")] = {120, 240, 855, 255};
    r[QStringLiteral("CmbDump")] = {960, 165, 3735, 315};
    r[QStringLiteral("Command1")] = {4680, 165, 615, 315};
    r[QStringLiteral("CmdChange")] = {7800, 120, 1095, 315};
    r[QStringLiteral("lblTargetTable")] = {5400, 240, 1575, 255};
    r[QStringLiteral("LBLTargetTableName")] = {6960, 240, 855, 255};
    r[QStringLiteral("CmbTargetTable")] = {7320, 480, 1335, 315};
    r[QStringLiteral("Label1")] = {120, 600, 1335, 255};
    r[QStringLiteral("lblSourceFields")] = {5760, 600, 1335, 255};
    r[QStringLiteral("lstTargetFields")] = {0, 840, 5655, 2295};
    r[QStringLiteral("lstSourceFields")] = {5760, 840, 5535, 2295};
    r[QStringLiteral("CmdMap")] = {2760, 3165, 975, 320};
    r[QStringLiteral("CmdEditRule")] = {3975, 3165, 975, 320};
    r[QStringLiteral("CmdFuncBuild")] = {5175, 3165, 975, 320};
    r[QStringLiteral("CmdDumpText")] = {6360, 3165, 960, 320};
    r[QStringLiteral("CmdGuess")] = {7680, 3165, 975, 320};
    r[QStringLiteral("CmdCopyDump")] = {8880, 3165, 1815, 320};
    r[QStringLiteral("Details")] = {0, 3480, 11175, 3060};
    r[QStringLiteral("RulesGrid")] = {240, 240, 10695, 2295};

    // At creation: OK and Cancel take the places of the main-query buttons, the two boxes the
    // area from the pre-condition down to the buttons.
    r[QStringLiteral("CmdOk")].left = r[QStringLiteral("cmdBuildMQ")].left;
    r[QStringLiteral("CmdCancel")].left = r[QStringLiteral("CmdMQDoc")].left;
    const TwipsRect pre = r[QStringLiteral("txtPreCondition")];
    // The boxes end 50 above the buttons: 6240 - 50 - 480 gives a height of 5710.
    // growConditionPage moves the buttons and stretches the boxes by the same amount, which keeps
    // that gap.
    const int boxHeight = r[QStringLiteral("CmdOk")].top - 50 - pre.top;
    r[QStringLiteral("txtFunctions")] = {pre.left, pre.top, pre.width, boxHeight};
    r[QStringLiteral("txtVariables")] = {pre.left, pre.top, pre.width, boxHeight};
    return g;
}

namespace {

// Reads and writes rectangles by name directly in the geometry it refers to, so a step sees what
// the steps before it have set. The geometry must outlive this object. A name with no entry gets a
// default rectangle inserted instead of an error.
class Steps
{
public:
    explicit Steps(EditorGeometry& g) : m_g(g) {}
    TwipsRect& operator[](const char* name) { return m_g.rects[QString::fromLatin1(name)]; }
    int L(const char* n) { return (*this)[n].left; }
    int T(const char* n) { return (*this)[n].top; }
    int W(const char* n) { return (*this)[n].width; }
    int H(const char* n) { return (*this)[n].height; }
    void left(const char* n, int v) { (*this)[n].left = v; }
    void top(const char* n, int v) { (*this)[n].top = v; }
    // A negative size is refused and the step skipped.
    void width(const char* n, int v)
    {
        // The former width stays in force, and later steps that read it go on from that value.
        if (v >= 0)
            (*this)[n].width = v;
    }
    void height(const char* n, int v)
    {
        if (v >= 0)
            (*this)[n].height = v;
    }

private:
    EditorGeometry& m_g;
};

// Sets the horizontal places from left to right, each from values already updated above it. With a
// MainTab width of 11535 the frame becomes 11440 wide, txtPreCondition starts at 0 + 1935 + 105 =
// 2040, and its width is 11440 - 2040 - 120 = 9280. Apart from the frame and the top of
// CmdMqEditor, vertical places are left to growConditionPage.
void conditionPage(Steps& s)
{
    s.left("FrmCondition", s.L("MainTab") + 45);
    s.width("FrmCondition", s.W("MainTab") - 95);
    s.top("FrmCondition", s.T("MainTab") + 360);
    s.height("FrmCondition", s.H("MainTab") - 600);
    s.left("txtPreCondition", s.L("lstSourceTables") + s.W("lstSourceTables") + 105);
    s.width("txtPreCondition", s.W("FrmCondition") - s.L("txtPreCondition") - 120);
    s.left("PicPreResize", s.L("txtPreCondition") + s.W("txtPreCondition") - s.W("PicPreResize"));
    s.left("CmdBuildPre", s.L("txtPreCondition"));
    s.left("CmdPreEditor", s.L("CmdBuildPre") + s.W("CmdBuildPre") + 105);
    s.left("CmdPreDoc", s.L("CmdPreEditor") + s.W("CmdPreEditor") + 105);
    s.left("txtMainQuery", s.L("txtPreCondition"));
    s.width("txtMainQuery", s.W("txtPreCondition"));
    s.left("PicMQResize", s.L("PicPreResize"));
    s.left("txtFunctions", s.L("txtPreCondition"));
    s.width("txtFunctions", s.W("txtPreCondition"));
    s.width("txtVariables", s.W("txtPreCondition"));
    s.left("txtVariables", s.L("txtPreCondition"));
    s.left("cmdBuildMQ", s.L("CmdBuildPre"));
    s.left("CmdMqEditor", s.L("CmdPreEditor"));
    s.left("CmdMQDoc", s.L("CmdPreDoc"));
    s.top("CmdMqEditor", s.T("CmdFunction"));
    s.left("CmdFunction", s.L("CmdMQDoc") + s.W("CmdMQDoc") + 105);
    s.left("CmdVariables", s.L("CmdFunction") + s.W("CmdFunction") + 105);
    // OK shares its left with cmdBuildMQ, as it does in initialGeometry. Cancel then follows OK's
    // actual width, so a wider caption on OK moves it along.
    s.left("CmdOk", s.L("txtPreCondition"));
    s.left("CmdCancel", s.L("CmdOk") + s.W("CmdOk") + 105);
}

void rulesPage(Steps& s, EditorGeometry& g)
{
    s.left("FrmRules", s.L("MainTab") + 45);
    s.width("FrmRules", s.W("MainTab") - 95);
    s.top("FrmRules", s.T("MainTab") + 360);
    s.height("FrmRules", s.H("MainTab") - 600);
    g.targetFieldsColumn0 = 0;
    // The 480 covers the gap of 120 between the lists and leaves the rest free at the right: a
    // frame of 11440 gives two lists of 5480, the second starting at 5600.
    s.width("lstSourceFields", (s.W("FrmRules") - 480) / 2);
    s.width("lstTargetFields", s.W("lstSourceFields"));
    s.left("lstSourceFields", s.L("lstTargetFields") + s.W("lstTargetFields") + 120);
    s.left("lblSourceFields", s.L("lstSourceFields"));
    s.left("lblTargetFields", s.L("lstTargetFields"));
    s.left("Details", 120);
    s.width("Details", s.W("FrmRules") - 240);
    s.width("RulesGrid", s.W("Details") - 400);
    s.left("RulesGrid", s.L("Details") + 225);
    s.top("RulesGrid", 400);
    // The height starts afresh at each layout, so growRulesPage has to add the full growth to it
    // and not just the change since the last call.
    s.height("RulesGrid", 2300);
    g.gridColumn0 = 1700;
    // With a grid width of 10800 this is 10800 - 2100 = 8700. When the grid is too narrow the
    // column keeps its former width.
    const int column1 = s.W("RulesGrid") - (g.gridColumn0 + 400);
    if (column1 >= 0)
        g.gridColumn1 = column1;
}

// A page's frame is this high when the control has its designed height.
constexpr int DesignedFrameHeight = InitialHeight - 600;

// Below the designed height the panes give up room, down to the control's minimum height.
int growthOf(Steps& s, const char* frame)
{
    // Reads the frame height that the page's placing steps have just set, so those must run first.
    // The result is 0 at the designed height and negative below it.
    return std::max(MinimumHeight - InitialHeight, s.H(frame) - DesignedFrameHeight);
}

// The panes take the room below the designed height (or give it up above it): the pre-condition
// and the main query in the proportion of their designed heights. Moves are made by the difference to the growth laid out
// before, so that the size toggles' own placings (made from these positions) stay consistent.
void growConditionPage(Steps& s, EditorGeometry& g, MaximisedPane maximised)
{
    const int growth = growthOf(s, "FrmCondition");
    auto preShare = [](int room) { return room * 2175 / (2175 + 2985); };
    const int d = growth - g.conditionGrowth;
    // Subtracting two rounded shares, instead of rounding the share of the difference, keeps
    // errors from piling up over many resizes. Growing from 0 to 516 gives the pre-condition 217
    // and the query the remaining 299; going back to 0 takes off exactly the same amounts.
    const int dPre = preShare(growth) - preShare(g.conditionGrowth);
    const int dQuery = d - dPre;
    g.conditionGrowth = growth;
    if (d == 0)
        return;
    const bool preMax = maximised == MaximisedPane::PreCondition;
    const bool queryMax = maximised == MaximisedPane::MainQuery;
    // The lists at the left keep the proportional split even when a pane is maximised; just the
    // maximised box, and for the pre-condition the buttons with it, follows the full difference.
    s.height("lstSourceTables", s.H("lstSourceTables") + dPre);
    s.height("txtPreCondition", s.H("txtPreCondition") + (preMax ? d : dPre));
    s.top("CmdSelectSource", s.T("CmdSelectSource") + dPre);
    for (const char* button : {"CmdBuildPre", "CmdPreEditor", "CmdPreDoc"})
        s.top(button, s.T(button) + (preMax ? d : dPre));
    s.top("lblMainQuery", s.T("lblMainQuery") + dPre);
    s.top("lstMigrateSource", s.T("lstMigrateSource") + dPre);
    s.height("lstMigrateSource", s.H("lstMigrateSource") + dQuery);
    // A maximised query keeps its top and its resize picture in place and absorbs the whole
    // difference in its height.
    if (queryMax) {
        s.height("txtMainQuery", s.H("txtMainQuery") + d);
    } else {
        s.top("txtMainQuery", s.T("txtMainQuery") + dPre);
        s.height("txtMainQuery", s.H("txtMainQuery") + dQuery);
        s.top("PicMQResize", s.T("PicMQResize") + dPre);
    }
    // The bottom row lies below both panes, whose changes add up to d, so it moves by the whole of
    // it.
    for (const char* button : {"cmdBuildMQ", "CmdMqEditor", "CmdMQDoc", "CmdFunction", "CmdVariables", "CmdOk",
                               "CmdCancel", "CmdFuncEditor"})
        s.top(button, s.T(button) + d);
    s.height("txtFunctions", s.H("txtFunctions") + d);
    s.height("txtVariables", s.H("txtVariables") + d);
}

// The field lists take a third of the room, the rules grid the rest; room given up is taken from
// both alike, so that the grid keeps rows to show.
int listsShare(int growth)
{
    // A growth of 900 gives the lists 300 and the grid 600; a growth of -600 takes 300 from each.
    return growth >= 0 ? growth / 3 : growth / 2;
}

void growRulesPage(Steps& s, EditorGeometry& g)
{
    const int growth = growthOf(s, "FrmRules");
    // As on the condition page, the difference of two shares is applied, so returning to an
    // earlier height restores the earlier places.
    const int dLists = listsShare(growth) - listsShare(g.rulesGrowth);
    const int d = growth - g.rulesGrowth;
    g.rulesGrowth = growth;
    // Must come before the early return: rulesPage has just reset the grid's height, and an
    // unchanged growth still has to be added again. For a growth of 900 the grid becomes 2300 +
    // 600 = 2900.
    s.height("RulesGrid", s.H("RulesGrid") + growth - listsShare(growth));
    if (d == 0)
        return;
    s.height("lstTargetFields", s.H("lstTargetFields") + dLists);
    s.height("lstSourceFields", s.H("lstSourceFields") + dLists);
    for (const char* button : {"CmdMap", "CmdEditRule", "CmdFuncBuild", "CmdDumpText", "CmdGuess", "CmdCopyDump"})
        s.top(button, s.T(button) + dLists);
    s.top("Details", s.T("Details") + dLists);
    // The frame around the grid moves down by what the lists gained and grows by the remainder, so
    // its bottom edge moves by d in total.
    s.height("Details", s.H("Details") + d - dLists);
}

} // namespace

// Captions wider than their designed controls widen them before the steps run, so that the
// steps that place a button after its neighbour's width see the wider one.
void fitTexts(EditorGeometry& g)
{
    // Widths are raised, not lowered, so repeating this on a geometry already fitted changes
    // nothing. Names without a rectangle are skipped and no entry is created for them.
    for (const auto& [name, width] : g.textWidths)
        if (auto it = g.rects.find(name); it != g.rects.end())
            it->second.width = std::max(it->second.width, width);
}

// Rows whose lefts no step sets: an element whose left neighbour now ends further right than
// designed moves right by as much, and at least a blank's width clear of it.
void makeWay(EditorGeometry& g)
{
    // Pushes are measured from the designed places and not from the current ones, which may
    // already hold a push from an earlier layout that would otherwise be added twice.
    static const EditorGeometry designed = initialGeometry();
    // Each row is listed from left to right, because an element is placed after the one before it.
    // The first of a row is not moved here.
    static const std::vector<std::vector<QString>> rows = {
        {QStringLiteral("lblTargetFields"), QStringLiteral("CmbDump"), QStringLiteral("Command1"),
         QStringLiteral("lblTargetTable"), QStringLiteral("LBLTargetTableName"), QStringLiteral("CmdChange")},
        {QStringLiteral("CmdMap"), QStringLiteral("CmdEditRule"), QStringLiteral("CmdFuncBuild"),
         QStringLiteral("CmdDumpText"), QStringLiteral("CmdGuess"), QStringLiteral("CmdCopyDump")},
    };
    for (const std::vector<QString>& row : rows)
        for (size_t i = 1; i < row.size(); ++i) {
            // Uses the neighbour's left as just updated, so one wide caption pushes on through the
            // row.
            const int right = g.rects[row[i - 1]].right();
            const int designedLeft = designed.at(row[i]).left;
            int pushed = std::max(0, right - designed.at(row[i - 1]).right());
            // The second bound matters where designed controls touch or overlap.
            // LBLTargetTableName ends at 7815 while CmdChange starts at 7800; if the label ends at
            // 7915, the plain push of 100 would leave them overlapping, whereas 7915 + 60 - 7800 =
            // 175 puts the button at 7975.
            if (pushed > 0) // and never closer than a blank's width
                pushed = std::max(pushed, right + 60 - designedLeft);
            g.rects[row[i]].left = designedLeft + pushed;
        }
}

// Works on its own copy and returns it. Page 0 is the condition page, any other value the rules
// page. Just the requested page is laid out; the other keeps its own growth value and catches up
// when its turn comes.
EditorGeometry layoutEditor(EditorGeometry geometry, int width, int height, int page, MaximisedPane maximised)
{
    fitTexts(geometry);
    Steps s(geometry);
    s.left("MainTab", 0);
    s.width("MainTab", width);
    s.height("MainTab", height);
    if (page == 0) {
        conditionPage(s);
        growConditionPage(s, geometry, maximised);
    } else {
        rulesPage(s, geometry);
        growRulesPage(s, geometry);
        // Runs last because rulesPage sets the left of lblTargetFields, from which the first row
        // is measured.
        makeWay(geometry);
    }
    return geometry;
}

} // namespace qorx::mapeditor
