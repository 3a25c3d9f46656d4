/*
 * Runs one comparison of two legacy applications, from numbering the run to loading its results.
 * compareTables checks the settings and picks the table or the file-definition path; openRun then
 * settles the run number, which names the run folder, and opens the files. Rows of both
 * applications are read in key order and merged, while the field streams move forward beside them,
 * so tables must be asked for in ascending order of their codes. Results go to text files first
 * and reach the database through uploadTable. The steps share m_settings, m_error and the log, and
 * release ends by letting go of the connection.
 */
#include "LegacyComparison.h"

#include "Clock.h"
#include "DateText.h"
#include "FileSystem.h"
#include "Merge.h"
#include "QorxError.h"
#include "ResultLine.h"
#include "ResultUpload.h"
#include "RunNumber.h"
#include "TextStream.h"
#include "Vb.h"
#include "db/Database.h"

#include <QDir>

namespace qorx::ddc {

namespace {

const QString kCompareTablesFailure = QStringLiteral("\tErrors: In Compare Tables . No/Description");
const QString kCompareFieldsFailure = QStringLiteral("\tErrors: In Compare Fields. No/Description");
const QString kCreateRunFailure = QStringLiteral("Errors: In DDC Create Run. No/Description: ");

const QStringList kTableKey{QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")};
// The positions in this list are used as bare numbers: oneSidedField takes 0 to 3 as they are and
// pairs 4 to 9, with 5 and 6 as texts, and compareFields counts on from flna at 3. A column moved
// here must be moved there too.
const QStringList kFieldColumns{"cpac", "cmod", "flno", "flna", "seqn",
                                "dsca", "dtyp", "nrdl", "spos", "epos"};

// The header rows of every run are numbered under one lock, so that two runs never take one number.
const QString kRunHeaderLock = QStringLiteral("zqddc100");

} // namespace

LegacyComparison::LegacyComparison() = default;

LegacyComparison::~LegacyComparison() = default;

db::Connection& LegacyComparison::connection()
{
    if (!m_settings.connection)
        throw QorxError(
            err::ObjectNotSet, QStringLiteral("ActiveConnection"),
            QStringLiteral("Object variable not set: no repository connection (ActiveConnection)"));
    return *m_settings.connection;
}

// Lines are dropped silently before the log is opened and after closeAll, so a step may log at any
// stage of the run.
void LegacyComparison::log(const QString& line)
{
    if (m_log && m_log->isOpen())
        m_log->writeLine(line);
}

QString LegacyComparison::stamp() const
{
    return loadTimeText(Clock::now());
}

QString LegacyComparison::runFolder() const
{
    return paths::join(m_settings.filesPath, runNumberText(m_settings.runNumber) + QLatin1Char('-') +
                                                 m_settings.sourceApplication + QLatin1Char('-') +
                                                 m_settings.targetApplication);
}

void LegacyComparison::closeAll()
{
    for (std::unique_ptr<TextStream>* s : {&m_tableOut, &m_fieldOut, &m_log})
        if (*s && (*s)->isOpen())
            (*s)->close();
}

void LegacyComparison::release()
{
    closeAll();
    // The field streams were opened on the connection, so they go before it. Another run on this
    // object needs a connection set again.
    m_sourceFields.rows.reset();
    m_targetFields.rows.reset();
    m_settings.connection.reset();
}

bool LegacyComparison::openRun(const QString& tableFile, const QString& logFile)
{
    // The number must be settled before the first file is opened, because runFolder builds the
    // folder name from it. Zero asks for a new number; another value is kept if findRun finds its
    // header row and replaced otherwise.
    if (m_settings.runNumber == 0)
        m_settings.runNumber = getNewRunNumber();
    else
        findRun();
    m_tableOut = openRunFile(tableFile);
    m_fieldOut = openRunFile(QStringLiteral("ZQLDC150.dat"));
    m_log = openRunFile(logFile);
    // A missing log does not stop the run, since log passes over a null stream; a missing result
    // file does.
    if (!m_tableOut || !m_fieldOut) {
        m_error.description = QStringLiteral("Error in writing info to dat files");
        return false;
    }
    return true;
}

void LegacyComparison::logRunStarted()
{
    log(QStringLiteral("DDC Process Started "));
    log(QStringLiteral("Date:") + stamp());
    log(QStringLiteral("Compare Tables Started ") + stamp());
}

void LegacyComparison::markRunDone()
{
    log(QStringLiteral("End of Comparison for All tables !\t") + stamp());
    connection().exec(QStringLiteral("update zqddc100 set stat = 'S', edat = ? where runn = ?"),
                      {vb::GeneralDate(Clock::now()), runNumberValue(m_settings.runNumber)});
    // The load reads these files from the run folder, so they must be written out first. The log
    // stays open for the upload's lines.
    m_tableOut->close();
    m_fieldOut->close();
}

std::span<const QVariantList> LegacyComparison::Fields::of(const QString& cpac, const QString& cmod,
                                                           const QString& flno)
{
    // The span points into table, so it holds until another code is asked for. Codes must come in
    // ascending order, because the stream is only moved forward: with rows for A, B and C, asking
    // for B passes A over, fills table from B and stops at the first row of C, which waits for a
    // later call.
    QStringList wanted{cpac, cmod, flno};
    if (wanted == code)
        return table;
    code = std::move(wanted);
    table.clear();
    const QVariantList codeRow{cpac, cmod, flno};
    static const std::vector<int> codeColumns{0, 1, 2};
    // Rows of one code come together; those of codes before the wanted one belong to tables that
    // are not compared on this side and are passed over.
    while (const QVariantList* row = rows->current()) {
        const int order = compareKeys(*row, key, codeRow, codeColumns);
        // The stream is already past the wanted code: the table has no fields on this side, and
        // the row stays for a later code.
        if (order > 0)
            break;
        // A copy, because the inner loop moves the stream on and still has to tell whether the
        // next row has the same code.
        const QVariantList first = *row;
        // A table code with a null part names no table, as no query would find it.
        const bool named =
            !first.at(key[0]).isNull() && !first.at(key[1]).isNull() && !first.at(key[2]).isNull();
        do {
            if (order == 0 && named)
                table.push_back(*row);
            rows->advance();
            row = rows->current();
        } while (row && compareKeys(*row, key, first, key) == 0);
        if (order == 0)
            break;
    }
    return table;
}

// Both comparisons call this before prepareRun, so a field table that cannot be read fails the run
// while its earlier results are still in place. The order ends with flna because compareFields
// merges a table's fields by name.
void LegacyComparison::readFields()
{
    const QStringList order{QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno"),
                            QStringLiteral("flna")};
    for (auto [fields, appl] : {std::pair{&m_sourceFields, m_settings.sourceApplication},
                                std::pair{&m_targetFields, m_settings.targetApplication}}) {
        fields->rows = std::make_unique<RowStream>(connection(), QStringLiteral("zqlgy150"),
                                                   QStringLiteral("appl = ?"), QVariantList{appl}, order);
        fields->rows->setMeter(m_settings.meter);
        fields->rows->current();
        fields->columns = fields->rows->columnsOf(kFieldColumns);
        fields->key = fields->rows->columnsOf(kTableKey);
        // A code left from an earlier run would make Fields::of answer with that run's rows.
        fields->code.clear();
        fields->table.clear();
    }
}

// Gives the 16 values of a field line: four for table code and field name, then six pairs of
// source and target value, the layout compareFields also writes. A seqn of 3 gives 3 and 0 for a
// source field, 0 and 3 for a target field.
QStringList LegacyComparison::oneSidedField(const Fields& side, const QVariantList& row,
                                            bool fromSource) const
{
    QStringList values;
    for (int i = 0; i < 4; ++i)
        values << valueText(row.at(side.columns[size_t(i)]));
    // seqn, dsca, dtyp, nrdl, spos, epos: a null and the missing side are 0, or one blank for texts.
    for (int i = 4; i < 10; ++i) {
        const QString filler = i == 5 || i == 6 ? QStringLiteral(" ") : QStringLiteral("0");
        const QVariant& v = row.at(side.columns[size_t(i)]);
        const QString value = v.isNull() ? filler : valueText(v);
        if (fromSource)
            values << value << filler;
        else
            values << filler << value;
    }
    return values;
}

// Takes the next number and adds its header row in one transaction. A failure raises with the
// complete failure line as its description, because the run's log is not open yet.
double LegacyComparison::getNewRunNumber()
{
    try {
        db::Connection& c = connection();
        // The number is taken and its header row added at once; PrepareRun fills the row in.
        db::WriteTransaction t(c);
        // The lock must come before the maximum is read, or two runs could read the same one and
        // both add a row for the same next number.
        c.lock(kRunHeaderLock);
        const QVariant max = c.scalar(QStringLiteral("select max(runn) from zqddc100"));
        const double run =
            nextLegacyRunNumber(max.isNull() ? std::nullopt : std::optional<double>(max.toDouble()));
        c.exec(QStringLiteral("insert into zqddc100 (runn, spln, tpln, stat, fdno) values (?, ?, ?, 'R', ?)"),
               {run, m_settings.sourceApplication, m_settings.targetApplication,
                m_settings.ignoreFldNum ? 1 : 0});
        t.commit();
        m_isNewRun = true;
        return run;
    } catch (const QorxError& e) {
        // A run without a number of its own cannot go on.
        throw QorxError(e.number(), QStringLiteral("GetNewRunNumber"),
                        failureLine(QStringLiteral("Errors: In Compare Tables . No/Description"), e.number(),
                                    e.description()));
    }
}

// A given number is reused only if its header row has the same source, target and field-number
// setting. If run 12 belongs to A and B, asking for 12 with A and C takes a new number, so
// prepareRun does not delete the results of the first pair.
void LegacyComparison::findRun()
{
    const QVariant found = connection().scalar(
        QStringLiteral("select count(*) from zqddc100 where runn = ? and spln = ? and tpln = ? and fdno = ?"),
        {runNumberValue(m_settings.runNumber), m_settings.sourceApplication, m_settings.targetApplication,
         m_settings.ignoreFldNum ? 1 : 0});
    if (found.toLongLong() == 0) {
        m_settings.runNumber = getNewRunNumber();
        m_isNewRun = true;
    } else {
        m_isNewRun = false;
    }
}

std::unique_ptr<TextStream> LegacyComparison::openRunFile(const QString& name)
{
    try {
        const QString folder = runFolder();
        // mkdir makes one level and fails on a folder that exists, so existence is asked first,
        // and the files path itself must already be there.
        if (!QDir(folder).exists() && !QDir().mkdir(folder))
            throw QorxError(err::PathNotFound, QStringLiteral("OpenRunFile"),
                            QStringLiteral("Path not found: the folder %1 cannot be created").arg(folder));
        return TextStream::open(paths::join(folder, name), TextStream::Mode::Write);
    } catch (const QorxError& e) {
        log(failureLine(kCreateRunFailure, e.number(), e.description()));
        m_error.record(e);
        return nullptr;
    }
}

// Relies on m_isNewRun as openRun left it: a new run completes the header row that getNewRunNumber
// added, a repeated one loses its earlier results and goes back to R.
bool LegacyComparison::prepareRun()
{
    try {
        db::Connection& c = connection();
        const double run = runNumberValue(m_settings.runNumber);
        if (m_isNewRun) {
            c.exec(QStringLiteral(
                       "update zqddc100 set sdat = ?, stat = 'R', fdno = ? where runn = ? and spln = ? and "
                       "tpln = ?"),
                   {stamp(), m_settings.ignoreFldNum ? 1 : 0, run, m_settings.sourceApplication,
                    m_settings.targetApplication});
            log(QStringLiteral("New RUN Number Created !\t") + stamp());
            return true;
        }
        // The run's earlier results go, file definitions included, or a repeated run would load
        // them twice; and they go together with the refresh of the header.
        db::WriteTransaction t(c);
        for (const char* table : {"zqldc151", "zqldc150", "zqldc140", "zqldc141"})
            c.exec(QStringLiteral("delete from %1 where runn = ?").arg(QLatin1String(table)), {run});
        log(QStringLiteral("Information updated for existing Run Number :- ") +
            runNumberText(m_settings.runNumber) + QLatin1Char('\t') + stamp());
        c.exec(QStringLiteral("update zqddc100 set stat = 'R', sdat = ? where runn = ?"),
               {vb::GeneralDate(Clock::now()), run});
        t.commit();
        return true;
    } catch (const QorxError& e) {
        log(failureLine(kCreateRunFailure, e.number(), e.description()));
        m_error.record(e);
        return false;
    }
}

// Marks the header with E and an end time. A failure here is recorded in m_error, so a caller that
// must report an earlier error copies m_error before the call and puts it back after.
bool LegacyComparison::stopRun(double run)
{
    try {
        const qint64 changed =
            connection().exec(QStringLiteral("update zqddc100 set stat = 'E', edat = ? where runn = ?"),
                              {stamp(), runNumberValue(run)});
        // An update that meets no row raises nothing by itself, so the missing header is turned
        // into an error here.
        if (changed == 0)
            throw QorxError(
                3021, QStringLiteral("StopRun"),
                QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                               "Requested operation requires a current record."));
        log(QStringLiteral("RUN status changed to ERROR!\t") + stamp());
        return true;
    } catch (const QorxError& e) {
        log(failureLine(QStringLiteral("Errors: In DDC StopRun. No/Description: "), e.number(),
                        e.description()));
        m_error.record(e);
        return false;
    }
}

// Needs the result file closed, as markRunDone leaves it. A load that was refused without raising
// is logged and recorded with number 0 and no text; a raised error keeps its own number and text.
bool LegacyComparison::uploadTable(const QString& table)
{
    const QString failure = QStringLiteral("Errors: In Uploading files. No/Description\t");
    log(QStringLiteral("Started Uploading Tables :- \t") + table);
    try {
        const UploadOutcome outcome = uploadResultFile(m_settings.bulkCopy, m_settings.separator,
                                                       m_settings.terminator, runFolder(), vb::Trim(table));
        if (outcome == UploadOutcome::Loaded)
            return true;
        log(failureLine(failure, 0, QString()));
        m_error.record(0, QString());
        return false;
    } catch (const QorxError& e) {
        log(failureLine(failure, e.number(), e.description()));
        m_error.record(e);
        return false;
    }
}

bool LegacyComparison::compareTables()
{
    // Runs whose values could not be told apart, or whose folder would leave the run folder, are
    // refused before anything is touched.
    try {
        checkRunNumber(m_settings.runNumber, QStringLiteral("RunNumber"));
        checkApplicationCode(m_settings.sourceApplication, QStringLiteral("source"));
        checkApplicationCode(m_settings.targetApplication, QStringLiteral("target"));
        checkSeparator(m_settings.separator);
    } catch (const QorxError& e) {
        m_error.record(e);
        return false;
    }
    // Flat files in the target: the whole run compares file definitions.
    db::Rows modules = connection().query(QStringLiteral("select distinct cmod from zqlgy141 where appl = ?"),
                                          {m_settings.targetApplication});
    // One such module is enough, even beside others; a target without it is compared by its
    // tables.
    bool files = false;
    while (modules.next())
        files = files || modules.value(0).toString() == QLatin1String("fil");
    if (files) {
        const bool ok = compareFileDefinitions();
        if (!ok)
            stopRun(m_settings.runNumber);
        return ok;
    }
    return compareDatabaseTables();
}

// Writes the field lines of a table before the table's own line, because a table both sides have
// is judged by whether its fields agree.
bool LegacyComparison::compareDatabaseTables()
{
    try {
        if (!openRun(QStringLiteral("ZQLDC140.dat"), QStringLiteral("DDCLOG.txt"))) {
            stopRun(m_settings.runNumber);
            return false;
        }
        // Both sides' first batches before the run is prepared: a repository that cannot be read
        // leaves the run's header as it found it.
        RowStream source(connection(), QStringLiteral("zqlgy140"), QStringLiteral("appl = ?"),
                         {m_settings.sourceApplication}, kTableKey);
        RowStream target(connection(), QStringLiteral("zqlgy140"), QStringLiteral("appl = ?"),
                         {m_settings.targetApplication}, kTableKey);
        source.setMeter(m_settings.meter);
        target.setMeter(m_settings.meter);
        source.current();
        target.current();
        readFields();
        if (!prepareRun()) {
            // stopRun may record an error of its own, but the one from prepareRun is the one to
            // report.
            const ErrorState prepared = m_error;
            stopRun(m_settings.runNumber);
            m_error = prepared;
            log(failureLine(kCompareTablesFailure, m_error.number, m_error.description));
            return false;
        }
        logRunStarted();

        const LineFormat format{runNumberText(m_settings.runNumber), m_settings.separator,
                                m_settings.terminator};
        const std::vector<int> sKey = source.columnsOf(kTableKey);
        const std::vector<int> tKey = target.columnsOf(kTableKey);
        const auto code = [](const QVariantList& row, const std::vector<int>& key) {
            return valueText(row.at(key[0])) + valueText(row.at(key[1])) + valueText(row.at(key[2]));
        };
        // Cleared when a table's field lines cannot be written. The merge is not told to stop, so
        // its callbacks test the flag and write nothing more.
        bool fieldsWritten = true;
        const auto oneSided = [&](const QVariantList& row, const std::vector<int>& key, ChangeType type) {
            if (!fieldsWritten)
                return;
            const QString ctyp = changeTypeLetter(type);
            if (!writeFieldInfo(ctyp, valueText(row.at(key[0])), valueText(row.at(key[1])),
                                valueText(row.at(key[2])))) {
                fieldsWritten = false;
                return;
            }
            writeResult(m_settings, *m_tableOut,
                        format.line(type, {valueText(row.at(key[0])), valueText(row.at(key[1])),
                                           valueText(row.at(key[2]))}));
            log(QStringLiteral("End of Comparison for table : ") + code(row, key) + QLatin1Char('\t') +
                stamp());
        };
        // With tables A and B in the source and B and C in the target, A is written as removed, B
        // has its fields compared and C is written as new. The source's fields are thus asked for
        // A, then B, and the target's for B, then C, which is the order Fields::of needs.
        mergeStreams(
            source, sKey, target, tKey,
            [&](const QVariantList& s) { oneSided(s, sKey, ChangeType::Removed); },
            [&](const QVariantList& t) { oneSided(t, tKey, ChangeType::New); },
            [&](const QVariantList& s, const QVariantList&) {
                if (!fieldsWritten)
                    return;
                const QStringList key{valueText(s.at(sKey[0])), valueText(s.at(sKey[1])),
                                      valueText(s.at(sKey[2]))};
                const bool same = compareFields(key[0], key[1], key[2]);
                writeResult(m_settings, *m_tableOut,
                            format.line(same ? ChangeType::Unchanged : ChangeType::Changed, key));
                log(QStringLiteral("End of Comparison for table : ") + key.join(QString()) +
                    QLatin1Char('\t') + stamp());
            });
        if (!fieldsWritten) {
            // The failed table's own error stays; it has logged its line.
            const ErrorState failed = m_error;
            stopRun(m_settings.runNumber);
            m_error = failed;
            closeAll();
            return false;
        }
        markRunDone();
        // The header already says S, so a failed load has to set it to E, and must do so before
        // release gives up the connection. If the field lines do not load, the table lines are not
        // tried.
        if (!uploadTable(QStringLiteral("ZQLDC150")) || !uploadTable(QStringLiteral("ZQLDC140"))) {
            const ErrorState loaded = m_error;
            stopRun(m_settings.runNumber);
            m_error = loaded;
            log(failureLine(kCompareTablesFailure, m_error.number, m_error.description));
            release();
            return false;
        }
        release();
        return true;
    } catch (const QorxError& e) {
        stopRun(m_settings.runNumber);
        m_error.record(e);
        log(failureLine(kCompareTablesFailure, e.number(), e.description()));
        release();
        return false;
    }
}

// Writes the field lines of a table that one side has; ctyp R picks the source, another letter the
// target. A table without field rows is logged and counts as success, while false makes the caller
// stop the run.
bool LegacyComparison::writeFieldInfo(const QString& ctyp, const QString& cpac, const QString& cmod,
                                      const QString& flno)
{
    const QString code = cpac + cmod + flno;
    const bool fromSource = ctyp == QLatin1String("R");
    Fields& side = fromSource ? m_sourceFields : m_targetFields;
    // A failed read ends the run, not only this table's field lines.
    const std::span<const QVariantList> rows = side.of(cpac, cmod, flno);
    try {
        if (rows.empty()) {
            log(QStringLiteral("No Field info for table :") + code + QLatin1Char('\t') + stamp());
            return true;
        }
        log(QStringLiteral("Writing Field info for table :") + code + QStringLiteral(" Started! ") + stamp());
        const LineFormat format{runNumberText(m_settings.runNumber), m_settings.separator,
                                m_settings.terminator};
        for (const QVariantList& row : rows)
            writeResult(m_settings, *m_fieldOut,
                        format.line(fromSource ? ChangeType::Removed : ChangeType::New,
                                    oneSidedField(side, row, fromSource)));
        log(QStringLiteral("Writing Field info for table :") + code + QStringLiteral(" ended ! ") + stamp());
        return true;
    } catch (const QorxError& e) {
        log(failureLine(kCompareFieldsFailure, e.number(), e.description()));
        m_error.record(e);
        return false;
    }
}

} // namespace qorx::ddc
