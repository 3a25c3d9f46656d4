// The browser window edits only in the user's working profile: a profile named by --profile that
// is not the user's working profile lists its objects for viewing.

#include "BrowserWindow.h"
#include "EditorSession.h"
#include "MappingEditorWindow.h"
#include "ScriptedPrompter.h"

#include "RepositoryFixture.h"
#include "ShowMapObjectCtl.h"
#include "TestRepository.h"
#include "ctlMappingControl.h"

#include <QAction>
#include <QTest>
#include <QTreeWidget>

using namespace qorx;

namespace {

// Profile 2 runs without revision control in these tests, so whether an object opens for editing
// depends on who the user is. Both users open the same profile by --profile, and only their
// working profile differs.
class BrowserProfilesTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        test::RepositoryTest::SetUp();
        if (IsSkipped())
            return;
        test::fixture::buildRepositoryFixture(connection());
        // A maintained object opens for reading while revision control is on, so with it left on
        // the admin case could not open for editing.
        connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"),
                          {QStringLiteral("N"), 2});
    }
    std::unique_ptr<editorapp::BrowserWindow> window(const char* user)
    {
        QStringList args{QStringLiteral("--user"), QString::fromLatin1(user), QStringLiteral("--profile"),
                         QStringLiteral("2"),      QStringLiteral("--repo"),  repoString()};
        auto w =
            std::make_unique<editorapp::BrowserWindow>(editorapp::openSession(args), false, prompter, errors);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    test::ScriptedPrompter prompter;
    QString errorText;
    // The stream writes into errorText, so errorText has to stay declared before it.
    QTextStream errors{&errorText};
};

TEST_P(BrowserProfilesTest, ObjectsOfAnotherProfileThanTheUsersWorkingProfileOpenForViewing)
{
    struct Case
    {
        const char* user; // admin works in profile 2, jdoe in profile 1
        bool edits;
    };
    for (const Case& c : {Case{"admin", true}, Case{"jdoe", false}}) {
        SCOPED_TRACE(c.user);
        auto w = window(c.user);
        browsers::ShowMapObjectCtl* objects = w->objects();
        ASSERT_TRUE(objects->SearchMappingObject(QStringLiteral("tcibd001"), {}, {}, {}, 0));
        EXPECT_EQ(objects->findChild<QAction*>(QStringLiteral("ToolBarImage:Open"))->isEnabled(), c.edits);
        EXPECT_TRUE(objects->findChild<QAction*>(QStringLiteral("ToolBarImage:Open Read Only"))->isEnabled());
        auto* list = objects->findChild<QTreeWidget*>(QStringLiteral("LstMapObject"));
        // SearchMappingObject has made the row current. visualItemRect answers in viewport
        // coordinates, so the click must go to the viewport and not to the tree widget itself.
        const QRect row = list->visualItemRect(list->currentItem());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        // The double click opens an editor for jdoe as well; what differs is that it neither edits
        // nor saves.
        ASSERT_EQ(w->editors().size(), 1) << errorText.toStdString();
        editorapp::MappingEditorWindow* editor = w->editors().first();
        EXPECT_EQ(editor->control()->edit(), c.edits);
        EXPECT_EQ(editor->saveAction()->isEnabled(), c.edits);
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(BrowserProfilesTest);

} // namespace
