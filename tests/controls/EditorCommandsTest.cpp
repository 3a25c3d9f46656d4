/*
 * Drives the presenter of the map editor through the events its control would raise (page
 * switches, clicks, keys, focus changes) and checks what comes out of them. Results are read from
 * the view state, from the object's XML, from the editor windows' texts and from the list of
 * events sent to the host. Questions and dialogs are scripted beforehand: an expectation or a
 * dialog action is queued first, and the click that follows consumes it. Most cases load an
 * object, switch to the page they need and then act, because commands depend on the page, the
 * chosen dump and the edit mode. The conversion rule and the layout are plain functions and are
 * called directly, without a presenter.
 */
#include "DefaultConversionRule.h"
#include "EditorLayout.h"
#include "PresenterHarness.h"

#include "FileSystem.h"
#include "TextStream.h"

using namespace qorx;
using namespace qorx::mapeditor;
using controls::PromptAnswer;
using controls::PromptIcon;
using test::ObjectXml;
using test::PresenterTest;

namespace {

class CommandsTest : public PresenterTest
{
protected:
    // The object on its rules page, dump 1 shown.
    void rules(const ObjectXml& o = ObjectXml(), bool edit = true)
    {
        // The object has to be loaded before the page switch, since the switch to page 1 shows the
        // rules of what is loaded. With edit false the same page comes up in view mode.
        load(o.text(), QStringLiteral("abcde001"), edit);
        presenter.pageSwitched(1);
    }
    // Reads the rule shown in the grid, not the one in the XML, so a test can tell a change on
    // screen from one stored in the document. The row has no range check: it must be a row the
    // grid has.
    QString rule(int row) const { return view().grid.rows[size_t(row)].rule; }
};

// --- in-cell editing ----------------------------------------------------------------------------

struct GridEditCase
{
    const char* name;
    bool edit;
    int key;
    // The text expected in the box right after the key, before anything else is typed.
    QString text;
    // The expected caret. 1000 lies far beyond the 13 characters of abcde001.flda and so stands
    // for the end of the text.
    int caret;
};

// CommandsTest already derives from the test base class, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second test base.
class GridEditTest : public CommandsTest, public ::testing::WithParamInterface<GridEditCase>
{};

TEST_P(GridEditTest, OpensTheBoxOverTheCell)
{
    const GridEditCase& c = GetParam();
    rules(ObjectXml(), c.edit);
    // Column 1 holds the rule and column 0 the field key, so this puts the cursor on the rule of
    // the first field.
    presenter.gridCellMoved(0, 1);
    presenter.gridKeyPress(c.key);
    EXPECT_TRUE(view().cellEditor.open);
    EXPECT_EQ(text(names::CellEditor), c.text);
    EXPECT_EQ(view().cellEditor.caret, c.caret);
    EXPECT_EQ(view().focus, names::CellEditor);
}

// A letter replaces the text only in edit mode: there x leaves "x" with the caret at 1. A blank
// opens the old text for changing, and in view mode a letter does the same as the blank.
const GridEditCase gridEditCases[] = {
    {"LetterInEditModeReplacesTheText", true, 'x', QStringLiteral("x"), 1},
    {"BlankKeepsTheTextCaretAtTheEnd", true, ' ', QStringLiteral("abcde001.flda"), 1000},
    {"LetterInViewModeKeepsTheText", false, 'x', QStringLiteral("abcde001.flda"), 1000},
};

// Google Test puts these names into the test names, so a case name must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, GridEditTest, ::testing::ValuesIn(gridEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, DoubleClickOnTheKeyColumnEditsTheRule)
{
    rules();
    // The grid starts on the key column. The double click must move to column 1 first, as the box
    // edits the rule and not the key.
    EXPECT_EQ(view().grid.col, 0);
    presenter.gridDoubleClicked();
    EXPECT_EQ(view().grid.col, 1);
    EXPECT_EQ(text(names::CellEditor), QStringLiteral("abcde001.flda"));
}

// The events come in the order a real focus change gives them: the grid takes the focus, then the
// box loses it. Losing the focus normally commits the text, as the next test shows, so Esc has to
// close the box in such a way that the late lostFocus finds nothing to store.
TEST_F(CommandsTest, EscapeDropsTheTypedText)
{
    rules();
    presenter.gridKeyPress('q');
    type(names::CellEditor, QStringLiteral("qq"));
    // The key code is passed by reference. The handler sets it to 0 to say that it has used the
    // key.
    int key = 27;
    presenter.keyDown(names::CellEditor, key, 0);
    presenter.gotFocus(names::Grid);
    presenter.lostFocus(names::CellEditor);
    EXPECT_FALSE(view().cellEditor.open);
    EXPECT_EQ(rule(0), QStringLiteral("abcde001.flda"));
    EXPECT_EQ(key, 0); // the box takes no Esc itself
}

TEST_F(CommandsTest, LostFocusCommitsAndMovesDownExceptOnTheLastRow)
{
    rules();
    // The grid has three rows here. Starting at row 1 gives one commit that can move down and one
    // on row 2 that cannot.
    presenter.gridCellMoved(1, 1);
    presenter.gridKeyPress('z');
    presenter.lostFocus(names::CellEditor);
    EXPECT_EQ(rule(1), QStringLiteral("z"));
    EXPECT_EQ(view().grid.row, 2);
    // No gridCellMoved comes before this key: it must act on row 2, where the commit above has
    // left the cursor.
    presenter.gridKeyPress('y');
    presenter.lostFocus(names::CellEditor);
    EXPECT_EQ(rule(2), QStringLiteral("y"));
    EXPECT_EQ(view().grid.row, 2);
    // Tab on the grid itself moves down as well, and it too has to stop at the last row rather
    // than run past it.
    int tab = 9;
    presenter.gridKeyPress(tab);
    EXPECT_EQ(view().grid.row, 2);
}

TEST_F(CommandsTest, TabInTheBoxCommitsAndMovesToTheNextRow)
{
    rules();
    // The cursor is still on the key column here, yet the typed letter edits the rule of row 0.
    presenter.gridKeyPress('w');
    int key = 9;
    presenter.keyDown(names::CellEditor, key, 0);
    EXPECT_EQ(rule(0), QStringLiteral("w"));
    EXPECT_EQ(view().grid.row, 1);
    EXPECT_EQ(view().focus, names::Grid);
    // The committed rule must also reach the field's element in the XML, with its TYPE and TEXT
    // attributes left as they were.
    EXPECT_TRUE(xml().contains(QStringLiteral("<FLDA TYPE=\"0\" TEXT=\"\">w</FLDA>")));
}

// --- Guess and Map ------------------------------------------------------------------------------

struct RuleCase
{
    const char* name;
    // The source field with its table, the type names of source and target field, and the rule
    // expected for them. DefaultConversionRule takes the first three in this order.
    QString key, source, target, rule;
};

class ConversionRuleTest : public ::testing::TestWithParam<RuleCase>
{};

TEST_P(ConversionRuleTest, WrapsTheSourceFieldByTheTypes)
{
    EXPECT_EQ(DefaultConversionRule(GetParam().key, GetParam().source, GetParam().target), GetParam().rule);
}

// Must stand above ruleCases. Both are built at program start in the order they are defined, and
// the table copies this string.
const QString ddat = QStringLiteral("abcde001.ddat");

// Only certain pairs of types wrap the field. Date to Date gives utc(key,0,2), Date to UTC drops
// the last argument, and UTC to UTC uses utc.utc(key). A string array element such as name(2)
// becomes name(1,2), while a plain string field stays as it is. Pairs without a conversion return
// the key unchanged, and so does "date", because the type names are compared with their letter
// case.
const RuleCase ruleCases[] = {
    {"DateFromDate", ddat, QStringLiteral("Date"), QStringLiteral("Date"), QStringLiteral("utc(abcde001.ddat,0,2)")},
    {"DateFromUtc", ddat, QStringLiteral("UTC"), QStringLiteral("Date"), ddat},
    {"UtcFromDate", ddat, QStringLiteral("Date"), QStringLiteral("UTC"), QStringLiteral("utc(abcde001.ddat,0)")},
    {"UtcFromUtc", ddat, QStringLiteral("UTC"), QStringLiteral("UTC"), QStringLiteral("utc.utc(abcde001.ddat)")},
    {"UtcFromString", ddat, QStringLiteral("String"), QStringLiteral("UTC"), ddat},
    {"StringArrayElement", QStringLiteral("abcde001.name(2)"), QStringLiteral("String"), QStringLiteral("Multi-Byte String"),
     QStringLiteral("abcde001.name(1,2)")},
    {"StringPlain", QStringLiteral("abcde001.name"), QStringLiteral("String"), QStringLiteral("String"), QStringLiteral("abcde001.name")},
    {"TypeNamesCompareExactly", ddat, QStringLiteral("date"), QStringLiteral("Date"), ddat},
    {"OtherTypes", ddat, QStringLiteral("Long"), QStringLiteral("Double"), ddat},
};

INSTANTIATE_TEST_SUITE_P(Types, ConversionRuleTest, ::testing::ValuesIn(ruleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, GuessAsksOnlyWhenARuleIsThereAndNoChangesNothing)
{
    ObjectXml o;
    // A dump without field elements leaves the rule cells empty, so the first Guess has nothing to
    // overwrite and may fill them without asking.
    o.dumps = QStringLiteral("<DUMP No=\"1\" TT=\"abcde001\"/>");
    rules(o);
    presenter.buttonClicked(QStringLiteral("CmdGuess")); // every cell empty: no question
    EXPECT_EQ(rule(1), QStringLiteral("utc(abcde001.ddat,0,2)"));
    // Queued only now, after the first Guess, because the question is expected from the second
    // click. The answer No must leave the rules as they are.
    prompter.expect(PromptIcon::Critical, QStringLiteral("You may lose some/all Data of Fields of Dump: 1:|main\r\n Press 'Yes' to Proceed; 'No' to Cancel "))
        .title(QStringLiteral("Guessing rules for dump : 1"))
        .answer(PromptAnswer::No);
    type(names::CellEditor, QString());
    presenter.gridCellMoved(1, 1);
    // Opens the box as the blank key does, 32 being its code, so the guessed rule is kept until
    // the next line replaces it.
    presenter.GridEdit(32);
    type(names::CellEditor, QStringLiteral("mine"));
    // The test sends no lostFocus. Moving to another row is enough for "mine" to stay as the rule
    // of row 1.
    presenter.gridCellMoved(2, 1);
    presenter.buttonClicked(QStringLiteral("CmdGuess"));
    EXPECT_EQ(rule(1), QStringLiteral("mine"));
}

TEST_F(CommandsTest, GuessTakesAPlainSourceFieldForAnArrayElementAndTheLastMatch)
{
    ObjectXml o;
    o.prec = QStringLiteral("migrate abcde001&#13;\nmigrate other001&#13;\ndump 1");
    o.srctbl = QStringLiteral("abcde001,other001");
    o.dumps = QStringLiteral("<DUMP No=\"1\" TT=\"abcde001\"/>");
    // Replaces the fields of the source table abcde001, which now has amnt but no ddat.
    o.sourceFields = QStringLiteral("<AMNT No=\"1\" TYPE=\"D\" FNo=\"1\"/>");
    o.extra = QStringLiteral("<X/>");
    o.extra.clear();
    QString doc = o.text();
    // Adds the fields of a second source table before the closing tag. That gives amnt two
    // candidates and ddat a single one, in other001.
    doc.replace(QStringLiteral("</SRCTAB>"),
                QStringLiteral("<OTHER001><AMNT No=\"1\" TYPE=\"D\" FNo=\"1\"/><DDAT No=\"2\" TYPE=\"T\" FNo=\"2\"/></OTHER001></SRCTAB>"));
    load(doc);
    presenter.pageSwitched(1);
    presenter.buttonClicked(QStringLiteral("CmdGuess"));
    // Sorted by key, other001.amnt comes after abcde001.amnt and wins.
    EXPECT_EQ(rule(2), QStringLiteral("other001.amnt"));
    // The only ddat is the one of other001. The guess still passes through the conversion rule, so
    // it comes out in the Date to Date form.
    EXPECT_EQ(rule(1), QStringLiteral("utc(other001.ddat,0,2)"));
}

TEST_F(CommandsTest, GuessStopsAtTheSourceFieldOfTheSameTable)
{
    ObjectXml o;
    o.prec = QStringLiteral("migrate abcde001&#13;\nmigrate zzzzz001&#13;\ndump 1");
    o.srctbl = QStringLiteral("abcde001,zzzzz001");
    // The dump's target table has the same name as the first source table, which is what this case
    // turns on.
    o.dumps = QStringLiteral("<DUMP No=\"1\" TT=\"abcde001\"/>");
    QString doc = o.text();
    // zzzzz001.ddat sorts after abcde001.ddat, so if the last match won here as it does for amnt
    // in the test above, row 1 would get the zzzzz001 field. The match in the dump's own table has
    // to end the search.
    doc.replace(QStringLiteral("</SRCTAB>"), QStringLiteral("<ZZZZZ001><DDAT No=\"1\" TYPE=\"S\" FNo=\"1\"/></ZZZZZ001></SRCTAB>"));
    load(doc);
    presenter.pageSwitched(1);
    presenter.buttonClicked(QStringLiteral("CmdGuess"));
    EXPECT_EQ(rule(1), QStringLiteral("utc(abcde001.ddat,0,2)"));
}

TEST_F(CommandsTest, MapJoinsTheTickedFieldsAndClearsTheTicks)
{
    rules();
    // The target row is chosen before the ticks, because Map writes into the rule of the selected
    // target field.
    presenter.listSelected(names::TargetFields, 1); // ddat, Date
    presenter.sourceFieldChecked(1, true);           // abcde001.ddat
    presenter.sourceFieldChecked(2, true);           // abcde001.flda
    presenter.buttonClicked(QStringLiteral("CmdMap"));
    // Each ticked field goes through the conversion on its own and the parts are joined by commas:
    // ddat is wrapped as Date to Date, flda stays plain.
    EXPECT_EQ(rule(1), QStringLiteral("utc(abcde001.ddat,0,2),abcde001.flda"));
    // The ticks must be gone after the mapping. The second click relies on this: it finds nothing
    // ticked, says so and leaves the rule alone.
    for (const ListRow& r : view().sourceFields.rows)
        EXPECT_FALSE(r.checked);
    prompter.expect(PromptIcon::None, QStringLiteral("Please choose a source field to map"));
    presenter.buttonClicked(QStringLiteral("CmdMap"));
    EXPECT_EQ(rule(1), QStringLiteral("utc(abcde001.ddat,0,2),abcde001.flda"));
}

// --- builders, boxes, external editor, documentation ----------------------------------------------

TEST_F(CommandsTest, BuilderRequestsCarryTheirTexts)
{
    load(ObjectXml().text());
    presenter.buttonClicked(QStringLiteral("cmdBuildMQ"));
    presenter.buttonClicked(QStringLiteral("CmdBuildPre"));
    presenter.buttonClicked(QStringLiteral("CmdSelectSource"));
    presenter.buttonClicked(QStringLiteral("CmdFuncBuild")); // no dump chosen: nothing
    // An event is the name and its texts joined by "|". The dump line "dump 1 |main" holds such a
    // bar itself, so an event cannot be split at the bars without care. The fourth click adds no
    // entry, as no dump is chosen.
    EXPECT_EQ(host.events, (QStringList{QStringLiteral("ShowQueryBuilderPopUp|select abcde001.*\r\nfrom abcde001|abcde001"),
                                        QStringLiteral("ShowConditionBuilderPopUp|migrate abcde001\r\ndump 1 |main|abcde001"),
                                        QStringLiteral("ShowSourceTablesPopUp|abcde001")}));
    // Without a migrate line there is no source table to build a query on, so the query builder is
    // not requested.
    ObjectXml none;
    none.prec = QStringLiteral("dump 1");
    load(none.text());
    // The list keeps growing over the whole test. It has to be emptied here, or the requests from
    // above would still be in it.
    host.events.clear();
    presenter.buttonClicked(QStringLiteral("cmdBuildMQ"));
    EXPECT_TRUE(host.events.isEmpty());
}

TEST_F(CommandsTest, VariablesBoxShowsTabsAndLineBreaksAndOkStoresIt)
{
    load(ObjectXml().text());
    // The box takes the place of the condition panes: the label gets another caption, the
    // pre-condition is hidden and OK shows up. OK stores the text in VAR and brings the
    // pre-condition back.
    presenter.buttonClicked(QStringLiteral("CmdVariables"));
    EXPECT_EQ(text(names::Variables), QStringLiteral("long i\r\nstring s(10)"));
    EXPECT_EQ(view().control(QStringLiteral("lblPreCondition")).caption, QStringLiteral("Variables / Includes "));
    EXPECT_FALSE(view().control(names::PreCondition).visible);
    EXPECT_TRUE(view().control(QStringLiteral("CmdOk")).visible);
    type(names::Variables, QStringLiteral("long j"));
    presenter.buttonClicked(QStringLiteral("CmdOk"));
    EXPECT_TRUE(view().control(names::PreCondition).visible);
    EXPECT_TRUE(xml().contains(QStringLiteral("<VAR>long j</VAR>")));
    // The host is told to disable saving while the box holds text not yet stored, and to enable it
    // again afterwards. The two events must stay paired, or saving would remain disabled.
    EXPECT_EQ(host.events, (QStringList{QStringLiteral("SaveDoneDisabled"), QStringLiteral("SaveDoneEnabled")}));
}

TEST_F(CommandsTest, ViewModeBoxesRaiseNoSaveEvents)
{
    load(ObjectXml().text(), QStringLiteral("abcde001"), false);
    // Opening the box and leaving it with Cancel goes through the same steps as in edit mode, but
    // the host's save state must not be touched.
    presenter.buttonClicked(QStringLiteral("CmdFunction"));
    presenter.buttonClicked(QStringLiteral("CmdCancel"));
    EXPECT_TRUE(host.events.isEmpty());
}

TEST_F(CommandsTest, ExternalEditorGetsTheFileAsOneArgumentAndItsTextComesBack)
{
    // A 6-character target table leaves blanks in the file name.
    ObjectXml o;
    QString doc = o.text();
    doc.replace(QStringLiteral("abcde001"), QStringLiteral("abcdef"));
    presenter.setEditor(test::standInEditor(temp, QStringLiteral("ed.sh"), QStringLiteral("printf 'edited %s' \"$1\" > \"$1\"")));
    load(doc, QStringLiteral("abcdef"));
    presenter.buttonClicked(QStringLiteral("CmdPreEditor"));
    // The table name is filled up to 8 characters: abcdef plus two blanks, then Pre.zq. An
    // 8-character name such as abcde001 gets no blanks.
    const QString file = paths::join(paths::tempFolder(), QStringLiteral("abcdef  Pre.zq"));
    EXPECT_EQ(text(names::PreCondition), QStringLiteral("edited ") + file);
    // After the click the edit has ended: no editor is running and the button can be pressed
    // again.
    EXPECT_FALSE(presenter.editorRunning());
    EXPECT_TRUE(view().control(QStringLiteral("CmdPreEditor")).enabled);
}

TEST_F(CommandsTest, EditorFailingOrEndingBadlyKeepsTheText)
{
    load(ObjectXml().text());
    // First failure: the program does not exist. It cannot be started, a message says so and the
    // query keeps its text.
    presenter.setEditor(temp.file(QStringLiteral("no-such-editor")));
    prompter.expect(PromptIcon::None, QStringLiteral("Unable to open editor"));
    presenter.buttonClicked(QStringLiteral("CmdMqEditor"));
    EXPECT_EQ(text(names::MainQuery), QStringLiteral("select abcde001.*\r\nfrom abcde001"));
    // Second failure: the editor does write the file but ends with exit code 3. The code decides,
    // so the "x" in the file is not taken over, and no message is expected.
    presenter.setEditor(test::standInEditor(temp, QStringLiteral("bad.sh"), QStringLiteral("echo x > \"$1\"; exit 3")));
    presenter.buttonClicked(QStringLiteral("CmdMqEditor"));
    EXPECT_EQ(text(names::MainQuery), QStringLiteral("select abcde001.*\r\nfrom abcde001"));
}

TEST_F(CommandsTest, BlankEditorMeansTheEditorSetting)
{
    load(ObjectXml().text());
    // The setting is an environment variable and holds for the whole process. It must still be set
    // when the editor starts and is removed right after the click, so that later tests do not pick
    // it up.
    qputenv("QORX_EDITOR", test::standInEditor(temp, QStringLiteral("env.sh"), QStringLiteral("echo env > \"$1\"")).toUtf8());
    presenter.setEditor(QStringLiteral("   "));
    presenter.buttonClicked(QStringLiteral("CmdMqEditor"));
    qunsetenv("QORX_EDITOR");
    // The editor's line feed comes back as the object's CR LF.
    EXPECT_EQ(text(names::MainQuery), QStringLiteral("env\r\n"));
}

TEST_F(CommandsTest, FunctionEditorEditsTheVariablesBoxWhenThatIsOpen)
{
    load(ObjectXml().text());
    presenter.setEditor(test::standInEditor(temp, QStringLiteral("ed.sh"), QStringLiteral("printf 'x' > \"$1\"")));
    presenter.buttonClicked(QStringLiteral("CmdVariables"));
    // The same button serves the function box and the variables box. With the variables open, the
    // text must go back into that box.
    presenter.buttonClicked(QStringLiteral("CmdFuncEditor"));
    EXPECT_EQ(text(names::Variables), QStringLiteral("x"));
    // The variables have a file name of their own, ending in var.zq. The file is still in the temp
    // folder after the editor has ended.
    EXPECT_TRUE(fs::fileExists(paths::join(paths::tempFolder(), QStringLiteral("abcde001var.zq"))));
}

TEST_F(CommandsTest, FieldDocumentationEqualToTheTemplateCountsAsNone)
{
    rules();
    // Stands in for the user in the text dialog. A field without documentation is offered a
    // template: two headings with seven line breaks between them. Leaving textchanged false means
    // the dialog was cancelled.
    dialogs.textActions.push_back([](TxtDocExchange& x, const QString& box) {
        EXPECT_EQ(box, QStringLiteral("Field Mapping:") + QString(7, QLatin1Char('\n')).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) +
                           QStringLiteral("Technical Notes:"));
        EXPECT_FALSE(x.textchanged);
    }); // cancelled: the template stays
    presenter.buttonClicked(QStringLiteral("CmdDumpText"));
    EXPECT_EQ(dialogs.captions.value(0), QStringLiteral("Text For Field : 'flda'   Dump:1"));
    // The dialog text is still the template, so TEXT stays empty. Storing the template would make
    // the field look documented.
    EXPECT_TRUE(xml().contains(QStringLiteral("<FLDA TYPE=\"0\" TEXT=\"\">")));
    // The field in row 1 has no rule, and text belongs to a rule. The button answers with a
    // message and opens no dialog.
    presenter.gridCellMoved(1, 0);
    prompter.expect(PromptIcon::Information, QStringLiteral("You Can Maintain Text, only to fields having a rule "));
    presenter.buttonClicked(QStringLiteral("CmdDumpText"));
}

TEST_F(CommandsTest, CancelledPreConditionDocumentationWritesTheShownTextBack)
{
    ObjectXml o;
    QString doc = o.text();
    // The attribute is escaped twice. Reading the XML turns a&amp;amp;b into a&amp;b.
    doc.replace(QStringLiteral("<PREC TEXT=\"\">"), QStringLiteral("<PREC TEXT=\"a&amp;amp;b\">"));
    load(doc);
    dialogs.textActions.push_back([](TxtDocExchange&, const QString&) {});
    presenter.buttonClicked(QStringLiteral("CmdPreDoc"));
    EXPECT_EQ(dialogs.captions.value(0), QStringLiteral("Precondition Text"));
    // What is written back is the text as the dialog showed it, a&b, which is escaped once in the
    // XML. So even a cancelled dialog changes an attribute that was escaped twice.
    EXPECT_TRUE(xml().contains(QStringLiteral("<PREC TEXT=\"a&amp;b\">")));
}

// --- dump commands ------------------------------------------------------------------------------

class CopyDumpTest : public CommandsTest
{
protected:
    // Three dumps for the cases below: 3 has a rule, 5 belongs to another table, and 6 belongs to
    // the table of dump 3 written in capitals. Dumps 5 and 6 have no rules.
    void SetUp() override
    {
        ObjectXml o;
        o.prec = QStringLiteral("migrate abcde001&#13;\ndump 3&#13;\ndump 5&#13;\ndump 6");
        o.dumps = QStringLiteral("<DUMP No=\"3\" TT=\"abcde001\"><FLDA TYPE=\"0\" TEXT=\"t\">r3</FLDA></DUMP>"
                                 "<DUMP No=\"5\" TT=\"other001\"/><DUMP No=\"6\" TT=\"ABCDE001\"/>");
        rules(o);
    }
    // The index is the position in the list and not the dump number: 0 is dump 3, 1 is dump 5, 2
    // is dump 6. The choice is followed by leaving the list, as a user would do.
    void chooseDump(int index)
    {
        presenter.dumpChosen(index);
        presenter.lostFocus(names::Dumps);
    }
};

TEST_F(CopyDumpTest, AnswerIsValidatedBeforeAnythingChanges)
{
    chooseDump(2); // dump 6
    // Taken after the dump was chosen, so the final comparison covers just the copy attempts.
    const QString before = presenter.document().serialise();
    // Text, a fraction, an exponent form and 70000 are refused as invalid numbers. The 9 further
    // down is a valid number without a dump and gets a different message.
    for (const char* answer : {"x", "3.5", "70000", "1e9"}) {
        prompter.expectInput(QStringLiteral("Please enter the dump number to be copied from: ")).answer(QString::fromLatin1(answer));
        prompter.expect(PromptIcon::Critical, QStringLiteral("Invalid Dump Number!")).title(QStringLiteral("Copying Dumps"));
        presenter.buttonClicked(QStringLiteral("CmdCopyDump"));
    }
    // Cancelling the input ends the command at once, with no message after it.
    prompter.expectInput(QStringLiteral("Please enter the dump number to be copied from: ")).cancel();
    presenter.buttonClicked(QStringLiteral("CmdCopyDump"));
    prompter.expectInput(QStringLiteral("Please enter the dump number to be copied from: ")).answer(QStringLiteral("9"));
    prompter.expect(PromptIcon::Exclamation, QStringLiteral("The entered dump number does not exists. "));
    presenter.buttonClicked(QStringLiteral("CmdCopyDump"));
    EXPECT_EQ(presenter.document().serialise(), before);
}

TEST_F(CopyDumpTest, OtherTargetTableIsRefusedLetterCaseAside)
{
    chooseDump(1); // dump 5, other001
    prompter.expectInput(QStringLiteral("Please enter the dump number to be copied from: ")).title(QStringLiteral("Copying rules to dump : 5")).answer(QStringLiteral("3"));
    // The target table is compared before anything is copied: dump 5 belongs to other001 and dump
    // 3 to abcde001.
    prompter.expect(PromptIcon::Exclamation, QStringLiteral("Dump 3  is associated with table: abcde001. So it is not possible to copy rules."));
    presenter.buttonClicked(QStringLiteral("CmdCopyDump"));
    chooseDump(2); // dump 6, ABCDE001
    // The typed 03 is read as the number 3 for the lookup and the question, while the closing
    // message repeats it as it was typed.
    prompter.expectInput(QStringLiteral("Please enter the dump number to be copied from: ")).answer(QStringLiteral("03"));
    prompter.expect(PromptIcon::Information, QStringLiteral("Press 'OK' To Copy Dump 3 To Dump : 6")).answer(PromptAnswer::Ok);
    prompter.expect(PromptIcon::Information, QStringLiteral("Copying Of Dump: '03' To Dump '6'  Was  Successful!!"));
    presenter.buttonClicked(QStringLiteral("CmdCopyDump"));
    // The rule arrives with its TYPE and TEXT, and dump 6 keeps its own spelling of the table
    // name.
    EXPECT_TRUE(xml().contains(QStringLiteral("<DUMP No=\"6\" TT=\"ABCDE001\"><FLDA TYPE=\"0\" TEXT=\"t\">r3</FLDA></DUMP>")));
}

TEST_F(CopyDumpTest, EmptySourceOrOtherTableHasNothingToCopy)
{
    chooseDump(0);
    // Dump 6 passes the table check, as letter case does not count, and is then found to have no
    // rules.
    prompter.expectInput(QStringLiteral("Please enter the dump number to be copied from: ")).answer(QStringLiteral("6"));
    prompter.expect(PromptIcon::Exclamation, QStringLiteral("No rules found for dump 6")).title(QStringLiteral("Copying Dumps .."));
    presenter.buttonClicked(QStringLiteral("CmdCopyDump"));
    chooseDump(2);
    // Dump 5 has no rules either, but the message is about the table, so the table check has to
    // come before the check for rules.
    prompter.expectInput(QStringLiteral("Please enter the dump number to be copied from: ")).answer(QStringLiteral("5"));
    prompter.expect(PromptIcon::Exclamation, QStringLiteral("Dump 5  is associated with table: other001. So it is not possible to copy rules."));
    presenter.buttonClicked(QStringLiteral("CmdCopyDump"));
}

// Source and target are the same element here. Emptying the target before the source has been read
// would lose r3.
TEST_F(CopyDumpTest, CopyOntoItselfKeepsTheRules)
{
    chooseDump(0); // dump 3
    prompter.expectInput(QStringLiteral("Please enter the dump number to be copied from: ")).answer(QStringLiteral("3"));
    prompter.expect(PromptIcon::Information, QStringLiteral("Press 'OK' To Copy Dump 3 To Dump : 3")).answer(PromptAnswer::Ok);
    prompter.expect(PromptIcon::Information, QStringLiteral("Copying Of Dump: '3' To Dump '3'  Was  Successful!!"));
    presenter.buttonClicked(QStringLiteral("CmdCopyDump"));
    EXPECT_TRUE(xml().contains(QStringLiteral("<DUMP No=\"3\" TT=\"abcde001\"><FLDA TYPE=\"0\" TEXT=\"t\">r3</FLDA></DUMP>")));
}

TEST_F(CommandsTest, CopyIntoAnEmptyDumpGivesItTheSourcesTable)
{
    ObjectXml o;
    // Dump 2 is declared in the pre-condition and has no rules yet, so there is no table of its
    // own to compare with. The copy is allowed and dump 2 takes over the table of dump 1.
    o.prec = QStringLiteral("migrate abcde001&#13;\ndump 1&#13;\ndump 2");
    rules(o);
    prompter.expectInput(QStringLiteral("Please enter the dump number to be copied from: ")).answer(QStringLiteral("1"));
    prompter.expect(PromptIcon::Information, QStringLiteral("Press 'OK' To Copy Dump 1 To Dump : 2")).answer(PromptAnswer::Ok);
    prompter.expect(PromptIcon::Information, QStringLiteral("Copying Of Dump: '1' To Dump '2'  Was  Successful!!"));
    presenter.dumpChosen(1);
    presenter.lostFocus(names::Dumps);
    presenter.buttonClicked(QStringLiteral("CmdCopyDump"));
    EXPECT_TRUE(xml().contains(QStringLiteral("<DUMP No=\"2\" TXT=\"\" TT=\"abcde001\"><FLDA TYPE=\"0\" TEXT=\"\">abcde001.flda</FLDA></DUMP>")))
        << xml().toStdString();
}

TEST_F(CommandsTest, DumpCommandsWithoutAChosenDumpDoNothing)
{
    // The rules page is not opened, so no dump is chosen. The exact comparison at the end also
    // shows that loading and writing the object back leaves its text unchanged.
    load(ObjectXml().text());
    for (const char* button : {"Command1", "CmdCopyDump", "CmdChange", "CmdDumpText"})
        presenter.buttonClicked(QString::fromLatin1(button));
    presenter.listItemClicked(names::TargetFields, 0);
    EXPECT_EQ(xml(), ObjectXml().text());
}

// An object with two target tables, which changing the table of a dump needs. Dump 1 belongs to
// tdsls400 and has one rule. TDSLS401 has the single field pono.
QString mscriptObject()
{
    return QStringLiteral("<tdsls400><MSCRIPT><TDSLS400/><TDSLS401/></MSCRIPT>"
                          "<PREC TEXT=\"\">migrate tdsls400&#13;\ndump 1</PREC><SRCTBL>tdsls400</SRCTBL>"
                          "<QUERY ST=\"tdsls400\" TEXT=\"\">select tdsls400.*</QUERY>"
                          "<DUMP No=\"1\" TT=\"tdsls400\"><ODAT TYPE=\"0\" TEXT=\"\">x</ODAT></DUMP>"
                          "<TARTAB><TDSLS400><ORNO No=\"1\" TYPE=\"S\" FNo=\"1\"/><ODAT No=\"2\" TYPE=\"K\" FNo=\"2\"/></TDSLS400>"
                          "<TDSLS401><PONO No=\"1\" TYPE=\"L\" FNo=\"2\"/></TDSLS401></TARTAB>"
                          "<SRCTAB><TDSLS400><ORNO No=\"1\" TYPE=\"S\" FNo=\"1\"/></TDSLS400></SRCTAB></tdsls400>");
}

TEST_F(CommandsTest, ChangingADumpToItsOwnTableChangesNothing)
{
    load(mscriptObject(), QStringLiteral("tdsls400"));
    presenter.pageSwitched(1);
    // The dialog returns the name in capitals while the dump has it in small letters. The two must
    // count as the same table: no question is asked and the rule x stays.
    dialogs.chooseActions.push_back([](TxtDocExchange& x) { x.StrChosenTargetTable = QStringLiteral("TDSLS400"); });
    presenter.buttonClicked(QStringLiteral("CmdChange"));
    EXPECT_TRUE(xml().contains(QStringLiteral("<DUMP No=\"1\" TT=\"tdsls400\"><ODAT TYPE=\"0\" TEXT=\"\">x</ODAT></DUMP>")));
}

TEST_F(CommandsTest, ChangingADumpWithRulesAsksAndLeavesOneDefaultRule)
{
    load(mscriptObject(), QStringLiteral("tdsls400"));
    presenter.pageSwitched(1);
    dialogs.chooseActions.push_back([](TxtDocExchange& x) { x.StrChosenTargetTable = QStringLiteral("TDSLS401"); });
    prompter.expect(PromptIcon::Critical,
                    QStringLiteral("You are changing the association of dump1 from table : tdsls400 to TDSLS401\r\n"
                                   "You lose the maintained rules of dump1 for target table tdsls400\r\n"
                                   " Press 'Yes' to Proceed; 'No' to Cancel the Action"))
        .answer(PromptAnswer::Yes);
    presenter.buttonClicked(QStringLiteral("CmdChange"));
    // The old rules go and the new table starts with one rule, default(), on its field pono. TT
    // takes the name as the dialog returned it.
    EXPECT_TRUE(xml().contains(QStringLiteral("<DUMP No=\"1\" TT=\"TDSLS401\"><PONO TEXT=\"\" TYPE=\"0\">default()</PONO></DUMP>")));
    // TDSLS401 has one field, so the grid must have been rebuilt for the new table.
    EXPECT_EQ(view().grid.rows.size(), 1u);
}

TEST_F(CommandsTest, DeletingSourceTablesRewritesTheList)
{
    ObjectXml o;
    o.prec = QStringLiteral("dump 1");
    o.srctbl = QStringLiteral("A,B,C");
    load(o.text());
    presenter.listSelected(names::SourceTables, 1);
    // 46 is the Delete key. The second keyDown below passes the same variable on, so it relies on
    // the first call leaving the code unchanged.
    int key = 46;
    presenter.keyDown(names::SourceTables, key, 0);
    EXPECT_EQ(view().sourceTables, (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    // The list is also kept as one text joined by commas. Taking B out of A,B,C must leave A,C
    // without a doubled comma, and taking out the last table must leave an empty text.
    EXPECT_EQ(presenter.sourceTables(), QStringLiteral("A,C"));
    ObjectXml one;
    one.prec = QStringLiteral("dump 1");
    one.srctbl = QStringLiteral("A");
    load(one.text());
    presenter.listSelected(names::SourceTables, 0);
    presenter.keyDown(names::SourceTables, key, 0);
    EXPECT_EQ(presenter.sourceTables(), QString());
}

// --- keys and focus -----------------------------------------------------------------------------

struct KeyCase
{
    const char* name;
    int page;
    int code;
    // A sum of bits: 1 for Shift, 2 for Ctrl, 4 for Alt. So 5 is Alt with Shift.
    int shift;
    QString focus; // empty: no move
};

class PreviewKeyTest : public CommandsTest, public ::testing::WithParamInterface<KeyCase>
{};

TEST_P(PreviewKeyTest, AltKeysMoveTheFocus)
{
    const KeyCase& c = GetParam();
    load(ObjectXml().text());
    if (c.page == 1)
        presenter.pageSwitched(1);
    // The serial tells whether the focus was moved at all, which the name of the focused control
    // alone would not show. It is read after the page switch, so that a focus change caused by the
    // switch does not count.
    const int serial = view().focusSerial;
    presenter.previewKeyDown(c.code, c.shift);
    if (c.focus.isEmpty())
        EXPECT_EQ(view().focusSerial, serial);
    else
        EXPECT_EQ(view().focus, c.focus);
}

// A shortcut works only on the page that shows its control: M on page 0 but not on page 1, U the
// other way round. The modifier must match exactly, so Alt with Shift does nothing.
const KeyCase keyCases[] = {
    {"AltM", 0, 'M', 4, names::MainQuery},
    {"AltP", 0, 'P', 4, names::PreCondition},
    {"AltQ", 0, 'Q', 4, names::MigrateSource},
    {"AltUOnTheRulesPage", 1, 'U', 4, names::Dumps},
    {"AltUOnTheConditionPage", 0, 'U', 4, {}},
    {"AltShiftM", 0, 'M', 5, {}},
    {"AltMOnTheRulesPage", 1, 'M', 4, {}},
};

INSTANTIATE_TEST_SUITE_P(Keys, PreviewKeyTest, ::testing::ValuesIn(keyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, ShiftOrCtrlTabInAPaneMovesTheFocusAndSwallowsTheKey)
{
    load(ObjectXml().text());
    int key = 9;
    presenter.keyDown(names::PreCondition, key, 2);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(view().focus, QStringLiteral("CmdSelectSource"));
    // The call above has set the key to 0, so it must be put back before the next one.
    key = 9;
    presenter.keyDown(names::PreCondition, key, 1);
    EXPECT_EQ(view().focus, names::SourceTables);
    key = 9;
    presenter.keyDown(names::MainQuery, key, 2);
    EXPECT_EQ(view().focus, QStringLiteral("cmdBuildMQ"));
    key = 9;
    // Plain Tab belongs to the text box. It must come back as 9, or the user could not type a tab
    // into the query.
    presenter.keyDown(names::MainQuery, key, 0);
    EXPECT_EQ(key, 9);
}

TEST_F(CommandsTest, MainQueryIsLockedInViewModeOrWithoutMigrateSources)
{
    load(ObjectXml().text());
    // The lock is checked after the pane has taken the focus. A pre-condition with a migrate line
    // leaves the query open for typing, one without locks it.
    presenter.gotFocus(names::MainQuery);
    EXPECT_FALSE(view().control(names::MainQuery).locked);
    ObjectXml none;
    none.prec = QStringLiteral("dump 1");
    load(none.text());
    presenter.gotFocus(names::MainQuery);
    EXPECT_TRUE(view().control(names::MainQuery).locked);
}

// --- layout and pages ---------------------------------------------------------------------------

TEST(EditorLayout, WideningMovesTheRightEdgesOnly)
{
    // A layout starts from the geometry before it. Running the designed size through the function
    // first makes the comparison show the effect of the 1000 extra alone.
    const EditorGeometry before = layoutEditor(initialGeometry(), InitialWidth, InitialHeight, 0);
    const EditorGeometry after = layoutEditor(before, InitialWidth + 1000, InitialHeight, 0);
    for (const char* widened : {"FrmCondition", "txtPreCondition", "txtMainQuery", "txtFunctions", "txtVariables"})
        EXPECT_EQ(after.at(QString::fromLatin1(widened)).width, before.at(QString::fromLatin1(widened)).width + 1000) << widened;
    for (const char* moved : {"PicPreResize", "PicMQResize"})
        EXPECT_EQ(after.at(QString::fromLatin1(moved)).left, before.at(QString::fromLatin1(moved)).left + 1000) << moved;
    for (const char* kept : {"CmdBuildPre", "CmdPreEditor", "cmdBuildMQ", "CmdFunction", "CmdOk", "CmdCancel"})
        EXPECT_EQ(after.at(QString::fromLatin1(kept)).left, before.at(QString::fromLatin1(kept)).left) << kept;
    EXPECT_EQ(after.at(QStringLiteral("txtPreCondition")).height, before.at(QStringLiteral("txtPreCondition")).height);
    // At the size it was designed for, the pre-condition box starts 105 right of the source list.
    EXPECT_EQ(before.at(QStringLiteral("txtPreCondition")), (controls::TwipsRect{2040, 480, 9310, 2175}));
    EXPECT_EQ(before.at(QStringLiteral("CmdOk")).left, 2040);
    EXPECT_EQ(before.at(QStringLiteral("CmdCancel")).left, 2040 + 1095 + 105);
}

TEST(EditorLayout, RulesPageSharesTheWidthAndGivesTheExtraHeightToListsAndGrid)
{
    const EditorGeometry g = layoutEditor(initialGeometry(), 15000, 9000, 1);
    // With a width of 15000 the frame is 14905. The lists share it with whole-number division:
    // (14905 - 480) / 2 = 7212 each, and the source list starts at 7212 + 120 = 7332.
    const int frame = 15000 - 95;
    const int room = 9000 - InitialHeight; // beyond the designed height: a third to the lists, the rest to the grid
    EXPECT_EQ(g.at(QStringLiteral("FrmRules")), (controls::TwipsRect{45, 360, frame, 9000 - 600}));
    EXPECT_EQ(g.at(QStringLiteral("lstSourceFields")).width, (frame - 480) / 2);
    EXPECT_EQ(g.at(QStringLiteral("lstTargetFields")).width, (frame - 480) / 2);
    EXPECT_EQ(g.at(QStringLiteral("lstSourceFields")).left, (frame - 480) / 2 + 120);
    EXPECT_EQ(g.at(QStringLiteral("lstSourceFields")).height, 2295 + room / 3);
    EXPECT_EQ(g.at(QStringLiteral("CmdGuess")).top, 3165 + room / 3);
    // The grid gets room - room / 3 and not two thirds worked out separately, so that the two
    // parts add up to the whole extra height whatever the division drops.
    EXPECT_EQ(g.at(QStringLiteral("Details")), (controls::TwipsRect{120, 3480 + room / 3, frame - 240, 3060 + room - room / 3}));
    EXPECT_EQ(g.at(QStringLiteral("RulesGrid")), (controls::TwipsRect{345, 400, frame - 240 - 400, 2300 + room - room / 3}));
    // The second column takes what the grid's width of frame - 640 leaves after 2100: 14905 - 640
    // - 2100 = 12165.
    EXPECT_EQ(g.gridColumn1, frame - 640 - 2100);
    EXPECT_EQ(g.targetFieldsColumn0, 0);
}

// Taller and back: the panes grow and shrink with the control; the bottom buttons follow the
// bottom edge.
TEST(EditorLayout, ConditionPanesTakeTheHeightAndGiveItBack)
{
    const EditorGeometry designed = layoutEditor(initialGeometry(), InitialWidth, InitialHeight, 0);
    EXPECT_EQ(designed.at(QStringLiteral("txtMainQuery")).height, 2985);
    EXPECT_EQ(designed.at(QStringLiteral("CmdOk")).top, 6240);
    const int room = 6000;
    const EditorGeometry tall = layoutEditor(designed, InitialWidth, InitialHeight + room, 0);
    // The panes share the extra height in proportion to their designed heights: 6000 * 2175 / 5160
    // = 2529 for the pre-condition and the other 3471 for the query. The query then starts at 3120
    // + 2529 = 5649 and is 6456 high.
    const int pre = room * 2175 / (2175 + 2985);
    EXPECT_EQ(tall.at(QStringLiteral("txtPreCondition")).height, 2175 + pre);
    EXPECT_EQ(tall.at(QStringLiteral("lstSourceTables")).height, 2175 + pre);
    EXPECT_EQ(tall.at(QStringLiteral("CmdBuildPre")).top, 2760 + pre);
    EXPECT_EQ(tall.at(QStringLiteral("txtMainQuery")), (controls::TwipsRect{2040, 3120 + pre, 9310, 2985 + room - pre}));
    EXPECT_EQ(tall.at(QStringLiteral("lstMigrateSource")).height, 2775 + room - pre);
    for (const char* bottom : {"cmdBuildMQ", "CmdFunction", "CmdVariables", "CmdOk", "CmdCancel"})
        EXPECT_EQ(tall.at(QString::fromLatin1(bottom)).top, 6240 + room) << bottom;
    // The function box has no second pane to share with and takes the full 6000.
    EXPECT_EQ(tall.at(QStringLiteral("txtFunctions")).height, designed.at(QStringLiteral("txtFunctions")).height + room);
    // Going back to the designed height must give exactly the designed geometry. Since a layout
    // builds on the previous one, a rounding loss would otherwise add up with repeated resizing.
    EXPECT_EQ(layoutEditor(tall, InitialWidth, InitialHeight, 0), designed);
    // Lower than designed, the panes give up room, and the buttons below them stay in the frame.
    const EditorGeometry low = layoutEditor(tall, InitialWidth, InitialHeight - 2000, 0);
    EXPECT_LT(low.at(QStringLiteral("txtMainQuery")).height, 2985);
    EXPECT_LT(low.at(QStringLiteral("txtPreCondition")).height, 2175);
    for (const char* bottom : {"CmdBuildPre", "cmdBuildMQ", "CmdFunction", "CmdVariables", "CmdOk", "CmdCancel"}) {
        const controls::TwipsRect& b = low.at(QString::fromLatin1(bottom));
        EXPECT_LE(b.top + b.height, low.at(QStringLiteral("FrmCondition")).height) << bottom;
    }
}

TEST(EditorLayout, MaximisedPaneTakesAllTheExtraHeight)
{
    const EditorGeometry designed = layoutEditor(initialGeometry(), InitialWidth, InitialHeight, 0);
    // Shared out as usual, the 3000 would give the pre-condition 1264 and the query 1736. A
    // maximised pane takes the whole 3000, and for the query this means that its top stays at
    // 3120.
    const EditorGeometry pre =
        layoutEditor(designed, InitialWidth, InitialHeight + 3000, 0, MaximisedPane::PreCondition);
    EXPECT_EQ(pre.at(QStringLiteral("txtPreCondition")).height, 2175 + 3000);
    EXPECT_EQ(pre.at(QStringLiteral("CmdPreDoc")).top, 2760 + 3000);
    const EditorGeometry query = layoutEditor(designed, InitialWidth, InitialHeight + 3000, 0, MaximisedPane::MainQuery);
    EXPECT_EQ(query.at(QStringLiteral("txtMainQuery")).top, 3120);
    EXPECT_EQ(query.at(QStringLiteral("txtMainQuery")).height, 2985 + 3000);
}

TEST(EditorLayout, TinyControlSkipsTheStepsItRefuses)
{
    const EditorGeometry g = layoutEditor(initialGeometry(), 50, 100, 0);
    // The condition frame keeps the width it came in with, while the tab still takes the 50. A
    // step that is refused must not stop the others.
    EXPECT_EQ(g.at(QStringLiteral("FrmCondition")).width, initialGeometry().at(QStringLiteral("FrmCondition")).width);
    EXPECT_EQ(g.at(QStringLiteral("MainTab")).width, 50);
}

TEST_F(CommandsTest, UndeclaredSelectedDumpGivesWayToTheFirstDeclared)
{
    ObjectXml o;
    o.prec = QStringLiteral("migrate abcde001&#13;\ndump 7&#13;\ndump 8");
    rules(o);
    // Selects dump 8, which the edited pre-condition below no longer declares.
    presenter.dumpChosen(1);
    presenter.lostFocus(names::Dumps);
    presenter.pageSwitched(0);
    type(names::PreCondition, QStringLiteral("migrate abcde001\r\ndump 7"));
    // The pre-condition is left before the page is switched, so that the changed declarations are
    // known when the dump list is shown again.
    presenter.lostFocus(names::PreCondition);
    presenter.pageSwitched(1);
    EXPECT_EQ(view().dumps.selected, 0);
    EXPECT_EQ(view().dumps.tag, QStringLiteral("7"));
}

TEST_F(CommandsTest, LeavingTheRulesPageStoresTheGrid)
{
    rules();
    presenter.gridCellMoved(0, 1);
    presenter.GridEdit(32);
    type(names::CellEditor, QStringLiteral("new"));
    // The box gets no lostFocus here. The grid taking the focus, followed by the page switch, has
    // to be enough to bring the text into the document, which is read directly in the check.
    presenter.gotFocus(names::Grid);
    presenter.pageSwitched(0);
    EXPECT_TRUE(presenter.document().serialise().contains(QStringLiteral(">new</FLDA>")));
}

TEST_F(CommandsTest, MaximisedMainQueryComesBackBelowThePreConditionButtons)
{
    load(ObjectXml().text());
    presenter.buttonClicked(QStringLiteral("PicMQResize"));
    EXPECT_FALSE(view().control(names::PreCondition).visible);
    // A maximised query starts at 480, where the hidden pre-condition stood.
    EXPECT_EQ(view().control(names::MainQuery).geometry.top, 480);
    EXPECT_FALSE(view().mainQueryMaximisable);
    presenter.buttonClicked(QStringLiteral("PicMQResize"));
    // The way back is worked out from the pre-condition buttons: 2760 + 315 + 75 = 3150, slightly
    // lower than the 3120 of the plain layout. The height of 3040 ends 50 above the bottom buttons
    // at 6240.
    EXPECT_EQ(view().control(names::MainQuery).geometry.top, 2760 + 315 + 75);
    EXPECT_EQ(view().control(names::MainQuery).geometry.height, 6240 - 3150 - 50);
    EXPECT_TRUE(view().mainQueryMaximisable);
    presenter.buttonClicked(QStringLiteral("PicPreResize"));
    EXPECT_EQ(view().control(names::PreCondition).geometry.height, 6240 - 50 - 480);
    EXPECT_FALSE(view().preConditionMaximisable);
}

// A pane maximised in a tall control comes back where the panes of a control of that height stand.
TEST_F(CommandsTest, PaneMaximisedInATallControlComesBackInItsGrownPlace)
{
    load(ObjectXml().text());
    presenter.resized(InitialWidth, InitialHeight + 3000);
    // Kept as a copy, because the clicks and resizes below change the geometry in the view.
    const controls::TwipsRect query = view().control(names::MainQuery).geometry;
    const int okTop = view().control(QStringLiteral("CmdOk")).geometry.top;
    EXPECT_EQ(okTop, 6240 + 3000);
    presenter.buttonClicked(QStringLiteral("PicMQResize"));
    EXPECT_EQ(view().control(names::MainQuery).geometry.height, okTop - 50 - 480);
    // Resizing while the pane is maximised must keep it maximised: it grows by the full 1000, from
    // 8710 to 9710.
    presenter.resized(InitialWidth, InitialHeight + 4000);
    EXPECT_EQ(view().control(names::MainQuery).geometry.height, okTop + 1000 - 50 - 480);
    presenter.resized(InitialWidth, InitialHeight + 3000);
    presenter.buttonClicked(QStringLiteral("PicMQResize"));
    const int preDocTop = view().control(QStringLiteral("CmdPreDoc")).geometry.top;
    EXPECT_GT(preDocTop, 2760) << "the pre-condition buttons stand below the grown pre-condition";
    // The place is worked out from where the buttons stand now. Using the designed 2760 would lay
    // the query over the grown pre-condition.
    EXPECT_EQ(view().control(names::MainQuery).geometry.top, preDocTop + 315 + 75);
    EXPECT_EQ(view().control(names::MainQuery).geometry.height, okTop - (preDocTop + 315 + 75) - 50);
    // The heights agree only roughly, since the way back uses its own distances. By the split
    // tested above, the query is 4721 high before and 4776 after, a difference of 55.
    EXPECT_NEAR(view().control(names::MainQuery).geometry.height, query.height, 100);
    EXPECT_TRUE(view().control(names::PreCondition).visible);
}

} // namespace
