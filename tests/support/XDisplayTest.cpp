// The X display that qorx_x11_test programs run on: the application is on it, its X tools reach
// the same windows, nothing owns its clipboard until something copies, and a window manager can
// be started on it.

#include "XDisplay.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace qorx::test {
namespace {

TEST(XDisplay, TheApplicationAndTheXToolsShareTheDisplay)
{
    QORX_REQUIRE_X_DISPLAY();
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget w;
    w.setWindowTitle(QStringLiteral("qorx x display probe"));
    w.resize(120, 80);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QString why;
    const std::optional<QByteArray> found =
        testDisplay()->run(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--name"), w.windowTitle()}, &why);
    ASSERT_TRUE(found) << why.toStdString();
    EXPECT_EQ(found->trimmed().toULongLong(), quint64(w.winId()));
}

TEST(XDisplay, NothingOwnsTheClipboardOfAFreshDisplay)
{
    QORX_REQUIRE_X_DISPLAY();
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
        EXPECT_TRUE(!data || data->formats().isEmpty()) << mode;
    }
}

// Last: the window manager stays for the rest of the program.
TEST(XDisplay, AWindowManagerFramesTheWindowsShownAfterIt)
{
    QORX_REQUIRE_X_DISPLAY();
    QString why;
    ASSERT_TRUE(testDisplay()->startWindowManager(why)) << why.toStdString();
    ASSERT_TRUE(testDisplay()->startWindowManager(why)) << "a second start keeps the first";
    QWidget w;
    w.resize(120, 80);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().top() < w.geometry().top(); }, 30000))
        << "no frame around the window";
}

} // namespace
} // namespace qorx::test
