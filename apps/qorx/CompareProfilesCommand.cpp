/*
 * Compares two migration profiles, given by number, and reports the run that results. The command
 * line is read and checked in full before an mpc::CompMPRF object gets the settings and does the
 * work in DoCompare. A connection opened afterwards reads the run's status from zqmpc100. A
 * comparison that returns false and a run whose status is not S give different messages, but both
 * exit with 1; wrong usage exits with 2.
 */
#include "Commands.h"

#include "CommandOptions.h"
#include "CompMPRF.h"
#include "CurrentError.h"
#include "QorxError.h"
#include "RepoOption.h"
#include "Vb.h"
#include "db/Database.h"

#include <QFileInfo>

namespace qorx::host {
namespace {

const QString kCommand = QStringLiteral("qorx compare-profiles");

void printHelp(QTextStream& out)
{
    out << "Usage: qorx compare-profiles --standard N --customised M --folder DIR [--run R] [--overwrite]\n"
        << "                             [--separator SEP] [--repo CONNECTION]\n\n"
        << "Compares the standard profile N with the customised profile M through the dictionary\n"
        << "comparison runs of their applications: the latest finished run (status S) that compares\n"
        << "the two source applications, and the one that compares the two target applications, both\n"
        << "made with field numbers, combined fields and reference modes ignored. It records which\n"
        << "mapping objects (zqmpc110) and which field rules (zqmpc150) the customisation needs to\n"
        << "change, maintain or remove; new tables the customised source application has are marked\n"
        << "\"Can be mapped from source\". The run's header row is in zqmpc100.\n\n"
        << "The run folder DIR/MPCRun/<run>-<standard source>-<standard target>-<customised source>-\n"
        << "<customised target> is made anew and holds the log LogFileMPC.txt and the bulk-load files\n"
        << "zqmpc110.dat and zqmpc150.dat, which the bulk-copy program loads.\n\n"
        << "  --run R          the run number (default: the highest plus one); a number in use is\n"
        << "                   refused unless --overwrite is given\n"
        << "  --overwrite      remove the rows of run R first\n"
        << "  --separator SEP  column separator of the bulk-load files (default \"|\"); a value that\n"
        << "                   holds it fails the load\n"
        << "Prints the run, the two dictionary comparison runs, the run folder and the run's status.\n"
        << "Exits 1 when the comparison could not run or its run ended with status E (errors).\n"
        << "Options: --repo CONNECTION (default $QORX_REPO, else ./qorx.db)\n";
}

// Takes whole decimal numbers within the range of int: 12 succeeds, while 1.5, 12a and an empty
// text fail and leave 0 in value.
bool toNumber(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

} // namespace

int runCompareProfiles(const QStringList& argsIn, Io& io)
{
    const std::optional<CommandLine> line = readCommandLine(argsIn,
                     {kRepoOptionSpec,
                      {"--standard"},
                      {"--customised"},
                      {"--folder"},
                      {"--run"},
                      {"--separator"},
                      {"--overwrite", 0}},
                     kCommand, io.err);
    if (!line)
        return 2;
    if (line->helpWanted()) {
        printHelp(io.out);
        return 0;
    }
    // Arguments that belong to no option. The command takes none, so the first of them is reported
    // as an error below.
    const QStringList& args = line->operands();
    QString repo, standard, customised, folder, run, separator = QStringLiteral("|");
    bool overwrite = false;
    try {
        repo = repoConnection(*line);
        standard = line->value("--standard");
        customised = line->value("--customised");
        folder = line->value("--folder");
        run = line->value("--run");
        // Asked with has, so the default bar is replaced only when the option is on the line.
        if (line->has("--separator"))
            separator = line->value("--separator");
        overwrite = line->has("--overwrite");
    } catch (const QorxError& e) {
        io.err << kCommand << ": " << e.description() << "\n";
        return 2;
    }
    // The run number stays 0 without --run and is passed on like that.
    int standardNumber = 0, customisedNumber = 0, runNumber = 0;
    // Only the first rule broken is reported: a stray argument, then a missing option, then a text
    // that is no number. The last test also does the converting, so the three numbers are filled
    // only when the tests before it have passed.
    QString problem;
    if (!args.isEmpty())
        problem = QStringLiteral("unexpected argument '") + args.first() + QLatin1Char('\'');
    else if (standard.isEmpty() || customised.isEmpty() || folder.isEmpty())
        problem = QStringLiteral("--standard, --customised and --folder are required");
    else if (!toNumber(standard, standardNumber) || !toNumber(customised, customisedNumber) ||
             (!run.isEmpty() && !toNumber(run, runNumber)))
        problem = QStringLiteral("--standard, --customised and --run take whole numbers");
    if (!problem.isEmpty()) {
        io.err << kCommand << ": " << problem << "\n";
        printHelp(io.err);
        return 2;
    }

    // The object gets the connection as text, not as an open connection, so the status query
    // further down opens one of its own.
    mpc::CompMPRF compare;
    compare.setConnectionString(repo);
    compare.setSourceMigrationProfile(standardNumber);
    compare.setTargetMigrationProfile(customisedNumber);
    // A relative --folder is resolved against the current directory here, so the folder printed at
    // the end does not depend on where it is read.
    compare.setFilesPath(QFileInfo(folder).absoluteFilePath());
    compare.setSeparator(separator);
    compare.setRunNumber(runNumber);
    // Without --overwrite the setter is not called and the object's own default holds.
    if (overwrite)
        compare.setOverWrite(QStringLiteral("Yes"));
    // CurrentError is state shared through static functions. It is cleared first so that an error
    // left from earlier work is not taken for one of this comparison.
    CurrentError::clear();
    if (!compare.DoCompare()) {
        // The reason is looked for in a fixed order: the comparison's own error, then
        // CurrentError, then a plain message when both are empty. One of the three is therefore
        // printed on every failure.
        const CurrentError current = CurrentError::get();
        if (!compare.getErrorDescription().isEmpty() || compare.comparison().errorNumber() != 0)
            io.err << kCommand << ": error " << compare.comparison().errorNumber() << ": "
                   << compare.getErrorDescription() << "\n";
        else if (current.isSet())
            io.err << kCommand << ": error " << current.number << ": " << current.description << "\n";
        else
            io.err << kCommand << ": the comparison failed\n";
        // A set CurrentError adds a second line with the profile numbers and the application names
        // the object holds, in the form: standard profile 1 (A/B), customised profile 2 (C/D).
        if (current.isSet())
            io.err
                << kCommand << ": standard profile " << standardNumber << " ("
                << compare.getStandardSourceApplication() << "/" << compare.getStandardTargetApplication()
                << "), customised profile " << customisedNumber << " ("
                << compare.getCustomizedSourceApplication() << "/" << compare.getCustomizedTargetApplication()
                << "): both profiles and a finished dictionary comparison run of their source and of their "
                   "target applications are needed\n";
        return 1;
    }
    // A reference into compare, valid only while that object lives.
    const mpc::ProfileComparison& c = compare.comparison();
    QString status;
    try {
        const auto connection = db::Connection::open(repo);
        // Without a matching row the status is an empty string, which counts as a failed run
        // below.
        status =
            connection
                ->scalar(QStringLiteral("select stat from zqmpc100 where mpcr = ?"), {int(c.runNumber())})
                .toString();
    } catch (const QorxError& e) {
        io.err << kCommand << ": " << e.description() << "\n";
        return 1;
    }
    // Printed before the status is judged, so that a run that ended with errors still shows its
    // number and the folder that holds its log.
    io.out << "Run: " << c.runNumber() << "\n"
           << "Source DDC run: " << vb::CStr(c.sourceRun()) << "\n"
           << "Target DDC run: " << vb::CStr(c.targetRun()) << "\n"
           << "Folder: " << compare.filesPath() << "\n"
           << "Status: " << status << "\n";
    // DoCompare can return true for a run that ended with errors, so only the stored status S
    // leads to exit code 0.
    if (status != QLatin1String("S")) {
        io.err << kCommand << ": the run ended with errors (error " << c.errorNumber() << ": "
               << compare.getErrorDescription() << "); see " << compare.filesPath() << "/LogFileMPC.txt\n";
        return 1;
    }
    return 0;
}

} // namespace qorx::host
