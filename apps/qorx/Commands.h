#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

class QCoreApplication;

namespace qorx::host {

// Where a command writes; tests pass string-backed streams.
struct Io
{
    QTextStream& out;
    QTextStream& err;
};

// Arguments after the command name; returns the process exit code.
using RunCommand = int (*)(const QStringList& args, Io& io);

// A subcommand. Its code lives in a command library of its own ("libqorx-NAME.so", next to the
// component libraries), loaded when the command runs: a command loads only the libraries it uses,
// and the host itself no more than Qt Core.
struct Command
{
    const char* name;
    const char* summary;
    const char* group; // the subsystem the help lists it under
};

// The one table of subcommands.
const std::vector<Command>& commands();

// Runs "qorx ARGS..." (without the program name); the entry point of main and of the tests.
int runHost(const QStringList& args, Io& io);

// The entry point of a command library, looked up by this name.
inline constexpr char kCommandEntry[] = "qorxRunCommand";
// The export of a command library that creates the GUI application object its command needs, when
// its command line (after the command's name) asks for what needs one; null otherwise.
inline constexpr char kGuiApplicationEntry[] = "qorxCreateGuiApplication";
using CreateGuiApplication = QCoreApplication* (*)(const QStringList& args, int& argc, char** argv);

// The GUI application object of a command line that needs one, created by the command's library,
// which reads the line as its command does, so that the host itself never loads Qt Gui; null when
// the line needs none or the library cannot be loaded (runHost then says why).
QCoreApplication* createGuiApplication(const QStringList& args, int& argc, char** argv);

// Subcommands, each run by its command library (CommandLibrary.cpp).
int runInvoke(const QStringList& args, Io& io);
int runInit(const QStringList& args, Io& io);
int runGenerateXml(const QStringList& args, Io& io);
int runGenerateScripts(const QStringList& args, Io& io);
int runMo(const QStringList& args, Io& io);
int runUser(const QStringList& args, Io& io);
int runList(const QStringList& args, Io& io);
int runLoadDictionary(const QStringList& args, Io& io);
int runImportSource(const QStringList& args, Io& io);
int runGenerateLegacyXml(const QStringList& args, Io& io);
int runLegacyFile(const QStringList& args, Io& io);
int runCompareDictionaries(const QStringList& args, Io& io);
int runTarget(const QStringList& args, Io& io);
int runFtp(const QStringList& args, Io& io);
int runPrintRules(const QStringList& args, Io& io);
int runCompareProfiles(const QStringList& args, Io& io);
int runExportProfile(const QStringList& args, Io& io);
int runImportProfile(const QStringList& args, Io& io);
int runRunScript(const QStringList& args, Io& io);
int runScm(const QStringList& args, Io& io);
int runGenerateLegacyScripts(const QStringList& args, Io& io);
int runRecode(const QStringList& args, Io& io);

// True when the command of the line (without the program name) can write what needs a GUI
// application object (print-rules: a PDF); its library tells whether this line does.
bool mayNeedGuiApplication(const QStringList& args);

} // namespace qorx::host
