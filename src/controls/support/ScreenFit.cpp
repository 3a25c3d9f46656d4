#include "ScreenFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace qorx::controls {

namespace {

// Fits the window once more when the window manager has framed it: before that its frame counted
// as none, and a window as high as the available area would reach below it by its title bar.
class FitWhenFramed : public QObject
{
public:
    static constexpr const char* Name = "qorx-fit-when-framed";

    explicit FitWhenFramed(QWidget& window) : QObject(&window), m_window(window)
    {
        setObjectName(QString::fromLatin1(Name));
        window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) && m_window.isVisible() &&
            m_window.frameGeometry() != m_window.geometry()) {
            m_window.removeEventFilter(this);
            deleteLater();
            QWidget* window = &m_window;
            // After the event, whose handlers still see the geometry it brought.
            QTimer::singleShot(0, window, [window] {
                if (!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                    fitIntoScreen(*window);
            });
        }
        return false;
    }

private:
    QWidget& m_window;
};

} // namespace

void fitIntoScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen || !window.isWindow())
        return;
    if (!window.isVisible() && !window.findChild<QObject*>(QString::fromLatin1(FitWhenFramed::Name), Qt::FindDirectChildrenOnly))
        new FitWhenFramed(window);
    const QRect available = screen->availableGeometry();
    // The frame is known once the window has been on the screen; before that it counts as none.
    const QRect inner = window.geometry();
    const QRect framed = window.frameGeometry();
    const QMargins frame(inner.left() - framed.left(), inner.top() - framed.top(),
                         framed.right() - inner.right(), framed.bottom() - inner.bottom());
    const QSize room = available.marginsRemoved(frame).size();
    if (window.width() > room.width() || window.height() > room.height())
        window.resize(window.size().boundedTo(room).expandedTo(window.minimumSize()));
    QRect outer = window.frameGeometry();
    if (!window.testAttribute(Qt::WA_Moved))
        outer.moveCenter(available.center());
    outer.moveRight(std::min(outer.right(), available.right()));
    outer.moveBottom(std::min(outer.bottom(), available.bottom()));
    outer.moveLeft(std::max(outer.left(), available.left()));
    outer.moveTop(std::max(outer.top(), available.top()));
    if (outer.topLeft() != window.frameGeometry().topLeft() || !window.testAttribute(Qt::WA_Moved))
        window.move(outer.topLeft());
}

// The title as the title bar shows it: Qt adds " — " and the program's display name to a window's
// title that does not end in it, once the program has set one (qorx-editor does). Whether it has
// cannot be asked, so the name is counted whenever the title lacks it: a box a little wider than
// its title needs, rather than one that cuts it.
static QString shownTitle(const QWidget& window)
{
    const QString title = window.windowTitle();
    const QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty() || title.endsWith(name))
        return title;
    return title.isEmpty() ? name : title + QStringLiteral(" \u2014 ") + name;
}

int titleBarWidth(const QWidget& window)
{
    // Qt's own estimate of a title bar's font, in bold as window managers draw titles. The icon and
    // the three buttons that share the bar are about a bar high each, a line and its padding, and
    // about as much again goes to the room kept around the title.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics title(font);
    const int bar = title.height() + 4;
    int wanted = title.horizontalAdvance(shownTitle(window)) + 6 * bar;
    if (const QScreen* screen = window.screen())
        wanted = std::min(wanted, screen->availableGeometry().width());
    return wanted;
}

void fitToTitle(QWidget& window)
{
    const int wanted = titleBarWidth(window);
    window.adjustSize();
    if (window.width() < wanted)
        window.resize(std::min(wanted, window.maximumWidth()), window.height());
}

} // namespace qorx::controls
