#include "ProfileComparison.h"

#include "ActionSummary.h"
#include "Clock.h"
#include "CurrentError.h"
#include "FileSystem.h"
#include "MpcText.h"
#include "QorxError.h"
#include "TextStream.h"
#include "Vb.h"
#include "db/Database.h"

namespace qorx::mpc {

namespace {

const QString kSource = QStringLiteral("CompMPRF");
const QString kRunFolderRoot = QStringLiteral("MPCRun");
const QString kLogName = QStringLiteral("LogFileMPC.txt");
// Every comparison takes its run number under this one lock.
const QString kRunHeaderLock = QStringLiteral("zqmpc100");

// zqmpc100 keeps its dates as yyyy-mm-dd hh:mm:ss.
QString storedNow()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

const QString ProfileComparison::PreconditionFailed =
    QStringLiteral("Parameters could not be set due to any of the pre-condition is failed");

ProfileComparison::ProfileComparison() : m_runner(&db::runBulkCopy) {}

ProfileComparison::~ProfileComparison() = default;

void ProfileComparison::record(long number, const QString& description)
{
    m_errorNumber = number;
    m_errorDescription = description;
}

void ProfileComparison::logLine(const QString& text)
{
    if (!m_log || !m_log->isOpen())
        throw QorxError(err::ObjectNotSet, kSource,
                        runtimeErrorText(err::ObjectNotSet) + QStringLiteral(" (log)"));
    m_log->writeLine(text);
}

void ProfileComparison::closeLog()
{
    if (m_log)
        m_log->close();
}

bool ProfileComparison::doCompare()
{
    m_summaryOk = true;
    m_reserved = false;
    m_log.reset();

    // Up to the log: a failure is recorded and returned; what was made so far stays, but a reserved
    // run number is given back.
    try {
        if (!setCompareParameters()) {
            CurrentError::set(1, kSource, PreconditionFailed);
            return false;
        }
        checkNames();
        if (m_settings.separator.isEmpty())
            throw QorxError(
                err::InvalidCall, kSource,
                QStringLiteral("Separator is empty: the bulk-load files need a column separator"));
        prepareRunFolder();
    } catch (const QorxError& e) {
        record(e.number(), e.description());
        closeLog();
        return false;
    }

    // From here on the run is in the log and, once created, in zqmpc100.
    try {
        bool result = false;
        if (!createMpcRun()) {
            dropReservedRun();
            logLine(QStringLiteral("Errors:In Creating the Run. No/Description: ") +
                    numberAndDescription(m_errorNumber, m_errorDescription));
            logLine(QStringLiteral("Run could not be created."));
        } else {
            logLine(QStringLiteral("MPC Process Started "));
            logLine(QStringLiteral("Date:") + nowText());
            logLine(QStringLiteral("Getting Summary Info Started ") + nowText());
            m_summaryOk = runSummaryInfo();
            logLine(m_summaryOk ? QStringLiteral("Getting Summary Info Ended Successfully ") + nowText()
                                : QStringLiteral("Getting Summary Info Ended with Errors"));
            if (!updateMpcRun())
                logLine(QStringLiteral("Errors:In Updating the Run. No/Description: ") +
                        numberAndDescription(m_errorNumber, m_errorDescription));
            else
                result = true;
        }
        closeLog();
        return result;
    } catch (const QorxError& e) {
        record(e.number(), e.description());
        try {
            logLine(QStringLiteral("Errors:In MPC Compare MP. No/Description: ") +
                    numberAndDescription(e.number(), e.description()));
        } catch (const QorxError&) {
            // The log is what failed; the error properties carry the failure.
        }
        closeLog();
        m_summaryOk = false;
        if (m_reserved)
            dropReservedRun();
        else
            updateMpcRun();
        return false;
    }
}

bool ProfileComparison::setCompareParameters()
{
    // The host's numbers are 16-bit; a larger one is refused before anything is read.
    const qint16 standard = toInt16(m_settings.sourceProfile, kSource);
    const qint16 customised = toInt16(m_settings.targetProfile, kSource);
    toInt16(m_settings.runNumber, kSource);

    m_connection.reset();
    m_connection = db::Connection::open(m_settings.connectionString);
    // Server, database and login of the bulk copies come from the same connection string, read by
    // the one parser every component uses.
    m_target = db::bcpTargetFor(m_settings.connectionString, m_settings.separator);
    db::Connection& c = *m_connection;

    auto profile = [&c](qint16 number, QString& sapp, QString& tapp, QString& dsca) {
        db::Rows rows =
            c.query(QStringLiteral("select sapp, tapp, dsca from zqmap100 where mprf = ?"), {int(number)});
        if (!rows.next())
            return false;
        sapp = rows.value(0).toString();
        tapp = rows.value(1).toString();
        dsca = rows.value(2).toString();
        return true;
    };
    // The finished run (status "S") with the highest number that compares the two applications
    // with field numbers, combined fields and reference modes ignored. Trailing blanks do not
    // count: the application codes are fixed-width and stored padded or not.
    auto ddcRun = [&c](const QString& standardApp, const QString& customisedApp, double& run) {
        db::Rows rows =
            c.query(QStringLiteral("select runn from zqddc100 where rtrim(spln) = ? and rtrim(tpln) = ? "
                                   "and fdno = 1 and comb = 1 and refm = 1 and stat = 'S' "
                                   "order by runn desc"),
                    {vb::RTrim(standardApp), vb::RTrim(customisedApp)});
        if (!rows.next())
            return false;
        run = rows.value(0).toDouble();
        return true;
    };

    if (!profile(standard, m_standardSource, m_standardTarget, m_standardDescription))
        return false;
    if (!profile(customised, m_customizedSource, m_customizedTarget, m_customizedDescription))
        return false;
    double run = 0;
    if (!ddcRun(m_standardSource, m_customizedSource, run))
        return false;
    m_sourceRun = run;
    m_sourceDdcRun = vb::CInt(run);
    if (!ddcRun(m_standardTarget, m_customizedTarget, run))
        return false;
    m_targetRun = run;
    m_targetDdcRun = vb::CInt(run);
    return true;
}

void ProfileComparison::checkNames() const
{
    // The application codes name the run folder, which is removed and made anew: a code that
    // could reach outside "MPCRun" is refused before anything is made.
    const std::pair<const QString*, int> codes[] = {{&m_standardSource, m_settings.sourceProfile},
                                                    {&m_standardTarget, m_settings.sourceProfile},
                                                    {&m_customizedSource, m_settings.targetProfile},
                                                    {&m_customizedTarget, m_settings.targetProfile}};
    for (const auto& [code, profile] : codes)
        if (!fs::isSafeNamePart(*code))
            throw QorxError(
                err::InvalidCall, kSource,
                QStringLiteral("Application code \"%1\" of profile %2 cannot be part of a folder name")
                    .arg(*code)
                    .arg(profile));
}

void ProfileComparison::prepareRunFolder()
{
    if (!fs::folderExists(m_settings.filesPath))
        throw QorxError(1, kSource,
                        QStringLiteral("Path ") + m_settings.filesPath + QStringLiteral(" does not exists."));
    m_settings.filesPath = paths::join(m_settings.filesPath, kRunFolderRoot);
    const QString root = m_settings.filesPath;
    if (!fs::folderExists(root))
        fs::createFolder(root);

    reserveRun();

    try {
        const QString name = QStringList{QString::number(m_run), m_standardSource, m_standardTarget,
                                         m_customizedSource, m_customizedTarget}
                                 .join(QLatin1Char('-'));
        const QString folder = paths::join(root, name);
        m_settings.filesPath = folder;
        if (fs::exists(folder))
            fs::deleteTree(folder, root);
        fs::createFolder(folder);

        try {
            m_log = TextStream::open(paths::join(folder, kLogName), TextStream::Mode::Write);
        } catch (const QorxError& e) {
            throw QorxError(e.number(), kSource,
                            QStringLiteral("Logfile could not be created in ") + folder + QLatin1Char('.'));
        }
    } catch (const QorxError&) {
        dropReservedRun();
        throw;
    }
}

void ProfileComparison::reserveRun()
{
    // Clearing, numbering and the header row under one lock, before the run folder is made: two
    // runs never take one number, so neither removes the other's folder or mixes rows with it.
    db::Connection& c = *m_connection;
    db::WriteTransaction t(c);
    c.lock(kRunHeaderLock);
    if (m_settings.overWrite == QLatin1String("Yes"))
        removeRunRows();
    takeRunNumber();
    c.exec(
        QStringLiteral("insert into zqmpc100 (mpcr, sprf, spds, tprf, tpds, stat) values (?, ?, ?, ?, ?, ?)"),
        {int(m_run), m_settings.sourceProfile, m_standardDescription, m_settings.targetProfile,
         m_customizedDescription, QStringLiteral("R")});
    t.commit();
    m_reserved = true;
}

void ProfileComparison::dropReservedRun()
{
    m_reserved = false;
    try {
        m_connection->exec(QStringLiteral("delete from zqmpc100 where mpcr = ? and sdat is null"),
                           {int(m_run)});
    } catch (const QorxError&) {
        // The run's own failure is the one to report.
    }
}

void ProfileComparison::removeRunRows()
{
    // The host's number, before a new one is taken.
    const int run = m_settings.runNumber;
    db::Connection& c = *m_connection;
    c.exec(QStringLiteral("delete from zqmpc150 where mpcr = ?"), {run});
    c.exec(QStringLiteral("delete from zqmpc110 where mpcr = ?"), {run});
    c.exec(QStringLiteral("delete from zqmpc100 where mpcr = ?"), {run});
}

void ProfileComparison::takeRunNumber()
{
    db::Connection& c = *m_connection;
    if (m_settings.runNumber == 0) {
        const QVariant highest = c.scalar(QStringLiteral("select max(mpcr) from zqmpc100"));
        m_run = toInt16(highest.isNull() ? 1 : highest.toLongLong() + 1, kSource);
        return;
    }
    // A given number that is in use would mix the rows of two runs and close the older one's
    // header: it is refused unless the host asked for its rows to be removed first.
    const int run = m_settings.runNumber;
    const QVariant used = c.scalar(QStringLiteral("select count(*) from zqmpc100 where mpcr = ?"), {run});
    const QVariant usedTables =
        c.scalar(QStringLiteral("select count(*) from zqmpc110 where mpcr = ?"), {run});
    const QVariant usedFields =
        c.scalar(QStringLiteral("select count(*) from zqmpc150 where mpcr = ?"), {run});
    if (used.toLongLong() + usedTables.toLongLong() + usedFields.toLongLong() > 0)
        throw QorxError(1, kSource,
                        QStringLiteral("Run ") + QString::number(run) + QStringLiteral(" already exists."));
    m_run = toInt16(run, kSource);
}

bool ProfileComparison::createMpcRun()
{
    try {
        // The reserved row gets the values of a new run's header row.
        m_connection->exec(
            QStringLiteral("update zqmpc100 set sprf = ?, spds = ?, tprf = ?, tpds = ?, sdat = ?, "
                           "stat = ? where mpcr = ?"),
            {m_settings.sourceProfile, m_standardDescription, m_settings.targetProfile,
             m_customizedDescription, storedNow(), QStringLiteral("R"), int(m_run)});
        m_reserved = false;
        return true;
    } catch (const QorxError& e) {
        logLine(QStringLiteral("Errors: In DDC Create Run. No/Description: ") +
                numberAndDescription(e.number(), e.description()));
        record(e.number(), e.description());
        return false;
    }
}

bool ProfileComparison::updateMpcRun()
{
    try {
        // No header row: nothing changes, and the step still succeeds.
        m_connection->exec(
            QStringLiteral("update zqmpc100 set edat = ?, stat = ? where mpcr = ?"),
            {storedNow(), m_summaryOk ? QStringLiteral("S") : QStringLiteral("E"), int(m_run)});
        return true;
    } catch (const QorxError& e) {
        // After the driver's own failure the log is closed already and takes no line.
        if (m_log && m_log->isOpen())
            logLine(QStringLiteral("Errors: In MPC Update Run. No/Description: ") +
                    numberAndDescription(e.number(), e.description()));
        record(e.number(), e.description());
        return false;
    }
}

bool ProfileComparison::runSummaryInfo()
{
    try {
        ActionSummary summary;
        summary.setBulkCopyRunner(m_runner);
        SummarySettings& s = summary.settings();
        s.connection = m_connection;
        s.log = m_log.get();
        s.runNumber = m_run;
        s.sourceRun = m_sourceRun;
        s.targetRun = m_targetRun;
        s.standardProfile = m_settings.sourceProfile;
        s.standardSourceApplication = m_standardSource;
        s.standardTargetApplication = m_standardTarget;
        s.customizedSourceApplication = m_customizedSource;
        s.customizedTargetApplication = m_customizedTarget;
        s.filesPath = m_settings.filesPath;
        s.separator = m_settings.separator;
        s.databaseName = m_target.database;
        s.databaseServerName = m_target.server;
        s.databaseUserName = m_target.user;
        s.databasePassword = m_target.password;
        s.connectionString = m_settings.connectionString;
        if (summary.getSummaryInfo())
            return true;
        record(summary.errorNumber(), summary.errorDescription());
        return false;
    } catch (const QorxError& e) {
        logLine(QStringLiteral("Errors: In MPC Changes In Target. No/Description: ") +
                numberAndDescription(e.number(), e.description()));
        record(e.number(), e.description());
        return false;
    }
}

} // namespace qorx::mpc
