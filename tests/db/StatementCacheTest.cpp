// Statements kept per connection and batched inserts: the same text is prepared once, yet every
// run reads the repository as it is now, and a batch is stored whole or not at all.

#include "QorxError.h"
#include "QtPrinters.h"
#include "TestRepository.h"
#include "db/Database.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <gtest/gtest.h>

#include <sqlite3.h>

using qorx::QorxError;
using qorx::db::BatchInsert;
using qorx::db::Connection;
using qorx::db::Engine;
using qorx::db::Transaction;
using qorx::db::WriteTransaction;

namespace {

class StatementCacheTest : public qorx::test::RepositoryTest
{
protected:
    // How many prepared statements of the connection's session hold `sql`.
    int preparedCopies(Connection& c, const QString& sql)
    {
        if (c.engine() == Engine::PostgreSQL)
            return c.scalar(QStringLiteral("select count(*) from pg_prepared_statements where statement like ?"),
                            {QStringLiteral("%") + QString(sql).replace(QLatin1Char('?'), QLatin1Char('%')) +
                                 QStringLiteral("%")})
                .toInt();
        // The gateway prepares the text as given on the SQLite handle; Qt's driver, which it falls
        // back to, hands SQLite the text with its "?" numbered (":0", ":1" ...).
        QString numbered;
        int mark = 0;
        for (const QChar ch : sql)
            numbered += ch == QLatin1Char('?') ? QStringLiteral(":%1").arg(mark++) : QString(ch);
        const QVariant handle = c.database().driver()->handle();
        sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
        int n = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
            if (const QString text = QString::fromUtf8(sqlite3_sql(s)); text == sql || text == numbered)
                ++n;
        return n;
    }

    void addProfile(Connection& c, int mprf, const QString& dsca)
    {
        c.exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, dsca, deph) "
                              "values (?, 'S', 'T', 'V', 'R', ?, ?, 1)"),
               {mprf, QString::number(mprf), dsca});
    }

    QStringList descriptions(Connection& c)
    {
        QStringList out;
        auto rows = c.query(kSelect, {0});
        while (rows.next())
            out << rows.value(1).toString();
        return out;
    }

    const QString kSelect = QStringLiteral("select mprf, dsca from zqmap100 where mprf > ? order by mprf");
};

TEST_P(StatementCacheTest, RunningTheSameTextAgainDoesNotPrepareItAgain)
{
    Connection& c = connection();
    addProfile(c, 1, QStringLiteral("one"));
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(descriptions(c), QStringList{QStringLiteral("one")});
    EXPECT_EQ(preparedCopies(c, kSelect), 1);
}

TEST_P(StatementCacheTest, AKeptStatementWhoseRunFailedStillRunsAndIsPreparedOnce)
{
    Connection& c = connection();
    const QString insert = QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, dsca, deph) "
                                          "values (?, 'S', 'T', 'V', 'R', ?, ?, 1)");
    addProfile(c, 1, QStringLiteral("one"));
    // The same key again: the kept statement's run fails.
    EXPECT_THROW(addProfile(c, 1, QStringLiteral("again")), QorxError);
    for (int mprf = 2; mprf <= 3; ++mprf)
        addProfile(c, mprf, QString::number(mprf));
    EXPECT_EQ(descriptions(c), (QStringList{QStringLiteral("one"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(preparedCopies(c, insert), 1);
}

TEST_P(StatementCacheTest, AKeptStatementReadsWhatAnotherConnectionCommittedSince)
{
    Connection& c = connection();
    addProfile(c, 1, QStringLiteral("one"));
    EXPECT_EQ(descriptions(c), QStringList{QStringLiteral("one")});
    {
        auto other = Connection::open(repoString());
        addProfile(*other, 2, QStringLiteral("two"));
        other->exec(QStringLiteral("update zqmap100 set dsca = ? where mprf = ?"), {QStringLiteral("uno"), 1});
    }
    EXPECT_EQ(descriptions(c), (QStringList{QStringLiteral("uno"), QStringLiteral("two")}));
}

// The same text run while rows of it are still held gets a statement of its own: the held rows'
// current row still reads as it was, and their next read tells that another statement overtook
// them instead of reading on from a statement run again.
TEST_P(StatementCacheTest, RowsStillBeingReadKeepTheirPlaceWhenTheSameTextRunsAgain)
{
    Connection& c = connection();
    for (int n = 1; n <= 3; ++n)
        addProfile(c, n, QString::number(n));
    auto outer = c.query(kSelect, {0});
    ASSERT_TRUE(outer.next());
    // The same text with other values while the outer rows are open.
    QStringList rest;
    {
        auto inner = c.query(kSelect, {outer.value(0).toInt()});
        while (inner.next())
            rest << inner.value(1).toString();
    }
    EXPECT_EQ(rest, (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(outer.value(1).toString(), QStringLiteral("1"));
    try {
        outer.next();
        ADD_FAILURE() << "the outer rows read on after another statement";
    } catch (const QorxError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("another statement was sent on this connection")))
            << e.description().toStdString();
    }
    EXPECT_EQ(descriptions(c), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_LE(preparedCopies(c, kSelect), 2);
}

TEST_P(StatementCacheTest, AKeptSelectOfEveryColumnSeesAColumnAddedSince)
{
    Connection& c = connection();
    c.exec(QStringLiteral("create table qorx_cache_probe (a integer)"));
    c.exec(QStringLiteral("insert into qorx_cache_probe (a) values (?)"), {1});
    const QString all = QStringLiteral("select * from qorx_cache_probe where a = ?");
    EXPECT_EQ(c.query(all, {1}).columnCount(), 1);
    c.exec(QStringLiteral("alter table qorx_cache_probe add column b integer"));
    auto rows = c.query(all, {1});
    EXPECT_EQ(rows.columnCount(), 2);
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 1);
}

TEST_P(StatementCacheTest, AKeptStatementOutlivesARolledBackTransaction)
{
    Connection& c = connection();
    {
        Transaction tx(c);
        addProfile(c, 1, QStringLiteral("gone"));
        EXPECT_EQ(descriptions(c), QStringList{QStringLiteral("gone")});
        // A failed statement aborts the PostgreSQL transaction; the kept ones must survive it.
        EXPECT_THROW(addProfile(c, 1, QStringLiteral("twice")), QorxError);
    }
    EXPECT_EQ(descriptions(c), QStringList());
    addProfile(c, 2, QStringLiteral("two"));
    EXPECT_EQ(descriptions(c), QStringList{QStringLiteral("two")});
}

// Rows a batched insert sends: on PostgreSQL one COPY per batch, on SQLite one insert per row;
// texts with tabs, line breaks and backslashes, and NULLs, arrive as they were given.
TEST_P(StatementCacheTest, ABatchedInsertStoresEveryRowWithFewRoundTripsOnPostgreSql)
{
    Connection& c = connection();
    QStringList seen;
    c.setStatementHook([&](const QString& sql) { seen << sql; });
    const int rows = 1234;
    {
        WriteTransaction tx(c);
        BatchInsert insert(c, QStringLiteral("zqmap100"),
                           {QStringLiteral("mprf"), QStringLiteral("sapp"), QStringLiteral("tapp"), QStringLiteral("vers"),
                            QStringLiteral("rele"), QStringLiteral("cust"), QStringLiteral("dsca"), QStringLiteral("deph")});
        for (int n = 1; n <= rows; ++n)
            insert.add({n, "S", "T", "V", "R", QString::number(n),
                        n % 7 ? QVariant(QString::number(n) + QStringLiteral("\t\\N\r\n\\")) : QVariant(), 1});
        insert.flush();
        tx.commit();
    }
    c.setStatementHook({});
    const qsizetype inserts = seen.filter(QStringLiteral("insert into zqmap100")).size();
    const qsizetype copies = seen.filter(QStringLiteral("COPY zqmap100 ")).size();
    if (engine() == Engine::PostgreSQL) {
        EXPECT_EQ(inserts, 0);
        EXPECT_EQ(copies, 1);
    } else {
        EXPECT_EQ(inserts, rows);
        EXPECT_EQ(copies, 0);
    }
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap100")).toInt(), rows);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap100 where dsca is null")).toInt(), rows / 7);
    EXPECT_EQ(c.scalar(QStringLiteral("select dsca from zqmap100 where mprf = ?"), {1000}).toString(),
              QStringLiteral("1000\t\\N\r\n\\"));
}

// COPY carries texts in a format of its own (escapes, UTF-8 written by the gateway); each text
// must read back exactly as the same text bound in a plain insert does, whatever its characters.
TEST_P(StatementCacheTest, ABatchedTextReadsBackAsTheSameTextBoundInAnInsert)
{
    struct Row
    {
        const char* name;
        QString text;
    };
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));
    const std::vector<Row> rows = {
        {"empty, not null", QString()},
        {"escapes only", QStringLiteral("\\\t\n\r\\")},
        {"backslash N as text", QStringLiteral("\\N")},
        {"non-ASCII first, escapes after", QStringLiteral(u"\u00fcber\t\\x\r\n")},
        {"escapes between non-ASCII", QStringLiteral(u"a\u00e9\\\u4e2d\t\u00df")},
        {"pair of surrogates then backslash", QString(high) + low + QStringLiteral("\\")},
        {"three-byte characters", QStringLiteral(u"\u20ac\u4e2d\u6587\uffef")},
        {"unpaired high surrogate at the end", QStringLiteral("x") + high},
        {"unpaired low surrogate inside", QStringLiteral(u"\u00e9") + low + QStringLiteral("\\t")},
        {"long ASCII before a non-ASCII tail", QString(3000, QLatin1Char('a')) + QStringLiteral(u"\u00e9\\")},
    };
    Connection& c = connection();
    const QStringList columns = {QStringLiteral("mprf"), QStringLiteral("sapp"), QStringLiteral("tapp"),
                                 QStringLiteral("vers"), QStringLiteral("rele"), QStringLiteral("cust"),
                                 QStringLiteral("dsca"), QStringLiteral("deph")};
    {
        WriteTransaction tx(c);
        BatchInsert insert(c, QStringLiteral("zqmap100"), columns);
        for (int i = 0; i < int(rows.size()); ++i) {
            const QString text = rows[i].text.isNull() ? QStringLiteral("") : rows[i].text;
            insert.add({i + 1, "S", "T", "V", "R", QStringLiteral("B%1").arg(i), text, 1});
            c.exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, dsca, deph) "
                                  "values (?, 'S', 'T', 'V', 'R', ?, ?, 1)"),
                   {i + 1001, QStringLiteral("I%1").arg(i), text});
        }
        insert.flush();
        tx.commit();
    }
    for (int i = 0; i < int(rows.size()); ++i) {
        SCOPED_TRACE(rows[i].name);
        const QVariant batched = c.scalar(QStringLiteral("select dsca from zqmap100 where mprf = ?"), {i + 1});
        const QVariant bound = c.scalar(QStringLiteral("select dsca from zqmap100 where mprf = ?"), {i + 1001});
        EXPECT_EQ(batched.isNull(), bound.isNull());
        EXPECT_EQ(batched.toString(), bound.toString());
        if (QByteArray(rows[i].name).contains("unpaired"))
            continue;
        EXPECT_EQ(batched.toString(), rows[i].text);
    }
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap100 where dsca is null")).toInt(), 0);
}

// Bytes are no value COPY carries as text: from the first row that holds some, the rows go as
// inserts, and every row is stored as given.
TEST_P(StatementCacheTest, ABatchWithBytesAfterTextsStoresEveryRow)
{
    Connection& c = connection();
    const QStringList columns = {QStringLiteral("mprf"), QStringLiteral("sapp"), QStringLiteral("tapp"),
                                 QStringLiteral("vers"), QStringLiteral("rele"), QStringLiteral("cust"),
                                 QStringLiteral("deph"), QStringLiteral("ownr")};
    const QByteArray owner("\0\1\\a", 4);
    {
        WriteTransaction tx(c);
        BatchInsert insert(c, QStringLiteral("zqmap100"), columns);
        insert.add({1, "S", "T", "V", "R", "C1", 1, QVariant()});
        insert.add({2, "S", "T", "V", "R", "C2", 1, owner});
        insert.add({3, "S", "T", "V", "R", "C3", 1, QVariant()});
        insert.flush();
        tx.commit();
    }
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap100")).toInt(), 3);
    EXPECT_EQ(c.scalar(QStringLiteral("select ownr from zqmap100 where mprf = ?"), {2}).toByteArray(), owner);
    EXPECT_TRUE(c.scalar(QStringLiteral("select ownr from zqmap100 where mprf = ?"), {3}).isNull());
}

TEST_P(StatementCacheTest, ABatchWithARefusedRowLeavesNothingOnceRolledBack)
{
    Connection& c = connection();
    addProfile(c, 700, QStringLiteral("there"));
    QStringList columns = {QStringLiteral("mprf"), QStringLiteral("sapp"), QStringLiteral("tapp"), QStringLiteral("vers"),
                           QStringLiteral("rele"),   QStringLiteral("cust"), QStringLiteral("deph")};
    bool refused = false;
    try {
        WriteTransaction tx(c);
        BatchInsert insert(c, QStringLiteral("zqmap100"), columns);
        for (int n = 1; n <= 1000; ++n)
            insert.add({n, "S", "T", "V", "R", QString::number(n), 1});
        insert.flush();
        tx.commit();
    } catch (const QorxError& e) {
        refused = true;
        EXPECT_TRUE(e.description().contains(QStringLiteral("insert into zqmap100")) ||
                    e.description().contains(QStringLiteral("COPY zqmap100")))
            << e.description().toStdString();
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(descriptions(c), QStringList{QStringLiteral("there")});
}

// Rows sent as they are added (PostgreSQL sends a batch's COPY in pieces while the caller makes
// the next rows): every row arrives as given, in one COPY for the batch; a row the engine refuses
// is named by its place in the batch although pieces before it had gone (on SQLite the row being
// added is the one refused); and a batch given up before its flush leaves the connection to the
// caller's rollback, fit for the next statement.
TEST_P(StatementCacheTest, RowsSentAsTheyAreAddedAreStoredWholeOrNotAtAll)
{
    struct Case
    {
        const char* name;
        // The row (from 1) that repeats the key of a stored profile, 0 none.
        int refused;
        bool flushed;
    };
    const Case cases[] = {
        {"EveryRowStored", 0, true},
        {"ARefusedRowAfterPiecesWentIsNamed", 4321, true},
        {"GivenUpBeforeItsFlush", 0, false},
    };
    const QStringList columns = {QStringLiteral("mprf"), QStringLiteral("sapp"), QStringLiteral("tapp"),
                                 QStringLiteral("vers"), QStringLiteral("rele"), QStringLiteral("cust"),
                                 QStringLiteral("dsca"), QStringLiteral("deph")};
    const int rows = 6000;
    // About 600 KB of rows: several pieces.
    const auto text = [](int n) {
        return QString::number(n) + QString(90, QLatin1Char('x')) + QStringLiteral("\t\\");
    };
    Connection& c = connection();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.exec(QStringLiteral("delete from zqmap100"));
        addProfile(c, 9999, QStringLiteral("there"));
        QStringList seen;
        c.setStatementHook([&](const QString& sql) { seen << sql; });
        bool failed = false;
        int refusedRow = -2;
        {
            WriteTransaction tx(c);
            BatchInsert insert(c, QStringLiteral("zqmap100"), columns);
            insert.sendAsAdded();
            try {
                for (int n = 1; n <= rows; ++n) {
                    const bool again = n == k.refused;
                    insert.add({again ? 9999 : n, "S", "T", "V", "R",
                                again ? QStringLiteral("9999") : QString::number(n), text(n), 1});
                }
                if (k.flushed) {
                    insert.flush();
                    tx.commit();
                }
            } catch (const QorxError&) {
                failed = true;
                refusedRow = insert.refusedRow();
            }
        }
        c.setStatementHook({});
        EXPECT_EQ(failed, k.refused != 0);
        if (k.refused != 0) {
            EXPECT_EQ(refusedRow, engine() == Engine::PostgreSQL ? k.refused - 1 : -1);
        }
        if (engine() == Engine::PostgreSQL) {
            EXPECT_EQ(seen.filter(QStringLiteral("COPY zqmap100 ")).size(), 1);
        }
        const int stored = k.refused || !k.flushed ? 0 : rows;
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from zqmap100 where mprf <> 9999")).toInt(), stored);
        EXPECT_EQ(c.scalar(QStringLiteral("select dsca from zqmap100 where mprf = ?"), {9999}).toString(),
                  QStringLiteral("there"));
        if (stored) {
            EXPECT_EQ(c.scalar(QStringLiteral("select dsca from zqmap100 where mprf = ?"), {4321}).toString(),
                      text(4321));
        }
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(StatementCacheTest);

} // namespace
