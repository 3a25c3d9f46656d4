#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

// What makes one object browser: its list columns, its image lists, the buttons of its two
// toolbars and the items of its popup menu, with the event each of them raises. The mapping-object
// browser and the function browser are built from one definition each; the presenter, the
// enablement and the widget all go by it.
namespace qorx::browsers {

enum class ListKind { MappingObjects, Functions };

struct ImageSpec
{
    QString key; // empty: an image without a key
    QString resource;
};

struct ColumnSpec
{
    QString header;
    int width = 0; // twips
};

// A ToolBarImage button; an empty key is a separator.
struct ToolButtonSpec
{
    QString key;
    QString toolTip;
    int image = 0; // position in the toolbar's image list, from 1
    bool twoState = false;
    QString event;
};

// A drop-down entry of a ToolBarMenu button; the text "-" is a separator line.
struct MenuEntrySpec
{
    QString text;
    QString key;
    QString event;
};

// A ToolBarMenu button; one without entries is a plain button that raises `event`.
struct MenuButtonSpec
{
    QString key;
    int image = 0; // position in the menu bar's image list, from 1
    QString toolTip;
    std::vector<MenuEntrySpec> entries;
    QString event;
};

// A popup item; the caption "-" is a separator.
struct PopupItemSpec
{
    QString name;
    QString caption;
    QString event;
};

struct BrowserDefinition
{
    ListKind kind = ListKind::MappingObjects;
    QString menuBarName; // "ToolBarMenu", or "ToolbarMenu" in the function browser
    QString popupTitle;
    std::vector<ColumnSpec> columns;
    std::vector<ImageSpec> statusImages;  // ImgStatus, 16 by 16
    std::vector<ImageSpec> menuBarImages; // ImageMenuBar, 37 by 16
    std::vector<ImageSpec> toolBarImages; // ImgToolBar, 16 by 16
    std::vector<ToolButtonSpec> toolBar;
    std::vector<MenuButtonSpec> menuBar;
    std::vector<PopupItemSpec> popup;
    // Popup items that DisableAllCommands leaves as designed.
    QStringList popupKeptAsDesigned;
    // The places a blank fill switches on after DisableAllCommands.
    QStringList blankFillPlaces;
    // The double click's edit event, and the delete confirmation.
    QString editEvent;
    QString deleteText;
    QString deleteTitle;
    // Design geometry in twips: the list's rectangle and the toolbars' width; whether a resize
    // stretches the toolbars too.
    int listTop = 0;
    int listWidth = 0;
    int listHeight = 0;
    int toolBarWidth = 0;
    bool toolBarsFollowWidth = true;

    const ToolButtonSpec* button(const QString& key) const;
    const MenuButtonSpec* menuButton(const QString& key) const;
    const MenuEntrySpec* entry(const QString& button, const QString& key) const;
    const PopupItemSpec* popupItem(const QString& name) const;
    // The resource of a status image (position from 1); empty for 0 or a position outside the list.
    QString statusResource(int position) const;
};

// The names of the places where commands are offered; they are also the objectNames of the
// widgets' actions and buttons.
inline constexpr const char* ToolBarImageName = "ToolBarImage";
inline constexpr const char* PopupMenuName = "mnuPopUp";
QString buttonPlace(const QString& key);
QString menuButtonPlace(const BrowserDefinition& def, const QString& key);
QString entryPlace(const BrowserDefinition& def, const QString& button, const QString& key);

inline constexpr const char* ExpireKey = "Expired";
inline constexpr const char* DeleteKey = "Delete";
inline constexpr const char* EditButtonKey = "Edit";
inline const QString ExpireText = QStringLiteral("Expire");
inline const QString UnExpireText = QStringLiteral("Un-Expire");

// The enabled and pressed state of every place, and the text of the Edit entry "Expired".
struct CommandState
{
    QHash<QString, bool> enabled; // every place the enablement switches
    QSet<QString> pressed;        // two-state buttons shown pressed
    QString expireText;

    // Places the enablement never switches (the menu bar's buttons, separators) are on.
    bool on(const QString& place) const { return enabled.value(place, true); }
    void set(const QStringList& places, bool on);
    friend bool operator==(const CommandState&, const CommandState&) = default;
};

// The state at creation: every place enabled as designed, nothing pressed, the entry's design text.
CommandState designedCommands(const BrowserDefinition& def);
// DisableAllCommands: every button (unpressed), every drop-down entry and every popup item off,
// the popup's own title included; the menu bar's buttons and the items kept as designed stay. It
// leaves the text of the Edit entry "Expired" alone, so the caller passes the one shown.
CommandState disabledCommands(const BrowserDefinition& def, const QString& expireText);

// Switches on every place of the given commands; `places` is the browser's own command table.
template <class Command>
void switchOn(CommandState& state, QStringList (*places)(Command), std::initializer_list<Command> commands)
{
    for (Command c : commands)
        state.set(places(c), true);
}

// The commands both browsers offer in the same places: opening, printing, deleting, expiring,
// comments, revisions, help, copying to the current profile and the three check-out commands. Their
// buttons, drop-down entries and popup items carry the same keys and raise the same events, so
// that one enablement rule and one event handler serve both; only the check-out popup item's name
// differs. The copy and check-out entries and popup items are defined here too.
enum class SharedCommand {
    Open,
    OpenReadOnly,
    Print,
    Delete,
    Expire,
    EditComment,
    Revisions,
    Copy,
    CheckOut,
    CheckIn,
    UndoCheckOut,
    Help,
};
std::vector<MenuEntrySpec> versionEntries();
// The popup from its first separator to its second, the copy and check-out items between them.
std::vector<PopupItemSpec> versionPopupItems(const QString& checkOutName);
// Button, drop-down entry and popup item of a shared command, those it has.
QStringList sharedPlaces(const BrowserDefinition& def, SharedCommand command, const QString& checkOutName);

// What the enablement decides by.
struct CommandInputs
{
    QString status;
    bool scm = false;
    bool sameProfile = false;
    bool ownRow = false;  // the row's user is the logged-in user
    bool ruxUser = false; // RuxUserName is the logged-in user
    bool comment = false;
    qint16 showAll = 0;
    qint16 profileType = 0;
};

} // namespace qorx::browsers
