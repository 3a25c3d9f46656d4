/*
 * Describes tables of an outside database in the repository's legacy dictionary, or undoes an
 * interrupted run of that work. The options are read and checked first, and recovery then branches
 * off, as it needs only the repository and an application code. An import opens both databases,
 * checks that the folder it will delete holds nothing needed, fills in the settings and builds the
 * table list, from the command line or from the source itself. The list goes to the importer in
 * one call, while notices reach the error stream through an observer.
 */
#include "Commands.h"

#include "CommandOptions.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "QorxSourceDbase.h"
#include "RepoOption.h"
#include "db/BulkCopy.h"
#include "db/Database.h"

#include <QDir>
#include <QFileInfo>

namespace qorx::host {
namespace {

void printHelp(QTextStream& out)
{
    out << "Usage: qorx import-source --application APP --source CONNECTION (--tables T1,T2 | --all)\n"
        << "                          [--legacy-type L|B] [--files DIR] [--repo CONNECTION]\n"
        << "       qorx import-source --recover APP [--repo CONNECTION]\n\n"
        << "Describes the tables of a legacy source database in the repository's legacy dictionary\n"
        << "under the application code APP: one row per table and one per column, with the column's\n"
        << "type letter and length. CONNECTION is a SQLite file or a connection string\n"
        << "(\"Provider=PostgreSQL;Data Source=host:port;Initial Catalog=db;User ID=u\"); without --source\n"
        << "it comes from $QORX_SOURCE. Give its password in $QORX_SOURCE_PASSWORD (or, for PostgreSQL,\n"
        << "PGPASSWORD or ~/.pgpass) rather than as Password= on the command line, where every user of\n"
        << "the machine can read it.\n\n"
        << "  --tables       tables to import, as NAME or SCHEMA.NAME, separated by commas\n"
        << "  --all          every table of the source\n"
        << "  --legacy-type  L (default): the table code is the name; B: its last three characters\n"
        << "                 become 123\n"
        << "  --files DIR    where the application folder with its log and bulk-load files goes\n"
        << "                 (default: the temporary folder)\n"
        << "A table imported again replaces its earlier import only when the new one loaded fully.\n"
        << "One import of an application runs at a time; a second one is refused while the first runs.\n"
        << "An import that was killed or interrupted is undone by the next import of the application\n"
        << "before it starts, or by --recover APP, which does only that.\n"
        << "Options: --repo CONNECTION (default $QORX_REPO, else ./qorx.db)\n";
}

// Flushed line by line so that notices appear while the importer is still at work.
void printNotice(Io& io, const QString& line)
{
    io.err << "import-source: " << line << "\n";
    io.err.flush();
}

// Opens no source database: the application code and the repository are enough to undo a run. The
// observer is set before recover() so that notices from the recovery are shown.
int recoverApplication(const QString& repo, const QString& application, Io& io)
{
    dict::SourceDatabaseImporter importer;
    importer.settings().application = application;
    try {
        importer.setRepository(db::Connection::open(repo));
    } catch (const QorxError& e) {
        io.err << "qorx import-source: " << e.description() << "\n";
        return 1;
    }
    importer.setNoticeObserver([&io](const QString& line) { printNotice(io, line); });
    if (!importer.recover()) {
        io.err << "qorx import-source: error " << static_cast<qint64>(importer.errNumber()) << ": "
               << importer.errDescription() << "\n";
        return 1;
    }
    // Finding nothing to undo is a success too; recovered() only decides which sentence is
    // printed.
    io.out << (importer.recovered() ? "Recovered legacy application " + application + ": the interrupted import was undone\n"
                                    : "Nothing to recover for legacy application " + application + "\n");
    return 0;
}

} // namespace

int runImportSource(const QStringList& argsIn, Io& io)
{
    const std::optional<CommandLine> line = readCommandLine(argsIn,
                     {kRepoOptionSpec,
                      {"--recover"},
                      {"--application"},
                      {"--source"},
                      {"--tables"},
                      {"--legacy-type"},
                      {"--files"},
                      {"--all", 0}},
                     QStringLiteral("qorx import-source"), io.err);
    if (!line)
        return 2;
    if (line->helpWanted()) {
        printHelp(io.out);
        return 0;
    }
    const QStringList& args = line->operands();
    QString repo, application, source, tables, legacyType, files, recover;
    bool all = false;
    try {
        repo = repoConnection(*line);
        recover = line->value("--recover");
        application = line->value("--application");
        source = line->value("--source");
        // The environment is consulted only without --recover. Otherwise a user who keeps
        // QORX_SOURCE set could never recover, because the check below accepts --recover only when
        // the source is empty.
        if (source.isEmpty() && recover.isEmpty())
            source = qEnvironmentVariable("QORX_SOURCE");
        // Done before the text is parsed, so that the connection and the stored login details both
        // come from the completed text.
        source = db::ConnectionInfo::withDefaultPassword(source, qEnvironmentVariable("QORX_SOURCE_PASSWORD"));
        tables = line->value("--tables");
        legacyType = line->value("--legacy-type");
        files = line->value("--files");
        all = line->has("--all");
    } catch (const QorxError& e) {
        io.err << "qorx import-source: " << e.description() << "\n";
        return 2;
    }
    // Recovery must stand alone. Combined with any other option but --repo it falls through to the
    // next check, which refuses it.
    if (!recover.isEmpty() && args.isEmpty() && application.isEmpty() && source.isEmpty() && tables.isEmpty() &&
        !all && legacyType.isEmpty() && files.isEmpty())
        return recoverApplication(repo, recover, io);
    // The comparison in the middle requires exactly one of --tables and --all. With neither, both
    // sides are true; with both, both sides are false; either way they are equal and the call is
    // refused.
    if (!args.isEmpty() || application.isEmpty() || source.isEmpty() || (tables.isEmpty() == !all) ||
        !recover.isEmpty()) {
        // The first matching reason is shown: a stray argument, then a misused --recover, then
        // missing options.
        io.err << "qorx import-source: "
               << (!args.isEmpty()        ? QStringLiteral("unexpected argument '") + args.first() + QLatin1Char('\'')
                   : !recover.isEmpty() ? QStringLiteral("--recover takes no other option but --repo")
                                        : QStringLiteral("--application, --source and one of --tables or --all are required"))
               << "\n";
        printHelp(io.err);
        return 2;
    }
    // The default is filled in only now, because the recovery check above has to see whether the
    // option was really given.
    if (legacyType.isEmpty())
        legacyType = QStringLiteral("L");

    dict::QorxSourceDbase importer;
    db::ConnectionInfo sourceInfo;
    // The call itself is well formed by now, so errors from here on return 1 without the help
    // text.
    try {
        sourceInfo = db::ConnectionInfo::parse(source);
        // The platform's own words for a missing file speak of the repository. A text with "=" in
        // it is a mistyped connection string, whose password must not be shown.
        if (sourceInfo.engine == db::Engine::SQLite && !sourceInfo.dataSource.contains(QLatin1Char('=')) &&
            !QFileInfo(sourceInfo.dataSource).isFile())
            throw QorxError(err::InvalidCall, QStringLiteral("qorx import-source"),
                            QStringLiteral("the source database '%1' does not exist; give --source the path of an "
                                           "existing SQLite file or a connection string")
                                .arg(sourceInfo.dataSource));
        const db::BcpTarget target = db::bcpTargetFor(repo, QStringLiteral("|"));
        // Two connections are in play: the dictionary lives in the repository, and the external
        // one is the database being described.
        importer.importer().setRepository(db::Connection::open(repo));
        importer.importer().setExternal(db::Connection::open(sourceInfo));
        if (files.isEmpty())
            files = paths::tempFolder();
        // The folder is created before its absolute path is handed to the importer, so --files may
        // name one that does not exist yet.
        fs::createFolder(files);
        importer.setFilesPath(QFileInfo(files).absoluteFilePath());
        // The import deletes the application folder with everything in it.
        const QString applicationFolder =
            paths::join(paths::join(QFileInfo(files).absoluteFilePath(), QStringLiteral("Applications")), application);
        // With --files /tmp and application AB the folder is /tmp/Applications/AB. The repository,
        // the source and the current folder are each checked against it, and this has to happen
        // before ImportTablesAndFields is called.
        fs::refuseToRemoveWith(applicationFolder, sqliteFileOf(repo), QStringLiteral("the repository"));
        fs::refuseToRemoveWith(applicationFolder, sqliteFileOf(source), QStringLiteral("the source database"));
        fs::refuseToRemoveWith(applicationFolder, QDir::currentPath(), QStringLiteral("the current folder"));
    } catch (const QorxError& e) {
        io.err << "qorx import-source: " << e.description() << "\n";
        return 1;
    }
    // The target above is local to the try block, so it is worked out again for the setters that
    // follow.
    const db::BcpTarget target = db::bcpTargetFor(repo, QStringLiteral("|"));
    importer.setApplication(application);
    importer.setLegacyType(legacyType);
    // What the legacy scripts later use to reach the source: where it is and its login.
    // A relative file would be looked for from wherever the scripts later run.
    importer.setSourceDsn(sourceInfo.engine == db::Engine::SQLite
                              ? QFileInfo(sourceInfo.dataSource).absoluteFilePath()
                              : sourceInfo.dataSource + QLatin1Char('/') + sourceInfo.initialCatalog);
    // Login and password come from the parsed source, so a password taken from the environment is
    // passed on as well.
    importer.setUserName(sourceInfo.userId);
    importer.setPassword(sourceInfo.password);
    // The same character that bcpTargetFor was given above; change both together.
    importer.setSeparator(QStringLiteral("|"));
    // These four describe the repository's side of the bulk load, unlike the DSN and login above,
    // which describe the source.
    importer.setDatabaseName(target.database);
    importer.setDatabaseServerName(target.server);
    importer.setDatabaseUserName(target.user);
    importer.setDatabasePassword(target.password);
    importer.setDatabaseType(QStringLiteral("SQL SERVER"));

    QStringList items;
    if (all) {
        // Set before the listing, so that GetTableDetails looks at the external source.
        importer.setExternalOrLocal(true);
        const QString list = importer.GetTableDetails();
        // A failed listing is reported through this marker in the returned text, so it must be
        // tested before the text is split into names.
        if (list == QLatin1String("!Error!")) {
            io.err << "qorx import-source: the tables of the source could not be listed\n";
            return 1;
        }
        // Entries are separated by "!@!" and carry a five-character prefix: zqtblORDERS becomes
        // ORDERS. Skipping empty parts means that an empty listing gives no items, not one blank
        // name.
        for (const QString& entry : list.split(QStringLiteral("!@!"), Qt::SkipEmptyParts))
            items << entry.mid(5); // after "zqtbl"
    } else {
        // Doubled commas and spaces around names do no harm: "A, B,,C" gives A, B and C.
        items = tables.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString& t : items)
            t = t.trimmed();
    }
    // Stops before the importer is called, so an empty list is not reported as an import of 0
    // tables.
    if (items.isEmpty()) {
        io.err << "qorx import-source: the source holds no tables\n";
        return 1;
    }
    importer.importer().setNoticeObserver([&io](const QString& line) { printNotice(io, line); });
    // The redacted form is printed because sourceInfo can carry a password.
    io.err << "import-source: importing " << items.size() << " table(s) from " << sourceInfo.redacted() << "\n";
    io.err.flush();
    // The names travel as one text joined by semicolons, such as "T1;T2", and the single result
    // covers the whole list.
    const bool ok = importer.ImportTablesAndFields(items.join(QLatin1Char(';')));
    if (!ok) {
        io.err << "qorx import-source: error " << static_cast<qint64>(importer.errNumber()) << ": " << importer.errDescription() << "\n";
        return 1;
    }
    // The log's folder is asked of the importer after the run and not rebuilt from --files.
    io.out << "Imported " << items.size() << " table(s) into legacy application " << application << ": "
           << items.join(QStringLiteral(", ")) << "\n"
           << "Log: " << paths::join(importer.filesPath(), QStringLiteral("LogFile.txt")) << "\n";
    return 0;
}

} // namespace qorx::host
