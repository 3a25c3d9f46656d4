#pragma once

#include "Twips.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// What the editor's widgets show, as the presenter keeps it: the state of its controls
// (captions, tags, visibility, enablement, positions, list and grid contents). The widget
// paints it and never decides anything from its own children.
namespace qorx::mapeditor {

// One control by its name: what every kind of control has.
struct ControlView
{
    bool visible = true;
    bool enabled = true;
    QString caption;
    QString toolTip;
    bool locked = false; // text boxes: read-only
    bool placed = false; // `geometry` holds its position (twips, in its container)
    controls::TwipsRect geometry;
};

// A row of a list view: its columns' texts and, for the source fields, its check box.
struct ListRow
{
    QStringList columns;
    bool checked = false;
};

struct ListState
{
    std::vector<ListRow> rows;
    int selected = -1;
    bool sorted = false;
    int sortKey = 0;
    int sortOrder = 0; // 0 ascending, 1 descending
    QHash<int, int> columnWidths; // twips, by column
    int scrollSerial = 0; // bumped when the selected row is to be scrolled into view
};

struct ComboEntry
{
    QString text;
    qint16 data = 0;
};

struct ComboState
{
    std::vector<ComboEntry> entries;
    int selected = -1;
    QString tag;
    QString text() const { return selected >= 0 && selected < int(entries.size()) ? entries[size_t(selected)].text : QString(); }
};

struct GridRow
{
    QString key;
    QString rule;
};

struct GridState
{
    std::vector<GridRow> rows;
    int row = 0;
    int col = 0;
    int column0Width = 1700; // twips
    int column1Width = 0;
    // A scroll the widget carries out: make `scrollRow` the first visible row (only when it is not
    // visible yet, with `onlyWhenHidden`).
    int scrollRow = 0;
    bool onlyWhenHidden = false;
    int scrollSerial = 0;
};

// The in-cell editor laid over the current cell.
struct CellEditorState
{
    bool open = false;
    int caret = 0; // position in `text`, clamped to its end
    int openSerial = 0; // bumped on every GridEdit: the box is refilled and moved
    // The cell's text that the key which opened the box replaced: one undo brings it back.
    QString replaced;
};

struct ViewState
{
    std::map<QString, ControlView> controls;
    // Texts of the text boxes by name (txtPreCondition, txtMainQuery, txtFunctions, txtVariables,
    // txtgrdline).
    QHash<QString, QString> texts;
    QString mainQueryTag; // the source table of the query shown in txtMainQuery

    QStringList sourceTables;     // lstSourceTables
    int sourceTableSelected = -1;
    QStringList migrateSources;   // lstMigrateSource
    ListState sourceFields;       // lstSourceFields
    ListState targetFields;       // lstTargetFields
    ComboState dumps;             // CmbDump
    QString dumpToolTip = QStringLiteral("tool tip works?");
    ComboState targetTables;      // CmbTargetTable
    GridState grid;               // RulesGrid
    CellEditorState cellEditor;   // txtgrdline

    int page = 0;                 // MainTab
    bool rulesTabEnabled = true;
    bool preConditionMaximisable = true; // PicPreResize shows IMGMAX (else IMGMIN)
    bool mainQueryMaximisable = true;

    QString focus;                // the control to get the focus
    int focusSerial = 0;

    const ControlView& control(const QString& name) const
    {
        static const ControlView none;
        const auto it = controls.find(name);
        return it == controls.end() ? none : it->second;
    }
};

} // namespace qorx::mapeditor
