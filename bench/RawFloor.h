#pragma once

// The floor of a generator benchmark: the same statements sent straight through the engine's own
// client library (the sqlite3 C API, libpq), each prepared once and run with text values, every
// value of every row read; plus writing files of given sizes. And the peak memory of a stretch of
// work, read from the kernel.

#include "QorxError.h"
#include "db/Database.h"

#include <QFile>
#include <QString>

#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qorx::bench {

class RawClient
{
public:
    explicit RawClient(const QString& connectionString)
    {
        const db::ConnectionInfo info = db::ConnectionInfo::parse(connectionString);
        m_engine = info.engine;
        if (m_engine == db::Engine::SQLite) {
            if (sqlite3_open_v2(info.dataSource.toUtf8().constData(), &m_lite, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
                throw std::runtime_error("sqlite3_open_v2 failed");
            return;
        }
        const std::string conninfo = "host='" + info.host().toStdString() + "' port='" + std::to_string(info.port()) +
                                     "' dbname='" + info.initialCatalog.toStdString() + "' user='" +
                                     info.userId.toStdString() + "' password='" + info.password.toStdString() + "'";
        m_pg = PQconnectdb(conninfo.c_str());
        if (PQstatus(m_pg) != CONNECTION_OK)
            throw std::runtime_error(std::string("PQconnectdb failed: ") + PQerrorMessage(m_pg));
    }
    ~RawClient()
    {
        for (auto& [name, stmt] : m_statements)
            sqlite3_finalize(stmt);
        if (m_lite)
            sqlite3_close(m_lite);
        if (m_pg)
            PQfinish(m_pg);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    db::Engine engine() const { return m_engine; }

    // `sql` with "?" marks, as the gateway takes it.
    void prepare(const std::string& name, const QString& sql)
    {
        if (m_engine == db::Engine::SQLite) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(m_lite, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
                throw std::runtime_error(std::string("prepare failed: ") + sqlite3_errmsg(m_lite));
            m_statements[name] = stmt;
            return;
        }
        QString numbered;
        int n = 0;
        for (const QChar c : sql)
            numbered += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
        PGresult* r = PQprepare(m_pg, name.c_str(), numbered.toUtf8().constData(), 0, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            throw std::runtime_error(std::string("PQprepare failed: ") + PQerrorMessage(m_pg));
    }

    // Runs a prepared statement; every value of every row is appended to `out`, rows are counted.
    qint64 run(const std::string& name, const std::vector<std::string>& params, std::string& out)
    {
        qint64 rows = 0;
        if (m_engine == db::Engine::SQLite) {
            sqlite3_stmt* stmt = m_statements.at(name);
            sqlite3_reset(stmt);
            for (size_t i = 0; i < params.size(); ++i)
                sqlite3_bind_text(stmt, int(i + 1), params[i].data(), int(params[i].size()), SQLITE_STATIC);
            const int columns = sqlite3_column_count(stmt);
            int rc = 0;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                ++rows;
                for (int c = 0; c < columns; ++c) {
                    const unsigned char* v = sqlite3_column_text(stmt, c);
                    if (v)
                        out.append(reinterpret_cast<const char*>(v), size_t(sqlite3_column_bytes(stmt, c)));
                }
            }
            if (rc != SQLITE_DONE)
                throw std::runtime_error(std::string("step failed: ") + sqlite3_errmsg(m_lite));
            return rows;
        }
        std::vector<const char*> values;
        for (const std::string& p : params)
            values.push_back(p.c_str());
        PGresult* r = PQexecPrepared(m_pg, name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            PQclear(r);
            throw std::runtime_error(std::string("PQexecPrepared failed: ") + PQerrorMessage(m_pg));
        }
        rows = PQntuples(r);
        const int columns = PQnfields(r);
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < columns; ++c)
                out.append(PQgetvalue(r, row, c), size_t(PQgetlength(r, row, c)));
        PQclear(r);
        return rows;
    }

private:
    db::Engine m_engine = db::Engine::SQLite;
    sqlite3* m_lite = nullptr;
    PGconn* m_pg = nullptr;
    std::map<std::string, sqlite3_stmt*> m_statements;
};

// Writes a file of `bytes` bytes, taken from `content` (repeated as needed).
inline void writeBytes(const QString& path, const std::string& content, qint64 bytes)
{
    std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path.toStdString());
    const std::string filler = content.empty() ? std::string(1024, 'x') : content;
    qint64 left = bytes;
    while (left > 0) {
        const size_t n = size_t(std::min<qint64>(left, qint64(filler.size())));
        std::fwrite(filler.data(), 1, n, f);
        left -= qint64(n);
    }
    std::fclose(f);
}

// Peak resident memory of the process from the last reset, in KB.
inline void resetPeakMemory()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

inline long peakMemoryKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace qorx::bench
