#pragma once

// What the comparison workers are given by their driver or host, how they keep their last error,
// and the lines they write into the run log.

#include <QString>

#include <memory>

namespace qorx {
class ProgressMeter;
class QorxError;
class TextStream;
namespace db {
class Connection;
}
} // namespace qorx

namespace qorx::ddc {

// The bulk-copy program's login; the password never goes on its command line.
struct BulkCopySettings
{
    QString databaseName;
    QString serverName;
    QString userName;
    QString password;
};

struct WorkerSettings
{
    std::shared_ptr<db::Connection> connection;
    double runNumber = 0;
    QString sourceApplication;
    QString targetApplication;
    bool ignoreFldNum = false;
    bool ignoreCombFld = false;
    bool ignoreRefMode = false;
    QString separator;
    QString filesPath;
    // The run log; the caller owns it and closes it.
    TextStream* log = nullptr;
    BulkCopySettings bulkCopy;
    QString terminator;
    // Counts the dictionary rows read and the result lines written, for a host that shows how far
    // the run is; none by default.
    ProgressMeter* meter = nullptr;
};

// The last recorded error. Each error replaces the one before; the number is held in full (the
// repository's error numbers do not fit 16 bits).
struct ErrorState
{
    qint32 number = 0;
    QString description;

    void record(long errorNumber, const QString& errorDescription);
    void record(const QorxError& e);
};

// A failure line: text, the number in decimal, "/", the description.
QString failureLine(const QString& text, long number, const QString& description);

// A progress line of the workers: a tab, the text, then the local date and time (short date, a
// blank, long time) directly after it.
QString progressLine(const QString& text);

// Writes one line of a result file and counts it.
void writeResult(const WorkerSettings& settings, TextStream& out, const QString& line);

// Writes one line into the run log; raises 91 when there is none.
void writeLog(TextStream* log, const QString& line);

// Application codes name run folders, so a code must stay one folder name: raises 5 for an empty
// code, one with "/", a backslash or NUL, and "." or "..". `role` names it in the message ("source").
void checkApplicationCode(const QString& code, const QString& role);

// A separator splits every result line: raises 5 for an empty one or one holding a line break.
void checkSeparator(const QString& separator);

} // namespace qorx::ddc
