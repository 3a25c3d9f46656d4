#pragma once

#include "BrowserDefinition.h"
#include "BrowserKeys.h"
#include "BrowserSelection.h"
#include "ObjectListParser.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace qorx::controls {
class Prompter;
}

namespace qorx::browsers {

// What the presenter asks of the list and the toolbars it drives (the widget; a recorder in
// tests). Everything it paints it reads back from the presenter.
class BrowserSurface
{
public:
    virtual ~BrowserSurface() = default;
    virtual void listCleared() = 0;
    // Rows [first, first + count) of the presenter's rows were added at the end.
    virtual void rowsAppended(int first, int count) = 0;
    // The rows were sorted: position i now holds the row that stood at from[i].
    virtual void rowsReordered(const std::vector<int>& from) = 0;
    // A row's type (bold or normal) changed.
    virtual void rowChanged(int position) = 0;
    // The list's selected row (-1: none), scrolled into view when `scroll`.
    virtual void currentChanged(int position, bool scroll) = 0;
    virtual void headerChanged() = 0;
    virtual void commandsChanged() = 0;
    // Lets queued window messages run once (user input excluded) and redraws the list.
    virtual void yieldToEvents() = 0;
    // Shows the popup menu at the mouse position, left-aligned or centred on it; the name of the
    // item chosen, empty when none was.
    virtual QString showPopup(bool centred) = 0;
};

// The logic of a browser control (ShowMapObjectCtl, FunctionControl): the rows, the list's
// selected row, the sort, the selected-row state, the commands and every user action. Events go
// to the host through `raise`, always as the last step of a handler, so the host may re-fill from
// inside its handler. The host's own calls (fill, search) throw QorxError; a user action never
// throws: its error goes through the prompter.
class BrowserPresenter
{
public:
    using Enablement = CommandState (*)(const CommandInputs&);
    using EventSink = std::function<void(const QString& event)>;

    BrowserPresenter(const BrowserDefinition& def, Enablement enable, controls::Prompter& prompter,
                     BrowserSurface& surface, EventSink raise);

    // Settings: they take effect at the next fill, search or row click.
    qint16 showAll = 0;
    qint16 profileType = 0;
    qint16 workingProfile = 0;
    QString ruxUserName;
    QString loggedInUser;
    void setScm(const QString& text) { m_scm = text == QLatin1String("Y"); }
    QString scm() const { return m_scm ? QStringLiteral("Y") : QStringLiteral("N"); }

    // Populate_Mapping_Object. Throws QorxError for a bad record; the rows added before it stay.
    void populate(const QString& recordSet, const QString& object, const QString& version, const QString& release,
                  const QString& customer, qint16 profile);
    // SearchMappingObject. False (nothing selected) on an empty list.
    bool search(const QString& object, const QString& version, const QString& release, const QString& customer,
                qint16 profile);

    // What the user did.
    void rowClicked(int position);
    void mouseDown(int button); // 1 left, 2 right, 4 middle
    // The list has handled the press, the row click it caused included.
    void mousePressDone();
    void keyDown(const BrowserKey& key);
    void doubleClicked();
    void listLostFocus();
    void columnClicked(int column);
    void toolButtonClicked(const QString& key);
    void menuButtonClicked(const QString& key);
    void menuEntryClicked(const QString& button, const QString& key);
    void popupItemChosen(const QString& name);

    const BrowserDefinition& definition() const { return m_def; }
    const std::vector<BrowserRow>& rows() const { return m_rows; }
    int positionOf(const QString& key) const { return m_index.value(key, -1); }
    int current() const { return m_current; }
    const SelectedRow& selected() const { return m_selection.selected(); }
    const CommandState& commands() const { return m_commands; }
    // The resource shown in a column's header: "UP-ARROW", "DOWN-ARROW" or nothing.
    QString headerImage(int column) const;
    bool sorted() const { return m_sorted; }
    int pendingPopupButton() const { return m_pendingPopup; }
    const QString& boldKey() const { return m_boldKey; }
    // How often fills have yielded to the message loop.
    int yieldCount() const { return m_yieldCount; }

private:
    template <typename F>
    void guarded(F action);
    void select(int position, bool scroll);
    // The row click for the list's selected row.
    void clickCurrent();
    void enableCommands();
    void disableAllCommands();
    void popup(bool centred);
    void raise(const QString& event);
    void confirmDelete(const QString& event);
    void sortRows();
    void appendPending(int& shown);

    const BrowserDefinition& m_def;
    Enablement m_enable;
    controls::Prompter& m_prompter;
    BrowserSurface& m_surface;
    EventSink m_raise;
    ObjectListParser m_parser;
    BrowserSelection m_selection;

    std::vector<BrowserRow> m_rows;
    QHash<QString, int> m_index;
    int m_current = -1;
    CommandState m_commands;
    bool m_scm = false;
    int m_pendingPopup = 0;
    QString m_boldKey;
    bool m_sorted = false;
    int m_sortColumn = 0;
    bool m_descending = false;
    int m_arrowColumn = -1;
    bool m_arrowDescending = false;
    int m_yieldCount = 0;
};

} // namespace qorx::browsers
