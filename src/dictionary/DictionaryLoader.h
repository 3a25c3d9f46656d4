#pragma once

#include "db/BulkCopy.h"
#include "DictionaryLines.h"

#include <QString>

#include <functional>
#include <memory>

namespace qorx::db {
class Connection;
class RunLock;
struct LeftRun;
}

namespace qorx::dict {

struct DictionaryLoadSettings
{
    QString application;
    QString description;
    QString remoteDirectory;
    QString remoteServer;
    QString sourceDirectory;
    QString dataBaseType;
    QString dataBaseName;
    QString dataBaseServer;
    QString dataBaseUserName;
    QString password;
    QString separator = QStringLiteral("|");
    bool overWrite = false;
};

// Loads one run-time dictionary folder into the seven dictionary tables under one application
// code. Replacing an application is all or nothing: the old rows are parked under a private code
// while the new ones load, and come back when any table fails to load or to count out. One load
// of an application runs at a time, whatever its folder (a lock in the repository, held for the
// whole load), and a load that was killed halfway is undone by the next one before it starts.
class DictionaryLoader
{
public:
    DictionaryLoader();

    DictionaryLoadSettings& settings() { return m_settings; }
    const DictionaryLoadSettings& settings() const { return m_settings; }
    void setConnection(std::shared_ptr<db::Connection> connection) { m_connection = std::move(connection); }
    const std::shared_ptr<db::Connection>& connection() const { return m_connection; }
    // Replaces the bulk-copy program, for tests that make a table fail.
    void setBulkCopyRunner(db::BcpRunner runner) { m_runner = std::move(runner); }
    // Called after each sub-folder with its ordinal, the number of sub-folders and the new Status.
    void setProgressObserver(std::function<void(int done, int total, qint16 status)> observer)
    {
        m_progress = std::move(observer);
    }

    // Called with lines for the run's log: why a table did not load (the bulk-copy program's
    // own words, which Error does not carry).
    void setLogObserver(std::function<void(const QString& line)> observer) { m_log = std::move(observer); }

    bool load();
    // Only undoes what an interrupted load of the application left: the earlier dictionary comes
    // back. True when there was nothing to undo or it was undone; recovered() says which.
    bool recover();
    bool recovered() const { return m_recovered; }

    const QString& error() const { return m_error; }
    qint16 status() const { return m_status; }
    qint32 rowsWritten(DdTable table) const { return m_counts[static_cast<int>(table)]; }

    // Sub-folder i of n as a percentage, halves to the even number.
    static qint16 statusAfter(int i, int n);
    // The lock that keeps two loads off one dictionary folder at a time.
    static QString lockPathFor(const QString& sourceDirectory);
    // Where a load of the folder writes its bulk-load files (under the temporary folder).
    static QString bulkFolderFor(const QString& sourceDirectory);
    // The key of the repository lock of an application's dictionary (db::RunLock), which every
    // writer of that dictionary honours.
    static QString runKey(const QString& application);
    // Whether a load of `application` that did not finish left work to undo: its run (`left`, as
    // the lock found it) recorded a phase past reading, or rows of the application are parked.
    static bool leftUndone(db::Connection& connection, const QString& application, const db::LeftRun& left);

private:
    // Takes the application's lock and undoes an interrupted earlier load; false with m_error set
    // when another load holds it.
    bool lockApplication(db::RunLock& run);
    void undoInterruptedLoad(db::RunLock& run);
    bool readFolder(bool writeRows);
    bool replaceAndLoad(bool loadFiles, db::RunLock& run);
    // Removes what arrived of the application and brings the parked dictionary back.
    void putBack(db::RunLock& run);
    // Deletes the application's rows and, with moveBack, brings its parked rows back.
    void restoreParked(bool moveBack);
    QString busyText() const;
    void log(const QString& line);
    bool applicationExists();

    DictionaryLoadSettings m_settings;
    std::shared_ptr<db::Connection> m_connection;
    db::BcpRunner m_runner;
    std::function<void(int, int, qint16)> m_progress;
    std::function<void(const QString&)> m_log;
    QString m_error;
    QString m_bulkFolder;
    bool m_recovered = false;
    qint16 m_status = 0;
    std::array<qint32, DdTableCount> m_counts{};
};

} // namespace qorx::dict
