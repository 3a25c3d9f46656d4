#pragma once

// One migration profile comparison run: a standard and a customised profile compared through the
// two dictionary comparison runs of their source and of their target applications. The driver
// finds both runs, numbers the run and reserves its header row in zqmpc100, makes the run folder
// "<FilesPath>/MPCRun/<run>-<sapp>-<tapp>-<sapp>-<tapp>" with its log LogFileMPC.txt, and hands
// the work to an ActionSummary. CompMPRF is its component face.

#include "db/BulkCopy.h"

#include <QString>

#include <memory>

namespace qorx {
class TextStream;
namespace db {
class Connection;
}
} // namespace qorx

namespace qorx::mpc {

// What the host sets. The numbers are checked to be 16-bit when the run starts.
struct ComparisonSettings
{
    int runNumber = 0;     // 0: the next free number
    int sourceProfile = 0; // the standard profile
    int targetProfile = 0; // the customised profile
    QString connectionString;
    QString separator;
    QString filesPath; // replaced by the run folder once it is made
    QString overWrite; // "Yes" (exactly) removes the rows of runNumber first
};

class ProfileComparison
{
public:
    // The text of the pre-condition failure that goes to the current-error record.
    static const QString PreconditionFailed;

    ProfileComparison();
    ~ProfileComparison();
    ProfileComparison(const ProfileComparison&) = delete;
    ProfileComparison& operator=(const ProfileComparison&) = delete;

    ComparisonSettings& settings() { return m_settings; }
    const ComparisonSettings& settings() const { return m_settings; }
    // Handed to the summary for its two bulk copies.
    void setBulkCopyRunner(db::BcpRunner runner) { m_runner = std::move(runner); }

    // The run. False when the two profiles or their dictionary comparison runs are not found
    // (error properties untouched, the current-error record holds 1 and PreconditionFailed), or on
    // a failure before the run is created (its reserved header row is removed again), or when the
    // driver's own work fails later. A run whose summary failed ends with status "E" and still
    // returns True.
    bool doCompare();

    // What the last run found; a value a failed lookup did not reach keeps its previous value.
    double sourceRun() const { return m_sourceRun; }
    double targetRun() const { return m_targetRun; }
    qint16 sourceDdcRun() const { return m_sourceDdcRun; }
    qint16 targetDdcRun() const { return m_targetDdcRun; }
    const QString& standardSourceApplication() const { return m_standardSource; }
    const QString& standardTargetApplication() const { return m_standardTarget; }
    const QString& customizedSourceApplication() const { return m_customizedSource; }
    const QString& customizedTargetApplication() const { return m_customizedTarget; }
    qint16 runNumber() const { return m_run; }
    // The last recorded failure, the number in full.
    long errorNumber() const { return m_errorNumber; }
    const QString& errorDescription() const { return m_errorDescription; }

private:
    bool setCompareParameters();
    void checkNames() const;
    void prepareRunFolder();
    void reserveRun();
    void dropReservedRun();
    void removeRunRows();
    void takeRunNumber();
    bool createMpcRun();
    bool updateMpcRun();
    bool runSummaryInfo();
    void logLine(const QString& text);
    void closeLog();
    void record(long number, const QString& description);

    ComparisonSettings m_settings;
    db::BcpRunner m_runner;
    std::shared_ptr<db::Connection> m_connection;
    std::unique_ptr<TextStream> m_log;
    db::BcpTarget m_target; // server, database and login of the bulk copies
    QString m_standardDescription;
    QString m_customizedDescription;
    QString m_standardSource;
    QString m_standardTarget;
    QString m_customizedSource;
    QString m_customizedTarget;
    double m_sourceRun = 0;
    double m_targetRun = 0;
    qint16 m_sourceDdcRun = 0;
    qint16 m_targetDdcRun = 0;
    qint16 m_run = 0;
    bool m_summaryOk = true;
    bool m_reserved = false; // the header row of m_run exists and the run is not created yet
    long m_errorNumber = 0;
    QString m_errorDescription;
};

} // namespace qorx::mpc
