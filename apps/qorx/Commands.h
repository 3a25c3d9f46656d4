#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace qorx::host {

// Where a command writes; tests pass string-backed streams.
struct Io
{
    QTextStream& out;
    QTextStream& err;
};

struct Command
{
    const char* name;
    const char* summary;
    // Arguments after the command name; returns the process exit code.
    int (*run)(const QStringList& args, Io& io);
};

// The one table of subcommands.
const std::vector<Command>& commands();

// Runs "qorx ARGS..." (without the program name); the entry point of main and of the tests.
int runHost(const QStringList& args, Io& io);

// Subcommands.
int runInvoke(const QStringList& args, Io& io);
int runInit(const QStringList& args, Io& io);
int runGenerateXml(const QStringList& args, Io& io);
int runGenerateScripts(const QStringList& args, Io& io);
int runMo(const QStringList& args, Io& io);
int runUser(const QStringList& args, Io& io);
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

// True when the command line (without the program name) writes a PDF, which needs a GUI
// application object.
bool needsGuiApplication(const QStringList& args);

// True when args ask for help ("--help" or "-h").
bool wantsHelp(const QStringList& args);

} // namespace qorx::host
