/*
 * Sends keys, pointer moves and clicks by running xdotool on the test's display, then checks what
 * the widgets made of them. Each xdotool run blocks until the tool exits and does not run Qt's
 * event loop, so the widgets handle the input later, while a QTest wait processes events. For that
 * reason the checks wait for the text or the focus to change before they compare. Failures go to
 * GoogleTest, and the bool results let a caller stop early.
 */
#include "XUser.h"

#include "XDisplay.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace qorx::test {

namespace {

// The pointer moves and the buttons act in the order they are sent, the X server takes one
// client's requests in turn; xdotool's --sync would wait long for a move to where the pointer
// already is.

// What a user sees within moments; a loaded machine may take longer, a handled gesture ends the
// wait at once.
constexpr int WaitMilliseconds = 30000;

// X numbers the buttons 1 left, 2 middle and 3 right; a button not listed here is sent as a left
// click.
int buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 1;
    }
}

} // namespace

bool XUser::keys(const QString& keys) const
{
    QString why;
    // The optional is tested, not its content: an empty output still counts as success.
    if (m_display.run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}, &why))
        return true;
    ADD_FAILURE() << why.toStdString();
    return false;
}

bool XUser::move(const QWidget& widget, QPoint at) const
{
    const QPoint global = widget.mapToGlobal(at);
    QString why;
    if (m_display.run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())},
                      &why))
        return true;
    ADD_FAILURE() << why.toStdString();
    return false;
}

bool XUser::click(const QWidget& widget, Qt::MouseButton button, QPoint at) const
{
    // (-1, -1) stands for no point given; a widget of 120 by 80 is then clicked at (59, 39), as
    // QRect counts its last pixel as 119 and 79.
    if (at == QPoint(-1, -1))
        at = widget.rect().center();
    const QPoint global = widget.mapToGlobal(at);
    QString why;
    if (m_display.run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                       QStringLiteral("click"), QString::number(buttonNumber(button))},
                      &why))
        return true;
    ADD_FAILURE() << why.toStdString();
    return false;
}

bool XUser::focus(QWidget& widget) const
{
    QWidget* window = widget.window();
    window->raise();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, WaitMilliseconds)) {
        ADD_FAILURE() << "the window " << window->windowTitle().toStdString() << " never became active";
        return false;
    }
    // hasFocus() stays false while the window is inactive, so the activation is awaited first.
    widget.setFocus(Qt::OtherFocusReason);
    if (!QTest::qWaitFor([&] { return widget.hasFocus(); }, WaitMilliseconds)) {
        ADD_FAILURE() << widget.objectName().toStdString() << " never took the focus";
        return false;
    }
    return true;
}

void XUser::expectPastesInsertNothing(QPlainTextEdit& box) const
{
    // The program itself may hold the selection (text it selected); then nothing owns it after this.
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Ctrl+V reads the clipboard and the middle click the primary selection, so both are emptied.
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        clipboard->clear(mode);
        const QMimeData* data = clipboard->mimeData(mode);
        ASSERT_TRUE(!data || data->formats().isEmpty()) << "the clipboard has an owner: mode " << mode;
    }
    ASSERT_TRUE(focus(box));
    const std::pair<const char*, std::function<bool()>> gestures[] = {
        {"Ctrl+V", [&] { return keys(QStringLiteral("ctrl+v")); }},
        {"Shift+Insert", [&] { return keys(QStringLiteral("shift+Insert")); }},
        {"middle click", [&] { return click(*box.viewport(), Qt::MiddleButton); }},
    };
    for (const auto& [name, gesture] : gestures) {
        SCOPED_TRACE(name);
        const QString before = box.toPlainText();
        ASSERT_TRUE(gesture());
        ASSERT_TRUE(keys(QStringLiteral("x")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return box.toPlainText() != before; }, WaitMilliseconds))
            << "the letter typed after the gesture never came";
        const QString after = box.toPlainText();
        // Finds where the letter went in, as a middle click may have moved the cursor: with abc
        // before and abxc after, the loop stops at 2.
        qsizetype at = 0;
        while (at < before.size() && before.at(at) == after.at(at))
            ++at;
        EXPECT_EQ(after.at(at), QLatin1Char('x')) << after.toStdString();
        // Removing works in place, hence the copy; the length of after is still needed below.
        EXPECT_EQ(QString(after).remove(at, 1), before) << "the gesture changed the text";
        // The cursor stands just behind the typed letter, so BackSpace takes out that letter and
        // the next gesture starts from the same text.
        ASSERT_TRUE(keys(QStringLiteral("BackSpace")));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return box.toPlainText().size() < after.size(); }, WaitMilliseconds));
    }
}

void XUser::expectRedoKeysRedo(QPlainTextEdit& box) const
{
    ASSERT_TRUE(focus(box));
    const QString before = box.toPlainText();
    const auto becomes = [&](const QString& text) {
        return QTest::qWaitFor([&] { return box.toPlainText() == text; }, WaitMilliseconds);
    };
    // Each round ends on the undone text, so the one copy in before serves both shortcuts.
    for (const char* redo : {"ctrl+y", "ctrl+shift+z"}) {
        SCOPED_TRACE(redo);
        ASSERT_TRUE(keys(QStringLiteral("x")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return box.toPlainText() != before; }, WaitMilliseconds))
            << "the typed letter never came";
        const QString typed = box.toPlainText();
        ASSERT_TRUE(keys(QStringLiteral("ctrl+z")));
        ASSERT_TRUE(becomes(before)) << "undo left " << box.toPlainText().toStdString();
        ASSERT_TRUE(keys(QString::fromLatin1(redo)));
        // Not fatal, so that one failing shortcut does not by itself end the check.
        EXPECT_TRUE(becomes(typed)) << "redo left " << box.toPlainText().toStdString();
        ASSERT_TRUE(keys(QStringLiteral("ctrl+z")));
        ASSERT_TRUE(becomes(before)) << "the second undo left " << box.toPlainText().toStdString();
    }
}

} // namespace qorx::test
