/*
 * Describes the mapping-object browser and decides which of its commands the selected row may use.
 * The description is built once, places() turns a command into names taken from it, and enable()
 * switches those names on, starting from a disabled state. The status picks a branch, within which
 * scm, sameProfile, ownRow and ruxUser narrow the choice. A last step takes away Preview or
 * Download according to profileType, so it has to follow the grants.
 */
#include "MapObjectCommands.h"

namespace qorx::browsers {

namespace {

// Used for making the popup item and for naming the place that CheckOut enables, so a change here
// reaches both.
const QString CheckOutName = QStringLiteral("mnuCheckOut");

// Called during the initialisation of the static in definition(), so nothing here may use entry(),
// shared() or definition(): entering that initialisation again is undefined behaviour.
BrowserDefinition makeDefinition()
{
    BrowserDefinition d;
    d.kind = ListKind::MappingObjects;
    d.menuBarName = QStringLiteral("ToolBarMenu");
    d.popupTitle = QStringLiteral("PopUP");
    d.columns = {{QStringLiteral("Status"), 2000},
                 {QStringLiteral("Conversion Object"), 2000},
                 {QStringLiteral("Profile [VRC]"), 1800},
                 {QStringLiteral("Last Modified User"), 1800},
                 {QStringLiteral("Last Modified Date"), 2400},
                 {QStringLiteral("Comments"), 1200},
                 {QStringLiteral("Related Conversion Objects"), 2000},
                 {QStringLiteral("Base Conversion Object"), 1440}};
    d.statusImages = {{QStringLiteral("Error"), QStringLiteral("RULES-WITH-ERROR")},
                      {QStringLiteral("Maintained"), QStringLiteral("RULES-EDITED")},
                      {QStringLiteral("Verified"), QStringLiteral("RULES-VERIFIED")},
                      {QStringLiteral("Generated"), QStringLiteral("RULES-GENERATED")},
                      {QStringLiteral("M-Script-Edited"), QStringLiteral("RULES-M-SCRIPT-EDITED")},
                      {QStringLiteral("Not-Maintained"), QStringLiteral("RULES-NOT-MAINTAINED")},
                      {QStringLiteral("Checked-out"), QStringLiteral("RULES-CHECKED-OUT")},
                      {QStringLiteral("Expired"), QStringLiteral("RULES-EXPIRED")},
                      {QStringLiteral("View-Comments"), QStringLiteral("VIEW-COMMENT")},
                      {QStringLiteral("M-Script-Expired"), QStringLiteral("RULES-M-SCRIPT-EXPIRED")},
                      {QStringLiteral("M-Script-Verified"), QStringLiteral("RULES-M-SCRIPT-VERIFIED")},
                      {QStringLiteral("M-Script-WithError"), QStringLiteral("RULES-M-SCRIPT-WITHERROR")},
                      {QStringLiteral("M-Script-Checked-out"), QStringLiteral("RULES-M-SCRIPT-CHECKED-OUT")}};
    d.menuBarImages = {{QStringLiteral("File"), QStringLiteral("FILE")},
                       {QStringLiteral("edit"), QStringLiteral("EDIT")},
                       {QStringLiteral("view"), QStringLiteral("VIEW")},
                       {QStringLiteral("specific"), QStringLiteral("SPECIFIC")},
                       {QStringLiteral("Help"), QStringLiteral("HELP")}};
    // The numbers in toolBar match the 1-based positions here, while the keys may differ: Check
    // Out has number 6, and the sixth pair is Checked-Out. Define M-Script stands second on the
    // toolbar but has 16, its image being the sixteenth. A new image belongs at the end, or the
    // numbers have to move with it.
    d.toolBarImages = {{QStringLiteral("Open"), QStringLiteral("OPEN")},
                       {QStringLiteral("Open Read Only"), QStringLiteral("OPENREADONLY")},
                       {QStringLiteral("Delete"), QStringLiteral("DELETE")},
                       {QStringLiteral("Expired"), QStringLiteral("EXPIRED")},
                       {QStringLiteral("Copy"), QStringLiteral("COPY")},
                       {QStringLiteral("Checked-Out"), QStringLiteral("CHECK-OUT")},
                       {QStringLiteral("Check-In"), QStringLiteral("CHECK-IN")},
                       {QStringLiteral("Undo-Check-Out"), QStringLiteral("UNDO-CHECK-OUT")},
                       {QStringLiteral("Preview"), QStringLiteral("PREVIEW")},
                       {QStringLiteral("Verify"), QStringLiteral("VERIFY")},
                       {QStringLiteral("Simulate"), QStringLiteral("SIMULATE")},
                       {QStringLiteral("Show-All"), QStringLiteral("SHOW-ALL")},
                       {QStringLiteral("Show-Latest"), QStringLiteral("SHOW-LATEST")},
                       {QStringLiteral("Create-Comments"), QStringLiteral("EDIT-COMMENT")},
                       {QStringLiteral("Help"), QStringLiteral("HELP-ICON")},
                       {QStringLiteral("Define-M-Script"), QStringLiteral("DEFINE-M-SCRIPT")},
                       {QStringLiteral("View-Comments1"), QStringLiteral("VIEW-COMMENT1")}};
    const ToolButtonSpec separator;
    // The first string must equal the key that places() gives to buttonPlace(). It need not equal
    // the menu key: the button All Mapping Objects has the menu entry All Map Objects. The true
    // marks a two-state button.
    d.toolBar = {
        {QStringLiteral("Open"), QStringLiteral("Open"), 1, false, QStringLiteral("EditMappingObject")},
        {QStringLiteral("Define M-Script"), QStringLiteral("Define M-Script"), 16, false, QStringLiteral("DefineMScript")},
        {QStringLiteral("Open Read Only"), QStringLiteral("Open Read Only"), 2, false, QStringLiteral("ViewMappingObject")},
        separator,
        {QStringLiteral("Delete"), QStringLiteral("Delete"), 3, false, QStringLiteral("DeleteMappingObject")},
        {QStringLiteral("Expired"), QStringLiteral("Expire"), 4, true, {}},
        separator,
        {QStringLiteral("Copy"), QStringLiteral("Copy to Current Profile"), 5, false, QStringLiteral("CopyToCurrentVRC")},
        {QStringLiteral("Check Out"), QStringLiteral("Check-Out"), 6, false, QStringLiteral("CheckOutMappingObject")},
        {QStringLiteral("Check In"), QStringLiteral("Check-In"), 7, false, QStringLiteral("CheckInMappingObject")},
        {QStringLiteral("Undo Check Out"), QStringLiteral("Undo Check-Out"), 8, false,
         QStringLiteral("UndoCheckOutMappingObject")},
        separator,
        {QStringLiteral("Preview"), QStringLiteral("Preview Map Rules"), 9, false, QStringLiteral("PreviewMapRule")},
        {QStringLiteral("Verify"), QStringLiteral("Verify"), 10, false, QStringLiteral("VerifyMappingObject")},
        {QStringLiteral("Simulate"), QStringLiteral("Simulate"), 11, false, QStringLiteral("SimulateMappingObject")},
        separator,
        {QStringLiteral("All Mapping Objects"), QStringLiteral("View All Conversion Objects"), 12, true,
         QStringLiteral("ShowAllMappingObjects")},
        {QStringLiteral("Only Latest Mapping Objects"), QStringLiteral("View only latest Conversion Objects"), 13, true,
         QStringLiteral("ShowLatestMappingObjects")},
        separator,
        {QStringLiteral("Edit Comment"), QStringLiteral("Edit Comment"), 14, false, QStringLiteral("EditComment")},
        {QStringLiteral("View Comment"), QStringLiteral("View Comment"), 17, false, QStringLiteral("ViewComment")},
        separator,
        {QStringLiteral("Help"), QStringLiteral("Help"), 15, false, QStringLiteral("ViewHelp")},
    };
    const MenuEntrySpec line{QStringLiteral("-"), {}, {}};
    // The same dash with a key of its own, used once in View and once in Specific.
    const MenuEntrySpec namedLine{QStringLiteral("-"), QStringLiteral("sep"), {}};
    std::vector<MenuEntrySpec> specific = versionEntries();
    // Appended before menuBar is built, because the Specific group takes a copy of the vector;
    // entries added later would not reach the menu.
    specific.insert(specific.end(), {namedLine,
          {QStringLiteral("Preview Map Rules"), QStringLiteral("Preview"), QStringLiteral("PreviewMapRule")},
          {QStringLiteral("Verify"), QStringLiteral("Verify"), QStringLiteral("VerifyMappingObject")},
          {QStringLiteral("Simulate"), QStringLiteral("Simulate"), QStringLiteral("SimulateMappingObject")},
          {QStringLiteral("Download Script"), QStringLiteral("Download"), QStringLiteral("DownloadScriptofObject")}});
    // An entry is found by group name and second string: the one captioned Latest Conversion
    // Objects is Latest Map Object to places(). Rewording a caption leaves that lookup alone,
    // changing a key does not. Help has no entries and carries ViewHelp itself.
    d.menuBar = {
        {QStringLiteral("File"),
         1,
         {},
         {{QStringLiteral("&Open"), QStringLiteral("Open"), QStringLiteral("EditMappingObject")},
          {QStringLiteral("Define M-Script"), QStringLiteral("Define M-Script"), QStringLiteral("DefineMScript")},
          {QStringLiteral("Open &Read Only"), QStringLiteral("Open Read Only"), QStringLiteral("ViewMappingObject")},
          line,
          {QStringLiteral("Print"), QStringLiteral("Print"), QStringLiteral("PrintMappingObject")}},
         {}},
        {QStringLiteral("Edit"),
         2,
         {},
         {{QStringLiteral("&Delete"), QStringLiteral("Delete"), QStringLiteral("DeleteMappingObject")},
          {QStringLiteral("E&xpire"), QStringLiteral("Expired"), {}},
          line,
          {QStringLiteral("Comment"), QStringLiteral("Edit Comment"), QStringLiteral("EditComment")}},
         {}},
        {QStringLiteral("View"),
         3,
         {},
         {{QStringLiteral("Revisons"), QStringLiteral("Revisions"), QStringLiteral("ViewRevisions")},
          {QStringLiteral("Comment"), QStringLiteral("View Comments"), QStringLiteral("ViewComment")},
          namedLine,
          {QStringLiteral("All Conversion Objects"), QStringLiteral("All Map Objects"),
           QStringLiteral("ShowAllMappingObjects")},
          {QStringLiteral("Latest Conversion Objects"), QStringLiteral("Latest Map Object"),
           QStringLiteral("ShowLatestMappingObjects")}},
         {}},
        {QStringLiteral("Specific"),
         4,
         {},
         specific,
         {}},
        {QStringLiteral("Help"), 5, {}, {}, QStringLiteral("ViewHelp")},
    };
    d.popup = {
        {QStringLiteral("MnuOpen"), QStringLiteral("Open"), QStringLiteral("EditMappingObject")},
        {QStringLiteral("MnuOpenMScript"), QStringLiteral("Define M-Script"), QStringLiteral("DefineMScript")},
        {QStringLiteral("mnuReadOnly"), QStringLiteral("Open Read-Only"), QStringLiteral("ViewMappingObject")},
    };
    // Placed between the two parts of the popup so that the version items come after the open
    // commands and before Preview, Verify, Simulate and Download.
    for (PopupItemSpec& item : versionPopupItems(CheckOutName))
        d.popup.push_back(std::move(item));
    d.popup.insert(d.popup.end(), {
        {QStringLiteral("mnuPreviewMapRules"), QStringLiteral("PreView Map Rules"), QStringLiteral("PreviewMapRule")},
        {QStringLiteral("mnuVerify"), QStringLiteral("Verify"), QStringLiteral("VerifyMappingObject")},
        {QStringLiteral("mnusimulate"), QStringLiteral("Simulate"), QStringLiteral("SimulateMappingObject")},
        {QStringLiteral("mnuDownload"), QStringLiteral("Download Script"), QStringLiteral("DownloadScriptofObject")},
    });
    // This browser has no New command, so the Help button is the single place listed, unlike in
    // the function browser.
    d.blankFillPlaces = {buttonPlace(QStringLiteral("Help"))};
    d.editEvent = QStringLiteral("EditMappingObject");
    d.deleteText = QStringLiteral(
        "Are you sure that you want to delete this Conversion object permanently? Press OK to proceed further.");
    d.deleteTitle = QStringLiteral("Delete Conversion Object");
    d.listTop = 720;
    d.listWidth = 10515;
    d.listHeight = 6855;
    d.toolBarWidth = 10515;
    d.toolBarsFollowWidth = true;
    return d;
}

QString entry(const char* button, const char* key)
{
    return entryPlace(MapObjectCommands::definition(), QLatin1String(button), QLatin1String(key));
}

// Passes on the two things that are this browser's own, its definition and its check-out name; the
// rest of the lookup is common to both browsers.
QStringList shared(SharedCommand command)
{
    return sharedPlaces(MapObjectCommands::definition(), command, CheckOutName);
}

} // namespace

// Built on first use and kept to the end of the program, so the reference can be stored.
const BrowserDefinition& MapObjectCommands::definition()
{
    static const BrowserDefinition d = makeDefinition();
    return d;
}

// Gives one name for each widget that shows the command. The number varies: Verify has a button, a
// menu entry and a popup item, Download has no button, and the view commands have no popup item.
QStringList MapObjectCommands::places(Command command)
{
    auto button = [](const char* key) { return buttonPlace(QLatin1String(key)); };
    switch (command) {
    case Open:
        return shared(SharedCommand::Open);
    case DefineMScript:
        return {button("Define M-Script"), entry("File", "Define M-Script"), QStringLiteral("MnuOpenMScript")};
    case OpenReadOnly:
        return shared(SharedCommand::OpenReadOnly);
    case Print:
        return shared(SharedCommand::Print);
    case Delete:
        return shared(SharedCommand::Delete);
    case Expire:
        return shared(SharedCommand::Expire);
    case EditComment:
        return shared(SharedCommand::EditComment);
    case Copy:
        return shared(SharedCommand::Copy);
    case CheckOut:
        return shared(SharedCommand::CheckOut);
    case CheckIn:
        return shared(SharedCommand::CheckIn);
    case UndoCheckOut:
        return shared(SharedCommand::UndoCheckOut);
    case Preview:
        return {button("Preview"), entry("Specific", "Preview"), QStringLiteral("mnuPreviewMapRules")};
    case Verify:
        return {button("Verify"), entry("Specific", "Verify"), QStringLiteral("mnuVerify")};
    case Simulate:
        return {button("Simulate"), entry("Specific", "Simulate"), QStringLiteral("mnusimulate")};
    case Download:
        return {entry("Specific", "Download"), QStringLiteral("mnuDownload")};
    case Revisions:
        return shared(SharedCommand::Revisions);
    // Button key and menu key differ by one letter, View Comment and View Comments; with the wrong
    // one the lookup would miss its widget.
    case ViewComment:
        return {button("View Comment"), entry("View", "View Comments")};
    case AllMappingObjects:
        return {button("All Mapping Objects"), entry("View", "All Map Objects")};
    case OnlyLatestMappingObjects:
        return {button("Only Latest Mapping Objects"), entry("View", "Latest Map Object")};
    case Help:
        return shared(SharedCommand::Help);
    }
    return {};
}

// Later steps win: the branches grant, the profile type at the end revokes. Status M with scm and
// sameProfile set and profileType 1 is granted CheckOut, Preview and Download among others, then
// loses Download. A status without a branch gets just the commands granted after the branches.
CommandState MapObjectCommands::enable(const CommandInputs& in)
{
    // What no branch names stays off, so a new command needs a grant below before it can be used.
    CommandState s = disabledCommands(definition(), ExpireText);
    auto on = [&s](std::initializer_list<Command> commands) { switchOn(s, &places, commands); };
    const QString& st = in.status;
    const bool same = in.sameProfile;
    if (st == QLatin1String("X")) {
        on({Print, OpenReadOnly, Preview});
        // Both flags set give CheckOut, scm alone or neither gives Copy, and sameProfile alone
        // gives Expire, but then just for ownRow.
        if (in.scm && same)
            on({CheckOut});
        else if (in.scm)
            on({Copy});
        else if (same) {
            // The button is enabled, shown pressed and its text switched to the reverse action
            // together. With ownRow clear all three steps are skipped, so the text stays at
            // ExpireText.
            if (in.ownRow) {
                on({Expire});
                s.pressed.insert(buttonPlace(QLatin1String(ExpireKey)));
                s.expireText = UnExpireText;
            }
        } else
            on({Copy});
        // For this status Delete depends on ruxUser alone, not on scm or the profile. Statuses N
        // and C do not grant it at all.
        if (in.ruxUser)
            on({Delete});
    } else if (st == QLatin1String("N")) {
        // With both flags set this status adds CheckOut alone; even OpenReadOnly stays off. Print
        // is granted in none of the four cases.
        if (in.scm && same)
            on({CheckOut});
        else if (in.scm)
            on({OpenReadOnly, Preview, Copy});
        else if (same)
            on({Open, EditComment, DefineMScript});
        else
            on({OpenReadOnly, Preview});
    } else if (st == QLatin1String("C")) {
        on({Print, Preview, OpenReadOnly});
        // There are two levels: scm with sameProfile is enough for Verify, Simulate and Download,
        // while opening, commenting, expiring, checking in and undoing also need ownRow. In the
        // other cases the row keeps the three commands granted above.
        if (in.scm && same) {
            if (in.ownRow) {
                on({Expire}); // unpressed, the entry reading "Expire"
                on({CheckIn, DefineMScript, Open, EditComment, UndoCheckOut});
            }
            on({Verify, Simulate, Download});
        }
    } else if (st == QLatin1String("E") || st == QLatin1String("G") || st == QLatin1String("M") ||
               st == QLatin1String("V") || st == QLatin1String("D")) {
        on({Print});
        // Under scm a row has to be checked out before it is edited, so Open and EditComment are
        // missing here and CheckOut is offered. Revisions is granted in this case alone.
        if (in.scm && same) {
            on({CheckOut, Preview, OpenReadOnly, Verify, Simulate, Download, Revisions});
            if (in.ruxUser)
                on({Delete});
        } else if (in.scm) {
            // A row of another profile can be read and copied but not opened for editing; the last
            // branch grants the same three without scm.
            on({Preview, OpenReadOnly, Copy});
        } else if (same) {
            // Without scm there is no check-out step, so Open and EditComment are granted
            // directly. Expire also needs ownRow, and Delete needs ruxUser; DefineMScript needs
            // neither.
            on({Preview, OpenReadOnly, Verify, Simulate, Download, Open, EditComment});
            if (in.ownRow)
                on({Expire}); // unpressed, the entry reading "Expire"
            on({DefineMScript});
            if (in.ruxUser)
                on({Delete});
        } else {
            on({Preview, OpenReadOnly, Copy});
        }
    }
    on({AllMappingObjects, OnlyLatestMappingObjects, Help});
    if (in.comment)
        on({ViewComment});
    // The inserted name must match a button key in toolBar exactly. One of the two view buttons is
    // pressed after each call, never both.
    s.pressed.insert(buttonPlace(QLatin1String(in.showAll != 0 ? "Only Latest Mapping Objects" : "All Mapping Objects")));
    // Must stay after the grants, since it overrides them. With status X and profileType 2,
    // Preview is granted above and switched off here; with profileType 1 it stays and Download
    // goes. Preview and Download are therefore never on together.
    if (in.profileType != 1)
        s.set(places(Preview), false);
    else
        s.set(places(Download), false);
    return s;
}

} // namespace qorx::browsers
