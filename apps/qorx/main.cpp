#include "Commands.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qorx"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QORX_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    qorx::host::Io io{out, err};
    return qorx::host::runHost(app.arguments().mid(1), io);
}
