/*
 * Holds the mapping window's grid, its floating check box and the cell the rule dialog was opened
 * from, and runs the long operations on them. activated() and apply() both set the busy flag and
 * refill through fill(), which swaps the new grid in with replaceGrid() so that an observer hears
 * of it before and after. Clicks and box changes are refused while busy, since progress callbacks
 * can let user events in.
 */
#include "MapPresenter.h"

#include "Prompter.h"
#include "QorxError.h"
#include "RuleApplier.h"
#include "SearchCriteria.h"
#include "SearchPresenter.h"

#include <optional>

namespace qorx::recoding {

namespace {

// Sets a flag for the life of a scope.
class BusyScope
{
public:
    explicit BusyScope(bool& flag) : m_flag(flag) { m_flag = true; }
    // Clears the flag on exceptions too. It does not restore an earlier value, so scopes on one
    // flag must not nest; callers test the flag first.
    ~BusyScope() { m_flag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

MapPresenter::MapPresenter(const RecodingSession& session, controls::Prompter& prompter)
    : m_session(session), m_prompter(prompter), m_write(prompter, [this](const QString& text) {
          // Looked up at each call, because showStatusWith() can set it only after construction.
          if (m_status)
              m_status(text);
      })
{
}

void MapPresenter::observeGrid(std::function<void()> before, std::function<void()> after)
{
    m_beforeReplace = std::move(before);
    m_afterReplace = std::move(after);
}

void MapPresenter::replaceGrid(RuleGrid grid)
{
    if (m_beforeReplace)
        m_beforeReplace();
    m_grid = std::move(grid);
    // The box stood over a row of the old grid, which the new one may not have.
    m_checkBox = {};
    if (m_afterReplace)
        m_afterReplace();
}

bool MapPresenter::activated(const std::function<void()>& progress)
{
    if (m_filled || m_busy)
        return true;
    // Set before the fill and kept when it fails, so a later activation does not try again.
    m_filled = true;
    BusyScope busy(m_busy);
    return fill(progress);
}

bool MapPresenter::fill(const std::function<void()>& progress)
{
    // Read into a grid of its own, so that the window shows the old rows until the new ones are
    // complete.
    RuleGrid filled;
    try {
        filled.FillFieldsGrid(m_session, progress);
    } catch (const QorxError& e) {
        replaceGrid(RuleGrid());
        showError(m_prompter, e, kSearchTitle);
        return false;
    }
    replaceGrid(std::move(filled));
    return true;
}

MapPresenter::Click MapPresenter::cellClicked(int row, int column)
{
    if (m_busy)
        return Click::Nothing;
    if (column == RuleGrid::ApplyColumn) {
        // Only a row that has a value there gets the box; the empty last row has none to change.
        if (!m_grid.isCheckable(row))
            return Click::Nothing;
        m_checkBox = {true, row, m_grid.cell(row, column) == QLatin1String("yes")};
        return Click::CheckBox;
    }
    if (column == RuleGrid::ActualColumn || column == RuleGrid::ProposedColumn) {
        m_ruleDetailText = m_grid.cell(row, column);
        m_detailRow = row;
        m_detailColumn = column;
        return Click::RuleDialog;
    }
    return Click::Nothing;
}

void MapPresenter::checkBoxClicked(bool checked)
{
    if (!m_checkBox.visible || m_busy)
        return;
    m_checkBox.checked = checked;
    m_grid.setApply(m_checkBox.row, checked);
}

void MapPresenter::ruleDialogOk(const QString& text)
{
    m_grid.setRuleText(m_detailRow, m_detailColumn, text);
}

void MapPresenter::apply(const std::function<void()>& progress)
{
    if (m_busy)
        return;
    BusyScope busy(m_busy);
    std::optional<QorxError> failure;
    const auto updateRules = [&] {
        try {
            RuleApplier(m_session).UpdateRules(RuleApplier::rowsOf(m_grid));
            return true;
        } catch (const QorxError& e) {
            failure = e;
            return false;
        }
    };
    const std::optional<bool> applied =
        m_write.run(updateRules, kSearchTitle,
                    QStringLiteral("No rule was changed; the rows and what you chose in them are kept."));
    // Without a value the write was given up: returning before replaceGrid() keeps the user's
    // choices.
    if (!applied)
        return;
    if (!*applied)
        showError(m_prompter, *failure, kSearchTitle);
    replaceGrid(RuleGrid());
    // The refill runs after a failed write too, but the success message needs both to have worked.
    if (fill(progress) && *applied)
        m_prompter.notify(kApplyDone);
}

} // namespace qorx::recoding
