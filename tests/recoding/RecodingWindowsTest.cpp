// The recoding utility's windows, offscreen: the login, the search window with its tree, the field
// mapping window with its check box and rule dialog, and Apply. Each test leaves a picture in
// build/screenshots.

#include "FrmDetail.h"
#include "FrmLogin.h"
#include "FrmMain.h"
#include "FrmMap.h"
#include "ModalBoxes.h"
#include "Prompter.h"
#include "RecodingProgram.h"
#include "RecodingTestBase.h"
#include "RegistryReader.h"
#include "RepositoryLock.h"
#include "RuleGridModel.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace qorx::test {
namespace {

using controls::PromptIcon;
using recoding::FrmMap;
using recoding::RecodingProgram;
using recoding::RuleGrid;

// The folder is made here because saving a picture does not create missing folders and would
// merely return false.
QString screenshot(const char* name)
{
    QDir().mkpath(QStringLiteral(QORX_SCREENSHOT_DIR));
    return QStringLiteral(QORX_SCREENSHOT_DIR) + QLatin1Char('/') + QString::fromLatin1(name);
}

// Searches all levels below the parent by class and object name. EXPECT_NE records a miss but does
// not stop the test, and callers use the pointer at once, so the names passed here must match
// those the windows give their widgets.
template <typename W> W* child(QWidget* parent, const char* name)
{
    W* w = parent->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Fails the test on every complaint of the model tester, for as long as it lives.
class ModelTesterComplaintsFail
{
public:
    // The message handler belongs to the whole process and the former one is kept in a static, so
    // two instances must not overlap: the second would store handle() as its own predecessor, and
    // an ordinary message would then call it without end.
    ModelTesterComplaintsFail() { s_previous = qInstallMessageHandler(&handle); }
    ~ModelTesterComplaintsFail() { qInstallMessageHandler(s_previous); }
    ModelTesterComplaintsFail(const ModelTesterComplaintsFail&) = delete;
    ModelTesterComplaintsFail& operator=(const ModelTesterComplaintsFail&) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // The category can be null, so it is tested before it is compared. Messages of other
        // categories go on to the former handler and do not fail the test.
        if (context.category && QByteArray(context.category).startsWith("qt.modeltest"))
            ADD_FAILURE() << message.toStdString();
        else if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

// Adds what the windows need beyond a session: a registry file to start from, the password to type
// and a prompter that answers boxes by script. registry() also sets the password, so it must run
// before a test passes that member to logIn().
class RecodingWindowsTest : public RecodingTest
{
public:
    // The registry file of the test repository: for SQLite its file is the server.
    RegistryReader registry(const QByteArray& leaveOut = {})
    {
        const db::ConnectionInfo info = db::ConnectionInfo::parse(repoString());
        QStringList values;
        if (engine() == db::Engine::SQLite) {
            values << QStringLiteral("Provider=SQLite") << QStringLiteral("Server=") + info.dataSource
                   << QStringLiteral("Database=") << QStringLiteral("User=admin");
            password = QStringLiteral("admin1");
        } else {
            values << QStringLiteral("Server=") + info.dataSource
                   << QStringLiteral("Database=") + info.initialCatalog
                   << QStringLiteral("User=") + info.userId;
            // The password is not written to the file; it is kept for the test to type, as the
            // user would.
            password = info.password;
        }
        // The name is matched together with its equals sign: "User" removes the line "User=..."
        // but would leave a longer name that merely starts with the same letters.
        if (!leaveOut.isEmpty())
            values.removeIf(
                [&](const QString& v) { return v.startsWith(QString::fromLatin1(leaveOut + "=")); });
        QFile f(dir.file(QStringLiteral("registry.ini")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvo\\Zelk\\Zelk2.0]\n" +
                values.join(QLatin1Char('\n')).toUtf8() + "\n");
        // Closed before the reader is built, since the written bytes may still sit in QFile's
        // buffer and the reader opens the file by name.
        f.close();
        return RegistryReader(f.fileName());
    }

    // Types the password and presses Enter in its box.
    void logIn(RecodingProgram& program, const QString& typed)
    {
        // The keys are added to whatever the box holds, so a second call on the same window would
        // append to the first password unless the box was cleared.
        auto* box = child<QLineEdit>(program.login(), "txtPassword");
        box->setFocus();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Picks profile 2 and the code, and checks two domains in the tree by keyboard.
    void chooseInSearchWindow(recoding::FrmMain* search)
    {
        // The index is the position in the list, not the profile number: entry 1 reads "2 -
        // Customer profile". Entry 0 of the codes has to be KITM, the code in the rules expected
        // later.
        child<QComboBox>(search, "cboMigProfile")->setCurrentIndex(1);
        child<QComboBox>(search, "cboCodes")->setCurrentIndex(0);
        auto* tree = child<QTreeWidget>(search, "tvwCategories");
        tree->expandAll();
        for (const char* path : {"tc/dsca", "td/orno"}) {
            const QStringList parts = QString::fromLatin1(path).split(QLatin1Char('/'));
            // The tree has one root, the packages below it and the domains below those, so
            // "tc/dsca" is looked for as tc on the second level and dsca on the third. The space
            // key toggles the tick of the current item as a user would, so calling this helper
            // twice would clear both domains again.
            QTreeWidgetItem* item = nullptr;
            for (int p = 0; p < tree->topLevelItem(0)->childCount(); ++p)
                if (tree->topLevelItem(0)->child(p)->text(0) == parts[0])
                    for (int d = 0; d < tree->topLevelItem(0)->child(p)->childCount(); ++d)
                        if (tree->topLevelItem(0)->child(p)->child(d)->text(0) == parts[1])
                            item = tree->topLevelItem(0)->child(p)->child(d);
            ASSERT_NE(item, nullptr) << path;
            tree->setCurrentItem(item);
            QTest::keyClick(tree, Qt::Key_Space);
        }
    }

    void clickCell(FrmMap& map, int row, int column)
    {
        // indexOf() counts rows from 1 while the model's index() counts from 0: indexOf(2, column)
        // and index(1, column) are the same cell. visualRect() answers in viewport coordinates,
        // which is why the click goes to the viewport and not to the grid itself.
        const QRect cell = map.grid()->visualRect(map.indexOf(row, column));
        QTest::mouseClick(map.grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Polls while the event loop runs, since the fill goes on there. Both flags are awaited,
    // because Apply and Cancel do nothing as long as the presenter is busy.
    void waitFilled(FrmMap& map) { QTRY_VERIFY(map.presenter().filled() && !map.presenter().busy()); }

    TempDir dir;
    QString password;
    ScriptedPrompter prompter;
};

TEST_P(RecodingWindowsTest, LoginSearchMapAndApply)
{
    RecodingProgram program(prompter);
    QSignalSpy finished(&program, &RecodingProgram::finished);
    ASSERT_TRUE(program.start(registry()));
    recoding::FrmLogin* login = program.login();
    EXPECT_EQ(login->windowTitle(), QStringLiteral("Recoding(1) - Wex Database Details"));
    EXPECT_EQ(child<QLineEdit>(login, "txtUserName")->text(),
              engine() == db::Engine::SQLite ? QStringLiteral("admin")
                                             : db::ConnectionInfo::parse(repoString()).userId);
    EXPECT_EQ(child<QLineEdit>(login, "txtPassword")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(login->grab().save(screenshot("recoding-login.png")));
    logIn(program, password);
    recoding::FrmMain* search = program.search();
    ASSERT_NE(search, nullptr);
    // The search window is there as soon as Enter has been handled, but the login window
    // disappears only after further events, so this is polled.
    QTRY_VERIFY(program.login() == nullptr);
    // Only the part before the first semicolon is compared, which names the provider and leaves
    // the server and login details out of the test.
    EXPECT_EQ(program.session().RepositoryConnString.section(QLatin1Char(';'), 0, 0),
              engine() == db::Engine::SQLite ? QStringLiteral("Provider=SQLite")
                                             : QStringLiteral("Provider=PostgreSQL"));
    EXPECT_EQ(child<QComboBox>(search, "cboMigProfile")->itemText(1), QStringLiteral("2 - Customer profile"));
    // No profile is chosen in advance; the user has to pick one.
    EXPECT_EQ(child<QComboBox>(search, "cboMigProfile")->currentIndex(), -1);
    EXPECT_EQ(search->size(), QSize(523, 396));

    chooseInSearchWindow(search);
    EXPECT_EQ(child<QPlainTextEdit>(search, "txtdomain")->toPlainText(), QStringLiteral("tcdsca;tdorno"));
    auto* tree = child<QTreeWidget>(search, "tvwCategories");
    // The helper pressed the space key on two domains only, so the ticks of the package and the
    // root were set by the window.
    EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->checkState(0), Qt::Checked);
    EXPECT_TRUE(search->grab().save(screenshot("recoding-search.png")));

    // The script must stand before the click on CmdApplyMain further down: the body runs while
    // that click is still being handled, and its return value is taken as the dialog's result. The
    // body shows the window itself, because the scripted prompter does not.
    prompter.expectDialog(QStringLiteral("Recording(3) - Change Field Mappings")).then([&](QDialog& d) {
        auto& map = static_cast<FrmMap&>(d);
        // Declared before the tester so that it is destroyed after it and also hears complaints
        // from the tester's constructor. In Warning mode the tester only logs, and this object
        // turns the log lines into failures.
        ModelTesterComplaintsFail complaints;
        QAbstractItemModelTester tester(map.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        map.show();
        waitFilled(map);
        // Three rules are listed, as the query after the dialog shows, and the model has one row
        // more. After the fill the current cell is on the third row, the last rule.
        EXPECT_EQ(map.model()->rowCount(), 4);
        EXPECT_EQ(map.grid()->currentIndex(), map.indexOf(3, RuleGrid::ApplyColumn));
        EXPECT_EQ(map.model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(),
                  QStringLiteral("Proposed Rule"));
        auto* box = child<QCheckBox>(&map, "CheckChange");
        EXPECT_FALSE(box->isVisible());

        // Column 5 of row 2: the box comes over the cell, ticked; clearing it writes "no".
        clickCell(map, 2, RuleGrid::ApplyColumn);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->isChecked());
        // The cell's rectangle is in viewport coordinates, so it is mapped to the window before
        // the box's position is compared with it.
        const QRect cell = map.grid()->visualRect(map.indexOf(2, RuleGrid::ApplyColumn));
        EXPECT_TRUE(
            QRect(map.grid()->viewport()->mapTo(&map, cell.topLeft()), cell.size()).contains(box->geometry()))
            << box->geometry().x() << "," << box->geometry().y();
        QTest::mouseClick(box, Qt::LeftButton);
        // Clearing the box changes the model at once, both the text and the check state, without
        // waiting for Apply.
        EXPECT_EQ(map.model()->index(1, RuleGrid::ApplyColumn).data().toString(), QStringLiteral("no"));
        EXPECT_EQ(map.model()->index(1, RuleGrid::ApplyColumn).data(Qt::CheckStateRole).toInt(),
                  Qt::Unchecked);
        EXPECT_TRUE(map.grab().save(screenshot("recoding-map.png")));

        // The proposed rule of row 1, changed in the rule dialog.
        prompter.expectDialog(QStringLiteral("Rule ")).then([&](QDialog& detail) {
            auto* text = child<QPlainTextEdit>(&detail, "txtDetail");
            EXPECT_EQ(text->toPlainText(), QStringLiteral("GetCode(\"KITM\" ,tcibd001.dsca,30 )"));
            EXPECT_TRUE(detail.grab().save(screenshot("recoding-rule.png")));
            // Selecting everything first makes the typed rule replace the proposal; otherwise the
            // keys would be inserted into it.
            text->selectAll();
            QTest::keyClicks(text, QStringLiteral("GetCode(\"KITM\" ,upper(tcibd001.dsca),30 )"));
            QTest::mouseClick(child<QPushButton>(&detail, "cmdok"), Qt::LeftButton);
            return detail.result();
        });
        clickCell(map, 1, RuleGrid::ProposedColumn);
        EXPECT_EQ(map.model()->index(0, RuleGrid::ProposedColumn).data().toString(),
                  QStringLiteral("GetCode(\"KITM\" ,upper(tcibd001.dsca),30 )"));

        // Apply: the label while it runs, the message, then every row listed again as "yes".
        prompter.expect(PromptIcon::None, QStringLiteral("Changes Are Updated")).title(QString());
        QTest::mouseClick(child<QPushButton>(&map, "CmdApply"), Qt::LeftButton);
        // The click returns only after Apply has run and its message was answered, so the label
        // must already be hidden again.
        EXPECT_FALSE(child<QLabel>(&map, "lblApply")->isVisible());
        // Apply fills the grid anew, which sets the second row back from "no" to "yes" although
        // its rule was not changed.
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(map.model()->index(r, RuleGrid::ApplyColumn).data().toString(), QStringLiteral("yes"));
        EXPECT_EQ(map.model()->index(0, RuleGrid::ActualColumn).data().toString(),
                  QStringLiteral("GetCode(\"KITM\" ,upper(tcibd001.dsca),30 )"));
        QTest::mouseClick(child<QPushButton>(&map, "CmdCloseMap"), Qt::LeftButton);
        return d.result();
    });
    QTest::mouseClick(child<QPushButton>(search, "CmdApplyMain"), Qt::LeftButton);
    prompter.verify();
    // Table 400 was set to "no" and keeps tdsls400.orno; table 401 gets the proposed lookup with
    // length 9, and table 001 the text typed in the rule dialog.
    EXPECT_EQ(rows(QStringLiteral(
                  "select tflno, mrul from zqmap140 where fdnm in ('dsca', 'orno') order by tflno")),
              (QStringList{"001|GetCode(\"KITM\" ,upper(tcibd001.dsca),30 )", "400|tdsls400.orno",
                           "401|GetCode(\"KITM\" ,tdsls400.orno,9 )"}));

    QTest::mouseClick(child<QPushButton>(search, "CmdCloseMain"), Qt::LeftButton);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.front().front().toInt(), 0);
}

TEST_P(RecodingWindowsTest, LoginChecksKeepTheWindowAndItsBoxes)
{
    RecodingProgram program(prompter);
    QSignalSpy finished(&program, &RecodingProgram::finished);
    ASSERT_TRUE(program.start(registry()));
    recoding::FrmLogin* login = program.login();
    auto* server = child<QLineEdit>(login, "txtServerName");
    const QString typedServer = server->text();
    // Blanks alone count as an empty server name. The user name is filled in, so the server is the
    // only thing to refuse; the second half turns this round.
    server->setText(QStringLiteral("   "));
    child<QLineEdit>(login, "txtUserName")->setText(QStringLiteral("someone"));
    prompter.expect(PromptIcon::Critical, QStringLiteral("Server Name Cannot Be Empty"))
        .title(QStringLiteral("Recoding  Utility"));
    QTest::mouseClick(child<QPushButton>(login, "cmdOK"), Qt::LeftButton);
    EXPECT_EQ(program.search(), nullptr);
    // A refusal leaves the boxes as they were typed, here with the three blanks untrimmed.
    EXPECT_EQ(server->text(), QStringLiteral("   "));
    server->setText(typedServer);
    child<QLineEdit>(login, "txtUserName")->setText(QString());
    prompter.expect(PromptIcon::Critical, QStringLiteral("User Name Cannot Be Empty"))
        .title(QStringLiteral("Recoding  Utility"));
    logIn(program, password);
    EXPECT_EQ(program.search(), nullptr);
    // Esc is Cancel: the program ends.
    QTest::keyClick(child<QLineEdit>(login, "txtDatabase"), Qt::Key_Escape);
    // Cancelling is an ordinary end, so the exit code is 0, the same as after closing the search
    // window.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.front().front().toInt(), 0);
}

// Records the messages it is shown; the engine's own texts cannot be scripted word for word.
class RecordingPrompter : public controls::Prompter
{
public:
    controls::PromptAnswer message(const controls::PromptMessage& m) override
    {
        shown << iconName(m.icon) + QLatin1Char('|') + m.title + QLatin1Char('|') + m.text;
        return controls::PromptAnswer::Ok;
    }
    // Inputs, dialogs and menus are declined without being shown, so an unexpected one cannot
    // leave the test waiting for a user.
    std::optional<QString> input(const controls::InputPrompt&) override { return std::nullopt; }
    int dialog(QDialog&) override { return QDialog::Rejected; }
    QAction* popup(QMenu&, const QPoint&) override { return nullptr; }
    QStringList shown;
};

// PostgreSQL refuses a wrong password itself; an SQLite repository checks the user in zqusr100.
TEST_P(RecodingWindowsTest, AWrongLoginKeepsTheLoginWindowFilled)
{
    RecordingPrompter recorder;
    RecodingProgram program(recorder);
    ASSERT_TRUE(program.start(registry()));
    // For SQLite the user name is made wrong as well, because the message expected below is the
    // one for an unknown user.
    if (engine() == db::Engine::SQLite)
        child<QLineEdit>(program.login(), "txtUserName")->setText(QStringLiteral("nobody"));
    logIn(program, password + QStringLiteral("-wrong"));
    ASSERT_EQ(recorder.shown.size(), 1);
    if (engine() == db::Engine::SQLite)
        EXPECT_EQ(
            recorder.shown.front(),
            QStringLiteral("critical|Zelk Utilities|Login Failed !Unknown User Name,Check Your User Name."));
    else
        EXPECT_TRUE(recorder.shown.front().startsWith(QStringLiteral("critical|Zelk Utilities|")))
            << recorder.shown.front().toStdString();
    // The typed text is the right password with "-wrong" added, so looking for the right one finds
    // either of them in the message.
    EXPECT_FALSE(recorder.shown.front().contains(password)) << recorder.shown.front().toStdString();
    ASSERT_NE(program.login(), nullptr);
    EXPECT_EQ(program.search(), nullptr);
    EXPECT_TRUE(program.login()->isVisible());
    EXPECT_EQ(child<QLineEdit>(program.login(), "txtPassword")->text(), password + QStringLiteral("-wrong"));
}

TEST_P(RecodingWindowsTest, AMissingUserValueEndsTheProgram)
{
    RecodingProgram program(prompter);
    // The message comes up inside start(), so it must be scripted before that call.
    prompter
        .expect(PromptIcon::None,
                QStringLiteral("Unable to Obtain Information from Registry..! Installation Not "
                               "Properly Done"))
        .title(QString());
    EXPECT_FALSE(program.start(registry("User")));
    EXPECT_EQ(program.login(), nullptr);
}

TEST_P(RecodingWindowsTest, AToBoxTakesItsChangedFromBoxWhenEntered)
{
    recoding::FrmMain search(session, prompter);
    search.load();
    search.show();
    // The boxes react to being entered, so the window has to be on the screen before the clicks
    // can move the focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&search));
    auto* from = child<QLineEdit>(&search, "txtPackFrm");
    auto* to = child<QLineEdit>(&search, "txtPackTo");
    to->setText(QStringLiteral("tx"));
    from->setText(QStringLiteral("td"));
    QTest::mouseClick(to, Qt::LeftButton);
    EXPECT_EQ(to->text(), QStringLiteral("td"));
    // The change counts from when the From box was last entered. Here "aa" is set before the click
    // into From, so nothing has changed by the time the To box is entered, and "tx" stays. In the
    // first half From was changed without being entered afterwards, so To took over "td".
    from->setText(QStringLiteral("aa"));
    to->setText(QStringLiteral("tx"));
    QTest::mouseClick(from, Qt::LeftButton);
    QTest::mouseClick(to, Qt::LeftButton);
    EXPECT_EQ(to->text(), QStringLiteral("tx"));
    EXPECT_EQ(from->maxLength(), 2);
    EXPECT_TRUE(child<QPlainTextEdit>(&search, "txtdomain")->isReadOnly());
}

// The fill lets the window's events run after every row: Apply and Cancel must not act then.
TEST_P(RecodingWindowsTest, ApplyAndCancelDoNothingWhileTheGridFills)
{
    chooseDomains({{"tc", "dsca"}, {"td", "orno"}});
    FrmMap map(session, prompter);
    auto* apply = child<QPushButton>(&map, "CmdApply");
    auto* cancel = child<QPushButton>(&map, "CmdCloseMap");
    // Proves that the timer fired during the fill; without it the test would pass even if no click
    // had been tried.
    bool sawBusy = false;
    // A timer's events are delivered while the fill lets the events run.
    QTimer during;
    // With an interval of 0 the timer fires whenever events are processed, so it gets its turn
    // between the rows of the fill.
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, &map, [&] {
        if (!map.presenter().busy())
            return;
        // Stopped before the clicks, so that events they set off cannot start this check a second
        // time.
        during.stop();
        sawBusy = true;
        EXPECT_FALSE(apply->isEnabled());
        EXPECT_FALSE(cancel->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);
        QTest::mouseClick(cancel, Qt::LeftButton);
        // Esc goes to the window and not to a disabled button, so the window itself must refuse to
        // close while the grid fills.
        QTest::keyClick(&map, Qt::Key_Escape);
    });
    // Started before show(), so that the timer is already running when the fill begins.
    during.start();
    map.show();
    waitFilled(map);
    EXPECT_TRUE(sawBusy);
    EXPECT_TRUE(map.isVisible());
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    // zqmap110 is one of the tables the utility may change; that it is still empty shows that the
    // click on Apply wrote nothing there.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap110")), QStringList{"0"});
    EXPECT_EQ(map.model()->rowCount(), 4);
}

TEST_P(RecodingWindowsTest, EveryHeadingOfTheRuleGridIsShownWhole)
{
    FrmMap map(session, prompter);
    const QHeaderView* header = map.grid()->header();
    // sectionSizeHint() is the width the heading needs. The window is never shown here, so the
    // widths must already be right once it is built.
    for (int c = 0; c < RuleGrid::ColumnCount; ++c)
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
            << map.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
}

// Wherever the search window would come, all of it is shown on the screen's available area.
TEST_P(RecodingWindowsTest, SearchWindowOpensWhollyOnTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Both placed cases start on the screen but reach over its edge. With the window's size of 523
    // by 396, a top edge 100 pixels above the bottom leaves nearly 300 pixels below it, and a left
    // edge 100 pixels from the right leaves over 400 beyond it. Each pass makes its own window, so
    // no position carries over.
    const struct
    {
        const char* name;
        std::optional<QPoint> placed;
    } cases[] = {
        {"not placed", std::nullopt},
        {"below the bottom edge", available.bottomLeft() - QPoint(-10, 100)},
        {"past the right edge", available.topRight() + QPoint(-100, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recoding::FrmMain search(session, prompter);
        search.load();
        if (c.placed)
            search.move(*c.placed);
        search.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&search));
        // frameGeometry() includes the title bar and the borders, which must be on the screen too.
        EXPECT_TRUE(available.contains(search.frameGeometry()))
            << search.frameGeometry().x() << "," << search.frameGeometry().y() << " "
            << search.frameGeometry().width() << "x" << search.frameGeometry().height();
    }
}

// Another program holds the repository locked on Apply: the window waits as long as
// $QORX_LOCK_TIMEOUT says with its events going on (a busy cursor, the wait told in its title),
// then says so as the commands do; the grid keeps the rows and what the user chose in them, and
// Apply may be tried again.
TEST_P(RecodingWindowsTest, ApplyOnALockedRepositoryKeepsTheChoicesAndCanBeTriedAgain)
{
    const QByteArray lockTimeout = qgetenv("QORX_LOCK_TIMEOUT");
    qputenv("QORX_LOCK_TIMEOUT", "1");
    // The guard also runs when an ASSERT leaves the test early. qgetenv() gives a null array for
    // an unset variable and an empty one for a variable set to nothing, so isNull() puts back
    // exactly the former state.
    const auto restore = qScopeGuard([&] {
        if (lockTimeout.isNull())
            qunsetenv("QORX_LOCK_TIMEOUT");
        else
            qputenv("QORX_LOCK_TIMEOUT", lockTimeout);
    });
    chooseDomains({{"tc", "dsca"}, {"td", "orno"}});
    // Real message boxes are wanted here, for ModalBoxes to press. The prompter has to exist
    // before the window that takes it, so its parent can only be set afterwards.
    controls::WidgetPrompter boxPrompter;
    FrmMap map(session, boxPrompter);
    boxPrompter.setParent(&map);
    map.show();
    waitFilled(map);
    // Row 2 left out of the change.
    clickCell(map, 2, RuleGrid::ApplyColumn);
    QTest::mouseClick(child<QCheckBox>(&map, "CheckChange"), Qt::LeftButton);
    ASSERT_EQ(map.model()->index(1, RuleGrid::ApplyColumn).data().toString(), QStringLiteral("no"));
    const QString rulesSql =
        QStringLiteral("select tflno, mrul from zqmap140 where fdnm in ('dsca', 'orno') order by tflno");
    const QStringList before = rows(rulesSql);
    // Taken only once the grid is filled and the choice is made, so that Apply is the step that
    // meets the lock.
    RepositoryLock lock(repoString());
    {
        const QString title = map.windowTitle();
        bool sawWaiting = false;
        QTimer watch;
        // Looks every 10 ms during a wait of one second, so the waiting state is met many times.
        // Once seen it stays noted, and moments with a modal box open do not count, since the wait
        // is over by then.
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QCursor* cursor = QApplication::overrideCursor();
            sawWaiting =
                sawWaiting ||
                (!QApplication::activeModalWidget() && cursor && cursor->shape() == Qt::WaitCursor &&
                 map.windowTitle().startsWith(title + QStringLiteral(" - Waiting for the repository")));
        });
        watch.start();
        ModalBoxes boxes;
        // The answer is set up before the click, because the click returns only when the box has
        // been closed. "No" gives up after the first try.
        boxes.press(QMessageBox::No);
        QTest::mouseClick(child<QPushButton>(&map, "CmdApply"), Qt::LeftButton);
        ASSERT_EQ(boxes.seen().size(), 1U);
        const QString text = boxes.seen()[0].text;
        // Only the start and the end of the text are compared; the part between them is left open.
        // "1 second" comes from the timeout set above.
        EXPECT_TRUE(text.startsWith(QStringLiteral("The repository is busy: "))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(
            ", and the wait for it ran out after 1 second. Try again once that program has finished, or let commands "
            "wait longer with QORX_LOCK_TIMEOUT=SECONDS. No rule was changed; the rows and what you chose in them "
            "are kept.\n\nTry again?")))
            << text.toStdString();
        EXPECT_TRUE(sawWaiting);
        EXPECT_EQ(map.windowTitle(), title);
        // This query runs while the lock is still held: the rules can be read, and they are the
        // same as before Apply.
        EXPECT_EQ(rows(rulesSql), before);
        EXPECT_EQ(map.model()->rowCount(), 4);
        EXPECT_EQ(map.model()->index(1, RuleGrid::ApplyColumn).data().toString(), QStringLiteral("no"));
    }
    ModalBoxes boxes;
    // The lock is released while the question is open and "Yes" follows, so the second try
    // succeeds within the same click. Two boxes are therefore seen: the busy message first, then
    // the success message that gets OK.
    boxes.then([&](QWidget* box) {
        lock.release();
        QTest::mouseClick(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes), Qt::LeftButton);
    });
    boxes.press(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>(&map, "CmdApply"), Qt::LeftButton);
    EXPECT_TRUE(boxes.allUsed());
    ASSERT_EQ(boxes.seen().size(), 2U);
    EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("Changes Are Updated"));
    // Row 2 (tdsls400.orno) stayed out of the change.
    EXPECT_EQ(rows(rulesSql), (QStringList{"001|GetCode(\"KITM\" ,tcibd001.dsca,30 )", "400|tdsls400.orno",
                                           "401|GetCode(\"KITM\" ,tdsls400.orno,9 )"}));
}

TEST(RuleDialog, KeepsTheRulesLineBreaksUnlessTheTextWasChanged)
{
    // QPlainTextEdit holds its line breaks as a single line feed, so reading the box back would
    // lose the carriage returns. An untouched text is given back as it came in; after an edit the
    // breaks are written as CR LF, the one just typed included.
    recoding::FrmDetail same(QStringLiteral("a\r\n\tb"));
    EXPECT_EQ(same.text(), QStringLiteral("a\r\n\tb"));
    recoding::FrmDetail changed(QStringLiteral("a\r\nb"));
    auto* text = changed.findChild<QPlainTextEdit*>(QStringLiteral("txtDetail"));
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("c"));
    EXPECT_EQ(changed.text(), QStringLiteral("a\r\nb\r\nc"));
}

TEST(RecodingArguments, TheProgramTakesNoneButHelp)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    // A number is the exit code to end with, 0 after the help and 2 for an argument that is not
    // accepted; an empty optional lets the program go on.
    EXPECT_EQ(recoding::recodingArguments({QStringLiteral("--help")}, o, e), std::optional<int>(0));
    EXPECT_EQ(recoding::recodingArguments({QStringLiteral("--repo")}, o, e), std::optional<int>(2));
    EXPECT_EQ(recoding::recodingArguments({}, o, e), std::nullopt);
    // QTextStream buffers what it writes, so both strings are complete only after the flush.
    o.flush();
    e.flush();
    EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: qorx20recoding\n")));
    EXPECT_EQ(err, QStringLiteral("qorx20recoding: takes no arguments; see qorx20recoding --help\n"));
}

// Without an instantiation GoogleTest would run none of the TEST_P cases above; the plain TESTs do
// not depend on it.
QORX_INSTANTIATE_REPOSITORY_TEST(RecodingWindowsTest);

// The platform appends an application's display name, when one is set, to every window and
// message-box title ("Login — qorx20recoding"); the program's titles are its captions alone.
TEST(RecodingApplication, NamedWithoutADisplayNameForItsTitles)
{
    const QString before = QCoreApplication::applicationName();
    recoding::nameRecodingApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("qorx20recoding"));
    // A display name that was never set follows the application name.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    // Had the program set a display name of its own, that name would come back here and not
    // "probe".
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    // The application name belongs to the whole process, so it is put back for the tests that run
    // later.
    QCoreApplication::setApplicationName(before);
}

} // namespace
} // namespace qorx::test
