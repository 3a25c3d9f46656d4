// The two pages: switching between them, laying them out, and the two pane-size toggles.
#include "EditorPresenter.h"

#include "Vb.h"

namespace qorx::mapeditor {

using controls::PromptIcon;

// The new page is recorded first because switchPage and layout read m_view.page; the page left
// goes along as an argument. A report of the page already shown ends at the comparison, so nothing
// is stored twice.
void EditorPresenter::pageSwitched(int page)
{
    guarded([&] {
        const int previous = m_view.page;
        if (previous == page)
            return;
        m_view.page = page;
        switchPage(previous);
    });
}

// Turning the tab from code runs the page switch as a click on the tab would; turning it to the
// page it shows does nothing.
void EditorPresenter::setPage(int page)
{
    if (m_view.page == page)
        return;
    const int previous = m_view.page;
    m_view.page = page;
    switchPage(previous);
}

// Expects m_view.page to hold the new page already. Leaving the rules stores them under the number
// in dumps.tag; leaving the conditions stores both scripts, has a target table chosen where a dump
// needs one, and shows one dump. Turning back goes through setPage(0), which enters this method
// again with previous 1.
void EditorPresenter::switchPage(int previous)
{
    leaveCell();
    if (previous != 0) {
        control(QStringLiteral("FrmRules")).enabled = false;
        control(QStringLiteral("FrmCondition")).enabled = true;
        control(QStringLiteral("LBLTargetTableName")).enabled = true;
        if (previous == 1)
            storeDumpRules(m_view.dumps.tag);
        layout();
        return;
    }
    control(QStringLiteral("FrmRules")).enabled = true;
    control(QStringLiteral("FrmCondition")).enabled = false;
    // Storing the pre-condition reads the migrate sources again, which can change rulesTabEnabled,
    // so the flag is tested only afterwards.
    storePreCondition();
    if (!m_view.rulesTabEnabled)
        setPage(0);
    // Scans the scripts again, so dumpNumbers is up to date for the next test. An empty list gives
    // 0 from value(0), just like the list {0} set at loading, and both mean that no dump is
    // declared.
    storeMainQuery();
    if (m_doc.dumpNumbers.value(0) <= 0) {
        setPage(0);
        message(QStringLiteral("Define Dumps"), PromptIcon::Critical, QStringLiteral("Mapping Object"));
        return;
    }
    // Kept as a number and not as an index, since the entries are about to be filled again and an
    // index may then point to another dump.
    QString n = m_view.dumps.selected >= 0 ? QString::number(selectedDump()) : QStringLiteral("0");
    fillDumpCombo();
    if (m_doc.mscript()) {
        // Works on a copy of the entries, so the loop stays valid if the combo changes while the
        // dialog is open. Only dumps whose TT attribute is empty ask for a table.
        for (const ComboEntry& entry : std::vector<ComboEntry>(m_view.dumps.entries)) {
            pugi::xml_node dump = m_doc.getDumpNode(entry.data);
            if (!EditorDocument::getNodeAttribute(dump, QStringLiteral("TT")).isEmpty())
                continue;
            m_exchange.BoolTextDocument = false;
            QString list;
            for (const ComboEntry& table : m_view.targetTables.entries)
                list += table.text + QLatin1Char(';');
            m_exchange.StrTargetTableList = list;
            m_exchange.StrChosenTargetTable =
                m_view.targetTables.entries.empty() ? QString() : m_view.targetTables.entries.front().text;
            m_exchange.IntDumpNumber = entry.data;
            m_dialogs.chooseTargetTable(m_exchange);
            const QString chosen = m_exchange.StrChosenTargetTable;
            EditorDocument::setNodeAttribute(dump, QStringLiteral("TT"), chosen);
            const pugi::xml_node table = m_doc.getNode(m_doc.path(QStringLiteral("TARTAB/")) + chosen.toUpper());
            const pugi::xml_node first = table.first_child();
            // The dump starts with one rule, default(), for the first field of the chosen table.
            // Without that table, or if its first child is no element, no rule is added.
            if (dump && first && first.type() == pugi::node_element) {
                pugi::xml_node field = EditorDocument::addChildElement(dump, QString::fromUtf8(first.name()));
                EditorDocument::setNodeAttribute(field, QStringLiteral("TEXT"), QString());
                EditorDocument::setText(field, QStringLiteral("default()"));
                EditorDocument::setNodeAttribute(field, QStringLiteral("TYPE"), QStringLiteral("0"));
            }
            if (m_view.dumps.selected >= 0)
                n = QString::number(selectedDump());
        }
    }
    // Falls back to the first declared dump: with dumps 1 and 2 declared, a remembered 5, or the 0
    // of an empty selection, becomes "01".
    if (n.isEmpty() || !scan::isInIntegerArray(m_doc.dumpNumbers, qint16(n.toInt())))
        n = twoDigits(m_doc.dumpNumbers.value(0));
    const qint16 number = qint16(n.toInt());
    const auto& entries = m_view.dumps.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].data == number) {
            selectDumpEntry(int(i));
            break;
        }
    }
    // The way back to the conditions stores the rules under this tag, so it has to name the dump
    // now being shown.
    m_view.dumps.tag = twoDigits(number);
    showDump(number);
    setFocus(names::Dumps);
    layout();
}

void EditorPresenter::resized(int widthTwips, int heightTwips)
{
    guarded([&] {
        m_widthTwips = widthTwips;
        m_heightTwips = heightTwips;
        layout();
    });
}

void EditorPresenter::captionWidthsMeasured(const std::map<QString, int>& widths)
{
    guarded([&] {
        m_geometry.textWidths = widths;
        // Only a caption that no longer fits lays the page out again (which also moves the grid's
        // current cell, as every layout of the rules page does).
        for (const auto& [name, width] : widths)
            if (m_view.control(name).placed && m_view.control(name).geometry.width < width) {
                layout();
                return;
            }
    });
}

void EditorPresenter::layout()
{
    // The positions come from the view and not from the last result, because the pane toggles and
    // showOkCancel move controls directly in the view; without this step a layout would undo them.
    // Growth and caption widths carry over from m_geometry.
    EditorGeometry now = m_geometry;
    for (auto& [name, rect] : now.rects)
        rect = m_view.control(name).geometry;
    // A pane that cannot be maximised any further is the one maximised now, so a false flag names
    // it.
    const MaximisedPane maximised = !m_view.preConditionMaximisable ? MaximisedPane::PreCondition
                                    : !m_view.mainQueryMaximisable  ? MaximisedPane::MainQuery
                                                                    : MaximisedPane::None;
    m_geometry = layoutEditor(now, m_widthTwips, m_heightTwips, m_view.page, maximised);
    for (const auto& [name, rect] : m_geometry.rects) {
        ControlView& c = control(name);
        c.geometry = rect;
        c.placed = true;
    }
    m_view.grid.column0Width = m_geometry.gridColumn0 > 0 ? m_geometry.gridColumn0 : m_view.grid.column0Width;
    m_view.grid.column1Width = m_geometry.gridColumn1;
    m_view.targetFields.columnWidths[0] = m_geometry.targetFieldsColumn0;
    if (m_view.page == 0) {
        control(QStringLiteral("FrmRules")).enabled = false;
        control(QStringLiteral("FrmCondition")).enabled = true;
    } else {
        control(QStringLiteral("FrmRules")).enabled = true;
        control(QStringLiteral("FrmCondition")).enabled = false;
        setCurrentCell(0, 0);
    }
}

namespace {

void setHeight(ControlView& c, int height)
{
    if (height >= 0)
        c.geometry.height = height;
}

} // namespace

// The main query's visibility decides the direction. With CmdOk at 6000 and the pane at 400,
// growing gives a height of 6000 - 50 - 400 = 5550 and moves the buttons to 6000. Going back, with
// the main query at 3500 and CmdPreDoc 300 high, the buttons return to 3500 - 300 - 75 = 3125 and
// the height becomes 3125 - 400 - 25 = 2700.
void EditorPresenter::togglePreCondition()
{
    const int okTop = control(QStringLiteral("CmdOk")).geometry.top;
    ControlView& pre = control(names::PreCondition);
    const QStringList buttons = {QStringLiteral("CmdPreDoc"), QStringLiteral("CmdBuildPre"), QStringLiteral("CmdPreEditor")};
    if (control(names::MainQuery).visible) {
        showMainQueryPane(false);
        setHeight(pre, okTop - 50 - pre.geometry.top);
        for (const QString& b : buttons)
            control(b).geometry.top = okTop;
        control(QStringLiteral("lblPreCondition")).caption = QStringLiteral("PreCondition");
        setResizePictures(false, true);
    } else {
        showMainQueryPane(true);
        ControlView& doc = control(QStringLiteral("CmdPreDoc"));
        const int top = control(names::MainQuery).geometry.top - doc.geometry.height - 75;
        for (const QString& b : buttons)
            control(b).geometry.top = top;
        setHeight(pre, top - pre.geometry.top - 25);
        setResizePictures(true, true);
    }
}

void EditorPresenter::toggleMainQuery()
{
    const int okTop = control(QStringLiteral("CmdOk")).geometry.top;
    const int preTop = control(names::PreCondition).geometry.top;
    ControlView& query = control(names::MainQuery);
    ControlView& picPre = control(QStringLiteral("PicPreResize"));
    ControlView& picQuery = control(QStringLiteral("PicMQResize"));
    if (control(names::PreCondition).visible) {
        showPreConditionPane(false);
        setHeight(query, okTop - 50 - preTop);
        query.geometry.top = preTop;
        picPre.visible = false;
        picPre.enabled = false;
        picQuery.geometry.top = picPre.geometry.top;
        control(QStringLiteral("lblPreCondition")).caption = QStringLiteral("Main Query");
        setResizePictures(true, false);
    } else {
        showPreConditionPane(true);
        // This toggle does not move the pre-condition buttons, so the query finds its place from
        // them: 3125 + 300 + 75 = 3500, the reverse of the sum in togglePreCondition.
        const controls::TwipsRect doc = control(QStringLiteral("CmdPreDoc")).geometry;
        query.geometry.top = doc.top + doc.height + 75;
        picPre.visible = true;
        picPre.enabled = true;
        setHeight(query, okTop - query.geometry.top - 50);
        picQuery.geometry.top = query.geometry.top - picQuery.geometry.height - 10;
        control(QStringLiteral("lblPreCondition")).caption = QStringLiteral("PreCondition");
        setResizePictures(true, true);
    }
}

} // namespace qorx::mapeditor
