#include "TestRepository.h"

#include "QorxError.h"
#include "RepositorySchema.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QRandomGenerator>

namespace qorx::test {

namespace {
QAtomicInteger<int> g_counter;
}

bool TestRepository::postgresAvailable()
{
    return !postgresAdminString().isEmpty();
}

QString TestRepository::postgresAdminString()
{
    return qEnvironmentVariable("QORX_TEST_PG").trimmed();
}

TestRepository::TestRepository(db::Engine engine, bool initialise) : m_engine(engine)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder for the test repository");
    if (engine == db::Engine::SQLite) {
        m_connectionString = QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("repo.db"));
    } else {
        if (!postgresAvailable())
            throw std::runtime_error("QORX_TEST_PG is not set");
        db::ConnectionInfo info = db::ConnectionInfo::parse(postgresAdminString());
        // Our own identifier: letters, digits and '_' only.
        m_databaseName = QStringLiteral("qorx_t_%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(++g_counter)
                             .arg(QRandomGenerator::global()->generate() % 1000000);
        {
            auto admin = db::Connection::open(info);
            admin->exec(QStringLiteral("CREATE DATABASE %1").arg(m_databaseName));
        }
        info.initialCatalog = m_databaseName;
        m_connectionString = info.toString();
    }
    if (initialise)
        schema::initRepository(connection(), false);
}

TestRepository::~TestRepository()
{
    m_connection.reset();
    if (m_engine == db::Engine::PostgreSQL && !m_databaseName.isEmpty()) {
        try {
            auto admin = db::Connection::open(postgresAdminString());
            admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_databaseName));
        } catch (const QorxError& e) {
            ADD_FAILURE() << "could not drop the test database: " << e.description().toStdString();
        }
    }
}

db::Connection& TestRepository::connection()
{
    if (!m_connection)
        m_connection = db::Connection::open(m_connectionString);
    return *m_connection;
}

void RepositoryTest::SetUp()
{
    if (GetParam() == db::Engine::PostgreSQL && !TestRepository::postgresAvailable())
        GTEST_SKIP() << "QORX_TEST_PG is not set";
    try {
        m_repo = std::make_unique<TestRepository>(GetParam(), initialiseRepository());
    } catch (const QorxError& e) {
        FAIL() << "cannot create the test repository: " << e.description().toStdString();
    }
}

void RepositoryTest::TearDown()
{
    m_repo.reset();
}

std::string engineName(const ::testing::TestParamInfo<db::Engine>& info)
{
    return info.param == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace qorx::test
