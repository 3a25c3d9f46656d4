#pragma once

// The comparison of two legacy applications' dictionaries: their database tables and fields, or,
// when the target describes flat files, their file definitions and fields. It keeps its own run
// folder, its own log and the run's header row, and loads its result files itself.

#include "RowSet.h"
#include "WorkerSettings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <span>

namespace qorx::ddc {

class LegacyComparison
{
public:
    LegacyComparison();
    ~LegacyComparison();

    // `ignoreFldNum`, `terminator` and the rest as the workers have them; no log is given: the
    // comparison writes "DDCLOG.txt" or "DDCFilLOG.txt" in its own run folder.
    WorkerSettings& settings() { return m_settings; }
    const WorkerSettings& settings() const { return m_settings; }
    const ErrorState& error() const { return m_error; }

    // The whole run (CompareTables): True when it ended with its files loaded and its header row
    // marked "S". A failure before the run is under way (the first read) raises to the caller.
    bool compareTables();

    // The run's folder: FilesPath, then run number, source and target joined by "-".
    QString runFolder() const;

private:
    // Run steps.
    double getNewRunNumber();
    void findRun();
    std::unique_ptr<TextStream> openRunFile(const QString& name);
    bool prepareRun();
    bool stopRun(double run);
    bool uploadTable(const QString& table);
    // Numbers the run (or finds the one given) and opens its table file `tableFile`, the field
    // file and the log `logFile`; false, with the error text, when a result file cannot be made.
    bool openRun(const QString& tableFile, const QString& logFile);
    void logRunStarted();
    // After the last table: the header row is marked "S" and the result files are closed for
    // their load.
    void markRunDone();
    // The end of every run, whatever its outcome: its files are closed, the connection let go.
    void release();

    // The table comparison and its one-sided tables.
    bool compareDatabaseTables();
    bool writeFieldInfo(const QString& ctyp, const QString& cpac, const QString& cmod, const QString& flno);
    // The fields of a table or file both applications have; True when none differs.
    bool compareFields(const QString& cpac, const QString& cmod, const QString& flno);
    // The file-definition comparison.
    bool compareFileDefinitions();
    // `sourceColumns` and `targetColumns`: the positions of the compared definition columns.
    bool compareFileDefinitionValues(const QVariantList& source, const std::vector<int>& sourceColumns,
                                     const QVariantList& target, const std::vector<int>& targetColumns,
                                     QString& pairs);

    // The fields of one application, read in table and name order a batch at a time beside the
    // tables, so that a run holds the fields of one table, not of all, however many tables there
    // are. Tables are asked for in the order of their codes; a code asked again at once (a table
    // listed twice) finds the same fields.
    struct Fields
    {
        std::unique_ptr<RowStream> rows;
        // Positions of cpac, cmod, flno, flna, seqn, dsca, dtyp, nrdl, spos, epos.
        std::vector<int> columns;
        std::vector<int> key; // cpac, cmod, flno
        QStringList code;     // the table last asked for
        std::vector<QVariantList> table;
        // Reads on, and raises when the read fails.
        std::span<const QVariantList> of(const QString& cpac, const QString& cmod, const QString& flno);
    };
    // Opens both applications' field reads and reads their first batches.
    void readFields();
    // The field line of a table only one side has: the missing side filled with 0 or one blank.
    QStringList oneSidedField(const Fields& side, const QVariantList& row, bool fromSource) const;

    db::Connection& connection();
    // A line of the run log, when it is open: the legacy run may fail before its log exists.
    void log(const QString& line);
    QString stamp() const;
    void closeAll();

    WorkerSettings m_settings;
    ErrorState m_error;
    bool m_isNewRun = false;
    Fields m_sourceFields;
    Fields m_targetFields;
    std::unique_ptr<TextStream> m_tableOut; // "ZQLDC140.dat" or "ZQLDC141.dat"
    std::unique_ptr<TextStream> m_fieldOut; // "ZQLDC150.dat"
    std::unique_ptr<TextStream> m_log;
};

} // namespace qorx::ddc
