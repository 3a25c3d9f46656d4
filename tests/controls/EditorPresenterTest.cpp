/*
 * Drives EditorPresenter with the events a user would cause and checks the view state and the XML
 * it gives back. load hands over an object and shows the condition page; pageSwitched(1) then
 * opens the rules page, which fills the dump list and the grid. Typing and moving between cells
 * change the panes, and xml() collects them into the document, so that read is a step with effects
 * of its own. Messages and dialogs are scripted and have to be queued before the event that raises
 * them.
 */
#include "PresenterHarness.h"

#include "FileSystem.h"
#include "QorxError.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>

using namespace qorx;
using namespace qorx::mapeditor;
using controls::PromptIcon;
using test::ObjectXml;
using test::PresenterTest;

namespace {

QStringList keys(const GridState& g)
{
    QStringList out;
    for (const GridRow& r : g.rows)
        out << r.key;
    return out;
}

QStringList column(const ListState& list, int c)
{
    QStringList out;
    // value() returns an empty string for a column the row does not have, so a short row shows up
    // as a failed comparison and not as a crash.
    for (const ListRow& r : list.rows)
        out << r.columns.value(c);
    return out;
}

// --- the control and its document ---------------------------------------------------------------

TEST_F(PresenterTest, ShowControlFillsTheConditionPage)
{
    load(ObjectXml().text());
    EXPECT_EQ(text(names::PreCondition), QStringLiteral("migrate abcde001\r\ndump 1 |main"));
    EXPECT_EQ(text(names::MainQuery), QStringLiteral("select abcde001.*\r\nfrom abcde001"));
    EXPECT_EQ(view().mainQueryTag, QStringLiteral("abcde001"));
    EXPECT_EQ(view().sourceTables, QStringList{QStringLiteral("abcde001")});
    // Each migrate line is followed by an empty entry, so one source gives two entries and two
    // sources give four.
    EXPECT_EQ(view().migrateSources, (QStringList{QStringLiteral("migrate abcde001"), QString()}));
    EXPECT_EQ(column(view().targetFields, 3),
              (QStringList{QStringLiteral("abcde001.flda"), QStringLiteral("abcde001.ddat"), QStringLiteral("abcde001.amnt(2)")}));
    EXPECT_TRUE(view().rulesTabEnabled);
    EXPECT_FALSE(view().control(QStringLiteral("lblTargetTable")).visible); // not an M-script
}

TEST_F(PresenterTest, UnchangedObjectComesBackAsItWasLoaded)
{
    const QString loaded = ObjectXml().text();
    load(loaded);
    // The read stores the panes back into the document first, so equality also shows that this
    // storing alters nothing when the user changed nothing.
    EXPECT_EQ(xml(), loaded);
    EXPECT_EQ(presenter.firstError().number, 0);
}

TEST_F(PresenterTest, ReturnedTextIsWrittenToTheCopyFile)
{
    load(ObjectXml().text());
    // The read itself writes the copy, named after the target table, so it has to come before the
    // file is opened.
    const QString returned = xml();
    // The copy names its encoding and holds the text in it.
    QFile copy(paths::join(paths::tempFolder(), QStringLiteral("abcde001.xml")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + returned.toUtf8());
}

TEST_F(PresenterTest, NewMigrateLineAddsItsTableToTheSourceTables)
{
    load(ObjectXml().text());
    type(names::PreCondition, QStringLiteral("migrate abcde001\r\nmigrate xyzab002\r\ndump 1"));
    // The new table reaches SRCTBL although the test never touches the source table list: it is
    // taken from the migrate line.
    const QString returned = xml();
    EXPECT_TRUE(returned.contains(QStringLiteral("<SRCTBL>abcde001,xyzab002</SRCTBL>")));
    EXPECT_FALSE(view().rulesTabEnabled); // xyzab002 has no source fields
}

TEST_F(PresenterTest, TextThatIsNotXmlRecordsErrorOneAndShowsEmptyPanes)
{
    presenter.setTargetTable(QStringLiteral("abcde001"));
    presenter.setMappingObjectXML(QStringLiteral("abc"));
    presenter.setEdit(true);
    // ShowControl must cope with the empty document a failed load leaves: the panes come up empty
    // and the load error stays the first one.
    presenter.ShowControl();
    EXPECT_EQ(presenter.firstError().number, 1);
    EXPECT_EQ(text(names::PreCondition), QString());
    EXPECT_TRUE(view().targetFields.rows.empty());
}

TEST_F(PresenterTest, EditFalseThenTrueStaysLocked)
{
    // The object is loaded with editing off. Turning it on afterwards must not unlock a box or
    // enable a button in the lists below; the streamed name tells which control failed.
    load(ObjectXml().text(), QStringLiteral("abcde001"), false);
    presenter.setEdit(true);
    for (const char* box : {"txtPreCondition", "txtMainQuery", "txtgrdline", "txtFunctions", "txtVariables"})
        EXPECT_TRUE(view().control(QString::fromLatin1(box)).locked) << box;
    for (const char* button : {"CmdEditRule", "CmdPreEditor", "CmdMqEditor", "CmdGuess", "CmdMap", "CmdOk",
                               "CmdSelectSource", "cmdBuildMQ", "CmdBuildPre", "CmdFuncBuild", "CmdCopyDump", "CmdChange"})
        EXPECT_FALSE(view().control(QString::fromLatin1(button)).enabled) << button;
}

TEST_F(PresenterTest, SetfocusDoesNothingWhileTheFunctionsBoxCoversThePreCondition)
{
    load(ObjectXml().text());
    presenter.buttonClicked(QStringLiteral("CmdFunction"));
    // The serial changes with a focus request even if the same control is named again. Comparing
    // it therefore proves that Setfocus did nothing, which the name of the focused control could
    // not show.
    const int serial = view().focusSerial;
    presenter.Setfocus();
    EXPECT_EQ(view().focusSerial, serial);
    presenter.buttonClicked(QStringLiteral("CmdOk"));
    presenter.Setfocus();
    EXPECT_EQ(view().focus, names::PreCondition);
}

TEST_F(PresenterTest, SecondObjectInTheSameControlGetsNoneOfTheFirstsSourceTables)
{
    load(ObjectXml().text());
    ObjectXml second;
    second.prec = QStringLiteral("migrate zzzzz009&#13;\ndump 1");
    second.srctbl = QStringLiteral("zzzzz009");
    // The default query belongs to abcde001, so it is dropped; otherwise the second object would
    // itself name the first one's table.
    second.queries.clear();
    // The same presenter takes the second object, so the lists filled by the first load must be
    // replaced and not added to.
    load(second.text());
    EXPECT_EQ(view().sourceTables, QStringList{QStringLiteral("zzzzz009")});
    EXPECT_TRUE(xml().contains(QStringLiteral("<SRCTBL>zzzzz009</SRCTBL>")));
}

TEST_F(PresenterTest, UnwritableTemporaryFolderFailsTheReadAndKeepsTheDocument)
{
    load(ObjectXml().text());
    const QString blocked = temp.file(QStringLiteral("blocked"));
    // The open creates an empty file, and a folder cannot be made beneath a file, so the copy in
    // blocked/sub cannot be written.
    QFile(blocked).open(QIODevice::WriteOnly); // a file where the folder should be
    qputenv("QORX_TEMP", (blocked + QStringLiteral("/sub")).toUtf8());
    EXPECT_THROW(xml(), QorxError);
    // With the folder restored, the same presenter must deliver its text again. This shows that
    // the failed read neither lost nor damaged the document.
    qputenv("QORX_TEMP", temp.path().toUtf8());
    EXPECT_TRUE(xml().contains(QStringLiteral("<PREC TEXT=\"\">migrate abcde001")));
}

TEST_F(PresenterTest, FieldMappingIsTheCurrentRowAndItsAnswerTheRowsRule)
{
    load(ObjectXml().text());
    presenter.pageSwitched(1);
    presenter.gridCellMoved(2, 0);
    // The property is not symmetrical: reading gives the index of the current grid row as text,
    // counted from zero, while setting it replaces that row's rule.
    EXPECT_EQ(presenter.fieldMapping(), QStringLiteral("2"));
    presenter.setFieldMapping(QStringLiteral("abcde001.amnt(2) * 2"));
    EXPECT_EQ(view().grid.rows[2].rule, QStringLiteral("abcde001.amnt(2) * 2"));
    EXPECT_EQ(view().grid.rows[2].key, QStringLiteral("abcde001.amnt(2)"));
}

// --- condition panes ----------------------------------------------------------------------------

TEST_F(PresenterTest, SourceTableListIsTheMaster)
{
    ObjectXml o;
    o.prec = QStringLiteral("migrate AAAAA001");
    o.srctbl = QStringLiteral("AAAAA001,BBBBB002");
    load(o.text());
    EXPECT_EQ(view().sourceTables, (QStringList{QStringLiteral("AAAAA001"), QStringLiteral("BBBBB002")}));
    // Setting the list adds to it and does not replace it: two tables from SRCTBL plus one new
    // name make three, although the precondition migrates only the first.
    presenter.setSourceTables(QStringLiteral("CCCCC003"));
    EXPECT_EQ(view().sourceTables.size(), 3);
    EXPECT_EQ(presenter.sourceTables(), QStringLiteral("AAAAA001,BBBBB002,CCCCC003"));
}

TEST_F(PresenterTest, EmptySourceTablePieceIsKeptOnlyInAnEmptyList)
{
    ObjectXml o;
    o.prec = QStringLiteral("migrate AAAAA001");
    o.srctbl = QStringLiteral("AAAAA001,,BBBBB002");
    load(o.text());
    EXPECT_EQ(view().sourceTables, (QStringList{QStringLiteral("AAAAA001"), QString(), QStringLiteral("BBBBB002")}));
    EXPECT_EQ(presenter.sourceTables(), QStringLiteral("AAAAA001,,BBBBB002"));
    // Only CCCCC003 is new. AAAAA001 is already listed and the empty piece is not added to a
    // filled list, so three entries become four.
    presenter.setSourceTables(QStringLiteral("AAAAA001,,CCCCC003"));
    EXPECT_EQ(view().sourceTables.size(), 4);
}

TEST_F(PresenterTest, SecondMigrateSourceMissingFromSourceTables)
{
    ObjectXml o;
    o.prec = QStringLiteral("migrate abcde001&#13;\nmigrate xyzab002&#13;\ndump 1");
    // Here SRCTBL names only the first table. Loading alone adds the second from its migrate line,
    // with no edit and no read of the XML in between.
    load(o.text());
    EXPECT_EQ(presenter.sourceTables(), QStringLiteral("abcde001,xyzab002"));
    EXPECT_FALSE(view().rulesTabEnabled);
    EXPECT_EQ(view().migrateSources,
              (QStringList{QStringLiteral("migrate abcde001"), QString(), QStringLiteral("migrate xyzab002"), QString()}));
}

TEST_F(PresenterTest, MigrateSourceWithoutSourceFieldsDisablesTheRulesTab)
{
    ObjectXml o;
    o.prec = QStringLiteral("migrate abcde001&#13;\nmigrate xyzab002&#13;\ndump 1");
    // Being listed in SRCTBL does not enable the tab. A migrated table also needs its source
    // fields, and the object has them only for abcde001.
    o.srctbl = QStringLiteral("abcde001,xyzab002");
    load(o.text());
    EXPECT_FALSE(view().rulesTabEnabled);
}

TEST_F(PresenterTest, PreConditionWithoutMigrateEmptiesTheMainQuery)
{
    ObjectXml o;
    o.prec = QStringLiteral("dump 1");
    load(o.text());
    EXPECT_EQ(text(names::MainQuery), QString());
    EXPECT_TRUE(view().migrateSources.isEmpty());
    // Without migrate lines there is no source table that could lack its fields, so the tab stays
    // enabled.
    EXPECT_TRUE(view().rulesTabEnabled);
}

TEST_F(PresenterTest, MigrateMessagesAreShownAndPutTheFocusOnThePreCondition)
{
    ObjectXml o;
    o.prec = QStringLiteral("migrate ab1de001");
    // The message appears while the object is being shown, so it has to be expected before load.
    // The refused name differs from abcde001 only by the digit in its third place.
    prompter.expect(PromptIcon::Critical, QStringLiteral("Invalid table name 'ab1de001'"));
    load(o.text());
    EXPECT_EQ(view().focus, names::PreCondition);
}

TEST_F(PresenterTest, EmptiedMainQueryKeepsTheStoredText)
{
    load(ObjectXml().text());
    type(names::MainQuery, QString());
    presenter.lostFocus(names::MainQuery);
    // Neither leaving the emptied pane nor reading the XML writes the empty text, so the query
    // loaded with the object survives.
    EXPECT_TRUE(xml().contains(QStringLiteral("from abcde001</QUERY>")));
}

TEST_F(PresenterTest, FieldListsShowNumbersKeysAndNames)
{
    ObjectXml o;
    // FNo is not a number here. The list shows it as 000, while numeric values are filled with
    // zeros to three digits, as in 007.
    o.fields += QStringLiteral("<XNUM No=\"4\" TYPE=\"L\" FNo=\"x\" DIGB=\"4\"/>");
    load(o.text());
    const ListState& t = view().targetFields;
    EXPECT_EQ(column(t, 2), (QStringList{QStringLiteral("007"), QStringLiteral("042"), QStringLiteral("123"), QStringLiteral("000")}));
    EXPECT_EQ(t.rows[0].columns, (QStringList{QString(), QStringLiteral("*"), QStringLiteral("007"), QStringLiteral("abcde001.flda"),
                                              QStringLiteral("String"), QStringLiteral("8"), QStringLiteral("Field A"),
                                              QStringLiteral("No"), QStringLiteral("Upper"), QStringLiteral("dma")}));
    // The element AMNT__2 is shown under its field name: the table in front, lower case, and the
    // index back in parentheses.
    EXPECT_EQ(t.rows[2].columns.value(3), QStringLiteral("abcde001.amnt(2)"));
    EXPECT_EQ(t.rows[2].columns.value(5), QStringLiteral("9,2"));
}

TEST_F(PresenterTest, SourceFieldsSortByTheClickedColumnBothWays)
{
    load(ObjectXml().text());
    presenter.pageSwitched(1);
    // This is a reference into the view state, so the checks after each click see the new order
    // without fetching the list again.
    const ListState& s = view().sourceFields;
    EXPECT_EQ(column(s, 2), (QStringList{QStringLiteral("abcde001.amnt(2)"), QStringLiteral("abcde001.ddat"), QStringLiteral("abcde001.flda")}));
    // Columns are counted from zero, so 3 is the type. The list starts in ascending order of
    // names; the first click on the type sorts it descending and the second ascending.
    presenter.listColumnClicked(names::SourceFields, 3); // "Type"
    EXPECT_EQ(s.sortKey, 3);
    EXPECT_EQ(column(s, 3), (QStringList{QStringLiteral("String"), QStringLiteral("Double"), QStringLiteral("Date")}));
    presenter.listColumnClicked(names::SourceFields, 3);
    EXPECT_EQ(column(s, 3), (QStringList{QStringLiteral("Date"), QStringLiteral("Double"), QStringLiteral("String")}));
}

// --- dumps and the grid -------------------------------------------------------------------------

TEST_F(PresenterTest, DumpComboListsTheDeclaredDumpsWithTheirComments)
{
    ObjectXml o;
    o.prec = QStringLiteral("migrate abcde001&#13;\ndump 5 |c5&#13;\ndump 12 |c12");
    load(o.text());
    presenter.pageSwitched(1);
    const auto& e = view().dumps.entries;
    // The check has to be fatal, because the lines below index the entries directly.
    ASSERT_EQ(e.size(), 2u);
    // The number is padded to two digits in the text only. The entry's data holds the plain 5, and
    // the caption shows it without the zero. Opening the page has already selected the first dump,
    // as the caption proves.
    EXPECT_EQ(e[0].text, QStringLiteral("05--|c5"));
    EXPECT_EQ(e[0].data, 5);
    EXPECT_EQ(e[1].text, QStringLiteral("12--|c12"));
    EXPECT_EQ(view().control(QStringLiteral("Details")).caption, QStringLiteral("F&ields of Dump: 5:|c5"));
}

TEST_F(PresenterTest, ObjectWithoutDumpsRefusesTheRulesPageAndLosesItsDumps)
{
    ObjectXml o;
    o.prec = QStringLiteral("migrate abcde001");
    load(o.text());
    // The refusal comes from the page switch, so it is scripted first; afterwards the page must
    // still be 0.
    prompter.expect(PromptIcon::Critical, QStringLiteral("Define Dumps")).title(QStringLiteral("Mapping Object"));
    presenter.pageSwitched(1);
    EXPECT_EQ(view().page, 0);
    EXPECT_TRUE(view().dumps.entries.empty());
    // Reading the XML removes DUMP elements that no dump line of the precondition declares, and
    // here there is no such line.
    EXPECT_FALSE(xml().contains(QStringLiteral("<DUMP")));
}

TEST_F(PresenterTest, GridShowsOneRowPerFieldWithItsRule)
{
    load(ObjectXml().text());
    presenter.pageSwitched(1);
    EXPECT_EQ(keys(view().grid), (QStringList{QStringLiteral("abcde001.flda"), QStringLiteral("abcde001.ddat"),
                                             QStringLiteral("abcde001.amnt(2)")}));
    EXPECT_EQ(view().grid.rows[0].rule, QStringLiteral("abcde001.flda"));
    // A field without a rule still has its row, with an empty rule, because the rows come from the
    // target table's fields and not from the dump's elements.
    EXPECT_EQ(view().grid.rows[1].rule, QString());
    EXPECT_EQ(view().dumps.tag, QStringLiteral("1"));
}

TEST_F(PresenterTest, StoringRulesAddsRemovesAndTypesThem)
{
    ObjectXml o;
    o.prec = QStringLiteral("migrate abcde001&#13;\ndump 3");
    // Only DDAT has a rule at the start, so the test can watch FLDA being added and DDAT being
    // removed in one dump.
    o.dumps = QStringLiteral("<DUMP No=\"3\" TT=\"abcde001\"><DDAT TYPE=\"0\" TEXT=\"doc\">old</DDAT></DUMP>");
    load(o.text());
    presenter.pageSwitched(1);
    presenter.gridCellMoved(0, 1);
    presenter.GridEdit(32);
    // The rule is stored with TYPE 1, unlike the one-line rules elsewhere that carry 0. Its line
    // breaks come back as &#13; followed by a line feed.
    type(names::CellEditor, QStringLiteral("if x then\r\n  y\r\nendif"));
    presenter.gridCellMoved(1, 1); // leaving the cell stores the dump
    presenter.GridEdit(32);
    // An emptied rule removes the whole DDAT element, its TEXT doc included, which is why the dump
    // ends right after FLDA.
    type(names::CellEditor, QString());
    presenter.gridCellMoved(2, 1);
    const QString returned = xml();
    EXPECT_TRUE(returned.contains(QStringLiteral("<DUMP No=\"3\" TT=\"abcde001\"><FLDA TEXT=\"\" TYPE=\"1\">if x then&#13;\n  y&#13;\nendif</FLDA></DUMP>")))
        << returned.toStdString();
}

TEST_F(PresenterTest, NoDumpShownMeansNothingStoredButTheCleanupRuns)
{
    ObjectXml o;
    // No source table of the object has this name, so the clean-up during the read drops the
    // query.
    o.queries += QStringLiteral("<QUERY ST=\"oldtb001\" TEXT=\"\">gone</QUERY>");
    load(o.text());
    EXPECT_EQ(view().dumps.selected, -1);
    const QString returned = xml();
    EXPECT_FALSE(returned.contains(QStringLiteral("oldtb001")));
    // The rules page was never opened, so there is no grid content to store. Storing an empty grid
    // would have wiped this rule.
    EXPECT_TRUE(returned.contains(QStringLiteral("<FLDA TYPE=\"0\" TEXT=\"\">abcde001.flda</FLDA>")));
}

TEST_F(PresenterTest, ShowingAFieldRowOfAnUnknownKeyScrollsToRowOne)
{
    load(ObjectXml().text());
    presenter.pageSwitched(1);
    presenter.gridCellMoved(2, 1);
    presenter.listItemClicked(names::TargetFields, 0);
    EXPECT_EQ(view().grid.row, 0);
    presenter.GetRowNumber(QStringLiteral("x"));
    // The search is case sensitive and answers -1 when no row has the key.
    EXPECT_EQ(presenter.GetRowNumber(QStringLiteral("ABCDE001.FLDA")), -1);
    EXPECT_EQ(presenter.GetRowNumber(QStringLiteral("abcde001.flda")), 0);
    // The field ddat stands second in the list, so this number counts from one, while GetRowNumber
    // counts rows from zero.
    EXPECT_EQ(presenter.GetListItemNumber(QStringLiteral("abcde001.ddat")), 2);
}

TEST_F(PresenterTest, EnteringACellSelectsItsTargetField)
{
    load(ObjectXml().text());
    presenter.pageSwitched(1);
    presenter.gridCellMoved(2, 1);
    // The link works both ways: a click in the field list moves the grid, and entering a grid cell
    // selects the field in the list.
    EXPECT_EQ(view().targetFields.selected, 2);
}

// --- M-scripts ----------------------------------------------------------------------------------

QString mscript(const QString& dumps)
{
    // An object whose MSCRIPT names two tables. The precondition declares dumps 1 and 2, and the
    // caller supplies their elements, so each test decides which dump has a target table. The two
    // tables share no field, so the grid's keys show which of them a dump uses.
    return QStringLiteral("<tdsls400><MSCRIPT><TDSLS400/><TDSLS401/></MSCRIPT>"
                          "<PREC TEXT=\"\">migrate tdsls400&#13;\ndump 1&#13;\ndump 2</PREC><SRCTBL>tdsls400</SRCTBL>"
                          "<QUERY ST=\"tdsls400\" TEXT=\"\">select tdsls400.*</QUERY>") +
           dumps +
           QStringLiteral("<TARTAB><TDSLS400><ORNO No=\"1\" TYPE=\"S\" FNo=\"1\"/><ODAT No=\"2\" TYPE=\"K\" FNo=\"2\"/></TDSLS400>"
                          "<TDSLS401><PONO No=\"1\" TYPE=\"L\" FNo=\"2\"/><ITEM No=\"2\" TYPE=\"S\" FNo=\"3\"/></TDSLS401></TARTAB>"
                          "<SRCTAB><TDSLS400><ORNO No=\"1\" TYPE=\"S\" FNo=\"1\"/></TDSLS400></SRCTAB></tdsls400>");
}

TEST_F(PresenterTest, MScriptDumpsWithTargetTablesNeedNoDialog)
{
    load(mscript(QStringLiteral("<DUMP No=\"1\" TT=\"tdsls400\"/><DUMP No=\"2\" TT=\"tdsls401\"><PONO TYPE=\"0\" TEXT=\"\">1</PONO></DUMP>")),
         QStringLiteral("tdsls400"));
    EXPECT_TRUE(view().control(QStringLiteral("CmdChange")).visible);
    EXPECT_EQ(view().targetTables.entries.size(), 2u);
    presenter.pageSwitched(1);
    // The argument is the position in the list and not the dump number, so 1 means dump 2. The
    // focus then leaves the list before the grid is checked.
    presenter.dumpChosen(1);
    presenter.lostFocus(names::Dumps);
    EXPECT_EQ(keys(view().grid), (QStringList{QStringLiteral("tdsls401.pono"), QStringLiteral("tdsls401.item")}));
    EXPECT_EQ(view().grid.rows[0].rule, QStringLiteral("1"));
    EXPECT_EQ(view().control(QStringLiteral("LBLTargetTableName")).caption, QStringLiteral("tdsls401"));
}

TEST_F(PresenterTest, MScriptDumpWithoutTargetTableAsksOnceAndCancelTakesTheFirst)
{
    load(mscript(QStringLiteral("<DUMP No=\"1\" TT=\"tdsls400\"/><DUMP No=\"2\"/>")), QStringLiteral("tdsls400"));
    // The action checks what the dialog is offered and sets no table, which counts as cancelling.
    // The first table of the list is then used, in the capitals the list has, so TT becomes
    // TDSLS400. Only one answer is queued for the page switch and the read together.
    dialogs.chooseActions.push_back([](TxtDocExchange& x) {
        EXPECT_EQ(x.StrTargetTableList, QStringLiteral("TDSLS400;TDSLS401;"));
        EXPECT_EQ(x.IntDumpNumber, 2);
    });
    presenter.pageSwitched(1);
    const QString returned = xml();
    EXPECT_TRUE(returned.contains(QStringLiteral("<DUMP No=\"2\" TT=\"TDSLS400\"><ORNO TEXT=\"\" TYPE=\"0\">default()</ORNO></DUMP>")))
        << returned.toStdString();
}

TEST_F(PresenterTest, ShowingAnMScriptDumpWithoutTargetTableGivesItTheObjectsOwn)
{
    load(mscript(QStringLiteral("<DUMP No=\"1\" TT=\"\"/><DUMP No=\"2\" TT=\"tdsls401\"/>")), QStringLiteral("tdsls400"));
    dialogs.chooseActions.push_back([](TxtDocExchange& x) { x.StrChosenTargetTable = QStringLiteral("tdsls400"); });
    presenter.pageSwitched(1);
    // The expected text ends in > and not in />, so the dump must also hold at least one rule by
    // the time it is read.
    EXPECT_TRUE(xml().contains(QStringLiteral("<DUMP No=\"1\" TT=\"tdsls400\">")));
}

} // namespace
