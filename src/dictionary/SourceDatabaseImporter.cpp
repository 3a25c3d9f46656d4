/*
 * Imports table and column definitions of a source database into the repository's zqlgy140 and
 * zqlgy150 through bulk-load files, and lists what either side holds. An import checks its
 * settings, takes the run lock, undoes what a killed run left, rebuilds the application folder and
 * writes both files. It then parks the old rows, loads and counts the new ones, and drops or
 * restores the parked ones. m_importedCodes and m_columnCounts run in parallel and tie what was
 * written to what must arrive. The file of table lines holds the source's password, so the exits
 * after its creation remove it.
 */
#include "SourceDatabaseImporter.h"

#include "Clock.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "SourceCatalog.h"
#include "TextStream.h"
#include "Vb.h"
#include "ApplicationCode.h"
#include "SecretFiles.h"
#include "db/Database.h"
#include "db/RunLock.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <vector>

namespace qorx::dict {

namespace {

const QString kSource = QStringLiteral("QorxSourceDbase");
const QString kTables = QStringLiteral("zqlgy140");
const QString kColumns = QStringLiteral("zqlgy150");
// Package and module are fixed for imported rows, so within one application the table code alone
// tells one table's rows from another's.
const QString kPackage = QStringLiteral("zq");
const QString kModule = QStringLiteral("tbl");

[[noreturn]] void notSet(const QString& what)
{
    throw QorxError(err::ObjectNotSet, kSource, runtimeErrorText(err::ObjectNotSet) + QStringLiteral(" (") + what +
                                                    QLatin1Char(')'));
}

// The importer's rows of one legacy table: the key test on the joined code, written column by
// column.
QString whereTable()
{
    // Callers bind application, package, module and code in this order; an update that sets appl
    // puts the new value in front of them.
    return QStringLiteral(" where appl = ? and cpac = ? and cmod = ? and flno = ?");
}

QString parkCode(const QString& application)
{
    // Replaced rows wait in the same tables under this code, where queries on the real application
    // code do not see them. It depends on the application alone, so a later run can work it out
    // again and find rows that a killed run parked.
    return QString(QChar(ParkingPrefix)) + application;
}

// What a later run needs to clean up after this one: the folder of the bulk-load file that holds
// the password and, once the rows are in flux, the table codes being replaced.
QString runDetail(const QString& folder, const QStringList& codes = {})
{
    // Without codes the key is left out; tablesLeftUndone() then reads an empty array and takes
    // nothing from the detail.
    QJsonObject o{{QStringLiteral("folder"), folder}};
    if (!codes.isEmpty())
        o.insert(QStringLiteral("codes"), QJsonArray::fromStringList(codes));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void checkApplicationCode(const QString& app)
{
    // The application code names a folder that is deleted with everything in it: it must be one
    // plain folder name inside "Applications".
    if (vb::Trim(app).isEmpty() || app.contains(QLatin1Char('/')) || app.contains(QLatin1Char('\\')) ||
        app.contains(QStringLiteral("..")))
        throw QorxError(err::InvalidCall, kSource,
                        QStringLiteral("The application code '") + app +
                            QStringLiteral("' cannot name an application folder"));
    const QString problem = applicationCodeProblem(app);
    if (!problem.isEmpty())
        throw QorxError(err::InvalidCall, kSource, problem);
}

void checkLegacyType(const QString& type)
{
    // Any other type gives every table an empty code, stored as NULL, which no later import or
    // clean-up of the table finds again.
    if (type != QLatin1String("L") && type != QLatin1String("B"))
        throw QorxError(err::InvalidCall, kSource,
                        QStringLiteral("The legacy type '") + type + QStringLiteral("' is neither L nor B"));
}

} // namespace

SourceDatabaseImporter::SourceDatabaseImporter() : m_runner(&db::runBulkCopy) {}

// A last resort for an importer that is destroyed midway, for example while an exception that is
// not a QorxError unwinds the stack.
SourceDatabaseImporter::~SourceDatabaseImporter()
{
    removePasswordFile();
}

void SourceDatabaseImporter::notice(const QString& line)
{
    if (m_notice)
        m_notice(line);
}

// Holds only while filesPath is still the base path: createRecordSetsAndFiles() extends that
// setting in place, and from then on m_applicationFolder is the one to use.
QString SourceDatabaseImporter::applicationFolder() const
{
    return paths::join(paths::join(m_settings.filesPath, QStringLiteral("Applications")), m_settings.application);
}

// Takes the run lock and, while holding it, undoes what an earlier run left behind. On success
// m_run stays set and the caller has to release it; on refusal or error it is reset here and the
// error properties are filled.
bool SourceDatabaseImporter::lockApplication()
{
    const QString& app = m_settings.application;
    try {
        m_run = std::make_unique<db::RunLock>(*m_repository, runKey(app));
        // The folder is recorded together with the lock, so that the next run can find the
        // password file even if this one dies before it changes a row.
        if (!m_run->tryAcquire(runDetail(applicationFolder()))) {
            // The text is built before m_run.reset(), which destroys the object that knows the
            // holder.
            const QString holder = m_run->holder().host.isEmpty() ? QString()
                                                                  : QStringLiteral(" (") + m_run->holder().text() +
                                                                        QLatin1Char(')');
            m_run.reset();
            setError(err::PermissionDenied, QStringLiteral("Some Other user is already importing the tables of "
                                                           "application ") +
                                                app + holder);
            return false;
        }
        undoInterruptedImport();
        return true;
    } catch (const QorxError& e) {
        m_run.reset();
        setError(e.number(), e.description());
        return false;
    }
}

QString SourceDatabaseImporter::runKey(const QString& application)
{
    return QStringLiteral("legacy:") + application;
}

// Joins two sources: the codes a left run recorded, and the codes that still have parked rows in
// either table. The record is needed for tables imported for the first time, which have nothing
// parked; the parked rows are found even when no run record exists.
QStringList SourceDatabaseImporter::tablesLeftUndone(db::Connection& connection, const QString& application,
                                                     const db::LeftRun& left)
{
    const QString park = parkCode(application);
    QStringList codes;
    // A run still in the Reading phase has changed no rows, because parking and the mark as
    // Loading are committed together.
    if (left.found && left.phase != db::RunLock::Reading) {
        const QJsonObject o = QJsonDocument::fromJson(left.detail.toUtf8()).object();
        for (const QJsonValue& v : o.value(QStringLiteral("codes")).toArray())
            codes << v.toString();
    }
    db::Rows parked = connection.query(QStringLiteral("select flno from zqlgy140 where appl = ? union "
                                                      "select flno from zqlgy150 where appl = ?"),
                                       {park, park});
    while (parked.next())
        if (!parked.isNull(0))
            codes << parked.value(0).toString();
    // A code often comes from both sources, and it must not be restored twice: the second pass of
    // restoreTables() would delete the rows that the first had just brought back.
    codes.removeDuplicates();
    return codes;
}

// Needs the lock to be held, since m_run supplies the record of the left run. The password file is
// dealt with first and on its own, because it can be left behind even when no rows need restoring.
void SourceDatabaseImporter::undoInterruptedImport()
{
    db::Connection& conn = *m_repository;
    const QString& app = m_settings.application;
    const db::LeftRun& left = m_run->leftOver();
    if (left.found) {
        const QJsonObject o = QJsonDocument::fromJson(left.detail.toUtf8()).object();
        // A killed import leaves its bulk-load file with the source's password behind.
        const QString folder = o.value(QStringLiteral("folder")).toString();
        // remove() returns false when there is no such file, so the notice appears only if one was
        // really deleted.
        if (!folder.isEmpty() && QFile::remove(db::bulkLoadFilePath(folder, kTables)))
            notice(QStringLiteral("Removed the bulk-load file of an import of ") + app +
                   QStringLiteral(" that did not finish (") + left.holder.text() + QLatin1Char(')'));
    }
    const QStringList codes = tablesLeftUndone(conn, app, left);
    if (codes.isEmpty())
        return;
    // Whatever the import got to, its rows go and the tables' rows from before it come back.
    db::WriteTransaction tx(conn);
    restoreTables(codes);
    tx.commit();
    // Set after the commit, so a restore that throws is not reported as done.
    m_recovered = true;
    notice(QStringLiteral("An import of ") + app + QStringLiteral(" that did not finish") +
           (left.found ? QStringLiteral(" (") + left.holder.text() + QLatin1Char(')') : QString()) +
           QStringLiteral(" was undone: tables ") + codes.join(QStringLiteral(", ")) +
           QStringLiteral(" are back as they were before it"));
}

// The delete has to come first: after the update it would take the restored rows too. A code with
// nothing parked ends up without rows, as it was before its first import. No transaction is opened
// here; callers must hold one around the whole list, and each code may appear in it only once.
void SourceDatabaseImporter::restoreTables(const QStringList& codes)
{
    db::Connection& conn = *m_repository;
    const QString& app = m_settings.application;
    const QString park = parkCode(app);
    for (const QString& code : codes)
        for (const QString& t : {kTables, kColumns}) {
            conn.exec(QStringLiteral("delete from ") + t + whereTable(), {app, kPackage, kModule, code});
            conn.exec(QStringLiteral("update ") + t + QStringLiteral(" set appl = ?") + whereTable(),
                      {app, park, kPackage, kModule, code});
        }
}

// Undoes a killed import without starting a new one: lockApplication() does the work as part of
// taking the lock, which is then let go. The answer is also true when there was nothing to undo;
// m_recovered tells the two cases apart.
bool SourceDatabaseImporter::recover()
{
    m_recovered = false;
    try {
        checkApplicationCode(m_settings.application);
    } catch (const QorxError& e) {
        setError(e.number(), e.description());
        return false;
    }
    if (!m_repository) {
        setError(err::ObjectNotSet, runtimeErrorText(err::ObjectNotSet) + QStringLiteral(" (OpenConnection)"));
        return false;
    }
    const bool ok = lockApplication();
    m_run.reset();
    return ok;
}

// The comparison is case-sensitive, and any other name leaves the terminator as it was.
void SourceDatabaseImporter::setDatabaseType(const QString& type)
{
    if (type == QLatin1String("SQL SERVER"))
        m_settings.terminator.clear();
    else if (type == QLatin1String("ORACLE"))
        m_settings.terminator = QStringLiteral("|");
}

void SourceDatabaseImporter::setError(long number, const QString& description)
{
    m_errNumber = static_cast<double>(number);
    m_errDescription = description;
}

QString SourceDatabaseImporter::now()
{
    return vb::GeneralDate(Clock::now());
}

// Without an open log the line is dropped, so a failure before the log file exists shows only in
// the error properties.
void SourceDatabaseImporter::log(const QString& line)
{
    if (m_log && m_log->isOpen())
        m_log->writeLine(QStringLiteral("\t") + line);
}

// Returns one string in which "!@!" follows each entry, the last one included, as in
// "zqtbldbo.orders!@!". The externalOrLocal setting chooses between the source's own tables and
// the codes already stored in the repository.
QString SourceDatabaseImporter::getTableDetails()
{
    try {
        QString list;
        if (m_settings.externalOrLocal) {
            if (!m_external)
                notSet(QStringLiteral("ExtConnection"));
            for (const CatalogTable& t : catalog::tables(*m_external)) {
                const QString entry =
                    QStringLiteral("zqtbl") + (t.schema.isEmpty() ? t.name : t.schema + QLatin1Char('.') + t.name);
                // The "!" closes the name in the comparison: with "zqtblorders2!@!" in the list,
                // "zqtblorders" still counts as new.
                if (!list.contains(entry + QLatin1Char('!')))
                    list += entry + QStringLiteral("!@!");
            }
        } else {
            if (!m_repository)
                notSet(QStringLiteral("OpenConnection"));
            // Ordered here, by code point, the same on both engines.
            db::Rows rows = m_repository->query(
                QStringLiteral("select distinct cpac, cmod, flno from zqlgy150 where appl = ?"), {m_settings.application});
            std::vector<std::array<QString, 3>> codes;
            while (rows.next())
                codes.push_back({rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString()});
            // Arrays compare element by element, so the order is package, then module, then table
            // code.
            std::sort(codes.begin(), codes.end());
            for (const auto& c : codes)
                list += c[0] + c[1] + c[2] + QStringLiteral("!@!");
        }
        return list;
    } catch (const QorxError&) {
        // As the hosts know it: the repository connection is dropped and must be set again.
        m_repository.reset();
        return QStringLiteral("!Error!");
    }
}

// With externalOrLocal set, nothing is listed: the call runs a whole import of the named tables.
// Otherwise it returns the stored columns of each table in the ";" list, read from the repository.
// An empty list gives an empty answer, not an error.
QString SourceDatabaseImporter::getFieldDetails(const QString& tables, bool externalOrLocal)
{
    if (externalOrLocal) {
        // A failed import answers as every failure of this operation does, not "Success" beside
        // error properties that say otherwise.
        return importTablesAndFields(tables) ? QStringLiteral("Success") : QStringLiteral("!Error!");
    }
    try {
        if (tables.isEmpty())
            return {};
        if (!m_repository)
            notSet(QStringLiteral("OpenConnection"));
        const db::Engine e = m_repository->engine();
        // seqn comes last, so the columns of a table keep the order in which the import numbered
        // them.
        const QString sql = QStringLiteral("select cmod, flno, flna, dtyp from zqlgy150 where appl = ? and flno = ? "
                                           "order by ") +
                            db::Dialect::orderByText(e, QStringLiteral("cpac")) + QStringLiteral(", ") +
                            db::Dialect::orderByText(e, QStringLiteral("cmod")) + QStringLiteral(", ") +
                            db::Dialect::orderByText(e, QStringLiteral("flno")) + QStringLiteral(", seqn");
        QString out, previous;
        for (const QString& name : tables.split(QLatin1Char(';'))) {
            db::Rows rows = m_repository->query(sql, {m_settings.application, name});
            while (rows.next()) {
                const QString key = kPackage + rows.value(0).toString() + rows.value(1).toString();
                // Rows arrive grouped by table, so a change of key is enough to put the "ALL"
                // entry in front of a table's fields.
                if (key != previous) {
                    out += key + QStringLiteral("!@!") + QStringLiteral("* ^*^ ALL ^*^ 1 ^*^ True !@! ");
                    previous = key;
                }
                // A letter without a caption, such as "N", leaves the part after "^*^" empty; the
                // entry itself is still written.
                out += rows.value(2).toString() + QStringLiteral("^*^") +
                       catalog::fieldTypeCaption(rows.value(3).toString()) + QStringLiteral("!@!");
            }
        }
        return out;
    } catch (const QorxError& e) {
        setError(e.number(), e.description());
        return QStringLiteral("!Error!");
    }
}

// The steps pass their results on through members: the first opens m_tables and m_columns, the
// second fills them along with m_importedCodes and m_columnCounts, and the upload reads these
// back. The lists are emptied at the start because a code left from an earlier call would make
// getTablesAndFields() skip that table.
bool SourceDatabaseImporter::importTablesAndFields(const QString& tables)
{
    m_importedCodes.clear();
    m_columnCounts.clear();
    m_recovered = false;
    // Refused before the application folder or any row is touched.
    try {
        checkApplicationCode(m_settings.application);
        checkLegacyType(m_settings.legacyType);
    } catch (const QorxError& e) {
        setError(e.number(), e.description());
        return false;
    }
    // Covers each return below. The lock has to last until the upload is over: another run that
    // got it earlier would take this run's parked rows for leftovers and restore them.
    const auto release = qScopeGuard([this] { m_run.reset(); });
    // Without a repository there is nothing to lock; createRecordSetsAndFiles() reports the
    // missing connection later, once the log is open.
    if (m_repository && !lockApplication())
        return false;
    if (!createRecordSetsAndFiles()) {
        log(QStringLiteral("Unable to creat Recordsets and Files") + now());
        removePasswordFile();
        return false;
    }
    log(QStringLiteral("'Importing Tables and Fields' started at ") + now());
    if (!getTablesAndFields(tables)) {
        log(QStringLiteral("Errors:'Importing Tables and Fields' ended with errors") + now());
        removePasswordFile();
        return false;
    }
    log(QStringLiteral("'Importing Tables and Fields' ended at ") + now());
    log(QStringLiteral("'Upload of Tables And Fields' started at ") + now());
    const bool ok = closeAndUploadFiles();
    if (ok)
        log(QStringLiteral("'Upload of Tables And Fields' ended at ") + now());
    else
        log(QStringLiteral("Errors:'Upload of Tables And Fields' ended with errors ") + now());
    // The table lines carry the source's password; they never stay behind after the load.
    removePasswordFile();
    return ok;
}

bool SourceDatabaseImporter::createRecordSetsAndFiles()
{
    m_log.reset();
    try {
        // This is a reference, so the joins below change the setting itself and not a copy.
        QString& path = m_settings.filesPath;
        if (path.isEmpty() || !fs::folderExists(path))
            throw QorxError(1, kSource, QStringLiteral("Path ") + path + QStringLiteral(" does not exists."));
        path = paths::join(path, QStringLiteral("Applications"));
        if (!fs::folderExists(path))
            fs::createFolder(path);
        const QString applications = path;
        const QString& app = m_settings.application;
        // Repeated directly before the joined path is deleted, because an empty code or one with
        // ".." would point the delete at another folder.
        checkApplicationCode(app);
        path = paths::join(path, app);
        // Set before any file exists, so that removePasswordFile() knows where to look when a
        // later step here throws.
        m_applicationFolder = path;
        // Everything from the previous import goes, its log included, so LogFile.txt covers one
        // run only.
        if (fs::folderExists(path))
            fs::deleteTree(path, applications);
        fs::createFolder(path);

        m_log = TextStream::open(paths::join(path, QStringLiteral("LogFile.txt")), TextStream::Mode::Write);
        // The table lines carry the source's password: the file is its owner's alone from the
        // start, and an interrupt removes it.
        const QString tablesFile = db::bulkLoadFilePath(path, kTables);
        // Tracking starts before the file is created, so there is no moment in which it exists
        // untracked.
        secrets::track(tablesFile);
        m_tables = TextStream::createPrivate(tablesFile);
        m_columns = TextStream::open(db::bulkLoadFilePath(path, kColumns), TextStream::Mode::Write);
        if (!m_repository)
            notSet(QStringLiteral("OpenConnection"));
        return true;
    } catch (const QorxError& e) {
        log(QStringLiteral("Errors: In CreateRecordSetsANDFiles .") + QStringLiteral("No/Description") +
            QString::number(e.number()) + QLatin1Char('/') + e.description());
        setError(e.number(), e.description());
        return false;
    }
}

// Reads the source and writes the two files; the repository is not touched. The items are used
// exactly as they stand between the ";" signs, without trimming.
bool SourceDatabaseImporter::getTablesAndFields(const QString& tables)
{
    if (tables.isEmpty())
        return false;
    try {
        if (!m_tables || !m_columns || !m_tables->isOpen() || !m_columns->isOpen())
            notSet(QStringLiteral("bulk-load files"));
        if (!m_external)
            notSet(QStringLiteral("ExtConnection"));
        const SourceImportSettings& s = m_settings;
        checkLegacyType(s.legacyType);
        for (const QString& item : tables.split(QLatin1Char(';'))) {
            const QString code = catalog::tableCodePart(item, s.legacyType);
            // A table named twice is imported once: its rows would be stored twice otherwise.
            if (m_importedCodes.contains(code))
                continue;
            QString schema, name;
            catalog::splitItem(item, schema, name);
            const std::vector<CatalogColumn> columns = catalog::columns(*m_external, schema, name);
            // One missing table fails the whole import. The repository's rows are still as they
            // were, since parking begins only in uploadOrRestore().
            if (columns.empty())
                throw QorxError(db::DatabaseError, kSource,
                                QStringLiteral("The table ") + item + QStringLiteral(" was not found in the source database"));
            // Values are passed by position, without column names, so their order is part of the
            // file's format.
            m_tables->writeLine(db::bulkLoadLine({s.application, kPackage, kModule, code, code, s.sourceDsn, s.userName,
                                              s.password},
                                             s.separator, true, s.terminator));
            int seqn = 1;
            for (const CatalogColumn& c : columns) {
                // seqn starts again at 1 for each table. A column without a maximum length gets an
                // empty text in the last place, which keeps it distinct from a length of 0.
                m_columns->writeLine(db::bulkLoadLine(
                    {s.application, kPackage, kModule, code, QString::number(seqn++), c.name, c.name,
                     catalog::importColumnTypeLetter(c.dataType), QStringLiteral("0"), QStringLiteral("0"),
                     c.maxLength.isValid() ? QString::number(c.maxLength.toLongLong()) : QString()},
                    s.separator, false, s.terminator));
            }
            // Both lists grow together, and only after all lines of the table are written: entry i
            // of one belongs to entry i of the other, which the count in uploadOrRestore() relies
            // on.
            m_importedCodes << code;
            m_columnCounts << static_cast<qint64>(columns.size());
        }
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description());
        return false;
    }
}

bool SourceDatabaseImporter::closeAndUploadFiles()
{
    try {
        if (!m_tables || !m_columns)
            notSet(QStringLiteral("bulk-load files"));
        // Closing writes out buffered lines. It must precede the upload, because the loader gets
        // only the folder and reads the files from disk.
        m_tables->close();
        m_columns->close();
        uploadOrRestore();
        return true;
    } catch (const QorxError& e) {
        log(QStringLiteral("Errors: In CloseANDUploadFiles . No/Description") + QString::number(e.number()) +
            QLatin1Char('/') + e.description());
        setError(e.number(), e.description());
        return false;
    }
}

// Replaces the tables' rows in committed steps: park the old ones, load and count the new ones,
// drop the parked ones. The load runs outside the transactions opened here, so no rollback can
// take it back; restoreTables() does that instead. A normal return means success, and any failure
// leaves as a QorxError.
void SourceDatabaseImporter::uploadOrRestore()
{
    if (!m_repository)
        notSet(QStringLiteral("OpenConnection"));
    db::Connection& conn = *m_repository;
    const SourceImportSettings& s = m_settings;
    const QString park = parkCode(s.application);
    QStringList codes = m_importedCodes;
    codes.removeDuplicates();
    const QStringList repositoryTables{kTables, kColumns};

    // Earlier imports of these tables wait under the parking code until the new rows are in; the
    // run is marked as loading in the same transaction, so that a killed import is undone by the
    // next one.
    {
        db::WriteTransaction tx(conn);
        for (const QString& code : codes)
            for (const QString& t : repositoryTables)
                conn.exec(QStringLiteral("update ") + t + QStringLiteral(" set appl = ?") + whereTable(),
                          {park, s.application, kPackage, kModule, code});
        if (m_run)
            m_run->mark(db::RunLock::Loading, runDetail(m_applicationFolder, codes));
        tx.commit();
    }

    // From here on the tables' rows are in flux: whatever fails, what arrived goes and the parked
    // rows come back.
    const auto putBack = [&] {
        db::WriteTransaction tx(conn);
        restoreTables(codes);
        // Part of the same transaction as the restored rows, so the run does not count as finished
        // unless the rows are back.
        if (m_run)
            m_run->finish();
        tx.commit();
    };

    QString failedTable, failedCode, why;
    try {
        const db::BcpTarget target{s.databaseName, s.databaseServerName, s.databaseUserName, s.databasePassword,
                                   s.separator, s.terminator};
        // The first failure ends the loop, so columns are not loaded for tables that did not
        // arrive.
        for (const QString& t : repositoryTables) {
            const db::BcpOutcome outcome = m_runner(target, t, m_applicationFolder, {});
            if (!outcome.ok) {
                failedTable = t;
                why = outcome.message;
                break;
            }
        }
        if (failedTable.isEmpty()) {
            for (const QString& code : codes) {
                // The loader's own report is not enough, so the rows are counted for each code. A
                // table with 12 columns must show 1 row in zqlgy140 and 12 in zqlgy150. Earlier
                // rows do not disturb the count, since they are parked under another application
                // code.
                qint64 tableLines = 0, columnLines = 0;
                for (int i = 0; i < m_importedCodes.size(); ++i)
                    if (m_importedCodes[i] == code) {
                        ++tableLines;
                        columnLines += m_columnCounts[i];
                    }
                // Same order as repositoryTables, so k picks the table and its expected count
                // together.
                const qint64 expected[2] = {tableLines, columnLines};
                for (int k = 0; k < 2 && failedTable.isEmpty(); ++k) {
                    const qint64 arrived =
                        conn.scalar(QStringLiteral("select count(*) from ") + repositoryTables[k] + whereTable(),
                                    {s.application, kPackage, kModule, code})
                            .toLongLong();
                    if (arrived != expected[k]) {
                        failedTable = repositoryTables[k];
                        failedCode = code;
                    }
                }
                if (!failedTable.isEmpty())
                    break;
            }
        }
        if (failedTable.isEmpty()) {
            // If a statement here throws, the parked rows are still there. tx is gone before the
            // catch block runs, so putBack() can open a transaction of its own.
            db::WriteTransaction tx(conn);
            for (const QString& code : codes)
                for (const QString& t : repositoryTables)
                    conn.exec(QStringLiteral("delete from ") + t + whereTable(), {park, kPackage, kModule, code});
            if (m_run)
                m_run->finish();
            tx.commit();
            return;
        }
    } catch (const QorxError&) {
        // Should putBack() itself throw, its error replaces the first one and the rows stay
        // parked, where the next run finds them and restores them.
        putBack();
        throw;
    }
    // Reached when the loader reported a failure or a count did not match; exceptions take the
    // path above.
    putBack();

    // mid(5) cuts off "zqlgy", so "zqlgy140" is reported as "LGY140". failedCode is empty when the
    // loader failed, as that concerns the whole file and not one table.
    QString description = QStringLiteral("UnSpecified Error LGY") + failedTable.mid(5) + QStringLiteral(" -- ") +
                          (failedCode.isEmpty() ? QStringLiteral("Tables Not Loaded")
                                                : QStringLiteral("Table zqtbl") + failedCode + QStringLiteral(" Not Loaded"));
    if (!why.isEmpty())
        description += QStringLiteral("\r\n") + why;
    throw QorxError(999, kSource, description);
}

// May be called repeatedly, and before any import, when the folder is still empty. The stream is
// closed first because Windows generally refuses to delete an open file, and tracking ends only
// after the removal.
void SourceDatabaseImporter::removePasswordFile()
{
    if (m_tables)
        m_tables->close();
    if (!m_applicationFolder.isEmpty()) {
        const QString file = db::bulkLoadFilePath(m_applicationFolder, kTables);
        QFile::remove(file);
        secrets::untrack(file);
    }
}

} // namespace qorx::dict
