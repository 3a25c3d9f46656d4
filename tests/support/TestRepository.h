#pragma once

// A fresh repository for one test: an SQLite file in a temporary folder, or, when QORX_TEST_PG
// holds a connection string, a new PostgreSQL database on that server, dropped afterwards.
// RepositoryTest runs a test on both engines (PostgreSQL skipped when QORX_TEST_PG is unset):
//
//   class MyTest : public qorx::test::RepositoryTest {};
//   TEST_P(MyTest, Something) { auto& c = connection(); ... repoString() ... }
//   QORX_INSTANTIATE_REPOSITORY_TEST(MyTest);

#include "db/Database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace qorx::db {
// Names the engine in test output.
inline void PrintTo(Engine e, std::ostream* os)
{
    *os << (e == Engine::SQLite ? "SQLite" : "PostgreSQL");
}
} // namespace qorx::db

namespace qorx::test {

class TestRepository
{
public:
    // Creates the database; with `initialise` the repository tables too.
    explicit TestRepository(db::Engine engine = db::Engine::SQLite, bool initialise = true);
    ~TestRepository();
    TestRepository(const TestRepository&) = delete;
    TestRepository& operator=(const TestRepository&) = delete;

    db::Engine engine() const { return m_engine; }
    // The connection string of the repository (with the password, for components under test).
    QString connectionString() const { return m_connectionString; }
    // One connection that the test may share; opened on first use.
    db::Connection& connection();
    // A temporary folder that lives as long as the repository (files for bulk loads ...).
    QString folder() const { return m_dir.path(); }

    // True when QORX_TEST_PG is set.
    static bool postgresAvailable();
    // QORX_TEST_PG, the server's maintenance connection.
    static QString postgresAdminString();

private:
    db::Engine m_engine;
    QTemporaryDir m_dir;
    QString m_connectionString;
    QString m_databaseName; // PostgreSQL only
    std::shared_ptr<db::Connection> m_connection;
};

class RepositoryTest : public ::testing::TestWithParam<db::Engine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    TestRepository& repo() { return *m_repo; }
    db::Connection& connection() { return m_repo->connection(); }
    QString repoString() const { return m_repo->connectionString(); }
    db::Engine engine() const { return GetParam(); }
    // Override to get an empty database without the repository tables.
    virtual bool initialiseRepository() const { return true; }

private:
    std::unique_ptr<TestRepository> m_repo;
};

std::string engineName(const ::testing::TestParamInfo<db::Engine>& info);

} // namespace qorx::test

#define QORX_INSTANTIATE_REPOSITORY_TEST(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                                      \
                             ::testing::Values(qorx::db::Engine::SQLite, qorx::db::Engine::PostgreSQL),             \
                             qorx::test::engineName)
