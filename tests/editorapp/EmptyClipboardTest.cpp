// qorx-editor's text boxes on a real X display, with real keys: while nothing owns the clipboard
// (as after a login, or once the program that copied has ended) Ctrl+V, Shift+Insert and a middle
// click paste nothing, and the program goes on with the text as it was; Ctrl+Y redoes as
// Ctrl+Shift+Z does. Every multi-line box of the editor window and of the dialogs it opens, each
// reached as the user reaches it, with real message boxes.

#include "EditorSession.h"
#include "MappingEditorWindow.h"
#include "ModalBoxes.h"
#include "Prompter.h"
#include "Qorx21SyntTextBox.h"
#include "XDisplay.h"
#include "XUser.h"
#include "ctlMappingControl.h"

#include "RepositoryFixture.h"
#include "TestRepository.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace qorx;

namespace {

using Check = std::function<void(QPlainTextEdit&)>;

struct BoxCase
{
    const char* name;
    // Brings the box up as the user does and runs the check on it (inside its dialog's own loop
    // for a modal one).
    std::function<void(editorapp::MappingEditorWindow&, const test::XUser&, const Check&)> reach;
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

QWidget* child(const editorapp::MappingEditorWindow& w, const char* name)
{
    QWidget* found = w.control()->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A pane of the condition page, shown by its button where it is not always shown.
BoxCase pane(const char* name, const char* box, const char* button = nullptr)
{
    return {name, [box, button](editorapp::MappingEditorWindow& w, const test::XUser&, const Check& check) {
                if (button)
                    QTest::mouseClick(child(w, button), Qt::LeftButton);
                auto* pane = static_cast<textbox::Qorx21SyntTextBox*>(child(w, box));
                ASSERT_TRUE(pane && pane->isVisible());
                check(*pane->rtb());
            }};
}

// A modal dialog opened by a button; the check runs on its multi-line box, then the dialog is
// closed without keeping anything.
BoxCase dialog(const char* name, const char* button)
{
    return {name, [button](editorapp::MappingEditorWindow& w, const test::XUser&, const Check& check) {
                test::ModalBoxes boxes;
                bool checked = false;
                boxes.then([&](QWidget* dialog) {
                    auto* box = dialog->findChild<QPlainTextEdit*>();
                    ASSERT_NE(box, nullptr) << dialog->windowTitle().toStdString();
                    check(*box);
                    checked = true;
                    dialog->close();
                });
                QTest::mouseClick(child(w, button), Qt::LeftButton);
                EXPECT_TRUE(checked);
            }};
}

const BoxCase kBoxes[] = {
    pane("PreCondition", "txtPreCondition"),
    pane("MainQuery", "txtMainQuery"),
    pane("Functions", "txtFunctions", "CmdFunction"),
    pane("Variables", "txtVariables", "CmdVariables"),
    {"RuleCell",
     [](editorapp::MappingEditorWindow& w, const test::XUser& user, const Check& check) {
         static_cast<QTabWidget*>(child(w, "MainTab"))->setCurrentIndex(1);
         auto* grid = static_cast<QTableWidget*>(child(w, "RulesGrid"));
         grid->setCurrentCell(w.control()->GetRowNumber(QStringLiteral("tcibd001.cdat")), 1);
         // A letter typed on the grid opens the rule cell's box with it.
         ASSERT_TRUE(user.focus(*grid));
         ASSERT_TRUE(user.keys(QStringLiteral("d")));
         auto* cell = w.control()->findChild<QPlainTextEdit*>(QStringLiteral("txtgrdline"));
         ASSERT_NE(cell, nullptr);
         ASSERT_TRUE(QTest::qWaitFor([&] { return cell->isVisible() && cell->hasFocus(); }, 30000));
         check(*cell);
     }},
    dialog("TextDialog", "CmdPreDoc"),
    dialog("BuildAnswer", "cmdBuildMQ"),
};

// An editor window of the object tcibd001 on a fresh repository, shown.
class EditorWindowOnX
{
public:
    EditorWindowOnX()
    {
        test::fixture::buildRepositoryFixture(repo.connection());
        repo.connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"),
                               {QStringLiteral("N"), 2});
        QStringList args{QStringLiteral("--profile"), QStringLiteral("2"),      QStringLiteral("--user"),
                         QStringLiteral("admin"),     QStringLiteral("--repo"), repo.connectionString()};
        const editorapp::EditorSession session = editorapp::openSession(args);
        const QString xml = editorapp::readMappingObject(session, QStringLiteral("tcibd001"), false);
        window = std::make_unique<editorapp::MappingEditorWindow>(session, QStringLiteral("tcibd001"), xml, false,
                                                                  prompter, errors);
        prompter.setParent(window.get());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Closed without saving what the keys did.
    ~EditorWindowOnX()
    {
        test::ModalBoxes boxes;
        boxes.press(QMessageBox::No);
        window->close();
    }

    test::TestRepository repo;
    controls::WidgetPrompter prompter;
    QString errorText;
    QTextStream errors{&errorText};
    std::unique_ptr<editorapp::MappingEditorWindow> window;
    const test::XUser user{*test::testDisplay()};
};

// Brings the box of the case up and runs `check` on it.
void checkBox(const BoxCase& c, const std::function<void(const test::XUser&, QPlainTextEdit&)>& check)
{
    EditorWindowOnX w;
    bool checked = false;
    c.reach(*w.window, w.user, [&](QPlainTextEdit& box) {
        check(w.user, box);
        checked = true;
    });
    EXPECT_TRUE(checked);
}

class EmptyClipboardTest : public ::testing::TestWithParam<BoxCase>
{
};

TEST_P(EmptyClipboardTest, PastesNothingAndKeepsTheText)
{
    QORX_REQUIRE_X_DISPLAY();
    checkBox(GetParam(), [](const test::XUser& user, QPlainTextEdit& box) { user.expectPastesInsertNothing(box); });
}

INSTANTIATE_TEST_SUITE_P(Boxes, EmptyClipboardTest, ::testing::ValuesIn(kBoxes),
                         [](const ::testing::TestParamInfo<BoxCase>& info) {
                             return std::string(info.param.name);
                         });

class RedoKeysTest : public ::testing::TestWithParam<BoxCase>
{
};

TEST_P(RedoKeysTest, CtrlYAndCtrlShiftZBothRedo)
{
    QORX_REQUIRE_X_DISPLAY();
    checkBox(GetParam(), [](const test::XUser& user, QPlainTextEdit& box) { user.expectRedoKeysRedo(box); });
}

INSTANTIATE_TEST_SUITE_P(Boxes, RedoKeysTest, ::testing::ValuesIn(kBoxes),
                         [](const ::testing::TestParamInfo<BoxCase>& info) {
                             return std::string(info.param.name);
                         });

// The letter that opens a rule's cell replaces its rule; Ctrl+Z takes that back too, and the rule
// left by Tab is the one the cell had.
TEST(RuleCell, CtrlZTakesBackTheKeyThatOpenedTheCell)
{
    QORX_REQUIRE_X_DISPLAY();
    EditorWindowOnX w;
    static_cast<QTabWidget*>(child(*w.window, "MainTab"))->setCurrentIndex(1);
    auto* grid = static_cast<QTableWidget*>(child(*w.window, "RulesGrid"));
    int row = 0;
    while (row < grid->rowCount() && grid->item(row, 1)->text().isEmpty())
        ++row;
    ASSERT_LT(row, grid->rowCount()) << "no field with a rule";
    const QString rule = grid->item(row, 1)->text();
    grid->setCurrentCell(row, 1);
    ASSERT_TRUE(w.user.focus(*grid));
    ASSERT_TRUE(w.user.keys(QStringLiteral("d")));
    auto* cell = w.window->control()->findChild<QPlainTextEdit*>(QStringLiteral("txtgrdline"));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell->isVisible() && cell->hasFocus(); }, 30000));
    ASSERT_EQ(cell->toPlainText(), QStringLiteral("d"));
    ASSERT_TRUE(w.user.keys(QStringLiteral("ctrl+z")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell->toPlainText() == rule; }, 30000))
        << "the cell holds " << cell->toPlainText().toStdString();
    ASSERT_TRUE(w.user.keys(QStringLiteral("Tab")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cell->isVisible(); }, 30000));
    EXPECT_EQ(grid->item(row, 1)->text(), rule);
}

} // namespace
