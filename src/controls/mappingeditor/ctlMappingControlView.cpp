// Painting the presenter's state onto the children: only what changed since the last paint.
#include "ctlMappingControl.h"

#include "Qorx21SyntTextBox.h"
#include "TextFit.h"
#include "Twips.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace qorx::mapeditor {

namespace {

// A label without a buddy shows its caption without the access-key mark.
QString withoutMark(const QString& caption)
{
    // A mark is skipped and the character after it is copied unread, so "Sa&ve && exit" becomes
    // "Save & exit".
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A mark at the very end is kept: "A&" stays "A&", and the size test keeps the extra step
        // inside the string.
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown += caption.at(i);
    }
    return shown;
}

// IMGMAX, a window: the pane can take the whole page; IMGMIN, a bar: it has taken it.
QIcon sizeGlyph(bool maximise)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    if (maximise) {
        // With a one-pixel pen drawRect covers one pixel more than its size: 11 from position 2
        // reaches 13, the same 12 pixels the bar below fills.
        p.drawRect(2, 2, 11, 11);
        p.fillRect(2, 2, 12, 3, Qt::black);
    } else {
        p.fillRect(3, 11, 10, 3, Qt::black);
    }
    return QIcon(pixmap);
}

// Decides for fillList and applyListState whether a row needs painting; a field that is added to
// ListRow and painted must be compared here too, or its changes stay unseen.
bool sameRows(const ListRow& a, const ListRow& b)
{
    return a.columns == b.columns && a.checked == b.checked;
}

} // namespace

// Compares the presenter's state with m_shown, the record of what the widgets hold, and touches
// what differs. m_applying stays set meanwhile: it turns away a nested call, and the signal
// handlers in connectWidgets test it so that changes made by painting are not reported back as the
// user's.
void ctlMappingControl::apply()
{
    if (m_applying)
        return;
    m_applying = true;
    // m_painted is set at the very end, so a first paint cut short by an exception is followed by
    // another full one.
    const bool all = !m_painted;
    try {
        const ViewState& s = m_presenter->state();
        if (all || s.page != m_shown.page)
            m_mainTab->setCurrentIndex(s.page);
        if (all || s.rulesTabEnabled != m_shown.rulesTabEnabled)
            m_mainTab->setTabEnabled(1, s.rulesTabEnabled);
        // The order matters: measureCaptions reads the captions back from the widgets that
        // applyControls has just set, and applyCellEditor places its box over the current cell
        // that applyGrid has chosen.
        applyControls(all);
        measureCaptions();
        applyTexts(all);
        applyLists(all);
        applyCombos(all);
        applyGrid(all);
        applyCellEditor(all);
        if (all || s.preConditionMaximisable != m_shown.preConditionMaximisable)
            m_picPre->setIcon(sizeGlyph(s.preConditionMaximisable));
        if (all || s.mainQueryMaximisable != m_shown.mainQueryMaximisable)
            m_picMainQuery->setIcon(sizeGlyph(s.mainQueryMaximisable));
        // A serial is compared, not the control's name, so the same control can be given the focus
        // twice in a row. A name without a widget is passed over.
        if (s.focusSerial != m_shown.focusSerial)
            if (QWidget* w = child(s.focus))
                w->setFocus(Qt::OtherFocusReason);
        // Recorded after the last step: when a step throws, m_shown keeps its old content and the
        // next paint finds the same differences again.
        m_shown = s;
        m_painted = true;
    } catch (...) {
        // Painting must never end a handler; what could not be shown is shown on the next paint.
    }
    m_applying = false;
}

// Visibility, enabling, caption and lock are compared with the last painted state, geometry with
// the widget itself. A name in the state that has no child is skipped.
void ctlMappingControl::applyControls(bool all)
{
    const ViewState& s = m_presenter->state();
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    for (const auto& [name, c] : s.controls) {
        QWidget* w = child(name);
        if (!w)
            continue;
        const ControlView& was = m_shown.control(name);
        // The two frames take neither visibility nor position from this loop; placeFrames sets
        // their geometry, because it has to be converted to the coordinates of their tab page.
        const bool frame = name == QLatin1String("FrmCondition") || name == QLatin1String("FrmRules");
        if (!frame && (all || c.visible != was.visible))
            w->setVisible(c.visible);
        if (all || c.enabled != was.enabled)
            w->setEnabled(c.enabled);
        // Labels lose the access-key mark since they have no buddy; buttons and group boxes get
        // the caption as it is, because Qt draws their mark itself.
        if (all || c.caption != was.caption) {
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(withoutMark(c.caption));
            else if (auto* button = qobject_cast<QPushButton*>(w))
                button->setText(c.caption);
            else if (auto* group = qobject_cast<QGroupBox*>(w))
                group->setTitle(c.caption);
        }
        if (all || c.locked != was.locked) {
            if (textbox::Qorx21SyntTextBox* box = m_textBoxes.value(name))
                box->setLocked(c.locked);
            else if (w == m_cellEditor)
                m_cellEditor->setReadOnly(c.locked);
        }
        // A control that is not placed keeps the geometry it has.
        if (!c.placed || frame)
            continue;
        const QRect r = scale.toPixels(c.geometry);
        if (w->geometry() != r)
            w->setGeometry(r);
    }
    placeFrames();
}

// Turns a frame's rectangle from tab widget coordinates into those of its page by subtracting the
// page's origin. If the page starts at (2, 24) inside the tab widget, a frame at (5, 30) goes to
// (3, 6) on the page.
void ctlMappingControl::placeFrames()
{
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    const ViewState& s = m_presenter->state();
    for (int page = 0; page < 2; ++page) {
        const QString name = page == 0 ? QStringLiteral("FrmCondition") : QStringLiteral("FrmRules");
        // The frames' positions are the tab control's; their pages sit below its tabs.
        const QRect r = scale.toPixels(s.control(name).geometry).translated(-m_pages[page]->mapTo(m_mainTab, QPoint()));
        if (QWidget* w = child(name); w && w->geometry() != r)
            w->setGeometry(r);
    }
}

// Collects the width, in twips, that the buttons, labels and combo boxes need, keyed by object
// name, and hands the set to the presenter when it differs from the last one. A button or label
// with an empty text gets no entry.
void ctlMappingControl::measureCaptions()
{
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    std::map<QString, int> widths;
    for (auto it = m_children.cbegin(); it != m_children.cend(); ++it) {
        QWidget* w = it.value();
        QString text;
        int padding = 0;
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            text = button->text();
            // The style's margin on both sides.
            padding = 2 * style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            padding = 2 * label->margin();
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Its longest entry with the arrow beside it.
            widths[it.key()] = scale.toTwipsX(combo->sizeHint().width());
            continue;
        }
        if (text.isEmpty())
            continue;
        // TextShowMnemonic leaves the access-key mark out of the width, so "&Map" measures like
        // "Map".
        const int pixels = w->fontMetrics().size(Qt::TextShowMnemonic, text).width() + padding;
        widths[it.key()] = scale.toTwipsX(pixels);
    }
    if (widths == m_captionWidths)
        return;
    // Stored before the presenter is told, so a further measurement with the same widths ends at
    // the comparison above instead of reporting again.
    m_captionWidths = widths;
    run([this, widths] { m_presenter->captionWidthsMeasured(widths); });
}

// The new text is compared with the last painted one and the box itself is not read. What the user
// has typed therefore survives a paint, unless the presenter's text for that box has changed or
// the paint is a full one.
void ctlMappingControl::applyTexts(bool all)
{
    const ViewState& s = m_presenter->state();
    for (auto it = m_textBoxes.begin(); it != m_textBoxes.end(); ++it) {
        const QString value = s.texts.value(it.key());
        if (all || value != m_shown.texts.value(it.key()))
            it.value()->setText(value);
    }
}

namespace {

// Rewrites changed rows in place when the number of rows is the same, which keeps the items and
// with them the current row and scroll position; otherwise builds the list anew. Callers pass an
// empty shown to force the rebuild.
void fillList(QTreeWidget* list, const std::vector<ListRow>& rows, const std::vector<ListRow>& shown, bool checkable,
              const QList<int>& rightAligned)
{
    auto itemOf = [&](QTreeWidgetItem* item, const ListRow& row) {
        for (int c = 0; c < row.columns.size(); ++c) {
            item->setText(c, row.columns.at(c));
            if (rightAligned.contains(c))
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
        // setCheckState on an item already in the list emits itemChanged; the handler in
        // connectWidgets ignores it because m_applying is set.
        if (checkable) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
        }
    };
    // The item count is tested as well as the two row vectors, since topLevelItem(i) has to exist
    // for each row rewritten here.
    if (rows.size() == shown.size() && list->topLevelItemCount() == int(rows.size())) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (!sameRows(rows[i], shown[i]))
                itemOf(list->topLevelItem(int(i)), rows[i]);
        return;
    }
    // A new fill is built off the view and added in one call.
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const ListRow& row : rows) {
        auto* item = new QTreeWidgetItem;
        itemOf(item, row);
        items << item;
    }
    // clear() deletes the old items, so no QTreeWidgetItem pointer may be kept across a fill; the
    // list takes ownership of the new ones.
    list->clear();
    list->addTopLevelItems(items);
}

std::vector<ListRow> rowsOf(const QStringList& texts)
{
    std::vector<ListRow> rows;
    for (const QString& t : texts)
        rows.push_back({QStringList{t}, false});
    return rows;
}

// Rows come first, because the selection and the scrolling below look items up by their row in the
// refilled list.
void applyListState(QTreeWidget* list, const ListState& s, const ListState& was, bool all, bool checkable,
                    const QList<int>& rightAligned, const controls::TwipsScale& scale)
{
    fillList(list, s.rows, all ? std::vector<ListRow>() : was.rows, checkable, rightAligned);
    for (auto it = s.columnWidths.begin(); it != s.columnWidths.end(); ++it) {
        // The default of -1 differs from 0 and from any positive width, so a column without an
        // earlier entry is set. A width of 0 hides the column, a positive one shows and resizes
        // it.
        if (!all && was.columnWidths.value(it.key(), -1) == it.value())
            continue;
        list->header()->setSectionHidden(it.key(), it.value() == 0);
        if (it.value() > 0)
            list->header()->resizeSection(it.key(), scale.toPixelsX(it.value()));
    }
    if (all || s.sortKey != was.sortKey || s.sortOrder != was.sortOrder)
        list->header()->setSortIndicator(s.sortKey, s.sortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The sizes must be compared before std::equal, which reads was.rows for as many elements as
    // s.rows has and would run past the end of a shorter one.
    if (all || s.columnWidths != was.columnWidths || s.rows.size() != was.rows.size() ||
        !std::equal(s.rows.begin(), s.rows.end(), was.rows.begin(), sameRows))
        controls::fitColumnsToTexts(*list);
    // The list's own current item is compared, not the earlier state, because a rebuild in
    // fillList drops it even when the selected row stays the same. A negative row clears the
    // selection.
    QTreeWidgetItem* current = s.selected >= 0 ? list->topLevelItem(s.selected) : nullptr;
    if (list->currentItem() != current)
        list->setCurrentItem(current);
    if (current && s.scrollSerial != was.scrollSerial)
        list->scrollToItem(current);
}

} // namespace

void ctlMappingControl::applyLists(bool all)
{
    const ViewState& s = m_presenter->state();
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    if (all || s.sourceTables != m_shown.sourceTables)
        fillList(m_sourceTables, rowsOf(s.sourceTables), all ? std::vector<ListRow>() : rowsOf(m_shown.sourceTables),
                 false, {});
    // Set on a full paint alone, so widths the user drags later stay. At 15 twips to the pixel,
    // 2540 twips are about 169 pixels.
    if (all) {
        m_sourceTables->header()->resizeSection(0, scale.toPixelsX(2540));
        m_migrateSources->header()->resizeSection(0, scale.toPixelsX(2999));
    }
    QTreeWidgetItem* table = s.sourceTableSelected >= 0 ? m_sourceTables->topLevelItem(s.sourceTableSelected) : nullptr;
    if (m_sourceTables->currentItem() != table)
        m_sourceTables->setCurrentItem(table);
    if (all || s.migrateSources != m_shown.migrateSources)
        fillList(m_migrateSources, rowsOf(s.migrateSources),
                 all ? std::vector<ListRow>() : rowsOf(m_shown.migrateSources), false, {});
    // The right-aligned columns must match those given to listView in buildWidgets, which align
    // the headers: "Length" here, "No" and "Length" for the target fields.
    applyListState(m_sourceFields, s.sourceFields, m_shown.sourceFields, all, true, {4}, scale);
    applyListState(m_targetFields, s.targetFields, m_shown.targetFields, all, false, {2, 5}, scale);
}

void ctlMappingControl::applyCombos(bool all)
{
    const ViewState& s = m_presenter->state();
    const std::pair<QComboBox*, std::pair<const ComboState*, const ComboState*>> combos[] = {
        {m_dumps, {&s.dumps, &m_shown.dumps}}, {m_targetTables, {&s.targetTables, &m_shown.targetTables}}};
    for (const auto& [combo, states] : combos) {
        const ComboState& now = *states.first;
        const ComboState& was = *states.second;
        // An entry is the same when both its text and its data are; one difference refills the
        // whole box.
        bool same = !all && now.entries.size() == was.entries.size() && combo->count() == int(now.entries.size());
        for (size_t i = 0; same && i < now.entries.size(); ++i)
            same = now.entries[i].text == was.entries[i].text && now.entries[i].data == was.entries[i].data;
        if (!same) {
            combo->clear();
            for (const ComboEntry& e : now.entries)
                combo->addItem(e.text, int(e.data));
        }
        // Needed after a refill even if the selection did not change: clear() drops the index, and
        // Qt selects the first entry by itself when an empty box gets one.
        if (combo->currentIndex() != now.selected)
            combo->setCurrentIndex(now.selected);
    }
    if (all || s.dumpToolTip != m_shown.dumpToolTip)
        m_dumps->setToolTip(s.dumpToolTip);
}

void ctlMappingControl::applyGrid(bool all)
{
    const GridState& g = m_presenter->state().grid;
    const GridState& was = m_shown.grid;
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    // With the same keys in the same order only changed rule cells are rewritten. Any other
    // difference replaces the items of all rows; setItem deletes the item it replaces.
    bool sameKeys = !all && g.rows.size() == was.rows.size() && m_grid->rowCount() == int(g.rows.size());
    for (size_t i = 0; sameKeys && i < g.rows.size(); ++i)
        sameKeys = g.rows[i].key == was.rows[i].key;
    auto cell = [](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return item;
    };
    if (!sameKeys) {
        m_grid->setUpdatesEnabled(false);
        m_grid->setRowCount(int(g.rows.size()));
        for (int r = 0; r < int(g.rows.size()); ++r) {
            m_grid->setItem(r, 0, cell(g.rows[size_t(r)].key));
            m_grid->setItem(r, 1, cell(g.rows[size_t(r)].rule));
        }
        m_grid->setUpdatesEnabled(true);
    } else {
        for (size_t r = 0; r < g.rows.size(); ++r)
            if (g.rows[r].rule != was.rows[r].rule)
                m_grid->item(int(r), 1)->setText(g.rows[r].rule);
    }
    if (all || g.column0Width != was.column0Width)
        m_grid->setColumnWidth(0, scale.toPixelsX(g.column0Width));
    if ((all || g.column1Width != was.column1Width) && g.column1Width > 0)
        m_grid->setColumnWidth(1, scale.toPixelsX(g.column1Width));
    // Skipped for an empty grid, which has no cell to make current. The currentCellChanged this
    // emits is ignored while m_applying is set.
    if (!g.rows.empty() && (m_grid->currentRow() != g.row || m_grid->currentColumn() != g.col))
        m_grid->setCurrentCell(g.row, g.col);
    if (g.scrollSerial != was.scrollSerial && !g.rows.empty()) {
        // A row past the end is held to the last one: scrollRow 12 with 5 rows gives 4. A row cut
        // off at either edge counts as hidden, so it is scrolled to even with onlyWhenHidden.
        const int row = std::min(g.scrollRow, int(g.rows.size()) - 1);
        const int y = m_grid->rowViewportPosition(row);
        const bool visible = y >= 0 && y + m_grid->rowHeight(row) <= m_grid->viewport()->height();
        if (!g.onlyWhenHidden || !visible)
            m_grid->verticalScrollBar()->setValue(row);
    }
}

void ctlMappingControl::applyCellEditor(bool all)
{
    const ViewState& s = m_presenter->state();
    const QString text = s.texts.value(names::CellEditor);
    const bool opened = s.cellEditor.openSerial != m_shown.cellEditor.openSerial;
    // A new openSerial refills the box even when its text equals the last painted one, as when the
    // same cell is opened twice.
    const bool refill = all || opened;
    if (refill || text != m_shown.texts.value(names::CellEditor)) {
        // With "abc" in the cell and "x" typed to open the box, the document starts as "abc" and
        // is replaced by "x" in one undoable step, so undo brings "abc" back.
        if (opened && s.cellEditor.replaced != text) {
            // The key that opened the box is an edit of the cell's text, which Ctrl+Z takes back.
            m_cellEditor->setPlainText(s.cellEditor.replaced);
            QTextCursor typed(m_cellEditor->document());
            typed.select(QTextCursor::Document);
            typed.insertText(text);
            // A document not modified joins no typing to the step before it: the opening key stays
            // a step of its own, not merged with the keys typed next.
            m_cellEditor->document()->setModified(false);
        } else {
            m_cellEditor->setPlainText(text);
        }
        QTextCursor c = m_cellEditor->textCursor();
        // characterCount() includes the closing paragraph separator, so for "abc" it is 4 and the
        // last caret position 3; in an empty document the caret goes to 0. setPosition would
        // refuse a position beyond that.
        c.setPosition(std::min<int>(s.cellEditor.caret, int(m_cellEditor->document()->characterCount()) - 1));
        m_cellEditor->setTextCursor(c);
    }
    if (refill && s.cellEditor.open)
        placeCellEditor();
}

// The editor is a sibling of the grid inside m_details, so the cell's rectangle is mapped from the
// grid's viewport to m_details, and raise() keeps the box above the grid. Without a current item
// it stays where it was.
void ctlMappingControl::placeCellEditor()
{
    QTableWidgetItem* item = m_grid->currentItem();
    if (!item)
        return;
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    const QRect cell = m_grid->visualItemRect(item);
    const QPoint at = m_grid->viewport()->mapTo(m_details, cell.topLeft());
    m_cellEditor->setFont(m_grid->font());
    // A cell narrower than the 70 twips taken off gets a box of width 0 instead of a negative one.
    m_cellEditor->setGeometry(at.x(), at.y(), std::max(0, cell.width() - scale.toPixelsX(70)), cell.height());
    m_cellEditor->raise();
}

} // namespace qorx::mapeditor
