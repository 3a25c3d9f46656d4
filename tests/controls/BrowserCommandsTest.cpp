// Which commands each browser offers for a row: every combination of status letter, revision
// control, profile, own row, Rux user, comment, view and profile type against the decision tables
// as the browsers' documentation prints them.

#include "FunctionCommands.h"
#include "MapObjectCommands.h"

#include <gtest/gtest.h>

#include <map>

using namespace qorx::browsers;

namespace {

// Every situation the enablement decides by.
std::vector<CommandInputs> allInputs(const QString& status)
{
    // Seven bits and three profile types give 128 * 3 = 384 entries for one status letter.
    std::vector<CommandInputs> all;
    for (int bits = 0; bits < 128; ++bits)
        for (qint16 profileType : {0, 1, 2}) {
            // Each flag takes its own bit, and a nonzero result counts as true. For example bits =
            // 37 is 32 + 4 + 1: revision control on, own row and showAll 1, with another profile,
            // no Rux user and no comment.
            CommandInputs in;
            in.status = status;
            in.scm = bits & 1;
            in.sameProfile = bits & 2;
            in.ownRow = bits & 4;
            in.ruxUser = bits & 8;
            in.comment = bits & 16;
            in.showAll = (bits & 32) ? 1 : 0;
            // Bit 64 replaces the profile type by -1, a value outside the list. The inner loop
            // then yields the same entry three times, which costs time but changes no result.
            in.profileType = (bits & 64) ? qint16(-1) : profileType;
            all.push_back(in);
        }
    return all;
}

// Spells out a situation for failure messages, since the loops check hundreds of them within one
// test. Each arg() call fills the lowest marker left, so the calls must keep the order of the
// text.
QString describe(const CommandInputs& in)
{
    return QStringLiteral("status '%1' SCM %2 same %3 own %4 Rux %5 comment %6 showAll %7 type %8")
        .arg(in.status)
        .arg(in.scm)
        .arg(in.sameProfile)
        .arg(in.ownRow)
        .arg(in.ruxUser)
        .arg(in.comment)
        .arg(in.showAll)
        .arg(in.profileType);
}

// A cell of the decision table: situations separated by ", ", each "all", "none", "Y=", "Y≠",
// "N=" or "N≠" (revision control on/off, same/other profile), optionally "(own)" or "(Rux)".
bool cellHolds(const QString& cell, const CommandInputs& in)
{
    // This cell text is a condition of its own and must be caught before the split, because its
    // first word "row" would match no situation and the cell would be false.
    if (cell == QLatin1String("row has a comment"))
        return in.comment;
    // The first character tells revision control and the second the profile, for example "N=" for
    // control off in the same profile. The sign ≠ is not ASCII, hence fromUtf8 here and where the
    // cells are read.
    const QString situation = QString(in.scm ? QStringLiteral("Y") : QStringLiteral("N")) +
                              (in.sameProfile ? QStringLiteral("=") : QString::fromUtf8("≠"));
    // One matching item is enough. For "Y= (Rux), N= (Rux)" with control off, the same profile and
    // a Rux user, the situation is "N=": the first item is passed over and the second returns
    // true.
    for (const QString& item : cell.split(QStringLiteral(", "))) {
        const QStringList parts = item.split(QLatin1Char(' '));
        const QString what = parts.value(0);
        if (what == QLatin1String("none"))
            continue;
        if (what != QLatin1String("all") && what != situation)
            continue;
        // A qualifier only narrows an item that already matched, so a failed one moves on to the
        // next item and does not decide the cell.
        if (parts.contains(QStringLiteral("(own)")) && !in.ownRow)
            continue;
        if (parts.contains(QStringLiteral("(Rux)")) && !in.ruxUser)
            continue;
        return true;
    }
    // Reached when no item matched, which is also how "none" comes out as false.
    return false;
}

// One command with its cell for each status: x, n and c serve one letter each, while egmvd is
// shared by the letters E, G, M, V and D. The command text is used only in failure messages; id
// selects what is checked.
struct MapRow
{
    const char* command;
    MapObjectCommands::Command id;
    const char* x;
    const char* n;
    const char* c;
    const char* egmvd;
};

// The decision table of the mapping-object browser.
const MapRow kMapTable[] = {
    {"Open", MapObjectCommands::Open, "none", "N=", "Y= (own)", "N="},
    {"Define M-Script", MapObjectCommands::DefineMScript, "none", "N=", "Y= (own)", "N="},
    {"Open Read Only", MapObjectCommands::OpenReadOnly, "all", "Y≠, N≠", "all", "all"},
    {"Print", MapObjectCommands::Print, "all", "none", "all", "all"},
    {"Delete", MapObjectCommands::Delete, "all (Rux)", "none", "none", "Y= (Rux), N= (Rux)"},
    {"Expire", MapObjectCommands::Expire, "N= (own)", "none", "Y= (own)", "N= (own)"},
    {"Edit Comment", MapObjectCommands::EditComment, "none", "N=", "Y= (own)", "N="},
    {"Copy", MapObjectCommands::Copy, "Y≠, N≠", "Y≠", "none", "Y≠, N≠"},
    {"Check Out", MapObjectCommands::CheckOut, "Y=", "Y=", "none", "Y="},
    {"Check In", MapObjectCommands::CheckIn, "none", "none", "Y= (own)", "none"},
    {"Undo Check Out", MapObjectCommands::UndoCheckOut, "none", "none", "Y= (own)", "none"},
    {"Preview (profile type 1 only)", MapObjectCommands::Preview, "all", "Y≠, N≠", "all", "all"},
    {"Verify", MapObjectCommands::Verify, "none", "none", "Y=", "Y=, N="},
    {"Simulate", MapObjectCommands::Simulate, "none", "none", "Y=", "Y=, N="},
    {"Download (profile type other than 1 only)", MapObjectCommands::Download, "none", "none", "Y=", "Y=, N="},
    {"Revisions", MapObjectCommands::Revisions, "none", "none", "none", "Y="},
    {"All Mapping Objects", MapObjectCommands::AllMappingObjects, "all", "all", "all", "all"},
    {"Only Latest Mapping Objects", MapObjectCommands::OnlyLatestMappingObjects, "all", "all", "all", "all"},
    {"Help", MapObjectCommands::Help, "all", "all", "all", "all"},
    {"View Comment", MapObjectCommands::ViewComment, "row has a comment", "row has a comment", "row has a comment",
     "row has a comment"},
};

// name becomes the suffix of the test name, so it may hold only letters, digits and underscores,
// and it must be unique in its suite. letter is the status, empty when no row has been clicked.
struct LetterCase
{
    const char* name;
    const char* letter;
};

class MapObjectCommandsTest : public ::testing::TestWithParam<LetterCase>
{
};

// Works out the expected state of each command from the table and compares it with what enable()
// returns, in all the situations of one status letter.
TEST_P(MapObjectCommandsTest, EveryCommandFollowsTheDecisionTable)
{
    const QString letter = QString::fromLatin1(GetParam().letter);
    const QString expiredButton = buttonPlace(QStringLiteral("Expired"));
    for (const CommandInputs& in : allInputs(letter)) {
        const CommandState s = MapObjectCommands::enable(in);
        for (const MapRow& row : kMapTable) {
            // Picks the column for the letter. An empty text is contained in any string, so
            // without the isEmpty() test the case of no clicked row would use the egmvd column.
            // For an empty or unknown letter only the commands from ViewComment onward in the enum
            // keep their cell and the others are expected off, so this line depends on the order
            // of that enum.
            const char* cell = letter == QLatin1String("X")   ? row.x
                               : letter == QLatin1String("N") ? row.n
                               : letter == QLatin1String("C") ? row.c
                               : QStringLiteral("EGMVD").contains(letter) && !letter.isEmpty()
                                   ? row.egmvd
                                   : (row.id >= MapObjectCommands::ViewComment ? row.egmvd : "none");
            bool expected = cellHolds(QString::fromUtf8(cell), in);
            // The limits on profile type stand only in the command texts of the table, not in its
            // cells, so they are added here. Type -1 therefore rules out Preview but allows
            // Download.
            if (row.id == MapObjectCommands::Preview)
                expected = expected && in.profileType == 1;
            if (row.id == MapObjectCommands::Download)
                expected = expected && in.profileType != 1;
            // A command can be offered at several places, and all of them must agree with the one
            // expected value.
            for (const QString& place : MapObjectCommands::places(row.id))
                EXPECT_EQ(s.on(place), expected) << row.command << " at " << place.toStdString() << " for "
                                                 << describe(in).toStdString();
        }
        // Un-Expire only for an expired row of one's own in the working profile without SCM.
        const bool unexpire = letter == QLatin1String("X") && !in.scm && in.sameProfile && in.ownRow;
        EXPECT_EQ(s.pressed.contains(expiredButton), unexpire) << describe(in).toStdString();
        // The text follows the same condition as the pressed button, so a row that can be
        // un-expired shows both signs together.
        EXPECT_EQ(s.expireText, unexpire ? QStringLiteral("Un-Expire") : QStringLiteral("Expire"))
            << describe(in).toStdString();
        // The pressed button is that of the view one can switch to, not of the current one: with
        // showAll set it is Only Latest Mapping Objects.
        const QString view = buttonPlace(in.showAll != 0 ? QStringLiteral("Only Latest Mapping Objects")
                                                         : QStringLiteral("All Mapping Objects"));
        // Comparing the whole set also catches a button that is pressed without reason, which the
        // contains() check above cannot see.
        EXPECT_EQ(s.pressed, unexpire ? QSet<QString>({view, expiredButton}) : QSet<QString>({view}))
            << describe(in).toStdString();
        EXPECT_FALSE(s.on(QStringLiteral("mnuPopUp")));
    }
}

// Ten letters with 384 entries each are run. Z stands for a letter that the table does not know,
// and the lambda turns each name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Letters, MapObjectCommandsTest,
                         ::testing::Values(LetterCase{"Expired", "X"}, LetterCase{"NoRules", "N"},
                                           LetterCase{"CheckedOut", "C"}, LetterCase{"Error", "E"},
                                           LetterCase{"Generated", "G"}, LetterCase{"Maintained", "M"},
                                           LetterCase{"Verified", "V"}, LetterCase{"CommentOnly", "D"},
                                           LetterCase{"NoRowClicked", ""}, LetterCase{"Unknown", "Z"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST may share this name because the parameterized suite is registered with the prefix
// Letters.
TEST(MapObjectCommandsTest, EveryPlaceOfTheBrowserBelongsToACommand)
{
    // So that no button, entry or popup item is left out of the enablement.
    QSet<QString> covered;
    for (const MapRow& row : kMapTable)
        for (const QString& place : MapObjectCommands::places(row.id))
            covered.insert(place);
    // Only the keys of the designed state matter here, not whether a place is on or off. A place
    // added to the browser without a command in the table fails below.
    CommandState designed = designedCommands(MapObjectCommands::definition());
    for (auto it = designed.enabled.cbegin(); it != designed.enabled.cend(); ++it)
        if (it.key() != QLatin1String("mnuPopUp")) {
            EXPECT_TRUE(covered.contains(it.key())) << it.key().toStdString();
        }
    // The designed text has the ampersand of its shortcut key, whereas the text set by enable() in
    // the test above has none.
    EXPECT_EQ(designed.expireText, QStringLiteral("E&xpire"));
}

// --- the function browser ------------------------------------------------------------------------

const std::map<QString, FunctionCommands::Command>& functionCommands()
{
    // These names are compared as text with the command lists in kFunctionTable and the names
    // inserted in the test, so the spelling must be the same in all three.
    static const std::map<QString, FunctionCommands::Command> names = {
        {QStringLiteral("New"), FunctionCommands::New},
        {QStringLiteral("Open"), FunctionCommands::Open},
        {QStringLiteral("Open Read Only"), FunctionCommands::OpenReadOnly},
        {QStringLiteral("Print"), FunctionCommands::Print},
        {QStringLiteral("Delete"), FunctionCommands::Delete},
        {QStringLiteral("Expire"), FunctionCommands::Expire},
        {QStringLiteral("Edit Comment"), FunctionCommands::EditComment},
        {QStringLiteral("Revisions"), FunctionCommands::Revisions},
        {QStringLiteral("View Comment"), FunctionCommands::ViewComment},
        {QStringLiteral("All Includes"), FunctionCommands::AllIncludes},
        {QStringLiteral("Latest Includes"), FunctionCommands::LatestIncludes},
        {QStringLiteral("Copy"), FunctionCommands::Copy},
        {QStringLiteral("Check Out"), FunctionCommands::CheckOut},
        {QStringLiteral("Check In"), FunctionCommands::CheckIn},
        {QStringLiteral("Undo Check Out"), FunctionCommands::UndoCheckOut},
        {QStringLiteral("Help"), FunctionCommands::Help},
    };
    return names;
}

// Unlike the table above, a row here lists all the commands that one status and condition switch
// on, beyond those offered in any case.
struct FunctionRow
{
    const char* status;
    const char* condition;
    const char* commands;
    bool pressed; // "Expired" button pressed, text "Un-Expire"
};

// The status table of the function browser, tried from the top within a status.
const FunctionRow kFunctionTable[] = {
    {"X", "revision control on, same profile", "Delete, Open Read Only, Check Out", false},
    {"X", "other profile", "Delete, Open Read Only, Copy", false},
    {"X", "revision control off, same profile", "Delete, Open Read Only, Expire", true},
    {"N", "revision control on, same profile", "Delete, Check Out", false},
    {"N", "revision control on, other profile", "Delete, Open Read Only, Copy", false},
    {"N", "revision control off, same profile", "Delete, Open, Edit Comment", false},
    {"N", "revision control off, other profile", "Delete, Open Read Only", false},
    {"C", "revision control on, same profile, own row",
     "Open, Open Read Only, Print, Check In, Undo Check Out, Edit Comment, Expire", false},
    {"C", "any other case", "Open Read Only, Print", false},
    {"M", "revision control on, same profile", "Delete, Open Read Only, Print, Check Out, Revisions", false},
    {"M", "other profile", "Delete, Open Read Only, Print, Copy", false},
    {"M", "revision control off, same profile", "Delete, Open, Open Read Only, Print, Edit Comment, Expire", false},
};

// Looks for each known phrase in the text and fails on the first that does not hold, so the
// phrases of a condition are joined by "and". "revision control on, same profile, own row" fails
// for a row of another user, and the search then goes on to "any other case".
bool conditionHolds(const QString& condition, const CommandInputs& in)
{
    // This holds without any test, so its row must stay the last one of its status.
    if (condition == QLatin1String("any other case"))
        return true;
    if (condition.contains(QStringLiteral("revision control on")) && !in.scm)
        return false;
    if (condition.contains(QStringLiteral("revision control off")) && in.scm)
        return false;
    if (condition.contains(QStringLiteral("same profile")) && !in.sameProfile)
        return false;
    if (condition.contains(QStringLiteral("other profile")) && in.sameProfile)
        return false;
    if (condition.contains(QStringLiteral("own row")) && !in.ownRow)
        return false;
    return true;
}

class FunctionCommandsTest : public ::testing::TestWithParam<LetterCase>
{
};

// Collects the names of the commands that should be on, then checks all commands against that set,
// so that one switched on wrongly fails as well.
TEST_P(FunctionCommandsTest, EveryCommandFollowsTheStatusTable)
{
    const QString letter = QString::fromLatin1(GetParam().letter);
    const QString expiredButton = buttonPlace(QStringLiteral("Expired"));
    for (const CommandInputs& in : allInputs(letter)) {
        // These four are offered whatever the status, even when no row has been clicked.
        QSet<QString> expected = {QStringLiteral("New"), QStringLiteral("All Includes"), QStringLiteral("Latest Includes"),
                                  QStringLiteral("Help")};
        if (in.comment)
            expected.insert(QStringLiteral("View Comment"));
        bool pressed = false;
        // The first row that fits decides and the break ends the search; without it a checked-out
        // row of one's own would also collect the commands of "any other case". An empty letter
        // and E fit no row, so they keep only the commands inserted above.
        for (const FunctionRow& row : kFunctionTable)
            if (QLatin1String(row.status) == letter && conditionHolds(QString::fromLatin1(row.condition), in)) {
                for (const QString& c : QString::fromLatin1(row.commands).split(QStringLiteral(", ")))
                    expected.insert(c);
                pressed = row.pressed;
                break;
            }
        const CommandState s = FunctionCommands::enable(in);
        for (const auto& [name, id] : functionCommands())
            for (const QString& place : FunctionCommands::places(id))
                EXPECT_EQ(s.on(place), expected.contains(name))
                    << name.toStdString() << " at " << place.toStdString() << " for " << describe(in).toStdString();
        const QString view =
            buttonPlace(in.showAll != 0 ? QStringLiteral("Latest Includes") : QStringLiteral("All Includes"));
        // Here the Expired button does not depend on whose row it is: status X without revision
        // control in the same profile is enough, whereas the mapping-object browser also asks for
        // one's own row.
        EXPECT_EQ(s.pressed, pressed ? QSet<QString>({view, expiredButton}) : QSet<QString>({view}))
            << describe(in).toStdString();
        EXPECT_EQ(s.expireText, pressed ? QStringLiteral("Un-Expire") : QStringLiteral("Expire"));
        EXPECT_FALSE(s.on(QStringLiteral("mnuPopUp")));
        EXPECT_TRUE(s.on(QStringLiteral("mnuNew"))) << "the popup's New stays as designed";
    }
}

// The six letters include the empty one and E, for which the table has no row.
INSTANTIATE_TEST_SUITE_P(Letters, FunctionCommandsTest,
                         ::testing::Values(LetterCase{"Expired", "X"}, LetterCase{"Empty", "N"},
                                           LetterCase{"CheckedOut", "C"}, LetterCase{"Maintained", "M"},
                                           LetterCase{"NoRowClicked", ""}, LetterCase{"Error", "E"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Makes the same check of completeness for the function browser, with two keys exempt, mnuPopUp
// and ToolbarMenu:Specific:, which no command has to claim.
TEST(FunctionCommandsTest, EveryPlaceOfTheBrowserBelongsToACommand)
{
    QSet<QString> covered;
    for (const auto& [name, id] : functionCommands())
        for (const QString& place : FunctionCommands::places(id))
            covered.insert(place);
    const CommandState designed = designedCommands(FunctionCommands::definition());
    for (auto it = designed.enabled.cbegin(); it != designed.enabled.cend(); ++it)
        if (it.key() != QLatin1String("mnuPopUp") && it.key() != QLatin1String("ToolbarMenu:Specific:")) {
            EXPECT_TRUE(covered.contains(it.key())) << it.key().toStdString();
        }
}

} // namespace
