/*
 * Reads a mapping object's XML from the repository or saves it back. runMo() picks the action, and
 * readObject() and saveObject() then follow the same path: parse the options, take a Target from
 * them, ask the repository which build serves the profile, create that build's component by class
 * name, set its properties by name and call it. XML and the success line go to io.out, errors and
 * warnings to io.err. The properties must be set before the call, and the results are read from
 * the same component afterwards.
 */
#include "CommandOptions.h"
#include "Commands.h"
#include "Hints.h"
#include "MappingObjectBuild.h"
#include "RepoOption.h"

#include "ComponentRegistry.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "XmlCheck.h"
#include "db/Database.h"

#include <QFile>

namespace qorx::host {

namespace {

const char* const kUsage =
    "Usage: qorx mo read --profile N --object CODE --user NAME [--edit] [--repo CONNECTION]\n"
    "       qorx mo save --profile N --object CODE --user NAME [--repo CONNECTION] FILE\n\n"
    "read  prints the mapping-object XML of one object of a migration profile (for a profile\n"
    "      under revision control, the copy checked out by NAME when there is one).\n"
    "save  writes the mapping-object XML in FILE (\"-\" for standard input) back into the\n"
    "      repository in one transaction; on failure nothing is changed and the error chain\n"
    "      is printed. FILE is read in the encoding its XML declaration names, else as UTF-8;\n"
    "      a document whose root element is not CODE is refused.\n"
    "A profile whose source or target is a legacy application is read and saved by the legacy\n"
    "build (ZelkLGYMappingObjects), which keeps legacy table names whole and in their case.\n\n"
    "  --profile N        the migration profile number\n"
    "  --object CODE      the object's table code as in the XML's root element (8 characters;\n"
    "                     a legacy target table: \"zq\", \"tbl\" or \"fil\" and its name)\n"
    "  --user NAME        the user who reads or saves\n"
    "  --edit             open for editing (recorded by the reader only)\n"
    "  --repo CONNECTION  a file path (SQLite) or a connection string (default: $QORX_REPO,\n"
    "                     else ./qorx.db)\n";

// What both actions need to find an object: takeTarget() fills it, and object and user are not
// empty once it returns.
struct Target
{
    QString repo;
    int profile = 0;
    QString object;
    QString user;
};

// The first description of the saver's error chain ("number:sources:descriptions", the entries of
// each joined by ";" and a line break): the plain sentence a user reads first, before the chain.
QString plainSentence(const QString& chain)
{
    // Cuts after the second colon and keeps the text up to the first ";" and line break. For
    // "5:Saver:No table;\r\nNo row" numberEnd is 1, sourcesEnd is 7 and the result is "No table".
    // A text with fewer than two colons is not a chain and comes back whole.
    const qsizetype numberEnd = chain.indexOf(QLatin1Char(':'));
    const qsizetype sourcesEnd = numberEnd < 0 ? -1 : chain.indexOf(QLatin1Char(':'), numberEnd + 1);
    return sourcesEnd < 0 ? chain : chain.mid(sourcesEnd + 1).section(QStringLiteral(";\r\n"), 0, 0);
}

// The build of the classes that serves the profile's objects (a legacy profile needs the legacy
// build), asked on a connection of its own that is given back before the component opens one.
MappingObjectBuild buildOf(const Target& t)
{
    // The connection is a temporary that lasts to the end of this statement, so it is open during
    // the query and released on return.
    return mappingObjectBuildOf(*db::Connection::open(t.repo), t.profile);
}

// Throws InvalidCall for a missing or unusable option, which runMo() turns into status 2. The
// profile is checked first, then the object, then the user, so one message appears at a time.
Target takeTarget(const CommandLine& line)
{
    Target t;
    t.repo = repoConnection(line);
    const QString profile = line.value("--profile");
    t.object = line.value("--object");
    t.user = line.value("--user");
    bool ok = false;
    // toInt() sets ok to false for an empty text and for one such as "12a", so a missing --profile
    // is caught here too. Zero and negative numbers pass.
    t.profile = profile.toInt(&ok);
    if (!ok)
        throw QorxError(err::InvalidCall, QStringLiteral("qorx mo"),
                        QStringLiteral("--profile needs a number"));
    if (t.object.isEmpty())
        throw QorxError(err::InvalidCall, QStringLiteral("qorx mo"), QStringLiteral("--object is required"));
    if (t.user.isEmpty())
        throw QorxError(err::InvalidCall, QStringLiteral("qorx mo"), QStringLiteral("--user is required"));
    return t;
}

int readObject(const QStringList& args, Io& io)
{
    const std::optional<CommandLine> line = readCommandLine(
        args, {kRepoOptionSpec, {"--profile"}, {"--object"}, {"--user"}, {"--edit", 0}}, QStringLiteral("qorx mo read"),
        io.err);
    if (!line)
        return 2;
    // Help comes before takeTarget(), which would throw for the options a help request leaves out.
    if (line->helpWanted()) {
        io.out << kUsage;
        return 0;
    }
    const bool edit = line->has("--edit");
    const Target t = takeTarget(*line);
    if (!line->operands().isEmpty()) {
        io.err << "qorx mo read: unexpected argument '" << line->operands().first() << "'; see qorx mo --help\n";
        return 2;
    }
    // The standard reader keeps the first eight characters of a longer code and reads another
    // object; a legacy target table's code is its package, module and whole name.
    const auto refuseCode = [&io] {
        io.err << "qorx mo read: --object needs the object's 8-character table code; see qorx mo --help\n";
        return 2;
    };
    // The length is tested twice. Under six characters fits neither build, so it is refused before
    // the repository is opened; the exact length of eight can be asked only once the build is
    // known. A code of six characters passes here and is refused below unless the target is
    // legacy.
    if (t.object.size() < 6)
        return refuseCode();
    const MappingObjectBuild build = buildOf(t);
    if (!build.legacyTarget && t.object.size() != 8)
        return refuseCode();
    auto reader = ComponentRegistry::instance().create(build.readerClass());
    // The build prepares the reader before the properties are set. The names below are plain
    // strings resolved at run time, so the compiler does not notice a misspelled one.
    build.prepareReader(reader.get());
    late::setProperty(reader.get(), QStringLiteral("ConnectionString"), t.repo);
    late::setProperty(reader.get(), QStringLiteral("MOProfile"), t.profile);
    // The code is handed over in the form objectCode() gives it, not as typed; the save does the
    // same, so both address the same object.
    late::setProperty(reader.get(), QStringLiteral("MOName"), build.objectCode(t.object));
    late::setProperty(reader.get(), QStringLiteral("User"), t.user);
    late::setProperty(reader.get(), QStringLiteral("MOEditMode"), edit ? 1 : 0);
    // GetMOXML answers with success or failure only; the text is then fetched from MOError or
    // MOXML.
    if (!late::call(reader.get(), QStringLiteral("GetMOXML")).toBool()) {
        const QString error = late::property(reader.get(), QStringLiteral("MOError")).toString();
        io.err << "qorx mo read: " << error << "\n";
        if (error.startsWith(QLatin1String("Error 1901 :")))
            explainMissingProfile(QStringLiteral("mo read"), t.repo, io);
        return 1;
    }
    const QString xml = late::property(reader.get(), QStringLiteral("MOXML")).toString();
    io.out << xml << "\n";
    const auto text = [&reader](const char* name) {
        return late::property(reader.get(), QLatin1String(name)).toString();
    };
    // The XML is already printed when this runs, and its hints do not change the status: a read
    // that only draws a warning still returns 0.
    warnNothingToRead(xml, t.repo, t.profile, build.objectCode(t.object),
                      {text("Version"), text("Release"), text("Customer")}, text("TargetApplication"),
                      build.legacyTarget, io);
    return 0;
}

int saveObject(const QStringList& arguments, Io& io)
{
    const std::optional<CommandLine> line = readCommandLine(
        arguments, {kRepoOptionSpec, {"--profile"}, {"--object"}, {"--user"}}, QStringLiteral("qorx mo save"), io.err);
    if (!line)
        return 2;
    if (line->helpWanted()) {
        io.out << kUsage;
        return 0;
    }
    const Target t = takeTarget(*line);
    const QStringList& args = line->operands();
    // Both no FILE and more than one are refused, so a save never picks one of several names.
    if (args.size() != 1) {
        io.err << "qorx mo save: give exactly one FILE; see qorx mo --help\n";
        return 2;
    }
    // The standard saver ignores a name of another length and would save under none; a legacy
    // target table's code is its package, module and whole name.
    const auto refuseCode = [&io] {
        io.err << "qorx mo save: --object needs the object's 8-character table code, as in the XML's root "
                  "element; see qorx mo --help\n";
        return 2;
    };
    if (t.object.size() < 6)
        return refuseCode();
    QFile file;
    // A name that does not exist skips this check and fails in open() below, which supplies the
    // reason for the message.
    if (args.first() != QLatin1String("-") && QFile::exists(args.first()))
        fs::refuseIfNotRegularFile(args.first()); // a FIFO would block, a device never end
    // The right-hand side of the comma sets the name and then opens; its value is that of open().
    // For "-" the file stays unnamed and reads the process's standard input.
    const bool opened = args.first() == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(args.first()), file.open(QIODevice::ReadOnly));
    if (!opened) {
        io.err << "qorx mo save: cannot read " << args.first() << ": " << file.errorString() << "\n";
        return 1;
    }
    QString xml, why;
    // The whole document is read and decoded before the repository is asked for the build, so an
    // unreadable file ends the command with no connection opened. UTF-8 is the fallback encoding.
    if (!decodeXmlDocument(file.readAll(), "UTF-8", xml, why)) {
        io.err << "qorx mo save: cannot read " << args.first() << ": " << why << "; nothing was saved\n";
        return 1;
    }
    const MappingObjectBuild build = buildOf(t);
    if (!build.legacyTarget && t.object.size() != 8)
        return refuseCode();
    // The saver names its properties differently from the reader: MigrationProfile and
    // MappingObjectName here, MOProfile and MOName there.
    auto saver = ComponentRegistry::instance().create(build.saverClass());
    late::setProperty(saver.get(), QStringLiteral("ConnectionString"), t.repo);
    late::setProperty(saver.get(), QStringLiteral("MigrationProfile"), t.profile);
    late::setProperty(saver.get(), QStringLiteral("User"), t.user);
    late::setProperty(saver.get(), QStringLiteral("MappingObjectName"), build.objectCode(t.object));
    late::setProperty(saver.get(), QStringLiteral("MappingObject"), xml);
    // The generators place only the table's own fields: a rule for another would be dropped unseen.
    late::setProperty(saver.get(), QStringLiteral("CheckRuleFields"), true);
    const bool saved = late::call(saver.get(), QStringLiteral("SaveMappingObject")).toBool();
    // The error text is read whatever the outcome, because a successful save can leave one too; it
    // is then printed as a warning at the end.
    const QString error = late::property(saver.get(), QStringLiteral("MappingObjectError")).toString();
    if (!saved) {
        // Three levels of detail follow: the plain sentence, the position if the XML could not be
        // parsed, and the full chain. explainSaveRefusal() gets the full chain, not the shortened
        // sentence.
        io.err << "qorx mo save: " << plainSentence(error) << "\n";
        const QString where = late::property(saver.get(), QStringLiteral("BadXMLPosition")).toString();
        if (!where.isEmpty()) {
            // The path may be empty, in which case the message leaves out where the text was kept.
            const QString kept = late::property(saver.get(), QStringLiteral("BadXMLPath")).toString();
            io.err << "qorx mo save: " << args.first() << " is not well-formed XML: " << where
                   << "; nothing was saved";
            if (!kept.isEmpty())
                io.err << "; the text is kept in " << kept;
            io.err << "\n";
        }
        io.err << "qorx mo save: " << error << "\n";
        explainSaveRefusal(error, t.repo, t.user, t.profile, io);
        return 1;
    }
    io.out << "Saved " << t.object << " in profile " << t.profile << "\n";
    // Rules that were in the repository and are not in the XML are gone with the save: a dump
    // whose declaration or rules an edit lost would otherwise go without a word.
    const QString dropped = late::property(saver.get(), QStringLiteral("DroppedRules")).toString();
    if (!dropped.isEmpty())
        io.err << "qorx mo save: warning: the save dropped " << dropped << ": the XML holds no rule of "
               << (dropped.startsWith(QLatin1String("the rules of dumps")) ? "those dumps" : "that dump") << "\n";
    // A save can succeed with elements missing from the XML; say which.
    if (!error.isEmpty())
        io.err << "qorx mo save: warning: " << plainSentence(error) << "\nqorx mo save: " << error << "\n";
    return 0;
}

} // namespace

int runMo(const QStringList& arguments, Io& io)
{
    if (arguments.isEmpty() || isHelp(arguments.first())) {
        io.out << kUsage;
        // No arguments at all is a usage error, status 2, though the same text is printed as for a
        // help request, status 0.
        return arguments.isEmpty() ? 2 : 0;
    }
    try {
        const QString action = arguments.first();
        if (action == QLatin1String("read"))
            return readObject(arguments.mid(1), io);
        if (action == QLatin1String("save"))
            return saveObject(arguments.mid(1), io);
        io.err << "qorx mo: unknown action '" << action << "'; see qorx mo --help\n";
        return 2;
    } catch (const QorxError& e) {
        io.err << "qorx mo: " << e.description() << "\n";
        // InvalidCall gives 2 whichever call below threw it; other numbers give 1.
        return e.number() == err::InvalidCall ? 2 : 1;
    }
}

} // namespace qorx::host
