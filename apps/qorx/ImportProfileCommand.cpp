/*
 * Turns the options of the import command into settings on a clsImport, runs it and reports the
 * outcome. Settings come first, then the connection and the progress observer, then one of two
 * runs: global functions alone, or validation and import together. Error 99 from the second run is
 * not final: it means that keys are taken, and the import goes on with ImportProfile once the user
 * has accepted the proposed keys or given others. Usage errors return 2, failures 1. The closing
 * summary is read back from the importer's properties.
 */
#include "Commands.h"

#include "CommandOptions.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "RepoOption.h"
#include "clsImport.h"
#include "db/Database.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace qorx::host {
namespace {

const QString kCommand = QStringLiteral("qorx import-profile");
// Separates the entries of the lists exchanged with the importer as one text; entries() splits on
// it and the keys given by the user are joined with it.
const QChar kSep(1);

// The stream is a parameter because the same text goes to standard output when help is asked for
// and to standard error after a usage error.
void printHelp(QTextStream& out)
{
    out << "Usage: qorx import-profile --folder DIR [--overwrite | --under-profile N] [--user NAME]\n"
        << "                           [--accept-new-keys | --new-keys K1,K2,...] [--repo CONNECTION]\n"
        << "       qorx import-profile --global-functions-only --folder DIR [--repo CONNECTION]\n\n"
        << "Loads an export folder (written by qorx export-profile) into the repository: the dictionaries\n"
        << "of applications the repository lacks, the legacy conversion codes it lacks, the function\n"
        << "library, the profiles with their owners' access and inheritance rows, the mapping objects,\n"
        << "the global functions it lacks and, when the folder carries them, the revisions. The import\n"
        << "is all or nothing: a failure leaves the repository as it was. The folder is only read.\n\n"
        << "  --folder DIR          the export folder: a path, or a folder name under\n"
        << "                        $QORX_EXPORT_ROOT/ExportedRules (default ~/ImpExpMR/ExportedRules)\n"
        << "  --overwrite           replace profiles that exist for the same source and target\n"
        << "                        applications: the one with the folder's number (else its VRC)\n"
        << "                        loses its mapping objects, library and revisions, which come again\n"
        << "                        from the folder, and the dictionaries of its applications are\n"
        << "                        replaced by the folder's\n"
        << "  --under-profile N     create the folder's profiles anew with its topmost profile under\n"
        << "                        profile N of the repository, even when profiles for the same\n"
        << "                        applications exist\n"
        << "  --user NAME           stored as the last modifier of the imported mapping objects\n"
        << "                        (default: the login name)\n"
        << "  --accept-new-keys     when profile numbers or VRCs are taken in the repository, import\n"
        << "                        under the free ones the import found\n"
        << "  --new-keys K1,K2,...  the same with keys of your own (NUMBER_VERSION_RELEASE_CUSTOMER),\n"
        << "                        one per profile in the order the refusal listed them\n"
        << "  --global-functions-only\n"
        << "                        add only the folder's global functions whose names are new\n"
        << "  --repo CONNECTION     a file path (SQLite) or a connection string (default: $QORX_REPO,\n"
        << "                        else ./qorx.db)\n\n"
        << "Without --overwrite, profiles are created. When a folder's profile number or VRC is taken\n"
        << "in the repository, the import changes nothing, lists each profile as OLD -> NEW and exits\n"
        << "1, unless --accept-new-keys or --new-keys is given. --new-keys is used only then.\n\n"
        << "Progress goes to standard error: a line for each file stored, with its rows, and one for\n"
        << "each application, with its dictionary loaded from the folder or kept. A failed import\n"
        << "keeps none of what the lines told.\n\n"
        << "The import is refused (error 999 or 899, inner error 70) while a qorx load-dictionary or\n"
        << "qorx import-source runs for an application the folder lists, and when such a run ended\n"
        << "half done: run its --recover APP first. Such a run that starts for one of those applications\n"
        << "while the import runs is refused on PostgreSQL and waits for the import on SQLite.\n\n"
        << "Exit status: 0 imported (the applications loaded and the profiles are printed), 1 the\n"
        << "import failed or its keys need review (the error number and text are shown), 2 bad usage.\n";
}

// Goes by the effective user id, so the USER variable, which can differ from it, matters only when
// the account database has no name for that id.
QString loginName()
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// A path, or the name of a folder under the export root.
QString folderPath(const QString& dir)
{
    // An existing entry in the current folder wins over one of the same name under the export
    // root. Text with a slash is always a path, even if nothing is there, so a mistyped path is
    // not searched for elsewhere.
    if (QFileInfo::exists(dir) || dir.contains(QLatin1Char('/')))
        return QFileInfo(dir).absoluteFilePath();
    return QDir(paths::exportRoot()).filePath(QStringLiteral("ExportedRules/") + dir);
}

// Splitting an empty text would give one empty entry, which would then count as one profile; hence
// the separate case.
QStringList entries(const QString& joined)
{
    return joined.isEmpty() ? QStringList() : joined.split(kSep);
}

// Pairs the old and new keys by position, one line for each old key. If the new list is shorter,
// value() leaves the right side empty instead of reading past the end.
void printKeys(QTextStream& out, const impexp::clsImport& importer, const QString& indent)
{
    const QStringList olds = entries(importer.oldVrcDetails());
    const QStringList news = entries(importer.newVrcDetails());
    for (qsizetype i = 0; i < olds.size(); ++i)
        out << indent << olds[i] << " -> " << news.value(i) << "\n";
}

// Gives "1 row", but "0 rows" and "2 rows".
QString rowsText(qint64 rows)
{
    return QString::number(rows) + (rows == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

// Progress lines: a long import would otherwise run for a minute without a word.
void showProgress(Io& io, const impexp::ImportProgress& p)
{
    using Kind = impexp::ImportProgress::Kind;
    io.err << "import-profile: ";
    if (p.kind == Kind::File)
        io.err << p.name << ": " << rowsText(p.rows) << "\n";
    else if (p.loaded)
        io.err << "application " << p.name << ": dictionary loaded from the folder, " << rowsText(p.rows)
               << "\n";
    else
        io.err << "application " << p.name << ": dictionary kept, the repository has it\n";
    // Flushed after each event, since buffered lines would otherwise show up only after the work
    // they report.
    io.err.flush();
}

// Returns 1 so that a caller can report and leave in one statement. The extra advice depends on a
// phrase in the importer's message: if that wording changes, the advice silently stops appearing.
int failed(Io& io, const impexp::clsImport& importer)
{
    io.err << "qorx import-profile: error " << importer.errorNumber() << ": " << importer.errorDescription()
           << "\n";
    // The component's words name properties; the command's are options.
    if (importer.errorDescription().contains(
            QLatin1String("Migration Profile already existing for this Source")))
        io.err << "qorx import-profile: give --overwrite to replace the repository's profile of these "
                  "applications with the folder's, or --under-profile N to import the folder's profiles anew "
                  "under profile N\n";
    return 1;
}

} // namespace

int runImportProfile(const QStringList& argsIn, Io& io)
{
    // Entries with a 0 are switches, read below with has(); the others carry a value, read with
    // value().
    const std::optional<CommandLine> line = readCommandLine(argsIn,
                     {kRepoOptionSpec,
                      {"--folder"},
                      {"--under-profile"},
                      {"--user"},
                      {"--new-keys"},
                      {"--overwrite", 0},
                      {"--global-functions-only", 0},
                      {"--accept-new-keys", 0}},
                     kCommand, io.err);
    if (!line)
        return 2;
    // Answered before any option is checked, so help works without --folder.
    if (line->helpWanted()) {
        printHelp(io.out);
        return 0;
    }
    impexp::clsImport importer;
    QString repo;
    bool functionsOnly = false;
    bool accept = false;
    QStringList newKeys;
    // A QorxError raised in this block counts as bad usage: it prints the help and returns 2. The
    // connection is therefore opened in a block of its own below, where a failure returns 1
    // without the help text.
    try {
        repo = repoConnection(*line);
        const QString folder = line->value("--folder");
        const QString parent = line->value("--under-profile");
        const QString user = line->value("--user");
        const QString keys = line->value("--new-keys");
        const bool overwrite = line->has("--overwrite");
        functionsOnly = line->has("--global-functions-only");
        accept = line->has("--accept-new-keys");
        if (!line->operands().isEmpty())
            throw QorxError(err::InvalidCall, kCommand,
                            QStringLiteral("unexpected argument '%1'").arg(line->operands().first()));
        if (folder.isEmpty())
            throw QorxError(err::InvalidCall, kCommand, QStringLiteral("--folder is required"));
        // Loading only the functions creates no profiles, so options about profiles, keys or the
        // modifier are refused instead of being silently ignored.
        if (functionsOnly && (overwrite || !parent.isEmpty() || !user.isEmpty() || accept || !keys.isEmpty()))
            throw QorxError(err::InvalidCall, kCommand,
                            QStringLiteral("--global-functions-only takes only --folder and --repo"));
        if (overwrite && !parent.isEmpty())
            throw QorxError(err::InvalidCall, kCommand,
                            QStringLiteral("--overwrite and --under-profile exclude each other"));
        if (accept && !keys.isEmpty())
            throw QorxError(err::InvalidCall, kCommand,
                            QStringLiteral("--accept-new-keys and --new-keys exclude each other"));
        // Empty parts are kept: "K1,,K3" makes three entries, and a missing key does not shift the
        // ones after it.
        if (!keys.isEmpty())
            newKeys = keys.split(QLatin1Char(','));
        importer.setPath(folderPath(folder));
        importer.setOverWriteProfile(overwrite);
        // The flag and the number both follow from --under-profile, so the flag is never set
        // without a parent.
        importer.setCreateUpdateProfile(!parent.isEmpty());
        importer.setParentProfileforImport(parent);
        importer.setLastModifiedUser(user.isEmpty() ? loginName() : user);
    } catch (const QorxError& e) {
        io.err << "qorx import-profile: " << e.description() << "\n";
        printHelp(io.err);
        return 2;
    }
    try {
        importer.setConnection(db::Connection::open(repo));
    } catch (const QorxError& e) {
        io.err << "qorx import-profile: " << e.description() << "\n";
        return 1;
    }

    // The observer holds a reference to io, which belongs to the caller and outlives the importer
    // declared in this function.
    importer.setProgressObserver([&io](const impexp::ImportProgress& p) { showProgress(io, p); });

    // This path ends here: no keys are validated and no profile summary is printed.
    if (functionsOnly) {
        if (!importer.LoadToMAP150())
            return failed(io, importer);
        io.out << "Global functions loaded from " << importer.path() << "\n";
        return 0;
    }
    // Success means that the import is already done, and control goes straight to the summary.
    // ImportProfile is called only in the branch for taken keys.
    if (!importer.ValidateAndImport()) {
        // 99 is the one error the user can settle with other keys; any other number ends the
        // command.
        if (importer.errorNumber() != 99)
            return failed(io, importer);
        // No decision was given on the command line, so the proposed pairs are shown in the order
        // that --new-keys must follow.
        if (!accept && newKeys.isEmpty()) {
            io.err << "qorx import-profile: profile numbers or VRCs are taken in the repository; nothing was "
                      "imported. The profiles would be stored as:\n";
            printKeys(io.err, importer, QStringLiteral("  "));
            io.err << "Run again with --accept-new-keys, or with --new-keys and one key per profile in this "
                      "order.\n";
            return 1;
        }
        // With --accept-new-keys this block is skipped, and the keys the importer worked out
        // itself stay in place.
        if (!newKeys.isEmpty()) {
            const qsizetype profiles = entries(importer.oldVrcDetails()).size();
            // Keys belong to profiles by position, so the counts must agree: two keys for a folder
            // of three profiles are refused before ImportProfile runs.
            if (newKeys.size() != profiles) {
                io.err << "qorx import-profile: --new-keys gives " << newKeys.size()
                       << " keys where the folder has " << profiles << " profiles; nothing was imported\n";
                return 1;
            }
            importer.setNewVrcDetails(newKeys.join(kSep));
        }
        if (!importer.ImportProfile())
            return failed(io, importer);
    }

    // The roll-back information doubles as the record of what was loaded. Entries that begin with
    // DDI name an application after the prefix: DDIAB gives AB. Other entries are skipped.
    QStringList applications;
    for (const QString& entry : entries(importer.rollBackInfo()))
        if (entry.startsWith(QLatin1String("DDI")))
            applications << entry.mid(3);
    io.out << "Applications loaded: "
           << (applications.isEmpty() ? QStringLiteral("none") : applications.join(QStringLiteral(", ")))
           << "\n";
    io.out << (importer.overWriteProfile() ? "Profiles replaced (folder key -> stored key):\n"
                                           : "Profiles created (folder key -> new key):\n");
    // Read after the import, so the right-hand side shows the keys in force, including those set
    // from --new-keys.
    printKeys(io.out, importer, QStringLiteral("  "));
    return 0;
}

} // namespace qorx::host
