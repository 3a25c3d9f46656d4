#include "BuildInfo.h"
#include "Commands.h"

#include <QCoreApplication>

#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // A table read in batches frees and takes again the same few hundred kilobytes for every
    // batch; handed back to the system each time, they come back as fresh pages to be faulted in,
    // which cost a whole export about a sixth of its time.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // PDF output lays text out with fonts, which only a GUI application provides; the command's
    // library creates one, so that no other command loads Qt Gui.
    std::unique_ptr<QCoreApplication> app;
    if (qorx::host::mayNeedGuiApplication(args))
        app.reset(qorx::host::createGuiApplication(args, argc, argv));
    if (!app)
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qorx"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QORX_VERSION " (" QORX_BUILD_INFO ")"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    qorx::host::Io io{out, err};
    return qorx::host::runHost(QCoreApplication::arguments().mid(1), io);
}
