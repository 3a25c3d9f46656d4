// The children of the mapping editor control and their signals. Their object names (names:: in
// EditorPresenter.h, "MainTab", "RulesGrid" ...) are fixed: the presenter's view state and the
// layout address the children by them, and host programs and tests find them by them.
#include "ctlMappingControl.h"

#include "PlainTextBox.h"
#include "Qorx21SyntTextBox.h"
#include "Twips.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace qorx::mapeditor {

namespace {

// The columns in rightAligned affect the header texts here; the cells get their alignment from
// fillList, which is passed its own list of columns. The two must agree.
QTreeWidget* listView(QWidget* parent, const QStringList& headers, const QList<int>& rightAligned)
{
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSortingEnabled(false); // the presenter sorts
    // Has to follow setSortingEnabled(false), which also makes the header unclickable; without
    // clickable sections sectionClicked is not emitted and listColumnClicked is never reached.
    list->header()->setSectionsClickable(true);
    // Otherwise the last column would fill the remaining space and ignore the width the state
    // gives it.
    list->header()->setStretchLastSection(false);
    for (int c : rightAligned)
        list->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    return list;
}

} // namespace

// Creates the children and enters them in m_children under their names. It has to run before
// connectWidgets, which walks m_children and m_textBoxes and uses the member pointers set here.
void ctlMappingControl::buildWidgets()
{
    // A name used twice would replace the earlier entry in m_children, and the first widget would
    // then get neither state nor click handler. The widget passed in is returned unchanged, which
    // is why the static_casts below hold.
    auto named = [this](QWidget* w, const QString& name) {
        w->setObjectName(name);
        m_children.insert(name, w);
        return w;
    };
    m_mainTab = new QTabWidget(this);
    named(m_mainTab, QStringLiteral("MainTab"));
    // The pages get an object name but no entry in m_children; placeFrames reaches them through
    // m_pages. They have no parent until addTab gives them to the tab widget.
    for (int i = 0; i < 2; ++i) {
        m_pages[i] = new QWidget;
        m_pages[i]->setObjectName(QStringLiteral("MainTabPage%1").arg(i));
    }
    // The order fixes the page numbers: 0 and 1 are what the state's page, setTabEnabled(1, ...)
    // and placeFrames count by.
    m_mainTab->addTab(m_pages[0], QStringLiteral("&Condition"));
    m_mainTab->addTab(m_pages[1], QStringLiteral("Ru&les"));
    auto* condition = static_cast<QFrame*>(named(new QFrame(m_pages[0]), QStringLiteral("FrmCondition")));
    auto* rules = static_cast<QFrame*>(named(new QFrame(m_pages[1]), QStringLiteral("FrmRules")));
    condition->setFrameShape(QFrame::NoFrame);
    rules->setFrameShape(QFrame::NoFrame);

    // Labels get no buddy: a buddy would make Alt+letter a shortcut of the label, and the
    // control's own preview of those keys would never see them.
    for (const char* label : {"lblSourceTables", "lblPreCondition", "lblMainQuery"})
        named(new QLabel(condition), QString::fromLatin1(label));
    for (const char* label : {"lblTargetFields", "lblTargetTable", "LBLTargetTableName", "Label1", "lblSourceFields"})
        named(new QLabel(rules), QString::fromLatin1(label));
    // connectWidgets passes these strings to buttonClicked as they stand, so spelling and case
    // ("cmdBuildMQ", "CmdMqEditor") must match what the presenter compares with.
    for (const char* button : {"CmdSelectSource", "CmdPreDoc", "CmdBuildPre", "CmdPreEditor", "CmdMQDoc", "cmdBuildMQ",
                               "CmdMqEditor", "CmdFunction", "CmdVariables", "CmdFuncEditor", "CmdOk", "CmdCancel"})
        named(new QPushButton(condition), QString::fromLatin1(button));
    for (const char* button : {"Command1", "CmdChange", "CmdGuess", "CmdMap", "CmdEditRule", "CmdDumpText",
                               "CmdFuncBuild", "CmdCopyDump"})
        named(new QPushButton(rules), QString::fromLatin1(button));
    // Tool buttons are QAbstractButtons too, so their clicks go to buttonClicked like the others.
    // apply() gives them their icon, drawn at the 16 by 16 size set below.
    m_picPre = static_cast<QToolButton*>(named(new QToolButton(condition), QStringLiteral("PicPreResize")));
    m_picMainQuery = static_cast<QToolButton*>(named(new QToolButton(condition), QStringLiteral("PicMQResize")));
    for (QToolButton* pic : {m_picPre, m_picMainQuery}) {
        pic->setAutoRaise(true);
        // A click on one of them leaves the focus in the text box where the user was working.
        pic->setFocusPolicy(Qt::NoFocus);
        pic->setIconSize(QSize(16, 16));
    }

    // The four text boxes as the editor stores them: Verdana 8.25 pt (or the system's font where
    // there is none), lines not wrapped, the two main panes with their context menu.
    QFont verdana(QStringLiteral("Verdana"));
    // setPointSize takes whole points and could not hold 8.25.
    verdana.setPointSizeF(8.25);
    for (const QString& name : {names::PreCondition, names::MainQuery, names::Functions, names::Variables}) {
        // Each box is entered twice: in m_children for visibility, enabling and geometry, and in
        // m_textBoxes for its text, its lock and its own signals.
        auto* box = new textbox::Qorx21SyntTextBox(condition);
        named(box, name);
        const bool mainPane = name == names::PreCondition || name == names::MainQuery;
        box->ReadProperties({{QStringLiteral("Font"), verdana},
                             {QStringLiteral("RightMargin"), 100000.0f},
                             {QStringLiteral("AutoVerbMenu"), mainPane}});
        m_textBoxes.insert(name, box);
    }
    m_sourceTables = listView(condition, {QStringLiteral("SourceTable")}, {});
    named(m_sourceTables, names::SourceTables);
    m_migrateSources = listView(condition, {QStringLiteral("Source Tables")}, {});
    named(m_migrateSources, names::MigrateSource);

    m_dumps = new QComboBox(rules);
    named(m_dumps, names::Dumps);
    m_targetTables = new QComboBox(rules);
    named(m_targetTables, names::TargetTables);
    // Column 0 has no caption because it holds the check box; fillList sets the check state there
    // and the itemChanged handler listens to that column alone.
    m_sourceFields = listView(rules,
                              {QString(), QStringLiteral("No"), QStringLiteral("Field Name"), QStringLiteral("Type"),
                               QStringLiteral("Length"), QStringLiteral("Description"), QStringLiteral("Alignment"),
                               QStringLiteral("Case"), QStringLiteral("Domain")},
                              {4});
    named(m_sourceFields, names::SourceFields);
    m_targetFields = listView(rules,
                              {QString(), QString(), QStringLiteral("No"), QStringLiteral("Field Name"),
                               QStringLiteral("Type"), QStringLiteral("Length"), QStringLiteral("Description"),
                               QStringLiteral("Alignment"), QStringLiteral("Case"), QStringLiteral("Domain")},
                              {2, 5});
    named(m_targetFields, names::TargetFields);
    // Comes after listView, since setSortingEnabled(false) hides the indicator. It is display
    // only: applyListState sets it from sortKey and sortOrder, and the rows stay in the order
    // given.
    for (QTreeWidget* list : {m_sourceFields, m_targetFields})
        list->header()->setSortIndicatorShown(true);

    m_details = new QGroupBox(rules);
    named(m_details, QStringLiteral("Details"));
    m_grid = new QTableWidget(0, 2, m_details);
    named(m_grid, names::Grid);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    // The grid never opens an editor of its own; a rule is edited in m_cellEditor, which
    // placeCellEditor lays over the current cell.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // applyGrid sets the vertical scroll bar to a row number, which is right only while the bar
    // counts rows and not pixels.
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_grid->setTabKeyNavigation(false);
    m_grid->setWordWrap(false);
    QPalette gridPalette = m_grid->palette();
    // Gives the cells the colour of a button face, so the white of an ordinary text field does not
    // fill the grid.
    gridPalette.setColor(QPalette::Base, gridPalette.color(QPalette::Button));
    m_grid->setPalette(gridPalette);
    // Its parent is m_details and not the grid, which placeCellEditor relies on when it maps the
    // cell's position.
    m_cellEditor = new controls::PlainTextBox(m_details);
    named(m_cellEditor, names::CellEditor);
    m_cellEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_cellEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_cellEditor->setTabChangesFocus(false);
    // An explicit hide() keeps the box from appearing together with its parent; applyControls
    // shows it when the state says so.
    m_cellEditor->hide();
}

// Most handlers pass the user's action to the presenter through run(). Where the widget has
// already changed by itself, m_shown is brought up to date first, so that the next paint compares
// the presenter's answer with what is really on the screen.
void ctlMappingControl::connectWidgets()
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        // The name is copied into the handler, because the iterator has moved on by the time a
        // click arrives.
        const QString name = it.key();
        if (auto* button = qobject_cast<QAbstractButton*>(it.value()))
            connect(button, &QAbstractButton::clicked, this, [this, name] { run([this, name] { m_presenter->buttonClicked(name); }); });
    }
    for (auto it = m_textBoxes.begin(); it != m_textBoxes.end(); ++it) {
        const QString name = it.key();
        textbox::Qorx21SyntTextBox* box = it.value();
        // An edit is just noted in m_dirty, without a call to the presenter; text set by
        // applyTexts is not noted, since m_applying is set then.
        connect(box, &textbox::Qorx21SyntTextBox::Change, this, [this, name] {
            if (!m_applying)
                m_dirty.insert(name);
        });
        connect(box, &textbox::Qorx21SyntTextBox::KeyDown, this, [this, name](int& code, int& shift) {
            if (m_running || m_applying)
                return;
            // code and shift are references into the box's signal, so a change the presenter makes
            // to them gets back to the sender. The lambda captures by reference, so run() has to
            // call it before it returns.
            run([&] { m_presenter->keyDown(name, code, shift); });
        });
    }
    // The cell editor is not in m_textBoxes, so the loop above does not cover it.
    connect(m_cellEditor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_applying)
            m_dirty.insert(names::CellEditor);
    });
    connect(m_migrateSources, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // The row is taken before run(), and the item is not passed on: a refill during the call
        // would delete it.
        const int row = m_migrateSources->indexOfTopLevelItem(item);
        run([this, row] { m_presenter->listItemClicked(names::MigrateSource, row); });
    });
    // Works beside the currentItemChanged handler below: a click on another row brings
    // listSelected on the press and listItemClicked on the release, a click on the current row the
    // second alone.
    connect(m_targetFields, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const int row = m_targetFields->indexOfTopLevelItem(item);
        run([this, row] { m_presenter->listItemClicked(names::TargetFields, row); });
    });
    const std::pair<QTreeWidget*, QString> selectable[] = {
        {m_sourceTables, names::SourceTables}, {m_sourceFields, names::SourceFields}, {m_targetFields, names::TargetFields}};
    for (const auto& [list, name] : selectable) {
        // Structured bindings cannot be captured by name before C++20, hence the copies. When the
        // list loses its current item, item is null and row becomes -1.
        connect(list, &QTreeWidget::currentItemChanged, this, [this, list = list, name = name](QTreeWidgetItem* item) {
            if (m_applying)
                return;
            const int row = list->indexOfTopLevelItem(item);
            // The other two lists leave the recorded table selection as it is.
            m_shown.sourceTableSelected = name == names::SourceTables ? row : m_shown.sourceTableSelected;
            run([this, name, row] { m_presenter->listSelected(name, row); });
        });
    }
    for (const auto& [list, name] : {std::pair{m_sourceFields, names::SourceFields}, std::pair{m_targetFields, names::TargetFields}})
        connect(list->header(), &QHeaderView::sectionClicked, this,
                [this, name = name](int column) { run([this, name, column] { m_presenter->listColumnClicked(name, column); }); });
    connect(m_sourceFields, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // itemChanged also reports text changes in other columns; the check box sits in column 0.
        if (m_applying || column != 0)
            return;
        const int row = m_sourceFields->indexOfTopLevelItem(item);
        const bool checked = item->checkState(0) == Qt::Checked;
        // Records what the user sees. If the presenter refuses the tick, its row stays unchecked
        // while m_shown says checked, so fillList finds a difference and takes the tick back.
        if (row >= 0 && row < int(m_shown.sourceFields.rows.size()))
            m_shown.sourceFields.rows[size_t(row)].checked = checked;
        run([this, row, checked] { m_presenter->sourceFieldChecked(row, checked); });
    });
    // activated comes from the user's choice and not from setCurrentIndex, so painting cannot
    // trigger it and no m_applying test is needed. It also comes when the same entry is chosen
    // again.
    connect(m_dumps, &QComboBox::activated, this, [this](int index) {
        m_shown.dumps.selected = index;
        run([this, index] { m_presenter->dumpChosen(index); });
    });
    connect(m_targetTables, &QComboBox::activated, this, [this](int index) {
        m_shown.targetTables.selected = index;
        run([this, index] { m_presenter->targetTableChosen(index); });
    });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
        // The row is negative when the grid has no current cell, which is no move to report.
        if (m_applying || row < 0)
            return;
        m_shown.grid.row = row;
        m_shown.grid.col = col;
        run([this, row, col] { m_presenter->gridCellMoved(row, col); });
    });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { run([this] { m_presenter->gridDoubleClicked(); }); });
    connect(m_mainTab, &QTabWidget::currentChanged, this, [this](int page) {
        if (m_applying)
            return;
        // If the presenter stays on its old page, the recorded page now differs from the state's
        // and the next paint switches the tab back.
        m_shown.page = page;
        run([this, page] { m_presenter->pageSwitched(page); });
    });
}

} // namespace qorx::mapeditor
