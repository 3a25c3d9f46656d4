#pragma once

// The frame of a benchmark over the test repositories: its runs on SQLite and, when QORX_TEST_PG
// names a server, on PostgreSQL, and a failure reported on standard error.

#include "QorxError.h"
#include "TestRepository.h"
#include "db/Database.h"

#include <cstdio>
#include <exception>
#include <functional>

namespace qorx::bench {

// Calls `run` with SQLite, then with PostgreSQL when the suite's server is set (else says so).
inline void forEachEngine(const std::function<void(db::Engine, const char* name)>& run)
{
    run(db::Engine::SQLite, "SQLite");
    if (test::TestRepository::postgresAvailable())
        run(db::Engine::PostgreSQL, "PostgreSQL");
    else
        std::printf("PostgreSQL skipped: QORX_TEST_PG is not set\n");
}

// The exit code `body` returns, or 1 with the message of what it raised.
inline int exitCodeOf(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const QorxError& e) {
        std::fprintf(stderr, "bench: %s\n", e.description().toStdString().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
    }
    return 1;
}

} // namespace qorx::bench
