// On PostgreSQL the gateway reads every value from the bytes of the row libpq gives it. What
// readers see must be what Qt's driver gives for the same rows, whether the rows come one by one
// or in one whole answer: value types, null-ness, texts, appended texts, cells (one by one or a
// row at a time), column names, and the refusal of a column the result does not have; and what
// reaches the server for a value must be what the driver sends.

#include "KeptTexts.h"
#include "QorxError.h"
#include "QtPrinters.h"
#include "SeenValue.h"
#include "TestRepository.h"
#include "db/Database.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using qorx::QorxError;
using qorx::db::Connection;
using qorx::test::TestRepository;

namespace {

using qorx::test::Seen;
using qorx::test::seen;
using qorx::test::KeptTexts;
using qorx::test::keepTexts;
using qorx::test::expectKeptTexts;
using qorx::test::kRepeatingTexts;
using qorx::test::throughDriver;

// Every reading of one value through the gateway.
struct Read
{
    Seen value;
    Seen byName;
    bool isNull = false;
    QString text;
    bool textNull = false;
    QString appended;
    // The cell: a text or whole number as its own kind, anything else as Other.
    qorx::db::Rows::Cell cell = qorx::db::Rows::Cell::Null;
    QString cellText;
    qlonglong cellNumber = 0;
    // The same cell read with the rest of its row, by a reader that keeps its cells from row to
    // row.
    qorx::db::Rows::CellValue inRow;
    QString inRowText; // its text, read while the rows last
};

// How the gateway is asked for the rows.
enum class Answer { RowByRow, Whole };

struct Result
{
    QStringList columns;
    std::vector<std::vector<Read>> rows;
    QString beyondLastColumn; // the error of reading one column too far
};

class PostgresRowReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
    }

    // The rows as the gateway reads them.
    static Result throughGateway(const QString& sql, const QVariantList& params, Answer answer, bool sharedTexts)
    {
        auto c = Connection::open(TestRepository::postgresAdminString());
        Result result;
        auto rows = answer == Answer::Whole ? c->queryWhole(sql, params) : c->query(sql, params);
        if (sharedTexts)
            rows.shareRepeatedTexts();
        for (int col = 0; col < rows.columnCount(); ++col)
            result.columns << rows.columnName(col);
        std::vector<qorx::db::Rows::CellValue> cells(static_cast<size_t>(rows.columnCount()));
        while (rows.next()) {
            rows.cells(0, cells);
            std::vector<Read> row;
            for (int col = 0; col < rows.columnCount(); ++col) {
                Read r;
                r.value = seen(rows.value(col));
                r.byName = seen(rows.value(rows.columnName(col)));
                r.isNull = rows.isNull(col);
                r.text = rows.text(col);
                r.textNull = r.text.isNull();
                r.appended = QStringLiteral("<");
                EXPECT_EQ(rows.appendText(col, r.appended), !r.isNull) << "column " << col;
                r.cell = rows.cell(col, r.cellText, r.cellNumber);
                r.inRow = cells[size_t(col)];
                r.inRowText = r.inRow.textValue();
                row.push_back(r);
            }
            try {
                rows.value(rows.columnCount());
            } catch (const QorxError& e) {
                result.beyondLastColumn = e.description();
            }
            result.rows.push_back(row);
        }
        EXPECT_FALSE(rows.next()) << "rows after the end";
        return result;
    }

    // The values as Qt's driver gives them, read to the end before the gateway reads: a
    // PostgreSQL connection reads one forward-only result at a time.
    static std::vector<std::vector<Seen>> throughDriverItself(const QString& sql, const QVariantList& params)
    {
        auto c = Connection::open(TestRepository::postgresAdminString());
        QSqlQuery q(c->database());
        q.setForwardOnly(true);
        std::vector<std::vector<Seen>> rows;
        if (params.isEmpty()) {
            EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        } else {
            EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
            for (qsizetype i = 0; i < params.size(); ++i)
                q.bindValue(int(i), params[i]);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        while (q.next()) {
            std::vector<Seen> row;
            for (int col = 0; col < q.record().count(); ++col)
                row.push_back(seen(throughDriver(q.value(col))));
            rows.push_back(row);
        }
        return rows;
    }

    // The columns as the driver names them.
    static QStringList driverColumns(const QString& sql, const QVariantList& params)
    {
        auto c = Connection::open(TestRepository::postgresAdminString());
        QSqlQuery q(c->database());
        q.setForwardOnly(true);
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (qsizetype i = 0; i < params.size(); ++i)
            q.bindValue(int(i), params[i]);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList names;
        for (int col = 0; col < q.record().count(); ++col)
            names << q.record().fieldName(col);
        return names;
    }

    static void expectSameReads(const QString& sql, const QVariantList& params = {},
                                Answer answer = Answer::RowByRow)
    {
        const std::vector<std::vector<Seen>> driver = throughDriverItself(sql, params);
        // Texts kept apart, and texts the rows gave before shared, as a batch read ahead asks.
        for (const bool shared : {false, true}) {
            SCOPED_TRACE(shared ? "texts shared" : "texts apart");
            const Result fast = throughGateway(sql, params, answer, shared);
            ASSERT_FALSE(driver.empty()) << "the statement read no row to compare";
            EXPECT_EQ(fast.columns, driverColumns(sql, params));
            EXPECT_TRUE(fast.beyondLastColumn.contains(QStringLiteral("The result has no column")))
                << fast.beyondLastColumn.toStdString();
            ASSERT_EQ(fast.rows.size(), driver.size());
            for (size_t row = 0; row < driver.size(); ++row) {
                ASSERT_EQ(fast.rows[row].size(), driver[row].size());
                for (size_t col = 0; col < driver[row].size(); ++col) {
                    const Read& f = fast.rows[row][col];
                    EXPECT_EQ(f.value, driver[row][col]) << "row " << row << " column " << col;
                    // The typed reading gives the text of the value, appended or alone.
                    EXPECT_EQ(f.byName, f.value) << "row " << row << " column " << col;
                    EXPECT_EQ(f.isNull, f.value.null) << "row " << row << " column " << col;
                    EXPECT_EQ(f.text, f.value.text) << "row " << row << " column " << col;
                    EXPECT_EQ(f.textNull, f.value.textNull) << "row " << row << " column " << col;
                    EXPECT_EQ(f.appended, QStringLiteral("<") + f.value.text) << "row " << row << " column " << col;
                    using Cell = qorx::db::Rows::Cell;
                    if (f.cell == Cell::Text)
                        EXPECT_EQ(f.cellText, f.value.text) << "row " << row << " column " << col;
                    else if (f.cell == Cell::Integer)
                        EXPECT_EQ(QString::number(f.cellNumber), f.value.text)
                            << "row " << row << " column " << col;
                    else
                        EXPECT_EQ(f.cell == Cell::Null, f.isNull) << "row " << row << " column " << col;
                    EXPECT_EQ(f.inRow.kind, f.cell) << "row " << row << " column " << col;
                    if (f.cell == Cell::Text) {
                        EXPECT_EQ(f.inRowText, f.cellText) << "row " << row << " column " << col;
                    } else if (f.cell == Cell::Integer) {
                        EXPECT_EQ(f.inRow.number, f.cellNumber) << "row " << row << " column " << col;
                    }
                }
            }
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Values read

struct ReadCase
{
    const char* name;
    const char* sql; // three rows, each with values of its own, unless many rows are the point
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class PostgresRowValueTest : public PostgresRowReadTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(PostgresRowValueTest, ReadsEveryValueOfEveryRowAsTheDriverDoes)
{
    const QString sql = QString::fromUtf8(GetParam().sql);
    for (const Answer answer : {Answer::RowByRow, Answer::Whole}) {
        SCOPED_TRACE(answer == Answer::Whole ? "one whole answer" : "row by row");
        // Without values (run once) and with values (prepared and kept for the next run).
        expectSameReads(sql, {}, answer);
        const QString kept = QStringLiteral("select * from (") + sql + QStringLiteral(") s where ? = 1");
        expectSameReads(kept, {1}, answer);
        // A kept statement run again reads as it did the first time.
        expectSameReads(kept, {1}, answer);
    }
}

const ReadCase kReads[] = {
    {"AsciiText", "select 'row ' || g as t from generate_series(1, 3) g"},
    {"TextBeyondAscii",
     "select 'Gr\u00f6\u00dfe ' || g || ' \u2264 5 \u20ac \U0001F600 \"q\" ''a''' || chr(13) || chr(10) as t "
     "from generate_series(1, 3) g"},
    {"AsciiThenBeyondAsciiAtTheEnd", "select repeat('a', g * 7) || '\u00e9' as t from generate_series(1, 3) g"},
    {"TextsLikeTheRowBefore",
     "select case when g < 3 then 'same' end as a, case when g > 1 then 'Z\u00fcrich' else 'x' end as z, "
     "case when g = 2 then '' else 'same' end as e, case when g = 3 then 'sam' else 'same' end as s "
     "from generate_series(1, 3) g"},
    {"EmptyAndNullTexts",
     "select case when g = 1 then '' when g = 2 then null else 'x' end as t, ''::varchar as v, "
     "null::text as n from generate_series(1, 3) g"},
    {"VaryingAndPaddedCharacters",
     "select ('v' || g)::varchar(10) as v, ('c' || g)::char(5) as c, ''::char(3) as e, "
     "('\u00e9' || g)::char(4) as w from generate_series(1, 3) g"},
    {"SmallIntegers", "select (g * -7)::int2 as s, (32767 - g)::int2 as hi, (-32768 + g - 1)::int2 as lo "
                      "from generate_series(1, 3) g"},
    {"Integers", "select g * 1000000 as i, (2147483647 - g + 1)::int4 as hi, (-2147483648 + g - 1)::int4 as lo, "
                 "0 as z from generate_series(1, 3) g"},
    {"BigIntegers", "select (9223372036854775807 - g + 1)::int8 as hi, (-9223372036854775808 + g - 1)::int8 as lo, "
                    "(g - 2)::int8 as small from generate_series(1, 3) g"},
    {"Counts", "select count(*) as n, sum(g) as s from generate_series(1, 3) g group by g % 3 order by g % 3"},
    {"NullNumbers", "select null::int2 as s, null::int4 as i, null::int8 as b, case when g = 2 then g end as m "
                    "from generate_series(1, 3) g"},
    {"Booleans", "select g % 2 = 0 as b, null::bool as n, g > 1 as c from generate_series(1, 3) g"},
    {"Decimals", "select (g + 0.5)::numeric(9, 1) as d, (-g * 10.25)::numeric as n, null::numeric as z "
                 "from generate_series(1, 3) g"},
    {"FloatingPoint", "select g / 3.0::float8 as f, (g * 1.5)::real as r, 1e300::float8 * g as big "
                      "from generate_series(1, 3) g"},
    {"DatesAndTimes",
     "select date '2024-02-28' + g as d, timestamp '2024-02-29 13:45:12.345' + g * interval '1 day' as ts, "
     "time '23:59:58' + g * interval '1 second' as t from generate_series(1, 3) g"},
    {"Bytes", "select decode('00ff' || lpad(g::text, 2, '0'), 'hex') as b, ''::bytea as e "
              "from generate_series(1, 3) g"},
    {"OtherTypesAsText", "select ('n' || g)::name as n, ('{\"a\": ' || g || '}')::jsonb as j, "
                         "g::text::oid as o from generate_series(1, 3) g"},
    // Texts met again rows later (flags, domains, the same field names in many tables), beside
    // ever new ones.
    {"TextsMetAgainAmongManyNewOnes",
     "select 'k' || (g % 5) as flag, 'Gr\u00f6\u00dfe ' || (g % 3) as w, 'n' || g as name, "
     "case when g % 4 = 0 then '' when g % 9 = 0 then null else 'f' || (g % 7) end as e, "
     "case when g < 300 then 'a' || (g % 11) else 'b' || g end as changing from generate_series(1, 900) g"},
    // More distinct texts than rows that share texts keep: those met again after the bound are
    // read as texts of their own.
    {"MoreTextsThanAreKept",
     "select 'n' || g as name, 'k' || (g % 5) as flag, case when g > 4500 then 'n' || (g - 4500) end as again "
     "from generate_series(1, 5000) g"},
    {"MixedRow", "select 'k' || g as k, g as i, null::text as n, g = 2 as b, 'Z\u00fcrich' as z, "
                 "(g * 2)::int8 as l from generate_series(1, 3) g"},
};

INSTANTIATE_TEST_SUITE_P(Values, PostgresRowValueTest, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Values bound

struct BoundCase
{
    const char* name;
    QVariant value;
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class PostgresBoundValueTest : public PostgresRowReadTest, public ::testing::WithParamInterface<BoundCase>
{
};

// The gateway sends texts, whole numbers and booleans to a kept statement as the parameter's text
// and any other value through the driver: the server must read each as it reads the value the
// driver writes into its statement.
TEST_P(PostgresBoundValueTest, ReachesTheServerAsTheDriverSendsIt)
{
    const QVariant value = GetParam().value;
    for (const char* sql : {"select ?::text as v", "select v, v is null as n, length(v) as l from (select ?::text as v) s",
                            "select count(*) as n from (values ('it''s'), (''), ('42'), ('1')) t(x) where x = ?"}) {
        SCOPED_TRACE(sql);
        // Prepared at the first run and kept for the second.
        expectSameReads(QString::fromUtf8(sql), {value});
        expectSameReads(QString::fromUtf8(sql), {value});
    }
}

const BoundCase kBound[] = {
    {"EmptyText", QString(QLatin1String(""))},
    {"NullText", QString()},
    {"NoValue", QVariant()},
    {"TypedNull", QVariant(QMetaType(QMetaType::QString), nullptr)},
    {"Quote", QStringLiteral("it's")},
    {"QuotesAndBackslashes", QStringLiteral("\"a\\b\\\\c' ''")},
    {"MarksOfOtherStatements", QStringLiteral("? :x $1 %s")},
    {"BreaksAndTabs", QStringLiteral("a\r\nb\tc\n")},
    {"BeyondAscii", QString::fromUtf8("Gr\u00fc\u00dfe \u20ac \U0001F600")},
    {"WholeNumber", 42},
    {"One", 1},
    {"NegativeLargest", qlonglong(-9223372036854775807LL - 1)},
    {"UnsignedLargest", qulonglong(18446744073709551615ULL)},
    {"RealNumber", 2.5},
    {"Bytes", QByteArray("ab")},
    {"Date", QDate(2024, 2, 29)},
};

INSTANTIATE_TEST_SUITE_P(Values, PostgresBoundValueTest, ::testing::ValuesIn(kBound),
                         [](const ::testing::TestParamInfo<BoundCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Rows and the statements sent while they are read

// A session answers one statement at a time: rows that still had rows to give when another
// statement was sent fail their next read (whether they come from a statement with values or
// without), and the later statement reads all of its own.
TEST_F(PostgresRowReadTest, RowsOvertakenByALaterStatementFailTheirNextRead)
{
    const QString series = QStringLiteral("select 'r' || g as t from generate_series(1, 3) g where g > ?");
    auto c = Connection::open(TestRepository::postgresAdminString());
    const quint64 before = c->statementCount();
    QStringList seen;
    auto first = c->query(series, {0});
    ASSERT_TRUE(first.next());
    seen << first.text(0);
    // A second statement of rows and one without rows, each sent while `first` is open.
    auto second = c->query(QStringLiteral("select 'r' || g as t from generate_series(1, 3) g"));
    seen << c->scalar(QStringLiteral("select 7 where ? = 1"), {1}).toString();
    for (qorx::db::Rows* overtaken : {&first, &second})
        EXPECT_THROW(overtaken->next(), QorxError);
    // The text the rows held stays readable; the rows stay failed.
    EXPECT_EQ(first.text(0), QStringLiteral("r1"));
    EXPECT_THROW(first.next(), QorxError);
    auto third = c->query(series, {1});
    while (third.next())
        seen << third.text(0);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("r1"), QStringLiteral("7"), QStringLiteral("r2"),
                                 QStringLiteral("r3")}));
    EXPECT_EQ(c->statementCount() - before, 4u);
}

// Rows that came in one whole answer keep the rules of rows read one by one: overtaken by a later
// statement while rows were left, their next read fails; with no row left they end as ever; a
// failure of the statement's rows is the statement's failure, with the engine's words.
TEST_F(PostgresRowReadTest, AWholeAnswerKeepsTheRulesOfRowsReadOneByOne)
{
    const QString series = QStringLiteral("select 'r' || g as t from generate_series(1, 3) g where g > ?");
    auto c = Connection::open(TestRepository::postgresAdminString());
    const quint64 before = c->statementCount();
    auto left = c->queryWhole(series, {0});
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.text(0), QStringLiteral("r1"));
    auto last = c->queryWhole(series, {2});
    ASSERT_TRUE(last.next());
    EXPECT_EQ(last.text(0), QStringLiteral("r3"));
    EXPECT_EQ(c->scalar(QStringLiteral("select 7 where ? = 1"), {1}).toInt(), 7);
    EXPECT_THROW(left.next(), QorxError);
    EXPECT_EQ(left.text(0), QStringLiteral("r1"));
    EXPECT_FALSE(last.next());
    EXPECT_EQ(c->statementCount() - before, 3u);

    QStringList all;
    auto whole = c->queryWhole(series, {0});
    while (whole.next())
        all << whole.text(0);
    EXPECT_EQ(all, (QStringList{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")}));
    EXPECT_FALSE(whole.next());

    std::optional<QString> failure;
    try {
        auto failing =
            c->queryWhole(QStringLiteral("select 1 / (g - 2) from generate_series(1, 3) g where ? = 1"), {1});
        while (failing.next()) {
        }
    } catch (const QorxError& e) {
        failure = e.description();
    }
    ASSERT_TRUE(failure.has_value()) << "a failing row read as the end of the rows";
    EXPECT_TRUE(failure->contains(QStringLiteral("division by zero"))) << failure->toStdString();
    // The session reads on.
    EXPECT_EQ(c->scalar(QStringLiteral("select 8 where ? = 1"), {1}).toInt(), 8);
}

// Rows not read to their end, still held when a later statement is read, lose none of the later
// statement's rows.
TEST_F(PostgresRowReadTest, RowsReadWhileOthersAreHeldLoseNone)
{
    auto c = Connection::open(TestRepository::postgresAdminString());
    QStringList seen;
    std::optional<qorx::db::Rows> decimals =
        c->query(QStringLiteral("select g + 0.5 from generate_series(1, 2) g where ? = 1"), {1});
    ASSERT_TRUE(decimals->next());
    seen << decimals->text(0);
    auto later =
        c->query(QStringLiteral("select 'r' || g as t from generate_series(1, 3) g where g > ?"), {0});
    ASSERT_TRUE(later.next());
    seen << later.text(0);
    decimals.reset();
    while (later.next())
        seen << later.text(0);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1.5"), QStringLiteral("r1"), QStringLiteral("r2"),
                                 QStringLiteral("r3")}));
}

// A snapshot reads one state of the repository whatever its first query: what another session
// commits after it is not seen, and the hook is shown each statement once.
TEST_F(PostgresRowReadTest, ASnapshotReadsOneStateWhateverItsFirstQuery)
{
    const QString series = QStringLiteral("select 'r' || g as t, g from generate_series(1, 3) g where g > ?");
    struct Row
    {
        const char* name;
        QString first; // the snapshot's first query, with the value 0
    };
    const Row rows[] = {
        {"rows below the driver", series},
        {"no row", QStringLiteral("select 'r' || g as t from generate_series(1, 3) g where g > ? + 5")},
        {"a value the driver reads", QStringLiteral("select 0.5 + g as d from generate_series(1, 2) g where g > ?")},
        {"a text value", QStringLiteral("select ? || 'x' as t, 1 as n")},
    };
    auto run = [&](const QString& first) {
        auto admin = Connection::open(TestRepository::postgresAdminString());
        admin->exec(QStringLiteral("create table if not exists qorx_snapshot_probe (a integer)"));
        admin->exec(QStringLiteral("delete from qorx_snapshot_probe"));
        QStringList seen;
        {
            auto c = Connection::open(TestRepository::postgresAdminString());
            const quint64 before = c->statementCount();
            c->beginSnapshot();
            auto rows = c->query(first, {first.contains(QLatin1String("? ||")) ? QVariant(QStringLiteral("it's"))
                                                                                : QVariant(0)});
            while (rows.next())
                seen << rows.text(0);
            // Committed by another session after the snapshot's first query: not seen.
            admin->exec(QStringLiteral("insert into qorx_snapshot_probe (a) values (?)"), {1});
            seen << c->scalar(QStringLiteral("select count(*) from qorx_snapshot_probe where ? = 1"), {1}).toString();
            auto again = c->query(series, {1});
            while (again.next())
                seen << again.text(0);
            c->rollback();
            seen << QString::number(c->statementCount() - before);
            seen << c->scalar(QStringLiteral("select count(*) from qorx_snapshot_probe where ? = 1"), {1}).toString();
        }
        admin->exec(QStringLiteral("drop table qorx_snapshot_probe"));
        return seen;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList seen = run(row.first);
        EXPECT_EQ(seen.mid(seen.size() - 5),
                  (QStringList{QStringLiteral("0"), QStringLiteral("r2"), QStringLiteral("r3"),
                               QStringLiteral("4"), QStringLiteral("1")}));
    }
}

// A session the server ends while its rows are read fails the reading, rather than ending the rows
// as if there were no more; the session is not kept for the next open.
TEST_F(PostgresRowReadTest, ASessionEndedWhileItsRowsAreReadFailsTheReading)
{
    auto admin = Connection::open(TestRepository::postgresAdminString());
    qlonglong ended = 0;
    {
        auto c = Connection::open(TestRepository::postgresAdminString());
        ended = c->scalar(QStringLiteral("select pg_backend_pid() where ? = 1"), {1}).toLongLong();
        auto rows = c->query(QStringLiteral("select generate_series(1, 100000000) as g where ? = 1"), {1});
        ASSERT_TRUE(rows.next());
        admin->scalar(QStringLiteral("select pg_terminate_backend(?)"), {ended});
        qint64 read = 1;
        EXPECT_THROW(
            {
                while (rows.next())
                    ++read;
            },
            QorxError);
        EXPECT_LT(read, 100000000);
    }
    auto next = Connection::open(TestRepository::postgresAdminString());
    EXPECT_NE(next->scalar(QStringLiteral("select pg_backend_pid() where ? = 1"), {1}).toLongLong(), ended);
}

// Queries sent ahead inside a snapshot answer where they are asked for, as they would have answered
// then: in their order, with statements between them, with a failure inside the pipeline told where
// its query is asked for, and outside a transaction simply run when asked for. The server runs them
// before what is sent after them (their clock is earlier than a statement's sent later).
TEST_F(PostgresRowReadTest, QueriesSentAheadAnswerWhereTheyAreAskedFor)
{
    const QString series = QStringLiteral("select 'r' || g as t from generate_series(1, 3) g where g > ?");
    const QString clock = QStringLiteral("select clock_timestamp()::text where ? = 1");
    // Fails with 1 (a division by zero), not with 0: kept by a run that did not fail.
    const QString failing = QStringLiteral("select 1 / (g - ?) from generate_series(1, 3) g");
    auto texts = [](qorx::db::Rows rows) {
        QStringList all;
        while (rows.next())
            all << rows.text(0);
        return all;
    };
    auto c = Connection::open(TestRepository::postgresAdminString());
    // Kept once, as a run's first batch keeps its statements; a statement read row by row last.
    for (const QString& sql : {series, clock, failing})
        try {
            texts(c->queryWhole(sql, {sql == clock ? 1 : 0}));
        } catch (const QorxError&) {
        }
    auto sendAhead = [&](std::vector<Connection::WholeQuery> queries) {
        texts(c->query(series, {1}));
        return c->sendAhead(queries);
    };
    const QStringList all{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")};

    c->beginSnapshot();
    const quint64 before = c->statementCount();
    EXPECT_TRUE(sendAhead({{series, {0}}, {clock, {1}}, {series, {2}}}));
    const QString later =
        c->scalar(QStringLiteral("select clock_timestamp()::text where ? = 1"), {1}).toString();
    EXPECT_EQ(texts(c->queryWhole(series, {0})), all);
    const QStringList ahead = texts(c->queryWhole(clock, {1}));
    ASSERT_EQ(ahead.size(), 1);
    EXPECT_LT(ahead[0], later) << "the query ran when asked for, not ahead";
    EXPECT_EQ(texts(c->queryWhole(series, {2})), QStringList{QStringLiteral("r3")});
    // Each counts once, where it is asked for.
    EXPECT_EQ(c->statementCount() - before, 5u);

    // Asked for with other values, a query runs as ever; the answers sent ahead wait their turn,
    // and those never asked for end with the transaction.
    EXPECT_TRUE(sendAhead({{series, {0}}, {series, {1}}, {series, {2}}}));
    EXPECT_EQ(texts(c->queryWhole(series, {2})), QStringList{QStringLiteral("r3")});
    EXPECT_EQ(texts(c->queryWhole(series, {0})), all);
    c->commit();
    EXPECT_EQ(texts(c->queryWhole(series, {1})), (QStringList{QStringLiteral("r2"), QStringLiteral("r3")}));

    // A failure is told where its query is asked for, with the engine's words; the queries after
    // it are not run, and the session reads on once the transaction is rolled back.
    c->beginSnapshot();
    EXPECT_TRUE(sendAhead({{series, {0}}, {failing, {1}}, {series, {1}}}));
    EXPECT_EQ(texts(c->queryWhole(series, {0})), all);
    std::optional<QString> failure;
    try {
        texts(c->queryWhole(failing, {1}));
    } catch (const QorxError& e) {
        failure = e.description();
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(QStringLiteral("division by zero"))) << failure->toStdString();
    // The query after it was skipped by the server for that failure, and is told so.
    failure.reset();
    try {
        texts(c->queryWhole(series, {1}));
    } catch (const QorxError& e) {
        failure = e.description();
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(QStringLiteral("division by zero"))) << failure->toStdString();
    c->rollback();
    EXPECT_EQ(c->scalar(QStringLiteral("select 8 where ? = 1"), {1}).toInt(), 8);

    // Outside a transaction nothing goes ahead: each query reads what is there when asked for.
    EXPECT_FALSE(sendAhead({{clock, {1}}}));
    const QString between =
        c->scalar(QStringLiteral("select clock_timestamp()::text where ? = 1"), {1}).toString();
    const QStringList asked = texts(c->queryWhole(clock, {1}));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_GT(asked[0], between);
}

// A reader that keeps the values of many rows holds the texts the rows shared, not each again:
// they stay where the rows gave them after the rows, and the session's answer, are gone.
TEST_F(PostgresRowReadTest, SharedTextsOutliveTheirRowsWhileHeld)
{
    auto c = Connection::open(TestRepository::postgresAdminString());
    KeptTexts k;
    {
        auto rows = c->queryWhole(QStringLiteral("select t from unnest(cast(? as text[])) with ordinality u(t, n) "
                                                 "order by n"),
                                  {QStringLiteral("{") + kRepeatingTexts.join(QLatin1Char(',')) + QStringLiteral("}")});
        k = keepTexts(rows);
    }
    c.reset();
    expectKeptTexts(k);
}

// ---------------------------------------------------------------------------------------------
// Rows handed on while being read

TEST_F(PostgresRowReadTest, RowsMovedWhileBeingReadReadOnFromTheirRow)
{
    // A session reads one result at a time: the rows assigned over come from a second one.
    auto other = Connection::open(TestRepository::postgresAdminString());
    qorx::db::Rows assigned = other->query(QStringLiteral("select 1 where ? = 1"), {1});
    auto c = Connection::open(TestRepository::postgresAdminString());
    auto rows = c->query(QStringLiteral("select 'r' || g as t, g from generate_series(1, 3) g where g > ?"), {0});
    ASSERT_TRUE(rows.next());
    auto moved = std::move(rows);
    EXPECT_EQ(moved.text(0), QStringLiteral("r1"));
    EXPECT_EQ(moved.value(1), QVariant(qlonglong(1)));
    EXPECT_FALSE(rows.next());
    assigned = std::move(moved);
    EXPECT_EQ(assigned.text(0), QStringLiteral("r1"));
    ASSERT_TRUE(assigned.next());
    EXPECT_EQ(assigned.text(0), QStringLiteral("r2"));
    EXPECT_EQ(assigned.value(QStringLiteral("G")), QVariant(qlonglong(2)));
    ASSERT_TRUE(assigned.next());
    EXPECT_EQ(assigned.text(0), QStringLiteral("r3"));
    EXPECT_FALSE(assigned.next());
}

} // namespace
