#pragma once

// A user at a real X display (XDisplay.h): keys and clicks sent through the X server as a
// keyboard and a mouse send them (xdotool, the XTEST extension), so that they reach the windows
// of the running test program by the way real input takes, and the checks built from them.
// Failures are reported to GoogleTest.

#include <QPoint>
#include <QString>

#include <Qt>

class QPlainTextEdit;
class QWidget;

namespace qorx::test {

class XDisplay;

class XUser
{
public:
    explicit XUser(const XDisplay& display) : m_display(display) {}

    // Keys as xdotool names them ("ctrl+v", "shift+Insert", "x"), to the window with the input focus.
    bool keys(const QString& keys) const;
    // The pointer onto a point of a widget.
    bool move(const QWidget& widget, QPoint at) const;
    // A click at a point of a widget (its centre when none is given).
    bool click(const QWidget& widget, Qt::MouseButton button, QPoint at = QPoint(-1, -1)) const;
    // Makes the widget's window the active one and gives the widget the focus.
    bool focus(QWidget& widget) const;

    // While nothing owns the clipboard: Ctrl+V, Shift+Insert and a middle click into the box leave
    // its text as it was. Each is followed by a typed letter, which shows the gesture has been
    // handled once the letter is in the box; the letter is taken out again.
    void expectPastesInsertNothing(QPlainTextEdit& box) const;
    // A typed letter is taken back by Ctrl+Z, and brought back by Ctrl+Y and by Ctrl+Shift+Z alike;
    // the text is left as it was.
    void expectRedoKeysRedo(QPlainTextEdit& box) const;

private:
    const XDisplay& m_display;
};

} // namespace qorx::test
