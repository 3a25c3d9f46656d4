// The browsers' logic without widgets: the record string, the fill, the search, the row click, the
// double click, keys and mouse, the sort, and the events of every button, entry and popup item.

#include "BrowserHarness.h"

#include "QorxError.h"

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::browsers;
using controls::PromptAnswer;
using controls::PromptButtons;
using controls::PromptIcon;
using test::BrowserHarness;
using test::functionRecord;
using test::objectRecord;

namespace {

// objectRecord takes the version after the M-script flag, so a test that sets the release, related
// or base argument has to pass the version too. This is the same text as that parameter's default,
// so passing it changes nothing else in the record.
const QString V = QStringLiteral("V100");

// Reduces a command state to the sorted names of the places that are on, so one comparison also
// catches a place that is on by mistake. Expected lists must be written in the same order: the
// sort is case-sensitive, so "ToolBarImage" comes before "ToolbarMenu" because "B" sorts before
// "b".
QStringList enabledPlaces(const CommandState& s)
{
    QStringList on;
    for (auto it = s.enabled.cbegin(); it != s.enabled.cend(); ++it)
        if (it.value())
            on << it.key();
    on.sort();
    return on;
}

// --- the record string and the fill --------------------------------------------------------------

TEST(BrowserFillTest, BlankFillKeepsTheRowsAndOffersOnlyHelp)
{
    // The fill already selects and clicks its first row, so `before` holds tcibd001 without any
    // click in the test.
    BrowserHarness h(ListKind::MappingObjects);
    h.fill({objectRecord("M", "tcibd001"), objectRecord("M", "tdsls400")});
    const SelectedRow before = h.presenter->selected();
    // Two spaces contain no separator, so this counts as "no record string given" and leaves the
    // list alone. A string such as "^ ^" is different: it is a list whose records are all blank,
    // and it empties the browser.
    h.presenter->populate(QStringLiteral("  "), {}, {}, {}, {}, 0);
    EXPECT_EQ(h.presenter->rows().size(), 2u);
    EXPECT_EQ(enabledPlaces(h.presenter->commands()), QStringList{QStringLiteral("ToolBarImage:Help")});
    EXPECT_EQ(h.presenter->selected().object, before.object);

    // The function browser keeps New on as well, both as toolbar button and as File entry, since a
    // new function needs no selected row.
    BrowserHarness f(ListKind::Functions);
    f.fill({functionRecord("M", "calc.price")});
    f.presenter->populate(QString(), {}, {}, {}, {}, 0);
    EXPECT_EQ(f.presenter->rows().size(), 1u);
    EXPECT_EQ(enabledPlaces(f.presenter->commands()),
              (QStringList{QStringLiteral("ToolBarImage:Help"), QStringLiteral("ToolBarImage:New"),
                           QStringLiteral("ToolbarMenu:File:New")}));
}

// The caret separates records, so this string splits into five pieces: the first record, a space,
// an empty piece, the second record and an empty piece after the last caret. The three blank ones
// give no row and no error, although a record with too few fields is an error. The rows stay in
// record order, with tdsls400 before tcibd001, because a fill does not sort.
TEST(BrowserFillTest, BlankRecordsAreSkippedAndEveryOtherRecordIsARowInOrder)
{
    BrowserHarness h(ListKind::MappingObjects);
    h.presenter->populate(objectRecord("M", "tdsls400") + QStringLiteral("^ ^^") + objectRecord("E", "tcibd001") +
                              QStringLiteral("^"),
                          {}, {}, {}, {}, 0);
    EXPECT_EQ(h.column(1), (QStringList{QStringLiteral("tdsls400"), QStringLiteral("tcibd001")}));
    EXPECT_EQ(h.column(0), (QStringList{QStringLiteral("Maintained"), QStringLiteral("Error")}));
}

TEST(BrowserFillTest, ObjectRowCarriesItsKeyColumnsIconsAndTooltips)
{
    // The three records differ in letter, M-script flag and comment field, so one fill covers the
    // caption, icon and comment rules together. The first has the flag "1", which turns the letter
    // v into "M-Verified" instead of a plain caption.
    BrowserHarness h(ListKind::MappingObjects);
    h.fill({objectRecord("v", "tdsls401", "12", "jdoe", "Y", "1", V, "01", "tdsls400,tdsls401", "tdsls400"),
            objectRecord("n", "tcibd001", "12", "jdoe", " Y"), objectRecord("D", "tcibd002", "12", "jdoe", "y")});
    const BrowserRow& r = h.presenter->rows()[0];
    // The key is profile, version, release, customer and object run together without separators:
    // 12, V100, 01, C001 and tdsls401. Search, positionOf and the duplicate check work with this
    // form, while the VRC column shows the same values as 12[V100-01-C001].
    EXPECT_EQ(r.key, QStringLiteral("12V10001C001tdsls401"));
    EXPECT_EQ(r.columns, (QStringList{QStringLiteral("M-Verified"), QStringLiteral("tdsls401"),
                                      QStringLiteral("12[V100-01-C001]"), QStringLiteral("jdoe"),
                                      QStringLiteral("1/2/2027 9:00:00 AM"), QStringLiteral("Yes"),
                                      QStringLiteral("tdsls400,tdsls401"), QStringLiteral("tdsls400")}));
    EXPECT_EQ(r.icon, 11);
    // The comment column index is set when the row has a comment and is -1 when it has none, as
    // the third row shows.
    EXPECT_EQ(r.commentColumn, 5);
    EXPECT_EQ(r.toolTips[6], QStringLiteral("tdsls400,tdsls401"));
    EXPECT_EQ(r.toolTips[7], QStringLiteral("tdsls400"));
    // Lower-case letters, and only an exact "Y" shows the comment.
    EXPECT_EQ(h.column(0), (QStringList{QStringLiteral("M-Verified"), QStringLiteral("No-Rules"),
                                        QStringLiteral("Comment-Only")}));
    // " Y" and "y" both leave the cell empty: the comment field is neither trimmed nor changed in
    // case before it is compared, unlike the status letter, which is accepted in either case.
    EXPECT_EQ(h.column(5), (QStringList{QStringLiteral("Yes"), QString(), QString()}));
    EXPECT_EQ(h.presenter->rows()[1].icon, 6);
    EXPECT_EQ(h.presenter->rows()[2].icon, 2);
    EXPECT_EQ(h.presenter->rows()[2].commentColumn, -1);
}

TEST(BrowserFillTest, FunctionRowCarriesItsKeyColumnsAndSelection)
{
    // The string is written out by hand because functionRecord leaves the second user field empty
    // and gives each record the same date. A function record has eleven fields, with the status
    // letter tenth and the comment flag last.
    BrowserHarness h(ListKind::Functions);
    h.presenter->populate(QStringLiteral("12|V100|01|C001|myfunc|a description|u1|a date|u2|M|Y^12|V100|01|C001|"
                                         "other|d|u1|a date||c| Y"),
                          {}, {}, {}, {}, 0);
    const BrowserRow& r = h.presenter->rows()[0];
    EXPECT_EQ(r.key, QStringLiteral("12V10001C001myfunc"));
    EXPECT_EQ(r.columns, (QStringList{QStringLiteral("Maintained"), QStringLiteral("myfunc"),
                                      QStringLiteral("a description"), QStringLiteral("12[V100-01-C001]"),
                                      QStringLiteral("u1"), QStringLiteral("a date"), QStringLiteral("u2"),
                                      QStringLiteral("Yes")}));
    EXPECT_EQ(r.icon, 2);
    // A lower-case c is accepted here too. The function browser's caption has a space before the
    // hyphen, which the mapping-object browser's "Checked-Out" does not have, so the two texts are
    // not interchangeable.
    EXPECT_EQ(h.presenter->rows()[1].columns[0], QStringLiteral("Checked -Out"));
    EXPECT_EQ(h.presenter->rows()[1].icon, 7);
    // A function row without a comment says "No", where a mapping-object row leaves the cell
    // empty. The value tested is " Y", so the exact match applies in this browser as well.
    EXPECT_EQ(h.presenter->rows()[1].columns[7], QStringLiteral("No"));
    // No click is needed before reading the selection: the fill clicked row 0. The profile arrives
    // as a number and the other values as the record's text.
    const SelectedRow& s = h.presenter->selected();
    EXPECT_EQ(s.profile, 12);
    EXPECT_EQ(s.version, QStringLiteral("V100"));
    EXPECT_EQ(s.release, QStringLiteral("01"));
    EXPECT_EQ(s.customer, QStringLiteral("C001"));
    EXPECT_EQ(s.object, QStringLiteral("myfunc"));
    EXPECT_EQ(s.status, QStringLiteral("M"));
    EXPECT_EQ(s.user, QStringLiteral("u1"));
}

// A letter outside the table, or an M-script with a letter that has no M-script caption, must not
// borrow the previous row's caption: that offered the previous object's commands.
TEST(BrowserFillTest, UnknownLetterGetsNoCaptionAndOnlyTheAlwaysOnCommands)
{
    // Row 0 is a normal checked-out object. Row 1 has a known letter but an M-script flag of 1 for
    // which there is no caption, row 2 has an unknown letter, and row 3 has a known letter with
    // the flag 2. The last three must all end up without a caption.
    BrowserHarness h(ListKind::MappingObjects);
    h.fill({objectRecord("C", "tcibd001", "12", "u1"), objectRecord("D", "tdsls400", "12", "u1", {}, "1"),
            objectRecord("Q", "tdsls401"), objectRecord("M", "tdsls402", "12", "u1", {}, "2")});
    // User, profile and revision control are set to match row 0, so that Check In is on for it.
    // Without that, the later rows would show nothing about commands carried over from the row
    // before.
    h.presenter->loggedInUser = QStringLiteral("u1");
    h.presenter->workingProfile = 12;
    h.presenter->setScm(QStringLiteral("Y"));
    EXPECT_EQ(h.column(0), (QStringList{QStringLiteral("Checked-Out"), QString(), QString(), QString()}));
    EXPECT_EQ(h.presenter->rows()[1].icon, 0);
    h.presenter->rowClicked(0);
    EXPECT_TRUE(h.presenter->commands().on(QStringLiteral("MnuCheckIn")));
    // Row 0 was clicked just before, so its status and commands are what row 1 would inherit. The
    // selected status must become empty instead of staying "C", and the places left on are the
    // ones that do not depend on a row.
    for (int row : {1, 2, 3}) {
        h.presenter->rowClicked(row);
        EXPECT_EQ(h.presenter->selected().status, QString());
        EXPECT_EQ(enabledPlaces(h.presenter->commands()),
                  (QStringList{QStringLiteral("ToolBarImage:All Mapping Objects"), QStringLiteral("ToolBarImage:Help"),
                               QStringLiteral("ToolBarImage:Only Latest Mapping Objects"),
                               QStringLiteral("ToolBarMenu:View:All Map Objects"),
                               QStringLiteral("ToolBarMenu:View:Latest Map Object")}))
            << row;
    }
}

// One malformed record and the error number that populate must throw for it. `name` becomes the
// test's suffix, so it may hold only letters and digits.
struct BadRecordCase
{
    const char* name;
    ListKind kind;
    const char* record;
    long number;
};

class BadRecordTest : public ::testing::TestWithParam<BadRecordCase>
{
};

// The fill ends at the bad record with the error the host can act on; the rows before it stay,
// and no command is left on to act on a list that could not be filled.
TEST_P(BadRecordTest, FillStopsWithTheErrorKeepsTheRowsBeforeAndDisablesTheCommands)
{
    // The bad record stands between two good ones. The good one before it shows that earlier rows
    // are kept, and the one after it shows that the fill really stops, because skipping the bad
    // record would leave two rows.
    const BadRecordCase& c = GetParam();
    BrowserHarness h(c.kind);
    const bool objects = c.kind == ListKind::MappingObjects;
    const QString good = objects ? objectRecord("M", "tcibd001") : functionRecord("M", "calc.price");
    // A normal fill comes first so that there are enabled commands and a current row to lose. Its
    // row is replaced by the second fill, which is why the count below is 1 and not 2.
    h.fill({good});
    const CommandState before = h.presenter->commands();
    try {
        // Unlike errors from an event handler, which the presenter shows in a prompt, an error in
        // the records leaves populate as an exception, so the caller has to catch it.
        h.presenter->populate(good + QLatin1Char('^') + QString::fromLatin1(c.record) + QLatin1Char('^') +
                                  (objects ? objectRecord("M", "tdsls400") : functionRecord("M", "other")),
                              {}, {}, {}, {}, 0);
        FAIL() << "no error";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), c.number) << e.description().toStdString();
        EXPECT_FALSE(e.description().isEmpty());
    }
    EXPECT_EQ(h.presenter->rows().size(), 1u);
    // The surface must have been told about the kept row too; otherwise the painted list and
    // rows() would disagree after the exception.
    EXPECT_EQ(h.surface.rowsShown, 1);
    EXPECT_EQ(h.presenter->current(), -1);
    EXPECT_NE(h.presenter->commands(), before);
    // Here even Help is off, which a blank fill leaves on. The loop walks the whole map, so a
    // place added later is covered without a change to the test.
    for (auto it = h.presenter->commands().enabled.cbegin(); it != h.presenter->commands().enabled.cend(); ++it)
        EXPECT_FALSE(it.value()) << it.key().toStdString();
}

// The numbers group by cause: 9 for too few fields, 13 for text that is not a whole number, 6 for
// a profile outside the signed 16-bit range and 35602 for a key already in the list. A trailing
// bar counts: "...|Y||0" has thirteen fields, "...|Y||0|" has the fourteen needed. The duplicates
// carry another status letter than the good record, which does not help, as the letter is not part
// of the key. The last profile would not fit 64 bits either and must still give 6, not 13.
INSTANTIATE_TEST_SUITE_P(
    Records, BadRecordTest,
    ::testing::Values(
        BadRecordCase{"ObjectWithThirteenFields", ListKind::MappingObjects, "M|12|V100|01|C001|td|sls|401|u|d|Y||0", 9},
        BadRecordCase{"FunctionWithTenFields", ListKind::Functions, "12|V100|01|C001|f|d|u|date|u2|M", 9},
        BadRecordCase{"MScriptFlagNoNumber", ListKind::MappingObjects, "M|12|V100|01|C001|td|sls|401|u|d|Y||x|", 13},
        BadRecordCase{"MScriptFlagEmpty", ListKind::MappingObjects, "M|12|V100|01|C001|td|sls|401|u|d|Y|||", 13},
        BadRecordCase{"DuplicateObjectKey", ListKind::MappingObjects, "E|12|V100|01|C001|tc|ibd|001|u|d|Y||0|", 35602},
        BadRecordCase{"DuplicateFunctionKey", ListKind::Functions, "12|V100|01|C001|calc.price|d|u|date|u2|X|", 35602},
        BadRecordCase{"ProfileNoNumber", ListKind::MappingObjects, "M|1x|V100|01|C001|td|sls|401|u|d|Y||0|", 13},
        BadRecordCase{"ProfileNotWhole", ListKind::Functions, "1.5|V100|01|C001|f|d|u|date|u2|M|", 13},
        BadRecordCase{"ProfileAbove16Bits", ListKind::MappingObjects, "M|32768|V100|01|C001|td|sls|401|u|d|Y||0|", 6},
        BadRecordCase{"ProfileFarBelow16Bits", ListKind::Functions,
                      "-99999999999999999999999|V100|01|C001|f|d|u|date|u2|M|", 6}),
    [](const auto& info) { return std::string(info.param.name); });

// The 40000 carets put 40000 empty pieces before the record, so it is piece 40001. A 16-bit piece
// counter would overflow at 32768 and never reach it.
TEST(BrowserFillTest, RecordStringOfMoreThan32767PiecesFills)
{
    BrowserHarness h(ListKind::MappingObjects);
    h.presenter->populate(QString(40000, QLatin1Char('^')) + objectRecord("M", "tcibd001"), {}, {}, {}, {}, 0);
    EXPECT_EQ(h.presenter->rows().size(), 1u);
    EXPECT_EQ(h.presenter->current(), 0);
}

// A fill whose records are all blank, and a search on an empty list, select nothing and raise no
// index error.
TEST(BrowserFillTest, FillWithoutRowsAndSearchOfAnEmptyListSelectNothing)
{
    // The first fill gives the list a row and a selection, so the next one has to clear both
    // rather than start from an empty state.
    BrowserHarness h(ListKind::MappingObjects);
    h.fill({objectRecord("M", "tcibd001")});
    EXPECT_NO_THROW(h.presenter->populate(QStringLiteral("^ ^"), {}, {}, {}, {}, 0));
    EXPECT_TRUE(h.presenter->rows().empty());
    EXPECT_EQ(h.presenter->current(), -1);
    // With no rows left, no place is on at all, not even Help.
    EXPECT_EQ(enabledPlaces(h.presenter->commands()), QStringList());
    // A search that fails normally falls back to clicking the first row. Here there is none, so it
    // must return false without touching row 0.
    EXPECT_FALSE(h.presenter->search(QStringLiteral("tcibd001"), {}, {}, {}, 0));
    // The same fallback reached through a fill that names an object and part of its key: current
    // must stay at -1.
    EXPECT_NO_THROW(h.presenter->populate(QStringLiteral(" ^"), QStringLiteral("tcibd001"), V, {}, {}, 12));
    EXPECT_EQ(h.presenter->current(), -1);
}

// The three counts sit at the edge and well beyond it: 45 rows give no yield, 46 give one, and 120
// still give one, so the yield is not repeated for each block of 46. During a yield the host can
// run other events, so moving or repeating it changes what those events see.
TEST(BrowserFillTest, FillYieldsExactlyOnceAfterTheFortySixthRow)
{
    for (int count : {45, 46, 120}) {
        BrowserHarness h(ListKind::Functions);
        QStringList records;
        for (int i = 0; i < count; ++i)
            records << functionRecord("M", QStringLiteral("f%1").arg(i));
        const int before = h.presenter->yieldCount();
        h.fill(records);
        EXPECT_EQ(h.presenter->yieldCount() - before, count > 45 ? 1 : 0) << count;
        // rowsAtYield holds the number of rows the surface had been told about when the yield
        // came. The value 46 means that those rows were announced first, so they can be painted
        // while the rest of a long fill is still running.
        EXPECT_EQ(h.surface.rowsAtYield, count > 45 ? std::vector<int>{46} : std::vector<int>{}) << count;
        EXPECT_EQ(h.surface.rowsShown, count);
    }
}

// --- search --------------------------------------------------------------------------------------

TEST(BrowserSearchTest, SearchByNameKeyAndLegacyNameSelectsAndClicksTheRow)
{
    // With this profile type the name column drops the first five characters, so zqtblORDERS is
    // shown as ORDERS. It is set before the fill, because the fill builds the column texts.
    BrowserHarness h(ListKind::MappingObjects);
    h.presenter->profileType = 2;
    h.fill({objectRecord("M", "zqtblORDERS"), objectRecord("V", "zqtblCUSTOMER"),
            objectRecord("E", "zqtblCUSTOMER", "7")});
    EXPECT_EQ(h.column(1), (QStringList{QStringLiteral("ORDERS"), QStringLiteral("CUSTOMER"), QStringLiteral("CUSTOMER")}));
    // The search text is trimmed and still matches by the full name, although the column shows the
    // short one. With no version and profile 0 the name alone decides, so the first of the two
    // CUSTOMER rows wins, which is the one with status V.
    EXPECT_TRUE(h.presenter->search(QStringLiteral(" zqtblCUSTOMER "), {}, {}, {}, 0));
    EXPECT_EQ(h.presenter->current(), 1);
    EXPECT_EQ(h.presenter->selected().object, QStringLiteral("zqtblCUSTOMER"));
    EXPECT_EQ(h.presenter->selected().status, QStringLiteral("V"));
    // By key: the profile picks the second CUSTOMER row.
    EXPECT_TRUE(h.presenter->search(QStringLiteral("zqtblCUSTOMER"), V, QStringLiteral("01"), QStringLiteral("C001"), 7));
    EXPECT_EQ(h.presenter->current(), 2);
    EXPECT_EQ(h.presenter->selected().profile, 7);
    // Not found: the first row, clicked.
    EXPECT_FALSE(h.presenter->search(QStringLiteral("zqtblNOTHERE"), {}, {}, {}, 0));
    EXPECT_EQ(h.presenter->current(), 0);
    EXPECT_EQ(h.presenter->selected().object, QStringLiteral("zqtblORDERS"));
}

TEST(BrowserSearchTest, FillSelectsTheNamedRowOrTheFirst)
{
    BrowserHarness h(ListKind::Functions);
    // Two rows share the name myfunc and differ in profile, so their keys differ and the fill
    // accepts both.
    const QStringList records = {functionRecord("M", "a.one"), functionRecord("M", "myfunc"),
                                 functionRecord("M", "myfunc", "13")};
    h.fill(records);
    EXPECT_EQ(h.presenter->current(), 0);
    h.fill(records, QStringLiteral("myfunc"));
    EXPECT_EQ(h.presenter->current(), 1);
    // The first equal row in the present order: after a descending sort on the profile column.
    h.presenter->columnClicked(3);
    h.presenter->columnClicked(3);
    EXPECT_TRUE(h.presenter->search(QStringLiteral("myfunc"), {}, {}, {}, 0));
    EXPECT_EQ(h.presenter->selected().profile, 13);
}

// --- the row click -------------------------------------------------------------------------------

TEST(BrowserRowClickTest, ClickedRowTurnsBoldAndTheOneBeforeNormal)
{
    BrowserHarness h(ListKind::MappingObjects);
    // Row 1 fills the optional fields as well, so that the click can be checked for carrying over
    // the M-script flag, comment, related and base values. Row 0 is bold already, from the click
    // made by the fill.
    h.fill({objectRecord("M", "tcibd001"), objectRecord("V", "tdsls400", "12", "jdoe", "Y", "1", V, "01", "rel", "base")});
    EXPECT_TRUE(h.presenter->rows()[0].bold);
    h.presenter->rowClicked(1);
    EXPECT_FALSE(h.presenter->rows()[0].bold);
    EXPECT_TRUE(h.presenter->rows()[1].bold);
    // The bold row is remembered by key and not by position, so it can still be found after a sort
    // has moved it.
    EXPECT_EQ(h.presenter->boldKey(), h.presenter->rows()[1].key);
    const SelectedRow& s = h.presenter->selected();
    EXPECT_EQ(s.object, QStringLiteral("tdsls400"));
    EXPECT_EQ(s.status, QStringLiteral("V"));
    EXPECT_TRUE(s.mscript);
    EXPECT_TRUE(s.comment);
    EXPECT_EQ(s.user, QStringLiteral("jdoe"));
    EXPECT_EQ(s.related, QStringLiteral("rel"));
    EXPECT_EQ(s.base, QStringLiteral("base"));
}

// The selected values come from the record: a "-" in the version or release once shifted them
// into the wrong fields, and the host acted on another object.
TEST(BrowserRowClickTest, VersionAndReleaseWithHyphensAreSelectedWhole)
{
    BrowserHarness h(ListKind::MappingObjects);
    // Splitting the shown text 12[V-1-0-1-C001] at the hyphens would give version "V", release "1"
    // and customer "0". The record also has spaces around the profile and after the version, which
    // must be trimmed away.
    h.fill({objectRecord("M", "tcibd001", " 12 ", "u1", {}, "0", QStringLiteral("V-1 "), QStringLiteral("0-1"))});
    const SelectedRow& s = h.presenter->selected();
    EXPECT_EQ(s.profile, 12);
    EXPECT_EQ(s.version, QStringLiteral("V-1"));
    EXPECT_EQ(s.release, QStringLiteral("0-1"));
    EXPECT_EQ(s.customer, QStringLiteral("C001"));
}

// The flag is taken over before the name is checked, and the rest of the click is then skipped.
// The selection therefore still describes row 0, status and bold included, while the flag comes
// from row 1. The single surface call shows that the current position moves but neither the row
// texts nor the commands are refreshed.
TEST(BrowserRowClickTest, RowWithoutANameChangesOnlyTheMScriptFlag)
{
    BrowserHarness h(ListKind::MappingObjects);
    h.fill({objectRecord("M", "tdsls400", "12", "u1", {}, "1"), objectRecord("E", QString())});
    EXPECT_TRUE(h.presenter->selected().mscript);
    const QStringList before = h.surface.calls;
    h.presenter->rowClicked(1);
    EXPECT_FALSE(h.presenter->selected().mscript);
    EXPECT_EQ(h.presenter->selected().object, QStringLiteral("tdsls400"));
    EXPECT_EQ(h.presenter->selected().status, QStringLiteral("M"));
    EXPECT_TRUE(h.presenter->rows()[0].bold);
    EXPECT_EQ(h.surface.calls.mid(before.size()), QStringList{QStringLiteral("current 1")});
}

TEST(BrowserRowClickTest, RightPressShowsThePopupAfterTheCommandsOfTheNewRow)
{
    BrowserHarness h(ListKind::MappingObjects);
    // With the working profile equal to the row's and revision control at its default of N, an
    // object with status N can be edited, so MnuOpen is on and raises EditMappingObject.
    h.presenter->workingProfile = 12;
    h.fill({objectRecord("M", "tcibd001"), objectRecord("N", "tdsls400")});
    h.surface.calls.clear();
    h.surface.popupChoices = {QStringLiteral("MnuOpen")};
    // The press comes before the click and marks the popup as due; button 2 is the right one.
    // rowClicked then updates the commands first, so the popup shows the entries of the row just
    // clicked and not those of the row before.
    h.presenter->mouseDown(2);
    h.presenter->rowClicked(1);
    EXPECT_EQ(h.surface.calls.mid(h.surface.calls.size() - 2),
              (QStringList{QStringLiteral("commands"), QStringLiteral("popup")}));
    EXPECT_EQ(h.takeEvents(), QStringList{QStringLiteral("EditMappingObject")});
    // A left press: no popup.
    h.surface.calls.clear();
    h.presenter->mouseDown(1);
    h.presenter->rowClicked(0);
    EXPECT_FALSE(h.surface.calls.contains(QStringLiteral("popup")));
}

TEST(BrowserRowClickTest, EscapeThenAFillShowsThePopupAndTheContextKeyShowsItCentred)
{
    BrowserHarness h(ListKind::Functions);
    // Escape comes while the list is still empty. The popup it makes due is shown by the row click
    // that the following fill performs.
    h.presenter->keyDown(browserKeyOf(controls::keys::Escape));
    h.fill({functionRecord("M", "calc.price")});
    EXPECT_TRUE(h.surface.calls.contains(QStringLiteral("popup")));
    h.surface.calls.clear();
    // The context key does not wait for a row click: the centred popup is the only surface call,
    // so the selection and commands stay as they are.
    h.presenter->keyDown(browserKeyOf(controls::keys::Apps));
    EXPECT_EQ(h.surface.calls, QStringList{QStringLiteral("popup centred")});
}

// A menu opens only when the user asks for it: a due popup is shown once, and a press that reached
// no row leaves none due for the host's next fill.
TEST(BrowserRowClickTest, APopupIsShownOnceAndOnlyForThePressOrKeyThatMadeItDue)
{
    BrowserHarness h(ListKind::MappingObjects);
    h.fill({objectRecord("M", "tcibd001")});
    h.presenter->keyDown(browserKeyOf(controls::keys::Escape));
    h.surface.calls.clear();
    h.fill({objectRecord("M", "tcibd001")});
    // The count compares whole strings, so a centred popup would not be counted as this one.
    EXPECT_EQ(h.surface.calls.count(QStringLiteral("popup")), 1);
    h.surface.calls.clear();
    h.fill({objectRecord("M", "tcibd001")});
    EXPECT_FALSE(h.surface.calls.contains(QStringLiteral("popup")));

    // The press is ended without a rowClicked, as when the user presses below the last row.
    // mousePressDone has to withdraw the due popup, or the click inside the next fill would show
    // it.
    h.presenter->mouseDown(2);
    h.presenter->mousePressDone();
    h.fill({objectRecord("M", "tcibd001")});
    EXPECT_FALSE(h.surface.calls.contains(QStringLiteral("popup")));
}

// A popup command the host answers with a fill: the fill completes before the click stores its
// bold row key, and nothing refers to the rows the fill replaced.
TEST(BrowserRowClickTest, FillFromAPopupCommandCompletesFirst)
{
    BrowserHarness h(ListKind::MappingObjects);
    h.presenter->setScm(QStringLiteral("N"));
    h.presenter->workingProfile = 12;
    h.fill({objectRecord("M", "tcibd001"), objectRecord("M", "tdsls400")});
    h.onEvent = [&h](const QString&) {
        h.onEvent = nullptr;
        h.fill({objectRecord("M", "tdsls400")});
    };
    h.surface.popupChoices = {QStringLiteral("mnuReadOnly")};
    // The order is: press, click on row 0, popup, event, and the host's fill inside that event.
    // When the event returns, the click goes on although its row no longer exists.
    h.presenter->mouseDown(2);
    h.presenter->rowClicked(0);
    EXPECT_EQ(h.takeEvents(), QStringList{QStringLiteral("ViewMappingObject")});
    EXPECT_EQ(h.presenter->rows().size(), 1u);
    // The key belongs to the clicked row, which the nested fill has removed: only tdsls400 is left
    // in the list. boldKey() can therefore name a row that rows() does not contain, and code that
    // looks it up has to allow for that.
    EXPECT_EQ(h.presenter->boldKey(), QStringLiteral("12V10001C001tcibd001"));
}

TEST(BrowserRowClickTest, LosingTheFocusBoldsTheSelectedRow)
{
    BrowserHarness h(ListKind::MappingObjects);
    // There is no row yet to turn bold, and the call has to cope with that, since the list can
    // lose the focus before its first fill.
    h.presenter->listLostFocus();
    h.fill({objectRecord("M", "tcibd001"), objectRecord("M", "tdsls400")});
    h.presenter->search(QStringLiteral("tdsls400"), {}, {}, {}, 0);
    h.presenter->listLostFocus();
    EXPECT_TRUE(h.presenter->rows()[1].bold);
    EXPECT_EQ(h.presenter->boldKey(), h.presenter->rows()[1].key);
}

// --- double click and Enter ----------------------------------------------------------------------

struct OpenCase
{
    // An empty `event` means that the double click must raise nothing. `same` tells whether the
    // working profile equals the row's profile, which is 12 in these cases.
    const char* name;
    ListKind kind;
    const char* status;
    bool scm;
    bool same;
    const char* event;
};

class BrowserOpenTest : public ::testing::TestWithParam<OpenCase>
{
};

// Both ways of opening a row must follow the same table. takeEvents empties the list between them,
// so an event missing after Enter cannot be hidden by the one from the double click.
TEST_P(BrowserOpenTest, DoubleClickAndEnterRaiseTheTablesEvent)
{
    const OpenCase& c = GetParam();
    BrowserHarness h(c.kind);
    const bool objects = c.kind == ListKind::MappingObjects;
    h.presenter->setScm(c.scm ? QStringLiteral("Y") : QStringLiteral("N"));
    h.presenter->workingProfile = c.same ? 12 : 5;
    // The row's user is another: the double click does not look at users.
    h.fill({objects ? objectRecord(c.status, "tcibd001", "12", "other")
                    : functionRecord(c.status, "calc.price", "12", "other")});
    const QStringList expected = *c.event ? QStringList{QString::fromLatin1(c.event)} : QStringList();
    h.presenter->doubleClicked();
    EXPECT_EQ(h.takeEvents(), expected);
    h.presenter->keyDown(browserKeyOf(controls::keys::Return));
    EXPECT_EQ(h.takeEvents(), expected);
}

// With revision control on, only a checked-out row of the working profile opens for editing; N in
// that profile opens nothing. With it off, N, D and M open for editing in the working profile,
// while C is only viewed. The rows from another profile are viewed at most, and X opens nothing.
// The function browser has its own edit event but shares ViewMappingObject for viewing.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserOpenTest,
    ::testing::Values(OpenCase{"NScmSame", ListKind::MappingObjects, "N", true, true, ""},
                      OpenCase{"NScmOther", ListKind::MappingObjects, "N", true, false, "ViewMappingObject"},
                      OpenCase{"NSame", ListKind::MappingObjects, "N", false, true, "EditMappingObject"},
                      OpenCase{"NOther", ListKind::MappingObjects, "N", false, false, "ViewMappingObject"},
                      OpenCase{"CScmSame", ListKind::MappingObjects, "C", true, true, "EditMappingObject"},
                      OpenCase{"CScmOther", ListKind::MappingObjects, "C", true, false, "ViewMappingObject"},
                      OpenCase{"CSame", ListKind::MappingObjects, "C", false, true, "ViewMappingObject"},
                      OpenCase{"GScmSame", ListKind::MappingObjects, "G", true, true, "ViewMappingObject"},
                      OpenCase{"DSame", ListKind::MappingObjects, "D", false, true, "EditMappingObject"},
                      OpenCase{"VOther", ListKind::MappingObjects, "V", false, false, "ViewMappingObject"},
                      OpenCase{"XSame", ListKind::MappingObjects, "X", false, true, ""},
                      OpenCase{"FunctionNScmSame", ListKind::Functions, "N", true, true, ""},
                      OpenCase{"FunctionNSame", ListKind::Functions, "N", false, true, "EditFunctionObject"},
                      OpenCase{"FunctionCScmSame", ListKind::Functions, "C", true, true, "EditFunctionObject"},
                      OpenCase{"FunctionCScmOther", ListKind::Functions, "C", true, false, "ViewMappingObject"},
                      OpenCase{"FunctionCSame", ListKind::Functions, "C", false, true, "ViewMappingObject"},
                      OpenCase{"FunctionMScmSame", ListKind::Functions, "M", true, true, "ViewMappingObject"},
                      OpenCase{"FunctionMSame", ListKind::Functions, "M", false, true, "EditFunctionObject"},
                      OpenCase{"FunctionXOther", ListKind::Functions, "X", false, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserOpenTest, NoRowClickedYetOpensNothing)
{
    BrowserHarness h(ListKind::MappingObjects);
    h.presenter->doubleClicked();
    EXPECT_TRUE(h.events.isEmpty());
}

// --- sorting -------------------------------------------------------------------------------------

TEST(BrowserSortTest, HeaderClicksSortByTextIgnoringCaseWithArrows)
{
    BrowserHarness h(ListKind::Functions);
    // The profiles 1 to 4 tell apart the names that differ only in case: A is 2, a is 3, b is 1
    // and B is 4.
    h.fill({functionRecord("M", "b", "1", "x"), functionRecord("M", "A", "2", "x"), functionRecord("M", "a", "3", "x"),
            functionRecord("M", "B", "4", "x")});
    h.presenter->columnClicked(1);
    EXPECT_EQ(h.column(1), (QStringList{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("B")}));
    EXPECT_EQ(h.presenter->headerImage(1), QStringLiteral("UP-ARROW"));
    // Names equal apart from case keep their order in both directions. Simply reversing the
    // ascending list would give B, b, a, A instead of b, B, A, a.
    h.presenter->columnClicked(1);
    EXPECT_EQ(h.column(1), (QStringList{QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("a")}));
    EXPECT_EQ(h.presenter->headerImage(1), QStringLiteral("DOWN-ARROW"));
    // The selected row moves with its row; positions of keys follow.
    EXPECT_EQ(h.presenter->rows()[size_t(h.presenter->current())].columns[1], QStringLiteral("b"));
    EXPECT_EQ(h.presenter->positionOf(QStringLiteral("4V10001C001B")), 1);
    // Another column: ascending, and only that column shows an arrow.
    h.presenter->columnClicked(3);
    EXPECT_EQ(h.presenter->headerImage(3), QStringLiteral("UP-ARROW"));
    EXPECT_EQ(h.presenter->headerImage(1), QString());
    // A fill switches sorting off but leaves the arrow; the next click sorts ascending again.
    h.presenter->columnClicked(3);
    h.fill({functionRecord("M", "z", "9"), functionRecord("M", "y", "8")});
    EXPECT_FALSE(h.presenter->sorted());
    // The rows appear as filled, z before y, so the arrow in the header does not tell whether the
    // list is sorted; sorted() does.
    EXPECT_EQ(h.column(1), (QStringList{QStringLiteral("z"), QStringLiteral("y")}));
    EXPECT_EQ(h.presenter->headerImage(3), QStringLiteral("DOWN-ARROW"));
    h.presenter->columnClicked(3);
    EXPECT_EQ(h.column(1), (QStringList{QStringLiteral("y"), QStringLiteral("z")}));
    EXPECT_EQ(h.presenter->headerImage(3), QStringLiteral("UP-ARROW"));
}

// --- events --------------------------------------------------------------------------------------

struct EventCase
{
    const char* event;
    QStringList places; // popup item names, "ToolBarImage:key", "<menu bar>:button:entry"
};

// The number of parts picks the handler: one is a popup item, two a toolbar or menu bar button,
// three a menu entry. Apart from the exact "ToolBarImage", the first part is ignored, so
// "ToolBarMenu", "ToolbarMenu" and "X" all lead to the menu bar.
void clickPlace(BrowserHarness& h, const QString& place)
{
    const QStringList parts = place.split(QLatin1Char(':'));
    if (parts.size() == 1)
        h.presenter->popupItemChosen(place);
    else if (parts[0] == QLatin1String("ToolBarImage"))
        h.presenter->toolButtonClicked(parts[1]);
    else if (parts.size() == 2)
        h.presenter->menuButtonClicked(parts[1]);
    else
        h.presenter->menuEntryClicked(parts[1], parts[2]);
}

// Every place raises its event as the event table of each browser lists it; the controls are
// fresh, so every place is enabled as designed.
TEST(BrowserEventTest, EveryButtonEntryAndPopupItemRaisesItsEvent)
{
    // Popup item, button and menu entry for the same command must raise the same event. Delete and
    // Expired are left to their own tests, since the first asks the user and the second depends on
    // the button's state and the entry's text.
    const std::vector<EventCase> objects = {
        {"ShowAllMappingObjects", {"ToolBarImage:All Mapping Objects", "ToolBarMenu:View:All Map Objects"}},
        {"ShowLatestMappingObjects", {"ToolBarImage:Only Latest Mapping Objects", "ToolBarMenu:View:Latest Map Object"}},
        {"EditMappingObject", {"MnuOpen", "ToolBarImage:Open", "ToolBarMenu:File:Open"}},
        {"DefineMScript", {"MnuOpenMScript", "ToolBarImage:Define M-Script", "ToolBarMenu:File:Define M-Script"}},
        {"CopyToCurrentVRC", {"mnuCopyToCurrVRC", "ToolBarImage:Copy", "ToolBarMenu:Specific:Copy to Curr Profile"}},
        {"CheckOutMappingObject", {"mnuCheckOut", "ToolBarImage:Check Out", "ToolBarMenu:Specific:Check Out"}},
        {"CheckInMappingObject", {"MnuCheckIn", "ToolBarImage:Check In", "ToolBarMenu:Specific:Check In"}},
        {"UndoCheckOutMappingObject",
         {"mnuUndoCheckOut", "ToolBarImage:Undo Check Out", "ToolBarMenu:Specific:Undo Check Out"}},
        {"ViewMappingObject", {"mnuReadOnly", "ToolBarImage:Open Read Only", "ToolBarMenu:File:Open Read Only"}},
        {"PreviewMapRule", {"mnuPreviewMapRules", "ToolBarImage:Preview", "ToolBarMenu:Specific:Preview"}},
        {"ViewRevisions", {"ToolBarMenu:View:Revisions"}},
        {"ViewComment", {"ToolBarImage:View Comment", "ToolBarMenu:View:View Comments"}},
        {"EditComment", {"ToolBarImage:Edit Comment", "ToolBarMenu:Edit:Edit Comment"}},
        {"VerifyMappingObject", {"mnuVerify", "ToolBarImage:Verify", "ToolBarMenu:Specific:Verify"}},
        {"SimulateMappingObject", {"mnusimulate", "ToolBarImage:Simulate", "ToolBarMenu:Specific:Simulate"}},
        {"ViewHelp", {"ToolBarImage:Help", "ToolBarMenu:Help"}},
        {"PrintMappingObject", {"ToolBarMenu:File:Print"}},
        {"DownloadScriptofObject", {"mnuDownload", "ToolBarMenu:Specific:Download"}},
    };
    // The spellings differ from the mapping-object browser's: "ToolbarMenu" for "ToolBarMenu",
    // "mnucheckOut" for "mnuCheckOut" and "View Comment" for "View Comments". Several events keep
    // their mapping-object names here, so a host cannot tell the browser from the event alone.
    const std::vector<EventCase> functions = {
        {"ShowAllFunctionObjects", {"ToolBarImage:All Includes", "ToolbarMenu:View:All Includes"}},
        {"ShowLatestFunctionObjects", {"ToolBarImage:Latest Includes", "ToolbarMenu:View:Latest Includes"}},
        {"EditFunctionObject", {"MnuOpen", "ToolBarImage:Open", "ToolbarMenu:File:Open"}},
        {"NewInclude", {"ToolBarImage:New", "ToolbarMenu:File:New", "mnuNew"}},
        {"CopyToCurrentVRC", {"mnuCopyToCurrVRC", "ToolBarImage:Copy", "ToolbarMenu:Specific:Copy to Curr Profile"}},
        {"CheckOutMappingObject", {"mnucheckOut", "ToolBarImage:Check Out", "ToolbarMenu:Specific:Check Out"}},
        {"CheckInMappingObject", {"MnuCheckIn", "ToolBarImage:Check In", "ToolbarMenu:Specific:Check In"}},
        {"UndoCheckOutMappingObject",
         {"mnuUndoCheckOut", "ToolBarImage:Undo Check Out", "ToolbarMenu:Specific:Undo Check Out"}},
        {"ViewMappingObject", {"mnuReadOnly", "ToolBarImage:Open Read Only", "ToolbarMenu:File:Open Read Only"}},
        {"ViewRevisions", {"ToolbarMenu:View:Revisions"}},
        {"ViewComment", {"ToolBarImage:View Comment", "ToolbarMenu:View:View Comment"}},
        {"EditComment", {"ToolBarImage:Edit Comment", "ToolbarMenu:Edit:Edit Comment"}},
        {"ViewHelp", {"ToolBarImage:Help", "ToolbarMenu:Help"}},
        {"PrintMappingObject", {"ToolbarMenu:File:Print"}},
    };
    for (const auto& [kind, cases] : {std::pair{ListKind::MappingObjects, objects}, std::pair{ListKind::Functions, functions}}) {
        for (const EventCase& c : cases)
            for (const QString& place : c.places) {
                // A new harness for each place keeps the state left by one click from affecting
                // the next, and lets the whole event list be compared with a single event.
                BrowserHarness h(kind);
                clickPlace(h, place);
                EXPECT_EQ(h.events, QStringList{QString::fromLatin1(c.event)}) << place.toStdString();
            }
        // The menu bar's other buttons only open their entries; a separator or an unknown key
        // raises nothing.
        BrowserHarness h(kind);
        // The first two have two parts and reach menuButtonClicked, where Help is the button that
        // raises an event. "mnusep" goes to the popup handler and "Nothing" to the toolbar
        // handler.
        for (const QString& place : {QStringLiteral("X:File"), QStringLiteral("X:Specific"),
                                     QStringLiteral("mnusep"), QStringLiteral("ToolBarImage:Nothing")})
            clickPlace(h, place);
        EXPECT_TRUE(h.events.isEmpty()) << h.events.join(QLatin1Char(',')).toStdString();
    }
}

// The toolbar button and the Edit entry must both ask, so one is used for Cancel and the other for
// OK. Prompt text and title depend on the browser, but the event is DeleteMappingObject in both.
TEST(BrowserEventTest, DeleteAsksFirstAndCancelRaisesNothing)
{
    for (ListKind kind : {ListKind::MappingObjects, ListKind::Functions}) {
        BrowserHarness h(kind);
        const QString text = kind == ListKind::MappingObjects
                                 ? QStringLiteral("Are you sure that you want to delete this Conversion object "
                                                  "permanently? Press OK to proceed further.")
                                 : QStringLiteral("Are you sure that you want to delete this Function permanently? "
                                                  "Press OK to proceed further.");
        const QString title = kind == ListKind::MappingObjects ? QStringLiteral("Delete Conversion Object")
                                                               : QStringLiteral("Delete Function");
        h.prompter.expect(PromptIcon::Critical, text).title(title).buttons(PromptButtons::OkCancel).answer(PromptAnswer::Cancel);
        h.presenter->toolButtonClicked(QStringLiteral("Delete"));
        EXPECT_TRUE(h.events.isEmpty());
        h.prompter.expect(PromptIcon::Critical, text).answer(PromptAnswer::Ok);
        h.presenter->menuEntryClicked(QStringLiteral("Edit"), QStringLiteral("Delete"));
        EXPECT_EQ(h.takeEvents(), QStringList{QStringLiteral("DeleteMappingObject")});
        h.prompter.verify();
    }
}

TEST(BrowserEventTest, ExpiredButtonAndEntryFollowThePressedStateAndText)
{
    BrowserHarness h(ListKind::MappingObjects);
    h.presenter->setScm(QStringLiteral("N"));
    h.presenter->workingProfile = 12;
    h.presenter->loggedInUser = QStringLiteral("u1");
    // Before any enablement the entry reads "E&xpire" and raises nothing.
    h.presenter->menuEntryClicked(QStringLiteral("Edit"), QStringLiteral("Expired"));
    EXPECT_TRUE(h.events.isEmpty());
    // Row 0 is expired, and the click made by the fill sets both signs of it: the button is
    // pressed and the entry reads "Un-Expire".
    h.fill({objectRecord("X", "tcibd001"), objectRecord("M", "tdsls400")});
    const QString button = buttonPlace(QStringLiteral("Expired"));
    EXPECT_TRUE(h.presenter->commands().pressed.contains(button));
    EXPECT_EQ(h.presenter->commands().expireText, QStringLiteral("Un-Expire"));
    // The button's event comes from its state before the click, and the click then flips that
    // state: pressed raises UnExpireMappingObject and releases it, so the next click raises
    // ExpireMappingObject. The row's status letter does not change by this; the host has to fill
    // again to show a new status.
    h.presenter->toolButtonClicked(QStringLiteral("Expired"));
    EXPECT_EQ(h.takeEvents(), QStringList{QStringLiteral("UnExpireMappingObject")});
    EXPECT_FALSE(h.presenter->commands().pressed.contains(button));
    h.presenter->toolButtonClicked(QStringLiteral("Expired"));
    EXPECT_EQ(h.takeEvents(), QStringList{QStringLiteral("ExpireMappingObject")});
    // The entry click runs the row click first, which shows the expired row's state again.
    h.presenter->menuEntryClicked(QStringLiteral("Edit"), QStringLiteral("Expired"));
    EXPECT_EQ(h.takeEvents(), QStringList{QStringLiteral("UnExpireMappingObject")});
    h.presenter->rowClicked(1);
    EXPECT_EQ(h.presenter->commands().expireText, QStringLiteral("Expire"));
    h.presenter->menuEntryClicked(QStringLiteral("Edit"), QStringLiteral("Expired"));
    EXPECT_EQ(h.takeEvents(), QStringList{QStringLiteral("ExpireMappingObject")});

    // In the function browser the entry click also ends with the button pressed, because the row
    // is still X. The button click after it therefore un-expires as well.
    BrowserHarness f(ListKind::Functions);
    f.presenter->workingProfile = 12;
    f.fill({functionRecord("X", "calc.price")});
    f.presenter->menuEntryClicked(QStringLiteral("Edit"), QStringLiteral("Expired"));
    EXPECT_EQ(f.takeEvents(), QStringList{QStringLiteral("UnExpireMappingObject")});
    f.presenter->toolButtonClicked(QStringLiteral("Expired"));
    EXPECT_EQ(f.takeEvents(), QStringList{QStringLiteral("UnExpireMappingObject")});
}

TEST(BrowserEventTest, DisabledPlacesRaiseNothingAndHandlerErrorsAreShown)
{
    BrowserHarness h(ListKind::MappingObjects);
    // Status M with revision control on means that the object is not checked out, so Check In is
    // off. Button and popup item are called directly, which shows that the presenter itself checks
    // the state and does not rely on the widget being greyed.
    h.presenter->setScm(QStringLiteral("Y"));
    h.fill({objectRecord("M", "tcibd001")});
    h.presenter->toolButtonClicked(QStringLiteral("Check In"));
    h.presenter->popupItemChosen(QStringLiteral("MnuCheckIn"));
    EXPECT_TRUE(h.events.isEmpty());
    // An exception from the host must not leave the click handler: it is caught and its
    // description is shown as a critical prompt. Help is used because it is on whatever the row's
    // status is.
    h.onEvent = [](const QString&) { throw QorxError(5, QStringLiteral("host"), QStringLiteral("the host failed")); };
    h.prompter.expect(PromptIcon::Critical, QStringLiteral("the host failed"));
    h.presenter->toolButtonClicked(QStringLiteral("Help"));
    // The event is still listed because the harness records it before it runs onEvent.
    EXPECT_EQ(h.events, QStringList{QStringLiteral("ViewHelp")});
}

// `expected` holds the kind of key, its key code and the modifier value, in that order.
struct KeyCase
{
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    BrowserKey expected;
};

class BrowserKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(BrowserKeyTest, QtKeysMapToTheListsKeyCodes)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(mapBrowserKey({c.key, c.modifiers, {}}), c.expected);
}

// Return and the keypad's Enter must give the same result, so the keypad modifier is dropped and
// the value stays 0. Shift gives 1 and Control gives 2. Keys without a meaning of their own for
// the browser still keep their code, as Other with 40 or 65.
INSTANTIATE_TEST_SUITE_P(
    Keys, BrowserKeyTest,
    ::testing::Values(KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, {BrowserKey::Open, 13, 0}},
                      KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, {BrowserKey::Open, 13, 0}},
                      KeyCase{"ShiftReturn", Qt::Key_Return, Qt::ShiftModifier, {BrowserKey::Open, 13, 1}},
                      KeyCase{"ContextMenuKey", Qt::Key_Menu, Qt::NoModifier, {BrowserKey::ContextMenu, 93, 0}},
                      KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, {BrowserKey::Escape, 27, 0}},
                      KeyCase{"ArrowDown", Qt::Key_Down, Qt::NoModifier, {BrowserKey::Other, 40, 0}},
                      KeyCase{"Letter", Qt::Key_A, Qt::ControlModifier, {BrowserKey::Other, 65, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// The setter stores Y or N and not the text it was given, so scm() can be compared directly. The
// text is neither trimmed nor changed in case, which is why " Y" and "y" both read back as N, and
// N is also the value before any call.
TEST(BrowserSettingsTest, OnlyAnExactYTurnsRevisionControlOn)
{
    BrowserHarness h(ListKind::MappingObjects);
    EXPECT_EQ(h.presenter->scm(), QStringLiteral("N"));
    for (const char* text : {"y", " Y", "Yes", ""}) {
        h.presenter->setScm(QString::fromLatin1(text));
        EXPECT_EQ(h.presenter->scm(), QStringLiteral("N")) << text;
    }
    h.presenter->setScm(QStringLiteral("Y"));
    EXPECT_EQ(h.presenter->scm(), QStringLiteral("Y"));
}

} // namespace
