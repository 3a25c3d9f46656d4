/*
 * Loads a data dictionary folder into the repository, or undoes an interrupted load.
 * runLoadDictionary() reads the options, then either hands over to recoverApplication() or fills a
 * loader with the repository connection, the bulk-copy target and the folder, attaches observers
 * and runs it. Results go to io.out, while progress, log lines and errors go to io.err. The exit
 * status is 0 on success, 1 when the repository or the loader fails and 2 when the command line is
 * refused.
 */
#include "Commands.h"

#include "CommandOptions.h"
#include "QorxError.h"
#include "RepoOption.h"
#include "clsIDDLoader.h"
#include "db/BulkCopy.h"
#include "db/Database.h"

#include <QFileInfo>

namespace qorx::host {
namespace {

void printHelp(QTextStream& out)
{
    out << "Usage: qorx load-dictionary --application APP --folder DIR [--description TEXT] [--overwrite]\n"
        << "                            [--remote-server NAME] [--remote-directory DIR]\n"
        << "                            [--database-type TYPE] [--repo CONNECTION]\n"
        << "       qorx load-dictionary --recover APP [--repo CONNECTION]\n\n"
        << "Loads a target ERP's run-time data dictionary folder into the repository under the\n"
        << "application code APP: tables, fields, child fields, indexes, domains and constants.\n"
        << "DIR is only read: the bulk-load files are written into a folder of their own under\n"
        << "$QORX_TEMP (ddload_ and a key of DIR's path) and loaded with the bulk-copy program.\n\n"
        << "  --description TEXT the application's description (default: APP)\n"
        << "  --overwrite        replace the application's dictionary; the old one stays until the\n"
        << "                     new one has loaded completely\n"
        << "  --remote-server NAME, --remote-directory DIR\n"
        << "                     the server and folder the dictionary came from, kept with the\n"
        << "                     application (zqddi100 rsrv, rdir); nothing is read from them\n"
        << "  --database-type    \"SQL SERVER\" (default and the only type that loads; \"ORACLE\",\n"
        << "                     \"DB2\" and \"INFORMIX\" are refused before anything changes)\n"
        << "Progress goes to standard error as the sub-folders are read, and so does the bulk-copy\n"
        << "program's own account of a table that did not load.\n\n"
        << "One load of an application runs at a time; a second one is refused while the first runs.\n"
        << "A load that was killed or interrupted is undone by the next load of the application before\n"
        << "it starts, or by --recover APP, which does only that: the dictionary from before the\n"
        << "interrupted load comes back.\n"
        << "Options: --repo CONNECTION (default $QORX_REPO, else ./qorx.db)\n";
}

// Flushes after the line so that a long load shows its log as it goes and not when the buffer
// fills.
void printLogLine(Io& io, const QString& line)
{
    io.err << "load-dictionary: " << line << "\n";
    io.err.flush();
}

// Works on a DictionaryLoader directly, since an undo is given just the application code and a
// connection, with no folder, database type or bulk-copy target. Having nothing to undo is a
// success too: recover() returns true, recovered() tells the two cases apart, and the status is 0.
int recoverApplication(const QString& repo, const QString& application, Io& io)
{
    dict::DictionaryLoader loader;
    loader.settings().application = application;
    try {
        loader.setConnection(db::Connection::open(repo));
    } catch (const QorxError& e) {
        io.err << "qorx load-dictionary: " << e.description() << "\n";
        return 1;
    }
    loader.setLogObserver([&io](const QString& line) { printLogLine(io, line); });
    if (!loader.recover()) {
        io.err << "qorx load-dictionary: " << loader.error() << "\n";
        return 1;
    }
    io.out << (loader.recovered() ? "Recovered dictionary " + application + ": the interrupted load was undone\n"
                                  : "Nothing to recover for dictionary " + application + "\n");
    return 0;
}

} // namespace

int runLoadDictionary(const QStringList& argsIn, Io& io)
{
    const std::optional<CommandLine> line = readCommandLine(argsIn,
                     {kRepoOptionSpec,
                      {"--recover"},
                      {"--application"},
                      {"--folder"},
                      {"--description"},
                      {"--remote-server"},
                      {"--remote-directory"},
                      {"--database-type"},
                      {"--overwrite", 0}},
                     QStringLiteral("qorx load-dictionary"), io.err);
    if (!line)
        return 2;
    // Help is answered before the required options are checked, so it works without them.
    if (line->helpWanted()) {
        printHelp(io.out);
        return 0;
    }
    const QStringList& args = line->operands();
    QString repo, application, folder, description, remoteServer, remoteDirectory, type, recover;
    bool overwrite = false;
    try {
        // The values are taken inside a try because a QorxError from here means a bad command
        // line, status 2; the same exception while the loader is set up below gives status 1.
        repo = repoConnection(*line);
        recover = line->value("--recover");
        application = line->value("--application");
        folder = line->value("--folder");
        description = line->value("--description");
        remoteServer = line->value("--remote-server");
        remoteDirectory = line->value("--remote-directory");
        type = line->value("--database-type");
        overwrite = line->has("--overwrite");
    } catch (const QorxError& e) {
        io.err << "qorx load-dictionary: " << e.description() << "\n";
        return 2;
    }
    // Recovery is chosen only when --recover stands without operands, --application and --folder.
    // With "--recover A1 --folder d" this test fails and the next one refuses the command because
    // recover is not empty. An empty value counts as not given in both tests.
    if (!recover.isEmpty() && args.isEmpty() && application.isEmpty() && folder.isEmpty())
        return recoverApplication(repo, recover, io);
    if (!args.isEmpty() || application.isEmpty() || folder.isEmpty() || !recover.isEmpty()) {
        // The message names the first problem in this order: a stray operand, --recover mixed with
        // a load, a missing required option.
        io.err << "qorx load-dictionary: "
               << (!args.isEmpty()        ? QStringLiteral("unexpected argument '") + args.first() + QLatin1Char('\'')
                   : !recover.isEmpty() ? QStringLiteral("--recover takes no other option but --repo")
                                        : QStringLiteral("--application and --folder are required"))
               << "\n";
        printHelp(io.err);
        return 2;
    }

    dict::clsIDDLoader loader;
    try {
        // The repository reaches the loader twice: as an open connection, and split into database,
        // server, user and password for the bulk copy. If bcpTargetFor() throws, the command ends
        // before the connection is opened.
        const db::BcpTarget target = db::bcpTargetFor(repo, QStringLiteral("|"));
        loader.setDataSourceConnection(db::Connection::open(repo));
        loader.setApplication(application);
        loader.setDescription(description.isEmpty() ? application : description);
        loader.setRemoteServer(remoteServer);
        loader.setRemoteDirectory(remoteDirectory);
        // An absolute path keeps the folder's meaning independent of the working directory;
        // absoluteFilePath() does not check that the folder exists.
        loader.setSourceDirectory(QFileInfo(folder).absoluteFilePath());
        loader.setDataBaseType(type.isEmpty() ? QStringLiteral("SQL SERVER") : type);
        loader.setDataBaseName(target.database);
        loader.setDataBaseServer(target.server);
        loader.setDataBaseUserName(target.user);
        loader.setDBPassword(target.password);
        loader.setOverWrite(overwrite);
    } catch (const QorxError& e) {
        io.err << "qorx load-dictionary: " << e.description() << "\n";
        return 1;
    }
    // The observers have to be in place before LoadToDB() runs, or its progress and log go unseen.
    // They hold io by reference, and the loader, being local, is gone before io is.
    loader.loader().setProgressObserver([&io](int done, int total, qint16 status) {
        io.err << "load-dictionary: " << done << "/" << total << " sub-folders read (" << status << "%)\n";
        io.err.flush();
    });
    loader.loader().setLogObserver([&io](const QString& line) { printLogLine(io, line); });
    if (!loader.LoadToDB()) {
        io.err << "qorx load-dictionary: " << loader.error() << "\n";
        // The component's suggestion names its own setting; the command's is an option.
        if (loader.error().contains(QLatin1String("Application already Exists")))
            io.err << "qorx load-dictionary: give --overwrite to load the dictionary of " << application
                   << " again over the one the repository holds\n";
        return 1;
    }
    // The counts are read from the inner loader after the load; l refers into loader and must not
    // outlive it.
    const dict::DictionaryLoader& l = loader.loader();
    io.out << "Loaded dictionary " << application << ": " << l.rowsWritten(dict::DdTable::Tables) << " tables, "
           << l.rowsWritten(dict::DdTable::Fields) << " fields, " << l.rowsWritten(dict::DdTable::Children)
           << " child fields, " << l.rowsWritten(dict::DdTable::Indexes) << " indexes, "
           << l.rowsWritten(dict::DdTable::Domains) << " domains, " << l.rowsWritten(dict::DdTable::Constants)
           << " constants\n";
    return 0;
}

} // namespace qorx::host
