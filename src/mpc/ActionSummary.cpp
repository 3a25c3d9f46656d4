/*
 * Builds the action summary of one comparison run as a fixed chain of phases that stops at the
 * first failure. Table rows are queried, written to a data file and bulk-loaded; field rows follow
 * the same path, then the loaded tables are updated and the stored procedure is called. The order
 * matters, because the field query joins the table rows that the first upload put into the
 * repository. The create, fill and upload steps of each half share one stream member. Steps report
 * failure by throwing QorxError, which is turned into recorded error values, log lines and a false
 * result.
 */
#include "ActionSummary.h"

#include "MpcText.h"
#include "QorxError.h"
#include "TextStream.h"
#include "db/Database.h"
#include "db/StoredProcedure.h"

#include <functional>

namespace qorx::mpc {

namespace {

const QString kSource = QStringLiteral("SummaryInfo");
// Each name serves twice: as the table the bulk copy loads and as the input from which the data
// file's path is formed.
const QString kTablesTable = QStringLiteral("zqmpc110");
const QString kFieldsTable = QStringLiteral("zqmpc150");

// The heads below are followed in the log by the error's number and description.
const QString kCreateFailed = QStringLiteral("Errors: In Creating RecordSetsANDFiles . No/Description");
const QString kConvObjsFailed = QStringLiteral("Errors: In Tables UpdateModifiedConvObjs. No/Description");
const QString kUploadFailed = QStringLiteral("Errors: In Tables CloseANDUploadFiles . No/Description");
const QString kRulesFailed = QStringLiteral("Errors: In Tables UpdateModifiedRules. No/Description");
const QString kAnalyseFailed =
    QStringLiteral("Errors: In Tables Analyse Source DDC And Update For New Mapping. No/Description");
// Heads the line for an error that no step caught, such as a failed check before the first phase.
const QString kOwnWorkFailed = QStringLiteral("Errors: In Getting Summary Info.No/Description");

// The action analyseSourceDdc writes over the one the table was loaded with.
const QString kMappableFromSource = QStringLiteral("Can be mapped from source");

// The action of a table by its change type in the target run.
QString tableAction(const QString& ctyp)
{
    if (ctyp == QLatin1String("C"))
        return QStringLiteral("MapObject to be changed");
    if (ctyp == QLatin1String("U"))
        return QStringLiteral("No action");
    if (ctyp == QLatin1String("N"))
        return QStringLiteral("MapObject to be maintained");
    if (ctyp == QLatin1String("R"))
        return QStringLiteral("MapObject to be removed");
    // The queries of updateModifiedConvObjs ask only for C, U, N and R, so this is the fallback
    // for a value that matches none of them exactly.
    return {};
}

// The action of a field of a changed table; another type gets no action (the line then ends with
// the separator).
QString fieldAction(const QString& ctyp)
{
    if (ctyp == QLatin1String("C"))
        return QStringLiteral("MapRule to be changed");
    if (ctyp == QLatin1String("N"))
        return QStringLiteral("MapRules to be maintained");
    if (ctyp == QLatin1String("R"))
        return QStringLiteral("MapRules to be removed");
    if (ctyp == QLatin1String("U"))
        return QStringLiteral("MapRules need not be modified");
    return {};
}

// A value as the database returns it, as text; NULL is the empty text.
QString text(const db::Rows& rows, int column)
{
    return rows.isNull(column) ? QString() : rows.value(column).toString();
}

} // namespace

// One phase of the summary: the line before, the step, the line after its success and the line
// after its failure, each followed by the date and time.
struct ActionSummary::Phase
{
    // Empty means no line is written; the same holds for the line after success.
    QString before;
    // False means the failure is already recorded. An error thrown from here passes through
    // runPhase to the handler in getSummaryInfo.
    std::function<bool()> run;
    QString after;
    // Unlike the other two lines, written without a test for empty, so each phase has to supply
    // it.
    QString failure;
};

ActionSummary::ActionSummary() : m_runner(&db::runBulkCopy) {}

// Defined here because the header only forward-declares TextStream, and deleting the two owned
// streams needs the complete type.
ActionSummary::~ActionSummary() = default;

db::Connection& ActionSummary::connection() const
{
    if (!m_settings.connection)
        throw QorxError(err::ObjectNotSet, QStringLiteral("ActiveConnection"),
                        runtimeErrorText(err::ObjectNotSet) + QStringLiteral(" (ActiveConnection)"));
    return *m_settings.connection;
}

TextStream& ActionSummary::log() const
{
    // The pointer is a QPointer, which turns null when the caller destroys the stream, so this
    // also catches a log that went away during the run.
    if (!m_settings.log)
        throw QorxError(err::ObjectNotSet, QStringLiteral("LogFileStream"),
                        runtimeErrorText(err::ObjectNotSet) + QStringLiteral(" (LogFileStream)"));
    return *m_settings.log;
}

void ActionSummary::logLine(const QString& text) const
{
    log().writeLine(QLatin1Char('\t') + text);
}

void ActionSummary::record(long number, const QString& description)
{
    m_errorNumber = number;
    m_errorDescription = description;
}

// Runs one member function and turns its QorxError into a recorded error, a log line and false.
// Exceptions of other types pass through.
bool ActionSummary::step(const QString& failureHead, void (ActionSummary::*work)())
{
    try {
        (this->*work)();
        return true;
    } catch (const QorxError& e) {
        record(e.number(), e.description());
        logLine(failureHead + numberAndDescription(e.number(), e.description()));
        return false;
    }
}

// A phase that fails through step leaves two lines in the log: first the one with number and
// description, then the phase's own failure line with the time. The last phase does not use step,
// so it leaves only the second.
bool ActionSummary::runPhase(const Phase& phase)
{
    if (!phase.before.isEmpty())
        logLine(phase.before + nowText());
    const bool ok = phase.run();
    if (!ok) {
        logLine(phase.failure + nowText());
        return false;
    }
    if (!phase.after.isEmpty())
        logLine(phase.after + nowText());
    return true;
}

bool ActionSummary::getSummaryInfo()
{
    // A phase that fails leaves no data file open behind it.
    struct CloseFiles
    {
        // The guard is declared outside the try block, so it runs on every way out, after the
        // handler too. If filling the tables file fails, for example, uploadTables never runs and
        // the stream would otherwise stay open in the member. Resetting an already empty pointer
        // does nothing.
        ActionSummary* summary;
        ~CloseFiles()
        {
            summary->m_tablesFile.reset();
            summary->m_fieldsFile.reset();
        }
    } closeFiles{this};
    try {
        // Called only for its check: without a log the run ends here, before any file is replaced.
        log();
        // The results of both conversions are dropped. They are made here so that a number outside
        // 16 bits, such as 40000, stops the run before any phase starts.
        toInt16(m_settings.runNumber, kSource);
        toInt16(m_settings.standardProfile, kSource);
        if (m_settings.separator.isEmpty())
            throw QorxError(
                err::InvalidCall, kSource,
                QStringLiteral("Separator is empty: the bulk-load files need a column separator"));
        // The bulk copies write through connections of their own; on SQLite an open transaction
        // here would hold them off until they give up.
        if (connection().inTransaction())
            throw QorxError(err::InvalidCall, kSource,
                            QStringLiteral("ActiveConnection has a transaction open; the bulk copies of the "
                                           "summary need the repository free"));

        // The members of each entry are the line before, the step, the line after success and the
        // line after failure. Building the list runs nothing; the lambdas are called one by one in
        // the loop below. The last entry calls updateMigCompSummary without step, because that
        // method catches its own errors and records them in another form.
        const std::vector<Phase> phases = {
            {{},
             [this] { return step(kCreateFailed, &ActionSummary::createTablesFile); },
             {},
             QStringLiteral("Unable to created the 'Tables' related files")},
            {QStringLiteral("'Modified Tables' checking started at "),
             [this] { return step(kConvObjsFailed, &ActionSummary::updateModifiedConvObjs); },
             QStringLiteral("'Modified Tables' checking endded at "),
             QStringLiteral("Errors:'Modified Tables' checking ended with errors ")},
            {QStringLiteral("Upload of 'Tables' started at "),
             [this] { return step(kUploadFailed, &ActionSummary::uploadTables); },
             QStringLiteral("Upload of 'Tables' ended at "), QStringLiteral("Errors:Upload of 'Tables' ")},
            {{},
             [this] { return step(kCreateFailed, &ActionSummary::createFieldsFile); },
             {},
             QStringLiteral("Unable to created the 'Fields' related files")},
            {QStringLiteral("'Modified Fields' checking started at "),
             [this] { return step(kRulesFailed, &ActionSummary::updateModifiedRules); },
             QStringLiteral("'Modified Fields' checking over at "),
             QStringLiteral("Errors:'Modified Fields' checking ended with errors")},
            {QStringLiteral("Upload of 'Fields' started at "),
             [this] { return step(kUploadFailed, &ActionSummary::uploadFields); },
             QStringLiteral("Upload of 'Fields' ended at "), QStringLiteral("Errors:Upload of 'Fields' ")},
            {QStringLiteral("'Analyse Source DDC and Update for new mappings' checking started at "),
             [this] { return step(kAnalyseFailed, &ActionSummary::analyseSourceDdc); },
             QStringLiteral("'Analyse Source DDC and Update for new mappings' checking over at "),
             QStringLiteral("Errors:'Analyse Source DDC' checking ended with errors")},
            {QStringLiteral("'Updation of Summary Info' started at "),
             [this] { return updateMigCompSummary(); }, QStringLiteral("'Updating Summary Info' over at "),
             QStringLiteral("Errors:'Updating Summary Info' ended with errors")},
        };
        for (const Phase& phase : phases)
            if (!runPhase(phase))
                return false;
        return true;
    } catch (const QorxError& e) {
        // Reached by the checks above and by errors thrown while logging; errors of the steps
        // themselves were already handled in step.
        record(e.number(), e.description());
        try {
            logLine(kOwnWorkFailed + numberAndDescription(e.number(), e.description()));
        } catch (const QorxError&) {
            // The log itself failed; the error properties carry the failure.
        }
        return false;
    }
}

void ActionSummary::createTablesFile()
{
    createFile(Kind::ConvObj);
}

void ActionSummary::createFieldsFile()
{
    createFile(Kind::Rules);
}

void ActionSummary::createFile(Kind kind)
{
    // An existing file is replaced; the files are single-byte text with CR LF after every line.
    const QString table = kind == Kind::ConvObj ? kTablesTable : kFieldsTable;
    // Opened into a local first, so the member changes only once the open has succeeded. The path
    // is formed from the same folder and table name that closeAndUpload hands to the bulk copy.
    auto file = TextStream::open(db::bulkLoadFilePath(m_settings.filesPath, table), TextStream::Mode::Write);
    (kind == Kind::ConvObj ? m_tablesFile : m_fieldsFile) = std::move(file);
}

// Writes one line per table of the target run, first the changed and unchanged ones, then the new
// and removed ones. The exists test keeps a table to one line even when the profile maps it under
// several VRCs.
void ActionSummary::updateModifiedConvObjs()
{
    // The stream is set by createTablesFile, which has to run first.
    if (!m_tablesFile)
        throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("UpdateModifiedConvObjs"));
    db::Connection& c = connection();
    const QString run = QString::number(toInt16(m_settings.runNumber, kSource));
    // Both queries must return ctyp, cpac, cmod and flno in this order, since the columns are read
    // by position.
    auto writeRows = [&](db::Rows rows) {
        while (rows.next()) {
            const QString ctyp = text(rows, 0);
            // For run 12 and a row C, tc, cis, 001 the values are 12, C, tc, cis, 001 and
            // "MapObject to be changed".
            m_tablesFile->writeLine(
                db::bulkLoadLine({run, ctyp, text(rows, 1), text(rows, 2), text(rows, 3), tableAction(ctyp)},
                                 m_settings.separator));
        }
    };
    // Changed and unchanged tables count only where the standard profile has an ordinary mapping
    // object for them (not an M-script), under any of its VRCs.
    writeRows(c.query(QStringLiteral("select ctyp, cpac, cmod, flno from zqddc140 d "
                                     "where runn = ? and ctyp in ('C', 'U') and exists ("
                                     "select 1 from zqmap120 m where m.mprf = ? and m.isms = 0 "
                                     "and m.tcpac = d.cpac and m.tcmod = d.cmod and m.tflno = d.flno) "
                                     "order by ctyp, cpac, cmod, flno"),
                      {m_settings.targetRun, m_settings.standardProfile}));
    // New and removed tables, whether the standard profile maps them or not.
    writeRows(c.query(QStringLiteral("select ctyp, cpac, cmod, flno from zqddc140 "
                                     "where runn = ? and ctyp in ('N', 'R') order by ctyp, cpac, cmod, flno"),
                      {m_settings.targetRun}));
}

void ActionSummary::uploadTables()
{
    closeAndUpload(Kind::ConvObj);
}

void ActionSummary::uploadFields()
{
    closeAndUpload(Kind::Rules);
}

void ActionSummary::closeAndUpload(Kind kind)
{
    // A reference to the member, so that the reset below empties the member itself.
    std::unique_ptr<TextStream>& file = kind == Kind::ConvObj ? m_tablesFile : m_fieldsFile;
    if (file) {
        // Closed before the bulk copy starts, so that lines still buffered in the stream are in
        // the file when it is read.
        file->close();
        file.reset();
    }
    const QString table = kind == Kind::ConvObj ? kTablesTable : kFieldsTable;
    db::BcpTarget target;
    target.database = m_settings.databaseName;
    target.server = m_settings.databaseServerName;
    target.user = m_settings.databaseUserName;
    target.password = m_settings.databasePassword;
    target.separator = m_settings.separator;
    const db::BcpOutcome outcome = m_runner(target, table, m_settings.filesPath, {});
    // The error number is the exit code when that is positive, otherwise 1: exit code 3 gives 3,
    // while a failure with 0 or -1 gives 1. A failed copy is thus never recorded as number 0.
    if (!outcome.ok)
        throw QorxError(outcome.exitCode > 0 ? outcome.exitCode : 1, QStringLiteral("CloseANDUploadFiles"),
                        QStringLiteral("The bulk copy of %1 into %2 failed: %3")
                            .arg(db::bulkLoadFilePath(m_settings.filesPath, table), table, outcome.message));
}

// Relies on the rows uploadTables loaded for this run: a table marked C there contributes all its
// field rows of the target run, and a table with another type contributes none.
void ActionSummary::updateModifiedRules()
{
    if (!m_fieldsFile)
        throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("UpdateModifiedRules"));
    const qint16 run = toInt16(m_settings.runNumber, kSource);
    const QString runText = QString::number(run);
    // The fields of the tables this run marked changed. Ordered by key, so that a repeated run
    // writes the same file.
    db::Rows rows = connection().query(
        QStringLiteral("select t2.ctyp, t2.cpac, t2.cmod, t2.flno, t2.fdnm from zqmpc110 t1, zqddc150 t2 "
                       "where t1.mpcr = ? and t1.ctyp = 'C' and t2.runn = ? and t1.cpac = t2.cpac "
                       "and t1.cmod = t2.cmod and t1.flno = t2.flno "
                       "order by t2.cpac, t2.cmod, t2.flno, t2.fdnm, t2.ctyp"),
        {int(run), m_settings.targetRun});
    while (rows.next()) {
        // This is the field's own type, not the table's. A changed table can hold a new field, N,
        // whose action is then "MapRules to be maintained".
        const QString ctyp = text(rows, 0);
        m_fieldsFile->writeLine(db::bulkLoadLine(
            {runText, ctyp, text(rows, 1), text(rows, 2), text(rows, 3), text(rows, 4), fieldAction(ctyp)},
            m_settings.separator));
    }
}

// Works on the loaded rows, so it must follow uploadTables. A new table was loaded with "MapObject
// to be maintained" and keeps that action if the source run has no matching row or only a removed
// one. Finding nothing to update is not an error.
void ActionSummary::analyseSourceDdc()
{
    // A table new in the customised target application that the customised source application
    // has (new, unchanged or changed in the source run) can be fed from the source.
    connection().exec(
        QStringLiteral("update zqmpc110 set actn = ? where mpcr = ? and ctyp = 'N' and exists ("
                       "select 1 from zqddc140 s where s.runn = ? and s.ctyp <> 'R' "
                       "and s.cpac = zqmpc110.cpac and s.cmod = zqmpc110.cmod "
                       "and s.flno = zqmpc110.flno)"),
        {kMappableFromSource, int(toInt16(m_settings.runNumber, kSource)), m_settings.sourceRun});
}

// Can be called without getSummaryInfo and needs neither log nor data files. Error 6 with the text
// "Overflow" is recorded as "6-Overflow".
bool ActionSummary::updateMigCompSummary()
{
    try {
        summaryProcedure();
        return true;
    } catch (const QorxError& e) {
        m_errorDescription = QString::number(e.number()) + QLatin1Char('-') + e.description();
        return false;
    }
}

void ActionSummary::summaryProcedure()
{
    // Both numbers are converted before the connection is opened, so one that does not fit fails
    // without connecting.
    const qint16 run = toInt16(m_settings.runNumber, kSource);
    const qint16 profile = toInt16(m_settings.standardProfile, kSource);
    // Held only by this local pointer, so this method's hold on the connection ends on return and
    // on a throw alike.
    const std::shared_ptr<db::Connection> own = db::Connection::open(m_settings.connectionString);
    db::callUpdateMigCompSummary(*own, run, profile, m_settings.sourceRun);
}

} // namespace qorx::mpc
