/*
 * Talks to one database over one connection, SQLite or PostgreSQL, picked when the object is
 * built; after that the calls that send statements branch on the engine. Statements are prepared
 * on first use and kept by their exact text, so repeats pay only for binding, stepping and
 * reading. A dump, a reload and a release belong together in that order, because on SQLite the
 * dumped rows own memory that the reload still reads. Failures surface as std::runtime_error,
 * except in the row count, which answers -1.
 */
#pragma once

// The floor of a benchmark: statements sent through the engine's own client library (the sqlite3
// C API, libpq) in the same program, each prepared once, every value bound as text and every
// column of every row read as text. What a gateway adds on top of this is its own cost.

#include "db/Database.h"

#include <QByteArray>
#include <QString>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <sys/resource.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qorx::bench {

// Peak resident memory of the process so far, in MB.
inline double peakMegabytes()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes, so 204800 becomes 200.0. The figure is a high-water
    // mark and doesn't fall when memory is freed.
    return usage.ru_maxrss / 1024.0;
}

class RawEngine
{
public:
    explicit RawEngine(const QString& connectionString)
    {
        const db::ConnectionInfo info = db::ConnectionInfo::parse(connectionString);
        m_engine = info.engine;
        if (m_engine == db::Engine::SQLite) {
            // Without SQLITE_OPEN_CREATE a missing database file is an error here, where a new
            // empty one would otherwise be made and measured.
            if (sqlite3_open_v2(info.dataSource.toUtf8().constData(), &m_lite, SQLITE_OPEN_READWRITE, nullptr) !=
                SQLITE_OK)
                throw std::runtime_error("sqlite3_open_v2 failed");
            // A locked database is retried for up to 30 seconds before a statement fails with
            // SQLITE_BUSY.
            sqlite3_busy_timeout(m_lite, 30000);
            return;
        }
        // These arrays must stay named locals: the pointer list below points into their bytes, and
        // libpq reads them during the connect call.
        const QByteArray host = info.host().toUtf8(), port = QByteArray::number(info.port()),
                         name = info.initialCatalog.toUtf8(), user = info.userId.toUtf8(),
                         password = info.password.toUtf8();
        // Keys and values are matched by position, and the null at the end of the keys tells libpq
        // where to stop. A new option has to go into both lists at the same place.
        const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char* values[] = {host.constData(), port.constData(), name.constData(), user.constData(),
                                password.constData(), nullptr};
        // The 0 turns off expansion of dbname, so a database name is taken literally even if it
        // looks like a connection string.
        m_pg = PQconnectdbParams(keys, values, 0);
        if (PQstatus(m_pg) != CONNECTION_OK)
            throw std::runtime_error(std::string("PQconnectdbParams: ") + PQerrorMessage(m_pg));
    }

    ~RawEngine()
    {
        // Statements go before their connection, since sqlite3_close_v2 keeps a connection alive
        // while statements on it remain. An entry left null by a failed prepare is harmless to
        // finalize.
        for (auto& [sql, s] : m_lites)
            sqlite3_finalize(s);
        if (m_lite)
            sqlite3_close_v2(m_lite);
        if (m_pg)
            PQfinish(m_pg);
    }

    // The destructor closes the handles, so a copy would close the same ones twice.
    RawEngine(const RawEngine&) = delete;
    RawEngine& operator=(const RawEngine&) = delete;

    db::Engine engine() const { return m_engine; }
    // The sum of the bytes passThrough read.
    quint64 touched() const { return m_touched; }

    // Runs `sql` ("?" marks) with text values (an empty QByteArray that isNull() is NULL); returns
    // the number of values read. With `out`, every value read is appended to it.
    qint64 run(const std::string& sql, const std::vector<QByteArray>& params = {}, std::string* out = nullptr)
    {
        // NULLs are not counted. A row holding 1, 'ab' and NULL adds 2 to the result on both
        // engines.
        return m_engine == db::Engine::SQLite ? runLite(sql, params, out) : runPg(sql, params, out);
    }

    // Runs `sql` as `run` does, reading its rows as a pass-through would: on PostgreSQL one
    // COPY (sql) TO STDOUT, its values written into the query as literals quoted by libpq, each
    // line looked at once where libpq hands it over and let go; on SQLite each value's bytes
    // looked at once where the statement holds them. Nothing is copied or kept. Returns the bytes
    // read.
    qint64 passThrough(const std::string& sql, const std::vector<QByteArray>& params = {})
    {
        // The byte counts of the two engines differ for the same row, because COPY text carries
        // separators and newlines. A row of 1 and 'ab' is 3 bytes on SQLite, but 5 on PostgreSQL:
        // the three, a tab and a line end.
        return m_engine == db::Engine::SQLite ? passLite(sql, params) : passPg(sql, params);
    }

    // Statements without values, sent as they are (BEGIN, COMMIT).
    void plain(const char* sql, ExecStatusType expected = PGRES_COMMAND_OK)
    {
        // `expected` matters only on PostgreSQL, where starting a COPY answers PGRES_COPY_OUT or
        // PGRES_COPY_IN. After such a start the caller must move the data through before sending
        // other statements.
        if (m_engine == db::Engine::SQLite) {
            if (sqlite3_exec(m_lite, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
                throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(m_lite));
            return;
        }
        PGresult* r = PQexec(m_pg, sql);
        const bool ok = PQresultStatus(r) == expected;
        // The result can be cleared before the message is built, as PQerrorMessage reads from the
        // connection.
        PQclear(r);
        if (!ok)
            throw std::runtime_error(std::string(sql) + ": " + PQerrorMessage(m_pg));
    }

    // IMMEDIATE takes SQLite's write lock at once, so any wait for another writer happens here and
    // not at the first insert.
    void beginWrite() { plain(m_engine == db::Engine::SQLite ? "BEGIN IMMEDIATE" : "BEGIN"); }

    // Every row of a table, to reload elsewhere: COPY text on PostgreSQL, the values on SQLite.
    struct TableRows
    {
        std::string table;
        qint64 rows = 0;
        int columns = 0;
        QByteArray copyText;
        // Filled on SQLite only, row after row: with 3 columns, row 1 column 2 sits at 1 * 3 + 2 =
        // 5. The struct has no destructor that frees these, so they live until release() is
        // called, and a copy of the struct shares the same pointers.
        std::vector<sqlite3_value*> values; // rows x columns
    };

    TableRows dump(const std::string& table)
    {
        TableRows t;
        t.table = table;
        if (m_engine == db::Engine::PostgreSQL) {
            plain(("COPY " + table + " TO STDOUT").c_str(), PGRES_COPY_OUT);
            char* buffer = nullptr;
            int n;
            // Each positive return is the length of one row, which is why counting calls counts
            // rows. The buffer is allocated by libpq for each row and has to be freed each time.
            while ((n = PQgetCopyData(m_pg, &buffer, 0)) > 0) {
                t.copyText.append(buffer, n);
                ++t.rows;
                PQfreemem(buffer);
            }
            PGresult* r = PQgetResult(m_pg);
            PQclear(r);
            return t;
        }
        sqlite3_stmt* s = nullptr;
        const std::string sql = "select * from " + table;
        if (sqlite3_prepare_v2(m_lite, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_lite));
        t.columns = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            // A column value is valid only until the next step, so it is duplicated. The duplicate
            // keeps its SQLite type, and an integer or blob is reloaded as what it was.
            for (int c = 0; c < t.columns; ++c)
                t.values.push_back(sqlite3_value_dup(sqlite3_column_value(s, c)));
            ++t.rows;
        }
        sqlite3_finalize(s);
        return t;
    }

    static void release(TableRows& t)
    {
        for (sqlite3_value* v : t.values)
            sqlite3_value_free(v);
        // Clearing makes a second release do nothing. The row and column counts stay, so released
        // SQLite rows must not be passed to reload().
        t.values.clear();
    }

    // Loads dumped rows as a reload of a dump does: COPY on PostgreSQL, one prepared insert per
    // table on SQLite; the caller brackets it in a transaction.
    void reload(const TableRows& t)
    {
        if (m_engine == db::Engine::PostgreSQL) {
            plain(("COPY " + t.table + " FROM STDIN").c_str(), PGRES_COPY_IN);
            // The whole dump goes over as one block; the null in PQputCopyEnd ends the COPY
            // normally instead of aborting it.
            if (PQputCopyData(m_pg, t.copyText.constData(), int(t.copyText.size())) != 1 ||
                PQputCopyEnd(m_pg, nullptr) != 1)
                throw std::runtime_error(std::string("COPY: ") + PQerrorMessage(m_pg));
            // The server's verdict on the rows, such as a duplicate key, arrives only in this
            // result after the end of the data.
            PGresult* r = PQgetResult(m_pg);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok)
                throw std::runtime_error(std::string("COPY: ") + PQerrorMessage(m_pg));
            return;
        }
        std::string sql = "insert into " + t.table + " values (";
        // One mark per column: 3 columns give "values (?, ?, ?)". The values go in by position, so
        // the target table needs the same columns in the same order.
        for (int c = 0; c < t.columns; ++c)
            sql += c ? ", ?" : "?";
        sql += ")";
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_lite, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_lite));
        for (qint64 r = 0; r < t.rows; ++r) {
            // Parameters are numbered from 1 while columns count from 0.
            for (int c = 0; c < t.columns; ++c)
                sqlite3_bind_value(s, c + 1, t.values[size_t(r * t.columns + c)]);
            if (sqlite3_step(s) != SQLITE_DONE) {
                // The message is copied first, because finalizing may change what the connection
                // reports.
                const std::string e = sqlite3_errmsg(m_lite);
                sqlite3_finalize(s);
                throw std::runtime_error(sql + ": " + e);
            }
            // A stepped statement must be reset before new values can be bound for the next row.
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }

    // A count of rows, or -1 when the table does not exist.
    qint64 count(const std::string& table)
    {
        try {
            if (m_engine == db::Engine::SQLite) {
                sqlite3_stmt* s = nullptr;
                const std::string sql = "select count(*) from " + table;
                // Preparing already fails when the table is missing, so nothing is stepped.
                if (sqlite3_prepare_v2(m_lite, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
                    return -1;
                qint64 n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
                sqlite3_finalize(s);
                return n;
            }
            // On PostgreSQL a missing table also aborts a transaction that is open at the time, so
            // the -1 is not free of effects there.
            PGresult* r = PQexec(m_pg, ("select count(*) from " + table).c_str());
            qint64 n = PQresultStatus(r) == PGRES_TUPLES_OK ? std::atoll(PQgetvalue(r, 0, 0)) : -1;
            PQclear(r);
            return n;
        } catch (...) {
            return -1;
        }
    }

private:
    qint64 runLite(const std::string& sql, const std::vector<QByteArray>& params, std::string* out)
    {
        // The reference is to the map's own slot: an unknown text creates a null entry, and the
        // prepare fills it in place. If the prepare fails the slot stays null and the next call
        // tries again.
        sqlite3_stmt*& s = m_lites[sql];
        if (!s && sqlite3_prepare_v2(m_lite, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_lite));
        // Bindings survive a reset, so callers should give a value for every mark; one left out
        // keeps what an earlier run bound.
        for (size_t i = 0; i < params.size(); ++i) {
            if (params[i].isNull())
                sqlite3_bind_null(s, int(i + 1));
            else
                sqlite3_bind_text(s, int(i + 1), params[i].constData(), int(params[i].size()), SQLITE_TRANSIENT);
        }
        qint64 read = 0;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const int n = sqlite3_column_count(s);
            for (int c = 0; c < n; ++c)
                if (const unsigned char* v = sqlite3_column_text(s, c)) {
                    ++read;
                    if (out)
                        out->append(reinterpret_cast<const char*>(v), size_t(sqlite3_column_bytes(s, c)));
                }
        }
        // The reset comes before the error check, so a failed statement also lets go of its locks
        // and can be run again from the cache.
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_lite));
        return read;
    }

    qint64 runPg(const std::string& sql, const std::vector<QByteArray>& params, std::string* out)
    {
        auto it = m_pgNames.find(sql);
        if (it == m_pgNames.end()) {
            std::string numbered;
            int mark = 0;
            for (char ch : sql) {
                // SQLite's marks become PostgreSQL's numbered ones: "a = ? and b = ?" turns into
                // "a = $1 and b = $2". Every question mark is replaced wherever it stands, so the
                // text may use it only for a value.
                if (ch == '?') {
                    numbered += '$';
                    numbered += std::to_string(++mark);
                } else {
                    numbered += ch;
                }
            }
            // Names run floor0, floor1 and so on. They stay unique because entries are never
            // removed and one is added only after its prepare succeeds.
            const std::string name = "floor" + std::to_string(m_pgNames.size());
            PGresult* r = PQprepare(m_pg, name.c_str(), numbered.c_str(), 0, nullptr);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok)
                throw std::runtime_error(sql + ": " + PQerrorMessage(m_pg));
            it = m_pgNames.emplace(sql, name).first;
        }
        std::vector<const char*> values;
        // A null pointer means NULL to libpq, while an empty value is an empty string. No lengths
        // are passed, so each value is read up to its terminating zero.
        for (const QByteArray& p : params)
            values.push_back(p.isNull() ? nullptr : p.constData());
        PGresult* r = PQexecPrepared(m_pg, it->second.c_str(), int(values.size()), values.data(), nullptr,
                                     nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        qint64 read = 0;
        if (status == PGRES_TUPLES_OK) {
            for (int row = 0; row < PQntuples(r); ++row)
                for (int c = 0; c < PQnfields(r); ++c)
                    if (!PQgetisnull(r, row, c) && PQgetvalue(r, row, c)) {
                        ++read;
                        if (out)
                            out->append(PQgetvalue(r, row, c), size_t(PQgetlength(r, row, c)));
                    }
        }
        PQclear(r);
        // Statements that give no rows end in PGRES_COMMAND_OK and return 0.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            throw std::runtime_error(sql + ": " + PQerrorMessage(m_pg));
        return read;
    }

    // Each byte read goes into this sum, so that the looking at it is not left out.
    void touch(const char* bytes, size_t n)
    {
        // The sum is kept in a local and stored once at the end. Bytes are added as unsigned, so
        // 0xE9 adds 233, and an overflow simply wraps.
        quint64 sum = m_touched;
        for (size_t i = 0; i < n; ++i)
            sum += static_cast<unsigned char>(bytes[i]);
        m_touched = sum;
    }

    qint64 passLite(const std::string& sql, const std::vector<QByteArray>& params)
    {
        // The cache is shared with runLite, so a text already run there is not prepared again
        // here.
        sqlite3_stmt*& s = m_lites[sql];
        if (!s && sqlite3_prepare_v2(m_lite, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_lite));
        for (size_t i = 0; i < params.size(); ++i) {
            if (params[i].isNull())
                sqlite3_bind_null(s, int(i + 1));
            else
                sqlite3_bind_text(s, int(i + 1), params[i].constData(), int(params[i].size()), SQLITE_TRANSIENT);
        }
        qint64 read = 0;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const int n = sqlite3_column_count(s);
            for (int c = 0; c < n; ++c)
                if (const void* v = sqlite3_column_blob(s, c)) {
                    const size_t bytes = size_t(sqlite3_column_bytes(s, c));
                    touch(static_cast<const char*>(v), bytes);
                    read += qint64(bytes);
                }
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_lite));
        return read;
    }

    qint64 passPg(const std::string& sql, const std::vector<QByteArray>& params)
    {
        // COPY takes no parameters, so the values are written into the text, which is sent and
        // parsed anew on each call. With the value 7, "select a from t where id = ?" becomes "COPY
        // (select a from t where id = '7') TO STDOUT".
        std::string text = "COPY (";
        size_t mark = 0;
        for (char ch : sql) {
            if (ch != '?') {
                text += ch;
                continue;
            }
            // Thrown before anything is sent, so the connection remains ready for other
            // statements. Surplus values are ignored.
            if (mark >= params.size())
                throw std::runtime_error(sql + ": fewer values than marks");
            const QByteArray& value = params[mark++];
            if (value.isNull()) {
                text += "NULL";
                continue;
            }
            // libpq adds the surrounding quotes itself and allocates the string, which must go
            // back through PQfreemem.
            char* quoted = PQescapeLiteral(m_pg, value.constData(), size_t(value.size()));
            if (!quoted)
                throw std::runtime_error(std::string("PQescapeLiteral: ") + PQerrorMessage(m_pg));
            text += quoted;
            PQfreemem(quoted);
        }
        text += ") TO STDOUT";
        plain(text.c_str(), PGRES_COPY_OUT);
        qint64 read = 0;
        char* line = nullptr;
        int n;
        while ((n = PQgetCopyData(m_pg, &line, 0)) > 0) {
            touch(line, size_t(n));
            read += n;
            PQfreemem(line);
        }
        PGresult* r = PQgetResult(m_pg);
        // Both tests are needed: -1 only says that the rows have ended, and an error the server
        // met midway shows up in the result's status.
        const bool ok = n == -1 && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        // Results are read until null, which leaves the connection idle for the next command even
        // after a failure.
        while ((r = PQgetResult(m_pg)))
            PQclear(r);
        if (!ok)
            throw std::runtime_error(sql + ": " + PQerrorMessage(m_pg));
        return read;
    }

    db::Engine m_engine;
    sqlite3* m_lite = nullptr;
    std::map<std::string, sqlite3_stmt*> m_lites;
    PGconn* m_pg = nullptr;
    // Maps the text with its "?" marks, not the numbered form, to the name of the statement
    // prepared on the server.
    std::map<std::string, std::string> m_pgNames;
    quint64 m_touched = 0;
};

} // namespace qorx::bench
