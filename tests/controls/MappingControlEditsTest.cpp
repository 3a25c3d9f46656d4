// The mapping editor control keeps what the user typed: questions answered in the control's own
// message boxes, a rule still in the in-cell editor, text in the functions and variables boxes, and
// text that went through the external editor.
#include "ModalBoxes.h"
#include "PresenterHarness.h"
#include "Qorx21SyntTextBox.h"
#include "ctlMappingControl.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace qorx;
using namespace qorx::mapeditor;
using controls::PromptAnswer;
using controls::PromptIcon;

namespace {

class MappingControlEditsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control.show();
        control.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&control));
    }
    void load(const QString& xml = test::ObjectXml().text())
    {
        control.setTargetTable(QStringLiteral("abcde001"));
        control.setMappingObjectXML(xml);
        control.setEdit(true);
        control.ShowControl();
    }
    template <typename T = QWidget> T* find(const char* name) const
    {
        T* w = control.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void toRules()
    {
        find<QTabWidget>("MainTab")->setCurrentIndex(1);
        ASSERT_EQ(control.presenter().state().page, 1);
    }
    // Types `rule` into the rule cell of `row` through the in-cell editor and leaves it open.
    void typeRule(int row, const QString& rule)
    {
        auto* grid = find<QTableWidget>("RulesGrid");
        grid->setFocus();
        grid->setCurrentCell(row, 1);
        QTest::keyClicks(grid, rule.left(1));
        QTest::keyClicks(find<QPlainTextEdit>("txtgrdline"), rule.mid(1));
        ASSERT_TRUE(find("txtgrdline")->isVisible());
    }

    test::TempDir temp;
    ctlMappingControl control;
};

TEST_F(MappingControlEditsTest, CopyFromDumpConfirmedWithOkInTheRealBoxCopies)
{
    test::ObjectXml o;
    o.prec = QStringLiteral("migrate abcde001&#13;\ndump 1&#13;\ndump 2");
    o.dumps =
        QStringLiteral("<DUMP No=\"1\" TT=\"abcde001\"><FLDA TYPE=\"0\" TEXT=\"\">abcde001.flda</FLDA></DUMP>"
                       "<DUMP No=\"2\" TT=\"abcde001\"></DUMP>");
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        find<QTabWidget>("MainTab")->setCurrentIndex(0);
        load(o.text());
        toRules();
        auto* combo = find<QComboBox>("CmbDump");
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), QStringLiteral("02--"));
        test::ModalBoxes boxes;
        boxes.input(QStringLiteral("1"));
        boxes.press(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        if (ok)
            boxes.press(QMessageBox::Ok);
        QTest::mouseClick(find("CmdCopyDump"), Qt::LeftButton);
        EXPECT_TRUE(boxes.allUsed());
        ASSERT_EQ(boxes.seen().size(), ok ? 3U : 2U);
        EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("Press 'OK' To Copy Dump 1 To Dump : 2"));
        EXPECT_EQ(find<QTableWidget>("RulesGrid")->item(0, 1)->text(),
                  ok ? QStringLiteral("abcde001.flda") : QString());
        const QString xml = control.mappingObjectXML();
        EXPECT_EQ(xml.contains(QStringLiteral(
                      "<DUMP No=\"2\" TT=\"abcde001\"><FLDA TYPE=\"0\" TEXT=\"\">abcde001.flda</FLDA>")),
                  ok);
        if (ok) {
            EXPECT_EQ(boxes.seen()[2].text,
                      QStringLiteral("Copying Of Dump: '1' To Dump '2'  Was  Successful!!"));
        }
    }
}

TEST_F(MappingControlEditsTest, RuleStillInTheCellEditorIsInTheReturnedObject)
{
    load();
    toRules();
    typeRule(1, QStringLiteral("date.num()"));
    EXPECT_TRUE(control.mappingObjectXML().contains(QStringLiteral(">date.num()</DDAT>")));
    // The editor stays open for more typing, and what is typed next is returned too.
    ASSERT_TRUE(find("txtgrdline")->isVisible());
    QTest::keyClicks(find<QPlainTextEdit>("txtgrdline"), QStringLiteral("+1"));
    EXPECT_TRUE(control.mappingObjectXML().contains(QStringLiteral(">date.num()+1</DDAT>")));
}

TEST_F(MappingControlEditsTest, PageSwitchAndCommandsTakeTheRuleStillInTheCellEditor)
{
    load();
    toRules();
    typeRule(1, QStringLiteral("x1"));
    // The tab turned by a key that leaves the focus where it is.
    find<QTabWidget>("MainTab")->setCurrentIndex(0);
    find<QTabWidget>("MainTab")->setCurrentIndex(1);
    EXPECT_EQ(find<QTableWidget>("RulesGrid")->item(1, 1)->text(), QStringLiteral("x1"));

    // A command run by its access key while the cell editor has the focus: the builder is asked
    // for the rule as typed.
    QStringList asked;
    QObject::connect(&control, &ctlMappingControl::ShowFunctionBuilderPopUp, &control,
                     [&asked](const QString& rule, const QString&) { asked << rule; });
    typeRule(2, QStringLiteral("y2"));
    QMetaObject::invokeMethod(find<QPushButton>("CmdFuncBuild"), "click");
    EXPECT_EQ(asked, QStringList{QStringLiteral("y2")});
}

// The external editor's file is UTF-8 both ways: what the editor leaves unchanged comes back
// unchanged, what it writes in UTF-8 comes back as written, and a file that is not UTF-8 is
// refused with a message, the pane as it was.
struct ExternalCase
{
    const char* name;
    const char* script;   // the stand-in editor's body; the file is $1
    const char* expected; // the pane afterwards (UTF-8)
    bool refused;
};

class ExternalEditorEncodingTest : public MappingControlEditsTest,
                                   public ::testing::WithParamInterface<ExternalCase>
{
};

TEST_P(ExternalEditorEncodingTest, FileIsUtf8BothWays)
{
    const ExternalCase& c = GetParam();
    test::ObjectXml o;
    o.prec = QStringLiteral("migrate abcde001&#13;\ndump 1 |Gr\u00fc\u00dfe \u2013 5 \u20ac");
    load(o.text());
    const QString before = QStringLiteral("migrate abcde001\r\ndump 1 |Gr\u00fc\u00dfe \u2013 5 \u20ac");
    auto* pane = control.findChild<textbox::Qorx21SyntTextBox*>(QStringLiteral("txtPreCondition"));
    ASSERT_EQ(pane->text(), before);
    control.setEditor(test::standInEditor(temp, QStringLiteral("ed.sh"), QString::fromUtf8(c.script)));
    test::ModalBoxes boxes;
    QTest::mouseClick(find("CmdPreEditor"), Qt::LeftButton);
    EXPECT_EQ(pane->text(), QString::fromUtf8(c.expected));
    ASSERT_EQ(boxes.seen().size(), c.refused ? 1U : 0U);
    if (c.refused) {
        EXPECT_TRUE(boxes.seen()[0].text.contains(
            QStringLiteral("in another encoding than UTF-8; the text was not changed.")));
        EXPECT_EQ(pane->text(), before);
    }
    EXPECT_TRUE(control.mappingObjectXML().contains(
        QString::fromUtf8(c.expected).replace(QStringLiteral("\r\n"), QStringLiteral("&#13;\n"))));
}

const ExternalCase externalCases[] = {
    {"EditorChangesNothing", "exit 0", "migrate abcde001\r\ndump 1 |Gr\u00fc\u00dfe \u2013 5 \u20ac", false},
    {"EditorWritesUtf8",
     "printf 'migrate abcde001\\r\\ndump 1 |Gr\\303\\274\\303\\237e \\342\\200\\223 6 \\342\\202\\254' > "
     "\"$1\"",
     "migrate abcde001\r\ndump 1 |Gr\u00fc\u00dfe \u2013 6 \u20ac", false},
    {"EditorWritesABom", "printf '\\357\\273\\277migrate abcde001\\r\\ndump 1 |\\342\\202\\254' > \"$1\"",
     "migrate abcde001\r\ndump 1 |\u20ac", false},
    {"EditorWritesLatin1IsRefused", "printf 'migrate abcde001\\r\\ndump 1 |Gr\\374\\337e' > \"$1\"",
     "migrate abcde001\r\ndump 1 |Gr\u00fc\u00dfe \u2013 5 \u20ac", true},
};

INSTANTIATE_TEST_SUITE_P(Files, ExternalEditorEncodingTest, ::testing::ValuesIn(externalCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
