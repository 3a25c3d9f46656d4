#include <QApplication>
#include <QTextStream>

// The recoding utility's windows are not built yet; it says so instead of opening an empty window.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream(stderr) << "qorx20recoding: the recoding utility is not available in this build\n";
    return 1;
}
