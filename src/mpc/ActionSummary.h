#pragma once

// The work of one profile comparison run once its two dictionary comparison runs are known: the
// table and field actions, streamed into two bulk-load files in the run folder, loaded, the new
// tables that the customised source application can feed marked, and the repository's summary
// procedure called. SummaryInfo is its component face; the driver uses it directly.

#include "db/BulkCopy.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace qorx {
class TextStream;
namespace db {
class Connection;
}
} // namespace qorx

namespace qorx::mpc {

// Everything the summary is given, in the order the driver sets it.
struct SummarySettings
{
    std::shared_ptr<db::Connection> connection; // every query of the summary
    QPointer<TextStream> log;                   // the run's log, owned and closed by the caller
    int runNumber = 0;                          // 16-bit
    double sourceRun = 0;
    double targetRun = 0;
    int standardProfile = 0; // 16-bit
    // Kept for the host; no step reads them.
    QString standardSourceApplication;
    QString standardTargetApplication;
    QString customizedSourceApplication;
    QString customizedTargetApplication;
    QString filesPath; // the run folder; must exist
    QString separator;
    QString databaseName;
    QString databaseServerName;
    QString databaseUserName;
    QString databasePassword;
    QString connectionString; // only the summary procedure opens a connection of its own from it
};

class ActionSummary
{
public:
    ActionSummary();
    ~ActionSummary();
    ActionSummary(const ActionSummary&) = delete;
    ActionSummary& operator=(const ActionSummary&) = delete;

    SummarySettings& settings() { return m_settings; }
    const SummarySettings& settings() const { return m_settings; }
    // The bulk copy of the two data files; tests hand in one that fails.
    void setBulkCopyRunner(db::BcpRunner runner) { m_runner = std::move(runner); }

    // The whole summary; False after the first phase that fails, with its lines in the log.
    bool getSummaryInfo();
    // The stored-procedure call alone. A failure records "number-description" as the description
    // and leaves the number as it was.
    bool updateMigCompSummary();

    // The last recorded failure, the number in full (the component shows it in 16 bits).
    long errorNumber() const { return m_errorNumber; }
    const QString& errorDescription() const { return m_errorDescription; }

private:
    enum class Kind { ConvObj, Rules };
    struct Phase;

    bool step(const QString& failureHead, void (ActionSummary::*work)());
    bool runPhase(const Phase& phase);
    void createTablesFile();
    void createFieldsFile();
    void createFile(Kind kind);
    void updateModifiedConvObjs();
    void uploadTables();
    void uploadFields();
    void closeAndUpload(Kind kind);
    void updateModifiedRules();
    void analyseSourceDdc();
    void summaryProcedure();

    db::Connection& connection() const;
    TextStream& log() const;
    void logLine(const QString& text) const;
    void record(long number, const QString& description);

    SummarySettings m_settings;
    db::BcpRunner m_runner;
    std::unique_ptr<TextStream> m_tablesFile;
    std::unique_ptr<TextStream> m_fieldsFile;
    long m_errorNumber = 0;
    QString m_errorDescription;
};

} // namespace qorx::mpc
