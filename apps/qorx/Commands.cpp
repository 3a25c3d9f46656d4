#include "Commands.h"

#include <QCoreApplication>

#include <algorithm>

namespace qorx::host {

const std::vector<Command>& commands()
{
    static const std::vector<Command> table = {
        {"generate-xml", "Write the conversion-object XML files of a profile's mapping objects", &runGenerateXml},
        {"init", "Create the repository tables", &runInit},
        {"invoke", "Create a component by class name, set properties and call one operation", &runInvoke},
        {"mo", "Read a mapping object as XML, or save an edited one", &runMo},
        {"user", "Add a user, change or check a user's password", &runUser},
        {"load-dictionary", "Load a target ERP's run-time dictionary folder into the repository", &runLoadDictionary},
        {"import-source", "Describe the tables of a legacy source database in the repository", &runImportSource},
        {"generate-scripts", "Turn conversion-object XML files into target-ERP library scripts", &runGenerateScripts},
        {"generate-legacy-xml", "Write the enciphered legacy conversion-object documents of a profile", &runGenerateLegacyXml},
        {"legacy-file", "Decipher, encipher or check the files of the legacy generators", &runLegacyFile},
        {"compare-dictionaries", "Compare two applications' dictionaries in a numbered comparison run",
         &runCompareDictionaries},
        {"target", "Target-ERP environments, client configurations, compiling scripts on the target server", &runTarget},
        {"ftp", "Move files and folder trees by FTP", &runFtp},
        {"print-rules", "Print a mapping object's rules as a coloured listing, as HTML or as PDF", &runPrintRules},
        {"compare-profiles", "Compare a standard with a customised profile through their dictionary comparisons", &runCompareProfiles},
        {"export-profile", "Write a migration profile into an export folder for another repository", &runExportProfile},
        {"import-profile", "Load an export folder's profiles into the repository, all or nothing", &runImportProfile},
        {"run-script", "Run a generated legacy conversion script headless", &runRunScript},
        {"scm", "Check mapping objects and library functions out and in as revisions", &runScm},
        {"generate-legacy-scripts", "Turn legacy conversion-object documents into legacy conversion scripts",
         &runGenerateLegacyScripts},
        {"recode", "Propose and apply GetCode lookups for the field rules of chosen domains", &runRecode},
    };
    return table;
}

bool wantsHelp(const QStringList& args)
{
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

static void printUsage(QTextStream& out)
{
    out << "Usage: qorx COMMAND [OPTIONS]\n\n"
        << "Data-migration workbench: mapping objects, XML and script generation on a repository.\n\n"
        << "Commands:\n";
    // The column fits the longest command name, so that no name runs into its summary.
    qsizetype width = 0;
    for (const Command& c : commands())
        width = std::max<qsizetype>(width, qstrlen(c.name));
    const auto line = [&](const QString& name, const char* summary) {
        out << "  " << name.leftJustified(width + 2) << summary << "\n";
    };
    for (const Command& c : commands())
        line(QString::fromLatin1(c.name), c.summary);
    out << "\nOptions:\n";
    line(QStringLiteral("--help"), "Show this help, or a command's help after its name");
    line(QStringLiteral("--version"), "Show the version");
    out << "\n"
        << "The repository comes from --repo CONNECTION or $QORX_REPO (default ./qorx.db). Leave the\n"
        << "password out of CONNECTION, where every user of the machine can read it: it is taken from\n"
        << "$QORX_REPO_PASSWORD, or for PostgreSQL from PGPASSWORD or ~/.pgpass.\n";
    out.flush();
}

int runHost(const QStringList& args, Io& io)
{
    if (args.isEmpty() || args.first() == QStringLiteral("--help") || args.first() == QStringLiteral("-h") ||
        args.first() == QStringLiteral("help")) {
        printUsage(io.out);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QStringLiteral("--version")) {
        io.out << "qorx " << QCoreApplication::applicationVersion() << "\n";
        io.out.flush();
        return 0;
    }
    for (const Command& c : commands()) {
        if (args.first() == QLatin1String(c.name)) {
            const int rc = c.run(args.mid(1), io);
            io.out.flush();
            io.err.flush();
            return rc;
        }
    }
    io.err << "qorx: unknown command '" << args.first() << "'; see qorx --help\n";
    io.err.flush();
    return 2;
}

} // namespace qorx::host
