#pragma once

// A real X display of a test's own: Debian's Xvfb on a display number it picks itself (so that
// test programs running side by side never share one), and on request the openbox window manager
// on it. Nothing owns the clipboard of a fresh display until a program on it copies something.
// The server and its window manager are stopped when the object goes.
//
// Test programs built with qorx_x11_test run their QApplication on a display of this kind
// (testDisplay()); tests that need one skip with the reason where no X server can be started.

#include "MissingTool.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QProcess;

namespace qorx::test {

class XDisplay
{
public:
    struct Options
    {
        QSize screen{1280, 1024};
        // As a desktop set to this resolution has it: the server's own and, where it is not 96,
        // the Xft.dpi resource, which Qt (scaling its windows by dpi / 96) and the window
        // manager's fonts follow.
        int dpi = 96;

        // "WIDTHxHEIGHT@DPI" ("1280x720@144"); nothing for another text.
        static std::optional<Options> parse(const QString& text);
    };

    // Starts Xvfb and waits until it takes connections; nothing, with the reason in `why`, when it
    // cannot be started (not installed, no free display).
    static std::unique_ptr<XDisplay> start(const Options& options, QString& why);
    static std::unique_ptr<XDisplay> start(QString& why) { return start(Options(), why); }
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // ":N".
    QString name() const { return m_name; }
    // Starts openbox, once, and waits until it manages the screen. False, with the reason in `why`,
    // when it cannot.
    bool startWindowManager(QString& why);
    bool hasWindowManager() const { return m_windowManager != nullptr; }
    // `base` with DISPLAY naming this display, Qt's platform set to X and no session bus.
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // Runs an X client (xdotool, xwd, xprop, …) on this display and waits for it: its standard
    // output, or nothing with the reason in `why` when it could not run or failed.
    std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                                  QString* why = nullptr) const;

private:
    XDisplay() = default;

    QString m_name;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
};

// The display the running test program's QApplication is on, when the program was built with
// qorx_x11_test and an X server could be started; else nothing. Its screen is the one QORX_X_SCREEN
// names ("1280x720@144", qorx_x11_test's SCREENS), else the default of Options.
XDisplay* testDisplay();
// The options testDisplay() was started with.
XDisplay::Options testDisplayOptions();
// Why testDisplay() is nothing.
QString noDisplayReason();

} // namespace qorx::test

// Skips the test, saying why, when the test program has no X display of its own (fails under
// QORX_REQUIRE_TOOLS).
#define QORX_REQUIRE_X_DISPLAY()                                                                             \
    do {                                                                                                     \
        if (!::qorx::test::testDisplay())                                                                    \
            QORX_SKIP_WITHOUT_TOOL() << "no X display: " << ::qorx::test::noDisplayReason().toStdString();               \
    } while (false)
