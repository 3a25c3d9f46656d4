// The desktop programs on a small screen at a larger resolution (the screens of the test's CTest
// names, 1280x720 at 96, 120 and 144 dots per inch), under a window manager: the browser and the
// editor it opens lie wholly on the screen's available area, as opened and maximised, and every
// control of the editor's pages is shown whole within the window, each state pictured in
// build/screenshots; the programs' boxes are wide enough for the window manager to show their
// whole titles.

#include "BrowserWindow.h"
#include "EditorSession.h"
#include "MappingEditorWindow.h"
#include "MapPresenter.h"
#include "ModalBoxes.h"
#include "Prompter.h"
#include "RecodingProgram.h"
#include "XDisplay.h"

#include "RepositoryFixture.h"
#include "ShowMapObjectCtl.h"
#include "TestRepository.h"
#include "ctlMappingControl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace qorx;

namespace {

constexpr int WaitMilliseconds = 30000;

QString screenshot(const QString& name)
{
    QDir().mkpath(QStringLiteral(QORX_SCREENSHOT_DIR));
    const test::XDisplay::Options o = test::testDisplayOptions();
    return QStringLiteral(QORX_SCREENSHOT_DIR "/%1-%2x%3@%4.png")
        .arg(name)
        .arg(o.screen.width())
        .arg(o.screen.height())
        .arg(o.dpi);
}

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window framed by the window manager and at rest, then all of it on the available area of
// its screen: its frame with the title bar, or for a maximised window (whose borders the window
// manager may put past the edges) what it shows.
void expectOnTheScreen(QWidget& window)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, WaitMilliseconds));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().top() < window.geometry().top(); },
                                WaitMilliseconds))
        << "no frame around " << window.windowTitle().toStdString();
    // The window manager maximises, and the window fits itself again once framed, in steps whose
    // end no event marks (a loaded machine showed the window's half-maximised geometry 200 ms
    // after showMaximized()): wait for it to come to rest on the screen, and fail only if it
    // never does.
    const QRect available = window.screen()->availableGeometry();
    const auto shownNow = [&] { return window.isMaximized() ? window.geometry() : window.frameGeometry(); };
    QTest::qWaitFor([&] { return available.contains(shownNow()); }, WaitMilliseconds);
    const QRect shown = shownNow();
    EXPECT_TRUE(available.contains(shown)) << window.windowTitle().toStdString() << ": " << rectText(shown).toStdString()
                                           << ", available " << rectText(available).toStdString();
}

// The widget is shown and no container between it and its window cuts any of it off.
void expectWhole(QWidget& window, const char* name)
{
    QWidget* w = window.findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(w->isVisible()) << name;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        const QRect in(w->mapTo(p, QPoint(0, 0)), w->size());
        EXPECT_TRUE(p->rect().contains(in)) << name << " at " << rectText(in).toStdString() << " is cut by "
                                            << p->objectName().toStdString() << " of " << p->width() << "x"
                                            << p->height();
        if (p == &window)
            break;
    }
}

struct PageControls
{
    const char* page;
    int index;
    std::vector<const char*> controls;
};

const PageControls kPages[] = {
    {"condition",
     0,
     {"lstSourceTables", "CmdSelectSource", "txtPreCondition", "PicPreResize", "CmdBuildPre", "CmdPreEditor",
      "CmdPreDoc", "lstMigrateSource", "txtMainQuery", "PicMQResize", "cmdBuildMQ", "CmdMqEditor", "CmdMQDoc",
      "CmdFunction", "CmdVariables"}},
    {"rules",
     1,
     {"CmbDump", "Command1", "CmdChange", "lstTargetFields", "lstSourceFields", "CmdMap", "CmdEditRule",
      "CmdFuncBuild", "CmdDumpText", "CmdGuess", "CmdCopyDump", "Details", "RulesGrid"}},
};

struct WindowState
{
    const char* name;
    bool maximised;
};

const WindowState kStates[] = {{"opened", false}, {"maximised", true}};

TEST(SmallScreen, TheBrowserAndTheEditorFitWithEveryControlShown)
{
    QORX_REQUIRE_X_DISPLAY();
    QString why;
    ASSERT_TRUE(test::testDisplay()->startWindowManager(why)) << why.toStdString();
    EXPECT_EQ(test::testDisplayOptions().dpi * 100 / 96,
              qRound(QGuiApplication::primaryScreen()->devicePixelRatio() * 100))
        << "the display's resolution does not reach the program";
    test::TestRepository repo;
    test::fixture::buildRepositoryFixture(repo.connection());
    repo.connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"), {QStringLiteral("N"), 2});
    QStringList args{QStringLiteral("--profile"), QStringLiteral("2"),      QStringLiteral("--user"),
                     QStringLiteral("admin"),     QStringLiteral("--repo"), repo.connectionString()};
    const editorapp::EditorSession session = editorapp::openSession(args);
    controls::WidgetPrompter prompter;
    QString errorText;
    QTextStream errors(&errorText);

    editorapp::BrowserWindow browser(session, false, prompter, errors);
    prompter.setParent(&browser);
    browser.show();
    expectOnTheScreen(browser);
    EXPECT_TRUE(browser.grab().save(screenshot(QStringLiteral("small-screen-browser"))));

    ASSERT_TRUE(browser.objects()->SearchMappingObject(QStringLiteral("tdsls400"), {}, {}, {}, 0));
    QAction* open = browser.objects()->findChild<QAction*>(QStringLiteral("ToolBarImage:Open"));
    ASSERT_TRUE(open && open->isEnabled());
    open->trigger();
    ASSERT_EQ(browser.editors().size(), 1) << errorText.toStdString();
    editorapp::MappingEditorWindow& editor = *browser.editors().first();
    auto* tabs = editor.control()->findChild<QTabWidget*>(QStringLiteral("MainTab"));
    ASSERT_NE(tabs, nullptr);
    for (const WindowState& state : kStates) {
        SCOPED_TRACE(state.name);
        if (state.maximised)
            editor.showMaximized();
        expectOnTheScreen(editor);
        for (const PageControls& page : kPages) {
            SCOPED_TRACE(page.page);
            tabs->setCurrentIndex(page.index);
            QApplication::processEvents();
            for (const char* name : page.controls)
                expectWhole(editor, name);
            EXPECT_TRUE(editor.grab().save(
                screenshot(QStringLiteral("small-screen-editor-%1-%2").arg(state.name, page.page))));
        }
    }
    test::ModalBoxes boxes;
    boxes.press(QMessageBox::No);
    editor.close();
}

// The frame the window manager has put around a top-level window, as it states it on the window
// (_NET_FRAME_EXTENTS, which it must set; in the display's pixels), read from the X server each
// time; nothing while the window manager has not framed the window, or when it cannot be read
// (`why` says why). Not the widget's frameGeometry(): Qt keeps the frame it read when the window
// system last moved or resized the window and reads it again only after the next such change, so
// a box framed after Qt last heard of it moving keeps no frame however long one waits.
std::optional<QMargins> frameExtents(const QWidget& window, QString& why)
{
    const std::optional<QByteArray> out =
        test::testDisplay()->run(QStringLiteral("xprop"),
                                 {QStringLiteral("-id"), QString::number(window.winId()),
                                  QStringLiteral("_NET_FRAME_EXTENTS")},
                                 &why);
    if (!out)
        return std::nullopt;
    // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 26, 5": left, right, top, bottom.
    static const QRegularExpression form(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(*out));
    if (!m.hasMatch())
        return std::nullopt;
    return QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
}

// The title the window manager shows for a window, which may be longer than the widget's own (Qt
// adds " — " and the program's display name to it): its _NET_WM_NAME as the X server holds
// it, read as bytes (xprop's "8x" format) so that no locale changes it. Nothing when it cannot be
// read (`why` says why).
std::optional<QString> shownTitle(const QWidget& window, QString& why)
{
    const std::optional<QByteArray> out = test::testDisplay()->run(
        QStringLiteral("xprop"),
        {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("-f"),
         QStringLiteral("_NET_WM_NAME"), QStringLiteral("8x"), QStringLiteral("_NET_WM_NAME")},
        &why);
    if (!out)
        return std::nullopt;
    // "_NET_WM_NAME(UTF8_STRING) = 0x43, 0x6f, ...".
    const qsizetype equals = out->indexOf('=');
    if (equals < 0) {
        why = QString::fromLatin1(*out);
        return std::nullopt;
    }
    QByteArray bytes;
    for (const QByteArray& value : out->mid(equals + 1).split(','))
        bytes += char(value.trimmed().toInt(nullptr, 16));
    return QString::fromUtf8(bytes);
}

// A program's display name for as long as it lives.
class DisplayName
{
public:
    explicit DisplayName(const QString& name) : m_before(QGuiApplication::applicationDisplayName())
    {
        QGuiApplication::setApplicationDisplayName(name);
    }
    ~DisplayName() { QGuiApplication::setApplicationDisplayName(m_before); }

private:
    QString m_before;
};

struct TitledBox
{
    const char* name;
    std::function<void(controls::Prompter&)> open;
};

// The editor's "Copying rules to dump : N" input box, under the editor's display name as qorx-editor
// sets it, and the recoding's "Changes Are Updated" box, titled by the program's name.
const TitledBox kTitledBoxes[] = {
    {"copy-dump",
     [](controls::Prompter& p) {
         const DisplayName editor(QStringLiteral("qorx-editor"));
         p.input({QStringLiteral("Please enter the dump number to be copied from: "),
                  QStringLiteral("Copying rules to dump : 1"), QString(), false});
     }},
    {"changes-updated",
     [](controls::Prompter& p) {
         const QString name = QCoreApplication::applicationName();
         recoding::nameRecodingApplication();
         p.notify(recoding::kApplyDone);
         QCoreApplication::setApplicationName(name);
     }},
};

TEST(SmallScreen, BoxesAreAsWideAsTheirTitles)
{
    QORX_REQUIRE_X_DISPLAY();
    QString why;
    ASSERT_TRUE(test::testDisplay()->startWindowManager(why)) << why.toStdString();
    for (const TitledBox& c : kTitledBoxes) {
        SCOPED_TRACE(c.name);
        test::ModalBoxes boxes;
        QString title;
        qreal width = 0;
        qreal bar = 0;
        boxes.then([&](QWidget* box) {
            QString unreadTitle;
            const std::optional<QString> shown = shownTitle(*box, unreadTitle);
            EXPECT_TRUE(shown) << "no title shown for " << box->windowTitle().toStdString() << " "
                               << unreadTitle.toStdString();
            title = shown.value_or(box->windowTitle());
            // The window manager states the frame as it takes the box in, before it maps it; the
            // wait is for a box shown but not yet taken in.
            std::optional<QMargins> frame;
            QString unread;
            EXPECT_TRUE(QTest::qWaitFor([&] { return (frame = frameExtents(*box, unread)) || !unread.isEmpty(); },
                                        WaitMilliseconds) &&
                        frame)
                << "no frame around " << title.toStdString() << " " << unread.toStdString();
            if (frame) {
                const qreal ratio = box->devicePixelRatioF();
                width = box->width() + (frame->left() + frame->right()) / ratio;
                bar = frame->top() / ratio;
            }
            box->close();
        });
        controls::WidgetPrompter prompter;
        c.open(prompter);
        ASSERT_TRUE(boxes.allUsed());
        ASSERT_GT(bar, 0) << "the box was not shown framed";
        // The title in bold, the window's icon and three buttons about a bar wide each, and a bar's
        // width of room around the title.
        QFont bold = QApplication::font();
        bold.setBold(true);
        EXPECT_GE(width, QFontMetricsF(bold).horizontalAdvance(title) + 5 * bar)
            << title.toStdString() << ": bar " << bar;
    }
}

} // namespace
