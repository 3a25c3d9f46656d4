// qorx20recoding's rule dialog on a real X display, reached as the user reaches it: the login, the
// search window's Search, a click on a rule in the field mapping window, all with the program's
// real message boxes and dialogs. Nothing owns the clipboard of the display.

#include "FrmLogin.h"
#include "FrmMain.h"
#include "FrmMap.h"
#include "Prompter.h"
#include "RecodingProgram.h"
#include "RecodingTestBase.h"
#include "RegistryReader.h"
#include "RuleGrid.h"
#include "TempDir.h"
#include "XDisplay.h"
#include "XUser.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace qorx::test {
namespace {

using recoding::FrmMap;
using recoding::RuleGrid;

constexpr int WaitMilliseconds = 30000;

class RecodingX11Test : public RecodingTest
{
public:
    // Runs the program on the test repository up to the rule dialog of the first rule's proposed
    // text, and `inDialog` inside that dialog's own loop; then cancels the dialog and the field
    // mapping window. False when the dialog never came.
    bool inRuleDialog(const std::function<void(QDialog&)>& inDialog)
    {
        QFile f(dir.file(QStringLiteral("registry.ini")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvo\\Zelk\\Zelk2.0]\nProvider=SQLite\nServer=" +
                db::ConnectionInfo::parse(repoString()).dataSource.toUtf8() + "\nDatabase=\nUser=admin\n");
        f.close();
        controls::WidgetPrompter prompter;
        recoding::RecodingProgram program(prompter);
        EXPECT_TRUE(program.start(RegistryReader(f.fileName())));
        auto* password = program.login()->findChild<QLineEdit*>(QStringLiteral("txtPassword"));
        password->setText(QStringLiteral("admin1"));
        QTest::keyClick(password, Qt::Key_Return);
        recoding::FrmMain* search = program.search();
        if (!search || !QTest::qWaitForWindowExposed(search, WaitMilliseconds)) {
            ADD_FAILURE() << "no search window";
            return false;
        }
        search->findChild<QComboBox*>(QStringLiteral("cboMigProfile"))->setCurrentIndex(1);
        search->findChild<QComboBox*>(QStringLiteral("cboCodes"))->setCurrentIndex(0);
        search->findChild<QTreeWidget*>(QStringLiteral("tvwCategories"))
            ->topLevelItem(0)
            ->setCheckState(0, Qt::Checked);

        // Each window runs its own loop: the steps inside them are taken by a timer.
        enum class Step { Map, Rule, Done } step = Step::Map;
        QTimer steps;
        steps.setInterval(20);
        QObject::connect(&steps, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (step == Step::Map) {
                auto* map = qobject_cast<FrmMap*>(modal);
                if (!map || !map->isVisible() || !map->presenter().filled() || map->presenter().busy())
                    return;
                step = Step::Rule;
                const QRect cell = map->grid()->visualRect(map->indexOf(1, RuleGrid::ProposedColumn));
                user.click(*map->grid()->viewport(), Qt::LeftButton, cell.center());
            } else if (step == Step::Rule && modal && modal->windowTitle() == QLatin1String("Rule ")) {
                step = Step::Done;
                steps.stop();
                auto* rule = static_cast<QDialog*>(modal);
                inDialog(*rule);
                rule->reject();
                QTimer::singleShot(0, [] {
                    if (auto* map = qobject_cast<FrmMap*>(QApplication::activeModalWidget()))
                        map->reject();
                });
            }
        });
        steps.start();
        user.click(*search->findChild<QPushButton*>(QStringLiteral("CmdApplyMain")), Qt::LeftButton);
        const bool done = QTest::qWaitFor(
            [&] { return step == Step::Done && !QApplication::activeModalWidget(); }, WaitMilliseconds);
        EXPECT_TRUE(done) << "the rule dialog never came and went";
        return done;
    }

    TempDir dir;
    XUser user{*testDisplay()};
};

TEST_P(RecodingX11Test, RuleDialogPastesNothingFromAnEmptyClipboard)
{
    QORX_REQUIRE_X_DISPLAY();
    chooseDomains({{"tc", "dsca"}, {"td", "orno"}});
    bool checked = false;
    inRuleDialog([&](QDialog& rule) {
        auto* text = rule.findChild<QPlainTextEdit*>(QStringLiteral("txtDetail"));
        ASSERT_NE(text, nullptr);
        user.expectPastesInsertNothing(*text);
        checked = true;
    });
    EXPECT_TRUE(checked);
}

// The rule dialog's box, the program's only one the user types into, redoes with Ctrl+Y and with
// Ctrl+Shift+Z.
TEST_P(RecodingX11Test, RuleDialogRedoesWithCtrlYAndCtrlShiftZ)
{
    QORX_REQUIRE_X_DISPLAY();
    chooseDomains({{"tc", "dsca"}, {"td", "orno"}});
    bool checked = false;
    inRuleDialog([&](QDialog& rule) {
        auto* text = rule.findChild<QPlainTextEdit*>(QStringLiteral("txtDetail"));
        ASSERT_NE(text, nullptr);
        user.expectRedoKeysRedo(*text);
        checked = true;
    });
    EXPECT_TRUE(checked);
}

// The share of a window's pixels, as the X server holds them, that are black: all of them while
// nothing has been painted.
double blackShare(const QWidget& window)
{
    const QImage image = window.screen()->grabWindow(window.winId()).toImage();
    if (image.isNull())
        return 1;
    qsizetype black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            black += (image.pixel(x, y) & 0xffffff) == 0;
    return double(black) / (double(image.width()) * image.height());
}

// With a window manager framing it, the dialog shows itself painted, not black.
TEST_P(RecodingX11Test, RuleDialogIsPaintedWhenItOpens)
{
    QORX_REQUIRE_X_DISPLAY();
    QString why;
    ASSERT_TRUE(testDisplay()->startWindowManager(why)) << why.toStdString();
    chooseDomains({{"tc", "dsca"}, {"td", "orno"}});
    bool checked = false;
    inRuleDialog([&](QDialog& rule) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&rule, WaitMilliseconds));
        double share = 1;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (share = blackShare(rule)) < 0.5; }, WaitMilliseconds))
            << "black: " << share;
        checked = true;
    });
    EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(SQLite, RecodingX11Test, ::testing::Values(db::Engine::SQLite), engineName);

} // namespace
} // namespace qorx::test
