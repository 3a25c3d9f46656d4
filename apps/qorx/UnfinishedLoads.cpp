/*
 * Looks up the source and target application of a migration profile and tests both for a
 * dictionary load or table import that is running or was left half done. The exported function
 * reads the names and prints the refusals, while the local helper finds at most one reason per
 * application, load before import. The run locks are taken for the transaction opened at the
 * start, so that transaction must outlive the checks. A QorxError on the way counts as no refusal.
 */
#include "UnfinishedLoads.h"

#include "DictionaryLoader.h"
#include "QorxError.h"
#include "SourceDatabaseImporter.h"
#include "db/Database.h"
#include "db/RunLock.h"

namespace qorx::host {

namespace {

// The text brings its own leading space and brackets, so that the sentence around it still reads
// well when no host is known.
QString heldBy(const db::RunHolder& h)
{
    return h.host.isEmpty() ? QString() : QStringLiteral(" (") + h.text() + QLatin1Char(')');
}

// The refusal for one application, or nothing.
QString unfinished(db::Connection& c, const QString& app)
{
    {
        db::RunLock load(c, dict::DictionaryLoader::runKey(app));
        // Shared holds do not exclude each other, so two generations may check at once. Leftovers
        // are looked at after the hold succeeds; otherwise a load still running could pass for one
        // that ended.
        if (!load.tryHoldForTransaction(db::LockMode::Shared))
            return QStringLiteral(
                       "the dictionary of application %1 is being loaded%2: generate once the load "
                       "has finished")
                .arg(app, heldBy(load.holder()));
        if (dict::DictionaryLoader::leftUndone(c, app, load.leftOver()))
            return QStringLiteral("a load of the dictionary of application %1 did not finish%2: run qorx "
                                  "load-dictionary --recover %1 (it brings the dictionary from before back) "
                                  "or load it again, then generate")
                .arg(app, heldBy(load.leftOver().holder));
    }
    db::RunLock tables(c, dict::SourceDatabaseImporter::runKey(app));
    if (!tables.tryHoldForTransaction(db::LockMode::Shared))
        return QStringLiteral("the tables of application %1 are being imported%2: generate once the import "
                              "has finished")
            .arg(app, heldBy(tables.holder()));
    const QStringList left = dict::SourceDatabaseImporter::tablesLeftUndone(c, app, tables.leftOver());
    if (!left.isEmpty())
        return QStringLiteral("an import of the tables %1 of application %2 did not finish%3: run qorx "
                              "import-source --recover %2 or import them again, then generate")
            .arg(left.join(QStringLiteral(", ")), app, heldBy(tables.leftOver().holder));
    return {};
}

} // namespace

bool refuseUnfinishedLoads(const QString& command, const QString& repo, int profile, Io& io)
try {
    auto c = db::Connection::open(repo);
    // The looks at the runs hold for one transaction, which ends without writing.
    db::Transaction tx(*c);
    QStringList apps;
    {
        db::Rows r = c->query(QStringLiteral("select sapp, tapp from zqmap100 where mprf = ?"), {profile});
        if (!r.next())
            return false;
        // Column 0 is the source and column 1 the target. A profile with the same application in
        // both is checked once, and a blank one is skipped.
        for (int i = 0; i < 2; ++i) {
            const QString app = r.text(i).trimmed();
            if (!app.isEmpty() && !apps.contains(app))
                apps << app;
        }
    }
    bool refused = false;
    for (const QString& app : apps) {
        const QString why = unfinished(*c, app);
        // The loop goes on after a refusal, so that one run names both applications when both are
        // unfinished.
        if (!why.isEmpty()) {
            io.err << command << ": " << why << "\n";
            refused = true;
        }
    }
    return refused;
} catch (const QorxError&) {
    // A repository that cannot be looked at is the run's to report, in its own words.
    return false;
}

} // namespace qorx::host
