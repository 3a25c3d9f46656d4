/*
 * Checks an export folder against the repository, settles which keys its profiles get and loads
 * dictionaries, library, profile rows and mapping records. validateAndImport runs validate and
 * then importAll in one write transaction; importProfile runs importAll alone and so depends on
 * the applications, the key lists and the revision flag that the shared properties already hold.
 * Failures travel as ImportStop up to the public methods, which turn them into an ImportError
 * while the uncommitted transaction is dropped. Loaders of the same application are kept out by
 * claims taken before its dictionary is looked at or changed.
 */
#include "ProfileImporter.h"

#include "DictionaryImport.h"
#include "DictionaryLoader.h"
#include "ExportFormat.h"
#include "FileSystem.h"
#include "ImportErrors.h"
#include "ImportLog.h"
#include "KeyPlanner.h"
#include "ProfileCreation.h"
#include "ProfileFile.h"
#include "ProfileKeys.h"
#include "RecordLoaders.h"
#include "RepositoryKeys.h"
#include "SourceDatabaseImporter.h"
#include "db/Database.h"
#include "db/RunLock.h"

#include <optional>

namespace qorx::impexp {

namespace {

const QString Sep = QString(format::FieldSeparator);

// The 999 handler of ValidateAndImport: "UnSpecified Error : --ValidateAndImport--" directly
// followed by the failure's number.
template <typename F> void validation(F&& body)
{
    try {
        body();
    } catch (const ImportStop&) {
        throw;
    } catch (const QorxError& e) {
        throw ImportStop(999, QStringLiteral("UnSpecified Error : --ValidateAndImport--%1   %2")
                                  .arg(e.number())
                                  .arg(e.description()));
    } catch (const std::exception& e) {
        throw ImportStop(999,
                         QStringLiteral("UnSpecified Error : --ValidateAndImport--51   Internal error: ") +
                             QString::fromLocal8Bit(e.what()));
    }
}

ImportStop bothSet()
{
    return ImportStop(8, QStringLiteral("Import Migration Profile - OverWriteProfile and CreateUpdateProfile "
                                        "cannot both be set"));
}

// Old and new keys are joined in the same order, because KeyMap pairs them by position: the third
// new key belongs to the third old one.
QString joined(const std::vector<ProfileKey>& keys)
{
    QStringList texts;
    for (const ProfileKey& k : keys)
        texts << k.text();
    return texts.join(Sep);
}

// Zqmap100.dat as the validation reads it: a line with another number of values refuses the
// folder with 100.
std::vector<ProfileLine> validatedProfileFile(const QString& folder)
{
    try {
        return readProfileFile(folder);
    } catch (const QorxError& e) {
        // A bad profile number or an unusable application code is rethrown as it is, and the
        // handler around validate() reports it as 999 instead of 100.
        if (e.number() != InvalidFileFormat)
            throw;
        throw ImportStop(100,
                         QStringLiteral("Import Migration Profile - Zqmap100.dat file is not having enough "
                                        "data or file is corrupted"));
    }
}

// The tables whose rows belong to one profile and come again from the folder on an overwrite.
const char* const ProfileTables[] = {"zqmap110", "zqmap120", "zqmap125", "zqmap130", "zqmap135",
                                     "zqmap140", "zqmap145", "zqmap160", "zqmap165", "zqmap170",
                                     "zqmap175", "zqlib100", "zqlib105"};

// Gives a key only when the query found exactly one row. Two rows count as no match, just like
// none, so that an overwrite never picks one of several profiles by chance.
std::optional<ProfileKey> storedKey(db::Rows rows)
{
    if (!rows.next())
        return std::nullopt;
    ProfileKey k;
    k.number = toInt16(rows.value(0).toLongLong(), QStringLiteral("mprf"));
    k.vers = rows.value(1).toString();
    k.rele = rows.value(2).toString();
    k.cust = rows.value(3).toString();
    if (rows.next())
        return std::nullopt;
    return k;
}

} // namespace

// Keeps the pointer and a reference to the properties, so both must outlive the importer; the
// operations write their results straight into the caller's properties.
ProfileImporter::ProfileImporter(db::Connection* connection, ImportProperties& properties)
    : m_connection(connection), m_p(properties)
{
}

void ProfileImporter::fileLoaded(const QString& file, qint64 rows)
{
    // The observer is optional, and calling an empty std::function would throw.
    if (m_progress)
        m_progress({ImportProgress::Kind::File, file, rows, false});
}

void ProfileImporter::claimApplication(const QString& code, db::LockMode mode)
{
    const auto held = m_claimed.constFind(code);
    const bool first = held == m_claimed.cend();
    // A claim that is already strong enough is not asked for again. Held Shared and wanted
    // Exclusive is the case that goes on: it asks for both locks once more in the stronger mode.
    if (!first && (*held == db::LockMode::Exclusive || mode == db::LockMode::Shared))
        return;
    db::Connection& c = db();
    const auto holderText = [](const db::RunHolder& h) {
        return h.host.isEmpty() ? QString() : QStringLiteral(" (") + h.text() + QLatin1Char(')');
    };
    // Another run of the key that runs now: the loader's own wording of the refusal.
    const auto hold = [&](db::RunLock& lock, const QString& what) {
        if (!lock.tryHoldForTransaction(mode))
            throw QorxError(err::PermissionDenied, code,
                            QStringLiteral("Some Other user is already importing ") + what +
                                QStringLiteral(" of application ") + code + holderText(lock.holder()));
    };
    // An application has two loaders with run keys of their own, so both locks are needed to keep
    // both out.
    db::RunLock load(c, dict::DictionaryLoader::runKey(code));
    hold(load, QStringLiteral("Data Dictionary"));
    // Leftovers are looked for under the lock, when no running load can be mistaken for an
    // unfinished one, and on the first claim alone; a later change to Exclusive relies on that
    // result.
    if (first && dict::DictionaryLoader::leftUndone(c, code, load.leftOver()))
        throw QorxError(
            err::PermissionDenied, code,
            QStringLiteral("A load of the Data Dictionary of application %1 did not finish%2: run "
                           "qorx load-dictionary --recover %1, then import again")
                .arg(code, holderText(load.leftOver().holder)));
    db::RunLock legacy(c, dict::SourceDatabaseImporter::runKey(code));
    hold(legacy, QStringLiteral("the tables"));
    const QStringList tables =
        first ? dict::SourceDatabaseImporter::tablesLeftUndone(c, code, legacy.leftOver()) : QStringList();
    if (!tables.isEmpty())
        throw QorxError(
            err::PermissionDenied, code,
            QStringLiteral("An import of the tables %1 of application %2 did not finish%3: run "
                           "qorx import-source --recover %2, then import again")
                .arg(tables.join(QStringLiteral(", ")), code, holderText(legacy.leftOver().holder)));
    // Noted only after both locks and both leftover checks have passed, so a refused claim is not
    // remembered as held. On a change to Exclusive the entry replaces the Shared one.
    m_claimed.insert(code, mode);
}

db::Connection& ProfileImporter::db()
{
    // Reached at the first use of the connection, so checks that need no repository can report
    // their own error before this one.
    if (!m_connection)
        throw QorxError(err::ObjectNotSet, QStringLiteral("DataConnection"),
                        runtimeErrorText(err::ObjectNotSet) + QStringLiteral(": DataConnection"));
    return *m_connection;
}

bool ProfileImporter::validateAndImport(ImportError& error)
{
    try {
        std::optional<db::WriteTransaction> tx;
        validation([&] {
            // Without a connection no transaction is opened and validate() still starts, so
            // conflicting options or a wrong path are told first; the missing connection then
            // shows at the first call of db().
            if (m_connection)
                tx.emplace(*m_connection);
            validate();
        });
        const QString added = importAll();
        // The commit can fail as well, and is wrapped so that its error also comes back as an
        // ImportStop.
        validation([&] {
            if (tx)
                tx->commit();
        });
        // Extended only after the commit, so RollBackInfo never names something that was undone.
        m_p.rollBackInfo += added;
        return true;
    } catch (const ImportStop& s) {
        error = {s.number(), s.description()};
        return false;
    }
}

bool ProfileImporter::importProfile(ImportError& error)
{
    try {
        std::optional<db::WriteTransaction> tx;
        // Unlike validateAndImport this opens its transaction through db(), so a missing
        // connection fails before anything else is looked at.
        handled(QStringLiteral("ImportProfile"), [&] { tx.emplace(db()); });
        const QString added = importAll();
        handled(QStringLiteral("ImportProfile"), [&] { tx->commit(); });
        m_p.rollBackInfo += added;
        return true;
    } catch (const ImportStop& s) {
        error = {s.number(), s.description()};
        return false;
    }
}

bool ProfileImporter::loadToMap150(ImportError& error)
{
    try {
        handled(QStringLiteral("LoadToMAP150"), [&] {
            // The transaction lives inside the handler, so a failed load drops it uncommitted
            // before the error is turned into an ImportStop. RollBackInfo gets no entry from this
            // operation.
            db::WriteTransaction tx(db());
            loadGlobalFunctions(db(), m_p.path,
                                [this](const QString& file, qint64 rows) { fileLoaded(file, rows); });
            tx.commit();
        });
        return true;
    } catch (const ImportStop& s) {
        error = {s.number(), s.description()};
        return false;
    }
}

void ProfileImporter::validate()
{
    if (m_p.overWriteProfile && m_p.createUpdateProfile)
        throw bothSet();
    if (m_p.path.isEmpty() || !fs::folderExists(m_p.path))
        throw ImportStop(1, QStringLiteral("ValidateAndImport - Path Not Found ") + m_p.path);
    const ImportLog log = readImportLog(m_p.path);
    // Before anything looks at a dictionary the folder brings (an overwrite deletes them).
    for (const QString& code : log.applications)
        claimApplication(code, db::LockMode::Shared);
    // Each validation starts the lists afresh: a second call on the component (after a refusal
    // that the host mended) must not run on into the first one's entries.
    m_p.applications = log.applications.join(QLatin1Char('|'));
    m_p.scmEnabled = log.revisions;

    const std::vector<ProfileLine> lines = validatedProfileFile(m_p.path);
    if (lines.empty())
        throw QorxError(err::SubscriptOutOfRange, format::Zqmap100File,
                        QStringLiteral("Subscript out of range: Zqmap100.dat holds no profile"));
    std::vector<ProfileKey> oldKeys;
    std::vector<ProfileKey> newKeys;
    // oldKeys and newKeys run parallel to the lines. A new profile number in the log replaces the
    // number alone: with 12 in the log, profile 5 becomes 12 and keeps its vers, rele and cust.
    for (const ProfileLine& line : lines) {
        oldKeys.push_back(line.key());
        newKeys.push_back(oldKeys.back());
        if (log.newProfile)
            newKeys.back().number = *log.newProfile;
    }

    for (size_t n = 0; n < lines.size(); ++n) {
        const ProfileLine& line = lines[n];
        // Counts by the pair of applications, whatever the number or VRC. One stored profile of
        // the pair is therefore enough to refuse a plain import with 6.
        const bool existing =
            db().scalar(QStringLiteral("select count(*) from zqmap100 where sapp = ? and tapp = ?"),
                        {line.at(ProfileLine::Sapp), line.at(ProfileLine::Tapp)})
                .toLongLong() > 0;
        if (m_p.overWriteProfile) {
            // Replaces newKeys[n] with the key of the stored profile, so a new profile number from
            // the log has no effect on an overwrite.
            overwrite(line, log, newKeys[n]);
        } else if (existing && !m_p.createUpdateProfile) {
            throw ImportStop(
                6, QStringLiteral("Import Migration Profile - Migration Profile already existing for "
                                  "this Source and Target ") +
                       line.at(ProfileLine::Sapp) + QStringLiteral(" - ") + line.at(ProfileLine::Tapp));
        }
    }

    // The keys are those of profiles that exist already, so there is nothing to plan and an
    // overwrite never stops with 99.
    if (m_p.overWriteProfile) {
        m_p.oldVrcDetails = joined(oldKeys);
        m_p.newVrcDetails = joined(newKeys);
        return;
    }
    if (m_p.createUpdateProfile)
        m_p.depthofParentProfileforImport = parentProfile(db(), m_p.parentProfileforImport).deph;
    RepositoryProfiles repository(db());
    const PlannedKeys planned = planKeys(oldKeys, newKeys, m_p.createUpdateProfile, repository);
    // Both lists are stored before the stop below. The throw undoes the repository's changes but
    // not the properties, so the host can read the planned keys, and importProfile works from
    // these same lists.
    m_p.oldVrcDetails = joined(planned.oldKeys);
    m_p.newVrcDetails = joined(planned.newKeys);
    if (planned.changed)
        throw ImportStop(
            99, QStringLiteral("Import Migration Profile -- Either Migration Profile Number or VRC is "
                               "Changed\r\nSuggession : Access Changes using the Properties "
                               "NewVRCDetails and OldVRCDetails"));
}

// The profile a line overwrites: the one with the line's applications and number, else the one
// profile with its applications and VRC. Only that profile's rows are deleted, and the
// dictionaries of its applications when the folder brings them again.
void ProfileImporter::overwrite(const ProfileLine& line, const ImportLog& log, ProfileKey& newKey)
{
    const QString sapp = line.at(ProfileLine::Sapp);
    const QString tapp = line.at(ProfileLine::Tapp);
    const ProfileKey key = line.key();
    const QString columns =
        QStringLiteral("select mprf, vers, rele, cust from zqmap100 where sapp = ? and tapp = ?");
    // The number decides first. If the folder has number 5 but the pair is stored under 9, the
    // second query finds 9 by its VRC, provided no other profile of the pair has that VRC too.
    std::optional<ProfileKey> target =
        storedKey(db().query(columns + QStringLiteral(" and mprf = ?"), {sapp, tapp, int(key.number)}));
    if (!target)
        target = storedKey(db().query(columns + QStringLiteral(" and vers = ? and rele = ? and cust = ?"),
                                      {sapp, tapp, key.vers, key.rele, key.cust}));
    if (!target)
        throw ImportStop(7,
                         QStringLiteral("Import Migration Profile - No Migration Profile to overwrite for ") +
                             sapp + QStringLiteral(" - ") + tapp);

    // Check-outs and check-ins of the profile wait until its rows are replaced.
    db().lock(schema::profileLockKey(target->number));
    // zqmap100 is not among these tables: the profile's own row stays, and importAll creates none
    // on an overwrite. The table names come from the fixed list above, while the number is bound
    // as a value.
    for (const char* table : ProfileTables)
        db().exec(QStringLiteral("delete from %1 where mprf = ?").arg(QLatin1String(table)),
                  {int(target->number)});
    for (const QString& code : {sapp, tapp})
        if (log.applications.contains(code)) {
            // validate() claimed the log's applications as Shared; deleting needs the stronger
            // claim. An application met again, as both source and target or in a later line, is
            // simply deleted again, which does no harm because nothing is loaded before importAll.
            claimApplication(code, db::LockMode::Exclusive);
            deleteApplicationDictionary(db(), code);
        }
    newKey = *target;
}

QString ProfileImporter::importAll()
{
    QString added;
    handled(QStringLiteral("ImportProfile"), [&] {
        if (m_p.overWriteProfile && m_p.createUpdateProfile)
            throw bothSet();
        // Built from the properties rather than from the folder, so it follows whatever the last
        // validation or the host left there.
        const KeyMap keys(m_p.oldVrcDetails, m_p.newVrcDetails);
        db::Connection& c = db();

        // A code listed twice is handled once, in the order of its first appearance: A|B|A gives
        // A, B. A second round would find the rows just loaded and report the dictionary as kept.
        QStringList applications;
        for (const QString& code : m_p.applications.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            if (!applications.contains(code))
                applications << code;
        const FileLoaded loaded = [this](const QString& file, qint64 rows) { fileLoaded(file, rows); };
        for (const QString& code : applications) {
            // A load of the application that runs now may have parked its rows, or brought only
            // some of them: what the count below sees holds only while no load runs.
            claimApplication(code, db::LockMode::Shared);
            // A dictionary the repository already has is kept and the folder's is passed over.
            // After an overwrite deleted it, the count is 0 and the folder's version is loaded.
            if (c.scalar(QStringLiteral("select count(*) from zqddi100 where appl = ?"), {code})
                    .toLongLong() > 0) {
                if (m_progress)
                    m_progress({ImportProgress::Kind::Application, code, 0, false});
                continue;
            }
            // The count was taken under a Shared claim, which another import may hold as well.
            // Exclusive is needed before the first row goes in; if it cannot be had, the import
            // stops.
            claimApplication(code, db::LockMode::Exclusive);
            // Entries carry a prefix and end with the separator: application ABC gives DDIABC, a
            // created profile 12 gives MAP12. The text reaches the property only if the whole
            // import succeeds.
            added += QStringLiteral("DDI") + code + Sep;
            qint64 rows = 0;
            handled(QStringLiteral("LoadDDITables"), [&] {
                // The callback adds up the rows for the application's own message and also reports
                // each file as it is stored.
                loadApplicationDictionary(c, m_p.path, code, [&](const QString& file, qint64 n) {
                    rows += n;
                    fileLoaded(file, n);
                });
            });
            if (m_progress)
                m_progress({ImportProgress::Kind::Application, code, rows, true});
        }
        loadConversionCodes(c, m_p.path, m_p.overWriteProfile, loaded);

        const LoaderContext context{c, m_p.path, keys, m_p.lastModifiedUser, loaded};
        loadLibrary(context, m_p.scmEnabled);
        // On an overwrite the zqmap100 row is still there, so creating profiles would add a second
        // one.
        if (!m_p.overWriteProfile)
            added += createProfiles(keys);
        handled(QStringLiteral("LoadToMAP120_130_140_160"), [&] { loadMappingRecords(context); });
        handled(QStringLiteral("LoadToMAP150"), [&] { loadGlobalFunctions(c, m_p.path, loaded); });
        if (m_p.scmEnabled) {
            // ProfileTables has no zqmap105, so an overwrite leaves those rows alone and loads
            // none, whereas the revisions are loaded in both cases.
            if (!m_p.overWriteProfile)
                handled(QStringLiteral("LoadToMAP105"), [&] { loadDevelopmentVrcs(context); });
            handled(QStringLiteral("LoadToMAP110_125_135_145_165"), [&] { loadRevisions(context); });
        }
    });
    return added;
}

// Works in two passes: first the profile rows with their new keys, then the zqmap101 entries. The
// file lists a child before its parent, so in the first pass a parent's row may not exist yet.
QString ProfileImporter::createProfiles(const KeyMap& keys)
{
    db::Connection& c = db();
    std::vector<ProfileLine> lines = readProfileFile(m_p.path);
    std::optional<StoredProfile> parent;
    if (m_p.createUpdateProfile) {
        parent = parentProfile(c, m_p.parentProfileforImport);
        m_p.depthofParentProfileforImport = parent->deph;
        lines = reparented(std::move(lines), *parent);
    }
    struct Created
    {
        ProfileKey key;
        qint16 deph;
        ProfileKey parent;
    };
    std::vector<Created> created;
    QString added;
    for (size_t n = 0; n < lines.size(); ++n) {
        const ProfileLine& line = lines[n];
        // The line still speaks in the folder's keys. Its position in the old list selects the new
        // key: if the second old key is profile 5 and the second new one is 12, the row is stored
        // as 12.
        const qsizetype j = keys.indexOf(line.key().text());
        if (j < 0)
            throw QorxError(err::InvalidCall, format::Zqmap100File,
                            QStringLiteral("Zqmap100.dat line %1: the profile %2 is not in OldVRCDetails")
                                .arg(line.line)
                                .arg(line.key().text()));
        Created p{keys.newKey(j), int16Value(line.at(ProfileLine::Deph), QStringLiteral("deph")), {}};
        // The last line is the topmost profile of the chain, so with three lines n = 2 is the one
        // hung below the host's parent profile. A line that has no parent either way keeps an
        // empty parent key.
        if (parent && n + 1 == lines.size()) {
            p.parent = parent->key;
        } else if (line.hasParent()) {
            qsizetype i = 0;
            // The line names its parent by VRC without a number, so the old keys are compared by
            // VRC alone and the first match counts. The new key at the same position becomes the
            // parent.
            while (i < keys.size() && keys.oldKey(i).vrcText() != line.parentVrcText())
                ++i;
            // A parent that is no profile of the folder would leave the profile without its chain.
            if (i == keys.size())
                throw ImportStop(802,
                                 QStringLiteral("Error : --ImportProfile-- Parent Profile is missing: %1 "
                                                "(the parent of %2) is no profile of the folder")
                                     .arg(line.parentVrcText(), line.key().text()));
            p.parent = keys.newKey(i);
        }
        // The profile is under revision control only when it was and its revisions came along.
        const bool scme = m_p.scmEnabled && schema::underRevisionControl(line.at(ProfileLine::Scme));
        insertProfileRow(c, line, p.key, p.parent, scme, p.deph);
        // Access is granted on the new number, since the one in the line may differ from it.
        grantOwnerAccess(c, line.at(ProfileLine::Owner), p.key.number);
        added += QStringLiteral("MAP") + QString::number(p.key.number) + Sep;
        created.push_back(p);
    }
    fileLoaded(format::Zqmap100File, qint64(created.size()));
    for (const Created& p : created)
        handled(QStringLiteral("InsertInMap101"), [&] { insertInMap101(c, p.key, p.deph, p.parent); });
    return added;
}

} // namespace qorx::impexp
