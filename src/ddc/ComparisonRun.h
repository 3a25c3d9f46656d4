#pragma once

// The frame of one comparison run: the run's number, its folder below "DDCRuns" with the run log
// "LogFileDDC.txt", its header row in zqddc100 and its status ("R" running, "S" ended well, "E"
// ended with errors). The comparing itself is the workers' (target-ERP dictionaries) or the
// legacy comparison's.

#include "WorkerSettings.h"

#include <QString>

#include <QList>

#include <memory>

namespace qorx::db {
class Connection;
class RunLock;
}

namespace qorx::ddc {

class ComparisonRun
{
public:
    ComparisonRun();
    ~ComparisonRun();

    // The host's settings. `runNumber` 0 asks for a new number; after a run it holds the number
    // used, and `filesPath` the run folder.
    WorkerSettings& settings() { return m_settings; }
    const WorkerSettings& settings() const { return m_settings; }
    // Passed on to the workers, which choose their line terminator from it.
    QString databaseType;

    const ErrorState& error() const { return m_error; }

    // A run of two target-ERP dictionaries (CompareDD) or of two legacy ones (CompareLgcyDD). True
    // when the run's header row was written and the run ended, whatever the comparison found;
    // False when the run could not be set up or ended. `overWrite` "Yes" first clears the run of
    // that number.
    bool compareDD(const QString& overWrite);
    bool compareLgcyDD(const QString& overWrite);

    // Ends with status "E" the runs of the pair still marked "R" whose process is gone (its entry
    // in the repository's run journal names a process that has ended); returns their numbers.
    // A run takes its entry with its number and gives it back when it ends.
    static QList<double> endDeadRuns(db::Connection& connection, const QString& sourceApplication,
                                     const QString& targetApplication);
    // The journal key of a run.
    static QString runKey(double runNumber);

private:
    enum class Kind { Dictionaries, Legacy };
    bool run(const QString& overWrite, Kind kind);
    void reserveRun(bool clear, Kind kind);
    void dropReservedRun();
    bool createRun();
    bool updateRun();
    bool compareDictionaries();
    bool runWorker(const QString& className, bool domains);
    bool compareLegacy();
    void log(const QString& line);
    QString stamp() const;

    WorkerSettings m_settings;
    ErrorState m_error;
    std::unique_ptr<TextStream> m_log;
    std::unique_ptr<db::RunLock> m_runLock;
    QList<double> m_endedRuns;
    bool m_runSucceeded = true;
};

} // namespace qorx::ddc
