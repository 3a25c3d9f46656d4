// The browsers' right-click menu on a real X display: a right click on a row opens it, a click on
// an entry runs the command, the list refills, and the menu stays closed until the user asks for
// it again; the command's boxes and status text come while no menu is open. Real menus and boxes,
// real clicks.

#include "BrowserWindow.h"
#include "EditorSession.h"
#include "FunctionControl.h"
#include "ModalBoxes.h"
#include "Prompter.h"
#include "ShowMapObjectCtl.h"
#include "XDisplay.h"
#include "XUser.h"
#include "db/Varbinary.h"

#include "RepositoryFixture.h"
#include "TestRepository.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

using namespace qorx;

namespace {

constexpr int WaitMilliseconds = 30000;

struct MenuCase
{
    const char* name;
    bool includes;
    const char* row;
    bool checkedOutFirst; // by the same user, before the menu
    bool heldByAnother;   // checked out by admin after jdoe's list was filled; jdoe chooses
    const char* entry;    // the menu's caption
    const char* status;   // the status text once the command is done
    int boxes;            // the command's own boxes (check-in: comment and issue; refusal)
};

void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

const MenuCase kCases[] = {
    {"CheckOut", false, "tcibd001", false, false, "Check-Out", "Checked out tcibd001 in profile 2 for admin",
     0},
    {"CheckIn", false, "tcibd001", true, false, "Check-In", "Checked in tcibd001 in profile 2", 2},
    {"UndoCheckOut", false, "tcibd001", true, false, "Undo Check-Out",
     "Check-out of tcibd001 in profile 2 undone", 0},
    {"RefusedCheckOut", false, "tcibd001", false, true, "Check-Out",
     "Component has been checked out by :  Administrator.", 1},
    {"FunctionCheckOut", true, "calc.price", false, false, "Check-Out",
     "Checked out function calc.price for admin", 0},
};

class BrowserMenuTest : public ::testing::TestWithParam<std::tuple<db::Engine, MenuCase>>
{
protected:
    void SetUp() override
    {
        QORX_REQUIRE_X_DISPLAY();
        if (std::get<0>(GetParam()) == db::Engine::PostgreSQL && !test::TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        m_repo = std::make_unique<test::TestRepository>(std::get<0>(GetParam()));
        test::fixture::buildRepositoryFixture(m_repo->connection());
    }
    editorapp::EditorSession session(const char* user)
    {
        QStringList args{QStringLiteral("--user"), QString::fromLatin1(user), QStringLiteral("--profile"),
                         QStringLiteral("2"),      QStringLiteral("--repo"),  m_repo->connectionString()};
        return editorapp::openSession(args);
    }
    void setWorkingProfile(const char* user, int profile)
    {
        m_repo->connection().exec(
            QStringLiteral("update zqusr100 set defa = ? where usrn = ?"),
            {db::varbinary::fromInt(profile), db::varbinary::fromText(QString::fromLatin1(user))});
    }
    static browsers::BrowserControl* control(editorapp::BrowserWindow& w, bool includes)
    {
        return includes ? static_cast<browsers::BrowserControl*>(w.functions())
                        : static_cast<browsers::BrowserControl*>(w.objects());
    }

    std::unique_ptr<test::TestRepository> m_repo;
};

TEST_P(BrowserMenuTest, MenuOpensOnlyWhenTheUserAsks)
{
    const MenuCase& c = std::get<1>(GetParam());
    const QString row = QString::fromLatin1(c.row);
    controls::WidgetPrompter prompter;
    QString errorText;
    QTextStream errors(&errorText);
    if (c.heldByAnother)
        setWorkingProfile("jdoe", 2);
    editorapp::BrowserWindow w(session(c.heldByAnother ? "jdoe" : "admin"), c.includes, prompter, errors);
    prompter.setParent(&w);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    browsers::BrowserControl* browser = control(w, c.includes);
    ASSERT_TRUE(browser->presenter().search(row, {}, {}, {}, 0));
    if (c.checkedOutFirst || c.heldByAnother) {
        QString adminText;
        QTextStream adminErrors(&adminText);
        editorapp::BrowserWindow admin(session("admin"), c.includes, prompter, adminErrors);
        browsers::BrowserControl* own = c.heldByAnother ? control(admin, c.includes) : browser;
        ASSERT_TRUE(own->presenter().search(row, {}, {}, {}, 0));
        QAction* checkOut = own->findChild<QAction*>(QStringLiteral("ToolBarImage:Check Out"));
        ASSERT_TRUE(checkOut && checkOut->isEnabled());
        checkOut->trigger();
        ASSERT_TRUE(own->presenter().selected().status == QLatin1String("C")) << adminText.toStdString();
    }

    auto* menu = browser->findChild<QMenu*>(QStringLiteral("mnuPopUp"));
    ASSERT_NE(menu, nullptr);
    int shown = 0;
    QObject::connect(menu, &QMenu::aboutToShow, [&] { ++shown; });
    // Inside the menu's own loop: the first time the user clicks the entry; a menu that comes
    // again by itself is counted and closed, so that the test goes on. The click reaches the menu
    // through the X server some time after it is sent: until then the menu that was clicked stays
    // open and is left to it.
    bool chosen = false;
    int shownWhenChosen = 0;
    int hoverMoves = 0;
    const test::XUser user(*test::testDisplay());
    QTimer inMenu;
    inMenu.setInterval(20);
    QObject::connect(&inMenu, &QTimer::timeout, [&] {
        if (!menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed())
            return;
        if (chosen) {
            if (shown > shownWhenChosen)
                menu->close();
            return;
        }
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String(c.entry))
                entry = a;
        ASSERT_NE(entry, nullptr) << c.entry;
        ASSERT_TRUE(entry->isEnabled()) << c.entry;
        // The pointer goes onto the entry until the menu marks it, which shows that the menu has
        // taken the pointer; then the click.
        const QPoint at = menu->actionGeometry(entry).center();
        if (menu->activeAction() != entry) {
            hoverMoves ^= 1;
            user.move(*menu, at + QPoint(0, hoverMoves));
            return;
        }
        chosen = true;
        shownWhenChosen = shown;
        user.click(*menu, Qt::LeftButton, at);
    });
    inMenu.start();
    test::ModalBoxes boxes;
    std::vector<bool> menuOpenAtBox;
    for (int i = 0; i < c.boxes; ++i)
        boxes.then([&, i](QWidget* box) {
            menuOpenAtBox.push_back(menu->isVisible());
            if (auto* input = qobject_cast<QInputDialog*>(box)) {
                input->setTextValue(i == 0 ? QStringLiteral("reviewed") : QStringLiteral("ISS-9"));
                input->accept();
            } else {
                static_cast<QDialog*>(box)->accept();
            }
        });

    auto* list = browser->findChild<QTreeWidget*>(QStringLiteral("LstMapObject"));
    const int position = browser->presenter().positionOf(
        browser->presenter().rows()[size_t(browser->presenter().current())].key);
    const QRect rect = list->visualItemRect(list->topLevelItem(position));
    ASSERT_TRUE(user.click(*list->viewport(), Qt::RightButton, rect.center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.statusBar()->currentMessage() == QLatin1String(c.status); },
                                WaitMilliseconds))
        << w.statusBar()->currentMessage().toStdString() << " " << errorText.toStdString() << " menu shown "
        << shown << (chosen ? ", entry clicked" : ", entry not clicked");
    EXPECT_TRUE(chosen);
    EXPECT_EQ(shown, 1) << "the menu came back by itself after " << c.entry;
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_EQ(menuOpenAtBox, std::vector<bool>(size_t(c.boxes), false))
        << "a box came while the menu was open";
    EXPECT_FALSE(menu->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Commands, BrowserMenuTest,
                         ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                                            ::testing::ValuesIn(kCases)),
                         [](const ::testing::TestParamInfo<std::tuple<db::Engine, MenuCase>>& info) {
                             return std::string(std::get<0>(info.param) == db::Engine::SQLite
                                                    ? "SQLite_"
                                                    : "PostgreSQL_") +
                                    std::get<1>(info.param).name;
                         });

} // namespace
