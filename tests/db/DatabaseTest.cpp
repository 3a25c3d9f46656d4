#include "QorxError.h"
#include "QtPrinters.h"
#include "TestRepository.h"
#include "db/Database.h"
#include "db/StoredProcedure.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

#include <cstdio>
#include <functional>
#include <optional>

#include <QFileInfo>
#include <QTemporaryDir>

using qorx::QorxError;
using qorx::db::Connection;
using qorx::db::Engine;
using qorx::db::Transaction;

namespace {

class DatabaseTest : public qorx::test::RepositoryTest {};

const QString kInsertProfile = QStringLiteral(
    "insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, dsca, deph, ownr) values (?, ?, ?, ?, ?, ?, ?, ?, ?)");

TEST_P(DatabaseTest, ValuesRoundTripWithTheirTypes)
{
    Connection& c = connection();
    const QByteArray owner("\x00\x01\xff o", 5);
    const QString text = QStringLiteral("it's \"quoted\"; -- not a comment\r\nline two \u00e9");
    EXPECT_EQ(c.exec(kInsertProfile, {7, "S1", "T1", "0100", "01", "CUST", text, 3, owner}), 1);

    auto rows = c.query(QStringLiteral("select mprf, dsca, deph, ownr, verf from zqmap100 where mprf = ?"), {7});
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(rows.value(0).toLongLong(), 7);
    EXPECT_EQ(rows.value(QStringLiteral("DSCA")).toString(), text); // by name, any case
    EXPECT_EQ(rows.value(QStringLiteral("deph")).toLongLong(), 3);
    EXPECT_EQ(rows.value(3).toByteArray(), owner);
    EXPECT_TRUE(rows.isNull(QStringLiteral("verf")));
    EXPECT_EQ(rows.columnCount(), 5);
    EXPECT_EQ(rows.columnName(1).toLower(), QStringLiteral("dsca"));
    EXPECT_FALSE(rows.next());
}

TEST_P(DatabaseTest, ScalarGivesInvalidWithoutRowAndTheFirstColumnOtherwise)
{
    Connection& c = connection();
    EXPECT_FALSE(c.scalar(QStringLiteral("select mprf from zqmap100 where mprf = ?"), {1}).isValid());
    c.exec(kInsertProfile, {1, "S", "T", "V", "R", "C", "d", 1, QVariant()});
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap100")).toLongLong(), 1);
}

TEST_P(DatabaseTest, UnknownColumnNameIsAnError)
{
    auto rows = connection().query(QStringLiteral("select 1 as one"));
    ASSERT_TRUE(rows.next());
    EXPECT_THROW(rows.value(QStringLiteral("two")), QorxError);
    EXPECT_THROW(rows.value(5), QorxError);
}

TEST_P(DatabaseTest, TransactionRollsBackUnlessCommitted)
{
    Connection& c = connection();
    {
        Transaction tx(c);
        c.exec(kInsertProfile, {1, "S", "T", "V", "R", "C", "d", 1, QVariant()});
        EXPECT_TRUE(c.inTransaction());
    }
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap100")).toLongLong(), 0);
    {
        Transaction tx(c);
        c.exec(kInsertProfile, {2, "S", "T", "V", "R", "C", "d", 1, QVariant()});
        tx.commit();
    }
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap100")).toLongLong(), 1);
}

TEST_P(DatabaseTest, FailedStatementCarriesTheEngineMessageButNoPassword)
{
    Connection& c = connection();
    try {
        c.exec(QStringLiteral("select * from zqnothere"));
        FAIL() << "no error";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), qorx::db::DatabaseError);
        EXPECT_TRUE(e.description().contains(QStringLiteral("zqnothere"))) << e.description().toStdString();
        const QString password = c.info().password;
        if (!password.isEmpty()) {
            EXPECT_FALSE(e.description().contains(password));
        }
    }
}

TEST_P(DatabaseTest, DuplicateKeyIsRefused)
{
    Connection& c = connection();
    c.exec(kInsertProfile, {1, "S", "T", "V", "R", "C", "d", 1, QVariant()});
    EXPECT_THROW(c.exec(kInsertProfile, {1, "S", "T", "V", "R", "C", "d", 1, QVariant()}), QorxError);
}

TEST_P(DatabaseTest, APreparedStatementRunsManyTimesEachThroughTheHook)
{
    Connection& c = connection();
    QStringList seen;
    c.setStatementHook([&](const QString& sql) { seen << sql; });
    qorx::db::Statement insert = c.prepare(kInsertProfile);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(insert.exec({n, "S", "T", "V", "R", QString::number(n), "d", 1, QVariant()}), 1);
    EXPECT_EQ(seen, (QStringList{kInsertProfile, kInsertProfile, kInsertProfile}));
    c.setStatementHook({});
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap100 where sapp = 'S'")).toInt(), 3);
    // A refused run names the statement and leaves the statement usable.
    try {
        insert.exec({1, "S", "T", "V", "R", "C", "d", 1, QVariant()});
        ADD_FAILURE() << "no error";
    } catch (const QorxError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("insert into zqmap100"))) << e.description().toStdString();
    }
    EXPECT_EQ(insert.exec({4, "S", "T", "V", "R", "C", "d", 1, QVariant()}), 1);
}

TEST_P(DatabaseTest, AStatementGivenUpInAFailedTransactionGoesQuietlyWithIt)
{
    Connection& c = connection();
    QStringList warnings;
    static QStringList* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { sink->append(message); });
    {
        Transaction tx(c);
        qorx::db::Statement insert = c.prepare(kInsertProfile);
        insert.exec({1, "S", "T", "V", "R", "C", "d", 1, QVariant()});
        EXPECT_THROW(insert.exec({1, "S", "T", "V", "R", "C", "d", 1, QVariant()}), QorxError);
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, QStringList());
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap100")).toInt(), 0);
}

TEST_P(DatabaseTest, TextOrderIsOrdinalAndComparisonExact)
{
    Connection& c = connection();
    for (const char* f : {"b", "B", "a", "_x", "Z", "a "})
        c.exec(QStringLiteral("insert into zqmap150 (func, defn) values (?, ?)"), {QString::fromLatin1(f), "d"});
    QStringList order;
    auto rows = c.query(QStringLiteral("select func from zqmap150 order by func"));
    while (rows.next())
        order << rows.value(0).toString();
    EXPECT_EQ(order, (QStringList{"B", "Z", "_x", "a", "a ", "b"}));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap150 where func = ?"), {"a"}).toLongLong(), 1);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap150 where func like ?"), {"A%"}).toLongLong(), 0);
}

TEST_P(DatabaseTest, RunNumberKeepsOneDecimalPlaceAndMatchesItsText)
{
    Connection& c = connection();
    for (const char* runn : {"1", "2.1", "12.3"})
        c.exec(QStringLiteral("insert into zqddc140 (runn, ctyp, cpac, cmod, flno) values (?, 'N', 'tc', 'mod', '001')"),
               {QString::fromLatin1(runn)});
    for (const char* runn : {"1", "2.1", "12.3"}) {
        SCOPED_TRACE(runn);
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqddc140 where runn = ?"), {QString::fromLatin1(runn)})
                      .toLongLong(),
                  1);
    }
    EXPECT_DOUBLE_EQ(c.scalar(QStringLiteral("select max(runn) from zqddc140")).toDouble(), 12.3);
    EXPECT_EQ(c.scalar(QStringLiteral("select runn from zqddc140 where runn > ? and runn < ?"), {2, 3}).toString(),
              QStringLiteral("2.1"));
}

TEST_P(DatabaseTest, UpdateMigCompSummaryNeedsTheRunHeader)
{
    Connection& c = connection();
    try {
        qorx::db::callUpdateMigCompSummary(c, 4, 1, 2.1);
        FAIL() << "no error for a missing run";
    } catch (const QorxError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("4"))) << e.description().toStdString();
    }
    c.exec(QStringLiteral("insert into zqmpc100 (mpcr, sprf, tprf, stat) values (?, ?, ?, ?)"), {4, 1, 2, "R"});
    EXPECT_NO_THROW(qorx::db::callUpdateMigCompSummary(c, 4, 1, 2.1));
    EXPECT_THROW(qorx::db::callProcedure(c, QStringLiteral("No_Such_Procedure"), {}), QorxError);
}

TEST_P(DatabaseTest, TableExistsAndColumnsIgnoreCase)
{
    Connection& c = connection();
    EXPECT_TRUE(c.tableExists(QStringLiteral("ZQLDC140")));
    EXPECT_FALSE(c.tableExists(QStringLiteral("zqnothere")));
    EXPECT_EQ(c.columns(QStringLiteral("ZQMPC110")),
              (QStringList{"mpcr", "ctyp", "cpac", "cmod", "flno", "actn"}));
    EXPECT_TRUE(c.columns(QStringLiteral("zqnothere")).isEmpty());
}

TEST_P(DatabaseTest, EachOpenIsItsOwnConnection)
{
    auto a = Connection::open(repoString());
    auto b = Connection::open(repoString());
    a->begin();
    a->exec(kInsertProfile, {1, "S", "T", "V", "R", "C", "d", 1, QVariant()});
    a->commit();
    EXPECT_EQ(b->scalar(QStringLiteral("select count(*) from zqmap100")).toLongLong(), 1);
}

// A connection that is closed with its transaction open must not hand that transaction, or its
// rows, to the next open of the same repository (PostgreSQL reuses idle sessions).
TEST_P(DatabaseTest, ReopenAfterAnAbandonedTransactionSeesNoneOfItsRows)
{
    {
        auto a = Connection::open(repoString());
        a->begin();
        a->exec(kInsertProfile, {7, "S", "T", "V", "R", "C", "d", 1, QVariant()});
    }
    auto b = Connection::open(repoString());
    EXPECT_FALSE(b->inTransaction());
    EXPECT_EQ(b->scalar(QStringLiteral("select count(*) from zqmap100")).toLongLong(), 0);
    b->begin();
    b->exec(kInsertProfile, {8, "S", "T", "V", "R", "C", "d", 1, QVariant()});
    b->commit();
    EXPECT_EQ(Connection::open(repoString())->scalar(QStringLiteral("select count(*) from zqmap100")).toLongLong(), 1);
}

TEST_P(DatabaseTest, IdlePostgreSqlSessionsAreReusedButNeverShared)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite connections are not pooled";
    const QString pid = QStringLiteral("select pg_backend_pid()");
    qlonglong first = 0;
    {
        auto a = Connection::open(repoString());
        first = a->scalar(pid).toLongLong();
        // While `a` is open, a second open gets a session of its own.
        EXPECT_NE(Connection::open(repoString())->scalar(pid).toLongLong(), first);
    }
    EXPECT_EQ(Connection::open(repoString())->scalar(pid).toLongLong(), first);
}

// A kept session that the server ended meanwhile is not handed out again: the next open gets a
// session of its own.
TEST_P(DatabaseTest, AKeptPostgreSqlSessionTheServerEndedIsNotHandedOut)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite has no server to end a session";
    struct Row
    {
        const char* name;
        QString before; // what the kept session ran before it was closed
        QVariantList values;
        bool snapshot = false; // read in a snapshot, whose end the session's next user reads
    };
    const QString pid = QStringLiteral("select pg_backend_pid()");
    const Row rows[] = {
        {"a session without kept statements", pid, {}},
        {"a session with kept statements", QStringLiteral("select count(*) from zqmap100 where mprf > ?"), {0}},
        {"a session that read a snapshot", QStringLiteral("select count(*) from zqmap100 where mprf > ?"), {0}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Opened first, so that it never takes the kept session; it stays open until the next
        // open has chosen, so that the ended session is the only one kept.
        auto admin = Connection::open(repoString());
        qlonglong kept = 0;
        {
            auto a = Connection::open(repoString());
            kept = a->scalar(pid).toLongLong();
            if (row.snapshot)
                a->beginSnapshot();
            a->scalar(row.before, row.values);
        }
        admin->scalar(QStringLiteral("select pg_terminate_backend(?)"), {kept});
        // The server ends the process after it answered; wait until it is gone.
        auto ended = [&] {
            return admin->scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = ?"), {kept})
                       .toLongLong() == 0;
        };
        for (int i = 0; i < 200 && !ended(); ++i)
            QThread::msleep(10);
        ASSERT_TRUE(ended()) << "the server did not end the session";
        auto b = Connection::open(repoString());
        EXPECT_NE(b->scalar(pid).toLongLong(), kept);
        EXPECT_EQ(b->scalar(QStringLiteral("select count(*) from zqmap100")).toLongLong(), 0);
    }
}

TEST_P(DatabaseTest, DialectTextsRunOnTheEngine)
{
    using qorx::db::Dialect;
    Connection& c = connection();
    c.exec(QStringLiteral("insert into zqmap300 (ttbl, stbl, flst) values (?, ?, ?)"), {"tcibd001", "b", "x"});
    c.exec(QStringLiteral("insert into zqmap300 (ttbl, stbl, flst) values (?, ?, ?) ") + Dialect::upsertIgnore(engine()),
           {"tcibd001", "b", "y"});
    c.exec(QStringLiteral("insert into zqmap300 (ttbl, stbl, flst) values (?, ?, ?)"), {"tcibd001", "B", "z"});
    QStringList joined;
    auto rows = c.query(QStringLiteral("select ") +
                        Dialect::concat(engine(), {QStringLiteral("ttbl"), QStringLiteral("stbl"), QStringLiteral("flst")}) +
                        QStringLiteral(" from zqmap300 order by ") + Dialect::orderByText(engine(), QStringLiteral("stbl")));
    while (rows.next())
        joined << rows.value(0).toString();
    EXPECT_EQ(joined, (QStringList{"tcibd001Bz", "tcibd001bx"}));
}

TEST_P(DatabaseTest, ReadOnlyConnectionReadsButNeitherWritesNorRunsAppendedStatements)
{
    Connection& c = connection();
    c.exec(kInsertProfile, {1, "S", "T", "V", "R", "C", "d", 1, QVariant()});
    auto reader = Connection::openReadOnly(qorx::db::ConnectionInfo::parse(repoString()));
    EXPECT_TRUE(reader->isReadOnly());
    EXPECT_EQ(reader->scalar(QStringLiteral("select count(*) from zqmap100")).toLongLong(), 1);
    EXPECT_THROW(reader->exec(QStringLiteral("delete from zqmap100")), QorxError);
    EXPECT_THROW(reader->query(QStringLiteral("select 1; delete from zqmap100")), QorxError);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap100")).toLongLong(), 1);
}

// A transaction begun by statement text rather than through the gateway ends with the
// connection that began it: the next user of a kept connection writes outside it, and keeps what
// it wrote.
TEST_P(DatabaseTest, AKeptConnectionNeverCarriesATransactionBegunByStatementText)
{
    const struct
    {
        const char* name;
        const char* begin;
        bool onPostgres; // PostgreSQL takes a savepoint only inside a transaction
    } rows[] = {
        {"BEGIN", "BEGIN", true},
        {"a savepoint outside a transaction", "SAVEPOINT outside", false},
    };
    int next = 10;
    for (const auto& row : rows) {
        if (engine() == Engine::PostgreSQL && !row.onPostgres)
            continue;
        SCOPED_TRACE(row.name);
        const int abandoned = ++next;
        const int written = ++next;
        {
            auto a = Connection::open(repoString());
            a->exec(QString::fromLatin1(row.begin));
            a->exec(kInsertProfile, {abandoned, "S", "T", "V", "R", "C", "d", 1, QVariant()});
        }
        {
            auto b = Connection::open(repoString());
            EXPECT_FALSE(b->inTransaction());
            b->exec(kInsertProfile, {written, "S", "T", "V", "R", "C", "d", 1, QVariant()});
        }
        qorx::db::releaseIdleConnections();
        const QString count = QStringLiteral("select count(*) from zqmap100 where mprf = ?");
        EXPECT_EQ(connection().scalar(count, {abandoned}).toLongLong(), 0);
        EXPECT_EQ(connection().scalar(count, {written}).toLongLong(), 1);
    }
}

// Rows left unread inside a transaction: SQLite never computes their rest; PostgreSQL sends it,
// and a failure in it aborts the transaction. The next statement and the commit then fail with
// that failure's own message, and nothing of the transaction is stored.
TEST_P(DatabaseTest, RowsLeftUnreadWhoseRestFailsTellWhyTheTransactionFails)
{
    // The third row divides by zero: an error on PostgreSQL, NULL on SQLite.
    const QString failing = QStringLiteral("select 10 / (3 - column1) from (values (1), (2), (3), (4)) as n");
    for (const bool keepRows : {false, true}) {
        SCOPED_TRACE(keepRows ? "rows still held" : "rows given up");
        Connection& c = connection();
        std::optional<qorx::db::Rows> held;
        Transaction tx(c);
        c.exec(kInsertProfile, {1, "S", "T", "V", "R", "C", "d", 1, QVariant()});
        {
            qorx::db::Rows rows = c.query(failing);
            ASSERT_TRUE(rows.next());
            EXPECT_EQ(rows.value(0).toLongLong(), 5);
            if (keepRows)
                held.emplace(std::move(rows));
        }
        if (engine() == Engine::SQLite) {
            EXPECT_EQ(c.exec(kInsertProfile, {2, "S", "T", "V", "R", "C", "d", 1, QVariant()}), 1);
            held.reset();
            tx.commit();
            EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap100")).toLongLong(), 2);
            c.exec(QStringLiteral("delete from zqmap100"));
            continue;
        }
        const auto expectCause = [](const std::function<void()>& step, const char* what) {
            try {
                step();
                ADD_FAILURE() << what << ": no error";
            } catch (const QorxError& e) {
                EXPECT_TRUE(e.description().contains(QStringLiteral("division by zero")))
                    << what << ": " << e.description().toStdString();
                EXPECT_FALSE(e.description().contains(QStringLiteral("current transaction is aborted")))
                    << what << ": " << e.description().toStdString();
            }
        };
        expectCause(
            [&] {
                c.exec(kInsertProfile, {2, "S", "T", "V", "R", "C", "d", 1, QVariant()});
            },
            "the next statement");
        expectCause([&] { c.scalar(QStringLiteral("select count(*) from zqmap100 where mprf > ?"), {0}); },
                    "the statement after it");
        if (held)
            expectCause([&] { held->next(); }, "the rows still held");
        expectCause([&] { tx.commit(); }, "the commit");
        EXPECT_FALSE(c.inTransaction());
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap100")).toLongLong(), 0);
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(DatabaseTest);

TEST(DatabaseOpenTest, ReadOnlyOpenNeverCreatesAnSqliteFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("absent.db"));
    EXPECT_THROW(Connection::openReadOnly(qorx::db::ConnectionInfo::parse(path)), QorxError);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(DatabaseOpenTest, SqliteDeclaredTypesReachTheReader)
{
    QTemporaryDir dir;
    auto c = Connection::open(dir.filePath(QStringLiteral("t.db")), qorx::db::OpenMode::CreateIfMissing);
    c->exec(QStringLiteral("create table t (d DATE, ts timestamp, n integer)"));
    c->exec(QStringLiteral("insert into t values ('2003-02-11', '2003-02-11 09:30:00', 1)"));
    auto rows = c->query(QStringLiteral("select d as x, ts, n, n + 1 from t"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.declaredType(0), QStringLiteral("DATE"));
    EXPECT_EQ(rows.declaredType(1), QStringLiteral("TIMESTAMP"));
    EXPECT_EQ(rows.declaredType(2), QStringLiteral("INTEGER"));
    EXPECT_EQ(rows.declaredType(3), QString());
}

TEST(DatabaseOpenTest, UnreachableServerNamesTheServerWithoutPassword)
{
    try {
        Connection::open(
            QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=r;User ID=u;Password=TopSecret1"));
        FAIL() << "no error";
    } catch (const QorxError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("127.0.0.1"))) << e.description().toStdString();
        EXPECT_FALSE(e.description().contains(QStringLiteral("TopSecret1")));
    }
}

TEST(DatabaseOpenTest, SqliteFileInMissingFolderFails)
{
    EXPECT_THROW(Connection::open(QStringLiteral("/nonexistent-folder-qorx/sub/repo.db")), QorxError);
}

// Opening is not creating: a mistyped path is an error naming it, and leaves no empty database.
TEST(DatabaseOpenTest, AMissingSqliteFileIsAnErrorUnlessCreationIsAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("repo.db"));
    try {
        Connection::open(path);
        FAIL() << "no error";
    } catch (const QorxError& e) {
        EXPECT_TRUE(e.description().contains(path)) << e.description().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_THROW(Connection::open(dir.path()), QorxError);
    Connection::open(path, qorx::db::OpenMode::CreateIfMissing);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_NO_THROW(Connection::open(QStringLiteral("Provider=SQLite;Data Source=") + path));
}

TEST(DatabaseOpenTest, WrongPasswordIsRefusedWithoutShowingIt)
{
    if (!qorx::test::TestRepository::postgresAvailable())
        GTEST_SKIP() << "QORX_TEST_PG is not set";
    auto info = qorx::db::ConnectionInfo::parse(qorx::test::TestRepository::postgresAdminString());
    info.password = QStringLiteral("Wrong-Password-42");
    try {
        Connection::open(info);
        FAIL() << "no error";
    } catch (const QorxError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("password authentication failed")))
            << e.description().toStdString();
        EXPECT_FALSE(e.description().contains(QStringLiteral("Wrong-Password-42")));
    }
}

} // namespace

namespace {

// A closed SQLite connection is kept for the next open of the same file on the same thread only:
// a file replaced or recreated under the same path, another thread, or pooling turned off gets a
// connection of its own, which reads the file now at the path.
struct KeptSqliteCase
{
    const char* name;
    // Done between closing the first connection and opening the second; gives the marker the
    // second must read.
    std::function<int(const QString& path)> between;
    bool reused;
    const char* environment = nullptr; // QORX_DB_POOL while the second opens
};

void PrintTo(const KeptSqliteCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeptSqliteConnectionTest : public ::testing::TestWithParam<KeptSqliteCase> {};

void makeMarkedFile(const QString& path, int marker)
{
    auto c = Connection::open(QStringLiteral("Provider=SQLite;Pooling=false;Data Source=") + path,
                              qorx::db::OpenMode::CreateIfMissing);
    c->exec(QStringLiteral("create table m (v integer)"));
    c->exec(QStringLiteral("insert into m values (?)"), {marker});
}

TEST_P(KeptSqliteConnectionTest, AKeptConnectionOnlyEverServesItsOwnFileAndThread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("repo.db"));
    makeMarkedFile(path, 1);
    QString first;
    {
        auto a = Connection::open(path);
        ASSERT_EQ(a->scalar(QStringLiteral("select v from m")).toInt(), 1);
        first = a->database().connectionName();
    }
    const int marker = GetParam().between(path);
    const QByteArray before = qgetenv("QORX_DB_POOL");
    if (GetParam().environment)
        qputenv("QORX_DB_POOL", GetParam().environment);
    auto b = Connection::open(path);
    const QString second = b->database().connectionName();
    const int read = b->scalar(QStringLiteral("select v from m")).toInt();
    if (GetParam().environment)
        qputenv("QORX_DB_POOL", before);
    EXPECT_EQ(second == first, GetParam().reused) << first.toStdString() << " / " << second.toStdString();
    EXPECT_EQ(read, marker);
    b.reset();
    qorx::db::releaseIdleConnections();
}

int replaceFile(const QString& path)
{
    const QString fresh = path + QStringLiteral(".new");
    makeMarkedFile(fresh, 2);
    EXPECT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
    return 2;
}

int recreateFile(const QString& path)
{
    EXPECT_TRUE(QFile::remove(path));
    makeMarkedFile(path, 3);
    return 3;
}

INSTANTIATE_TEST_SUITE_P(
    Sqlite, KeptSqliteConnectionTest,
    ::testing::Values(KeptSqliteCase{"SameFileSameThread", [](const QString&) { return 1; }, true},
                      KeptSqliteCase{"FileReplacedUnderThePath", replaceFile, false},
                      KeptSqliteCase{"FileRemovedAndCreatedAgain", recreateFile, false},
                      KeptSqliteCase{"PoolingTurnedOff", [](const QString&) { return 1; }, false, "0"}),
    [](const ::testing::TestParamInfo<KeptSqliteCase>& info) { return std::string(info.param.name); });

TEST(KeptSqliteConnectionThreadTest, AnotherThreadNeverGetsTheConnectionThisThreadKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("repo.db"));
    makeMarkedFile(path, 1);
    QString mine;
    {
        auto a = Connection::open(path);
        a->scalar(QStringLiteral("select v from m"));
        mine = a->database().connectionName();
    }
    QString theirs;
    int read = 0;
    // Joined, not waited for as a Qt thread: a Qt thread's waiter wakes before the thread's own
    // clean-up closes what it kept, and the test's end would race it.
    std::thread other([&] {
        auto b = Connection::open(path);
        read = b->scalar(QStringLiteral("select v from m")).toInt();
        theirs = b->database().connectionName();
    });
    other.join();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(read, 1);
    {
        auto again = Connection::open(path);
        EXPECT_EQ(again->database().connectionName(), mine);
    }
    qorx::db::releaseIdleConnections();
}

} // namespace
