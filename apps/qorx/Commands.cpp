/*
 * Holds the table of subcommands and passes a command line on to the shared library of the command
 * it names. Making a GUI application object and running the command take the same path: find the
 * name in the table, load the library, resolve one exported function. The help is printed from
 * that same table, so a row added there is both listed and accepted as a command. Exit codes made
 * here are 2 for wrong usage and 1 for a library that cannot be loaded; otherwise the command's
 * own code is returned.
 */
#include "Commands.h"

#include "LibraryFolders.h"

#include <QCoreApplication>
#include <QLibrary>

#include <algorithm>

namespace qorx::host {

namespace {

// The help's headings, in the order it shows them; the front page's table of commands follows them.
constexpr char kRepository[] = "Repository, users and components";
constexpr char kMappingObjects[] = "Mapping objects";
constexpr char kDictionaries[] = "Dictionaries";
constexpr char kTargetErp[] = "Target-ERP conversion";
constexpr char kLegacy[] = "Legacy conversion";
constexpr char kProfiles[] = "Migration profiles";

} // namespace

const std::vector<Command>& commands()
{
    // Built at the first call and kept until the process ends, so the pointers into it that
    // findCommand returns stay valid. Rows of one group must stay next to each other: a row put
    // elsewhere would make the help print its heading twice.
    static const std::vector<Command> table = {
        {"init", "Create the repository tables", kRepository},
        {"user", "Add a user, change a user's working profile or password, check a password", kRepository},
        {"list", "List the profiles, users, a profile's mapping objects or an object's revisions", kRepository},
        {"invoke", "Create a component by class name, set properties and call one operation", kRepository},
        {"mo", "Read a mapping object as XML, or save an edited one", kMappingObjects},
        {"print-rules", "Print a mapping object's rules as a coloured listing, as HTML or as PDF", kMappingObjects},
        {"scm", "Check mapping objects and library functions out and in as revisions", kMappingObjects},
        {"recode", "Propose and apply GetCode lookups for the field rules of chosen domains", kMappingObjects},
        {"load-dictionary", "Load a target ERP's run-time dictionary folder into the repository", kDictionaries},
        {"import-source", "Describe the tables of a legacy source database in the repository", kDictionaries},
        {"compare-dictionaries", "Compare two applications' dictionaries in a numbered comparison run", kDictionaries},
        {"generate-xml", "Write the conversion-object XML files of a profile's mapping objects", kTargetErp},
        {"generate-scripts", "Turn conversion-object XML files into target-ERP library scripts", kTargetErp},
        {"target", "Target-ERP environments, client configurations, compiling scripts on the target server", kTargetErp},
        {"ftp", "Move files and folder trees by FTP", kTargetErp},
        {"generate-legacy-xml", "Write the enciphered legacy conversion-object documents of a profile", kLegacy},
        {"legacy-file", "Decipher, encipher or check the files of the legacy generators", kLegacy},
        {"generate-legacy-scripts", "Turn legacy conversion-object documents into legacy conversion scripts", kLegacy},
        {"run-script", "Run a generated legacy conversion script headless", kLegacy},
        {"compare-profiles", "Compare a standard with a customised profile through their dictionary comparisons", kProfiles},
        {"export-profile", "Write a migration profile into an export folder for another repository", kProfiles},
        {"import-profile", "Load an export folder's profiles into the repository, all or nothing", kProfiles},
    };
    return table;
}

namespace {

// The match is exact and case-sensitive. An empty name, which args.value(0) gives for an empty
// command line, matches no row and so returns null.
const Command* findCommand(const QString& name)
{
    for (const Command& c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// An export of a command's library, the library loaded for the life of the process; null with
// `error` set when it cannot be had.
QFunctionPointer commandLibraryExport(const Command& c, const char* symbol, QString& error)
{
    // For the command init this gives qorx-init, shown in the error text as libqorx-init.so.
    const QString deliverable = QStringLiteral("qorx-") + QLatin1String(c.name);
    const QString path = findDeliverable(deliverable);
    if (path.isEmpty()) {
        error = QStringLiteral("lib%1.so is in none of %2")
                    .arg(deliverable, libraryFolders().join(QStringLiteral(", ")));
        return nullptr;
    }
    // Destroying a QLibrary does not unload the library, so the function returned stays callable
    // after this local object is gone.
    QLibrary library(path);
    // resolve loads the library first when needed, so a null result means either a failed load or
    // a missing symbol; errorString tells which.
    const QFunctionPointer function = library.resolve(symbol);
    if (!function)
        error = library.errorString();
    return function;
}

} // namespace

QCoreApplication* createGuiApplication(const QStringList& args, int& argc, char** argv)
{
    // value(0) gives an empty string for an empty list, where first() would need at least one
    // argument.
    const Command* c = findCommand(args.value(0));
    if (!c)
        return nullptr;
    QString error;
    // The symbol is found by name alone and nothing checks its signature, so the exported function
    // must match CreateGuiApplication exactly.
    const auto create = reinterpret_cast<CreateGuiApplication>(commandLibraryExport(*c, kGuiApplicationEntry, error));
    // The error text is dropped because runHost loads the same library afterwards and reports a
    // failure itself. argc goes by reference, since Qt's application objects keep that reference
    // and argv for as long as they live.
    return create ? create(args.mid(1), argc, argv) : nullptr;
}

// Goes over the table twice: once to find the longest name, once to print, so the summary column
// is known before the first row is written.
static void printUsage(QTextStream& out)
{
    out << "Usage: qorx COMMAND [OPTIONS]\n\n"
        << "Data-migration workbench: mapping objects, XML and script generation on a repository.\n\n"
        << "Commands:\n";
    // The column fits the longest command name, so that no name runs into its summary.
    qsizetype width = 0;
    for (const Command& c : commands())
        width = std::max<qsizetype>(width, qstrlen(c.name));
    // Options, indented less than the grouped commands, keep their summaries in the same column.
    const auto line = [&](const char* indent, const QString& name, const char* summary) {
        // The longest name, generate-legacy-scripts, has 23 characters, so the column starts after
        // 29: four of indent, 23 of name and at least two blanks. An option has two of indent and
        // is padded to the same 29.
        out << (QLatin1String(indent) + name).leftJustified(width + 6) << summary << "\n";
    };
    // The table keeps each group's commands together; a heading opens each group.
    const char* group = nullptr;
    for (const Command& c : commands()) {
        // The group is null only before the first row; after that a heading is printed when the
        // text of the group differs from the row before.
        if (!group || qstrcmp(group, c.group) != 0) {
            group = c.group;
            out << "  " << group << ":\n";
        }
        line("    ", QString::fromLatin1(c.name), c.summary);
    }
    out << "\nOptions:\n";
    line("  ", QStringLiteral("--help"), "Show this help, or a command's help after its name");
    line("  ", QStringLiteral("--version"), "Show the version");
    out << "\n"
        << "The repository comes from --repo CONNECTION or $QORX_REPO (default ./qorx.db). Leave the\n"
        << "password out of CONNECTION, where every user of the machine can read it: it is taken from\n"
        << "$QORX_REPO_PASSWORD, or for PostgreSQL from PGPASSWORD or ~/.pgpass.\n";
    out.flush();
}

int runHost(const QStringList& args, Io& io)
{
    // The empty test must stay first, because args.first() may not be called on an empty list.
    if (args.isEmpty() || args.first() == QStringLiteral("--help") || args.first() == QStringLiteral("-h") ||
        args.first() == QStringLiteral("help")) {
        printUsage(io.out);
        // A line without a command is wrong usage answered with the help, hence 2; help that was
        // asked for gives 0.
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QStringLiteral("--version")) {
        io.out << "qorx " << QCoreApplication::applicationVersion() << "\n";
        io.out.flush();
        return 0;
    }
    const Command* c = findCommand(args.first());
    if (!c) {
        io.err << "qorx: unknown command '" << args.first() << "'; see qorx --help\n";
        io.err.flush();
        return 2;
    }
    QString error;
    // RunCommand must match the signature of the library's entry point, as the cast is not
    // checked.
    const auto run = reinterpret_cast<RunCommand>(commandLibraryExport(*c, kCommandEntry, error));
    if (!run) {
        io.err << "qorx: the library of the command '" << c->name << "' cannot be loaded: " << error << "\n";
        io.err.flush();
        return 1;
    }
    // The command gets its arguments without its own name: qorx list --repo x.db passes on --repo
    // and x.db.
    const int rc = run(args.mid(1), io);
    // Text streams hold back their output, so both are flushed before the exit code goes back to
    // the caller.
    io.out.flush();
    io.err.flush();
    return rc;
}

} // namespace qorx::host
