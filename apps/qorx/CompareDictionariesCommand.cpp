/*
 * Runs one comparison of two data dictionaries from the command line, or ends the dead runs of a
 * pair with --recover. The line is read into Options, both applications are checked against the
 * repository, and a ddc::CompareDDC driver gets the settings and does the comparing. The checks,
 * the driver and the closing queries share one database connection. The outcome is judged twice:
 * first by the driver's return value, then by the status stored in zqddc100. Only a run with
 * status S is reported as success.
 */
#include "Commands.h"

#include "CommandOptions.h"
#include "CompareDDC.h"
#include "ComparisonRun.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "RepoOption.h"
#include "RunNumber.h"
#include "TerminalProgress.h"
#include "db/BulkCopy.h"
#include "db/Database.h"

#include <QFileInfo>

namespace qorx::host {
namespace {

const QString kCommand = QStringLiteral("qorx compare-dictionaries");

void printHelp(QTextStream& out)
{
    out << "Usage: qorx compare-dictionaries --source APP --target APP --folder DIR [--run N] [--overwrite]\n"
        << "           [--ignore-field-numbers] [--ignore-combined-fields] [--ignore-reference-modes]\n"
        << "           [--legacy] [--separator SEP] [--database-type TYPE] [--repo CONNECTION]\n"
        << "       qorx compare-dictionaries --recover --source APP --target APP [--repo CONNECTION]\n\n"
        << "Compares the data dictionary of the source application with that of the target application\n"
        << "in one comparison run: enumeration constants, domains, child fields, fields, indexes and\n"
        << "tables (with --legacy: the legacy tables and fields, or flat-file definitions, of two legacy\n"
        << "applications). Every object of either dictionary gets one row in the run's result tables,\n"
        << "marked N (only in the target), R (only in the source), U (unchanged) or C (changed).\n"
        << "The run's folder DIR/DDCRuns/RUN-SOURCE-TARGET (DIR is made when missing) holds its log\n"
        << "(LogFileDDC.txt) and result files. Prints the run number, its status (S ended well, E ended\n"
        << "with errors) and the count of rows per result table and change type.\n\n"
        << "  --run N             the run's number (a new one when not given); a run that exists\n"
        << "                      already is refused unless --overwrite replaces it\n"
        << "  --overwrite         clear the run of that number first\n"
        << "  --ignore-field-numbers, --ignore-combined-fields, --ignore-reference-modes\n"
        << "                      do not count differences in field numbers, combined fields or\n"
        << "                      reference modes\n"
        << "  --separator SEP     field separator of the result files (default \"|\")\n"
        << "  --database-type     \"SQL SERVER\" (default) or \"ORACLE\" (lines end with \"|\")\n"
        << "  --recover           only end the runs of the pair that a process left running when it\n"
        << "                      was killed: their status becomes E (a new run of the pair does that\n"
        << "                      first, too)\n"
        << "Both applications must be in the repository: target-ERP dictionaries, or legacy ones\n"
        << "with --legacy. Exits 0 when the run ended S, 1 when it ended E or could not run, 2 for\n"
        << "wrong usage.\n"
        << "Options: --repo CONNECTION (default $QORX_REPO, else ./qorx.db)\n";
}

struct Options
{
    // The separator and the database type keep these defaults when their options are not given.
    QString repo, source, target, folder, separator = QStringLiteral("|"),
                                          type = QStringLiteral("SQL SERVER");
    // Stays 0 without --run and reaches the driver like that, so --run 0 means the same as leaving
    // the option out.
    double run = 0;
    bool recover = false, overwrite = false, ignoreFieldNumbers = false, ignoreCombined = false, ignoreReferenceModes = false,
         legacy = false;
};

// Reads the options; an empty result with `error` set is a usage error.
bool readOptions(const CommandLine& line, Options& o, QString& error)
{
    // A QorxError raised while the options are read counts as wrong usage, so the command ends
    // with 2 and the help, not with 1.
    try {
        o.repo = repoConnection(line);
        o.source = line.value("--source");
        o.target = line.value("--target");
        o.folder = line.value("--folder");
        // An empty --separator still replaces the default, while an empty --database-type leaves
        // SQL SERVER in place.
        if (line.has("--separator"))
            o.separator = line.value("--separator");
        const QString type = line.value("--database-type");
        if (!type.isEmpty())
            o.type = type;
        const QString run = line.value("--run");
        if (!run.isEmpty()) {
            bool ok = false;
            o.run = run.toDouble(&ok);
            if (!ok) {
                error = QStringLiteral("--run needs a number, not '") + run + QLatin1Char('\'');
                return false;
            }
        }
        o.recover = line.has("--recover");
        o.overwrite = line.has("--overwrite");
        o.ignoreFieldNumbers = line.has("--ignore-field-numbers");
        o.ignoreCombined = line.has("--ignore-combined-fields");
        o.ignoreReferenceModes = line.has("--ignore-reference-modes");
        o.legacy = line.has("--legacy");
    } catch (const QorxError& e) {
        error = e.description();
        return false;
    }
    // The first rule broken is the one reported. Recovery needs only the pair of applications; a
    // comparison needs the folder too.
    if (!line.operands().isEmpty())
        error = QStringLiteral("unexpected argument '") + line.operands().first() + QLatin1Char('\'');
    else if (o.recover && (o.source.isEmpty() || o.target.isEmpty()))
        error = QStringLiteral("--recover needs --source and --target");
    else if (!o.recover && (o.source.isEmpty() || o.target.isEmpty() || o.folder.isEmpty()))
        error = QStringLiteral("--source, --target and --folder are required");
    // The caller must pass in an empty error, since text left in it from before would read as a
    // failure here.
    return error.isEmpty();
}

// An application compared must be in the repository, and of the kind the run compares.
void checkApplication(db::Connection& c, const QString& appl, bool legacy)
{
    // A missing row and a null extn are told apart: an invalid value means that the application is
    // unknown, a null one that it is there but is not a target-ERP dictionary.
    const QVariant extn = c.scalar(QStringLiteral("select extn from zqddi100 where appl = ?"), {appl});
    if (!extn.isValid())
        throw QorxError(
            err::InvalidCall, kCommand,
            QStringLiteral("The application %1 is not in the repository (it has no dictionary header).")
                .arg(appl));
    // Only the value 1 marks a target-ERP dictionary; null and every other number count as legacy.
    const bool erp = !extn.isNull() && extn.toInt() == 1;
    // The caller checks both applications with the same flag, so a target-ERP dictionary and a
    // legacy one cannot get into one run.
    if (legacy && erp)
        throw QorxError(
            err::InvalidCall, kCommand,
            QStringLiteral("The application %1 holds a target-ERP dictionary; compare it without --legacy.")
                .arg(appl));
    if (!legacy && !erp)
        throw QorxError(
            err::InvalidCall, kCommand,
            QStringLiteral("The application %1 is a legacy application; compare it with --legacy.")
                .arg(appl));
}

// Prints one line per result table, such as "zqddc140: N 3 R 0 U 120 C 7". The lists fix the order
// of the tables, and the legacy flag picks the list.
void printCounts(QTextStream& out, db::Connection& c, double run, bool legacy)
{
    static const QStringList dictionary{"zqddc230", "zqddc220", "zqddc160",
                                        "zqddc150", "zqddc200", "zqddc140"};
    static const QStringList legacyTables{"zqldc140", "zqldc150", "zqldc141"};
    for (const QString& table : legacy ? legacyTables : dictionary) {
        QMap<QString, qint64> counts;
        // The table name is put into the text because a placeholder can stand only for a value; it
        // comes from the fixed lists above. The run number is bound.
        db::Rows rows = c.query(
            QStringLiteral("select ctyp, count(*) from %1 where runn = ? group by ctyp").arg(table), {run});
        while (rows.next())
            counts[rows.value(0).toString()] = rows.value(1).toLongLong();
        out << table << ":";
        // Grouping gives no row for a change type that did not occur, so the map has no entry for
        // it and value() supplies the 0.
        for (const char* type : {"N", "R", "U", "C"})
            out << " " << type << " " << counts.value(QLatin1String(type));
        out << "\n";
    }
}

// Needs no driver and no folder: it opens the repository, ends the pair's dead runs and names each
// one. Finding none is success too, so the command can be repeated without harm to its exit code.
int recover(const Options& o, Io& io)
{
    try {
        const std::shared_ptr<db::Connection> connection = db::Connection::open(o.repo);
        const QList<double> ended = ddc::ComparisonRun::endDeadRuns(*connection, o.source, o.target);
        for (const double run : ended)
            io.out << "Recovered comparison run " << ddc::runNumberText(run) << " of " << o.source << " with "
                   << o.target << ": its process is gone; status E\n";
        if (ended.isEmpty())
            io.out << "Nothing to recover for the comparison of " << o.source << " with " << o.target << "\n";
        return 0;
    } catch (const QorxError& e) {
        io.err << kCommand << ": " << e.description() << "\n";
        return 1;
    }
}

} // namespace

int runCompareDictionaries(const QStringList& args, Io& io)
{
    // Options marked 0 are switches, read later with has alone; the others carry a value.
    const std::optional<CommandLine> line = readCommandLine(args,
                     {kRepoOptionSpec,
                      {"--source"},
                      {"--target"},
                      {"--folder"},
                      {"--separator"},
                      {"--database-type"},
                      {"--run"},
                      {"--recover", 0},
                      {"--overwrite", 0},
                      {"--ignore-field-numbers", 0},
                      {"--ignore-combined-fields", 0},
                      {"--ignore-reference-modes", 0},
                      {"--legacy", 0}},
                     kCommand, io.err);
    if (!line)
        return 2;
    // Help is answered before the options are checked, so it works without the required ones.
    if (line->helpWanted()) {
        printHelp(io.out);
        return 0;
    }
    Options o;
    QString usage;
    if (!readOptions(*line, o, usage)) {
        io.err << kCommand << ": " << usage << "\n";
        printHelp(io.err);
        return 2;
    }
    // Recovery leaves before the driver is made. It uses only the repository and the two
    // applications; other options given with it have no effect.
    if (o.recover)
        return recover(o, io);

    ddc::CompareDDC driver;
    // Declared outside the try block because the queries after the run use the same connection.
    std::shared_ptr<db::Connection> connection;
    try {
        connection = db::Connection::open(o.repo);
        // Both checks come before the folder is made, so a wrong application name leaves no new
        // folder behind.
        checkApplication(*connection, o.source, o.legacy);
        checkApplication(*connection, o.target, o.legacy);
        // The database, server, user and password for the bulk copy come from the same --repo text
        // as the connection, so both lead to one repository.
        const db::BcpTarget target = db::bcpTargetFor(o.repo, o.separator);
        driver.setConnection(connection);
        driver.setSourceApplication(o.source);
        driver.setTargetApplication(o.target);
        driver.setRunNumber(o.run);
        // As other commands make the folder they write into; the run makes its own inside it.
        fs::createFolder(QFileInfo(o.folder).absoluteFilePath());
        driver.setFilesPath(QFileInfo(o.folder).absoluteFilePath());
        driver.setSeparator(o.separator);
        // The driver takes these three switches as the numbers 1 and 0.
        driver.setIgnoreFldNum(o.ignoreFieldNumbers ? 1 : 0);
        driver.setIgnoreCombFld(o.ignoreCombined ? 1 : 0);
        driver.setIgnoreRefMode(o.ignoreReferenceModes ? 1 : 0);
        driver.setDatabaseName(target.database);
        driver.setDatabaseServerName(target.server);
        driver.setDatabaseUserName(target.user);
        driver.setDatabasePassword(target.password);
        driver.setDatabaseType(o.type);
    } catch (const QorxError& e) {
        io.err << kCommand << ": " << e.description() << "\n";
        return 1;
    }

    // Progress goes to the error stream, which leaves standard output to the run's results.
    io.err << "compare-dictionaries: comparing " << o.source << " with " << o.target << " ...\n";
    io.err.flush();
    // The driver takes this choice as the word Yes or No, not as a flag.
    const QString overWrite = o.overwrite ? QStringLiteral("Yes") : QStringLiteral("No");
    TerminalProgress progress(io, kCommand);
    ProgressMeter meter(progress.observer());
    // The driver's settings hold a plain pointer to the meter, so the meter must live until the
    // comparison is over; being a local of this function, it does.
    driver.run().settings().meter = &meter;
    bool ok = false;
    try {
        ok = o.legacy ? driver.CompareLgcyDD(overWrite) : driver.CompareDD(overWrite);
    } catch (const QorxError& e) {
        // The progress display is ended before the error is written, as both use the same streams.
        progress.end();
        io.err << kCommand << ": error " << e.number() << ": " << e.description() << "\n";
        return 1;
    }
    // The meter reports through the observer of the progress display, so it is finished first and
    // the display ended after it.
    meter.finish();
    progress.end();
    // Prints nothing when the driver holds neither an error number nor a description; the callers
    // add a line of their own where one is needed.
    const auto printError = [&] {
        if (driver.getErrorNumber() != 0 || !driver.getErrorDescription().isEmpty())
            io.err << kCommand << ": error " << driver.getErrorNumber() << ": "
                   << driver.getErrorDescription() << "\n";
    };
    if (!ok) {
        printError();
        // With no error recorded, printError has stayed silent, so this line makes sure that a
        // failure never ends without a message.
        if (driver.getErrorNumber() == 0 && driver.getErrorDescription().isEmpty())
            io.err << kCommand << ": the run could not be made or ended\n";
        return 1;
    }
    try {
        // The number is asked of the driver, not taken from the options, where it is 0 for a new
        // run. If no row matches, the status is an empty string, which the test for S below treats
        // as a failed run.
        const QString status =
            connection
                ->scalar(QStringLiteral("select stat from zqddc100 where runn = ? and spln = ? and tpln = ?"),
                         {driver.runNumber(), o.source, o.target})
                .toString();
        io.out << "Run " << ddc::runNumberText(driver.runNumber()) << ": " << status << "\n";
        io.out << "Folder: " << driver.filesPath() << "\n";
        // The counts are printed before the status is judged, so a run that ended with errors
        // still shows what it stored.
        printCounts(io.out, *connection, driver.runNumber(), o.legacy);
        if (status != QLatin1String("S")) {
            io.err << kCommand << ": the run ended with errors; see " << driver.filesPath()
                   << "/LogFileDDC.txt\n";
            printError();
            return 1;
        }
        return 0;
    } catch (const QorxError& e) {
        io.err << kCommand << ": " << e.description() << "\n";
        return 1;
    }
}

} // namespace qorx::host
