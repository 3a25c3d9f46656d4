/*
 * Holds a browser's rows, selected row, sort order and command states, and turns host calls and
 * user actions into surface notices and host events. A fill parses records into rows and then
 * selects one through search or at position 0. Fill, search, mouse and keys meet in clickCurrent,
 * which records the row, moves the bold mark, recomputes the commands and may open the popup.
 * m_index must match the positions in m_rows, and the surface is told after a change because it
 * reads the new state back. m_pendingPopup carries a right press over to the row click that
 * follows it.
 */
#include "BrowserPresenter.h"

#include "Prompter.h"
#include "QorxError.h"
#include "Vb.h"

#include <algorithm>
#include <numeric>

namespace qorx::browsers {

namespace {

// A fill yields once, after this many rows, so that the first screen of rows shows at once.
constexpr int RowsBeforeYield = 45;

} // namespace

// The definition, prompter and surface are kept by reference and must outlive the presenter. The
// surface is not called here, so it may learn of its presenter afterwards.
BrowserPresenter::BrowserPresenter(const BrowserDefinition& def, Enablement enable, controls::Prompter& prompter,
                                   BrowserSurface& surface, EventSink raise)
    : m_def(def), m_enable(enable), m_prompter(prompter), m_surface(surface), m_raise(std::move(raise)),
      m_parser(def.kind), m_selection(def.kind), m_commands(designedCommands(def))
{
}

// Guards nest, as when Enter runs doubleClicked inside keyDown. The inner one shows the message
// and swallows the exception, so the user sees one prompt for one error.
template <typename F>
void BrowserPresenter::guarded(F action)
{
    try {
        action();
    } catch (const QorxError& e) {
        m_prompter.message({e.description(), e.source(), controls::PromptIcon::Critical, controls::PromptButtons::Ok});
    } catch (const std::exception& e) {
        m_prompter.message(
            {QString::fromLocal8Bit(e.what()), QString(), controls::PromptIcon::Critical, controls::PromptButtons::Ok});
    }
}

void BrowserPresenter::raise(const QString& event)
{
    // An empty name means there is nothing to do, as when doubleClickEvent finds no event for the
    // row's status.
    if (!event.isEmpty() && m_raise)
        m_raise(event);
}

// --- the host's calls ----------------------------------------------------------------------------

void BrowserPresenter::appendPending(int& shown)
{
    // Here shown counts the rows already announced. With 46 rows and shown 0 the surface gets (0,
    // 46). When the fill ends at 100 rows it gets (46, 54).
    const int count = int(m_rows.size()) - shown;
    if (count > 0)
        m_surface.rowsAppended(shown, count);
    shown = int(m_rows.size());
}

// Replaces the rows, then selects and clicks one of them. Errors go to the host as exceptions
// because this method is not guarded.
void BrowserPresenter::populate(const QString& recordSet, const QString& object, const QString& version,
                                const QString& release, const QString& customer, qint16 profile)
{
    // A blank record set leaves the present rows and selection alone. It only switches the
    // commands, leaving the definition's blankFillPlaces on.
    if (ObjectListParser::isBlank(recordSet)) {
        disableAllCommands();
        m_commands.set(m_def.blankFillPlaces, true);
        m_surface.commandsChanged();
        return;
    }
    const QStringList records = ObjectListParser::records(recordSet);
    m_rows.clear();
    m_index.clear();
    m_current = -1;
    // The first column click after a fill therefore sorts ascending, even on the column sorted
    // before.
    m_sorted = false;
    m_surface.listCleared();

    // Rows reach the list in two batches, the first screen before the yield and the rest after it;
    // a bad record ends the fill with the rows before it in the list.
    int shown = 0;
    bool yielded = false;
    m_rows.reserve(size_t(records.size()));
    m_index.reserve(records.size());
    try {
        for (const QString& record : records) {
            // Blank records take no position, so positions count rows and not records.
            if (ObjectListParser::isBlank(record))
                continue;
            BrowserRow row = m_parser.row(record, profileType);
            // The key must be unique because m_index holds one position for it. The check comes
            // before both insertions, so a duplicate leaves m_rows and m_index in step.
            if (m_index.contains(row.key))
                throw QorxError(35602, QStringLiteral("Populate_Mapping_Object"),
                                QStringLiteral("Key is not unique in collection"));
            m_index.insert(row.key, int(m_rows.size()));
            m_rows.push_back(std::move(row));
            // The test follows the insertion, so the 46th row triggers the yield and the first
            // batch holds 46 rows. A fill of 45 rows or fewer does not yield.
            if (!yielded && m_rows.size() > size_t(RowsBeforeYield)) {
                yielded = true;
                // The rows must be in the list before the yield, or there would be nothing new to
                // paint.
                appendPending(shown);
                ++m_yieldCount;
                m_surface.yieldToEvents();
            }
        }
    } catch (...) {
        // Announces the good rows that are still pending, so that the list and m_rows agree when
        // the exception reaches the host.
        appendPending(shown);
        // No command may act on a list that could not be filled.
        disableAllCommands();
        m_surface.commandsChanged();
        throw;
    }
    appendPending(shown);

    // Commands start from off because clickCurrent enables them only for a row that has a name.
    disableAllCommands();
    m_surface.commandsChanged();
    if (ObjectListParser::isBlank(object)) {
        // A fill that made no row selects nothing and leaves every command off.
        if (m_rows.empty())
            return;
        select(0, true);
        clickCurrent();
    } else {
        search(object, version, release, customer, profile);
    }
}

// Selects and clicks the first matching row. Without a match it does the same for row 0 and
// returns false, so false on a filled list still moves the selection.
bool BrowserPresenter::search(const QString& object, const QString& version, const QString& release,
                              const QString& customer, qint16 profile)
{
    if (m_rows.empty())
        return false;
    int found = -1;
    // Without a version the name alone decides: it is compared, case included, with the second
    // column, and the first of several versions wins.
    if (ObjectListParser::isBlank(version)) {
        QString name = vb::Trim(object);
        // For profile type 2 the name arrives with the five-character prefix that
        // BrowserSelection::click adds. Mid counts from 1, so "zqtblORDERS" becomes "ORDERS".
        if (profileType == 2)
            name = vb::Trim(vb::Mid(name, 6));
        for (size_t i = 0; i < m_rows.size() && found < 0; ++i)
            if (vb::Trim(m_rows[i].columns[1]) == name)
                found = int(i);
    } else {
        // The parts must be joined in the order the row keys use. Profile 1, version "2", release
        // "0", customer "A" and object "Orders" give "120AOrders".
        const QString key = vb::Trim(QString::number(profile) + version + release + customer + object);
        for (size_t i = 0; i < m_rows.size() && found < 0; ++i)
            if (vb::Trim(m_rows[i].key) == key)
                found = int(i);
    }
    select(found >= 0 ? found : 0, true);
    clickCurrent();
    return found >= 0;
}

// --- selection and the row click -----------------------------------------------------------------

void BrowserPresenter::select(int position, bool scroll)
{
    m_current = position;
    m_surface.currentChanged(position, scroll);
}

// The row click shared by mouse, keys, fill, search and menu entries. It works on m_current, so
// select must run first.
void BrowserPresenter::clickCurrent()
{
    if (m_current < 0 || m_current >= int(m_rows.size()))
        return;
    // A row without a name ends the click here: the bold mark and the commands stay as they were,
    // and a due popup is not shown.
    if (!m_selection.click(m_rows[size_t(m_current)], profileType))
        return;
    if (!m_boldKey.isEmpty()) {
        const int old = positionOf(m_boldKey);
        // After a refill the remembered key may be gone, giving -1, or may belong to a new row, so
        // the row's own flag is checked as well.
        if (old >= 0 && m_rows[size_t(old)].bold) {
            m_rows[size_t(old)].bold = false;
            m_surface.rowChanged(old);
        }
        m_boldKey.clear();
    }
    // Kept apart from the row: a fill the host runs from a popup command replaces the rows.
    const QString key = m_rows[size_t(m_current)].key;
    if (!m_rows[size_t(m_current)].bold) {
        m_rows[size_t(m_current)].bold = true;
        m_surface.rowChanged(m_current);
    }
    // This must come before the popup, whose items show the command states of the row just
    // clicked.
    enableCommands();
    // 2 is the right button's code, and also what the Escape step stores.
    if (m_pendingPopup == 2) {
        // Shown once for the press or key that made it due: the fill that a command chosen from it
        // runs clicks the row again, and the menu must not come back by itself.
        m_pendingPopup = 0;
        popup(false);
    }
    m_boldKey = key;
}

void BrowserPresenter::disableAllCommands()
{
    // The present expire caption is handed on to the disabled state. The surface is not told here:
    // callers do that once they have finished changing the commands.
    m_commands = disabledCommands(m_def, m_commands.expireText);
}

// Builds the whole command state anew from the clicked row and the settings. A changed setting
// such as workingProfile therefore reaches the commands at the next click.
void BrowserPresenter::enableCommands()
{
    const SelectedRow& s = m_selection.selected();
    CommandInputs in;
    in.status = s.status;
    in.scm = m_scm;
    in.sameProfile = s.profile == workingProfile;
    in.ownRow = s.user == loggedInUser;
    in.ruxUser = ruxUserName == loggedInUser;
    in.comment = s.comment;
    in.showAll = showAll;
    in.profileType = profileType;
    m_commands = m_enable(in);
    m_surface.commandsChanged();
}

void BrowserPresenter::popup(bool centred)
{
    const QString chosen = m_surface.showPopup(centred);
    if (!chosen.isEmpty())
        popupItemChosen(chosen);
}

// --- the user ------------------------------------------------------------------------------------

void BrowserPresenter::rowClicked(int position)
{
    guarded([&] {
        if (position < 0 || position >= int(m_rows.size()))
            return;
        // The list has already dealt with the press or key, so no scrolling is asked for, unlike
        // after a fill or search.
        select(position, false);
        clickCurrent();
    });
}

void BrowserPresenter::mouseDown(int button)
{
    // The list calls mouseDown, then rowClicked if a row was hit, then mousePressDone. For button
    // 2 the Escape step clears this value and sets it to 2 again.
    m_pendingPopup = button;
    if (button == 2)
        keyDown(browserKeyOf(controls::keys::Escape));
}

void BrowserPresenter::mousePressDone()
{
    // A press that reached no row leaves no popup due for a later fill.
    m_pendingPopup = 0;
}

void BrowserPresenter::keyDown(const BrowserKey& key)
{
    guarded([&] {
        // Any key first cancels a popup that is due, so an arrow key after Escape moves the
        // selection without opening the menu.
        m_pendingPopup = 0;
        switch (key.kind) {
        case BrowserKey::Open:
            doubleClicked();
            break;
        case BrowserKey::ContextMenu:
            popup(true);
            break;
        case BrowserKey::Escape:
            m_pendingPopup = 2;
            break;
        case BrowserKey::Other:
            break;
        }
    });
}

void BrowserPresenter::doubleClicked()
{
    // The event depends on the last clicked row's recorded state, not on m_current.
    guarded([&] { raise(m_selection.doubleClickEvent(m_scm, workingProfile)); });
}

// Marks the current row bold without clicking it: the selected-row state and the commands do not
// change.
void BrowserPresenter::listLostFocus()
{
    if (m_current < 0 || m_current >= int(m_rows.size()))
        return;
    select(m_current, false);
    if (!m_rows[size_t(m_current)].bold) {
        m_rows[size_t(m_current)].bold = true;
        m_surface.rowChanged(m_current);
    }
    // Lets the next row click find this row and take its bold type away.
    m_boldKey = m_rows[size_t(m_current)].key;
}

void BrowserPresenter::columnClicked(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // Clicking column 2 twice sorts ascending and then descending. A click on column 0 after that
    // starts ascending again.
    if (m_sorted && column == m_sortColumn) {
        m_descending = !m_descending;
    } else {
        m_sorted = true;
        m_sortColumn = column;
        m_descending = false;
    }
    m_arrowColumn = column;
    m_arrowDescending = m_descending;
    sortRows();
    m_surface.headerChanged();
}

QString BrowserPresenter::headerImage(int column) const
{
    // m_arrowColumn starts at -1, so no header has an arrow before the first column click.
    if (column != m_arrowColumn)
        return {};
    return m_arrowDescending ? QStringLiteral("DOWN-ARROW") : QStringLiteral("UP-ARROW");
}

void BrowserPresenter::sortRows()
{
    // By the displayed text, ignoring case; rows that compare equal keep their order.
    std::vector<int> from(m_rows.size());
    // Sorts positions instead of rows, because the surface needs the permutation. Texts "b", "C",
    // "a" give from = {2, 0, 1}.
    std::iota(from.begin(), from.end(), 0);
    const int col = m_sortColumn;
    const bool descending = m_descending;
    std::stable_sort(from.begin(), from.end(), [&](int a, int b) {
        // Both directions use a strict comparison, so equal texts give false either way. Reversing
        // the ascending result would break the order of equal rows.
        const int c = QString::compare(m_rows[size_t(a)].columns[col], m_rows[size_t(b)].columns[col], Qt::CaseInsensitive);
        return descending ? c > 0 : c < 0;
    });
    std::vector<BrowserRow> sorted;
    sorted.reserve(m_rows.size());
    int current = -1;
    for (size_t i = 0; i < from.size(); ++i) {
        // The selection follows its row to the new position.
        if (from[i] == m_current)
            current = int(i);
        sorted.push_back(std::move(m_rows[size_t(from[i])]));
    }
    m_rows = std::move(sorted);
    // The keys are unchanged but their positions are not, so positionOf would return wrong rows
    // without this rebuild.
    m_index.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows[i].key, int(i));
    // The surface moves its own items by the same permutation, after which the selection has to be
    // set again.
    m_surface.rowsReordered(from);
    if (current >= 0)
        select(current, false);
}

void BrowserPresenter::confirmDelete(const QString& event)
{
    const controls::PromptAnswer answer = m_prompter.message(
        {m_def.deleteText, m_def.deleteTitle, controls::PromptIcon::Critical, controls::PromptButtons::OkCancel});
    if (answer == controls::PromptAnswer::Ok)
        raise(event);
}

void BrowserPresenter::toolButtonClicked(const QString& key)
{
    guarded([&] {
        const ToolButtonSpec* b = m_def.button(key);
        const QString place = buttonPlace(key);
        // An unknown key or a command that is off is ignored, whatever the toolbar shows.
        if (!b || !m_commands.on(place))
            return;
        bool pressed = false;
        if (b->twoState) {
            // The click toggles a two-state button before its handler runs.
            pressed = !m_commands.pressed.contains(place);
            if (pressed)
                m_commands.pressed.insert(place);
            else
                m_commands.pressed.remove(place);
            // Brings the toolbar's check mark in line with the new pressed state before the host
            // hears of the click.
            m_surface.commandsChanged();
        }
        if (key == QLatin1String(DeleteKey))
            confirmDelete(b->event);
        else if (key == QLatin1String(ExpireKey))
            raise(pressed ? QStringLiteral("ExpireMappingObject") : QStringLiteral("UnExpireMappingObject"));
        else
            raise(b->event);
    });
}

void BrowserPresenter::menuButtonClicked(const QString& key)
{
    guarded([&] {
        const MenuButtonSpec* b = m_def.menuButton(key);
        // A button that has entries only opens its menu; the entries raise their own events.
        if (b && b->entries.empty())
            raise(b->event);
    });
}

void BrowserPresenter::menuEntryClicked(const QString& button, const QString& key)
{
    guarded([&] {
        const MenuEntrySpec* e = m_def.entry(button, key);
        if (!e || !m_commands.on(entryPlace(m_def, button, key)))
            return;
        const QString event = e->event;
        // Cleared first, or the click below could open the popup on top of the menu action.
        m_pendingPopup = 0;
        // Refreshes the selected-row state the host will read, and the commands, before the event
        // goes out.
        clickCurrent();
        if (button == QLatin1String(EditButtonKey) && key == QLatin1String(DeleteKey))
            confirmDelete(event);
        else if (button == QLatin1String(EditButtonKey) && key == QLatin1String(ExpireKey)) {
            // The caption is read after the click, so it belongs to the current row. With any
            // other caption nothing is raised.
            if (m_commands.expireText == ExpireText)
                raise(QStringLiteral("ExpireMappingObject"));
            else if (m_commands.expireText == UnExpireText)
                raise(QStringLiteral("UnExpireMappingObject"));
        } else
            raise(event);
    });
}

void BrowserPresenter::popupItemChosen(const QString& name)
{
    // Guarded here as well because a host fill can lead to the popup: an error in the chosen
    // command is prompted and does not end that fill.
    guarded([&] {
        const PopupItemSpec* p = m_def.popupItem(name);
        if (p && m_commands.on(name))
            raise(p->event);
    });
}

} // namespace qorx::browsers
