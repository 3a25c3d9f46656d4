/*
 * Turns a command line into settings on a clsExport, runs the export and maps the outcome to an
 * exit status. The work goes in three stages: reading and checking the options (2 on a mistake,
 * with the help text), opening the repository and making a missing root (1), and the export itself
 * (1, with its error number and text). The exporter is filled in the first stage, so a usage
 * mistake is reported before any connection is opened. Messages go to io.err, which leaves io.out
 * with the folder path alone after a successful export.
 */
#include "Commands.h"

#include "CommandOptions.h"
#include "FileSystem.h"
#include "Hints.h"
#include "QorxError.h"
#include "RepoOption.h"
#include "clsExport.h"
#include "db/Database.h"

#include <QFileInfo>

namespace qorx::host {
namespace {

const QString kCommand = QStringLiteral("qorx export-profile");

void printHelp(QTextStream& out)
{
    out << "Usage: qorx export-profile --profile N [--single [--new-number M]] [--traverse] [--revisions]\n"
        << "                           [--overwrite] [--root DIR] [--repo CONNECTION]\n\n"
        << "Writes migration profile N into an export folder that a profile import reads:\n"
        << "ROOT/ExportedRules/N-SOURCE-TARGET-M with the profile and every parent profile, each a profile\n"
        << "of its own, or with --single ROOT/ExportedRules/N-SOURCE-TARGET-S with the profile alone,\n"
        << "flattened: no parent, depth 1, the objects of every table of its target application under its\n"
        << "own number and VRC. Both carry the dictionaries of the applications, the mapping objects, the\n"
        << "global functions, the legacy conversion codes and the function library; checked-out working\n"
        << "copies stay behind. ExportMR.log in the folder says SUCCESS or ERRORS and lists every file.\n\n"
        << "  --profile N        the profile to export\n"
        << "  --single           one flattened profile instead of the profile with its parents\n"
        << "  --new-number M     with --single: the profile number the import is asked to give it\n"
        << "  --traverse         with --single: a table without a mapping object in the profile takes the\n"
        << "                     nearest parent's, and the library takes the parents' functions too\n"
        << "  --revisions        also the revisions, development VRCs and library revisions, when the\n"
        << "                     profile is under revision control\n"
        << "  --overwrite        export into a folder that exists: the files written are replaced, older\n"
        << "                     ones stay (unlisted); the folder changes only once the export is\n"
        << "                     written whole beside it, so a killed export leaves it as it was\n"
        << "  --root DIR         the root of the export folders, created when missing (default\n"
        << "                     $QORX_EXPORT_ROOT, else ~/ImpExpMR)\n"
        << "  --repo CONNECTION  a file path (SQLite) or a connection string (default: $QORX_REPO, else\n"
        << "                     ./qorx.db)\n\n"
        << "The repository is only read. The folder and its files are readable by their owner only:\n"
        << "they carry the legacy applications' passwords and the profiles' owners in plain text.\n\n"
        << "Exit status: 0 exported (the folder is printed), 1 the export failed (its error number and\n"
        << "text are shown; ExportMR.log ends with them once the folder was made), 2 bad usage.\n";
}

// Converts the whole text or throws: toInt clears ok for an empty text, for trailing letters and
// for a value beyond the range of int. So "12" gives 12, while "12a" ends as "--profile needs a
// number" with status 2. The option name is passed in only for that message.
int number(const QString& text, const char* option)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        throw QorxError(err::InvalidCall, kCommand,
                        QStringLiteral("%1 needs a number").arg(QLatin1String(option)));
    return n;
}

} // namespace

int runExportProfile(const QStringList& argsIn, Io& io)
{
    // The 0 marks an option that takes no value and is asked for with has(); the others are read
    // with value(). io.err is handed to the reader, so an empty result just ends with 2 here.
    const std::optional<CommandLine> line = readCommandLine(argsIn,
                     {kRepoOptionSpec,
                      {"--profile"},
                      {"--new-number"},
                      {"--root"},
                      {"--single", 0},
                      {"--traverse", 0},
                      {"--revisions", 0},
                      {"--overwrite", 0}},
                     kCommand, io.err);
    if (!line)
        return 2;
    if (line->helpWanted()) {
        printHelp(io.out);
        return 0;
    }
    // Both stand outside the try block because the later stages need them: the exporter is filled
    // in the first stage and run in the third, and repo is used again by the hints after a failed
    // export.
    impexp::clsExport exporter;
    QString repo;
    try {
        repo = repoConnection(*line);
        const QString profile = line->value("--profile");
        const QString newNumber = line->value("--new-number");
        const QString root = line->value("--root");
        const bool single = line->has("--single");
        exporter.settraveseparent(line->has("--traverse"));
        exporter.setExportRevisionInformation(line->has("--revisions"));
        exporter.setOverWrite(line->has("--overwrite"));
        // The command takes options only. A stray word, such as a profile number typed without
        // --profile, stops the run instead of being ignored.
        if (!line->operands().isEmpty())
            throw QorxError(err::InvalidCall, kCommand,
                            QStringLiteral("unexpected argument '%1'").arg(line->operands().first()));
        if (profile.isEmpty())
            throw QorxError(err::InvalidCall, kCommand, QStringLiteral("--profile is required"));
        // Only a flattened export can ask for another number, so without --single the option is
        // refused instead of being dropped silently.
        if (!newNumber.isEmpty() && !single)
            throw QorxError(err::InvalidCall, kCommand, QStringLiteral("--new-number goes with --single"));
        // The number setters run after the checks above, so an empty --profile is reported as
        // missing and not as a bad number. The new number is set only when one was given;
        // otherwise the exporter keeps its own initial value.
        exporter.setMigrationProfileTobeExported(number(profile, "--profile"));
        if (!newNumber.isEmpty())
            exporter.setNewProfileNumber(number(newNumber, "--new-number"));
        exporter.setExportToSingleProfile(single);
        // A relative root is resolved against the current folder here: --root out in /work becomes
        // /work/out. An absent root is passed on as an empty path, which leaves the choice of the
        // default root to the exporter.
        exporter.setPath(root.isEmpty() ? QString() : QFileInfo(root).absoluteFilePath());
    } catch (const QorxError& e) {
        io.err << "qorx export-profile: " << e.description() << "\n";
        printHelp(io.err);
        return 2;
    }
    try {
        // From here on the command line is known to be well formed, so a failure gives 1 and its
        // message without the help text.
        exporter.setConnection(db::Connection::open(repo));
        // A root given is made when missing, as the default one is: the component itself only
        // writes under a root that is there.
        if (!exporter.path().isEmpty() && !QFileInfo(exporter.path()).isDir())
            fs::createFolder(exporter.path());
    } catch (const QorxError& e) {
        io.err << "qorx export-profile: " << e.description() << "\n";
        return 1;
    }
    // The export reports failure by its result and keeps the error number and text in the
    // exporter, so both must be read from this same object. The hints below only add advice; the
    // status is 1 with or without them.
    if (!exporter.ExportMigrationProfiles()) {
        io.err << "qorx export-profile: error " << exporter.errorNumber() << ": "
               << exporter.errorDescription() << "\n";
        // The component's suggestion names its own setting; the command's is an option.
        if (exporter.errorNumber() == 3)
            explainExportFolderExists(repo, exporter.path(), exporter.migrationProfileTobeExported(),
                                      exporter.exportToSingleProfile(), io);
        // This hint and the owner's are chosen by the wording of the error text. If the exporter's
        // messages are reworded, these strings must change with them, or the advice silently
        // disappears.
        if (exporter.errorDescription().contains(QLatin1String("Migration Profile Not found")))
            explainMissingProfile(QStringLiteral("export-profile"), repo, io);
        // No command sets a profile's owner; say where it lives, in which form, and how a fresh
        // repository, with no owner to copy, comes by one.
        if (exporter.errorDescription().contains(QLatin1String("the owner (ownr) of Migration Profile")) &&
            exporter.errorDescription().contains(QLatin1String("is NULL")))
            io.err << "qorx export-profile: no command sets a profile's owner: store in zqmap100.ownr the "
                      "owner's user name enciphered with the password cipher, as qorx user add enciphers a "
                      "password: add a user for the moment whose password is the owner's name, copy its "
                      "zqusr100.pswd into zqmap100.ownr and remove that user (see docs/getting-started.md, "
                      "step 3)\n";
        return 1;
    }
    // The path is asked of the exporter after the run instead of reusing the root from the command
    // line, because the help promises the export folder itself. Nothing else is printed here, so a
    // script can capture the line as it stands.
    io.out << exporter.path() << "\n";
    return 0;
}

} // namespace qorx::host
