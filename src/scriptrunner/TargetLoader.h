#pragma once

#include "HostObject.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace qorx {
class ProgressMeter;
}

namespace qorx::db {
class Connection;
}

namespace qorx::script {

// The stand-in of the target loader behind the scripts' Obj<table>Tarvo objects: one connection
// to the target database for all tables. Records go into an open transaction; a commit makes
// them final. What is pending when the run ends is committed when the run ended without error
// and rolled back otherwise.
class TargetDatabase
{
public:
    explicit TargetDatabase(std::shared_ptr<db::Connection> connection);
    ~TargetDatabase();

    // Opens the target of a run; a missing SQLite file or a failed connection is reported as the
    // target's, never as a repository's. Throws QorxError.
    static std::unique_ptr<TargetDatabase> open(const QString& connection);
    // Throws QorxError naming the table when the target has no table of that name, so that a run
    // stops before its first record instead of refusing every one.
    void requireTable(const QString& table) { columnCount(table); }
    // What the target database is (databaseIdentity); throws QorxError.
    QString identity();

    // Inserts the values into `table` by position; 0 on success, else the error number (the
    // description is kept in lastError()). Throws QorxError only when a refused record could not
    // be taken back out of the open transaction.
    long addRecord(const QString& table, const QStringList& values);
    // Commits what is pending; throws QorxError when the commit fails.
    void commit();
    void rollback();

    qint64 added(const QString& table) const { return m_added.value(table.toLower()); }
    qint64 rejected(const QString& table) const { return m_rejected.value(table.toLower()); }
    const QString& lastError() const { return m_lastError; }

private:
    int columnCount(const QString& table);

    std::shared_ptr<db::Connection> m_db;
    QHash<QString, int> m_columns;
    QHash<QString, qint64> m_added;
    QHash<QString, qint64> m_rejected;
    QHash<QString, qint64> m_pending;
    QString m_lastError;
};

// Obj<table>Tarvo: AddRecord(record, separator code) and ExecDbCmd(1). Without a target database
// there is nothing to commit; AddRecord then is refused before the run.
class TarvoObject : public NativeObject<TarvoObject>
{
public:
    // `meter` counts the records the target took.
    TarvoObject(QString table, TargetDatabase* target, ProgressMeter* meter = nullptr);
    static const std::vector<Member>& members();
    QString typeName() const override { return QStringLiteral("Tarvo"); }

private:
    QString m_table;
    TargetDatabase* m_target;
    ProgressMeter* m_meter;
};

} // namespace qorx::script
