/*
 * Shows a browser as two toolbars, a list and a popup menu, and passes what the user does to the
 * presenter. The constructor builds the widgets from the definition, and attach must follow before
 * any user action, since the handlers use m_presenter. The presenter answers through the surface
 * methods, which read rows and commands back from it and repaint. m_places maps command names to
 * actions, so one loop updates the menu entries, tool buttons and popup items. List items stand in
 * the same order as the presenter's rows, which lets both sides speak in positions.
 */
#include "BrowserView.h"

#include "BrowserImages.h"
#include "BrowserLayout.h"
#include "KeyMapping.h"
#include "Prompter.h"
#include "TextFit.h"
#include "Twips.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace qorx::browsers {

// --- the list ------------------------------------------------------------------------------------

BrowserList::BrowserList(QWidget* parent) : QTreeWidget(parent)
{
    // The popup is opened by the presenter after the row click, so Qt's own context-menu handling
    // must not step in. Right presses still arrive in mousePressEvent.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

namespace {

// The codes are those the presenter's mouseDown expects. Other buttons give 0, which makes no
// popup due.
int buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// Every row is as high as a row with a status icon. The list takes one height for all its rows
// from the first, which may have no icon (a status without caption) and be lower.
class IconRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem withIcon = option;
        initStyleOption(&withIcon, index);
        // Asks the style for the size of the same item with an icon, and the larger height wins.
        // The width stays that of the real item.
        withIcon.features |= QStyleOptionViewItem::HasDecoration;
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        size.setHeight(std::max(size.height(),
                                style->sizeFromContents(QStyle::CT_ItemViewItem, &withIcon, QSize(), option.widget).height()));
        return size;
    }
};

} // namespace

void BrowserList::mousePressEvent(QMouseEvent* event)
{
    // The button must be known before the row click, which decides by it whether to show the
    // popup. The base class runs in between, so the list has handled the press by the time the row
    // is reported.
    emit mouseDown(buttonCode(event->button()));
    QTreeWidget::mousePressEvent(event);
    // A press below the last row hits no item. No row click is sent then, and mousePressDone drops
    // the popup that was due.
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint()))
        emit rowClicked(indexOfTopLevelItem(item));
    emit mousePressDone();
}

void BrowserList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    // Sent wherever the double click lands, because the presenter answers for the last clicked
    // row.
    emit doubleClicked();
}

void BrowserList::keyPressEvent(QKeyEvent* event)
{
    const BrowserKey key = mapBrowserKey(controls::KeyPress::from(*event));
    // Sent for every key and ahead of the base class, so a due popup is cancelled before the key
    // can move the selection.
    emit keyDown(key);
    // Enter, Escape and the context-menu key end here and do not reach the tree's own key
    // handling.
    if (key.kind != BrowserKey::Other) {
        event->accept();
        return;
    }
    // A key that moves the selection selects the row as a click would.
    const int before = currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
    QTreeWidget::keyPressEvent(event);
    const int after = currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
    // Home on the first row leaves both positions equal and sends no click. From a list with no
    // current item, before is -1, so the first row reached counts as a move.
    if (after >= 0 && after != before)
        emit rowClicked(after);
}

void BrowserList::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    emit focusLost();
}

void BrowserList::setEmptyText(const QString& text)
{
    m_emptyText = text;
    viewport()->update();
}

QString BrowserList::shownEmptyText() const
{
    // The text shows only while the list has no rows, so a fill hides it without clearing it.
    return topLevelItemCount() == 0 ? m_emptyText : QString();
}

void BrowserList::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    const QString text = shownEmptyText();
    if (text.isEmpty())
        return;
    // Drawn over the finished tree, one text line below the top of the viewport and in the
    // disabled text colour.
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(viewport()->rect().adjusted(0, fontMetrics().height(), 0, 0), Qt::AlignHCenter | Qt::AlignTop, text);
}

// --- building ------------------------------------------------------------------------------------

BrowserView::BrowserView(QWidget& control, const BrowserDefinition& def, controls::Prompter& prompter)
    : QObject(&control), m_control(control), m_def(def), m_prompter(prompter)
{
    // Each builder may add to m_places, and none touches the presenter, which does not exist for
    // the view until attach.
    buildMenuBar();
    buildToolBar();
    buildList();
    buildPopup();
}

void BrowserView::buildMenuBar()
{
    m_menuBar = new QToolBar(&m_control);
    m_menuBar->setObjectName(m_def.menuBarName);
    m_menuBar->setIconSize(QSize(37, 16));
    m_menuBar->setMovable(false);
    m_menuBar->setFloatable(false);
    for (const MenuButtonSpec& b : m_def.menuBar) {
        auto* button = new QToolButton(m_menuBar);
        button->setObjectName(menuButtonPlace(m_def, b.key));
        button->setText(b.key);
        // Image numbers in the definition count from 1, so image 1 is element 0.
        button->setIcon(browserIcon(m_def.menuBarImages.at(size_t(b.image - 1)).resource));
        button->setToolTip(b.toolTip);
        button->setAutoRaise(true);
        if (!b.entries.empty()) {
            auto* menu = new QMenu(button);
            for (const MenuEntrySpec& e : b.entries) {
                QAction* a = e.text == QLatin1String("-") ? menu->addSeparator() : menu->addAction(e.text);
                a->setObjectName(entryPlace(m_def, b.key, e.key));
                // Separators are registered too; commandsChanged passes over them.
                m_places.insert(a->objectName(), a);
                // The handler outlives this loop, so it captures copies of the keys and not
                // references to the loop variables.
                const QString buttonKey = b.key, entryKey = e.key;
                connect(a, &QAction::triggered, this, [this, buttonKey, entryKey] {
                    m_presenter->menuEntryClicked(buttonKey, entryKey);
                });
            }
            button->setMenu(menu);
            // A press opens the menu at once. The presenter also ignores clicks on a button that
            // has entries.
            button->setPopupMode(QToolButton::InstantPopup);
        }
        const QString key = b.key;
        connect(button, &QToolButton::clicked, this, [this, key] { m_presenter->menuButtonClicked(key); });
        m_menuBar->addWidget(button);
    }
}

void BrowserView::buildToolBar()
{
    m_toolBar = new QToolBar(&m_control);
    m_toolBar->setObjectName(QLatin1String(ToolBarImageName));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    for (const ToolButtonSpec& b : m_def.toolBar) {
        // An empty key marks a separator, which has no command and therefore no place.
        if (b.key.isEmpty()) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = m_toolBar->addAction(browserIcon(m_def.toolBarImages.at(size_t(b.image - 1)).resource), b.key);
        a->setObjectName(buttonPlace(b.key));
        a->setToolTip(b.toolTip);
        // Qt flips the check mark itself on a click. The presenter flips its own state too, and
        // commandsChanged then sets the mark from that.
        a->setCheckable(b.twoState);
        m_places.insert(a->objectName(), a);
        const QString key = b.key;
        connect(a, &QAction::triggered, this, [this, key] { m_presenter->toolButtonClicked(key); });
    }
}

void BrowserView::buildList()
{
    m_list = new BrowserList(&m_control);
    m_list->setObjectName(QStringLiteral("LstMapObject"));
    m_list->setRootIsDecorated(false);
    // The list measures one row and uses its height for the rest, which saves time on long fills
    // and is why the delegate below is needed.
    m_list->setUniformRowHeights(true);
    // The presenter sorts the rows. If the tree sorted too, its positions would no longer match
    // the presenter's.
    m_list->setSortingEnabled(false);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->setIconSize(QSize(16, 16));
    m_list->setItemDelegate(new IconRowDelegate(m_list));
    m_normal = QFont(QStringLiteral("Verdana"));
    m_normal.setPointSizeF(8.25);
    m_bold = m_normal;
    m_bold.setBold(true);
    m_list->setFont(m_normal);
    QStringList headers;
    for (const ColumnSpec& c : m_def.columns)
        headers << c.header;
    m_list->setHeaderLabels(headers);
    QHeaderView* header = m_list->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const controls::TwipsScale scale = controls::TwipsScale::of(&m_control);
    // Widths in the definition are twips and are scaled to this control's pixels. The fitting that
    // follows then works on columns that already have their design width.
    for (int i = 0; i < int(m_def.columns.size()); ++i)
        header->resizeSection(i, scale.toPixelsX(m_def.columns[size_t(i)].width));
    controls::fitColumnsToTexts(*m_list);
}

void BrowserView::buildPopup()
{
    m_popup = new QMenu(&m_control);
    m_popup->setObjectName(QLatin1String(PopupMenuName));
    m_popup->setTitle(m_def.popupTitle);
    for (const PopupItemSpec& p : m_def.popup) {
        QAction* a = p.caption == QLatin1String("-") ? m_popup->addSeparator() : m_popup->addAction(p.caption);
        // The object name is what showPopup returns for the chosen item, so no triggered handler
        // is connected for these actions.
        a->setObjectName(p.name);
        m_places.insert(p.name, a);
    }
}

void BrowserView::attach(BrowserPresenter& presenter)
{
    // Must be set before the two calls at the end, as commandsChanged reads the presenter's state
    // straight away.
    m_presenter = &presenter;
    connect(m_list, &BrowserList::mouseDown, this, [this](int button) { m_presenter->mouseDown(button); });
    connect(m_list, &BrowserList::rowClicked, this, [this](int position) { m_presenter->rowClicked(position); });
    connect(m_list, &BrowserList::mousePressDone, this, [this] { m_presenter->mousePressDone(); });
    connect(m_list, &BrowserList::keyDown, this, [this](const BrowserKey& key) { m_presenter->keyDown(key); });
    connect(m_list, &BrowserList::doubleClicked, this, [this] { m_presenter->doubleClicked(); });
    connect(m_list, &BrowserList::focusLost, this, [this] { m_presenter->listLostFocus(); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_presenter->columnClicked(column); });
    commandsChanged();
    layout();
}

void BrowserView::layout()
{
    const controls::TwipsScale scale = controls::TwipsScale::of(&m_control);
    // The layout is computed in twips, so pixels are converted before the call and the three
    // rectangles converted back after it.
    const BrowserGeometry g =
        layoutBrowser(m_def, scale.toTwipsX(m_control.width()), scale.toTwipsY(m_control.height()));
    m_menuBar->setGeometry(scale.toPixels(g.menuBar));
    m_toolBar->setGeometry(scale.toPixels(g.toolBar));
    m_list->setGeometry(scale.toPixels(g.list));
}

// --- painting ------------------------------------------------------------------------------------

QTreeWidgetItem* BrowserView::makeItem(const BrowserRow& row) const
{
    auto* item = new QTreeWidgetItem(row.columns);
    // Icon 0 stands for no status icon, and a negative commentColumn for a row without a comment.
    if (row.icon > 0)
        item->setIcon(0, browserIcon(m_def.statusResource(row.icon)));
    if (row.commentColumn >= 0)
        item->setIcon(row.commentColumn, browserIcon(m_def.statusResource(9)));
    for (int c = 0; c < row.toolTips.size(); ++c)
        if (!row.toolTips[c].isEmpty())
            item->setToolTip(c, row.toolTips[c]);
    // New items take the list's normal font, so only bold rows need painting.
    if (row.bold)
        paintFont(item, true);
    return item;
}

void BrowserView::paintFont(QTreeWidgetItem* item, bool bold) const
{
    for (int c = 0; c < ColumnCount; ++c)
        item->setFont(c, bold ? m_bold : m_normal);
}

void BrowserView::listCleared()
{
    // The tree deletes its items here, so no item pointer may be kept across a fill.
    m_list->clear();
}

void BrowserView::rowsAppended(int first, int count)
{
    QList<QTreeWidgetItem*> items;
    // The items are built first and added in one call, which costs the tree one insertion instead
    // of one for each row.
    items.reserve(count);
    const std::vector<BrowserRow>& rows = m_presenter->rows();
    for (int i = first; i < first + count; ++i)
        items << makeItem(rows[size_t(i)]);
    m_list->addTopLevelItems(items);
    // Only the new rows are handed to the fitting, so the second batch does not measure the first
    // again.
    controls::fitColumnsToTexts(*m_list, first, count);
}

void BrowserView::rowsReordered(const std::vector<int>& from)
{
    // takeChildren hands the items over without deleting them, and adding them back returns the
    // ownership. Fonts, icons and tooltips survive, so nothing is built again.
    const QList<QTreeWidgetItem*> old = m_list->invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> items;
    items.reserve(old.size());
    // With from = {2, 0, 1}, the item that stood third comes first.
    for (int i : from)
        items << old.at(i);
    m_list->addTopLevelItems(items);
}

void BrowserView::rowChanged(int position)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(position)) {
        paintFont(item, m_presenter->rows()[size_t(position)].bold);
        controls::fitColumnsToTexts(*m_list, position, 1); // a bold row is wider
    }
}

void BrowserView::currentChanged(int position, bool scroll)
{
    QTreeWidgetItem* item = position >= 0 ? m_list->topLevelItem(position) : nullptr;
    // The presenter caused this change, so the list's signals stay quiet while the current item is
    // set. A null item clears the selection.
    const QSignalBlocker quiet(m_list);
    m_list->setCurrentItem(item);
    if (item && scroll)
        m_list->scrollToItem(item);
}

void BrowserView::headerChanged()
{
    QTreeWidgetItem* header = m_list->headerItem();
    for (int c = 0; c < ColumnCount; ++c)
        header->setIcon(c, browserIcon(m_presenter->headerImage(c)));
    // An arrow takes room in its header, so the columns are fitted again.
    controls::fitColumnsToTexts(*m_list);
}

void BrowserView::commandsChanged()
{
    const CommandState& s = m_presenter->commands();
    for (auto it = m_places.cbegin(); it != m_places.cend(); ++it) {
        QAction* a = it.value();
        if (a->isSeparator())
            continue;
        a->setEnabled(s.on(it.key()));
        // setChecked does not emit triggered, so setting the mark here cannot run the tool
        // button's handler again.
        if (a->isCheckable())
            a->setChecked(s.pressed.contains(it.key()));
    }
    // The expire entry is the one action whose text changes with the state. A definition without
    // that entry gives null here.
    if (QAction* expire = m_places.value(entryPlace(m_def, QLatin1String(EditButtonKey), QLatin1String(ExpireKey))))
        expire->setText(s.expireText);
}

void BrowserView::yieldToEvents()
{
    // Only schedules the repaint; the event loop run below carries it out. Clicks and keys stay
    // queued, so the user cannot act on a half-filled list.
    m_list->viewport()->update();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString BrowserView::showPopup(bool centred)
{
    QPoint at = QCursor::pos();
    if (centred) {
        const QSize size = m_popup->sizeHint();
        // Moves the corner up and left by half the menu: a 100 by 60 menu at (300, 200) opens at
        // (250, 170).
        at -= QPoint(size.width() / 2, size.height() / 2);
    }
    QAction* chosen = m_prompter.popup(*m_popup, at);
    // Closing the menu without a choice gives null and so an empty name, which the presenter takes
    // as nothing chosen.
    return chosen ? chosen->objectName() : QString();
}

} // namespace qorx::browsers
