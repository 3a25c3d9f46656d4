/*
 * Looks up parts of a browser definition and maps its commands to place names, the string keys
 * under which CommandState keeps what is enabled. allPlaces() walks a definition to give a full
 * state, on or off, and sharedPlaces() names the keys one command switches afterwards. Both must
 * compose a key alike, because set() accepts an unknown key silently and on() reports a missing
 * one as enabled.
 */
#include "BrowserDefinition.h"

namespace qorx::browsers {

// An empty key never matches, since it marks separators. The result points into the definition's
// own vector and holds only while that vector is unchanged.
const ToolButtonSpec* BrowserDefinition::button(const QString& key) const
{
    for (const ToolButtonSpec& b : toolBar)
        if (!b.key.isEmpty() && b.key == key)
            return &b;
    return nullptr;
}

const MenuButtonSpec* BrowserDefinition::menuButton(const QString& key) const
{
    for (const MenuButtonSpec& b : menuBar)
        if (b.key == key)
            return &b;
    return nullptr;
}

// Null when the button or the key is unknown. Separator lines are told by their text, so one is
// not returned even if its key matches.
const MenuEntrySpec* BrowserDefinition::entry(const QString& button, const QString& key) const
{
    if (const MenuButtonSpec* b = menuButton(button))
        for (const MenuEntrySpec& e : b->entries)
            if (e.key == key && e.text != QLatin1String("-"))
                return &e;
    return nullptr;
}

// Unlike entry(), this does not filter separators: "mnusep" finds the separator of that name.
const PopupItemSpec* BrowserDefinition::popupItem(const QString& name) const
{
    for (const PopupItemSpec& p : popup)
        if (p.name == name)
            return &p;
    return nullptr;
}

QString BrowserDefinition::statusResource(int position) const
{
    if (position < 1 || position > int(statusImages.size()))
        return {};
    // Positions count from 1, so with four images position 1 reads element 0 and position 5 has
    // already returned empty.
    return statusImages[size_t(position - 1)].resource;
}

// The key "Open" gives "ToolBarImage:Open".
QString buttonPlace(const QString& key)
{
    return QLatin1String(ToolBarImageName) + QLatin1Char(':') + key;
}

QString menuButtonPlace(const BrowserDefinition& def, const QString& key)
{
    return def.menuBarName + QLatin1Char(':') + key;
}

// With the menu bar name "ToolBarMenu", the button "File" and the key "Open" this gives
// "ToolBarMenu:File:Open". The button part keeps equal keys under two menus apart.
QString entryPlace(const BrowserDefinition& def, const QString& button, const QString& key)
{
    return def.menuBarName + QLatin1Char(':') + button + QLatin1Char(':') + key;
}

void CommandState::set(const QStringList& places, bool on)
{
    // Inserting replaces an earlier value for the same place, so the last call wins.
    for (const QString& p : places)
        enabled.insert(p, on);
}

namespace {

// Items kept as designed get no key at all, so on() falls back to true for them in the disabled
// state too. Popup items are stored under their bare names, without a prefix.
CommandState allPlaces(const BrowserDefinition& def, bool on)
{
    CommandState s;
    for (const ToolButtonSpec& b : def.toolBar)
        if (!b.key.isEmpty())
            s.enabled.insert(buttonPlace(b.key), on);
    for (const MenuButtonSpec& b : def.menuBar)
        for (const MenuEntrySpec& e : b.entries)
            if (e.text != QLatin1String("-"))
                s.enabled.insert(entryPlace(def, b.key, e.key), on);
    for (const PopupItemSpec& p : def.popup)
        if (p.caption != QLatin1String("-") && !def.popupKeptAsDesigned.contains(p.name))
            s.enabled.insert(p.name, on);
    s.enabled.insert(QLatin1String(PopupMenuName), on);
    return s;
}

} // namespace

CommandState designedCommands(const BrowserDefinition& def)
{
    CommandState s = allPlaces(def, true);
    // expireText stays null when the definition has no such entry under Edit.
    if (const MenuEntrySpec* e = def.entry(QLatin1String(EditButtonKey), QLatin1String(ExpireKey)))
        s.expireText = e->text;
    return s;
}

CommandState disabledCommands(const BrowserDefinition& def, const QString& expireText)
{
    // A fresh state has an empty pressed set, which is what releases the two-state buttons.
    CommandState s = allPlaces(def, false);
    s.expireText = expireText;
    return s;
}

// Text and key may differ: the entry shown as "Check-Out" has the key "Check Out". Places are
// built from the key, so these keys must match the "Specific" entries in sharedPlaces().
std::vector<MenuEntrySpec> versionEntries()
{
    return {
        {QStringLiteral("Copy to Curr Profile"), QStringLiteral("Copy to Curr Profile"), QStringLiteral("CopyToCurrentVRC")},
        {QStringLiteral("Check-Out"), QStringLiteral("Check Out"), QStringLiteral("CheckOutMappingObject")},
        {QStringLiteral("Check-In"), QStringLiteral("Check In"), QStringLiteral("CheckInMappingObject")},
        {QStringLiteral("Undo Check Out"), QStringLiteral("Undo Check Out"), QStringLiteral("UndoCheckOutMappingObject")},
    };
}

std::vector<PopupItemSpec> versionPopupItems(const QString& checkOutName)
{
    return {
        {QStringLiteral("mnusep1"), QStringLiteral("-"), {}},
        {QStringLiteral("mnuCopyToCurrVRC"), QStringLiteral("Copy to Current VRC"), QStringLiteral("CopyToCurrentVRC")},
        {checkOutName, QStringLiteral("Check-Out"), QStringLiteral("CheckOutMappingObject")},
        {QStringLiteral("MnuCheckIn"), QStringLiteral("Check-In"), QStringLiteral("CheckInMappingObject")},
        {QStringLiteral("mnuUndoCheckOut"), QStringLiteral("Undo Check-Out"), QStringLiteral("UndoCheckOutMappingObject")},
        {QStringLiteral("mnusep"), QStringLiteral("-"), {}},
    };
}

// The names are composed without checking that the definition contains them; def supplies only the
// menu bar's name. A key changed in a toolbar, menu or popup table must be changed here as well.
QStringList sharedPlaces(const BrowserDefinition& def, SharedCommand command, const QString& checkOutName)
{
    auto button = [](const char* key) { return buttonPlace(QLatin1String(key)); };
    auto entry = [&def](const char* menu, const char* key) {
        return entryPlace(def, QLatin1String(menu), QLatin1String(key));
    };
    switch (command) {
    case SharedCommand::Open:
        return {button("Open"), entry("File", "Open"), QStringLiteral("MnuOpen")};
    case SharedCommand::OpenReadOnly:
        return {button("Open Read Only"), entry("File", "Open Read Only"), QStringLiteral("mnuReadOnly")};
    case SharedCommand::Print:
        return {entry("File", "Print")};
    case SharedCommand::Delete:
        return {button("Delete"), entry("Edit", "Delete")};
    case SharedCommand::Expire:
        return {button("Expired"), entry("Edit", "Expired")};
    case SharedCommand::EditComment:
        return {button("Edit Comment"), entry("Edit", "Edit Comment")};
    case SharedCommand::Revisions:
        return {entry("View", "Revisions")};
    case SharedCommand::Copy:
        return {button("Copy"), entry("Specific", "Copy to Curr Profile"), QStringLiteral("mnuCopyToCurrVRC")};
    case SharedCommand::CheckOut:
        return {button("Check Out"), entry("Specific", "Check Out"), checkOutName};
    case SharedCommand::CheckIn:
        return {button("Check In"), entry("Specific", "Check In"), QStringLiteral("MnuCheckIn")};
    case SharedCommand::UndoCheckOut:
        return {button("Undo Check Out"), entry("Specific", "Undo Check Out"), QStringLiteral("mnuUndoCheckOut")};
    case SharedCommand::Help:
        // The menu bar's "Help" button is never greyed.
        return {button("Help")};
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn about a command added without a case.
    return {};
}

} // namespace qorx::browsers
