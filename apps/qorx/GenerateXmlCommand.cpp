/*
 * Writes conversion-object XML for the mapping objects of one migration profile and explains on
 * standard error why objects asked for did not come out. The entry point checks the call, refuses
 * runs that would endanger files, then hands the options to the generator and starts it.
 * Afterwards it compares the generator's counts and written list with what was asked. The helper
 * functions query the repository again through connections of their own, and serve only to name
 * reasons and to settle the exit code. They match table codes exactly as typed, so a code in the
 * wrong letter case is reported with a hint instead of being corrected.
 */
#include "CommandOptions.h"
#include "Commands.h"
#include "ProgressLines.h"
#include "RepoOption.h"
#include "UnfinishedLoads.h"

#include "ClsXMLGenerator.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QDir>

namespace qorx::host {

namespace {

const char* const kUsage =
    "Usage: qorx generate-xml --profile N (--range PKG MOD TBL PKG MOD TBL | --objects CODE,...)\n"
    "                         --out DIR [--option N] [--traverse] [--checked-out USER] [--split]\n"
    "                         [--include-2gb-check] [--clear] [--log FILE] [--repo CONNECTION]\n\n"
    "Writes one conversion-object XML file per mapping object of a migration profile whose\n"
    "tables lie in the range (package, module and table number from and to) or in the list of\n"
    "table codes, into DIR/<package><module>/x<code>0.XML.\n\n"
    "  --profile N          the migration profile number\n"
    "  --range ...          six bounds: from package, module, table; to package, module, table\n"
    "  --objects CODES      table codes separated by \",\" (no blanks)\n"
    "  --out DIR            the output folder (must exist unless --clear)\n"
    "  --option N           statuses exported: 0 generated, 1 maintained, 2 verified, 3 generated\n"
    "                       and verified, 4 all but errors, 5 all (default: V, G and E)\n"
    "  --traverse           look for objects missing in the profile in its parent profiles\n"
    "  --checked-out USER   take checked-out copies (status C) of a profile under revision control\n"
    "  --split              add the code that splits a conversion over run-time processes\n"
    "  --include-2gb-check  declare the row size of each target table\n"
    "  --clear              empty the output folder first (refused when it holds the repository,\n"
    "                       the log file or the current folder)\n"
    "  --log FILE           write the run's log to FILE (default: not kept; never a database)\n"
    "  --repo CONNECTION    a file path (SQLite) or a connection string (default: $QORX_REPO,\n"
    "                       else ./qorx.db)\n\n"
    "Progress goes to standard error, the summary to standard output. The exit code is 1 when\n"
    "the run stops on an error, an object is not written (the summary counts it), an object\n"
    "named with --objects is left out (not in the profile, or of a status the option does not\n"
    "take: named with why) or no document is written (each object asked for is then named with\n"
    "why it was skipped), 0 otherwise.\n";

// The single option that takes the objects of a status.
QString optionTaking(const QString& status)
{
    if (status == QLatin1String("G"))
        return QStringLiteral("--option 0");
    if (status == QLatin1String("M"))
        return QStringLiteral("--option 1");
    if (status == QLatin1String("V"))
        return QStringLiteral("--option 2");
    // Any other status, such as E, is only pointed to the option that takes everything. Options 3
    // and 4 take several statuses at once and are never suggested, since a single status has a
    // narrower choice.
    return QStringLiteral("--option 5");
}

// Why the run skipped the object `t` (a table code as given: the run matches codes as written),
// and what takes it: true, with that said, when the profile has no such object or the option does
// not take its status; the status without rules to write is said only when `always`.
bool explainSkipped(db::Connection& c, int mprf, const QString& t, const QString& statusList, Io& io,
                    bool always)
{
    // A table code is cut into two characters of package, three of module and the rest as table
    // number: abcde123 is looked up as ab, cde and 123. An empty answer is treated below as no
    // such object in the profile.
    auto statusOf = [&](const QString& code) {
        return c
            .scalar(QStringLiteral("select stat from zqmap120 where mprf = ? and tcpac = ? and tcmod = ? and "
                                   "tflno = ?"),
                    {mprf, code.left(2), code.mid(2, 3), code.mid(5)})
            .toString()
            .trimmed();
    };
    const QString status = statusOf(t);
    // The list holds statuses in single quotes, as for an SQL condition. Searching with the quotes
    // matches a whole entry: 'V','G','E' contains 'G' but not 'M'.
    const bool taken = statusList.contains(QLatin1Char('\'') + status + QLatin1Char('\''));
    // The object exists and the option takes it, so it was skipped for having no rules to write.
    // Unless the caller wants every object explained, that is not reported and does not count as
    // left out.
    if (!always && !status.isEmpty() && taken)
        return false;
    io.err << "qorx generate-xml: " << t << ": ";
    // The lower-case hint is tried first because the plain "no mapping object" message would hide
    // a mere difference in case. The second lookup runs only if the first found nothing and the
    // code really has upper-case letters.
    if (status.isEmpty() && t != t.toLower() && !statusOf(t.toLower()).isEmpty())
        io.err << "no mapping object in profile " << mprf << " under this code; " << t.toLower()
               << " has one (codes are matched as written)\n";
    else if (status.isEmpty())
        io.err << "no mapping object in profile " << mprf
               << " (--traverse looks for it in the parent profiles)\n";
    else if (!taken)
        io.err << "skipped, its status " << status << " is not among those the option takes (" << statusList
               << "); " << optionTaking(status) << " takes it\n";
    else
        io.err << "skipped, status " << status << " without rules to write (see --log)\n";
    // False is left for an object that was taken but had no rules, even when a message about it
    // was printed.
    return status.isEmpty() || !taken;
}

// Why a run that wrote no document skipped each object asked for, and what takes it.
void explainNothingWritten(const QString& repo, int mprf, const QString& objects, const QString& statusList,
                           Io& io)
{
    auto c = db::Connection::open(repo);
    const QVariant depth = c->scalar(QStringLiteral("select deph from zqmap100 where mprf = ?"), {mprf});
    // A depth below 1 accounts for all the objects at once, so it is reported alone and the single
    // codes are not gone through. If the query gives no valid value, the explanation goes on with
    // the checks below.
    if (depth.isValid() && depth.toLongLong() < 1) {
        io.err << "qorx generate-xml: profile " << mprf << " has depth " << depth.toLongLong()
               << " (zqmap100.deph), which holds no mapping objects of its own: set its depth to 1 or more\n";
        return;
    }
    // An empty list means that the run was given a range, because the entry point accepts exactly
    // one of the two. There are then no names to go through, and one general message has to do.
    if (objects.isEmpty()) {
        io.err << "qorx generate-xml: no object of the range has a status the option takes (" << statusList
               << "); --option 5 takes every status\n";
        return;
    }
    // The results are ignored here: a run that wrote nothing ends with exit code 1 whatever the
    // reasons are.
    for (const QString& code : objects.split(QLatin1Char(','), Qt::SkipEmptyParts))
        explainSkipped(*c, mprf, code.trimmed(), statusList, io, true);
}

// The objects named with --objects that a run which wrote others left out, each with why and what
// takes it: none in the profile, or a status the option does not take. An object skipped for a
// status without rules to write (comment only) is skipped as the summary counts it, not left out.
bool explainNamedLeftOut(const QString& repo, int mprf, const QString& objects, const QString& written,
                         const QString& statusList, Io& io)
{
    // The comparison with the codes asked for is case-sensitive, like the run itself. A code typed
    // in another case than the one written is therefore looked into as left out.
    const QStringList writtenCodes = written.split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto c = db::Connection::open(repo);
    bool leftOut = false;
    for (const QString& code : objects.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = code.trimmed();
        // The call must stay on the left of the "or". With leftOut first, the evaluation would
        // stop at the first object left out and the later ones would get no message.
        if (!writtenCodes.contains(t))
            leftOut = explainSkipped(*c, mprf, t, statusList, io, false) || leftOut;
    }
    return leftOut;
}

// A run asked for objects by name that found none of them among the tables of the target
// application's dictionary stops with the component's "select a valid range" and a range of
// blanks; each object is named instead, with why it is not there.
void explainNoneListed(const QString& repo, int mprf, const QString& objects, Io& io)
{
    auto c = db::Connection::open(repo);
    // The dictionary is kept per application, so the profile's target application has to be known
    // before a code can be looked up in it.
    const QString tapp =
        c->scalar(QStringLiteral("select tapp from zqmap100 where mprf = ?"), {mprf}).toString().trimmed();
    // Cuts the code the same way as the mapping lookup does, but asks the dictionary, which is
    // what decides whether the run can list the table at all.
    const auto isTable = [&](const QString& code) {
        return c->scalar(QStringLiteral(
                             "select count(*) from zqddi140 where appl = ? and cpac = ? and cmod = ? and "
                             "flno = ?"),
                         {tapp, code.left(2), code.mid(2, 3), code.mid(5)})
                   .toLongLong() > 0;
    };
    // Asks the profile instead of the dictionary. A code found here but not there points to a
    // dictionary that was not loaded in full, not to a mistyped code.
    const auto hasObject = [&](const QString& code) {
        return c->scalar(
                    QStringLiteral("select count(*) from zqmap120 where mprf = ? and tcpac = ? and tcmod = ? "
                                   "and tflno = ?"),
                    {mprf, code.left(2), code.mid(2, 3), code.mid(5)})
                   .toLongLong() > 0;
    };
    for (const QString& given : objects.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = given.trimmed();
        io.err << "qorx generate-xml: " << t << ": ";
        // The tests run from the most helpful answer to the least: another letter case, then a
        // mapping object without its table, then neither. The case hint comes up only when the
        // lower-case form really is a table.
        if (t != t.toLower() && isTable(t.toLower()))
            io.err << "no table of the dictionary of application " << tapp << " under this code; "
                   << t.toLower() << " is one (codes are matched as written)\n";
        else if (hasObject(t))
            io.err << "not a table of the dictionary of application " << tapp
                   << " (zqddi140), though profile " << mprf
                   << " has a mapping object for it: load the dictionary that lists it\n";
        else
            io.err << "neither a table of the dictionary of application " << tapp
                   << " nor a mapping object in profile " << mprf << "\n";
    }
    io.err << "qorx generate-xml: none of the objects asked for is a table of the dictionary of application "
           << tapp << "; no document was written\n";
}

} // namespace

// A wrong call found by the checks here returns 2; once the arguments are accepted, anything that
// goes wrong returns 1. The checks that can refuse the run come before the steps that write or
// delete, and that order has to be kept.
int runGenerateXml(const QStringList& arguments, Io& io)
{
    const std::optional<CommandLine> line = readCommandLine(arguments,
                                                            {kRepoOptionSpec,
                                                             {"--traverse", 0},
                                                             {"--split", 0},
                                                             {"--include-2gb-check", 0},
                                                             {"--clear", 0},
                                                             {"--profile"},
                                                             {"--range", 6},
                                                             {"--objects"},
                                                             {"--out"},
                                                             {"--option"},
                                                             {"--checked-out"},
                                                             {"--log"}},
                                                            QStringLiteral("qorx generate-xml"), io.err);
    if (!line)
        return 2;
    if (line->helpWanted()) {
        io.out << kUsage;
        return 0;
    }
    try {
        const QString repo = repoConnection(*line);
        const bool traverse = line->has("--traverse");
        const bool split = line->has("--split");
        const bool check2gb = line->has("--include-2gb-check");
        const bool clear = line->has("--clear");
        const QString profile = line->value("--profile");
        const QStringList range = line->values("--range");
        const QString objects = line->value("--objects");
        const QString out = line->value("--out");
        const QString option = line->value("--option");
        const QString checkedOut = line->value("--checked-out");
        const QString logFile = line->value("--log");
        if (!line->operands().isEmpty()) {
            io.err << "qorx generate-xml: unexpected argument '" << line->operands().first()
                   << "'; see qorx generate-xml --help\n";
            return 2;
        }
        bool ok = false;
        const int mprf = profile.toInt(&ok);
        // The limits are those of a signed 16-bit number: 32767 is accepted and 32768 is refused.
        // A text that is no number fails through ok.
        if (!ok || mprf < -32768 || mprf > 32767) {
            io.err << "qorx generate-xml: --profile needs a number from -32768 to 32767\n";
            return 2;
        }
        // Equal emptiness means that both were given or neither was; each case is refused, so the
        // code below can tell the mode from either value alone.
        if (range.isEmpty() == objects.isEmpty()) {
            io.err << "qorx generate-xml: give either --range or --objects\n";
            return 2;
        }
        if (out.isEmpty()) {
            io.err << "qorx generate-xml: --out DIR is required\n";
            return 2;
        }
        // -1 stands for "not given". The generator's setter is then not called, and its default
        // choice of statuses stays in force.
        int optionValue = -1;
        if (!option.isEmpty()) {
            optionValue = option.toInt(&ok);
            if (!ok || optionValue < 0 || optionValue > 5) {
                io.err << "qorx generate-xml: --option needs a number from 0 to 5\n";
                return 2;
            }
        }

        if (refuseUnfinishedLoads(QStringLiteral("qorx generate-xml"), repo, mprf, io))
            return 1;
        // Neither the log nor clearing the output may take the repository (or the log, or the
        // folder the user stands in) with it.
        refuseToLoseFiles(repo, logFile, clear ? out : QString());
        // Opened only after the check above has passed, because opening for writing may already
        // cost the file its contents. Without --log the run still gets a stream, held in memory
        // and dropped at the end.
        std::unique_ptr<TextStream> log =
            logFile.isEmpty() ? TextStream::memory() : TextStream::open(logFile, TextStream::Mode::Write);
        xmlgen::ClsXMLGenerator generator;
        generator.setConnectionString(repo);
        generator.setMigrationProfile(mprf);
        generator.setLogStream(log.get());
        // Set before the clearing below, which works on this folder. The path is made absolute, so
        // a relative --out is resolved against the current folder here.
        generator.setXmlPath(QDir(out).absolutePath());
        if (clear) {
            // Creates the parent only: for /data/run/out it makes /data/run. The folder itself is
            // left to the generator, and the check for existence below shows whether it is there.
            QDir().mkpath(QFileInfo(QDir(out).absolutePath()).path());
            // The setter can fail on the spot, so its error text is read right after it. An empty
            // text means that the run may go on.
            generator.setClearXmlDirectory(true);
            if (!generator.errorDescription().isEmpty()) {
                io.err << "qorx generate-xml: " << generator.errorDescription() << "\n";
                return 1;
            }
        }
        // Without --clear nothing creates the folder, so a mistyped --out stops here before the
        // generator is started.
        if (!QDir(generator.xmlPath()).exists()) {
            io.err << "qorx generate-xml: the output folder " << out << " does not exist\n";
            return 1;
        }
        if (!range.isEmpty()) {
            // The six values come in the order package, module, table, first for the lower bound
            // and then for the upper one. The indexes rely on --range being declared with six
            // values above.
            generator.setPackageFrom(range[0]);
            generator.setModuleFrom(range[1]);
            generator.setTableFrom(range[2]);
            generator.setPackageTo(range[3]);
            generator.setModuleTo(range[4]);
            generator.setTableTo(range[5]);
        } else {
            generator.setSelectedObjects(objects);
        }
        if (optionValue >= 0)
            generator.setGenerationOption(optionValue);
        generator.setTraverse(traverse);
        // The two settings belong together: checked-out copies are considered only along with the
        // user who holds them.
        if (!checkedOut.isEmpty()) {
            generator.setConsiderCheckedOut(true);
            generator.setUserName(checkedOut);
        }
        generator.setSplitProcvms(split);
        generator.setInclude2GBCheck(check2gb);

        ProgressLines progress(io.err);
        // The handler refers to the local progress object, so GenerateXMLFile has to be called
        // while that object is still in scope.
        generator.setProgressHandler([&](qint64 n, const QString& code) {
            progress.add(QStringLiteral("qorx generate-xml: table %1 %2").arg(QString::number(n), code));
        });
        const bool done = generator.GenerateXMLFile();
        // Progress shares standard error with the messages below, so it is ended before any of
        // them is printed. The log is closed on success and failure alike, before a message can
        // send the user to it.
        progress.finish();
        log->close();
        if (!done) {
            // This error is recognised by the start of its text. With --objects it is replaced by
            // a reason for each code; with --range the generator's own message is printed, as for
            // other errors.
            if (!objects.isEmpty() && generator.errorDescription().startsWith(QLatin1String("123-")))
                explainNoneListed(repo, mprf, objects, io);
            else
                io.err << "qorx generate-xml: " << generator.errorDescription() << "\n";
            return 1;
        }
        for (const QString& line : xmlgen::GenerationRun::summaryLines(generator.lastCounts()))
            io.out << line << "\n";
        io.out << "Mapping objects found: " << generator.noOfXMLGenerated() << "\n";
        const xmlgen::RunCounts& counts = generator.lastCounts();
        io.out << "Generated: " << counts.writtenList << "\n";
        // Two different figures are shown: errors logged, and objects that were not written
        // because of them. Such a run still prints its summary and fails only through the exit
        // code.
        if (counts.errors > 0)
            io.err << "qorx generate-xml: " << counts.errorsLogged << " error(s) logged; " << counts.errors
                   << " object(s) were not written; last error: " << generator.errorDescription().trimmed()
                   << "\n";
        // A run that wrote no document did not do its work, even when it met no error; nor did one
        // that left an object out, or one that left out an object it was asked for by name.
        if (counts.written == 0 && counts.errors == 0)
            explainNothingWritten(repo, mprf, objects, generator.statusList(), io);
        // Requiring a written document keeps this apart from the explanation above, so no object
        // is explained twice. It also means that the repository is not opened again for a range.
        const bool namedLeftOut =
            counts.written > 0 && !objects.isEmpty() &&
            explainNamedLeftOut(repo, mprf, objects, counts.writtenList, generator.statusList(), io);
        // Three documents written without errors still give 1 when a fourth code named with
        // --objects is missing in the profile. An object skipped for lack of rules does not change
        // the 0.
        return counts.written == 0 || counts.errors > 0 || namedLeftOut ? 1 : 0;
    } catch (const QorxError& e) {
        // Errors thrown by the repository, the log or the checks on files all end here with 1,
        // unlike generate-scripts, which returns 2 for them.
        io.err << "qorx generate-xml: " << e.description() << "\n";
        return 1;
    }
}

} // namespace qorx::host
