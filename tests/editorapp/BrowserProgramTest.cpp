// The browser window of qorx-editor on the fixture repository: the records it builds, the events
// it answers, the editor it opens, and the program run that pictures it.

#include "BrowserRecords.h"
#include "BrowserWindow.h"
#include "EditorProgram.h"
#include "EditorSession.h"
#include "MappingEditorWindow.h"
#include "QorxError.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"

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

// Readable failure output.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace qorx;
using test::fixture::insertRow;

namespace {

const QString kSaved = QStringLiteral("12/14/2026 9:00:00 AM");

class BrowserProgramTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        test::RepositoryTest::SetUp();
        if (IsSkipped())
            return;
        test::fixture::buildRepositoryFixture(connection());
    }
    // Rows of the standard profile 1, the customer profile's parent: one object the customer
    // profile has too, one of its own, and a function both have.
    void addParentRows()
    {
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
        QStringList args{QStringLiteral("--user"), QString::fromLatin1(user), QStringLiteral("--profile"),
                         QString::number(profile), QStringLiteral("--repo"), repoString()};
        return editorapp::openSession(args);
    }
    std::unique_ptr<editorapp::BrowserWindow> window(bool includes = false)
    {
        auto w = std::make_unique<editorapp::BrowserWindow>(session(), includes, prompter, errors);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    QString takeErrors()
    {
        errors.flush();
        const QString e = errorText;
        errorText.clear();
        return e;
    }
    static QString screenshot(const char* name)
    {
        QDir().mkpath(QStringLiteral(QORX_SCREENSHOT_DIR));
        return QStringLiteral(QORX_SCREENSHOT_DIR) + QLatin1Char('/') + QString::fromLatin1(name);
    }

    test::TempDir temp;
    test::ScriptedPrompter prompter;
    QString errorText;
    QTextStream errors{&errorText};
};

TEST_P(BrowserProgramTest, RecordsCarryEveryFieldOfTheProfilesObjectsAndFunctions)
{
    editorapp::BrowserRecords records(connection(), 2);
    const QString date = kSaved;
    EXPECT_EQ(records.objects(false).split(QLatin1Char('^')),
              (QStringList{QStringLiteral("M|2|B61A|01|CUS1|tc|ibd|001|admin|") + date + QStringLiteral("|Y||0|"),
                           QStringLiteral("M|2|B61A|01|CUS1|td|sls|400|admin|") + date +
                               QStringLiteral("|Y|tdsls400,tdsls401|1|"),
                           QStringLiteral("M|2|B61A|01|CUS1|td|sls|401|admin|") + date + QStringLiteral("|N||1|tdsls400")}));
    EXPECT_EQ(records.functions(false),
              QStringLiteral("2|B61A|01|CUS1|calc.price|Price calculation|admin|") + date + QStringLiteral("||M|N"));
    const editorapp::BrowserSettings s = records.settings();
    EXPECT_EQ(s.scm, QStringLiteral("Y"));
    EXPECT_EQ(s.owner, QStringLiteral("admin"));
    EXPECT_EQ(s.profileType, 1);
    EXPECT_EQ(editorapp::BrowserRecords(connection(), 3).settings().profileType, 2) << "a legacy source application";
    EXPECT_THROW(editorapp::BrowserRecords(connection(), 77).settings(), QorxError);
}

TEST_P(BrowserProgramTest, AllListsTheParentsAndLatestOnlyTheNearestRowOfEachObject)
{
    addParentRows();
    editorapp::BrowserRecords records(connection(), 2);
    auto codes = [](const QString& recordSet, int first) {
        QStringList c;
        for (const QString& r : recordSet.split(QLatin1Char('^'))) {
            const QStringList f = r.split(QLatin1Char('|'));
            c << f[first] + QLatin1Char(':') + f.mid(first + 1, first == 1 ? 6 : 4).join(QString());
        }
        return c;
    };
    EXPECT_EQ(codes(records.objects(false), 1),
              (QStringList{QStringLiteral("2:B61A01CUS1tcibd001"), QStringLiteral("2:B61A01CUS1tdsls400"),
                           QStringLiteral("2:B61A01CUS1tdsls401"), QStringLiteral("1:B61A01STNDtcibd001"),
                           QStringLiteral("1:B61A01STNDtdsls410")}));
    EXPECT_EQ(codes(records.objects(true), 1),
              (QStringList{QStringLiteral("2:B61A01CUS1tcibd001"), QStringLiteral("2:B61A01CUS1tdsls400"),
                           QStringLiteral("2:B61A01CUS1tdsls401"), QStringLiteral("1:B61A01STNDtdsls410")}));
    EXPECT_EQ(records.functions(false).count(QLatin1Char('^')), 1);
    EXPECT_EQ(records.functions(true).count(QLatin1Char('^')), 0);
}

TEST_P(BrowserProgramTest, CheckedOutRowShowsItsHolderUnderRevisionControlOnly)
{
    connection().exec(QStringLiteral("update zqmap120 set logn = ? where mprf = ? and tflno = ?"),
                      {QStringLiteral("jdoe"), 2, QStringLiteral("001")});
    EXPECT_TRUE(editorapp::BrowserRecords(connection(), 2).objects(false).startsWith(
        QStringLiteral("C|2|B61A|01|CUS1|tc|ibd|001|jdoe|")));
    connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"), {QStringLiteral("N"), 2});
    EXPECT_TRUE(editorapp::BrowserRecords(connection(), 2).objects(false).startsWith(
        QStringLiteral("M|2|B61A|01|CUS1|tc|ibd|001|admin|")));
}

TEST_P(BrowserProgramTest, SeparatorsInsideAValueDoNotShiftTheFields)
{
    connection().exec(QStringLiteral("update zqlib100 set dsca = ? where fnam = ?"),
                      {QStringLiteral("price|net^gross"), QStringLiteral("calc.price")});
    const QStringList fields = editorapp::BrowserRecords(connection(), 2).functions(false).split(QLatin1Char('|'));
    ASSERT_EQ(fields.size(), 11);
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
    EXPECT_EQ(rows[1].columns[0], QStringLiteral("M-Maintained"));
    EXPECT_EQ(rows[1].columns[1], QStringLiteral("tdsls400"));
    EXPECT_EQ(rows[2].columns[0], QStringLiteral("M-Maintained"));
    EXPECT_EQ(rows[2].columns[1], QStringLiteral("tdsls401"));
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
        w->tabs()->setCurrentWidget(c);
        QApplication::processEvents();
        const controls::TwipsScale scale = controls::TwipsScale::of(c);
        const browsers::BrowserGeometry g = browsers::layoutBrowser(c->presenter().definition(),
                                                                    scale.toTwipsX(c->width()), scale.toTwipsY(c->height()));
        QWidget* list = c->findChild<QWidget*>(QStringLiteral("LstMapObject"));
        EXPECT_EQ(list->geometry(), scale.toPixels(g.list));
        EXPECT_EQ(list->width(), c->width());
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
    ASSERT_EQ(w->editors().size(), 1);
    editorapp::MappingEditorWindow* editor = w->editors().first();
    EXPECT_EQ(editor->control()->targetTable(), QStringLiteral("tcibd001"));
    EXPECT_FALSE(editor->control()->edit());
    EXPECT_FALSE(editor->saveAction()->isEnabled());

    // Without it, in the working profile, for editing; a save refreshes the list.
    connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"), {QStringLiteral("N"), 2});
    objects->setScm(QStringLiteral("N"));
    objects->SearchMappingObject(QStringLiteral("tcibd001"), {}, {}, {}, 0);
    objects->findChild<QAction*>(QStringLiteral("ToolBarImage:Open"))->trigger();
    ASSERT_EQ(w->editors().size(), 2);
    editorapp::MappingEditorWindow* edit = w->editors().last();
    EXPECT_TRUE(edit->control()->edit());
    ASSERT_TRUE(edit->save()) << takeErrors().toStdString();
    EXPECT_EQ(objects->selectedMappingObject(), QStringLiteral("tcibd001"));
    edit->close();
    QApplication::processEvents();
    EXPECT_EQ(w->editors().size(), 1);
}

TEST_P(BrowserProgramTest, CommandsOfOtherSubsystemsAreReportedAsNotAvailable)
{
    auto w = window(true);
    EXPECT_EQ(w->tabs()->currentIndex(), 1);
    w->objects()->SearchMappingObject(QStringLiteral("tdsls401"), {}, {}, {}, 0);
    w->objects()->findChild<QAction*>(QStringLiteral("ToolBarImage:Check Out"))->trigger();
    EXPECT_EQ(takeErrors(), QStringLiteral("event CheckOutMappingObject 2 B61A 01 CUS1 tdsls401\n"));
    EXPECT_EQ(w->statusBar()->currentMessage(), QStringLiteral("CheckOutMappingObject: not available yet"));
    w->functions()->findChild<QAction*>(QStringLiteral("ToolBarImage:New"))->trigger();
    EXPECT_EQ(takeErrors(), QStringLiteral("event NewInclude 2 B61A 01 CUS1 calc.price\n"));
    w->functions()->presenter().doubleClicked();
    EXPECT_EQ(takeErrors(), QStringLiteral("event ViewMappingObject 2 B61A 01 CUS1 calc.price\n"));
    EXPECT_TRUE(w->editors().isEmpty()) << "a function is not opened in the mapping editor";
}

TEST_P(BrowserProgramTest, ViewButtonsRefillWithAllOrTheLatestRows)
{
    addParentRows();
    auto w = window();
    browsers::ShowMapObjectCtl* objects = w->objects();
    EXPECT_EQ(objects->presenter().rows().size(), 5u);
    objects->SearchMappingObject(QStringLiteral("tdsls410"), {}, {}, {}, 0);
    objects->findChild<QAction*>(QStringLiteral("ToolBarImage:Only Latest Mapping Objects"))->trigger();
    EXPECT_EQ(objects->presenter().rows().size(), 4u);
    EXPECT_EQ(objects->showAll(), 1);
    EXPECT_EQ(objects->selectedMappingObject(), QStringLiteral("tdsls410")) << "the selected row stays selected";
    EXPECT_TRUE(objects->findChild<QAction*>(QStringLiteral("ToolBarImage:Only Latest Mapping Objects"))->isChecked());
    objects->findChild<QAction*>(QStringLiteral("ToolBarMenu:View:All Map Objects"))->trigger();
    EXPECT_EQ(objects->presenter().rows().size(), 5u);
    w->functions()->findChild<QAction*>(QStringLiteral("ToolBarImage:Latest Includes"))->trigger();
    EXPECT_EQ(w->functions()->presenter().rows().size(), 1u);
    EXPECT_TRUE(takeErrors().isEmpty());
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
    const QStringList repo{QStringLiteral("--repo"), repoString(), QStringLiteral("--screenshot"), png};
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
        QFile::remove(png);
        QString out, err;
        QTextStream o(&out), e(&err);
        const int rc = editorapp::runEditorProgram(c.args, o, e, &prompter);
        o.flush();
        e.flush();
        EXPECT_EQ(rc, c.rc) << c.name << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromLatin1(c.error))) << c.name << ": " << err.toStdString();
        EXPECT_EQ(QFileInfo::exists(png), c.rc == 0) << c.name;
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(BrowserProgramTest);

} // namespace
