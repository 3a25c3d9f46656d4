/*
 * Shows the search window and passes what the user does to its presenter, which holds the
 * profiles, the domain tree and the checked domains. A picked profile rebuilds the tree; a click
 * on a check box goes to the presenter, whose resulting state is then copied back to the tree and
 * the domain box. Since filling the widgets fires the same signals as the user does, m_updating
 * mutes the handlers meanwhile. A search that passes its checks opens the map window. load() must
 * run after construction to fill the lists.
 */
#include "FrmMain.h"

#include "FrmMap.h"
#include "PlainTextBox.h"
#include "Prompter.h"
#include "ScreenFit.h"
#include "Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>

namespace qorx::recoding {

namespace {

// The window's client area and its controls, in twips.
constexpr controls::TwipsRect kWindow{0, 0, 7845, 5940};

// Returns the widget in its own type, so creating, naming and placing fit in one expression. The
// parent takes ownership, and its scale converts the twips to pixels.
template <typename W> W* place(QWidget* parent, W* widget, const char* name, const controls::TwipsRect& at)
{
    widget->setParent(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(controls::TwipsScale::of(parent).toPixels(at));
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const char* text, const controls::TwipsRect& at)
{
    return place(parent, new QLabel(QString::fromLatin1(text)), name, at);
}

// The length limit is the width of the part in a table code: 2 characters for the package, 3 each
// for module and table number.
QLineEdit* rangeBox(QWidget* parent, const char* name, const char* text, int length,
                    const controls::TwipsRect& at)
{
    auto* e = place(parent, new QLineEdit(QString::fromLatin1(text)), name, at);
    e->setMaxLength(length);
    return e;
}

} // namespace

FrmMain::FrmMain(RecodingSession& session, controls::Prompter& prompter,
                 MappingObjectLocaliser::HandlerFactory handlers, QWidget* parent)
    : QWidget(parent), m_session(session), m_prompter(prompter),
      m_presenter(session, prompter, std::move(handlers))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Recoding(2) - Search Criteria for Field Mappings"));
    // The window has no status line: a wait for a locked repository is told in its title.
    m_presenter.showStatusWith([this, title = windowTitle()](const QString& text) {
        // title is the copy taken at construction, so a new status replaces the last one instead
        // of piling up behind it, and an empty status restores the plain title.
        setWindowTitle(text.isEmpty() ? title : title + QStringLiteral(" - ") + text);
    });
    setFixedSize(controls::TwipsScale::of(this).toPixels(kWindow).size());

    m_tree = place(this, new QTreeWidget, "tvwCategories", {120, 120, 3135, 5235});
    m_tree->setHeaderHidden(true);
    label(this, "lblMigrationProfile", "Migration Profile", {3375, 165, 1650, 255});
    m_profiles = place(this, new QComboBox, "cboMigProfile", {5040, 120, 2655, 315});
    label(this, "lblConversionCode", "Conversion Code", {3375, 585, 1650, 255});
    m_codes = place(this, new QComboBox, "cboCodes", {5040, 540, 2655, 315});
    label(this, "lblPackage", "Packge", {3375, 1050, 1455, 255});
    m_packFrom = rangeBox(this, "txtPackFrm", "aa", 2, {4920, 1005, 1095, 315});
    label(this, "lblTo_0", "To", {6120, 1050, 375, 255});
    m_packTo = rangeBox(this, "txtPackTo", "zz", 2, {6600, 1005, 1095, 315});
    label(this, "lblModule", "Module", {3375, 1470, 1455, 255});
    m_modFrom = rangeBox(this, "txtModFrm", "aaa", 3, {4920, 1425, 1095, 315});
    label(this, "lblTo_1", "To", {6120, 1470, 375, 255});
    m_modTo = rangeBox(this, "txtModTo", "zzz", 3, {6600, 1425, 1095, 315});
    label(this, "lblTable", "Table", {3375, 1890, 1455, 255});
    m_tabFrom = rangeBox(this, "txttabfrm", "000", 3, {4920, 1845, 1095, 315});
    label(this, "lblTo_2", "To", {6120, 1890, 375, 255});
    m_tabTo = rangeBox(this, "txtTabTo", "999", 3, {6600, 1845, 1095, 315});
    label(this, "lblDomains", "Domains", {3375, 2370, 1455, 255});
    m_domains = place(this, new controls::PlainTextBox, "txtdomain", {3375, 2640, 4320, 2160});
    // The box shows the checked domains; "Search" takes what it shows, so nobody types into it.
    m_domains->setReadOnly(true);
    m_domains->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_domains->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_domains->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* search =
        place(this, new QPushButton(QStringLiteral("Search")), "CmdApplyMain", {5280, 4995, 1140, 375});
    auto* cancel =
        place(this, new QPushButton(QStringLiteral("&Cancel")), "CmdCloseMain", {6555, 4995, 1140, 375});

    QWidget* order[] = {m_profiles, m_codes, m_packFrom, m_packTo,  m_modFrom, m_modTo,
                        m_tabFrom,  m_tabTo, m_tree,     m_domains, search,    cancel};
    // Links each widget to its successor; the bound i + 1 stops before the last one, so twelve
    // widgets make eleven links.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // The From boxes are watched too: they have no text to take over, but they also select their
    // content on focus.
    for (QLineEdit* e : {m_packFrom, m_packTo, m_modFrom, m_modTo, m_tabFrom, m_tabTo})
        e->installEventFilter(this);

    connect(m_profiles, &QComboBox::currentIndexChanged, this, &FrmMain::profilePicked);
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { itemChanged(item); });
    connect(search, &QPushButton::clicked, this, &FrmMain::searchClicked);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

// Adds to the combo boxes without emptying them, so a second call would list the entries twice.
void FrmMain::load()
{
    m_presenter.load();
    // Adding items to an empty combo box makes the first one current and emits the index signal;
    // unguarded, that would pick a profile the user never chose.
    m_updating = true;
    m_profiles->addItems(m_presenter.profileTexts());
    m_profiles->setCurrentIndex(-1);
    m_codes->addItems(m_presenter.codes());
    // With no entry selected currentText() is empty, which the search check reports as a missing
    // code.
    m_codes->setCurrentIndex(-1);
    m_updating = false;
}

void FrmMain::profilePicked(int index)
{
    // An index of -1 means that nothing is selected. Other indexes are passed on as positions in
    // the presenter's profile list.
    if (m_updating || index < 0)
        return;
    m_presenter.profilePicked(index);
    fillTree();
}

void FrmMain::fillTree()
{
    // The items are built off the view and added in one call.
    m_updating = true;
    // Clearing the tree deletes its items, so the pointers in m_items must go with them.
    m_tree->clear();
    m_items.clear();
    const DomainTree& tree = m_presenter.tree();
    for (int i = 0; i < tree.count(); ++i) {
        const TreeNode& node = tree.node(i);
        auto* item = new QTreeWidgetItem(QStringList{node.text});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, Qt::UserRole, node.key);
        // Parents are looked up by node number, so a parent has to come before its children in the
        // DomainTree. A node 3 with parent 1 hangs under m_items[1], which exists by then.
        if (node.parent >= 0)
            m_items[size_t(node.parent)]->addChild(item);
        // Pushed for each node in turn, so an item's position in m_items equals its node number;
        // itemChanged and showChecks rely on that.
        m_items.push_back(item);
    }
    // Node 0 is the root and the one top-level item; the other nodes come into view through it.
    if (!m_items.empty())
        m_tree->addTopLevelItem(m_items.front());
    m_updating = false;
}

void FrmMain::itemChanged(QTreeWidgetItem* item)
{
    if (m_updating)
        return;
    // The position found is the node number the presenter expects.
    const auto at = std::find(m_items.begin(), m_items.end(), item);
    if (at == m_items.end())
        return;
    m_presenter.nodeChecked(int(at - m_items.begin()), item->checkState(0) == Qt::Checked);
    // One click may alter other nodes as well, so the state of the whole tree is copied back and
    // not just that of this item.
    showChecks();
}

void FrmMain::showChecks()
{
    // setCheckState emits itemChanged; without the guard each correction would come back as a
    // user's click.
    m_updating = true;
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setCheckState(0, m_presenter.tree().node(int(i)).checked ? Qt::Checked : Qt::Unchecked);
    m_updating = false;
    m_domains->setPlainText(m_presenter.domainText());
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* e = qobject_cast<QLineEdit*>(watched))
            rangeFocus(e);
    return QWidget::eventFilter(watched, event);
}

// From boxes match no entry and keep their text. A To box is refilled each time it gets the focus:
// with From "500" and To "999" it becomes "500", while From "000" leaves "999".
void FrmMain::rangeFocus(QLineEdit* box)
{
    const std::pair<QLineEdit*, std::pair<QLineEdit*, RangeRow>> toBoxes[] = {
        {m_packTo, {m_packFrom, RangeRow::Package}},
        {m_modTo, {m_modFrom, RangeRow::Module}},
        {m_tabTo, {m_tabFrom, RangeRow::Table}},
    };
    for (const auto& [to, from] : toBoxes)
        if (box == to)
            to->setText(SearchCriteria::toBoxOnFocus(from.second, from.first->text(), to->text()));
    // After the focus change, which would otherwise put the caret where the mouse clicked.
    QTimer::singleShot(0, box, &QLineEdit::selectAll);
}

void FrmMain::searchClicked()
{
    // The values are matched by position, so their order must be that of the members of
    // SearchInput.
    const SearchInput input{m_codes->currentText(), m_domains->toPlainText(), m_packFrom->text(),
                            m_packTo->text(),       m_modFrom->text(),        m_modTo->text(),
                            m_tabFrom->text(),      m_tabTo->text()};
    // On a refusal the window stays as it is, with the choices intact.
    if (!m_presenter.search(input))
        return;
    // The map window lives on the stack and is gone once dialog() returns; each search builds a
    // new one from the session.
    FrmMap map(m_session, m_prompter, this);
    m_prompter.dialog(map);
}

void FrmMain::showEvent(QShowEvent* event)
{
    // The search window has no parent to be centred over, as the program's dialogs are.
    if (!event->spontaneous())
        controls::fitIntoScreen(*this);
    QWidget::showEvent(event);
}

void FrmMain::closeEvent(QCloseEvent* event)
{
    // The flag is set before the presenter closes and the signal goes out, so a close that arrives
    // meanwhile or later is merely accepted and closed() is emitted once.
    if (!m_closing) {
        m_closing = true;
        m_presenter.close();
        emit closed();
    }
    event->accept();
}

} // namespace qorx::recoding
