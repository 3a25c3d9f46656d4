/*
 * Builds the fixed description of the function browser and works out, for one selected row, which
 * of its commands can be used. definition() creates the description once; its button keys, menu
 * keys and popup names are the strings that places() gives back for a command. enable() starts
 * from a disabled state and switches on the places of each command it grants, so a button and its
 * menu entry change together. It keeps nothing between calls.
 */
#include "FunctionCommands.h"

namespace qorx::browsers {

namespace {

// Goes both to versionPopupItems() and to sharedPlaces(), so the popup item and the place enabled
// for CheckOut keep one spelling. QString compares case-sensitively, and the mapping-object
// browser spells its name mnuCheckOut.
const QString CheckOutName = QStringLiteral("mnucheckOut");

// Runs while the static in definition() is being initialised. It must not call entry() or
// shared(), which go through definition(): re-entering that initialisation is undefined behaviour.
BrowserDefinition makeDefinition()
{
    BrowserDefinition d;
    d.kind = ListKind::Functions;
    d.menuBarName = QStringLiteral("ToolbarMenu");
    d.popupTitle = QStringLiteral("PopUp");
    d.columns = {{QStringLiteral("Status"), 2000},
                 {QStringLiteral("Name"), 1440},
                 {QStringLiteral("Description"), 1440},
                 {QStringLiteral("Profile [VRC]"), 1800},
                 {QStringLiteral("Last Modified User"), 1800},
                 {QStringLiteral("Last Modified Date"), 2399},
                 {QStringLiteral("Checked-out by User"), 1440},
                 {QStringLiteral("Comments"), 1200}};
    d.statusImages = {{QStringLiteral("Error"), QStringLiteral("RULES-WITH-ERROR")},
                      {QStringLiteral("Maintained"), QStringLiteral("RULES-EDITED")},
                      {QStringLiteral("Verified"), QStringLiteral("RULES-VERIFIED")},
                      {QStringLiteral("Generated"), QStringLiteral("RULES-GENERATED")},
                      {QStringLiteral("Edit comment"), QStringLiteral("RULES-M-SCRIPT-EDITED")},
                      {QStringLiteral("Not-Maintained"), QStringLiteral("RULES-NOT-MAINTAINED")},
                      {QStringLiteral("Check Out"), QStringLiteral("RULES-CHECKED-OUT")},
                      {QStringLiteral("Expired"), QStringLiteral("RULES-EXPIRED")},
                      {QStringLiteral("View Comment"), QStringLiteral("VIEW-COMMENT")},
                      {QStringLiteral("M-Script-Expired"), QStringLiteral("RULES-M-SCRIPT-EXPIRED")},
                      {QStringLiteral("M-Script-Verified"), QStringLiteral("RULES-M-SCRIPT-VERIFIED")},
                      {QStringLiteral("M-Script-WithError"), QStringLiteral("RULES-M-SCRIPT-WITHERROR")},
                      {QStringLiteral("M-Script-Checked-out"), QStringLiteral("RULES-M-SCRIPT-CHECKED-OUT")}};
    d.menuBarImages = {{QStringLiteral("File"), QStringLiteral("FILE")},
                       {QStringLiteral("Edit"), QStringLiteral("EDIT")},
                       {QStringLiteral("View"), QStringLiteral("VIEW")},
                       {QStringLiteral("Specific"), QStringLiteral("SPECIFIC")},
                       {QStringLiteral("Help"), QStringLiteral("HELP")}};
    // Order matters: the number in a toolBar entry matches the 1-based position of its image here.
    // Check Out has number 7 and its image is the seventh pair, so a pair inserted in the middle
    // would shift the match for the buttons after it.
    d.toolBarImages = {{QStringLiteral("New"), QStringLiteral("NEW")},
                       {QStringLiteral("Open"), QStringLiteral("OPEN")},
                       {QStringLiteral("Open Read Only"), QStringLiteral("OPENREADONLY")},
                       {QStringLiteral("Delete"), QStringLiteral("DELETE")},
                       {QStringLiteral("Expired"), QStringLiteral("EXPIRED")},
                       {QStringLiteral("Copy"), QStringLiteral("COPY")},
                       {QStringLiteral("Check Out"), QStringLiteral("CHECK-OUT")},
                       {QStringLiteral("Check In"), QStringLiteral("CHECK-IN")},
                       {QStringLiteral("Undo Check Out"), QStringLiteral("UNDO-CHECK-OUT")},
                       {QStringLiteral("All Includes"), QStringLiteral("SHOW-ALL")},
                       {QStringLiteral("Latest Includes"), QStringLiteral("SHOW-LATEST")},
                       {QStringLiteral("Edit Comment"), QStringLiteral("EDIT-COMMENT")},
                       {QStringLiteral("View Comment"), QStringLiteral("VIEW-COMMENT1")},
                       {QStringLiteral("Help"), QStringLiteral("HELP-ICON")}};
    const ToolButtonSpec separator;
    // The first string of an entry is the key given to buttonPlace(), the last the name of a
    // FunctionControl signal, so neither can be respelled here alone. Expired names no event, as
    // the control has two signals for it, ExpireMappingObject and UnExpireMappingObject.
    d.toolBar = {
        {QStringLiteral("New"), QStringLiteral("New"), 1, false, QStringLiteral("NewInclude")},
        {QStringLiteral("Open"), QStringLiteral("Open"), 2, false, QStringLiteral("EditFunctionObject")},
        {QStringLiteral("Open Read Only"), QStringLiteral("Open Read Only"), 3, false, QStringLiteral("ViewMappingObject")},
        separator,
        {QStringLiteral("Delete"), QStringLiteral("Delete"), 4, false, QStringLiteral("DeleteMappingObject")},
        {QStringLiteral("Expired"), QStringLiteral("Expire"), 5, true, {}},
        separator,
        {QStringLiteral("Copy"), QStringLiteral("Copy to Current Profile "), 6, false, QStringLiteral("CopyToCurrentVRC")},
        {QStringLiteral("Check Out"), QStringLiteral("Check -Out"), 7, false, QStringLiteral("CheckOutMappingObject")},
        {QStringLiteral("Check In"), QStringLiteral("Check -In"), 8, false, QStringLiteral("CheckInMappingObject")},
        {QStringLiteral("Undo Check Out"), QStringLiteral("Undo Check -Out"), 9, false,
         QStringLiteral("UndoCheckOutMappingObject")},
        separator,
        // Two-state: the enablement shows the current view pressed.
        {QStringLiteral("All Includes"), QStringLiteral("All Includes"), 10, true, QStringLiteral("ShowAllFunctionObjects")},
        {QStringLiteral("Latest Includes"), QStringLiteral("Latest Includes"), 11, true,
         QStringLiteral("ShowLatestFunctionObjects")},
        separator,
        {QStringLiteral("Edit Comment"), QStringLiteral("Edit Comment"), 12, false, QStringLiteral("EditComment")},
        {QStringLiteral("View Comment"), QStringLiteral("View Comment"), 13, false, QStringLiteral("ViewComment")},
        separator,
        {QStringLiteral("Help"), QStringLiteral("Help"), 14, false, QStringLiteral("ViewHelp")},
    };
    const MenuEntrySpec line{QStringLiteral("-"), {}, {}};
    std::vector<MenuEntrySpec> specific = versionEntries();
    specific.push_back({QString(), QString(), {}});
    // An entry is looked up by its second string, not by its caption: entry("File", "New") means
    // the one captioned &New. A caption can be reworded alone, a key cannot. Help has no entries
    // and carries its event on the group itself.
    d.menuBar = {
        {QStringLiteral("File"),
         1,
         {},
         {{QStringLiteral("&New"), QStringLiteral("New"), QStringLiteral("NewInclude")},
          {QStringLiteral("&Open"), QStringLiteral("Open"), QStringLiteral("EditFunctionObject")},
          {QStringLiteral("Open &Read Only"), QStringLiteral("Open Read Only"), QStringLiteral("ViewMappingObject")},
          line,
          {QStringLiteral("Print"), QStringLiteral("Print"), QStringLiteral("PrintMappingObject")}},
         {}},
        {QStringLiteral("Edit"),
         2,
         {},
         {{QStringLiteral("&Delete"), QStringLiteral("Delete"), QStringLiteral("DeleteMappingObject")},
          {QStringLiteral("Comment"), QStringLiteral("Edit Comment"), QStringLiteral("EditComment")},
          line,
          {QStringLiteral("E&xpire"), QStringLiteral("Expired"), {}}},
         {}},
        {QStringLiteral("View"),
         3,
         QStringLiteral("View"),
         {{QStringLiteral("Revisions"), QStringLiteral("Revisions"), QStringLiteral("ViewRevisions")},
          {QStringLiteral("Comment"), QStringLiteral("View Comment"), QStringLiteral("ViewComment")},
          line,
          {QStringLiteral("All Includes"), QStringLiteral("All Includes"), QStringLiteral("ShowAllFunctionObjects")},
          {QStringLiteral("Latest Inlcudes"), QStringLiteral("Latest Includes"), QStringLiteral("ShowLatestFunctionObjects")}},
         {}},
        {QStringLiteral("Specific"),
         4,
         QStringLiteral("Specific"),
         specific,
         {}},
        {QStringLiteral("Help"), 5, QStringLiteral("Help"), {}, QStringLiteral("ViewHelp")},
    };
    d.popup = {
        // The popup's "New" raises NewInclude like its button, which users expect of both.
        {QStringLiteral("mnuNew"), QStringLiteral("New"), QStringLiteral("NewInclude")},
        {QStringLiteral("MnuOpen"), QStringLiteral("Open"), QStringLiteral("EditFunctionObject")},
        {QStringLiteral("mnuReadOnly"), QStringLiteral("Open Read-Only"), QStringLiteral("ViewMappingObject")},
    };
    // The version items follow the browser's own three; each is moved out of the returned list,
    // which nothing else uses.
    for (PopupItemSpec& item : versionPopupItems(CheckOutName))
        d.popup.push_back(std::move(item));
    // places() does not list mnuNew for New, so enable() cannot switch this item on; if the
    // disabling step turned it off, it would stay off.
    d.popupKeptAsDesigned = {QStringLiteral("mnuNew")};
    // entryPlace() gets d itself, as definition() is not ready yet, and runs after menuBar has
    // been filled. New and Help need no row: enable() grants both whatever the status.
    d.blankFillPlaces = {entryPlace(d, QStringLiteral("File"), QStringLiteral("New")), buttonPlace(QStringLiteral("New")),
                         buttonPlace(QStringLiteral("Help"))};
    d.editEvent = QStringLiteral("EditFunctionObject");
    d.deleteText =
        QStringLiteral("Are you sure that you want to delete this Function permanently? Press OK to proceed further.");
    d.deleteTitle = QStringLiteral("Delete Function");
    d.listTop = 840;
    d.listWidth = 9855;
    d.listHeight = 4935;
    d.toolBarWidth = 11580;
    d.toolBarsFollowWidth = false;
    return d;
}

// For use once definition() is complete, since it calls it.
QString entry(const char* button, const char* key)
{
    return entryPlace(FunctionCommands::definition(), QLatin1String(button), QLatin1String(key));
}

QStringList shared(SharedCommand command)
{
    return sharedPlaces(FunctionCommands::definition(), command, CheckOutName);
}

} // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// initialisation of a local static is thread-safe.
const BrowserDefinition& FunctionCommands::definition()
{
    static const BrowserDefinition d = makeDefinition();
    return d;
}

// Gives the names under which a command appears: button, menu entry and popup item, as far as it
// has them. ViewComment does not go through shared(), as its menu key is View Comment here and
// View Comments in the mapping-object browser.
QStringList FunctionCommands::places(Command command)
{
    auto button = [](const char* key) { return buttonPlace(QLatin1String(key)); };
    switch (command) {
    case New:
        return {button("New"), entry("File", "New")};
    case Open:
        return shared(SharedCommand::Open);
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
    case Revisions:
        return shared(SharedCommand::Revisions);
    case ViewComment:
        return {button("View Comment"), entry("View", "View Comment")};
    case AllIncludes:
        return {button("All Includes"), entry("View", "All Includes")};
    case LatestIncludes:
        return {button("Latest Includes"), entry("View", "Latest Includes")};
    case Copy:
        return shared(SharedCommand::Copy);
    case CheckOut:
        return shared(SharedCommand::CheckOut);
    case CheckIn:
        return shared(SharedCommand::CheckIn);
    case UndoCheckOut:
        return shared(SharedCommand::UndoCheckOut);
    case Help:
        return shared(SharedCommand::Help);
    }
    // Reached for a value outside the enumeration. The switch has no default, so compilers can
    // warn about an enumerator left out.
    return {};
}

// The status picks a branch; scm, sameProfile and ownRow choose within it. The branches grant and
// never revoke, so a command they do not name stays disabled. A status without a branch leaves
// New, the two view commands, Help and, with a comment, ViewComment.
CommandState FunctionCommands::enable(const CommandInputs& in)
{
    CommandState s = disabledCommands(definition(), ExpireText);
    auto on = [&s](std::initializer_list<Command> commands) { switchOn(s, &places, commands); };
    on({New});
    const QString& st = in.status;
    const bool same = in.sameProfile;
    if (st == QLatin1String("X")) {
        // A row of another profile gets Copy whether scm is set or not, since the first test needs
        // both flags. The last branch is thus left for the same profile without scm.
        if (in.scm && same)
            on({Delete, OpenReadOnly, CheckOut});
        else if (!same)
            on({Delete, OpenReadOnly, Copy});
        else {
            // This is the one case that shows the Expired button pressed and offers the reverse
            // action; elsewhere the text given to disabledCommands() stays.
            on({Delete, OpenReadOnly, Expire});
            s.pressed.insert(buttonPlace(QLatin1String(ExpireKey)));
            s.expireText = UnExpireText;
        }
    } else if (st == QLatin1String("N")) {
        // Open is granted here just for the same profile without scm. With scm the row has to be
        // checked out first, so CheckOut takes its place. Print stays off in all four cases.
        if (in.scm && same)
            on({Delete, CheckOut});
        else if (in.scm)
            on({Delete, OpenReadOnly, Copy});
        else if (same)
            on({Delete, Open, EditComment});
        else
            on({Delete, OpenReadOnly});
    } else if (st == QLatin1String("C")) {
        // All three flags are needed. With scm and sameProfile set but ownRow clear, the row can
        // be read and printed, not opened or checked in. Delete is off either way.
        if (in.scm && same && in.ownRow)
            on({Open, OpenReadOnly, Print, CheckIn, UndoCheckOut, EditComment, Expire});
        else
            on({OpenReadOnly, Print});
    } else if (st == QLatin1String("M")) {
        // Revisions is granted in this case alone. Without scm, the same profile gets Open,
        // EditComment and Expire in place of CheckOut.
        if (in.scm && same)
            on({Delete, OpenReadOnly, Print, CheckOut, Revisions});
        else if (!same)
            on({Delete, OpenReadOnly, Print, Copy});
        else
            on({Delete, Open, OpenReadOnly, Print, EditComment, Expire});
    }
    on({AllIncludes, LatestIncludes, Help});
    if (in.comment)
        on({ViewComment});
    // One of the two view buttons goes into pressed on each call, never both, although both are
    // enabled.
    s.pressed.insert(buttonPlace(QLatin1String(in.showAll != 0 ? "Latest Includes" : "All Includes")));
    return s;
}

} // namespace qorx::browsers
