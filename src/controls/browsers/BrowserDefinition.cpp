#include "BrowserDefinition.h"

namespace qorx::browsers {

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

const MenuEntrySpec* BrowserDefinition::entry(const QString& button, const QString& key) const
{
    if (const MenuButtonSpec* b = menuButton(button))
        for (const MenuEntrySpec& e : b->entries)
            if (e.key == key && e.text != QLatin1String("-"))
                return &e;
    return nullptr;
}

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
    return statusImages[size_t(position - 1)].resource;
}

QString buttonPlace(const QString& key)
{
    return QLatin1String(ToolBarImageName) + QLatin1Char(':') + key;
}

QString menuButtonPlace(const BrowserDefinition& def, const QString& key)
{
    return def.menuBarName + QLatin1Char(':') + key;
}

QString entryPlace(const BrowserDefinition& def, const QString& button, const QString& key)
{
    return def.menuBarName + QLatin1Char(':') + button + QLatin1Char(':') + key;
}

void CommandState::set(const QStringList& places, bool on)
{
    for (const QString& p : places)
        enabled.insert(p, on);
}

namespace {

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
    if (const MenuEntrySpec* e = def.entry(QLatin1String(EditButtonKey), QLatin1String(ExpireKey)))
        s.expireText = e->text;
    return s;
}

CommandState disabledCommands(const BrowserDefinition& def, const QString& expireText)
{
    CommandState s = allPlaces(def, false);
    s.expireText = expireText;
    return s;
}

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

QStringList versionPlaces(const BrowserDefinition& def, VersionCommand command, const QString& checkOutName)
{
    auto places = [&def](const char* button, const char* entry, const QString& popup) {
        return QStringList{buttonPlace(QLatin1String(button)),
                           entryPlace(def, QStringLiteral("Specific"), QLatin1String(entry)), popup};
    };
    switch (command) {
    case VersionCommand::Copy:
        return places("Copy", "Copy to Curr Profile", QStringLiteral("mnuCopyToCurrVRC"));
    case VersionCommand::CheckOut:
        return places("Check Out", "Check Out", checkOutName);
    case VersionCommand::CheckIn:
        return places("Check In", "Check In", QStringLiteral("MnuCheckIn"));
    case VersionCommand::UndoCheckOut:
        return places("Undo Check Out", "Undo Check Out", QStringLiteral("mnuUndoCheckOut"));
    }
    return {};
}

} // namespace qorx::browsers
