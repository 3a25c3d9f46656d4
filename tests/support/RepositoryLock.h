#pragma once

// Another program that holds the repository locked, as a second session of the test's repository:
// on SQLite the write lock (BEGIN IMMEDIATE), on PostgreSQL every table the desktop programs
// write, locked against writers while others may still read. release() ends the lock.

#include "db/Database.h"

#include <QString>

#include <memory>

namespace qorx::test {

class RepositoryLock
{
public:
    // Writes: another program's writes wait, reads go on. Reads: on PostgreSQL, reads of those
    // tables wait too (a program that changes their layout); on SQLite as Writes.
    enum class Against { Writes, Reads };

    explicit RepositoryLock(const QString& repo, Against against = Against::Writes)
    {
        const db::ConnectionInfo info = db::ConnectionInfo::parse(repo);
        // A session of its own, never one kept for reuse by the program under test.
        m_holder = db::Connection::open(
            info.engine == db::Engine::PostgreSQL ? repo + QStringLiteral(";Pooling=false") : repo);
        if (info.engine == db::Engine::SQLite) {
            m_holder->beginWrite();
            return;
        }
        m_holder->begin();
        m_holder->exec(
            QStringLiteral("LOCK TABLE zqmap110, zqmap120, zqmap125, zqmap130, zqmap135, zqmap140, zqmap145, "
                           "zqmap160, zqmap165, zqmap170, zqmap175, zqlib100, zqlib105 IN ") +
            (against == Against::Reads ? QStringLiteral("ACCESS EXCLUSIVE MODE") : QStringLiteral("EXCLUSIVE MODE")));
    }
    void release() { m_holder.reset(); }
    // The server process of the holding session (PostgreSQL), which a busy repository names; 0 on
    // SQLite, which names none.
    qint64 process() const
    {
        return m_holder->engine() == db::Engine::PostgreSQL
                   ? m_holder->scalar(QStringLiteral("select pg_backend_pid()")).toLongLong()
                   : 0;
    }

private:
    std::shared_ptr<db::Connection> m_holder;
};

} // namespace qorx::test
