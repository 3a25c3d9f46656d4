#include "RecodingProgram.h"

#include <QApplication>
#include <QStringList>
#include <QTextStream>

int main(int argc, char** argv)
{
    // The command line is read before a window can exist, so that --help works without a screen.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (const std::optional<int> done = qorx::recoding::recodingArguments(args, out, err))
        return *done;
    QApplication app(argc, argv);
    qorx::recoding::nameRecodingApplication();
    return qorx::recoding::runRecodingProgram(app);
}
