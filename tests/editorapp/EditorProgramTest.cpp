/*
 * Drives the mapping editor against a repository that is seeded afresh for a test, then checks
 * window geometry, stored rows, exit codes, messages and pictures. Some tests build the editor
 * window in-process and click its widgets, some call the program's entry function with an argument
 * list, and some start the built binary as a child process. The in-process routes share one
 * scripted prompter, so an answer has to be queued before the click, close or run that asks for
 * it. Results are read back over the fixture's own connection, independent of what the editor
 * shows.
 */
#include "EditorLayout.h"
#include "EditorProgram.h"
#include "EditorSession.h"
#include "MappingEditorWindow.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"
#include "ctlMappingControl.h"

#include "ComponentRegistry.h"
#include "HostRun.h"
#include "RepositoryFixture.h"
#include "StatementFaults.h"
#include "TestRepository.h"
#include "Twips.h"
#include "db/Varbinary.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTabWidget>
#include <QTest>

#include <functional>

using namespace qorx;
using controls::PromptIcon;

namespace {

// What one in-process run leaves behind: its exit code and the text it wrote to its output and
// error streams.
struct ProgramRun
{
    int rc;
    QString out;
    QString err;
};

// Seeds the repository and supplies the argument lists, the in-process run and the ready-made
// window that the tests share. A window is given the prompter and the error stream of this object,
// so it must not outlive the test body that holds it.
class EditorProgramTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        test::RepositoryTest::SetUp();
        // A skip raised in the base SetUp only returns from that function. Without this check the
        // seeding below would go on to use the connection of a skipped test.
        if (IsSkipped())
            return;
        test::fixture::buildRepositoryFixture(connection());
        // Profile 2 starts with scme at N. The check-out case further down switches it to Y to get
        // its refusal.
        connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"), {QStringLiteral("N"), 2});
    }
    // Builds flag and value pairs whose positions matter: window() drops the first two entries to
    // lose the object, and other tests overwrite index 3, the profile number. Extra arguments are
    // therefore appended at the end, never put in front.
    QStringList target(const char* object, const char* user = "admin") const
    {
        return {QStringLiteral("--object"), QString::fromLatin1(object), QStringLiteral("--profile"), QStringLiteral("2"),
                QStringLiteral("--user"),   QString::fromLatin1(user),   QStringLiteral("--repo"),    repoString()};
    }
    // Runs the program inside the test process with the fixture's prompter, so expectations set
    // beforehand answer its messages. Both streams are flushed before their strings are copied
    // into the result.
    ProgramRun run(const QStringList& args)
    {
        QString out, err;
        QTextStream o(&out), e(&err);
        const int rc = editorapp::runEditorProgram(args, o, e, &prompter);
        o.flush();
        e.flush();
        return {rc, out, err};
    }
    // The window the program opens, on the object read as the program reads it.
    std::unique_ptr<editorapp::MappingEditorWindow> window(const char* object)
    {
        QStringList args = target(object);
        // The first removal takes out the --object flag, which moves the object name to index 0
        // for the second. What is left for openSession is the profile, user and repository.
        args.removeAt(0);
        args.removeAt(0);
        editorapp::EditorSession session = editorapp::openSession(args);
        // The reader is created by its registered name and driven through late-bound properties.
        // Connection, profile, name, user and edit mode have to be set before GetMOXML, and the
        // document is then picked up from MOXML.
        auto reader = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.MappingObject"));
        late::setProperty(reader.get(), QStringLiteral("ConnectionString"), session.repo);
        late::setProperty(reader.get(), QStringLiteral("MOProfile"), 2);
        late::setProperty(reader.get(), QStringLiteral("MOName"), QString::fromLatin1(object));
        late::setProperty(reader.get(), QStringLiteral("User"), session.user);
        late::setProperty(reader.get(), QStringLiteral("MOEditMode"), 1);
        // A non-fatal check, because the fatal ASSERT macros need a function returning void. After
        // a failure the window is still built, from whatever MOXML holds.
        EXPECT_TRUE(late::call(reader.get(), QStringLiteral("GetMOXML")).toBool());
        auto w = std::make_unique<editorapp::MappingEditorWindow>(
            session, QString::fromLatin1(object), late::property(reader.get(), QStringLiteral("MOXML")).toString(), false,
            prompter, errors);
        w->show();
        // Waits until the window is really on screen, so callers can measure, click and grab it
        // straight away.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Returns a path in the directory fixed at build time, creating it first if needed; mkpath
    // also succeeds when it already exists. These pictures go there rather than into the test's
    // temporary directory.
    static QString screenshot(const char* name)
    {
        QDir().mkpath(QStringLiteral(QORX_SCREENSHOT_DIR));
        return QStringLiteral(QORX_SCREENSHOT_DIR) + QLatin1Char('/') + QString::fromLatin1(name);
    }

    test::TempDir temp;
    test::ScriptedPrompter prompter;
    // Must stay declared before the stream below, which writes into this string by pointer.
    // Members are destroyed in reverse order, so the stream goes first.
    QString errorText;
    QTextStream errors{&errorText};
};

// Each child stands where the layout puts it for the control's size and page.
void expectLayout(mapeditor::ctlMappingControl* control, int page, const QStringList& names)
{
    // The layout works in twips and the widgets in pixels. The control's current size is converted
    // to twips, laid out, and each rectangle converted back, so the expectation follows the actual
    // window size instead of fixed pixel numbers.
    const controls::TwipsScale scale = controls::TwipsScale::of(control);
    const mapeditor::EditorGeometry g = mapeditor::layoutEditor(
        mapeditor::initialGeometry(), scale.toTwipsX(control->width()), scale.toTwipsY(control->height()), page);
    for (const QString& name : names) {
        QWidget* w = control->findChild<QWidget*>(name);
        // Ends this helper at the first missing child, before the null pointer is used. The
        // calling test still carries on after it.
        ASSERT_NE(w, nullptr) << name.toStdString();
        EXPECT_EQ(w->geometry(), scale.toPixels(g.at(name))) << name.toStdString();
    }
}

// Checks the condition page on one object and the rules page on another, and saves a picture of
// each.
TEST_P(EditorProgramTest, BothPagesStandAsLaidOutAndArePictured)
{
    auto items = window("tcibd001");
    mapeditor::ctlMappingControl* control = items->control();
    expectLayout(control, 0,
                 {QStringLiteral("txtPreCondition"), QStringLiteral("txtMainQuery"), QStringLiteral("PicPreResize"),
                  QStringLiteral("CmdBuildPre"), QStringLiteral("CmdPreEditor"), QStringLiteral("CmdPreDoc"),
                  QStringLiteral("lstSourceTables"), QStringLiteral("lstMigrateSource"), QStringLiteral("CmdFunction")});
    EXPECT_TRUE(items->grab().save(screenshot("editor-condition.png")));

    auto orders = window("tdsls400");
    // A second object supplies the rules page. The tab is switched before measuring, because page
    // 1 of the layout is compared with the children as they stand at that moment.
    orders->control()->findChild<QTabWidget*>(QStringLiteral("MainTab"))->setCurrentIndex(1);
    expectLayout(orders->control(), 1,
                 {QStringLiteral("lstTargetFields"), QStringLiteral("lstSourceFields"), QStringLiteral("Details"),
                  QStringLiteral("CmbDump"), QStringLiteral("CmdGuess")});
    QWidget* grid = orders->control()->findChild<QWidget*>(QStringLiteral("RulesGrid"));
    // The grid has a fixed height of 2300 twips. With 1440 twips to the inch, a 96 dpi screen has
    // 15 to the pixel, which makes it about 153 pixels high.
    EXPECT_EQ(grid->height(), controls::TwipsScale::of(grid).toPixelsY(2300));
    // isVisible is true only when the ancestors are shown as well, so this check belongs after the
    // tab switch.
    EXPECT_TRUE(orders->control()->findChild<QWidget*>(QStringLiteral("CmdChange"))->isVisible());
    EXPECT_TRUE(orders->grab().save(screenshot("editor-rules.png")));
}

// Follows an edit from the input box through save() to the row in the repository.
TEST_P(EditorProgramTest, SavedEditReachesTheRepository)
{
    auto w = window("tcibd001");
    const QString query = QStringLiteral("select tcibd001.*\r\nfrom tcibd001\r\nselectdo\r\n\ti = i + 2\r\nendselect");
    // Queued before the click, since the button asks for the text while the click is still being
    // handled.
    prompter.expectInput(QStringLiteral("Main query")).answer(query);
    QTest::mouseClick(w->control()->findChild<QWidget*>(QStringLiteral("cmdBuildMQ")), Qt::LeftButton);
    ASSERT_TRUE(w->save()) << errorText.toStdString();
    // The query is stored in parts. Of the five lines typed in, the row with icod D holds just the
    // one between selectdo and endselect, with its leading tab and without a line end.
    EXPECT_EQ(connection()
                  .scalar(QStringLiteral("select qury from zqmap130 where mprf = ? and tcpac = ? and icod = ?"),
                          {2, QStringLiteral("tc"), QStringLiteral("D")})
                  .toString(),
              QStringLiteral("\ti = i + 2"));
}

// A statement rule written with bare line feeds (what qorx mo save stores from a document written
// by hand), or with carriage returns alone, stays a statement rule through an unchanged save in the
// editor: qorx recode then adds its lookup line after the statement instead of passing the whole
// statement to the lookup as a value.
TEST_P(EditorProgramTest, AStatementRuleOfAnyLineEndsStaysOneThroughASaveAndARecode)
{
    const struct
    {
        const char* name;
        const char* lineEnd;
    } cases[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString end = QString::fromLatin1(c.lineEnd);
        const QString rule = QStringLiteral("if tcibd001.dsca = \"\" then") + end +
                             QStringLiteral("  var.tcibd001.dsca = \"-\"") + end + QStringLiteral("endif");
        // Values for the four placeholders of the condition below, in the same order. The update
        // puts the rule text in front of them, because its own placeholder comes first in the
        // statement.
        const QVariantList field = {2, QStringLiteral("CUS1"), QStringLiteral("001"), QStringLiteral("dsca")};
        const QString where =
            QStringLiteral(" where mprf = ? and cust = ? and tflno = ? and fdnm = ? and dnum = 1");
        connection().exec(QStringLiteral("update zqmap140 set mrul = ?, type = 1") + where,
                          QVariantList{rule} + field);
        // Opened after the update, so the editor loads the rule with this case's line ends.
        // Switching to the rules page and saving is all that happens to it; nothing is typed.
        auto w = window("tcibd001");
        w->control()->findChild<QTabWidget*>(QStringLiteral("MainTab"))->setCurrentIndex(1);
        ASSERT_TRUE(w->save()) << errorText.toStdString();
        // The window is destroyed before recode works on the same rule.
        w.reset();
        // Type 1 marks a statement rule, as set by the update above.
        EXPECT_EQ(connection().scalar(QStringLiteral("select type from zqmap140") + where, field).toInt(), 1);

        const test::HostRun recode =
            test::runQorx({QStringLiteral("recode"), QStringLiteral("--repo"), repoString(),
                           QStringLiteral("--profile"), QStringLiteral("2"), QStringLiteral("--code"),
                           QStringLiteral("KITM"), QStringLiteral("--domains"), QStringLiteral("tcdsca"),
                           QStringLiteral("--user"), QStringLiteral("admin"), QStringLiteral("--apply")});
        ASSERT_EQ(recode.rc, 0) << recode.err.toStdString();
        // The editor writes a line feed as CR LF.
        QString saved = rule;
        // Going through bare line feeds first keeps an existing CR LF from becoming CR CR LF. LF
        // turns into CR LF, CR LF turns into LF and back again, and a lone CR matches neither
        // step, so that rule is expected unchanged.
        saved.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        EXPECT_EQ(connection().scalar(QStringLiteral("select mrul from zqmap140") + where, field).toString(),
                  saved +
                      QStringLiteral("\r\nvar.tcibd001.dsca = GetCode(\"KITM\" , var.tcibd001.dsca,30 )"));
    }
}

// The condition page knows only 8-character source codes after "migrate": an object of a profile
// whose source is legacy would lose its main queries on an unchanged save. It is not opened, and
// its rows stay as they are.
TEST_P(EditorProgramTest, AnObjectOfALegacySourceProfileIsNotOpenedAndKeepsItsMainQueries)
{
    test::fixture::addLegacyProfile(connection());
    const int profile = test::fixture::LegacyConversionProfile;
    connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"),
                      {QStringLiteral("N"), profile});
    // Both values are bound through the varbinary helpers, the number with fromInt and the user
    // name with fromText, unlike the plain values given to zqmap100 above.
    connection().exec(QStringLiteral("update zqusr100 set defa = ? where usrn = ?"),
                      {db::varbinary::fromInt(profile), db::varbinary::fromText(QStringLiteral("admin"))});
    // A snapshot of the rows of four mapping tables, taken after the setup updates so that the
    // comparison at the end sees only what the run did.
    const QStringList before =
        test::tableRows(connection(), {"zqmap120", "zqmap130", "zqmap140", "zqmap160"});
    const QString png = temp.file(QStringLiteral("x.png"));
    QStringList args = target("tcibd001") + QStringList{QStringLiteral("--screenshot"), png};
    // Index 3 is the profile value in the list from target(); the appended screenshot arguments do
    // not shift it. The message expected below spells the profile as 4, so it depends on the value
    // of the fixture's constant.
    args[3] = QString::number(profile);
    const ProgramRun r = run(args);
    EXPECT_EQ(r.rc, 1) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("tcibd001 of profile 4 reads legacy tables and files")))
        << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(png));
    EXPECT_EQ(test::tableRows(connection(), {"zqmap120", "zqmap130", "zqmap140", "zqmap160"}), before);
}

// Goes through the ways of closing: with no edit, with each of the three answers to the question,
// and with the edit already saved.
TEST_P(EditorProgramTest, ClosingWithUnsavedEditsAsksFirst)
{
    const QString query = QStringLiteral("select tcibd001.*\r\nfrom tcibd001\r\nselectdo\r\n\ti = i + 3\r\nendselect");
    const QString storedSql = QStringLiteral("select qury from zqmap130 where mprf = ? and tcpac = ? and icod = ?");
    const QVariantList key{2, QStringLiteral("tc"), QStringLiteral("D")};
    // The text as seeded, used both to reset the row between cases and as the expected value where
    // nothing may be stored.
    const QString before = connection().scalar(storedSql, key).toString();
    // Loading tidies the document; that alone is no edit.
    for (const char* object : {"tcibd001", "tdsls400"})
        EXPECT_FALSE(window(object)->hasUnsavedEdits()) << object;
    // One way of closing. The last two fields are the expected outcome: whether close() succeeds,
    // and whether the repository then holds the new text.
    struct Case
    {
        const char* name;
        bool edit;
        bool saveFirst;
        std::optional<controls::PromptAnswer> answer; // none: no question expected
        bool closes;
        bool stored;
    };
    const Case cases[] = {
        {"untouched", false, false, std::nullopt, true, false},
        {"edited, cancelled", true, false, controls::PromptAnswer::Cancel, false, false},
        {"edited, not saved", true, false, controls::PromptAnswer::No, true, false},
        {"edited, saved on closing", true, false, controls::PromptAnswer::Yes, true, true},
        {"edited and saved before", true, true, std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the seeded text back, since a case that saves leaves its query behind. Otherwise
        // the last case would type in what the case before it had already stored, and its edit
        // would change nothing.
        connection().exec(QStringLiteral("update zqmap130 set qury = ? where mprf = ? and tcpac = ? and icod = ?"),
                          {before, 2, QStringLiteral("tc"), QStringLiteral("D")});
        auto w = window("tcibd001");
        if (c.edit) {
            prompter.expectInput(QStringLiteral("Main query")).answer(query);
            QTest::mouseClick(w->control()->findChild<QWidget*>(QStringLiteral("cmdBuildMQ")), Qt::LeftButton);
        }
        if (c.saveFirst) {
            ASSERT_TRUE(w->save()) << errorText.toStdString();
        }
        // The question is expected only in the cases that have an answer. The untouched window and
        // the one saved beforehand must close without asking.
        if (c.answer)
            prompter.expect(controls::PromptIcon::Question, QStringLiteral("Save the changes to tcibd001 before closing?"))
                .title(QStringLiteral("Close"))
                .buttons(controls::PromptButtons::YesNoCancel)
                .answer(*c.answer);
        // close() returns false when the window refuses the close event, as after Cancel, and the
        // window then has to be visible still.
        EXPECT_EQ(w->close(), c.closes);
        EXPECT_EQ(w->isVisible(), !c.closes);
        EXPECT_EQ(connection().scalar(storedSql, key).toString(), c.stored ? QStringLiteral("\ti = i + 3") : before);
    }
}

// The click on CmdFunction returns with the box still open, so the test can look at the save
// action before it presses CmdCancel. Save must be available again afterwards.
TEST_P(EditorProgramTest, SaveIsGreyedWhileAFunctionsOrVariablesBoxIsOpen)
{
    auto w = window("tcibd001");
    QTest::mouseClick(w->control()->findChild<QWidget*>(QStringLiteral("CmdFunction")), Qt::LeftButton);
    EXPECT_FALSE(w->saveAction()->isEnabled());
    QTest::mouseClick(w->control()->findChild<QWidget*>(QStringLiteral("CmdCancel")), Qt::LeftButton);
    EXPECT_TRUE(w->saveAction()->isEnabled());
}

// With a screenshot file named, the run ends by itself instead of waiting for a user, and returns
// 0.
TEST_P(EditorProgramTest, ScreenshotRunWritesThePicture)
{
    const QString png = temp.file(QStringLiteral("x.png"));
    const ProgramRun r = run(target("tcibd001") + QStringList{QStringLiteral("--page"), QStringLiteral("rules"),
                                                       QStringLiteral("--screenshot"), png});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // The size of a missing file is reported as 0, so this covers both existence and content.
    EXPECT_GT(QFileInfo(png).size(), 0);
}

// Two kinds of failure are told apart by exit code: 1 where the object, user or profile is
// refused, 2 where the command line itself is wrong.
TEST_P(EditorProgramTest, WrongObjectUserOrProfileExitsOneAndWritesNothing)
{
    const QString png = temp.file(QStringLiteral("x.png"));
    const QStringList shot{QStringLiteral("--screenshot"), png};
    struct Case
    {
        const char* name;
        QStringList args;
        int rc;
        const char* error;
    };
    QStringList otherProfile = target("tcibd001");
    // Replaces the value after --profile and leaves the rest of the list as it was.
    otherProfile[3] = QStringLiteral("77");
    const Case cases[] = {
        {"unknown object", target("tcxxx999") + shot, 1,
         "profile 2 has no mapping object tcxxx999 and the dictionary no such target table"},
        {"unknown user", target("tcibd001", "nobody") + shot, 1, "the user nobody does not exist"},
        {"unknown profile", otherProfile + shot, 1, ""},
        {"legacy object", target("CUSTOMER1") + shot, 1, "not legacy ones"},
        {"no user", QStringList{QStringLiteral("--profile"), QStringLiteral("2")}, 2, "--user is required"},
        {"bad page", target("tcibd001") + QStringList{QStringLiteral("--page"), QStringLiteral("x")}, 2,
         "--page"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.name << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.error))) << c.name << ": " << r.err.toStdString();
        // The cases share one path and none of them may create it, so a picture left by an earlier
        // case would also show up here.
        EXPECT_FALSE(QFileInfo::exists(png)) << c.name;
    }
}

// An object opens whatever the dictionary knows of its table; one its user could not save opens
// for viewing, and the program says why before anything is typed.
TEST_P(EditorProgramTest, ObjectOnTheCommandLineOpensForViewingWhereASaveWouldBeRefused)
{
    const QString png = temp.file(QStringLiteral("x.png"));
    const QStringList shot{QStringLiteral("--screenshot"), png};
    // The placeholders are, in order, vers, tflno, stat, lusr and logn. Package, module and number
    // make up the object name, so tc, ibd and 020 give tcibd020.
    const QString header = QStringLiteral("insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, "
                                          "tflno, prtx, stat, lusr, ldat, vari, stbl, comt, "
                                          "txtn, isms, logn) values (2, ?, '01', 'CUS1', 'tc', 'ibd', ?, "
                                          "'migrate tcibd001', ?, ?, '', '', 'tcibd001', '', "
                                          "null, 0, ?)");
    // One start of the program. The before function changes the repository first, and the reason
    // is the notice the user must get.
    struct Case
    {
        const char* name;
        std::function<void()> before;
        QStringList args;
        const char* reason; // none: opened as asked
    };
    // The order matters, because the cases share one repository and nothing is reset between them.
    // The last case runs on the object that the one before it left checked out by jdoe, and shows
    // that asking for --view brings no notice.
    const Case cases[] = {
        {"no dictionary fields of the target table",
         [&] {
             connection().exec(header, {QStringLiteral("B61A"), QStringLiteral("020"), QStringLiteral("M"),
                                        QStringLiteral("admin"), QString()});
         },
         target("tcibd020") + shot, nullptr},
        {"another working profile", [] {}, target("tcibd001", "jdoe") + shot,
         "Profile 2 is not your working profile (1): tcibd001 opens for viewing only."},
        {"checked out by another user",
         [&] {
             // Sets up the check-out in three steps: scme goes to Y, the existing rows of number
             // 001 get jdoe as logn, and a further row is added under DEV1 with status C and the
             // same user.
             connection().exec(QStringLiteral("update zqmap100 set scme = 'Y' where mprf = 2"));
             connection().exec(
                 QStringLiteral("update zqmap120 set logn = 'jdoe' where mprf = 2 and tflno = '001'"));
             connection().exec(header, {QStringLiteral("DEV1"), QStringLiteral("001"), QStringLiteral("C"),
                                        QStringLiteral("jdoe"), QStringLiteral("jdoe")});
         },
         target("tcibd001") + shot,
         "tcibd001 is checked out by jdoe: it opens for viewing only, and only that user can save it."},
        {"viewing asked for", [] {}, target("tcibd001") + shot + QStringList{QStringLiteral("--view")},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        if (c.reason)
            prompter.expect(PromptIcon::Information, QString::fromLatin1(c.reason));
        // Removes the picture of the previous case, which would otherwise satisfy the existence
        // check below.
        QFile::remove(png);
        const ProgramRun r = run(c.args);
        // Opening for viewing is no failure: the run returns 0 and writes its picture with or
        // without a notice.
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(png));
        // Checked in each round, while the case name is still in the trace, so that a notice that
        // did not come is reported under its own case.
        prompter.verify();
    }
}

// Starts the built binary instead of calling its entry function, which also covers its own
// start-up. The child inherits the environment with just the platform plugin replaced, so it needs
// no display.
TEST_P(EditorProgramTest, ProgramRunsOffscreen)
{
    const QString png = temp.file(QStringLiteral("x.png"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QORX_EDITOR_BINARY), target("tcibd001") + QStringList{QStringLiteral("--page"), QStringLiteral("rules"),
                                                                               QStringLiteral("--screenshot"), png});
    // False after 60 seconds without an end, and also when the binary could not be started; the
    // exit code is read only once the process is done.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_GT(QFileInfo(png).size(), 0);
    QProcess help;
    // The environment belongs to a single QProcess, so the second one has to be given it again.
    help.setProcessEnvironment(env);
    help.start(QStringLiteral(QORX_EDITOR_BINARY), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(60000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().contains("--screenshot FILE"));
}

// On a screen smaller than the window's designed size the program's window opens no larger than
// the screen (its picture is the window without its frame).
TEST_P(EditorProgramTest, TheWindowFitsAScreenSmallerThanItsDesign)
{
    const QString png = temp.file(QStringLiteral("small.png"));
    const QString config = temp.file(QStringLiteral("screen.json"));
    const QSize screen(640, 480);
    {
        // The file object lives in its own block, so it is closed and its content written out
        // before the child process reads it.
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each arg() fills the lowest-numbered placeholder left, so the width goes to %1 and the
        // height to %2. This describes a single screen of 640 by 480.
        f.write(QStringLiteral(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": %1, "height": %2,)"
                               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                    .arg(screen.width())
                    .arg(screen.height())
                    .toUtf8());
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen plugin takes its screens from the file named after configfile=, which gives
    // the child a small screen whatever machine the test runs on.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QORX_EDITOR_BINARY),
            target("tdsls400") + QStringList{QStringLiteral("--screenshot"), png});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage picture(png);
    // A picture that is missing or unreadable loads as a null image of size 0 by 0, which would
    // pass both comparisons below.
    ASSERT_FALSE(picture.isNull());
    // The configured device pixel ratio is 1, so the picture's pixels compare directly with the
    // screen size.
    EXPECT_LE(picture.width(), screen.width());
    EXPECT_LE(picture.height(), screen.height());
}

// The TEST_P bodies above are only patterns; without an instantiation that supplies parameters
// none of them would run.
QORX_INSTANTIATE_REPOSITORY_TEST(EditorProgramTest);

} // namespace
