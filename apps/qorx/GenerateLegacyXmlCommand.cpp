/*
 * Checks a command line and drives ClsXMLLegacy to write the legacy documents of one migration
 * profile. The first try block only fills local variables and ends with 2 on a mistake; the second
 * works with the repository and the disk and ends with 1 on failure. Order matters in the second:
 * unfinished loads and endangered files are checked before the log is opened and the output folder
 * cleared. The generator then reports through its result, its error text and its counts, from
 * which the summary on io.out, the messages on io.err and the status are made.
 */
#include "CommandOptions.h"
#include "Commands.h"
#include "Hints.h"
#include "ProgressLines.h"
#include "RepoOption.h"
#include "UnfinishedLoads.h"

#include "ClsXMLLegacy.h"
#include "QorxError.h"
#include "TextStream.h"

#include <QDir>
#include <QFileInfo>

namespace qorx::host {

namespace {

// Printed for --help only. A mistake in the arguments gets a single line that points to --help.
const char* const kUsage =
    "Usage: qorx generate-legacy-xml --profile N (--range PKG MOD TBL PKG MOD TBL | --objects CODE,...)\n"
    "                                --out DIR [--schema-dir DIR] [--traverse] [--checked-out USER]\n"
    "                                [--split] [--clear] [--log FILE] [--repo CONNECTION]\n\n"
    "Writes the legacy conversion-object documents of a migration profile whose source is a legacy\n"
    "application: one enciphered document per mapping object (one per M-script) whose target table\n"
    "lies in the range or in the list, as DIR/<package><module>/x<package><module><table>0, and\n"
    "then xConversionCodes (enciphered) with its plain copy xConversionCodes.XML, Schema.ini for\n"
    "the text driver, LookupApplication.txt when the profile names a lookup application, and with\n"
    "--split splitinfo.xml. `qorx legacy-file` deciphers and checks the documents.\n\n"
    "  --profile N          the migration profile number\n"
    "  --range ...          six bounds: from package, module, table; to package, module, table\n"
    "                       (a legacy target table's \"table\" is its name)\n"
    "  --objects CODES      table codes separated by \",\" (no blanks); a legacy target's code is\n"
    "                       zqtbl or zqfil followed by the table or file name\n"
    "  --out DIR            the output folder (must exist unless --clear)\n"
    "  --schema-dir DIR     the folder of Schema.ini (default: --out)\n"
    "  --traverse           look for objects missing in the profile in its parent profiles\n"
    "  --checked-out USER   take checked-out copies (status C) of a profile under revision control\n"
    "  --split              split ranges in the documents, and splitinfo.xml\n"
    "  --clear              delete the output folder with everything in it and make it again\n"
    "  --log FILE           write the run's log to FILE (default: not kept)\n"
    "  --repo CONNECTION    a file path (SQLite) or a connection string (default: $QORX_REPO,\n"
    "                       else ./qorx.db)\n\n"
    "Progress goes to standard error, the summary to standard output. The exit code is 1 when the\n"
    "run stops on an error, an object is not written (the summary counts it), none of the\n"
    "documents it tries is written, or splitinfo.xml could not be written, 2 for a wrong command\n"
    "line, 0 otherwise. LookupApplication.txt and splitinfo.xml hold passwords as the script runner needs\n"
    "them: only their owner may read them.\n";

const QString CommandName = QStringLiteral("qorx generate-legacy-xml");

// The last failure the run logged, for an object that failed without an error text of its own
// (a status of error, a section that is no XML): the last line that reports an error, the
// summary's count of errors aside.
QString lastLoggedError(const QString& log)
{
    // The marks are tried one after the other over the whole log, each from the last line
    // backwards. So a line with "ERROR" wins over a later one with "Error in XML Generation",
    // which counts only when no line has the first mark. simplified() also removes a carriage
    // return at the line's end. Without a match the result is empty.
    const QStringList lines = log.split(QLatin1Char('\n'));
    for (const QLatin1String mark : {QLatin1String("ERROR"), QLatin1String("Error in XML Generation")})
        for (auto it = lines.crbegin(); it != lines.crend(); ++it)
            if (it->contains(mark) && !it->contains(QLatin1String("Total No. Of")))
                return it->simplified();
    return {};
}

// Thrown for mistakes found in this function itself. It is no QorxError and so needs its own
// catch, which prints the same form of message and returns 2 as well.
struct Usage
{
    QString message;
};

} // namespace

int runGenerateLegacyXml(const QStringList& arguments, Io& io)
{
    // Declared outside the first try block because the second one works with them.
    QString repo, profile, objects, out, schemaDir, checkedOut, logFile;
    QStringList range;
    bool traverse = false, split = false, clear = false;
    qint32 mprf = 0;
    try {
        // --range takes six values and values() hands them back in order, so range[0] to range[5]
        // exist below whenever the list is not empty.
        const std::optional<CommandLine> line = readCommandLine(arguments,
                         {kRepoOptionSpec,
                          {"--traverse", 0},
                          {"--split", 0},
                          {"--clear", 0},
                          {"--profile"},
                          {"--range", 6},
                          {"--objects"},
                          {"--out"},
                          {"--schema-dir"},
                          {"--checked-out"},
                          {"--log"}},
                         CommandName, io.err);
        if (!line)
            return 2;
        if (line->helpWanted()) {
            io.out << kUsage;
            return 0;
        }
        repo = repoConnection(*line);
        traverse = line->has("--traverse");
        split = line->has("--split");
        clear = line->has("--clear");
        profile = line->value("--profile");
        range = line->values("--range");
        objects = line->value("--objects");
        out = line->value("--out");
        schemaDir = line->value("--schema-dir");
        checkedOut = line->value("--checked-out");
        logFile = line->value("--log");
        if (!line->operands().isEmpty())
            throw Usage{QStringLiteral("unexpected argument '") + line->operands().first() + QStringLiteral("'")};
        bool ok = false;
        // An absent --profile is an empty text, which toInt refuses, so a missing number and a
        // malformed one end in the same message.
        mprf = profile.toInt(&ok);
        if (!ok)
            throw Usage{QStringLiteral("--profile needs a whole number")};
        // Equal means both or neither: with both options absent it is true == true, with both
        // given false == false, and each case is refused. Exactly one is left for the code below,
        // which therefore needs only one test.
        if (range.isEmpty() == objects.isEmpty())
            throw Usage{QStringLiteral("give either --range or --objects")};
        if (out.isEmpty())
            throw Usage{QStringLiteral("--out DIR is required")};
    } catch (const Usage& u) {
        io.err << CommandName << ": " << u.message << "; see " << CommandName << " --help\n";
        return 2;
    } catch (const QorxError& e) {
        io.err << CommandName << ": " << e.description() << "; see " << CommandName << " --help\n";
        return 2;
    }

    try {
        // Both folders are made absolute before use, so the paths given to the generator and shown
        // in messages do not depend on the current folder. Schema.ini goes to the output folder
        // unless told otherwise.
        const QString outPath = QDir(out).absolutePath();
        const QString schemaPath = schemaDir.isEmpty() ? outPath : QDir(schemaDir).absolutePath();
        // Comes before the log is opened or a folder cleared, so a refused run leaves both as they
        // were. The function gets io to explain itself, and nothing is added here.
        if (refuseUnfinishedLoads(CommandName, repo, mprf, io))
            return 1;
        xmlgen::ClsXMLLegacy generator;
        // Neither the log nor clearing the output may take the repository (or the log, or the
        // folder the user stands in) with it.
        refuseToLoseFiles(repo, logFile, clear ? outPath : QString());
        // Without --log the text is still collected in memory, because the last error may have to
        // be looked up in it after the run. The generator holds a bare pointer, so the stream must
        // outlive GenerateXMLFile.
        std::unique_ptr<TextStream> log =
            logFile.isEmpty() ? TextStream::memory() : TextStream::open(logFile, TextStream::Mode::Write);
        generator.setConnectionString(repo);
        generator.setMigrationProfile(mprf);
        generator.setLogStream(log.get());
        generator.setXmlPath(outPath);
        // Must follow setXmlPath, as the folder to clear is the one set there. mkpath makes only
        // the parent: for /work/a/out it creates /work/a and leaves out to the generator.
        if (clear) {
            if (!QDir().mkpath(QFileInfo(outPath).path()) || !generator.setClearXmlDirectory(true)) {
                io.err << CommandName << ": " << generator.errorDescription().trimmed() << "\n";
                return 1;
            }
        }
        // Checked after clearing, so that a folder made again just now passes. Without --clear a
        // missing output folder is an error and is not created, and neither is a missing schema
        // folder.
        for (const QString& folder : {outPath, schemaPath}) {
            const QFileInfo info(folder);
            if (!info.isDir()) {
                io.err << CommandName << ": the folder " << folder << " does not exist\n";
                return 1;
            }
            if (!info.isWritable()) {
                io.err << CommandName << ": the folder " << folder << " cannot be written\n";
                return 1;
            }
        }
        generator.setSchemaIniPath(schemaPath);
        // The bounds come in the order package, module, table, first for the lower end and then
        // for the upper one. Swapping an index would still compile and quietly select other
        // tables.
        if (!range.isEmpty()) {
            generator.setPackageFrom(range[0]);
            generator.setModuleFrom(range[1]);
            generator.setTableFrom(range[2]);
            generator.setPackageTo(range[3]);
            generator.setModuleTo(range[4]);
            generator.setTableTo(range[5]);
        } else {
            generator.setSelectedObjects(objects);
        }
        generator.setTraverse(traverse);
        // The user name has an effect only together with the switch, so both are set from the one
        // option.
        if (!checkedOut.isEmpty()) {
            generator.setConsiderCheckedOut(true);
            generator.setUserName(checkedOut);
        }
        generator.setSplitProcvms(split);

        ProgressLines progress(io.err);
        // The handler refers to progress by reference and is called while GenerateXMLFile runs, so
        // progress must be declared before that call. finish() ends the progress output before
        // other messages go to the same stream.
        generator.setProgressHandler([&](qint64 n, const QString& code) {
            progress.add(QStringLiteral("%1: table %2 %3").arg(CommandName, QString::number(n), code));
        });
        const bool done = generator.GenerateXMLFile();
        progress.finish();
        // The memory log is copied out before the stream is closed. A log file needs no copy: it
        // is read back from disk further down, after close() has completed it.
        const QString logged = logFile.isEmpty() ? log->text() : QString();
        log->close();
        // A false result means the run stopped, and no summary is printed. Objects that failed in
        // a run that reached its end are counted in lastCounts() and handled below.
        if (!done) {
            io.err << CommandName << ": " << generator.errorDescription().trimmed() << "\n";
            if (generator.errorDescription().contains(QLatin1String("Creating LookupApplication file")))
                explainMissingLookup(repo, mprf, io);
            return 1;
        }
        for (const QString& line : xmlgen::legacy::LegacyRun::summaryLines(generator.lastCounts()))
            io.out << line << "\n";
        // errors counts the objects not written and decides the status, while errorsLogged is only
        // reported. An object can fail without leaving an error text in the generator; the log is
        // then searched for the last one.
        if (generator.lastCounts().errors > 0) {
            QString last = generator.errorDescription().trimmed();
            if (last.isEmpty())
                last = lastLoggedError(logFile.isEmpty() ? logged : readLatin1File(logFile));
            io.err << CommandName << ": " << generator.lastCounts().errorsLogged << " error(s) logged; "
                   << generator.lastCounts().errors << " object(s) were not written; last error: " << last
                   << "\n";
        }
        // Tested apart from the counts, because every object may have been written and
        // splitinfo.xml still be missing, which also gives 1.
        if (!generator.splitInfoWritten()) {
            io.err << CommandName
                   << ": splitinfo.xml was not written: " << generator.errorDescription().trimmed() << "\n";
            return 1;
        }
        // An object left out, or every document failed: the run did not do all it was asked.
        return generator.lastCounts().errors > 0 ? 1 : 0;
    } catch (const QorxError& e) {
        // Takes the QorxErrors of the second block, such as a refusal to lose files or a log that
        // cannot be opened. The arguments were already accepted by then, so the status is 1.
        io.err << CommandName << ": " << e.description() << "\n";
        return 1;
    }
}

} // namespace qorx::host
