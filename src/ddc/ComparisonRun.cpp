/*
 * Carries one comparison run from its number to its recorded end. A run first reserves a header
 * row and a journal entry under one lock, then makes its folder and log file, then compares,
 * either through two late-bound workers or through a LegacyComparison, and last writes S or E into
 * the header. The steps share the settings, the error state and the log, so their order matters.
 * When a preparation step reports failure, the reserved row is taken away again; once the
 * comparison is under way, the row stays and is marked.
 */
#include "ComparisonRun.h"

#include "Clock.h"
#include "ComparisonWorkerComponent.h"
#include "ComponentRegistry.h"
#include "DateText.h"
#include "FileSystem.h"
#include "LegacyComparison.h"
#include "QorxError.h"
#include "ResultLine.h"
#include "RunNumber.h"
#include "TextStream.h"
#include "db/ConnectionProperty.h"
#include "db/Database.h"
#include "db/RunLock.h"

#include <QDir>

namespace qorx::ddc {

namespace {

// Taken by both endDeadRuns and reserveRun, so that looking for dead runs and reserving a new one
// cannot overlap between processes.
const QString kRunHeaderLock = QStringLiteral("zqddc100");

// What "OverWrite" clears of a run before it is written again, in this order.
const char* const kDictionaryRunTables[] = {"zqddc141", "zqddc230", "zqddc220", "zqddc200",
                                            "zqddc160", "zqddc150", "zqddc140", "zqddc100"};
// Both lists end with zqddc100, the header table that the two kinds of run share.
const char* const kLegacyRunTables[] = {"zqldc151", "zqldc250", "zqldc140", "zqddc100"};

std::optional<double> numberOf(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? std::nullopt : std::optional<double>(v.toDouble());
}

} // namespace

// endDeadRuns finds a run's journal entry by the same text under which reserveRun took it, so both
// must build the key here. A changed wording would no longer match entries written before.
QString ComparisonRun::runKey(double runNumber)
{
    return QStringLiteral("dictionary comparison run ") + runNumberText(runNumber);
}

// Sets the runs of this pair that are still marked R but have lost their process to E, and returns
// their numbers for the log. Whether a process is gone is decided by the journal lock: it can be
// taken only when nobody holds it.
QList<double> ComparisonRun::endDeadRuns(db::Connection& c, const QString& sourceApplication,
                                         const QString& targetApplication)
{
    QList<double> ended;
    db::WriteTransaction t(c);
    c.lock(kRunHeaderLock);
    QList<double> running;
    {
        // The numbers are collected first and the result set goes out of scope with this block,
        // before the loop starts updating the table it was read from.
        db::Rows rows = c.query(
            QStringLiteral("select runn from zqddc100 where spln = ? and tpln = ? and stat = 'R' order by runn"),
            {sourceApplication, targetApplication});
        while (rows.next())
            running << rows.value(0).toDouble();
    }
    // Suppose runs 4, 5 and 6 are marked R, where 4 is still held by its process, 5 has a
    // left-over entry and 6 has none: only 5 is set to E and returned.
    for (const double run : running) {
        db::RunLock journal(c, runKey(run));
        // A run without an entry is not one this program made; it is left as it is.
        if (!journal.tryHoldForTransaction() || !journal.leftOver().found)
            continue;
        c.exec(QStringLiteral("update zqddc100 set edat = ?, stat = 'E' where runn = ? and spln = ? and tpln = ?"),
               {loadTimeText(Clock::now()), runNumberValue(run), sourceApplication, targetApplication});
        journal.forgetLeftOver();
        ended << run;
    }
    t.commit();
    return ended;
}

ComparisonRun::ComparisonRun() = default;

ComparisonRun::~ComparisonRun() = default;

bool ComparisonRun::compareDD(const QString& overWrite)
{
    return run(overWrite, Kind::Dictionaries);
}

bool ComparisonRun::compareLgcyDD(const QString& overWrite)
{
    return run(overWrite, Kind::Legacy);
}

QString ComparisonRun::stamp() const
{
    return loadTimeText(Clock::now());
}

void ComparisonRun::log(const QString& line)
{
    writeLog(m_log.get(), line);
}

// The result tells whether the run was carried through and its end recorded, not whether the
// comparison succeeded. A comparison that returns false leaves E in the header and its error in
// m_error, yet this returns true as long as updateRun works; callers that need the outcome must
// look at the error or the header.
bool ComparisonRun::run(const QString& overWrite, Kind kind)
{
    // The run's journal entry goes when the run has ended, however it ends.
    struct EndOfRun
    {
        // Held by reference because the lock does not exist yet at this point; reserveRun creates
        // it later, and the early returns release it too.
        std::unique_ptr<db::RunLock>& lock;
        ~EndOfRun() { lock.reset(); }
    } endOfRun{m_runLock};
    m_runSucceeded = true;
    // These are the host's own settings, not a copy. The number and the paths written below stay
    // after the call, so another run on the same object starts from them unless the host sets them
    // anew.
    WorkerSettings& s = m_settings;
    // Until the run log is open a failure is only recorded. Bad input is refused before any row,
    // folder or file is touched.
    QString runs;
    try {
        checkRunNumber(s.runNumber, QStringLiteral("RunNumber"));
        checkApplicationCode(s.sourceApplication, QStringLiteral("source"));
        checkApplicationCode(s.targetApplication, QStringLiteral("target"));
        checkSeparator(s.separator);
        if (!fs::folderExists(s.filesPath))
            throw QorxError(1, QStringLiteral("CompareDD"),
                            QStringLiteral("Path ") + s.filesPath + QStringLiteral(" does not exists."));
        // reserveRun and dropReservedRun dereference the connection without a test of their own,
        // so this check has to come first.
        if (!s.connection)
            throw QorxError(
                err::ObjectNotSet, QStringLiteral("ActiveConnection"),
                QStringLiteral("Object variable not set: no repository connection (ActiveConnection)"));
        // Only the exact text "Yes" clears; "yes" or "YES" counts as no. A failure in here needs
        // no dropReservedRun, since committing the header row is the last step of the reservation.
        reserveRun(overWrite == QLatin1String("Yes"), kind);
    } catch (const QorxError& e) {
        m_error.record(e);
        return false;
    }
    // The header row is committed with R from here on. An early return must drop it, or it would
    // keep the number taken and stay R: endDeadRuns passes over a run whose journal entry is gone.
    runs = paths::join(s.filesPath, QStringLiteral("DDCRuns"));
    try {
        fs::createFolder(runs);
    } catch (const QorxError& e) {
        m_error.record(e);
        dropReservedRun();
        return false;
    }
    s.filesPath = runs;

    const QString name = runNumberText(s.runNumber) + QLatin1Char('-') + s.sourceApplication +
                         QLatin1Char('-') + s.targetApplication;
    const QString folder = paths::join(runs, name);
    try {
        // Only ever below DDCRuns: the name is made of checked codes, and the deletion is held there.
        fs::deleteTree(folder, runs);
        fs::createFolder(folder);
    } catch (const QorxError& e) {
        m_error.record(e.number(), QStringLiteral("The folder ") + name +
                                       QStringLiteral(" could not be created in ") + runs +
                                       QStringLiteral("."));
        dropReservedRun();
        return false;
    }
    s.filesPath = folder;
    try {
        m_log =
            TextStream::open(paths::join(folder, QStringLiteral("LogFileDDC.txt")), TextStream::Mode::Write);
    } catch (const QorxError& e) {
        m_error.record(e.number(),
                       QStringLiteral("Logfile could not be created in ") + folder + QStringLiteral("."));
        dropReservedRun();
        return false;
    }

    try {
        if (!createRun()) {
            log(failureLine(QStringLiteral("Errors:In Creating the Run. No/Description: "), m_error.number,
                            m_error.description));
            log(QStringLiteral("Run could not be created."));
            m_log->close();
            dropReservedRun();
            return false;
        }
        log(QStringLiteral("DDC Process Started "));
        log(QStringLiteral("Date:") + stamp());
        // reserveRun ended these before there was a log, so their lines are written only now.
        for (const double ended : m_endedRuns)
            log(QStringLiteral("Run ") + runNumberText(ended) +
                QStringLiteral(" was interrupted: its process is gone. Status set to E."));
        m_runSucceeded = kind == Kind::Dictionaries ? compareDictionaries() : compareLegacy();
        bool ok = true;
        if (!updateRun()) {
            log(failureLine(QStringLiteral("Errors:In Updating the Run. No/Description: "), m_error.number,
                            m_error.description));
            ok = false;
        }
        m_log->close();
        return ok;
    } catch (const QorxError& e) {
        // The run is ended while its log is still open, so that a failure of that, too, is seen.
        try {
            // The log itself may be what failed. A second failure is swallowed here so that the
            // first error is still recorded and the header still updated.
            log(failureLine(QStringLiteral("Errors:In DDC Compare DD. No/Description: "), e.number(),
                            e.description()));
        } catch (const QorxError&) {
        }
        m_error.record(e);
        m_runSucceeded = false;
        const ErrorState failure = m_error;
        if (updateRun())
            m_error = failure;
        // The error may have come after the log was closed on the normal path.
        if (m_log->isOpen())
            m_log->close();
        return false;
    }
}

void ComparisonRun::reserveRun(bool clear, Kind kind)
{
    WorkerSettings& s = m_settings;
    db::Connection& c = *s.connection;
    // Clearing, numbering and the new header row under one lock: two runs never take one number,
    // and no run is written over another's rows.
    m_endedRuns = endDeadRuns(c, s.sourceApplication, s.targetApplication);
    // A second transaction, begun after endDeadRuns has committed its own: runs ended there stay
    // ended even when this reservation is refused.
    db::WriteTransaction t(c);
    c.lock(kRunHeaderLock);
    // The run's journal entry is written with its header row: a run marked "R" without a live
    // holder of its entry is one whose process is gone.
    const auto takeRun = [&](double run) {
        // Kept in a member because the entry must be held until the run has ended, long after this
        // method returns.
        m_runLock = std::make_unique<db::RunLock>(c, runKey(run));
        if (!m_runLock->tryAcquire())
            throw QorxError(err::InvalidCall, QStringLiteral("RunNumber"),
                            QStringLiteral("The run %1 is being made by %2.")
                                .arg(runNumberText(run), m_runLock->holder().text()));
    };
    // A given number is taken before anything is deleted, so overwriting a run that another
    // process is still making is refused with its rows untouched.
    if (s.runNumber != 0)
        takeRun(runNumberValue(s.runNumber));
    if (clear) {
        if (kind == Kind::Dictionaries) {
            // The deletes go by number alone, whichever applications the rows belong to.
            for (const char* table : kDictionaryRunTables)
                c.exec(QStringLiteral("delete from %1 where runn = ?").arg(QLatin1String(table)),
                       {runNumberValue(s.runNumber)});
        } else {
            for (const char* table : kLegacyRunTables)
                c.exec(QStringLiteral("delete from %1 where runn = ?").arg(QLatin1String(table)),
                       {runNumberValue(s.runNumber)});
        }
    }
    if (s.runNumber == 0) {
        // nextRunNumber works from the highest number of this pair, the highest of all, and a
        // callback that tells whether a number already has a header row. The lock held here keeps
        // the answers true until the insert.
        RunNumberMaxima maxima;
        maxima.pair =
            numberOf(c.scalar(QStringLiteral("select max(runn) from zqddc100 where spln = ? and tpln = ?"),
                              {s.sourceApplication, s.targetApplication}));
        maxima.all = numberOf(c.scalar(QStringLiteral("select max(runn) from zqddc100")));
        s.runNumber = nextRunNumber(maxima, [&c](double run) {
            return c.scalar(QStringLiteral("select count(*) from zqddc100 where runn = ?"), {run})
                       .toLongLong() > 0;
        });
        // The check in run() saw only the 0 that asked for a number, so the number found is
        // checked as well.
        checkRunNumber(s.runNumber, QStringLiteral("RunNumber"));
        takeRun(s.runNumber);
    } else if (c.scalar(QStringLiteral("select count(*) from zqddc100 where runn = ?"),
                        {runNumberValue(s.runNumber)})
                   .toLongLong() > 0) {
        // Reached only while the number still has a header row. With "Yes" the deletes above have
        // removed that row in this same transaction, so the count is 0 and the insert goes ahead.
        throw QorxError(
            err::InvalidCall, QStringLiteral("RunNumber"),
            QStringLiteral("The run %1 exists already; its results would mix with the new ones. Choose "
                           "another run number, or overwrite the run.")
                .arg(runNumberText(s.runNumber)));
    }
    // Only the key and the status are written now; createRun adds the start time and the flags
    // once the log is open.
    c.exec(QStringLiteral("insert into zqddc100 (runn, spln, tpln, stat) values (?, ?, ?, 'R')"),
           {runNumberValue(s.runNumber), s.sourceApplication, s.targetApplication});
    t.commit();
}

// Undoes the committed reservation when the run cannot start. All three key values are matched, so
// only this run's own header row goes; the number stays in the settings.
void ComparisonRun::dropReservedRun()
{
    try {
        m_settings.connection->exec(
            QStringLiteral("delete from zqddc100 where runn = ? and spln = ? and tpln = ?"),
            {runNumberValue(m_settings.runNumber), m_settings.sourceApplication,
             m_settings.targetApplication});
    } catch (const QorxError&) {
        // The run's own failure is the one to report.
    }
}

// Completes the row that reserveRun inserted, hence an update. On failure the error is logged and
// recorded, and the caller drops the row.
bool ComparisonRun::createRun()
{
    const WorkerSettings& s = m_settings;
    try {
        s.connection->exec(
            QStringLiteral("update zqddc100 set sdat = ?, stat = 'R', fdno = ?, comb = ?, refm = ? "
                           "where runn = ? and spln = ? and tpln = ?"),
            {stamp(), s.ignoreFldNum ? 1 : 0, s.ignoreCombFld ? 1 : 0, s.ignoreRefMode ? 1 : 0,
             runNumberValue(s.runNumber), s.sourceApplication, s.targetApplication});
        return true;
    } catch (const QorxError& e) {
        log(failureLine(QStringLiteral("Errors: In DDC Create Run. No/Description: "), e.number(),
                        e.description()));
        m_error.record(e);
        return false;
    }
}

// Writes the end time and turns m_runSucceeded into S or E, so that flag must be final before the
// call. It serves the normal end and the failure path alike, and reports its own failure by
// returning false instead of raising.
bool ComparisonRun::updateRun()
{
    const WorkerSettings& s = m_settings;
    try {
        s.connection->exec(
            QStringLiteral("update zqddc100 set edat = ?, stat = ? where spln = ? and tpln = ? and runn = ?"),
            {stamp(), m_runSucceeded ? QStringLiteral("S") : QStringLiteral("E"), s.sourceApplication,
             s.targetApplication, runNumberValue(s.runNumber)});
        return true;
    } catch (const QorxError& e) {
        if (m_log && m_log->isOpen())
            log(failureLine(QStringLiteral("Errors: In DDC Update Run. No/Description: "), e.number(),
                            e.description()));
        m_error.record(e);
        return false;
    }
}

// The tables are compared only after the domains have succeeded; otherwise their worker is not
// started.
bool ComparisonRun::compareDictionaries()
{
    log(QStringLiteral("Compare Domains Started ") + stamp());
    bool ok = runWorker(QStringLiteral("Qorx20DDC.CompareDomains"), true);
    if (ok) {
        log(QStringLiteral("Compare Domains ended Successfully ") + stamp());
        log(QStringLiteral("Compare Tables Started") + stamp());
        ok = runWorker(QStringLiteral("Qorx20DDC.CompareTables"), false);
    } else {
        log(QStringLiteral("Compare Domains ended with Errors"));
    }
    log(ok ? QStringLiteral("Compare Tables ended Successfully ") + stamp()
           : QStringLiteral("Compare Tables ended with Errors ") + stamp());
    return ok;
}

// Drives a worker purely by names: it is created from the registry, set up through properties and
// started with DoComparison. A worker that returns false and one that raises both end as false
// with the error in m_error, so the caller need not tell them apart.
bool ComparisonRun::runWorker(const QString& className, bool domains)
{
    const WorkerSettings& s = m_settings;
    try {
        std::unique_ptr<QObject> worker = ComponentRegistry::instance().create(className);
        QObject* w = worker.get();
        // The counts of a host that shows how far the run is; no property of the component.
        if (auto* component = qobject_cast<ComparisonWorkerComponent*>(w))
            component->worker().settings().meter = s.meter;
        late::setProperty(w, QStringLiteral("ActiveConnection"), QVariant::fromValue(s.connection));
        // The worker gets a bare pointer and writes into the run's own log. Ownership stays here,
        // and the worker is destroyed when this method returns, before the log is closed.
        late::setProperty(w, QStringLiteral("LogFileStream"), QVariant::fromValue<QObject*>(m_log.get()));
        if (!domains)
            late::setProperty(w, QStringLiteral("RunNumber"), s.runNumber);
        late::setProperty(w, QStringLiteral("SourceApplication"), s.sourceApplication);
        late::setProperty(w, QStringLiteral("TargetApplication"), s.targetApplication);
        late::setProperty(w, QStringLiteral("IgnoreFldNum"), s.ignoreFldNum);
        late::setProperty(w, QStringLiteral("IgnoreCombFld"), s.ignoreCombFld);
        late::setProperty(w, QStringLiteral("IgnoreRefMode"), s.ignoreRefMode);
        if (domains)
            late::setProperty(w, QStringLiteral("RunNumber"), s.runNumber);
        late::setProperty(w, QStringLiteral("FilesPath"), s.filesPath);
        late::setProperty(w, QStringLiteral("Separator"), s.separator);
        late::setProperty(w, QStringLiteral("DatabaseName"), s.bulkCopy.databaseName);
        late::setProperty(w, QStringLiteral("DatabaseServerName"), s.bulkCopy.serverName);
        late::setProperty(w, QStringLiteral("DatabaseUserName"), s.bulkCopy.userName);
        late::setProperty(w, QStringLiteral("DatabasePassword"), s.bulkCopy.password);
        late::setProperty(w, QStringLiteral("DatabaseType"), databaseType);
        if (late::call(w, QStringLiteral("DoComparison")).toBool())
            return true;
        // The worker's error has to be fetched now, since the worker does not outlive this method.
        m_error.record(late::property(w, QStringLiteral("GetErrorNumber")).toLongLong(),
                       late::property(w, QStringLiteral("GetErrorDescription")).toString());
        return false;
    } catch (const QorxError& e) {
        log(failureLine(domains ? QStringLiteral("Errors: In DDC Compare Domains. No/Description: ")
                                : QStringLiteral("Errors: In DDC Compare Tables. No/Description: "),
                        e.number(), e.description()));
        m_error.record(e);
        return false;
    }
}

// Fills the settings of a LegacyComparison directly instead of going through a registered
// component. Of the three ignore flags only ignoreFldNum is handed on, the one that CompareLegyDD
// offers too.
bool ComparisonRun::compareLegacy()
{
    log(QStringLiteral("Compare Tables Started ") + stamp());
    LegacyComparison legacy;
    WorkerSettings& w = legacy.settings();
    const WorkerSettings& s = m_settings;
    w.connection = s.connection;
    w.runNumber = s.runNumber;
    w.sourceApplication = s.sourceApplication;
    w.targetApplication = s.targetApplication;
    w.ignoreFldNum = s.ignoreFldNum;
    w.filesPath = s.filesPath;
    w.separator = s.separator;
    w.bulkCopy = s.bulkCopy;
    // Derived by hand because the database type setter of CompareLegyDD, which does this for
    // hosts, is not involved here.
    w.terminator = lineTerminatorAfter(databaseType, QString());
    w.meter = s.meter;
    // An error the legacy comparison does not handle itself reaches the frame's failure path.
    const bool ok = legacy.compareTables();
    // Copied before the local comparison, and its error state with it, goes out of scope.
    if (!ok)
        m_error = legacy.error();
    log(ok ? QStringLiteral("Compare Tables ended Successfully ") + stamp()
           : QStringLiteral("Compare Tables ended with Errors ") + stamp());
    return ok;
}

} // namespace qorx::ddc
