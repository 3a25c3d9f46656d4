#pragma once

// What the field mapping window does, without the window: its grid and how it is filled, clicks
// on the grid and on the floating "Apply Changes" check box, the rule dialog's OK, and "Apply".
// Messages go through the prompter.

#include "RecodingSession.h"
#include "RepositoryWrite.h"
#include "RuleGrid.h"

#include <QString>

#include <functional>

namespace qorx::controls {
class Prompter;
}

namespace qorx::recoding {

inline const QString kApplyDone = QStringLiteral("Changes Are Updated");

// The check box that is shown over the "Apply Changes" cell the user clicked.
struct CheckBoxState
{
    bool visible = false;
    int row = 0; // the grid row it stands over, and the only row it changes
    bool checked = false;
};

class MapPresenter
{
public:
    MapPresenter(const RecodingSession& session, controls::Prompter& prompter);

    RuleGrid& grid() { return m_grid; }
    const RuleGrid& grid() const { return m_grid; }
    // Called before and after the grid's rows are replaced (a model resets its views there).
    void observeGrid(std::function<void()> before, std::function<void()> after);

    // True from the start of a fill or an apply to its end: Apply and Cancel are disabled then, so
    // that neither acts on a grid that is half filled.
    bool busy() const { return m_busy; }
    bool filled() const { return m_filled; }

    // The window's first activation fills the grid; later ones (the rule dialog closing) do not.
    // `progress` lets the window's events run. A failure is shown; false then.
    bool activated(const std::function<void()>& progress);

    enum class Click { Nothing, CheckBox, RuleDialog };
    // A click on a grid cell (row 0 is the headings): column 5 of a data row brings the check box
    // over it, showing the row's value; columns 3 and 4 open the rule dialog with the cell's text.
    Click cellClicked(int row, int column);
    const CheckBoxState& checkBox() const { return m_checkBox; }
    // The user ticked or cleared the check box: the row it stands over takes the value.
    void checkBoxClicked(bool checked);
    // The grid scrolled: the check box no longer stands over its cell.
    void scrolled() { m_checkBox.visible = false; }

    // The text the rule dialog shows, and its OK: the cell it was opened from takes the text.
    const QString& ruleDetailText() const { return m_ruleDetailText; }
    void ruleDialogOk(const QString& text);

    // "Apply": writes the rows marked "yes" in one transaction, fills the grid again and tells the
    // user "Changes Are Updated"; a failure is shown with its number and description, nothing of
    // it stays, and the grid is filled again all the same. The write runs again while another
    // program holds the repository locked (RepositoryWrite, telling of its wait through `status`);
    // when the user gives up, nothing is written and the grid stays as the user left it.
    void apply(const std::function<void()>& progress);
    void showStatusWith(std::function<void(const QString&)> status) { m_status = std::move(status); }

private:
    bool fill(const std::function<void()>& progress);
    void replaceGrid(RuleGrid grid);

    const RecodingSession& m_session;
    controls::Prompter& m_prompter;
    RuleGrid m_grid;
    std::function<void()> m_beforeReplace;
    std::function<void()> m_afterReplace;
    bool m_busy = false;
    bool m_filled = false;
    CheckBoxState m_checkBox;
    QString m_ruleDetailText;
    int m_detailRow = 0;
    int m_detailColumn = 0;
    std::function<void(const QString&)> m_status;
    controls::RepositoryWrite m_write;
};

} // namespace qorx::recoding
