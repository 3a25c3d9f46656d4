/*
 * Drives a live ctlMappingControl with simulated keys and clicks, then checks widget text,
 * keyboard focus and the XML the control hands back. The fixture shows the control and waits until
 * its window is active; a test then calls load(), and toRules() if it works on the second page.
 * Children are reached by object name, so those names are part of what is tested. Questions and
 * dialogs go to the scripted prompter, where a test queues its answers before the click that
 * triggers them. One test runs FrmTxtDoc by itself, without the control.
 */
#include "FrmTxtDoc.h"
#include "PresenterHarness.h"
#include "Qorx21SyntTextBox.h"
#include "ctlMappingControl.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace qorx;
using namespace qorx::mapeditor;
using controls::PromptAnswer;
using controls::PromptIcon;
using textbox::Qorx21SyntTextBox;

namespace {

class MappingControlTest : public ::testing::Test
{
protected:
    // The prompter goes in before the control is shown, so that questions get scripted answers
    // from the start. The wait for activation matters because QApplication::focusWidget() is null
    // while no window of the application is active. A fatal failure here keeps the test body from
    // running.
    void SetUp() override
    {
        control.setPrompter(&prompter);
        control.show();
        control.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&control));
    }
    // The three setters only hand over input; ShowControl() comes last and displays it. The
    // default XML is built anew for each call, so a test can change its own copy freely.
    void load(const QString& xml = test::ObjectXml().text(), bool edit = true)
    {
        control.setTargetTable(QStringLiteral("abcde001"));
        control.setMappingObjectXML(xml);
        control.setEdit(edit);
        control.ShowControl();
    }
    template <typename T = QWidget>
    T* find(const char* name) const
    {
        // findChild searches the whole widget tree, not just direct children. A missing name is
        // reported as a non-fatal failure and null is returned, which is why hasFocus() tests the
        // pointer before using it.
        T* w = control.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    Qorx21SyntTextBox* box(const char* name) const { return find<Qorx21SyntTextBox>(name); }
    QWidget* focused() const { return QApplication::focusWidget(); }
    // A compound widget counts as focused when one of its descendants has the focus. The text
    // boxes need this, since their typing goes to an inner rtb() widget.
    bool hasFocus(const char* name) const
    {
        QWidget* w = find(name);
        return focused() == w || (w && w->isAncestorOf(focused()));
    }
    // Turns the tab through the widget and checks that the presenter followed to page 1. The fatal
    // assertion leaves this helper only; the calling test goes on.
    void toRules()
    {
        find<QTabWidget>("MainTab")->setCurrentIndex(1);
        ASSERT_EQ(control.presenter().state().page, 1);
    }

    // Members are destroyed in reverse order, so the control goes before the prompter whose
    // address it was given. Keep the prompter declared above it.
    test::TempDir temp;
    test::ScriptedPrompter prompter;
    ctlMappingControl control;
};

// The loop has no expectation of its own: find() reports each missing name. CmdOk must exist as a
// child even though it is hidden while the control is shown.
TEST_F(MappingControlTest, ChildrenCarryTheirNames)
{
    for (const char* name :
         {"MainTab", "FrmCondition", "FrmRules", "lblPreCondition", "txtPreCondition", "CmdPreDoc", "CmdBuildPre",
          "CmdPreEditor", "PicPreResize", "lblMainQuery", "txtMainQuery", "CmdMQDoc", "cmdBuildMQ", "CmdMqEditor",
          "PicMQResize", "txtFunctions", "txtVariables", "CmdFunction", "CmdVariables", "CmdFuncEditor", "CmdOk",
          "CmdCancel", "lblSourceTables", "lstSourceTables", "CmdSelectSource", "lstMigrateSource", "lblTargetFields",
          "CmbDump", "lblTargetTable", "CmbTargetTable", "LBLTargetTableName", "CmdChange", "Details", "RulesGrid",
          "txtgrdline", "Label1", "lstTargetFields", "lblSourceFields", "lstSourceFields", "CmdGuess", "CmdMap",
          "CmdEditRule", "CmdDumpText", "CmdFuncBuild", "CmdCopyDump", "Command1"})
        find(name);
    EXPECT_EQ(find<QPushButton>("CmdCopyDump")->text(), QStringLiteral("Cop&y from dump.."));
    EXPECT_EQ(find<QLabel>("lblPreCondition")->text(), QStringLiteral("PreCondition"));
    EXPECT_EQ(find<QLabel>("lblPreCondition")->buddy(), nullptr);
    EXPECT_FALSE(find("CmdOk")->isVisible());
}

// The &#13;\n of the XML arrives in the pane as \r\n. Ctrl+End puts the cursor after "main", so
// the typed " x" ends up right before the closing PREC tag. The focus moves to another widget
// before the XML is read.
TEST_F(MappingControlTest, ShownObjectFillsThePanesAndComesBackWithTheTypedText)
{
    load();
    EXPECT_EQ(box("txtPreCondition")->text(), QStringLiteral("migrate abcde001\r\ndump 1 |main"));
    EXPECT_EQ(find<QTreeWidget>("lstMigrateSource")->topLevelItem(0)->text(0), QStringLiteral("migrate abcde001"));
    box("txtPreCondition")->setFocus();
    QTest::keyClick(box("txtPreCondition")->rtb(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(box("txtPreCondition")->rtb(), QStringLiteral(" x"));
    find("lstSourceTables")->setFocus();
    EXPECT_TRUE(control.mappingObjectXML().contains(QStringLiteral("dump 1 |main x</PREC>")));
}

// Each key goes to the widget that the previous one focused, so one wrong step upsets those after
// it. The last check shows that Alt+Q moved the focus without typing a "q" into the query.
TEST_F(MappingControlTest, AltKeysArePreviewedEvenWhereALabelNamesThem)
{
    load();
    box("txtPreCondition")->setFocus();
    QTest::keyClick(box("txtPreCondition")->rtb(), Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(hasFocus("txtMainQuery"));
    QTest::keyClick(focused(), Qt::Key_Q, Qt::AltModifier);
    EXPECT_TRUE(hasFocus("lstMigrateSource"));
    QTest::keyClick(focused(), Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(hasFocus("txtPreCondition"));
    EXPECT_EQ(box("txtMainQuery")->text(), QStringLiteral("select abcde001.*\r\nfrom abcde001"));
}

// QTabWidget itself turns pages on Ctrl+Tab, so an index still at 0 shows that the key moved the
// focus instead. The unchanged precondition shows that no tab character was inserted.
TEST_F(MappingControlTest, CtrlAndShiftTabMoveTheFocusAndLeaveThePage)
{
    load();
    box("txtPreCondition")->setFocus();
    QTest::keyClick(box("txtPreCondition")->rtb(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(hasFocus("CmdSelectSource"));
    EXPECT_EQ(find<QTabWidget>("MainTab")->currentIndex(), 0);
    box("txtMainQuery")->setFocus();
    QTest::keyClick(box("txtMainQuery")->rtb(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(hasFocus("lstMigrateSource"));
    EXPECT_EQ(box("txtPreCondition")->text(), QStringLiteral("migrate abcde001\r\ndump 1 |main"));
    QTest::keyClick(focused(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(find<QTabWidget>("MainTab")->currentIndex(), 0);
}

// The first key pressed on a cell opens the editor and becomes its first character. Tab commits:
// "z" and "9" give "z9" in row 1, and the grid moves on to row 2. There "y" opens the editor again
// and Escape drops it, leaving the cell empty. Row 1 is DDAT, the second field of ObjectXml.
TEST_F(MappingControlTest, RuleTypedIntoTheGridGoesThroughTheInCellEditor)
{
    load();
    toRules();
    auto* grid = find<QTableWidget>("RulesGrid");
    auto* editor = find<QPlainTextEdit>("txtgrdline");
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Z);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("z"));
    EXPECT_TRUE(hasFocus("txtgrdline"));
    // The cell rectangle is in viewport coordinates while the editor is placed in those of
    // Details, so the corner is mapped before the two are compared.
    const QRect cell = grid->visualItemRect(grid->item(1, 1));
    EXPECT_EQ(editor->geometry().topLeft(), grid->viewport()->mapTo(find("Details"), cell.topLeft()));
    QTest::keyClicks(editor, QStringLiteral("9"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("z9"));
    EXPECT_EQ(grid->currentRow(), 2);
    QTest::keyClick(grid, Qt::Key_Y);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(grid->item(2, 1)->text(), QString());
    EXPECT_TRUE(control.mappingObjectXML().contains(QStringLiteral("<DDAT TEXT=\"\" TYPE=\"0\">z9</DDAT>")));
}

// Dump 2 is both declared in the precondition and given its own DUMP element. One Down key goes
// from the first dump to "02--", and the focus passes to lstTargetFields. The rule "two" shows in
// row 2 because AMNT__2 is the third field.
TEST_F(MappingControlTest, DumpChosenInTheComboIsShownWhenTheComboIsLeft)
{
    test::ObjectXml o;
    o.prec = QStringLiteral("migrate abcde001&#13;\ndump 1&#13;\ndump 2");
    o.dumps += QStringLiteral("<DUMP No=\"2\" TT=\"abcde001\"><AMNT__2 TYPE=\"0\" TEXT=\"\">two</AMNT__2></DUMP>");
    load(o.text());
    toRules();
    auto* combo = find<QComboBox>("CmbDump");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), QStringLiteral("02--"));
    EXPECT_TRUE(hasFocus("lstTargetFields"));
    EXPECT_EQ(find<QTableWidget>("RulesGrid")->item(2, 1)->text(), QStringLiteral("two"));
    EXPECT_EQ(find<QGroupBox>("Details")->title(), QStringLiteral("F&ields of Dump: 2:"));
}

// The text comes from the TEXT attribute of PREC. Just the dialog is queued and no question, so
// closing it has to pass without one.
TEST_F(MappingControlTest, ViewModeDocumentationIsReadOnlyAndNeverAsks)
{
    QString xml = test::ObjectXml().text();
    xml.replace(QStringLiteral("<PREC TEXT=\"\">"), QStringLiteral("<PREC TEXT=\"notes\">"));
    load(xml, false);
    ASSERT_TRUE(find("CmdPreDoc")->isEnabled());
    prompter.expectDialog(QStringLiteral("Precondition Text")).then([](QDialog& d) {
        auto* text = d.findChild<QPlainTextEdit*>(QStringLiteral("TxtDoc"));
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_EQ(text->toPlainText(), QStringLiteral("notes"));
        EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("CmdOk"))->isEnabled());
        d.close();
        return 0;
    });
    QTest::mouseClick(find("CmdPreDoc"), Qt::LeftButton);
}

// The dialog is queued first and the question second, the order in which they come up. Answering
// Yes stores "why" in the TEXT attribute of PREC. The second opening queues no question, as
// nothing is typed there.
TEST_F(MappingControlTest, ClosingAChangedDocumentationAsksToSaveIt)
{
    load();
    prompter.expectDialog(QStringLiteral("Precondition Text")).then([](QDialog& d) {
        d.show();
        auto* text = d.findChild<QPlainTextEdit*>(QStringLiteral("TxtDoc"));
        QTest::keyClicks(text, QStringLiteral("why"));
        d.close();
        return 0;
    });
    prompter.expect(PromptIcon::None, QStringLiteral("Save Changes Done ?")).answer(PromptAnswer::Yes);
    QTest::mouseClick(find("CmdPreDoc"), Qt::LeftButton);
    EXPECT_TRUE(control.mappingObjectXML().contains(QStringLiteral("<PREC TEXT=\"why\">")));
    // Unchanged text closes without a question.
    prompter.expectDialog(QStringLiteral("Precondition Text")).then([](QDialog& d) {
        d.close();
        return 0;
    });
    QTest::mouseClick(find("CmdPreDoc"), Qt::LeftButton);
}

// The semicolon after the last name adds no empty entry: three names give a count of 3. The first
// is preselected, so OK alone returns TDSLS400 through the caller's exchange object. With an empty
// list OK leaves the chosen table empty.
TEST(FrmTxtDoc, TargetTableModeOffersTheListAndNamesTheDump)
{
    test::ScriptedPrompter prompter;
    TxtDocExchange x;
    x.StrTargetTableList = QStringLiteral("TDSLS400;TDSLS401;TDSLS402;");
    x.IntDumpNumber = 7;
    FrmTxtDoc dialog(x, prompter);
    dialog.load();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose Target for Dump No:  7"));
    EXPECT_EQ(dialog.targetTables()->count(), 3);
    EXPECT_EQ(dialog.targetTables()->currentIndex(), 0);
    // The dialog is never shown here, so isVisible() would be false for every child. isVisibleTo()
    // asks whether the box would appear if the dialog did.
    EXPECT_FALSE(dialog.txtDoc()->isVisibleTo(&dialog));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CmdOk")), Qt::LeftButton);
    EXPECT_EQ(x.StrChosenTargetTable, QStringLiteral("TDSLS400"));
    TxtDocExchange empty;
    FrmTxtDoc none(empty, prompter);
    none.load();
    QTest::mouseClick(none.findChild<QPushButton*>(QStringLiteral("CmdOk")), Qt::LeftButton);
    EXPECT_EQ(empty.StrChosenTargetTable, QString());
}

// The script writes no final line break, so the pane must match exactly. The checks follow the
// click directly: by then the editor has ended, the text is in place and the focus is back in the
// pane.
TEST_F(MappingControlTest, ExternalEditorReplacesThePaneWithWhatItWrote)
{
    load();
    control.setEditor(test::standInEditor(temp, QStringLiteral("ed.sh"), QStringLiteral("printf 'migrate abcde001' > \"$1\"")));
    QTest::mouseClick(find("CmdPreEditor"), Qt::LeftButton);
    EXPECT_EQ(box("txtPreCondition")->text(), QStringLiteral("migrate abcde001"));
    EXPECT_TRUE(hasFocus("txtPreCondition"));
    EXPECT_FALSE(control.presenter().editorRunning());
}

// The slot runs inside the signal, before the click returns, and sets the precondition while the
// request is still being raised. The &amp; it passes shows up as a plain & in the pane.
TEST_F(MappingControlTest, HostAnswersABuilderRequestWhileItIsRaised)
{
    load();
    QObject::connect(&control, &ctlMappingControl::ShowConditionBuilderPopUp, &control,
                     [this](const QString& condition, const QString& sources) {
                         EXPECT_EQ(sources, QStringLiteral("abcde001"));
                         control.setPreCondition(condition + QStringLiteral(" &amp; more"));
                     });
    QTest::mouseClick(find("CmdBuildPre"), Qt::LeftButton);
    EXPECT_EQ(box("txtPreCondition")->text(), QStringLiteral("migrate abcde001\r\ndump 1 |main & more"));
}

TEST_F(MappingControlTest, WidgetsStandWhereTheLayoutPutsThem)
{
    load();
    control.resize(771 + 66, 482);
    // 1000 twips wider at 96 dots per inch: 66 pixels more for the panes, none for the buttons.
    const controls::TwipsScale scale(96, 96);
    // At 96 dots per inch a pixel is 1440 / 96 = 15 twips, so the 66 extra pixels are 66 * 15 =
    // 990 twips. Using a whole number of pixels keeps the rounding of 9310 unchanged, where adding
    // 1000 could shift it.
    EXPECT_EQ(find("txtPreCondition")->geometry(), scale.toPixels({2040, 480, 9310 + 990, 2175}));
    EXPECT_EQ(find("CmdBuildPre")->geometry().x(), scale.toPixelsX(2040));
    EXPECT_EQ(find("MainTab")->width(), 771 + 66);
}

} // namespace
