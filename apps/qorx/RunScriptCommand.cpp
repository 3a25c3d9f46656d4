/*
 * Turns the command line into script::RunOptions, hands them to script::runScript and reports the
 * result as text and as an exit status. What can be refused from the arguments alone is refused
 * first, with status 2: option values, then a log or bad file that is the target database, then
 * the number of operands and the kind of the input files. The runner's progress is shown while it
 * works and ended before its report is printed.
 */
#include "Commands.h"
#include "FileSystem.h"

#include "CommandOptions.h"
#include "QorxError.h"
#include "RepoOption.h"
#include "ScriptRunner.h"
#include "TerminalProgress.h"

#include <QFileInfo>

namespace qorx::host {
namespace {

// Names the command in parse errors and starts each line of its own on the error stream.
const QString kCommand = QStringLiteral("qorx run-script");

// Takes the stream because help that was asked for goes to the output, while help shown after a
// wrong number of operands goes to the error stream.
void printHelp(QTextStream& out)
{
    out << "Usage: qorx run-script SCRIPT [--data DIR] [--out DIR] [--log FILE] [--bad FILE] [--target CONNECTION]\n"
        << "                       [--lookup FILE] [--split FILE] [--cancel FILE] [--target-db N] [--entry NAME] [--check]\n\n"
        << "Runs a generated legacy conversion script headless. The whole script is checked first; then its\n"
        << "script-level statements run and its entry Sub (the first Sub of the text) is called with the\n"
        << "run-time objects the scripts expect: ObjLog, ObjBadFile, Objerr, ObjCnv (the conversion\n"
        << "functions), ObjHash, ObjLF, objsplitdict and, per table of the script's first line, its data\n"
        << "file writer and its target loader. Legacy sources are opened read-only.\n\n"
        << "  --data DIR      flat files and their Schema.ini (default: the folder the script's text-driver\n"
        << "                  connection names when it exists, else the script's folder)\n"
        << "  --out DIR       where OUT/<table>.dat data files go (default: the script's folder)\n"
        << "  --log FILE      the run's log, appended (default: OUT/<script>.log)\n"
        << "  --bad FILE      rejected records, created empty (default: OUT/<script>.bad)\n"
        << "  --target CONN   the database the target loaders insert into (SQLite file or connection\n"
        << "                  string); each table of the script's first line must exist there\n"
        << "  --lookup FILE   LookupApplication.txt: data source, login and password of ObjLF\n"
        << "  --split FILE    a filled-in splitinfo.xml: the key ranges objsplitdict gives\n"
        << "  --cancel FILE   the run stops at its next cancel check when this file exists\n"
        << "                  (default: $QORX_TEMP/<script>.cancel)\n"
        << "  --target-db N   ObjCnv.TargetDb: 1 Oracle, 2 MSSQL, 3 Db2, 4 Informix, 5 Others\n"
        << "  --entry NAME    the Sub to call instead of the first one\n"
        << "  --check         only check the script; nothing is run or written\n\n"
        << "A data source in a script is a connection string, an SQLite file or host[:port]/database\n"
        << "(PostgreSQL, with the login and password the script gives).\n"
        << "Before the first record the target must hold every table of the script's first line; a\n"
        << "missing one stops the run with nothing written.\n"
        << "Exit status: 0 when the script left no error message and no record was rejected; 1 when it\n"
        << "left one (a cancelled run and a target without a table of the script included); 2 when the\n"
        << "script or an option was refused before anything was touched; 3 when the run ended without\n"
        << "error but records were rejected (refused by the target or written to the bad file): its last\n"
        << "line says how many.\n\n"
        << "Setting: QORX_LOOKUP_MEMORY, the memory the lookup tables a run reads whole may take\n"
        << "together: megabytes, or a number with K, M or G (512K, 64M, 2G); 0 reads none whole\n"
        << "(default: an eighth of the machine's memory, at most 1G and at least 64M). A table of a\n"
        << "unique key beyond it keeps the rows read up to it; other keys are asked of its engine.\n";
}

} // namespace

int runRunScript(const QStringList& argsIn, Io& io)
{
    const std::optional<CommandLine> line = readCommandLine(argsIn,
                     {{"--data"},
                      {"--out"},
                      {"--log"},
                      {"--bad"},
                      {"--target"},
                      {"--lookup"},
                      {"--split"},
                      {"--cancel"},
                      {"--entry"},
                      {"--target-db"},
                      {"--check", 0}},
                     kCommand, io.err);
    if (!line)
        return 2;
    if (line->helpWanted()) {
        printHelp(io.out);
        return 0;
    }
    const QStringList& args = line->operands();
    script::RunOptions o;
    try {
        // Pairs each text option with the field it fills, so that one loop can apply the same
        // check to them. The number and the flag are read separately below.
        const std::pair<const char*, QString*> options[] = {
            {"--data", &o.dataFolder}, {"--out", &o.outFolder},       {"--log", &o.logFile},
            {"--bad", &o.badFile},     {"--target", &o.target},       {"--lookup", &o.lookupFile},
            {"--split", &o.splitFile}, {"--cancel", &o.cancelFile},   {"--entry", &o.entry},
        };
        for (const auto& [name, value] : options) {
            *value = line->value(name);
            // An option left out is fine, but one given blank, as an unset shell variable would
            // give it, is refused instead of passing for one left out.
            if (line->has(name) && value->trimmed().isEmpty())
                throw QorxError(err::InvalidCall, kCommand, QLatin1String(name) + QStringLiteral(" needs a value"));
        }
        const QString targetDb = line->value("--target-db");
        // Without the option, targetDb keeps the value RunOptions starts with.
        if (line->has("--target-db")) {
            bool ok = false;
            o.targetDb = targetDb.toInt(&ok);
            // Both tests are needed: toInt gives 0 for "abc", which lies in the range, so only ok
            // catches it, while "6" reads well and fails the range.
            if (!ok || o.targetDb < 0 || o.targetDb > 5)
                throw QorxError(err::InvalidCall, kCommand, QStringLiteral("--target-db takes 0 to 5"));
        }
        o.checkOnly = line->has("--check");
        // The log is appended to and the bad file made empty: neither may be a database.
        for (const QString* file : {&o.logFile, &o.badFile})
            if (!file->isEmpty())
                fs::refuseToOverwrite(*file, sqliteFileOf(o.target), QStringLiteral("the target database"));
    } catch (const QorxError& e) {
        // The runner has not been called yet, so status 2 keeps its meaning that nothing was
        // touched.
        io.err << kCommand << ": " << e.description() << "\n";
        return 2;
    }
    // Checked after the options, so a bad option is reported without the help text. Of two
    // operands the second is named, as the first is taken for the script.
    if (args.size() != 1) {
        io.err << kCommand << ": "
               << (args.isEmpty() ? QStringLiteral("the script to run is missing")
                                  : QStringLiteral("unexpected argument '%1'").arg(args.size() > 1 ? args.at(1) : args.first()))
               << "\n";
        printHelp(io.err);
        return 2;
    }
    o.script = args.first();
    // A FIFO would block the run and a device never end it; a missing file is the runner's to report.
    for (const QString* file : {&o.script, &o.splitFile, &o.lookupFile}) {
        // An empty path here is an option that was left out.
        if (file->isEmpty() || !QFileInfo::exists(*file))
            continue;
        try {
            fs::refuseIfNotRegularFile(*file);
        } catch (const QorxError& e) {
            io.err << kCommand << ": " << e.description() << "\n";
            return 2;
        }
    }

    // Declared before the run so that it outlives the call to runScript, which gets its observer
    // through the options.
    TerminalProgress progress(io, kCommand);
    o.progress = progress.observer();
    const script::RunReport r = script::runScript(o);
    // Ended ahead of everything printed below, refusals included, so that the report does not run
    // into a progress line.
    progress.end();
    // Tested before checkOnly because a script that is only checked can be refused too; "no
    // errors" may be said only of one that passed.
    if (r.outcome == script::RunReport::Outcome::Refused) {
        for (const QString& line : r.refusals)
            io.err << line << "\n";
        io.err << kCommand << ": refused; nothing was run\n";
        return 2;
    }
    // A check stops here, as the lines below describe a run that did not take place.
    if (o.checkOnly) {
        io.out << o.script << ": no errors\n";
        return 0;
    }
    // From here to the log's path the report is the same for each outcome of a run, so a failed
    // one also shows what it wrote and where.
    io.out << "Cancel file: " << r.cancelFile << "\n";
    for (const auto& f : r.dataFiles)
        io.out << "Data file " << f.path << ": " << f.lines << " line(s)\n";
    for (const auto& t : r.targetTables)
        io.out << "Target table " << t.table << ": " << t.added << " record(s) added, " << t.rejected
               << " rejected\n";
    if (!r.lastRejection.isEmpty())
        io.out << "Last rejection: " << r.lastRejection << "\n";
    if (!r.badFile.isEmpty())
        io.out << "Bad lines: " << r.badLines << " (" << r.badFile << ")\n";
    if (!r.logFile.isEmpty())
        io.out << "Log: " << r.logFile << "\n";
    if (r.outcome == script::RunReport::Outcome::Completed) {
        io.out << "Completed without error\n";
        return 0;
    }
    // Not a failure of the script, yet not a clean end: status 3 lets a caller tell it from both.
    if (r.outcome == script::RunReport::Outcome::Rejected) {
        const QString rejected = QStringLiteral("%1 record(s) rejected; see the bad file").arg(r.rejectedRecords);
        io.out << "Completed with rejections: " << rejected << "\n";
        // The reason goes to both streams: the output holds the complete report, and a caller who
        // keeps only the errors still sees why the status is not 0.
        io.err << kCommand << ": " << rejected << "\n";
        return 3;
    }
    // Whatever is neither refused, completed nor rejected ends here, a cancelled run included.
    io.out << "Error: " << r.errorMessage << "\n";
    io.err << kCommand << ": " << r.errorMessage << "\n";
    return 1;
}

} // namespace qorx::host
