// The GUI application object of a command that lays text out with fonts (PDF output), created in
// the command's library so that the host never links Qt Gui (looked up as kGuiApplicationEntry).
// It needs no display.

#include "Commands.h"
#include "PrintRulesOptions.h"

#include <QGuiApplication>

extern "C" Q_DECL_EXPORT QCoreApplication* qorxCreateGuiApplication(const QStringList& args, int& argc, char** argv)
{
    if (!qorx::host::printRulesWritesPdf(args))
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
}
