// The browser window of qorx-editor on the fixture repository: the records it builds, the events
// it answers, the editor it opens, and the program run that pictures it.

#include "BrowserRecords.h"
#include "BrowserWindow.h"
#include "EditorProgram.h"
#include "EditorSession.h"
#include "MappingEditorWindow.h"
#include "QorxError.h"
#include "RulesDialog.h"
#include "ScriptedPrompter.h"
#include "StatementFaults.h"
#include "TempDir.h"
#include "db/Varbinary.h"

#include "BrowserLayout.h"
#include "BrowserView.h"
#include "FunctionControl.h"
#include "RepositoryFixture.h"
#include "ShowMapObjectCtl.h"
#include "TestRepository.h"
#include "Twips.h"
#include "ctlMappingControl.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

// Readable failure output.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace qorx;
using controls::PromptIcon;
using test::fixture::insertRow;

namespace {

// Parent rows are inserted with this text and the record tests expect it back unchanged. It must
// also stay equal to the time stamp that buildRepositoryFixture gives its own rows.
const QString kSaved = QStringLiteral("12/14/2026 9:00:00 AM");

// Each test starts from a freshly built fixture repository and drives the browser through its
// actions or presenter. Results are then read in up to four places: the list (shown), the status
// bar (status), the error text (takeErrors) and the tables themselves (rows). Message boxes and
// dialogs are answered by the scripted prompter, whose answers must be queued before the command
// that raises them.
class BrowserProgramTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        test::RepositoryTest::SetUp();
        // A skip in the base's SetUp does not leave this method by itself, so it must return here
        // before the connection is used.
        if (IsSkipped())
            return;
        test::fixture::buildRepositoryFixture(connection());
    }
    // Rows of the standard profile 1, the customer profile's parent: one object the customer
    // profile has too, one of its own, and a function both have.
    void addParentRows()
    {
        // The leading key values shared by the three rows. They put the rows in profile 1, which
        // the records later show as "1:B61A01STND...".
        const QVariantList stnd{1, QStringLiteral("B61A"), QStringLiteral("01"), QStringLiteral("STND")};
        insertRow(connection(), QStringLiteral("zqmap120"),
                  stnd + QVariantList{"tc", "ibd", "001", QString(), "V", "jdoe", kSaved, QString(), "tcibd001", QString(),
                                      QVariant(), 0, QString()});
        insertRow(connection(), QStringLiteral("zqmap120"),
                  stnd + QVariantList{"td", "sls", "410", QString(), "E", "jdoe", kSaved, QString(), "tdsls410", QString(),
                                      QVariant(), 0, QString()});
        insertRow(connection(), QStringLiteral("zqlib100"),
                  stnd + QVariantList{"calc.price", "Standard price", "jdoe", kSaved, QString(), QString(), "X", QString()});
    }
    editorapp::EditorSession session(const char* user = "admin", int profile = 2)
    {
        // The session is opened from the same options a user would type, so option parsing is part
        // of what the tests run.
        QStringList args{QStringLiteral("--user"), QString::fromLatin1(user), QStringLiteral("--profile"),
                         QString::number(profile), QStringLiteral("--repo"), repoString()};
        return editorapp::openSession(args);
    }
    // Commands that change an object are offered in the user's working profile only.
    void setWorkingProfile(const char* user, int profile)
    {
        // Both values go through the varbinary helpers, the new profile number and the user name
        // compared with usrn; a plain number or string would not have the form used for these
        // columns.
        connection().exec(QStringLiteral("update zqusr100 set defa = ? where usrn = ?"),
                          {db::varbinary::fromInt(profile), db::varbinary::fromText(QString::fromLatin1(user))});
    }
    std::unique_ptr<editorapp::BrowserWindow> window(bool includes = false)
    {
        // With includes set the window starts on the Includes tab, index 1, instead of Conversion
        // Objects. The session is always admin in profile 2; tests that need another user or
        // profile build the window themselves.
        auto w = std::make_unique<editorapp::BrowserWindow>(session(), includes, prompter, errors);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    QString takeErrors()
    {
        // Flushing first brings pending output into errorText, and clearing it means each call
        // returns just what was written since the previous one. Tests can so compare the text of a
        // single command.
        errors.flush();
        const QString e = errorText;
        errorText.clear();
        return e;
    }
    // Triggers a toolbar button or menu entry of a browser, which must be enabled.
    static void trigger(browsers::BrowserControl* control, const char* name)
    {
        // Actions are found by object name, made of the bar's name and the caption, as in
        // "ToolBarImage:Check Out". A failed ASSERT leaves this helper alone, and the calling test
        // goes on after it.
        QAction* action = control->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }
    // How the list shows one object or function: "caption|user", the user being the one who last
    // changed (or holds) an object, or who holds a function.
    static QString shown(const browsers::BrowserControl* control, const QString& name)
    {
        // The two lists keep the user in different columns: 6 for functions, 3 for objects. A
        // checked-out tdsls400 gives "M-Checked-Out|admin", while a function nobody holds gives
        // "Maintained|" with nothing after the bar.
        const bool functions = control->presenter().definition().kind == browsers::ListKind::Functions;
        for (const browsers::BrowserRow& row : control->presenter().rows())
            if (row.columns.value(1) == name)
                return row.columns[0] + QLatin1Char('|') + row.columns.value(functions ? 6 : 3);
        return QStringLiteral("(not listed)");
    }
    // Each result row comes back as one string with its columns joined by '|', and a NULL reads
    // "<null>", as in "3|second look|<null>".
    QStringList rows(const char* sql) { return test::queryRows(connection(), QString::fromLatin1(sql)); }
    void expectCheckInPrompts(const QString& what, const std::optional<QString>& comment,
                              const std::optional<QString>& issue = QString())
    {
        // Queues the answers in the order the boxes appear, comment first and issue second. An
        // empty optional means the user cancels that box. The default for issue is an optional
        // holding an empty QString, so that box is confirmed without text, not cancelled.
        auto& c = prompter.expectInput(QStringLiteral("Comment for the new revision of ") + what + QLatin1Char(':'))
                      .title(QStringLiteral("Check In"));
        comment ? c.answer(*comment) : c.cancel();
        // A cancelled comment ends the check-in, so no issue box may be expected; one left in the
        // queue would make prompter.verify() fail.
        if (!comment)
            return;
        auto& i = prompter.expectInput(QStringLiteral("Issue id of the change (may stay empty):"));
        issue ? i.answer(*issue) : i.cancel();
    }
    QString status(const editorapp::BrowserWindow& w) const { return w.statusBar()->currentMessage(); }

    static QString screenshot(const char* name)
    {
        // Saving an image does not create its directory. mkpath also succeeds when the directory
        // is already there.
        QDir().mkpath(QStringLiteral(QORX_SCREENSHOT_DIR));
        return QStringLiteral(QORX_SCREENSHOT_DIR) + QLatin1Char('/') + QString::fromLatin1(name);
    }

    test::TempDir temp;
    test::ScriptedPrompter prompter;
    // Must stay declared before errors, which writes into it.
    QString errorText;
    QTextStream errors{&errorText};
};

TEST_P(BrowserProgramTest, RecordsCarryEveryFieldOfTheProfilesObjectsAndFunctions)
{
    editorapp::BrowserRecords records(connection(), 2);
    const QString date = kSaved;
    // Records are separated by '^' and their fields by '|'. In the M-script, tdsls400 is the base
    // and lists both tables, "tdsls400,tdsls401", while tdsls401 lists none and names its base in
    // the last field. Both carry 1 where the ordinary tcibd001 carries 0.
    EXPECT_EQ(records.objects(false).split(QLatin1Char('^')),
              (QStringList{QStringLiteral("M|2|B61A|01|CUS1|tc|ibd|001|admin|") + date + QStringLiteral("|Y||0|"),
                           QStringLiteral("M|2|B61A|01|CUS1|td|sls|400|admin|") + date +
                               QStringLiteral("|Y|tdsls400,tdsls401|1|"),
                           QStringLiteral("M|2|B61A|01|CUS1|td|sls|401|admin|") + date + QStringLiteral("|N||1|tdsls400")}));
    // The empty field after the date is the holder; nobody has the function checked out here.
    EXPECT_EQ(records.functions(false),
              QStringLiteral("2|B61A|01|CUS1|calc.price|Price calculation|admin|") + date + QStringLiteral("||M|N"));
    const editorapp::BrowserSettings s = records.settings();
    EXPECT_EQ(s.scm, QStringLiteral("Y"));
    EXPECT_EQ(s.owner, QStringLiteral("admin"));
    EXPECT_EQ(s.profileType, 1);
    EXPECT_EQ(editorapp::BrowserRecords(connection(), 3).settings().profileType, 2) << "a legacy source application";
    // A profile that does not exist must raise an error, not yield default settings.
    EXPECT_THROW(editorapp::BrowserRecords(connection(), 77).settings(), QorxError);
}

TEST_P(BrowserProgramTest, AllListsTheParentsAndLatestOnlyTheNearestRowOfEachObject)
{
    addParentRows();
    editorapp::BrowserRecords records(connection(), 2);
    // Shortens each record to its profile and joined key. With first = 1 the leading status letter
    // is skipped: "M|2|B61A|01|CUS1|tc|ibd|001|..." takes f[1] = "2" and the six fields from index
    // 2, giving "2:B61A01CUS1tcibd001".
    auto codes = [](const QString& recordSet, int first) {
        QStringList c;
        for (const QString& r : recordSet.split(QLatin1Char('^'))) {
            const QStringList f = r.split(QLatin1Char('|'));
            c << f[first] + QLatin1Char(':') + f.mid(first + 1, first == 1 ? 6 : 4).join(QString());
        }
        return c;
    };
    // All five rows are listed, the profile's own three before the two of its parent, so tcibd001
    // appears once for each profile.
    EXPECT_EQ(codes(records.objects(false), 1),
              (QStringList{QStringLiteral("2:B61A01CUS1tcibd001"), QStringLiteral("2:B61A01CUS1tdsls400"),
                           QStringLiteral("2:B61A01CUS1tdsls401"), QStringLiteral("1:B61A01STNDtcibd001"),
                           QStringLiteral("1:B61A01STNDtdsls410")}));
    // The parent's tcibd001 drops out because profile 2 has a nearer row. tdsls410 exists in the
    // parent alone and stays, which leaves four.
    EXPECT_EQ(codes(records.objects(true), 1),
              (QStringList{QStringLiteral("2:B61A01CUS1tcibd001"), QStringLiteral("2:B61A01CUS1tdsls400"),
                           QStringLiteral("2:B61A01CUS1tdsls401"), QStringLiteral("1:B61A01STNDtdsls410")}));
    // Counts separators, which are one fewer than the records: 1 means two functions, 0 means one.
    EXPECT_EQ(records.functions(false).count(QLatin1Char('^')), 1);
    EXPECT_EQ(records.functions(true).count(QLatin1Char('^')), 0);
}

TEST_P(BrowserProgramTest, CheckedOutRowShowsItsHolderUnderRevisionControlOnly)
{
    // Sets the holder directly in the table, on tcibd001 of profile 2 alone, without going through
    // a check-out.
    connection().exec(QStringLiteral("update zqmap120 set logn = ? where mprf = ? and tflno = ?"),
                      {QStringLiteral("jdoe"), 2, QStringLiteral("001")});
    // The status letter turns to C, and the user field names the holder jdoe in place of admin,
    // who last changed the row.
    EXPECT_TRUE(editorapp::BrowserRecords(connection(), 2).objects(false).startsWith(
        QStringLiteral("C|2|B61A|01|CUS1|tc|ibd|001|jdoe|")));
    connection().exec(QStringLiteral("update zqlib100 set curn = ? where fnam = ?"),
                      {QStringLiteral("jdoe"), QStringLiteral("calc.price")});
    EXPECT_TRUE(editorapp::BrowserRecords(connection(), 2).functions(false).endsWith(
        QStringLiteral("|jdoe|C|N"))) << "the holder may check it in";
    EXPECT_TRUE(editorapp::BrowserRecords(connection(), 2).functions(false).startsWith(
        QStringLiteral("2|B61A|01|CUS1|calc.price|Price calculation|jdoe|")));
    // Switches revision control off while the holder columns keep jdoe, so the records must stop
    // looking at them for the status and the user.
    connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"), {QStringLiteral("N"), 2});
    EXPECT_TRUE(editorapp::BrowserRecords(connection(), 2).objects(false).startsWith(
        QStringLiteral("M|2|B61A|01|CUS1|tc|ibd|001|admin|")));
    EXPECT_TRUE(editorapp::BrowserRecords(connection(), 2).functions(false).startsWith(
        QStringLiteral("2|B61A|01|CUS1|calc.price|Price calculation|admin|")));
    // The holder field still says jdoe, but the status is M again: the field repeats the column,
    // and the status depends on the profile's setting.
    EXPECT_TRUE(editorapp::BrowserRecords(connection(), 2).functions(false).endsWith(QStringLiteral("|jdoe|M|N")));
}

TEST_P(BrowserProgramTest, SeparatorsInsideAValueDoNotShiftTheFields)
{
    // The value holds both separators. Left as they are, '|' would add a field and '^' would start
    // a second record.
    connection().exec(QStringLiteral("update zqlib100 set dsca = ? where fnam = ?"),
                      {QStringLiteral("price|net^gross"), QStringLiteral("calc.price")});
    const QStringList fields = editorapp::BrowserRecords(connection(), 2).functions(false).split(QLatin1Char('|'));
    ASSERT_EQ(fields.size(), 11);
    // Both separators come out as a broken bar (0xA6), so the text stays readable and the record
    // keeps its 11 fields.
    EXPECT_EQ(fields[5], QStringLiteral("price") + QChar(0xA6) + QStringLiteral("net") + QChar(0xA6) + QStringLiteral("gross"));
}

TEST_P(BrowserProgramTest, WindowListsTheFixtureAndPicturesBothTabs)
{
    auto w = window();
    browsers::ShowMapObjectCtl* objects = w->objects();
    const auto& rows = objects->presenter().rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].columns[0], QStringLiteral("Maintained"));
    EXPECT_EQ(rows[0].columns[1], QStringLiteral("tcibd001"));
    // Tables that belong to an M-script have "M-" before their caption; the ordinary tcibd001 has
    // not.
    EXPECT_EQ(rows[1].columns[0], QStringLiteral("M-Maintained"));
    EXPECT_EQ(rows[1].columns[1], QStringLiteral("tdsls400"));
    EXPECT_EQ(rows[2].columns[0], QStringLiteral("M-Maintained"));
    EXPECT_EQ(rows[2].columns[1], QStringLiteral("tdsls401"));
    // Column 7 names the base of the M-script, taken from the last field of the object's record.
    EXPECT_EQ(rows[2].columns[7], QStringLiteral("tdsls400"));
    ASSERT_EQ(w->functions()->presenter().rows().size(), 1u);
    EXPECT_EQ(w->functions()->presenter().rows()[0].columns[1], QStringLiteral("calc.price"));
    EXPECT_EQ(objects->scm(), QStringLiteral("Y"));
    EXPECT_EQ(objects->ruxUserName(), QStringLiteral("admin"));
    EXPECT_EQ(objects->workingProfile(), 2);
    EXPECT_EQ(w->tabs()->tabText(0), QStringLiteral("Conversion Objects"));
    EXPECT_EQ(w->tabs()->tabText(1), QStringLiteral("Includes"));

    // Inside the window each control keeps its resize rules.
    for (browsers::BrowserControl* c :
         {static_cast<browsers::BrowserControl*>(objects), static_cast<browsers::BrowserControl*>(w->functions())}) {
        // A page that is not the current tab may not have its final size yet, so each control is
        // brought to the front and pending events are processed before anything is measured.
        w->tabs()->setCurrentWidget(c);
        QApplication::processEvents();
        const controls::TwipsScale scale = controls::TwipsScale::of(c);
        // The layout rules work in twips. The control's pixel size is converted to twips, laid
        // out, and the resulting rectangles are converted back to pixels for comparison with the
        // real widgets.
        const browsers::BrowserGeometry g = browsers::layoutBrowser(c->presenter().definition(),
                                                                    scale.toTwipsX(c->width()), scale.toTwipsY(c->height()));
        QWidget* list = c->findChild<QWidget*>(QStringLiteral("LstMapObject"));
        EXPECT_EQ(list->geometry(), scale.toPixels(g.list));
        EXPECT_EQ(list->width(), c->width());
        // QRect::bottom() is top + height - 1, so a list that reaches the lower edge ends at
        // height() - 1.
        EXPECT_EQ(list->geometry().bottom(), c->height() - 1);
        EXPECT_EQ(c->findChild<QWidget*>(QStringLiteral("ToolBarImage"))->geometry(), scale.toPixels(g.toolBar));
        EXPECT_TRUE(w->grab().save(screenshot(c == objects ? "browser-objects.png" : "browser-functions.png")));
    }
}

TEST_P(BrowserProgramTest, OpeningAnObjectFromTheListShowsItInTheEditor)
{
    auto w = window();
    browsers::ShowMapObjectCtl* objects = w->objects();
    ASSERT_TRUE(objects->SearchMappingObject(QStringLiteral("tcibd001"), {}, {}, {}, 0));
    // Under revision control a maintained object opens for reading.
    objects->presenter().doubleClicked();
    // The double click is not refused under revision control; it opens an editor that can neither
    // edit nor save.
    ASSERT_EQ(w->editors().size(), 1);
    editorapp::MappingEditorWindow* editor = w->editors().first();
    EXPECT_EQ(editor->control()->targetTable(), QStringLiteral("tcibd001"));
    EXPECT_FALSE(editor->control()->edit());
    EXPECT_FALSE(editor->saveAction()->isEnabled());

    // Without it, in the working profile, for editing; a save refreshes the list.
    connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"), {QStringLiteral("N"), 2});
    // The open control has its own copy of the setting, so changing the table is not enough and
    // both are set to N.
    objects->setScm(QStringLiteral("N"));
    objects->SearchMappingObject(QStringLiteral("tcibd001"), {}, {}, {}, 0);
    objects->findChild<QAction*>(QStringLiteral("ToolBarImage:Open"))->trigger();
    // The first editor is still open, so the new one is added after it and is the last in the
    // list.
    ASSERT_EQ(w->editors().size(), 2);
    editorapp::MappingEditorWindow* edit = w->editors().last();
    EXPECT_TRUE(edit->control()->edit());
    ASSERT_TRUE(edit->save()) << takeErrors().toStdString();
    // The save has refilled the list, and the row must still be the selected one afterwards.
    EXPECT_EQ(objects->selectedMappingObject(), QStringLiteral("tcibd001"));
    edit->close();
    // Lets the window handle the close before the editors are counted. The one left is the editor
    // opened for reading.
    QApplication::processEvents();
    EXPECT_EQ(w->editors().size(), 1);
}

TEST_P(BrowserProgramTest, CommandsOfOtherSubsystemsAreReportedAsNotAvailable)
{
    auto w = window(true);
    EXPECT_EQ(w->tabs()->currentIndex(), 1);
    w->objects()->SearchMappingObject(QStringLiteral("tdsls401"), {}, {}, {}, 0);
    w->objects()->findChild<QAction*>(QStringLiteral("ToolBarImage:Verify"))->trigger();
    // An event line gives the event's name, then the profile and key of the selected row, then the
    // object. Comparing the whole text also shows that the command wrote nothing else.
    EXPECT_EQ(takeErrors(), QStringLiteral("event VerifyMappingObject 2 B61A 01 CUS1 tdsls401\n"));
    EXPECT_EQ(w->statusBar()->currentMessage(), QStringLiteral("VerifyMappingObject: not available yet"));
    // No search came before this, yet the event names calc.price: the filled list already has a
    // selected row.
    w->functions()->findChild<QAction*>(QStringLiteral("ToolBarImage:New"))->trigger();
    EXPECT_EQ(takeErrors(), QStringLiteral("event NewInclude 2 B61A 01 CUS1 calc.price\n"));
    // A double click on a function raises ViewMappingObject, the same event name objects use, so
    // the window has to tell by the browser that no mapping editor may open.
    w->functions()->presenter().doubleClicked();
    EXPECT_EQ(takeErrors(), QStringLiteral("event ViewMappingObject 2 B61A 01 CUS1 calc.price\n"));
    // Only the object browser prints rule listings.
    w->functions()->findChild<QAction*>(QStringLiteral("ToolbarMenu:File:Print"))->trigger();
    EXPECT_EQ(takeErrors(), QStringLiteral("event PrintMappingObject 2 B61A 01 CUS1 calc.price\n"));
    EXPECT_TRUE(w->editors().isEmpty()) << "a function is not opened in the mapping editor";
}

// The status bar tells of what is going on: a command's text goes when the other list is shown, an
// editor's "opened" when that editor has closed.
TEST_P(BrowserProgramTest, StatusBarDropsTextsOfWhatIsOver)
{
    auto w = window();
    // The text shown while nothing is going on. Both halves of the test expect the status bar to
    // return to it.
    const QString base = w->statusBar()->currentMessage();
    w->objects()->SearchMappingObject(QStringLiteral("tdsls401"), {}, {}, {}, 0);
    w->objects()->findChild<QAction*>(QStringLiteral("ToolBarImage:Verify"))->trigger();
    ASSERT_EQ(w->statusBar()->currentMessage(), QStringLiteral("VerifyMappingObject: not available yet"));
    w->tabs()->setCurrentIndex(1);
    EXPECT_EQ(w->statusBar()->currentMessage(), base);

    w->tabs()->setCurrentIndex(0);
    ASSERT_TRUE(w->objects()->SearchMappingObject(QStringLiteral("tcibd001"), {}, {}, {}, 0));
    w->objects()->presenter().doubleClicked();
    ASSERT_EQ(w->editors().size(), 1);
    ASSERT_EQ(w->statusBar()->currentMessage(), QStringLiteral("tcibd001 opened for reading"));
    w->editors().first()->close();
    // The window may drop the closed editor later, from the event loop, so the test waits for the
    // list to empty before it reads the status bar.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->editors().isEmpty(); }));
    EXPECT_EQ(w->statusBar()->currentMessage(), base);
    takeErrors();
}

TEST_P(BrowserProgramTest, ViewButtonsRefillWithAllOrTheLatestRows)
{
    addParentRows();
    auto w = window();
    browsers::ShowMapObjectCtl* objects = w->objects();
    // The fixture's three objects and the parent's two.
    EXPECT_EQ(objects->presenter().rows().size(), 5u);
    // tdsls410 is in both the full and the latest list, but it moves from fifth to fourth row when
    // the parent's tcibd001 goes. Keeping it selected therefore needs a search by object, not by
    // row number.
    objects->SearchMappingObject(QStringLiteral("tdsls410"), {}, {}, {}, 0);
    objects->findChild<QAction*>(QStringLiteral("ToolBarImage:Only Latest Mapping Objects"))->trigger();
    EXPECT_EQ(objects->presenter().rows().size(), 4u);
    // Mind the meaning of the number: showAll() is 1 once the latest rows alone are shown.
    EXPECT_EQ(objects->showAll(), 1);
    EXPECT_EQ(objects->selectedMappingObject(), QStringLiteral("tdsls410")) << "the selected row stays selected";
    EXPECT_TRUE(objects->findChild<QAction*>(QStringLiteral("ToolBarImage:Only Latest Mapping Objects"))->isChecked());
    objects->findChild<QAction*>(QStringLiteral("ToolBarMenu:View:All Map Objects"))->trigger();
    EXPECT_EQ(objects->presenter().rows().size(), 5u);
    // The Includes list has its own view button; its two calc.price rows shrink to the nearest
    // one.
    w->functions()->findChild<QAction*>(QStringLiteral("ToolBarImage:Latest Includes"))->trigger();
    EXPECT_EQ(w->functions()->presenter().rows().size(), 1u);
    EXPECT_TRUE(takeErrors().isEmpty());
}

TEST_P(BrowserProgramTest, CheckOutAndCheckInOfAnMScriptFromTheBrowserWriteARevisionOfEachTable)
{
    auto w = window();
    browsers::ShowMapObjectCtl* objects = w->objects();
    ASSERT_TRUE(objects->SearchMappingObject(QStringLiteral("tdsls401"), {}, {}, {}, 0));
    // tdsls401 is a member of the M-script and not its base, yet the command must take both
    // tables. One DEV1 row is expected for 400 and one for 401, although only 401 was selected.
    trigger(objects, "ToolBarImage:Check Out");
    EXPECT_EQ(status(*w), QStringLiteral("Checked out tdsls401 in profile 2 for admin"));
    // The member list comes from the base's structure, as for qorx scm.
    EXPECT_EQ(rows("select tflno, logn from zqmap120 where vers = 'DEV1' order by tflno"),
              (QStringList{QStringLiteral("400|admin"), QStringLiteral("401|admin")}));
    EXPECT_EQ(shown(objects, QStringLiteral("tdsls400")), QStringLiteral("M-Checked-Out|admin"));
    EXPECT_EQ(shown(objects, QStringLiteral("tdsls401")), QStringLiteral("M-Checked-Out|admin"));
    EXPECT_EQ(objects->selectedMappingObject(), QStringLiteral("tdsls401")) << "the refilled list keeps the row";

    // The boxes come up while the action is being triggered, so their answers have to be queued
    // first.
    expectCheckInPrompts(QStringLiteral("tdsls401"), QStringLiteral("split totals"), QStringLiteral("ISS-7"));
    trigger(objects, "ToolBarImage:Check In");
    EXPECT_EQ(status(*w), QStringLiteral("Checked in tdsls401 in profile 2"));
    // Check-in adds revision 2 to each of the two tables, with the same comment and issue id.
    EXPECT_EQ(rows("select tflno, revi, rinf, isid, logn from zqmap110 where mprf = 2 and revi = 2 order by tflno"),
              (QStringList{QStringLiteral("400|2|split totals|ISS-7|admin"),
                           QStringLiteral("401|2|split totals|ISS-7|admin")}));
    // The DEV1 rows are working copies and must be gone after the check-in.
    EXPECT_EQ(rows("select count(*) from zqmap120 where vers = 'DEV1'"), QStringList{QStringLiteral("0")});
    EXPECT_EQ(shown(objects, QStringLiteral("tdsls400")), QStringLiteral("M-Maintained|admin"));
    EXPECT_EQ(shown(objects, QStringLiteral("tdsls401")), QStringLiteral("M-Maintained|admin"));
    EXPECT_TRUE(takeErrors().isEmpty());
}

// Each case checks tcibd001 out and answers the check-in boxes; a cancelled check-in is undone.
TEST_P(BrowserProgramTest, CheckInBoxesDecideWhetherAndWhatIsCheckedIn)
{
    const struct
    {
        const char* name;
        std::optional<QString> comment, issue;
        // The list grows from case to case because all of them work on one repository. The two
        // cancelled cases expect none, the third adds revision 2 and the fourth revision 3, so the
        // order of the cases matters.
        QStringList revisions; // "revi|rinf|isid" after the initial revision, all cases so far
        const char* status;
    } cases[] = {
        {"comment cancelled", std::nullopt, std::nullopt, {}, "CheckInMappingObject cancelled"},
        {"issue cancelled", QStringLiteral("rules reviewed"), std::nullopt, {}, "CheckInMappingObject cancelled"},
        {"comment and issue", QStringLiteral("rules reviewed"), QStringLiteral("ISS-1"),
         {QStringLiteral("2|rules reviewed|ISS-1")}, "Checked in tcibd001 in profile 2"},
        // An untouched issue box leaves isid NULL, as qorx scm does without --issue.
        {"no issue", QStringLiteral("second look"), QString(),
         {QStringLiteral("2|rules reviewed|ISS-1"), QStringLiteral("3|second look|<null>")}, "Checked in tcibd001 in profile 2"},
    };
    auto w = window();
    browsers::ShowMapObjectCtl* objects = w->objects();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is selected anew in each round, since the commands act on the selection.
        ASSERT_TRUE(objects->SearchMappingObject(QStringLiteral("tcibd001"), {}, {}, {}, 0));
        trigger(objects, "ToolBarImage:Check Out");
        expectCheckInPrompts(QStringLiteral("tcibd001"), c.comment, c.issue);
        trigger(objects, "ToolBarImage:Check In");
        // Fails when a queued box never came up, so a check-in that skipped the issue box is
        // noticed within its own case.
        prompter.verify();
        EXPECT_EQ(status(*w), QString::fromLatin1(c.status));
        // revi > 1 leaves out the initial revision that the object has from the start.
        EXPECT_EQ(rows("select revi, rinf, isid from zqmap110 where mprf = 2 and tflno = '001' and revi > 1 order by revi"),
                  c.revisions);
        const bool cancelled = !c.comment || !c.issue;
        EXPECT_EQ(shown(objects, QStringLiteral("tcibd001")),
                  cancelled ? QStringLiteral("Checked-Out|admin") : QStringLiteral("Maintained|admin"));
        // A cancelled check-in leaves the object checked out. Without the undo, the next round
        // could not check it out again.
        if (cancelled) {
            trigger(objects, "ToolBarMenu:Specific:Undo Check Out");
            EXPECT_EQ(status(*w), QStringLiteral("Check-out of tcibd001 in profile 2 undone"));
            EXPECT_EQ(shown(objects, QStringLiteral("tcibd001")), QStringLiteral("Maintained|admin"));
        }
        EXPECT_EQ(rows("select count(*) from zqmap120 where vers = 'DEV1'"), QStringList{QStringLiteral("0")});
    }
    EXPECT_TRUE(takeErrors().isEmpty());
}

TEST_P(BrowserProgramTest, FunctionCheckOutCheckInAndUndoFromTheIncludesBrowser)
{
    auto w = window(true);
    browsers::FunctionControl* functions = w->functions();
    const QString price = QStringLiteral("calc.price");
    ASSERT_TRUE(functions->SearchMappingObject(price, {}, {}, {}, 0));
    trigger(functions, "ToolBarImage:Check Out");
    EXPECT_EQ(status(*w), QStringLiteral("Checked out function calc.price for admin"));
    // The caption for functions is "Checked -Out", with a space before the hyphen, unlike
    // "Checked-Out" for objects; both must match exactly.
    EXPECT_EQ(shown(functions, price), QStringLiteral("Checked -Out|admin"));

    expectCheckInPrompts(QStringLiteral("function calc.price"), QStringLiteral("rounding"), QStringLiteral("ISS-8"));
    trigger(functions, "ToolBarImage:Check In");
    EXPECT_EQ(status(*w), QStringLiteral("Checked in function calc.price"));
    // The query has no condition, so this is the only row in the table. A function's first
    // check-in is revision 1, while an object's is 2 because it already has an initial revision.
    EXPECT_EQ(rows("select fnam, revi, rinf, isid, usrn from zqlib105"),
              QStringList{QStringLiteral("calc.price|1|rounding|ISS-8|admin")});
    // The column shows who holds a function, so it is empty once the check-in has released it.
    EXPECT_EQ(shown(functions, price), QStringLiteral("Maintained|"));

    // Takes the function out a second time so that there is something to undo; no box is expected
    // on this path.
    trigger(functions, "ToolBarImage:Check Out");
    trigger(functions, "ToolBarImage:Undo Check Out");
    EXPECT_EQ(status(*w), QStringLiteral("Check-out of function calc.price undone"));
    EXPECT_EQ(shown(functions, price), QStringLiteral("Maintained|"));
    EXPECT_EQ(rows("select count(*) from zqlib100 where vers = 'DEV1'"), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(takeErrors().isEmpty());
}

// The list of a legacy profile shows an object by its table number alone and selects it as
// "zqtbl" + that number; the command still reaches the object the record names.
TEST_P(BrowserProgramTest, ObjectOfALegacyProfileIsCheckedOutByItsRecordsTableCode)
{
    // Adds profile 4, and admin's working profile is moved there before the session opens, because
    // Check Out would otherwise not be offered.
    test::fixture::addLegacyProfile(connection());
    setWorkingProfile("admin", 4);
    editorapp::BrowserWindow w(session("admin", 4), false, prompter, errors);
    // The search accepts the full code tcibd001, although the selection then reads zqtbl001. The
    // check-out must not build its key from that shorter name, which lacks tc and ibd.
    ASSERT_TRUE(w.objects()->SearchMappingObject(QStringLiteral("tcibd001"), {}, {}, {}, 0));
    EXPECT_EQ(w.objects()->selectedMappingObject(), QStringLiteral("zqtbl001"));
    trigger(w.objects(), "ToolBarImage:Check Out");
    EXPECT_EQ(status(w), QStringLiteral("Checked out tcibd001 in profile 4 for admin"));
    // The DEV2 row carries the full key tc, ibd, 001 from the record.
    EXPECT_EQ(rows("select tcpac, tcmod, tflno from zqmap120 where vers = 'DEV2'"),
              QStringList{QStringLiteral("tc|ibd|001")});
    EXPECT_TRUE(takeErrors().isEmpty());
}

// jdoe's list was filled while the row was free; admin has checked it out since. jdoe's command
// reaches the component, which refuses with its own text; the list then shows admin's lock.
TEST_P(BrowserProgramTest, RefusalShowsTheComponentsTextAndTheListShowsTheRepositoryAgain)
{
    const struct
    {
        const char* name;
        bool includes;
        const char* row;
        const char* refusal;
        const char* shownAfter;
    } cases[] = {
        {"object", false, "tcibd001", "Component has been checked out by :  Administrator.", "Checked-Out|admin"},
        {"function", true, "calc.price",
         "Function is already in Checked out status.\r\nCheckOut Operation not possible!", "Checked -Out|admin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString row = QString::fromLatin1(c.row);
        // Both controls are cast to their common base so that the conditional has a single type
        // and the rest of the loop can treat objects and functions alike.
        auto control = [&](editorapp::BrowserWindow& w) -> browsers::BrowserControl* {
            return c.includes ? static_cast<browsers::BrowserControl*>(w.functions())
                              : static_cast<browsers::BrowserControl*>(w.objects());
        };
        // jdoe's window gets its own error stream, so that admin's output cannot mix into the text
        // compared below.
        QString jdoeErrors;
        QTextStream jdoeErr(&jdoeErrors);
        setWorkingProfile("jdoe", 2);
        // This window must be filled before admin checks the row out. Its list then still shows
        // the row as free and keeps Check Out enabled, and the refusal has to come from the
        // component.
        editorapp::BrowserWindow jdoe(session("jdoe"), c.includes, prompter, jdoeErr);
        auto admin = window(c.includes);
        ASSERT_TRUE(control(jdoe)->presenter().search(row, {}, {}, {}, 0));
        ASSERT_TRUE(control(*admin)->presenter().search(row, {}, {}, {}, 0));
        trigger(control(*admin), "ToolBarImage:Check Out");
        ASSERT_EQ(shown(control(*admin), row), QString::fromLatin1(c.shownAfter));

        const QString refusal = QString::fromLatin1(c.refusal);
        // The refusal must reach the user in three places with the same text: this box, the error
        // stream with the program's name in front, and the status bar.
        prompter.expect(PromptIcon::Critical, refusal);
        trigger(control(jdoe), "ToolBarImage:Check Out");
        prompter.verify();
        jdoeErr.flush();
        EXPECT_EQ(jdoeErrors, QStringLiteral("qorx-editor: ") + refusal + QLatin1Char('\n'));
        EXPECT_EQ(jdoe.statusBar()->currentMessage(), refusal);
        // The list must have been refilled even though the command failed, since only fresh data
        // can show admin as the holder.
        EXPECT_EQ(shown(control(jdoe), row), QString::fromLatin1(c.shownAfter));
        EXPECT_EQ(control(jdoe)->presenter().selected().object, row) << "the refilled list keeps the row";
        // The lock is written on the B61A row itself, in curn for a function and in logn for an
        // object, and still names admin after jdoe's attempt.
        EXPECT_EQ(rows(c.includes ? "select curn from zqlib100 where vers = 'B61A'"
                                  : "select logn from zqmap120 where vers = 'B61A' and tflno = '001'"),
                  QStringList{QStringLiteral("admin")});
    }
}

TEST_P(BrowserProgramTest, PrintShowsTheRuleListingReadOnlyOrThePrintersMessage)
{
    test::fixture::addLegacyProfile(connection());
    const struct
    {
        const char* name;
        int profile;
        const char* row;
        const char* shows; // a line of the listing, or the printer's message when there is no dialog
        // Tells which expectation is queued: a dialog titled after the row, or a critical message
        // box with the text in shows.
        bool dialog;
    } cases[] = {
        {"an ordinary object", 2, "tcibd001", "tcibd001.dsca", true},
        // tdsls401's header marks an M-script: the base's listing holds the rules of both tables.
        {"a table of an M-script", 2, "tdsls401", "tdsls401.pono", true},
        // Only the legacy printer finds a main query on a legacy file.
        {"an object of a legacy profile", 4, "tcibd001", "select * from prices.csv where prices.price$ > 0", true},
        {"a profile without its development VRC", 2, "tcibd001", "No Development VRC present for this Profile:2",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This removes the rows of profile 2 for the rest of the test, so the case that needs it
        // has to stay last; an earlier place would break the other cases of that profile.
        if (!c.dialog)
            connection().exec(QStringLiteral("delete from zqmap105 where mprf = 2"));
        // A new window for each case, because the profile is fixed when the session opens.
        editorapp::BrowserWindow w(session("admin", c.profile), false, prompter, errors);
        ASSERT_TRUE(w.objects()->SearchMappingObject(QString::fromLatin1(c.row), {}, {}, {}, 0));
        const QString shows = QString::fromLatin1(c.shows);
        if (c.dialog)
            prompter.expectDialog(QStringLiteral("Rules of ") + QString::fromLatin1(c.row)).then([&](QDialog& d) {
                auto* text = d.findChild<QTextBrowser*>(QStringLiteral("RulesText"));
                if (!text) {
                    // The lambda returns an int, so ASSERT macros, which return nothing, cannot be
                    // used here. The failure is recorded and the dialog is closed by hand.
                    ADD_FAILURE() << "no RulesText";
                    return int(QDialog::Rejected);
                }
                EXPECT_TRUE(text->isReadOnly());
                EXPECT_TRUE(text->toPlainText().contains(shows)) << text->toPlainText().toStdString();
                // The dialog is shown before it is grabbed for the picture. Each case with a
                // dialog writes the same file, so the last one remains.
                d.show();
                EXPECT_TRUE(d.grab().save(screenshot("browser-rules.png")));
                return int(QDialog::Rejected);
            });
        else
            prompter.expect(PromptIcon::Critical, shows);
        trigger(w.objects(), "ToolBarMenu:File:Print");
        prompter.verify();
    }
}

TEST_P(BrowserProgramTest, ProgramPicturesTheBrowserAndRefusesUnknownUsersAndProfiles)
{
    const QString png = temp.file(QStringLiteral("b.png"));
    struct Case
    {
        const char* name;
        QStringList args;
        int rc;
        const char* error;
    };
    // Shared by all cases. In "no user" these are the only options, which leaves --user out and is
    // a usage error.
    const QStringList repo{QStringLiteral("--repo"), repoString(), QStringLiteral("--screenshot"), png};
    // Return code 1 stands for a user or profile the repository does not have, 2 for a wrong
    // command line, and 0 for a run that wrote its picture.
    const Case cases[] = {
        {"unknown user", QStringList{QStringLiteral("--user"), QStringLiteral("nobody")} + repo, 1,
         "the user nobody does not exist"},
        {"unknown profile", QStringList{QStringLiteral("--user"), QStringLiteral("admin"), QStringLiteral("--profile"),
                                        QStringLiteral("77")} + repo,
         1, "the profile 77 does not exist"},
        {"no user", repo, 2, "--user is required"},
        {"working profile", QStringList{QStringLiteral("--user"), QStringLiteral("admin")} + repo, 0, ""},
        {"includes", QStringList{QStringLiteral("--user"), QStringLiteral("jdoe"), QStringLiteral("--includes")} + repo,
         0, ""},
    };
    for (const Case& c : cases) {
        // Removes the picture of the case before; otherwise a run that failed could seem to have
        // written one.
        QFile::remove(png);
        QString out, err;
        QTextStream o(&out), e(&err);
        // Runs the whole program in this process, with its output going to strings and its boxes
        // to the scripted prompter.
        const int rc = editorapp::runEditorProgram(c.args, o, e, &prompter);
        o.flush();
        e.flush();
        EXPECT_EQ(rc, c.rc) << c.name << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromLatin1(c.error))) << c.name << ": " << err.toStdString();
        // The picture must exist exactly when the run succeeded, so a refused user or profile must
        // leave no file behind.
        EXPECT_EQ(QFileInfo::exists(png), c.rc == 0) << c.name;
    }
}

// TEST_P only defines a pattern; the tests run through this instantiation, which supplies their
// repository parameters.
QORX_INSTANTIATE_REPOSITORY_TEST(BrowserProgramTest);

} // namespace
