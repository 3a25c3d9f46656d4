/*
 * Gives each test a database of its own on SQLite or PostgreSQL and removes it afterwards. On
 * PostgreSQL the constructor opens an admin session and, when tables are wanted, makes sure a
 * ready template exists and copies it; on SQLite it creates a file and fills it directly. The
 * fixture builds the repository in SetUp and destroys it in TearDown, and connection() hands out
 * one shared session in between. PostgreSQL will not rename or copy a database that others are
 * connected to, which explains the order of several steps.
 */
#include "TestRepository.h"

#include "QorxError.h"
#include "RepositorySchema.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QRandomGenerator>

namespace qorx::test {

namespace {

QAtomicInteger<int> g_counter;

// A database that already holds the repository tables; fresh test databases are copies of it,
// which is much faster than creating every table again. Its name carries a hash of the layout,
// so a changed layout gets a new template.
QString templateName()
{
    QStringList ddl;
    for (const schema::Table& t : schema::tables())
        ddl << schema::createStatements(db::Engine::PostgreSQL, t);
    ddl << schema::procedureStatements(db::Engine::PostgreSQL);
    // Masked to 32 bits and padded to eight hex digits, so a hash of 0x1a2b gives
    // qorx_tpl_00001a2b.
    return QStringLiteral("qorx_tpl_%1").arg(qHash(ddl.join(QLatin1Char('\n'))) & 0xffffffffu, 8, 16, QLatin1Char('0'));
}

QString uniqueName(const char* prefix)
{
    // The process id separates test programs running side by side, the counter separates calls
    // within one program, and the random part covers a process id that comes up again.
    return QStringLiteral("%1_%2_%3_%4")
        .arg(QLatin1String(prefix))
        .arg(QCoreApplication::applicationPid())
        .arg(++g_counter)
        .arg(QRandomGenerator::global()->generate() % 1000000);
}

void ensureTemplate(db::Connection& admin, const db::ConnectionInfo& server, const QString& name)
{
    // This check is no lock: two processes may both find nothing and build, and the rename below
    // settles which copy stays.
    if (admin.scalar(QStringLiteral("select count(*) from pg_database where datname = ?"), {name}).toLongLong() > 0)
        return;
    // Built under a throwaway name, so the final name never belongs to a half-filled database.
    const QString building = uniqueName("qorx_tplb");
    admin.exec(QStringLiteral("CREATE DATABASE %1").arg(building));
    {
        db::ConnectionInfo info = server;
        info.initialCatalog = building;
        auto c = db::Connection::open(info);
        schema::initRepository(*c, false);
    }
    // The builder's session would otherwise stay connected and block the rename.
    db::releaseIdleConnections();
    try {
        admin.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name));
    } catch (const QorxError&) {
        // Another test process finished the same template first.
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(building));
    }
}

} // namespace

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
        // Our own identifiers: letters, digits and '_' only.
        m_databaseName = uniqueName("qorx_t");
        {
            auto admin = db::Connection::open(info);
            if (initialise) {
                const QString tpl = templateName();
                // PostgreSQL refuses to copy a template that other sessions are using.
                db::releaseIdleConnections();
                ensureTemplate(*admin, info, tpl);
                admin->exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_databaseName, tpl));
            } else {
                admin->exec(QStringLiteral("CREATE DATABASE %1").arg(m_databaseName));
            }
        }
        info.initialCatalog = m_databaseName;
        m_connectionString = info.toString();
        // No session to the new database is opened here; connection() does that on first use.
        return;
    }
    m_connection = db::Connection::open(m_connectionString, db::OpenMode::CreateIfMissing);
    if (initialise)
        schema::initRepository(connection(), false);
}

TestRepository::~TestRepository()
{
    // The shared session has to end before the DROP; FORCE then ends those that other components
    // still hold.
    m_connection.reset();
    if (m_engine == db::Engine::PostgreSQL && !m_databaseName.isEmpty()) {
        try {
            auto admin = db::Connection::open(postgresAdminString());
            admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_databaseName));
        } catch (const QorxError& e) {
            // An exception must not leave a destructor, so the failure is recorded against the
            // test instead.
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
        // Called from SetUp rather than a constructor, so that a derived fixture's override of
        // initialiseRepository() takes effect.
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
