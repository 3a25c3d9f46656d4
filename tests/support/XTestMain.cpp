// The main of test programs that drive real windows on a real X display: it starts an Xvfb of the
// program's own before the QApplication, which then runs on it through Qt's xcb platform. Where no
// X server can be started the program runs offscreen and its tests skip with the reason. Listing
// the tests (CTest's discovery) starts no server.
#include "XDisplay.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace qorx::test {

namespace {
std::unique_ptr<XDisplay> g_display;
XDisplay::Options g_options;
QString g_noDisplay;
} // namespace

XDisplay::Options testDisplayOptions()
{
    return g_options;
}

XDisplay* testDisplay()
{
    return g_display.get();
}

QString noDisplayReason()
{
    return g_noDisplay;
}

} // namespace qorx::test

int main(int argc, char** argv)
{
    using namespace qorx::test;
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    const QString screen = qEnvironmentVariable("QORX_X_SCREEN");
    if (!screen.isEmpty()) {
        const std::optional<XDisplay::Options> options = XDisplay::Options::parse(screen);
        if (!options) {
            std::fprintf(stderr, "QORX_X_SCREEN is WIDTHxHEIGHT@DPI, not %s\n", qPrintable(screen));
            return 2;
        }
        g_options = *options;
    }
    if (!listing)
        g_display = XDisplay::start(g_options, g_noDisplay);
    else
        g_noDisplay = QStringLiteral("tests listed only");
    if (g_display) {
        const QProcessEnvironment own = g_display->environment(QProcessEnvironment());
        for (const QString& name : own.keys())
            qputenv(name.toLocal8Bit().constData(), own.value(name).toLocal8Bit());
        qunsetenv("WAYLAND_DISPLAY");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int code = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        code = RUN_ALL_TESTS();
    }
    // The server goes after the application's connection to it.
    g_display.reset();
    return code;
}
