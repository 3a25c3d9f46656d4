/*
 * Runs the script generator over conversion-object XML files, chosen either by table code within a
 * profile or by scanning a folder. One generator object is configured from the options and then
 * reused for each document: the code points it at a file and an output folder, asks for the script
 * and notes a failure without stopping. A wrong call leaves by exception and is turned into exit
 * code 2 at the entry point, while a document that fails gives exit code 1 after the rest have
 * been tried. The log, the summary and the collected failures come out in that order once the loop
 * is over.
 */
#include "CommandOptions.h"
#include "Commands.h"
#include "RepoOption.h"

#include "FileSystem.h"
#include "QorxClsScriptGen.h"
#include "QorxError.h"
#include "TextStream.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

namespace qorx::host {
namespace {

void printHelp(QTextStream& out)
{
    out << "Usage: qorx generate-scripts --xml DIR --out DIR [--objects CODE,... --profile N] [--simulate]\n"
        << "                             [--count] [--l1-driver] [--driver DB2_L1|SQL_L1|Others]\n"
        << "                             [--replace-select-star] [--split-2gb] [--log FILE]\n\n"
        << "Turns conversion-object XML files (x<code>0.xml) into target-ERP library scripts.\n"
        << "Without --objects every XML file found under --xml (or the one file --xml names) is\n"
        << "generated into --out, in a subfolder named by the package and module of its table\n"
        << "code. With --objects and\n"
        << "--profile the files are taken from DIR/<profile>/<package and module>/ and written to\n"
        << "OUT/<profile>/<package and module>/.\n\n"
        << "  --simulate             M-scripts open every data file, without the zqgct985 selection\n"
        << "  --count                record-counting scripts (psmlf...) instead of dump scripts\n"
        << "  --l1-driver            load the hash library and generate hash keys\n"
        << "  --driver NAME          byte and enumeration conversions: DB2_L1, SQL_L1 or Others (default)\n"
        << "  --replace-select-star  replace \"select <table>.*\" lists by the fields used\n"
        << "  --split-2gb            split data files before they reach 2 GB\n"
        << "  --log FILE             append the generation log to FILE (default: print it; never a\n"
        << "                         database)\n\n"
        << "Exits 0 when every script was written, 1 when any document failed.\n";
}

// The result is the position of the name in the list, so the order of the entries is part of the
// contract with the generator: "sql_l1" gives 1 whatever its letter case. A name outside the list
// throws, which ends the run before any script is written.
int driverNumber(const QString& name)
{
    const QStringList names = {QStringLiteral("DB2_L1"), QStringLiteral("SQL_L1"), QStringLiteral("Others")};
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw QorxError(err::InvalidCall, QStringLiteral("qorx generate-scripts"),
                    QStringLiteral("--driver takes DB2_L1, SQL_L1 or Others, not ") + name);
}

// The conversion-object document of a table code under a folder: <pkgmod>/x<code>0.xml, found
// in any letter case.
QString documentOf(const QString& folder, const QString& code)
{
    // The folder is named by the first five characters of the code, so "abcde123" is looked for as
    // abcde/xabcde1230.xml. When the folder or the file is not found, the path is built from the
    // code as given; the result is therefore never empty, and the caller can show where it looked.
    const QString sub = fs::findNoCase(folder, code.left(5));
    const QString inFolder = sub.isEmpty() ? QDir(folder).filePath(code.left(5)) : sub;
    const QString name = QStringLiteral("x") + code + QStringLiteral("0.xml");
    const QString found = fs::findNoCase(inFolder, name);
    return found.isEmpty() ? QDir(inFolder).filePath(name) : found;
}

// The conversion-object documents under a folder, in name order; a document named itself is the
// one document. Its name (x<code>0.xml) gives the table code the script is placed by.
QStringList findDocuments(const QString& folder)
{
    // The eight free characters are the table code. The caller cuts them out by position, so a
    // name of another length must not pass.
    static const QRegularExpression name(QStringLiteral("^x.{8}0\\.xml$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (QFileInfo(folder).isFile()) {
        if (!name.match(QFileInfo(folder).fileName()).hasMatch())
            throw QorxError(err::InvalidCall, QStringLiteral("qorx generate-scripts"),
                            folder + QStringLiteral(" is not named as a conversion-object document (x<code>0.xml)"));
        return {folder};
    }
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (name.match(it.fileName()).hasMatch())
            found << path;
    }
    // The directory iterator promises no order. Sorting full paths makes repeated runs process the
    // documents in the same sequence, folder by folder.
    found.sort();
    return found;
}

int generate(const QStringList& arguments, Io& io)
{
    const std::optional<CommandLine> line = readCommandLine(arguments,
                     {{"--xml"},
                      {"--out"},
                      {"--objects"},
                      {"--profile"},
                      {"--driver"},
                      {"--log"},
                      {"--simulate", 0},
                      {"--count", 0},
                      {"--l1-driver", 0},
                      {"--replace-select-star", 0},
                      {"--split-2gb", 0}},
                     QStringLiteral("qorx generate-scripts"), io.err);
    if (!line)
        return 2;
    // Help is answered before the checks on required options, so it works without --xml and --out.
    if (line->helpWanted()) {
        printHelp(io.out);
        return 0;
    }
    const QString xmlDir = line->value("--xml");
    const QString outDir = line->value("--out");
    const QString objects = line->value("--objects");
    const QString profileText = line->value("--profile");
    const QString driver = line->value("--driver");
    const QString logPath = line->value("--log");
    scriptgen::QorxClsScriptGen generator;
    generator.setSimulate(line->has("--simulate"));
    generator.setRecCounting(line->has("--count"));
    generator.setL1Driver(line->has("--l1-driver"));
    generator.setReplaceSelectStar(line->has("--replace-select-star"));
    generator.setInclude2GBCheck(line->has("--split-2gb"));
    // Without --driver the setter is not called and the generator keeps its own default.
    if (!driver.isEmpty())
        generator.setDatabaseDriver(driverNumber(driver));
    if (!line->operands().isEmpty())
        throw QorxError(err::InvalidCall, QStringLiteral("qorx generate-scripts"),
                        QStringLiteral("unexpected ") + line->operands().first());
    if (xmlDir.isEmpty() || outDir.isEmpty())
        throw QorxError(err::InvalidCall, QStringLiteral("qorx generate-scripts"),
                        QStringLiteral("--xml and --out are needed"));
    // The two must be both present or both absent: a code list without a profile, or a profile
    // without codes, is refused.
    if (objects.isEmpty() != profileText.isEmpty())
        throw QorxError(err::InvalidCall, QStringLiteral("qorx generate-scripts"),
                        QStringLiteral("--objects and --profile go together"));

    // This check has to precede the opening of the log below, because opening a file for appending
    // already touches it.
    if (!logPath.isEmpty())
        fs::refuseToOverwrite(logPath, {}, {});
    std::unique_ptr<TextStream> log =
        logPath.isEmpty() ? TextStream::memory() : TextStream::open(logPath, TextStream::Mode::Append);
    // The generator gets a plain pointer and this function keeps ownership, so the stream has to
    // stay alive through the GenerateScript calls below.
    generator.setLogFileObject(log.get());
    bool allGenerated = true;
    QStringList failures;
    if (!objects.isEmpty()) {
        bool numeric = false;
        // The number, not the text typed, names the folders: "007" becomes 7 and is looked for and
        // written under "7".
        const int profile = profileText.toInt(&numeric);
        if (!numeric)
            throw QorxError(err::InvalidCall, QStringLiteral("qorx generate-scripts"),
                            QStringLiteral("--profile needs a profile number"));
        // The generator looks in XML/<profile>/<pkgmod>/, while generate-xml writes XML/<pkgmod>/:
        // a folder without the profile level is read as generate-xml left it.
        const QString profileFolder = QDir(xmlDir).filePath(QString::number(profile));
        const QString documentRoot = QFileInfo(profileFolder).isDir() ? profileFolder : xmlDir;
        for (const QString& code : objects.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString trimmed = code.trimmed();
            const QString path = documentOf(documentRoot, trimmed);
            // For profile 12 and code abcde123 the script goes to OUT/12/abcde.
            const QString folder = QDir(outDir).filePath(QString::number(profile) + QLatin1Char('/') + trimmed.left(5));
            QDir().mkpath(folder);
            generator.setXMLFilePath(path);
            generator.setScriptDirectory(folder);
            // A failure is only noted, so the remaining codes still get their scripts. The path is
            // added to the message just when no file is there, which tells a missing document from
            // one that could not be converted.
            if (!generator.GenerateScript()) {
                allGenerated = false;
                failures << generator.errorMessage() +
                                (QFileInfo::exists(path) ? QString() : QStringLiteral(" (looked for %1)").arg(path));
            }
        }
    } else {
        const QStringList documents = findDocuments(xmlDir);
        if (documents.isEmpty())
            throw QorxError(err::FileNotFound, QStringLiteral("qorx generate-scripts"),
                            QStringLiteral("no conversion-object XML files under ") + xmlDir);
        for (const QString& path : documents) {
            // Skips the leading x and takes the eight characters after it: xabcde1230.xml gives
            // abcde123, and so the folder abcde. The pattern in findDocuments guarantees that they
            // are there.
            const QString code = QFileInfo(path).fileName().mid(1, 8);
            const QString folder = QDir(outDir).filePath(code.left(5));
            QDir().mkpath(folder);
            generator.setXMLFilePath(path);
            generator.setScriptDirectory(folder);
            if (!generator.GenerateScript()) {
                allGenerated = false;
                failures << QFileInfo(path).fileName() + QStringLiteral(":") + generator.errorMessage();
            }
        }
    }
    // Only a log held in memory is printed; one written to a file is not repeated here. Carriage
    // returns are dropped so that the text has plain line ends on the output stream.
    if (logPath.isEmpty())
        io.out << log->text().remove(QLatin1Char('\r'));
    // Splitting an empty text would otherwise give one empty entry; skipping empty parts makes a
    // run without scripts count as 0.
    const QStringList written =
        generator.listOfScriptsGenerated().split(QLatin1Char(','), Qt::SkipEmptyParts);
    io.out << "Scripts generated: " << written.size() << (written.isEmpty() ? "" : " (")
           << written.join(QStringLiteral(", ")) << (written.isEmpty() ? "" : ")") << "\n";
    // Held back until now so that the failures stand together after the log and the summary.
    for (const QString& failure : failures)
        io.err << "qorx generate-scripts:" << failure << "\n";
    return allGenerated ? 0 : 1;
}

} // namespace

// Every QorxError becomes exit code 2 here, including the one for a folder without documents; exit
// code 1 is left to runs in which a document failed. Other exception types pass through.
int runGenerateScripts(const QStringList& args, Io& io)
{
    try {
        return generate(args, io);
    } catch (const QorxError& e) {
        io.err << "qorx generate-scripts: " << e.description() << "\n";
        return 2;
    }
}

} // namespace qorx::host
