/*
 * Builds the mapping window from widgets placed in twips and passes clicks, scrolls and button
 * presses to the presenter, which decides what they mean. showState() then brings the buttons and
 * the floating check box in line with the presenter's busy flag and box state. The first fill is
 * queued by showEvent() and runs in activate(); during a fill or an apply, progress() lets the
 * event loop run. The presenter counts data rows from 1 and the model from 0, so indexes are
 * converted on the way in and out.
 */
#include "FrmMap.h"

#include "FrmDetail.h"
#include "Prompter.h"
#include "RuleGridModel.h"
#include "TextFit.h"
#include "Twips.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeView>

namespace qorx::recoding {

namespace {

// Hands the widget to the parent, which then owns it, and returns the same pointer so that
// creating and placing fit in one expression. The rectangle is in twips and is converted with the
// parent's scale.
template <typename W> W* place(QWidget* parent, W* widget, const char* name, const controls::TwipsRect& at)
{
    widget->setParent(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(controls::TwipsScale::of(parent).toPixels(at));
    return widget;
}

} // namespace

FrmMap::FrmMap(const RecodingSession& session, controls::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_presenter(session, prompter), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmMap"));
    // "Recording" as the system has it.
    setWindowTitle(QStringLiteral("Recording(3) - Change Field Mappings"));
    // The window has no status line: a wait for a locked repository is told in its title.
    m_presenter.showStatusWith([this, title = windowTitle()](const QString& text) {
        // The caption was captured by value before any status was added, so each text replaces the
        // last one and an empty text brings back the plain caption.
        setWindowTitle(text.isEmpty() ? title : title + QStringLiteral(" - ") + text);
    });
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    resize(scale.toPixels({0, 0, 9525, 6285}).size());
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(8.25);

    m_grid = place(this, new QTreeView, "FieldsGrid", {240, 120, 8795, 4935});
    m_model = new RuleGridModel(m_presenter, this);
    m_grid->setModel(m_model);
    m_grid->setFont(verdana);
    m_grid->setRootIsDecorated(false);
    m_grid->setItemsExpandable(false);
    m_grid->setUniformRowHeights(true);
    m_grid->setAllColumnsShowFocus(false);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->header()->setStretchLastSection(false);
    for (int c = 0; c < RuleGrid::ColumnCount; ++c)
        m_grid->setColumnWidth(c, scale.toPixelsX(RuleGrid::columnWidths()[c]));
    // A heading is never cut ("Dump No" is wider than its designed column in most fonts); the
    // rows keep the designed widths and elide what is longer.
    controls::fitColumnsToTexts(*m_grid, 0, 0);

    m_apply = place(this, new QPushButton(QStringLiteral("&Apply ")), "CmdApply", {360, 5280, 855, 375});
    m_cancel =
        place(this, new QPushButton(QStringLiteral("&Cancel")), "CmdCloseMap", {1320, 5280, 1215, 375});
    for (QPushButton* b : {m_apply, m_cancel}) {
        b->setFont(verdana);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in
        // the grid would then set one of them off.
        b->setAutoDefault(false);
    }
    // The label keeps the window's standard font.
    m_applying =
        place(this, new QLabel(QStringLiteral("Applying Changes...")), "lblApply", {3360, 5280, 3975, 255});
    m_applying->hide();
    m_checkChange =
        place(this, new QCheckBox(QStringLiteral("Check1")), "CheckChange", {2760, 5760, 180, 195});
    m_checkChange->setFont(verdana);
    m_checkChange->hide();

    connect(m_grid, &QTreeView::clicked, this, &FrmMap::cellClicked);
    // The floating box is a child of the window, not of the grid's viewport, so it does not move
    // with the cells; scrolling either way takes it down until the next click.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        m_presenter.scrolled();
        showState();
    });
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        m_presenter.scrolled();
        showState();
    });
    // clicked() is not emitted by the setChecked() in showState(), so refreshing the box does not
    // write back into the grid.
    connect(m_checkChange, &QCheckBox::clicked, this, [this](bool checked) {
        m_presenter.checkBoxClicked(checked);
        m_model->rowChanged(m_presenter.checkBox().row);
        showState();
    });
    connect(m_apply, &QPushButton::clicked, this, &FrmMap::applyClicked);
    connect(m_cancel, &QPushButton::clicked, this, &FrmMap::reject);
}

FrmMap::~FrmMap()
{
    // The model goes before the presenter it watches.
    m_grid->setModel(nullptr);
    // Empty callbacks replace the two that captured the model; the presenter is a member and
    // outlives this body, so it would otherwise keep calls into a deleted object.
    m_presenter.observeGrid({}, {});
    delete m_model;
}

// Grid row 1 is model row 0. Grid row 0, the headings, becomes -1 and gives an invalid index.
QModelIndex FrmMap::indexOf(int gridRow, int column) const
{
    return m_model->index(gridRow - 1, column);
}

void FrmMap::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Filled once the window is on the screen, so that it shows the rows coming in.
    if (!m_presenter.filled())
        QTimer::singleShot(0, this, &FrmMap::activate);
}

void FrmMap::activate()
{
    m_presenter.activated([this] { progress(); });
    showState();
    // The last data row becomes current: a count of 12 selects grid row 12, which is model row 11.
    // With no data rows the current cell is left alone.
    const int last = m_presenter.grid().dataRowCount();
    if (last > 0)
        m_grid->setCurrentIndex(indexOf(last, RuleGrid::ApplyColumn));
}

// Handling events here means that clicks and close requests can arrive in the middle of a fill or
// an apply. The busy checks in the presenter, in applyClicked() and in reject() turn them away.
void FrmMap::progress()
{
    showState();
    QCoreApplication::processEvents();
}

void FrmMap::showState()
{
    const bool busy = m_presenter.busy();
    // The buttons come before the early return below, so that they follow the busy flag even when
    // no box is shown.
    m_apply->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    const CheckBoxState& box = m_presenter.checkBox();
    if (!box.visible) {
        m_checkChange->hide();
        return;
    }
    // The box stands over the cell's own check indicator, so that it reads as that cell's box.
    QStyleOptionViewItem option;
    option.initFrom(m_grid);
    option.rect = m_grid->visualRect(indexOf(box.row, RuleGrid::ApplyColumn));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect indicator =
        m_grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_grid);
    // The indicator's rectangle is in viewport coordinates while the box is placed in the
    // window's, hence the mapping of its corner.
    m_checkChange->setGeometry(QRect(m_grid->viewport()->mapTo(this, indicator.topLeft()), indicator.size()));
    m_checkChange->setChecked(box.checked);
    m_checkChange->show();
    m_checkChange->raise();
}

void FrmMap::cellClicked(const QModelIndex& index)
{
    const int row = index.row() + 1;
    switch (m_presenter.cellClicked(row, index.column())) {
    case MapPresenter::Click::CheckBox:
        showState();
        break;
    case MapPresenter::Click::RuleDialog: {
        // The presenter has remembered the clicked row and column, so only the text has to go
        // back; any result other than Accepted leaves the cell as it was.
        FrmDetail detail(m_presenter.ruleDetailText(), this);
        if (m_prompter.dialog(detail) == QDialog::Accepted) {
            m_presenter.ruleDialogOk(detail.text());
            m_model->rowChanged(row);
        }
        break;
    }
    case MapPresenter::Click::Nothing:
        break;
    }
}

void FrmMap::applyClicked()
{
    if (m_presenter.busy())
        return;
    m_applying->show();
    m_presenter.apply([this] { progress(); });
    // The presenter's busy flag is cleared only when apply() returns, so the buttons are enabled
    // again here and not by a progress() call.
    showState();
    m_applying->hide();
}

// Escape, the Cancel button and the title bar's close all come through here in a QDialog, so this
// one check covers them.
void FrmMap::reject()
{
    if (m_presenter.busy())
        return;
    QDialog::reject();
}

} // namespace qorx::recoding
