/*
 * Loads a dictionary folder into the repository under one application code so that a load that
 * breaks off can be undone. load() checks the settings, locks the folder and then the application,
 * undoes an unfinished earlier load, and reads the folder into seven bulk-load files. It then
 * parks the old rows under a second code if overwriting, copies the files in and compares the row
 * counts with those kept in m_counts. recover() does the application lock and the undoing alone.
 * Both return false with the reason in m_error.
 */
#include "DictionaryLoader.h"

#include "Clock.h"
#include "DateText.h"
#include "DictionaryFolder.h"
#include "DomainFileReader.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "TableDefinitionReader.h"
#include "TextStream.h"
#include "Vb.h"

#include "db/Database.h"
#include "db/RunLock.h"
#include "ApplicationCode.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace qorx::dict {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString errorText(long number, const QString& description)
{
    return QStringLiteral("Error : ") + QString::number(number) + QStringLiteral(" -- ") + description;
}

QString notLoadedText(DdTable table)
{
    // Drops the five letters "zqddi": for "zqddi100" the text begins "UnSpecified Error DDI100".
    return QStringLiteral("UnSpecified Error DDI") + ddTableName(table).mid(5) +
           QStringLiteral(" -- Application Not Loaded");
}

// The code under which an application's old rows wait while its new rows load. "~" never starts
// an application code (applicationCodeProblem), so parked rows are never mistaken for a dictionary.
QString parkCode(const QString& application)
{
    return QString(QChar(ParkingPrefix)) + application;
}

// SQL text holds only our own table names; values are bound.
QString countSql(DdTable t)
{
    return QStringLiteral("select count(*) from ") + ddTableName(t) + QStringLiteral(" where appl = ?");
}
QString deleteSql(DdTable t)
{
    return QStringLiteral("delete from ") + ddTableName(t) + QStringLiteral(" where appl = ?");
}
QString moveSql(DdTable t)
{
    // The new code is bound first and the old one second; swapped values would move the rows the
    // other way.
    return QStringLiteral("update ") + ddTableName(t) + QStringLiteral(" set appl = ? where appl = ?");
}

} // namespace

DictionaryLoader::DictionaryLoader() : m_runner(&db::runBulkCopy) {}

qint16 DictionaryLoader::statusAfter(int i, int n)
{
    // 100.0 makes this floating-point: 2 of 3 gives 66.67 and rounds to 67, where whole numbers
    // would cut it to 66. n must not be 0; readFolder calls this only inside its loop, where n is
    // at least 1.
    return static_cast<qint16>(vb::Round(static_cast<double>(i) * 100.0 / n));
}

// One name per dictionary folder under the temporary folder: its lock and its bulk-load files.
static QString loadPathFor(const QString& sourceDirectory)
{
    // The canonical path gives a folder the same name however it is spelled or linked to, so two
    // loads of it meet at one lock. It is empty for a folder that does not exist, which would give
    // all such folders one key; load() has checked for that before.
    const QByteArray key = QCryptographicHash::hash(QFileInfo(sourceDirectory).canonicalFilePath().toUtf8(),
                                                    QCryptographicHash::Sha1)
                               .toHex()
                               .left(16);
    return paths::join(paths::tempFolder(), QStringLiteral("ddload_") + QString::fromLatin1(key));
}

QString DictionaryLoader::lockPathFor(const QString& sourceDirectory)
{
    return loadPathFor(sourceDirectory) + QStringLiteral(".lock");
}

QString DictionaryLoader::bulkFolderFor(const QString& sourceDirectory)
{
    return loadPathFor(sourceDirectory);
}

QString DictionaryLoader::runKey(const QString& application)
{
    // load() and recover() both take their lock under this key, so they exclude each other for one
    // application.
    return QStringLiteral("dictionary:") + application;
}

bool DictionaryLoader::leftUndone(db::Connection& connection, const QString& application,
                                  const db::LeftRun& left)
{
    // A run that stopped while reading had not yet touched the application's rows, because the
    // mark changes to Loading before the bulk copy, and together with the parking when
    // overwriting. Such a run, or none at all, is judged by parked rows alone.
    if (left.found && left.phase != db::RunLock::Reading)
        return true;
    // One statement adds up seven sub-selects, so the parking code is bound seven times, once for
    // each "?".
    QVariantList parked;
    QString sum;
    for (int t = 0; t < DdTableCount; ++t) {
        sum += (t ? QStringLiteral(" + ") : QString()) + QStringLiteral("(") + countSql(ddTableAt(t)) +
               QStringLiteral(")");
        parked << parkCode(application);
    }
    return connection.scalar(QStringLiteral("select ") + sum, parked).toLongLong() > 0;
}

bool DictionaryLoader::applicationExists()
{
    // The header table alone decides; rows in the other six tables do not make an application
    // exist.
    return m_connection->scalar(countSql(DdTable::Header), {m_settings.application}).toLongLong() > 0;
}

bool DictionaryLoader::load()
{
    const DictionaryLoadSettings& s = m_settings;
    const QFileInfo source(s.sourceDirectory);
    if (s.sourceDirectory.isEmpty() || !source.isDir()) {
        m_error = QStringLiteral("Error : --LoadToDB-- SourcePath Not found ") + s.sourceDirectory;
        return false;
    }
    // In the root, each top-level directory would be taken for a domain or package-module folder.
    if (QDir(source.absoluteFilePath()).isRoot() || source.absoluteFilePath() == QDir::rootPath()) {
        m_error = QStringLiteral("Error opening DD folder.");
        return false;
    }
    // Only "SQL SERVER" loads. The loader knows no load for the other engines it names, and the
    // repository is SQLite or PostgreSQL anyway: such a type is refused before anything is
    // written or deleted. Any other type is read and checked but not loaded (the count fails).
    const QString type = s.dataBaseType.toUpper();
    if (type == QLatin1String("ORACLE") || type == QLatin1String("DB2") || type == QLatin1String("INFORMIX")) {
        m_error = QStringLiteral("Error : DataBaseType \"") + s.dataBaseType +
                  QStringLiteral("\" has no load; the repository (SQLite or PostgreSQL) loads as \"SQL SERVER\"");
        return false;
    }
    const bool loads = type == QLatin1String("SQL SERVER");
    const QString problem = applicationCodeProblem(s.application);
    if (!problem.isEmpty()) {
        m_error = QStringLiteral("Error : ") + problem;
        return false;
    }

    if (!m_connection) {
        m_error = errorText(err::ObjectNotSet, runtimeErrorText(err::ObjectNotSet));
        return false;
    }

    // Two loads of one folder at the same time would overwrite each other's bulk-load files; the
    // second one is told so and stops.
    QString lockPath;
    try {
        lockPath = lockPathFor(s.sourceDirectory);
    } catch (const QorxError& e) {
        m_error = errorText(e.number(), e.description());
        return false;
    }
    // Held until load() returns, by whichever way, so the bulk-load files stay reserved through
    // the copy and the count check as well as the reading.
    QLockFile lock(lockPath);
    // With 0 the lock does not go stale by age, so a load that runs for long is not taken over by
    // a second one.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        // LockFailedError means that another holder has the lock; other errors mean that the lock
        // file itself could not be made, and the user needs the path to see why.
        m_error = lock.error() == QLockFile::LockFailedError
                      ? busyText()
                      : errorText(err::PermissionDenied, runtimeErrorText(err::PermissionDenied) +
                                                             QStringLiteral(": the lock file ") + lockPath +
                                                             QStringLiteral(" cannot be created"));
        return false;
    }

    // The bulk-load files go under the temporary folder, never into the dictionary folder read:
    // that may be read-only, shared, or a copy the user keeps clean.
    m_bulkFolder = bulkFolderFor(s.sourceDirectory);
    if (!QDir().mkpath(m_bulkFolder)) {
        m_error = errorText(err::PathNotFound, runtimeErrorText(err::PathNotFound) + QStringLiteral(": ") + m_bulkFolder);
        return false;
    }

    // Counts of an earlier load must not reach the comparison; readFolder fills them in again only
    // after everything was read.
    m_counts.fill(0);
    try {
        db::RunLock run(*m_connection, runKey(s.application));
        if (!lockApplication(run))
            return false;
        // The whole folder is read before any stored row is parked, so a faulty definition file
        // ends the load with the present dictionary untouched.
        if (!readFolder(loads))
            return false;
        return replaceAndLoad(loads, run);
    } catch (const QorxError& e) {
        m_error = errorText(e.number(), e.description());
        return false;
    }
}

bool DictionaryLoader::recover()
{
    // Success alone does not say whether anything was undone: recover() also returns true when
    // there was nothing to do, and m_recovered tells the two apart.
    m_recovered = false;
    const QString problem = applicationCodeProblem(m_settings.application);
    if (!problem.isEmpty()) {
        m_error = QStringLiteral("Error : ") + problem;
        return false;
    }
    if (!m_connection) {
        m_error = errorText(err::ObjectNotSet, runtimeErrorText(err::ObjectNotSet));
        return false;
    }
    try {
        // No folder lock here: recovery changes rows in the repository and does not use the
        // bulk-load files.
        db::RunLock run(*m_connection, runKey(m_settings.application));
        return lockApplication(run);
    } catch (const QorxError& e) {
        m_error = errorText(e.number(), e.description());
        return false;
    }
}

QString DictionaryLoader::busyText() const
{
    return QStringLiteral("Error : Either Some Other user is already importing Data Dictionary") +
           QStringLiteral(" or Some Other User directly Accessing the Run Time Data Dictionary Files at the Folder ") +
           m_settings.sourceDirectory;
}

bool DictionaryLoader::lockApplication(db::RunLock& run)
{
    if (!run.tryAcquire()) {
        m_error = busyText();
        if (!run.holder().host.isEmpty())
            log(QStringLiteral("The dictionary of ") + m_settings.application +
                QStringLiteral(" is being loaded by ") + run.holder().text());
        return false;
    }
    // Only the holder of the lock may do this. Without it, the parked rows could belong to a load
    // still running, and undoing that would delete the rows it is bringing in.
    undoInterruptedLoad(run);
    return true;
}

void DictionaryLoader::undoInterruptedLoad(db::RunLock& run)
{
    const db::LeftRun& left = run.leftOver();
    if (!leftUndone(*m_connection, m_settings.application, left))
        return;
    // Whatever the load got to, its rows go and the dictionary from before it comes back.
    db::WriteTransaction tx(*m_connection);
    // Moves back whatever the present overWrite setting says, since the interrupted load may have
    // had another one. If that load had parked nothing, the move finds no rows and just its
    // partial rows are deleted.
    restoreParked(true);
    tx.commit();
    m_recovered = true;
    log(QStringLiteral("A load of ") + m_settings.application + QStringLiteral(" that did not finish") +
        (left.found ? QStringLiteral(" (") + left.holder.text() + QLatin1Char(')') : QString()) +
        QStringLiteral(" was undone: the dictionary is back as it was before that load"));
}

void DictionaryLoader::restoreParked(bool moveBack)
{
    // Must run inside the caller's transaction: a stop between two tables would otherwise leave
    // some of them with old rows and others with new ones.
    db::Connection& conn = *m_connection;
    const QString& application = m_settings.application;
    for (int t = DdTableCount - 1; t >= 0; --t) {
        // The delete has to come before the move. Both use the application's own code, so the
        // other way round the restored rows would be deleted with the partial ones.
        conn.exec(deleteSql(ddTableAt(t)), {application});
        if (moveBack)
            conn.exec(moveSql(ddTableAt(t)), {application, parkCode(application)});
    }
}

bool DictionaryLoader::readFolder(bool writeRows)
{
    const DictionaryLoadSettings& s = m_settings;
    // One stream per table, at the index of its enum value. The sink below dereferences them
    // unchecked, so a table's stream must be open before its first line: the header's is opened
    // just before writeHeader, the other six before the readers start.
    std::array<std::unique_ptr<TextStream>, DdTableCount> streams;
    // The loader ends its lines with nothing, whatever the database type.
    DictionaryWriter writer(s.application, s.separator, writeRows, QString(),
                            [&streams](DdTable t, const QString& line) {
                                streams[static_cast<int>(t)]->writeLine(line);
                            });
    const auto fileOf = [&](DdTable t) { return db::bulkLoadFilePath(m_bulkFolder, ddTableName(t)); };

    // Header step.
    try {
        // Tested before a file is opened, so a load refused for lack of overWrite writes nothing.
        if (applicationExists() && !s.overWrite) {
            m_error = QStringLiteral("Error : Application already Exists") + kCrLf +
                      QStringLiteral("Suggession: Check Overwrite Option to Rewrite the DD");
            return false;
        }
        streams[0] = TextStream::open(fileOf(DdTable::Header), TextStream::Mode::Write);
        writer.writeHeader(s.description, loadTimeText(Clock::now()), s.remoteServer, s.remoteDirectory);
    } catch (const QorxError& e) {
        // A file that may not be opened is taken as one in use by somebody else, hence the busy
        // text instead of the error number.
        if (e.number() == err::PermissionDenied)
            m_error = busyText();
        else
            m_error = QStringLiteral("Error : --zqddi100-- ") + QString::number(e.number()) + QStringLiteral("  ") +
                      e.description();
        return false;
    }

    const QStringList folders = folder::subFolders(s.sourceDirectory);
    for (int t = 1; t < DdTableCount; ++t)
        streams[t] = TextStream::open(fileOf(ddTableAt(t)), TextStream::Mode::Write);

    TableDefinitionReader tables(writer);
    DomainFileReader domains(writer);
    // Lives outside the loop so that a table defined in two different sub-folders is noticed.
    folder::TablesRead tablesRead;
    const int n = static_cast<int>(folders.size());
    // Counts from 1 so that the last folder reports n of n, which is 100. With no sub-folders the
    // loop is skipped, the status stays as it was and only the header line is written.
    for (int i = 1; i <= n; ++i) {
        const QString& path = folders[i - 1];
        bool ok = false;
        if (folder::classify(path) == QLatin1String("DOMAIN")) {
            ok = domains.readFolder(folder::domainPackage(path), path);
            if (!ok)
                m_error = domains.error();
        } else {
            ok = folder::readPackageModuleFolder(path, tables, m_error, &tablesRead);
        }
        if (!ok)
            return false;
        m_status = statusAfter(i, n);
        if (m_progress)
            m_progress(i, n, m_status);
    }
    // Closed before replaceAndLoad starts the bulk copy, which opens the same files by path; lines
    // still held in a stream could be missing from the load.
    for (auto& stream : streams)
        stream->close();
    // A failed read returns before this point and leaves the counts at 0.
    for (int t = 0; t < DdTableCount; ++t)
        m_counts[t] = writer.count(ddTableAt(t));
    return true;
}

bool DictionaryLoader::replaceAndLoad(bool loadFiles, db::RunLock& run)
{
    const DictionaryLoadSettings& s = m_settings;
    db::Connection& conn = *m_connection;
    const QString park = parkCode(s.application);

    // The old rows are parked and the run marked as loading in one transaction: a load killed
    // from here on is undone by the next one.
    if (s.overWrite) {
        // A failure in this block returns without putBack, because parking and mark take effect
        // together at the commit or not at all.
        try {
            db::WriteTransaction tx(conn);
            for (int t = DdTableCount - 1; t >= 0; --t)
                conn.exec(moveSql(ddTableAt(t)), {park, s.application});
            run.mark(db::RunLock::Loading);
            tx.commit();
        } catch (const QorxError& e) {
            m_error = QStringLiteral("Error : Error In Connection Object ") + kCrLf + QString::number(e.number()) +
                      QStringLiteral(" -- ") + e.description();
            return false;
        }
    }

    // From here on the application's rows are in flux: whatever fails, what arrived goes and the
    // parked dictionary comes back.
    int failed = -1;
    try {
        // There are no old rows to park here, yet the mark is still needed: if this load is
        // killed, no parked rows will show it, and leftUndone can recognise the partial rows by
        // the phase alone.
        if (!s.overWrite)
            run.mark(db::RunLock::Loading);
        if (loadFiles) {
            const db::BcpTarget target{s.dataBaseName, s.dataBaseServer, s.dataBaseUserName, s.password, s.separator,
                                       QString()};
            // `failed` keeps the index of the first table that went wrong. Once set, it ends this
            // loop, skips the count check and the final commit, and names the table in the error
            // text.
            for (int t = 0; t < DdTableCount && failed < 0; ++t) {
                const QString table = ddTableName(ddTableAt(t));
                const db::BcpOutcome outcome = m_runner(target, table, m_bulkFolder, {});
                if (!outcome.ok) {
                    failed = t;
                    log(QStringLiteral("The bulk copy of ") + table + QStringLiteral(" failed: ") + outcome.message);
                }
            }
        }
        for (int t = 0; t < DdTableCount && failed < 0; ++t) {
            // The old rows wait under the parking code, so this counts new rows only. With 120
            // lines written and 118 rows arrived the load fails, even if the bulk copy reported
            // success. For a type that is not loaded, the header has 1 written and 0 arrived, so
            // the check stops at zqddi100.
            const qint64 arrived = conn.scalar(countSql(ddTableAt(t)), {s.application}).toLongLong();
            if (arrived != m_counts[t]) {
                failed = t;
                log(QStringLiteral("%1: %2 of the %3 rows written for %4 arrived")
                        .arg(ddTableName(ddTableAt(t)))
                        .arg(arrived)
                        .arg(m_counts[t])
                        .arg(s.application));
            }
        }
        if (failed < 0) {
            // Deleting the parked rows and finishing the run share one commit. If the process dies
            // before it, the next load brings the old dictionary back; after it, the new one
            // stands and nothing is left to undo.
            db::WriteTransaction tx(conn);
            if (s.overWrite)
                for (int t = DdTableCount - 1; t >= 0; --t)
                    conn.exec(deleteSql(ddTableAt(t)), {park});
            run.finish();
            tx.commit();
            return true;
        }
        // Set before putBack, which appends its own error to this text if it fails too.
        m_error = errorText(999, notLoadedText(ddTableAt(failed)));
    } catch (const QorxError& e) {
        m_error = errorText(e.number(), e.description());
    }
    // Reached both from a failed table and from a caught error.
    putBack(run);
    return false;
}

void DictionaryLoader::putBack(db::RunLock& run)
{
    const DictionaryLoadSettings& s = m_settings;
    db::Connection& conn = *m_connection;
    try {
        db::WriteTransaction tx(conn);
        // Without overWrite nothing was parked, so the rows that arrived are deleted and none are
        // moved back.
        restoreParked(s.overWrite);
        // Finished in the same transaction as the restore, so the Loading mark cannot disappear
        // while the rows are still in disorder.
        run.finish();
        tx.commit();
    } catch (const QorxError& e) {
        // A second failure: the run stays marked as loading, and the next load of the application
        // (or a recovery) undoes it.
        m_error += kCrLf + errorText(e.number(), e.description());
        log(QStringLiteral("The earlier dictionary of ") + s.application +
            QStringLiteral(" could not be put back yet; the next load of it puts it back"));
    }
}

void DictionaryLoader::log(const QString& line)
{
    // The log callback is optional; without one the line is dropped and m_error remains the
    // caller's source for the reason.
    if (m_log)
        m_log(line);
}

} // namespace qorx::dict
