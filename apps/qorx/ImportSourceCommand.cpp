#include "Commands.h"

#include "db/BulkCopy.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "QorxSourceDbase.h"
#include "RepoOption.h"
#include "db/Database.h"

#include <QFileInfo>

namespace qorx::host {
namespace {

void printHelp(QTextStream& out)
{
    out << "Usage: qorx import-source --application APP --source CONNECTION (--tables T1,T2 | --all)\n"
        << "                          [--legacy-type L|B] [--files DIR] [--repo CONNECTION]\n\n"
        << "Describes the tables of a legacy source database in the repository's legacy dictionary\n"
        << "under the application code APP: one row per table and one per column, with the column's\n"
        << "type letter and length. CONNECTION is a SQLite file or a connection string\n"
        << "(\"Provider=PostgreSQL;Data Source=host:port;Initial Catalog=db;User ID=u;Password=p\").\n\n"
        << "  --tables       tables to import, as NAME or SCHEMA.NAME, separated by commas\n"
        << "  --all          every table of the source\n"
        << "  --legacy-type  L (default): the table code is the name; B: its last three characters\n"
        << "                 become 123\n"
        << "  --files DIR    where the application folder with its log and bulk-load files goes\n"
        << "                 (default: the temporary folder)\n"
        << "A table imported again replaces its earlier import only when the new one loaded fully.\n"
        << "Options: --repo CONNECTION (default $QORX_REPO, else ./qorx.db)\n";
}

QString takeValue(QStringList& args, const QString& option)
{
    return takeOptionValue(args, option, QStringLiteral("qorx import-source"));
}

} // namespace

int runImportSource(const QStringList& argsIn, Io& io)
{
    if (wantsHelp(argsIn)) {
        printHelp(io.out);
        return 0;
    }
    QStringList args = argsIn;
    QString repo, application, source, tables, legacyType, files;
    bool all = false;
    try {
        repo = takeRepoOption(args);
        application = takeValue(args, QStringLiteral("--application"));
        source = takeValue(args, QStringLiteral("--source"));
        tables = takeValue(args, QStringLiteral("--tables"));
        legacyType = takeValue(args, QStringLiteral("--legacy-type"));
        files = takeValue(args, QStringLiteral("--files"));
        all = takeFlag(args, QStringLiteral("--all"));
    } catch (const QorxError& e) {
        io.err << "qorx import-source: " << e.description() << "\n";
        return 2;
    }
    if (!args.isEmpty() || application.isEmpty() || source.isEmpty() || (tables.isEmpty() == !all)) {
        io.err << "qorx import-source: "
               << (!args.isEmpty() ? QStringLiteral("unexpected argument '") + args.first() + QLatin1Char('\'')
                                   : QStringLiteral("--application, --source and one of --tables or --all are required"))
               << "\n";
        printHelp(io.err);
        return 2;
    }
    if (legacyType.isEmpty())
        legacyType = QStringLiteral("L");

    dict::QorxSourceDbase importer;
    db::ConnectionInfo sourceInfo;
    try {
        sourceInfo = db::ConnectionInfo::parse(source);
        const db::BcpTarget target = db::bcpTargetFor(repo, QStringLiteral("|"));
        importer.importer().setRepository(db::Connection::open(repo));
        importer.importer().setExternal(db::Connection::open(sourceInfo));
        if (files.isEmpty())
            files = paths::tempFolder();
        fs::createFolder(files);
        importer.setFilesPath(QFileInfo(files).absoluteFilePath());
    } catch (const QorxError& e) {
        io.err << "qorx import-source: " << e.description() << "\n";
        return 1;
    }
    const db::BcpTarget target = db::bcpTargetFor(repo, QStringLiteral("|"));
    importer.setApplication(application);
    importer.setLegacyType(legacyType);
    // What the legacy scripts later use to reach the source: where it is and its login.
    importer.setSourceDsn(sourceInfo.engine == db::Engine::SQLite
                              ? sourceInfo.dataSource
                              : sourceInfo.dataSource + QLatin1Char('/') + sourceInfo.initialCatalog);
    importer.setUserName(sourceInfo.userId);
    importer.setPassword(sourceInfo.password);
    importer.setSeparator(QStringLiteral("|"));
    importer.setDatabaseName(target.database);
    importer.setDatabaseServerName(target.server);
    importer.setDatabaseUserName(target.user);
    importer.setDatabasePassword(target.password);
    importer.setDatabaseType(QStringLiteral("SQL SERVER"));

    QStringList items;
    if (all) {
        importer.setExternalOrLocal(true);
        const QString list = importer.GetTableDetails();
        if (list == QLatin1String("!Error!")) {
            io.err << "qorx import-source: the tables of the source could not be listed\n";
            return 1;
        }
        for (const QString& entry : list.split(QStringLiteral("!@!"), Qt::SkipEmptyParts))
            items << entry.mid(5); // after "zqtbl"
    } else {
        items = tables.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString& t : items)
            t = t.trimmed();
    }
    if (items.isEmpty()) {
        io.err << "qorx import-source: the source holds no tables\n";
        return 1;
    }
    io.err << "import-source: importing " << items.size() << " table(s) from " << sourceInfo.redacted() << "\n";
    io.err.flush();
    const bool ok = importer.ImportTablesAndFields(items.join(QLatin1Char(';')));
    if (!ok) {
        io.err << "qorx import-source: error " << static_cast<qint64>(importer.errNumber()) << ": " << importer.errDescription() << "\n";
        return 1;
    }
    io.out << "Imported " << items.size() << " table(s) into legacy application " << application << ": "
           << items.join(QStringLiteral(", ")) << "\n"
           << "Log: " << paths::join(importer.filesPath(), QStringLiteral("LogFile.txt")) << "\n";
    return 0;
}

} // namespace qorx::host
