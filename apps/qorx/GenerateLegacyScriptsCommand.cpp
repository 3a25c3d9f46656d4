/*
 * Turns a folder of enciphered legacy conversion documents into script files, one for each
 * document that succeeds. The options go into the settings of one LegacyScriptGenerator, the
 * conversion codes are loaded next, and then the documents are generated and written one after
 * another. A failure before the loop ends the run, while a document that is refused, not generated
 * or not written is noted and the next one is tried. generate() throws for a wrong command line
 * and returns a status for the outcomes it handles itself; the function at the end turns what was
 * thrown into a status.
 */
#include "CommandOptions.h"
#include "Commands.h"
#include "RepoOption.h"

#include "FileCipher.h"
#include "FileSystem.h"
#include "LegacyScriptGenerator.h"
#include "QorxError.h"
#include "TextStream.h"

#include <QDir>
#include <QFileInfo>

namespace qorx::host {
namespace {

const QString CommandName = QStringLiteral("qorx generate-legacy-scripts");

void printHelp(QTextStream& out)
{
    out << "Usage: qorx generate-legacy-scripts --xml DIR --out DIR [--driver NAME|0-8] [--separator SEP]\n"
        << "                                    [--commit-rate N] [--data DIR] [--objects CODE,...] [--log "
           "FILE]\n\n"
        << "Turns the enciphered legacy conversion-object documents that generate-legacy-xml wrote into\n"
        << "legacy conversion scripts for the script runner. The conversion codes are loaded from\n"
        << "DIR/xConversionCodes first; then every document DIR/*/x*0 is generated in name order, or\n"
        << "with --objects the documents of those table codes (DIR/<package><module>/x<code>0). Each\n"
        << "script is written to OUT/<root element in lower case>.vbs, and a copy to $QORX_TEMP; both are\n"
        << "readable by their owner only, as scripts carry the sources' passwords.\n\n"
        << "  --driver NAME|0-8  target database driver: DIRECTTARVO (0, default), OracleL1 (1), OracleL2 "
           "(2),\n"
        << "                     InformixL1 (3), InformixL2 (4), DB2L1 (5), DB2L2 (6), SQLL1 (7), SQLL2 (8)\n"
        << "  --separator SEP    column separator of the records (default \"|\"; no double quote or line "
           "break)\n"
        << "  --commit-rate N    records per commit, 0 to 32767 (default 0: every 999 records)\n"
        << "  --data DIR         folder of the flat files and Schema.ini for the text driver (default "
           "--xml);\n"
        << "                     written into the scripts as an absolute path\n"
        << "  --log FILE         append the generation log to FILE (default: print it)\n\n"
        << "Exits 0 when every script was written, 1 when the conversion codes could not be loaded or any\n"
        << "document failed (its error on standard error; an earlier script of that name stays), 2 for a\n"
        << "wrong command line.\n";
}

// The source set here matters: runGenerateLegacyScripts compares it with CommandName to answer 2
// instead of 1. A usage error built with another source would be taken for a failed run.
QorxError usage(const QString& text)
{
    return QorxError(err::InvalidCall, CommandName, text);
}

// The position in the list is the number returned, so the order must match the generator's driver
// constants and the help text. "db2l1" and "5" both give 5, as names are compared without regard
// to case. A number must be written plainly: "05" equals no entry and is refused.
qint32 driverNumber(const QString& text)
{
    static const QStringList names = {
        QStringLiteral("DIRECTTARVO"), QStringLiteral("OracleL1"),   QStringLiteral("OracleL2"),
        QStringLiteral("InformixL1"),  QStringLiteral("InformixL2"), QStringLiteral("DB2L1"),
        QStringLiteral("DB2L2"),       QStringLiteral("SQLL1"),      QStringLiteral("SQLL2")};
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(text, Qt::CaseInsensitive) == 0 || text == QString::number(i))
            return qint32(i);
    throw usage(QStringLiteral("--driver takes a driver name or a number from 0 to 8, not ") + text);
}

// Accepts 0 to 32767, the largest signed 16-bit value. 0 is a valid rate with a meaning of its
// own, described in the help, so it must not be treated as missing.
qint32 commitRate(const QString& text)
{
    bool ok = false;
    const int rate = text.toInt(&ok);
    if (!ok || rate < 0 || rate > 32767)
        throw usage(QStringLiteral("--commit-rate takes a number from 0 to 32767, not ") + text);
    return rate;
}

// The documents of the generator's folder layout, in name order.
QStringList findDocuments(const QString& folder)
{
    // Looks exactly one folder level down and takes names that start with x, end with 0 and have
    // no dot. So zqtbl/xzqtblorders0 is found, while xzqtblorders0.txt is passed over, and so is
    // xConversionCodes, which lies in the top folder.
    QStringList found;
    const QDir dir(folder);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir inner(dir.filePath(sub));
        for (const QString& name : inner.entryList(QDir::Files, QDir::Name))
            if (name.startsWith(QLatin1Char('x')) && name.endsWith(QLatin1Char('0')) &&
                !name.contains(QLatin1Char('.')))
                found << inner.filePath(name);
    }
    // Sorts the full paths, which fixes the order in which the scripts are generated and listed.
    found.sort();
    return found;
}

// Builds the path from the code: its first five characters name the subfolder, and the whole code
// stands between x and 0 in the file name. "zqtblorders" gives zqtbl/xzqtblorders0. Folder and
// file are looked up through findNoCase, and where that finds nothing the name as typed is used.
// So a missing document still yields a path that an error can name.
QString documentOf(const QString& folder, const QString& code)
{
    const QString sub = code.left(5);
    const QString name = QStringLiteral("x") + code + QStringLiteral("0");
    const QString subFolder = fs::findNoCase(folder, sub);
    const QString inFolder = subFolder.isEmpty() ? QDir(folder).filePath(sub) : subFolder;
    const QString found = fs::findNoCase(inFolder, name);
    return found.isEmpty() ? QDir(inFolder).filePath(name) : found;
}

int generate(const QStringList& arguments, Io& io)
{
    const std::optional<CommandLine> line = readCommandLine(arguments,
                     {{"--xml"},
                      {"--out"},
                      {"--driver"},
                      {"--separator"},
                      {"--commit-rate"},
                      {"--data"},
                      {"--objects"},
                      {"--log"}},
                     CommandName, io.err);
    if (!line)
        return 2;
    if (line->helpWanted()) {
        printHelp(io.out);
        return 0;
    }
    const QString xmlDir = line->value("--xml");
    const QString outDir = line->value("--out");
    const QString driver = line->value("--driver");
    // Read as a list so that an absent option differs from an empty one. Without --separator the
    // list is empty and "|" is used; with --separator "" it holds one empty text, which the check
    // below refuses.
    const QStringList separator = line->values("--separator");
    const QString rate = line->value("--commit-rate");
    const QString dataDir = line->value("--data");
    const QString objects = line->value("--objects");
    const QString logPath = line->value("--log");
    if (!line->operands().isEmpty())
        throw usage(QStringLiteral("unexpected ") + line->operands().first());
    if (xmlDir.isEmpty() || outDir.isEmpty())
        throw usage(QStringLiteral("--xml and --out are needed"));

    scriptgen::legacy::LegacyScriptGenerator generator;
    scriptgen::legacy::LegacySettings& settings = generator.settings();
    settings.Database = driver.isEmpty() ? scriptgen::legacy::DIRECTTARVO : driverNumber(driver);
    settings.CommitRate = rate.isEmpty() ? 0 : commitRate(rate);
    settings.Column_Separator = separator.isEmpty() ? QStringLiteral("|") : separator.first();
    const QString& sep = settings.Column_Separator;
    if (sep.isEmpty() || sep.contains(QLatin1Char('"')) || sep.contains(QLatin1Char('\r')) ||
        sep.contains(QLatin1Char('\n')))
        throw usage(QStringLiteral("--separator must be a text without double quotes or line breaks"));
    if (!QFileInfo(xmlDir).isDir())
        throw usage(QStringLiteral("--xml names no folder: ") + xmlDir);
    // Made absolute because the path is written into the scripts: a relative one would depend on
    // the folder a script is started from. Without --data the flat files are expected beside the
    // documents.
    generator.setDataFileFullPath(QFileInfo(dataDir.isEmpty() ? xmlDir : dataDir).absoluteFilePath());
    settings.ConversionCodeXMLPath = QDir(xmlDir).filePath(QStringLiteral("xConversionCodes"));

    if (!logPath.isEmpty()) {
        // A log named after a database would write over it.
        try {
            fs::refuseToOverwrite(logPath, {}, {});
        } catch (const QorxError& e) {
            // Thrown again as a usage error to change its source, so that a badly chosen log name
            // ends with 2 and not with 1.
            throw usage(e.description());
        }
    }
    // The stream is owned here and the generator gets a bare pointer, so it must stay alive
    // through the last GenerateScript. A log file is appended to and keeps earlier runs; without
    // one the log is collected in memory for flushLog.
    std::unique_ptr<TextStream> log =
        logPath.isEmpty() ? TextStream::memory() : TextStream::open(logPath, TextStream::Mode::Append);
    generator.setLog(log.get());
    // Prints the collected log, without its carriage returns, and does nothing when the log goes
    // to a file. Both the early return after failed conversion codes and the normal end call it,
    // so the log is shown in either case.
    auto flushLog = [&] {
        if (logPath.isEmpty())
            io.out << log->text().remove(QLatin1Char('\r'));
    };

    QStringList documents;
    if (objects.isEmpty()) {
        documents = findDocuments(xmlDir);
    } else {
        // Empty entries are skipped and blanks around a code are cut, so "a, ,b" first gives three
        // parts, the middle one a blank that is kept as an empty code, while "a,,b" gives two. The
        // documents keep the order of the list and are not sorted.
        for (const QString& code : objects.split(QLatin1Char(','), Qt::SkipEmptyParts))
            documents << documentOf(xmlDir, code.trimmed());
    }
    // A FIFO or a device in the folder would block the run or never end it.
    if (QFileInfo::exists(settings.ConversionCodeXMLPath)) {
        try {
            fs::refuseIfNotRegularFile(settings.ConversionCodeXMLPath);
        } catch (const QorxError& e) {
            io.err << CommandName << ": " << e.description() << "\n";
            return 1;
        }
    }
    // Has to succeed before the first GenerateScript, as the codes apply to every document of the
    // run. The log is printed ahead of the error, so the details come first.
    if (!generator.BuildConversionCode()) {
        flushLog();
        io.err << CommandName << ": " << generator.state().ErrorMessage << "\n";
        return 1;
    }
    // Made only now, so a run that fails on its options or on the conversion codes leaves no new
    // output folder behind.
    fs::createFolder(outDir);
    QStringList written;
    QStringList failures;
    for (const QString& path : documents) {
        // One look at each document: a missing one is left to the generator, which names it.
        try {
            fs::refuseIfNotRegularFile(path);
        } catch (const QorxError& e) {
            if (e.number() != err::FileNotFound) {
                failures << QFileInfo(path).fileName() + QStringLiteral(": ") + e.description();
                continue;
            }
        }
        // One generator serves all documents, so the path is set anew each time. The script's name
        // and bytes belong to the document generated last and must be written before the next
        // round.
        generator.setXMLFileFullPath(path);
        QString script;
        if (!generator.GenerateScript(script)) {
            failures << QFileInfo(path).fileName() + QStringLiteral(": ") + generator.state().ErrorMessage;
            continue;
        }
        try {
            // The file name comes from the document's root element and is known only after
            // generating. What is written is scriptBytes(), not the text in script.
            fs::writeFileReplacingNoSync(QDir(outDir).filePath(generator.scriptFileName()),
                                         generator.scriptBytes(), true);
            // Reached only when the write did not throw, so the count printed below covers scripts
            // that were really written.
            written << generator.scriptFileName();
        } catch (const QorxError& e) {
            failures << QFileInfo(path).fileName() + QStringLiteral(": ") + e.description();
        }
    }
    flushLog();
    io.out << "Scripts generated: " << written.size();
    if (!written.isEmpty())
        io.out << " (" << written.join(QStringLiteral(", ")) << ")";
    io.out << "\n";
    if (documents.isEmpty())
        io.err << CommandName << ": no legacy conversion-object documents under " << xmlDir << "\n";
    for (const QString& failure : failures)
        io.err << CommandName << ": " << failure << "\n";
    // Finding no documents counts as failure too. With three documents and one failure the summary
    // says 2 scripts, the failure follows on io.err and the status is 1.
    return failures.isEmpty() && !documents.isEmpty() ? 0 : 1;
}

} // namespace

int runGenerateLegacyScripts(const QStringList& args, Io& io)
{
    try {
        return generate(args, io);
    } catch (const QorxError& e) {
        io.err << CommandName << ": " << e.description() << "\n";
        // Errors from usage() carry CommandName as their source and give 2; an error with another
        // source, for instance from making the output folder, gives 1.
        return e.source() == CommandName ? 2 : 1;
    }
}

} // namespace qorx::host
