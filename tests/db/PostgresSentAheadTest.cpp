// Queries sent ahead on PostgreSQL (Connection::sendAhead) answer as they would have answered when
// asked for: only a read-only snapshot takes them, answers nobody asked for end with their
// transaction, and a failure among them is told by its own words wherever it comes to light.

#include "QorxError.h"
#include "QtPrinters.h"
#include "TestRepository.h"
#include "db/Database.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using qorx::QorxError;
using qorx::db::Connection;
using qorx::test::TestRepository;

namespace {

// The cases are named in the test output.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

QStringList texts(qorx::db::Rows rows)
{
    QStringList all;
    while (rows.next())
        all << rows.text(0);
    return all;
}

// The description of what `step` throws; nullopt when it throws nothing.
std::optional<QString> failureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const QorxError& e) {
        return e.description();
    }
    return std::nullopt;
}

const QString kValue = QStringLiteral("select v from ahead_value where ? = 1");
const QString kClock = QStringLiteral("select clock_timestamp()::text where ? = 1");

class PostgresSentAhead
{
protected:
    // A session of its own (never kept for the next test) with a table of its own holding 10, and
    // the value query and the clock query kept.
    std::shared_ptr<Connection> session()
    {
        auto c = Connection::open(TestRepository::postgresAdminString() + QStringLiteral(";Pooling=false"));
        c->exec(QStringLiteral("create temporary table ahead_value (v integer)"));
        c->exec(QStringLiteral("insert into ahead_value values (10)"));
        texts(c->queryWhole(kValue, {1}));
        texts(c->queryWhole(kClock, {1}));
        return c;
    }
};

// ---------------------------------------------------------------------------------------------
// A transaction that may write takes nothing ahead: an answer read before a write of its own
// would miss that write.

struct WritingCase
{
    const char* name;
    void (*begin)(Connection&);
};

void PrintTo(const WritingCase& c, std::ostream* os)
{
    *os << c.name;
}

const WritingCase kWritingCases[] = {
    {"WriteTransaction", [](Connection& c) { c.beginWrite(); }},
    {"PlainTransaction", [](Connection& c) { c.begin(); }},
};

class PostgresSentAheadInAWritingTransaction : public ::testing::TestWithParam<WritingCase>,
                                               protected PostgresSentAhead
{
protected:
    void SetUp() override
    {
        if (!TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
    }
};

TEST_P(PostgresSentAheadInAWritingTransaction, IsNotSentAndTheQueryReadsTheTransactionsOwnWrite)
{
    auto c = session();
    GetParam().begin(*c);
    EXPECT_FALSE(c->sendAhead({{kValue, {1}}}));
    c->exec(QStringLiteral("update ahead_value set v = 11"));
    EXPECT_EQ(texts(c->queryWhole(kValue, {1})), QStringList{QStringLiteral("11")});
    c->rollback();
}

INSTANTIATE_TEST_SUITE_P(Transactions, PostgresSentAheadInAWritingTransaction, ::testing::ValuesIn(kWritingCases),
                         caseName<WritingCase>);

// ---------------------------------------------------------------------------------------------
// Answers sent ahead and never asked for end with their transaction, however it ends: the same
// query asked afterwards runs then (its clock is later than a statement's run before it).

struct EndCase
{
    const char* name;
    void (*end)(Connection&);
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

const EndCase kEndCases[] = {
    {"Committed", [](Connection& c) { c.commit(); }},
    {"RolledBack", [](Connection& c) { c.rollback(); }},
};

class PostgresAnswersNeverAskedFor : public ::testing::TestWithParam<EndCase>, protected PostgresSentAhead
{
protected:
    void SetUp() override
    {
        if (!TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
    }
};

TEST_P(PostgresAnswersNeverAskedFor, DoNotOutliveTheirTransaction)
{
    auto c = session();
    c->beginSnapshot();
    ASSERT_TRUE(c->sendAhead({{kClock, {1}}}));
    GetParam().end(*c);
    const QString between = c->scalar(kClock, {1}).toString();
    const QStringList asked = texts(c->queryWhole(kClock, {1}));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_GT(asked[0], between) << "an answer sent ahead in the transaction before was taken";
}

INSTANTIATE_TEST_SUITE_P(Ends, PostgresAnswersNeverAskedFor, ::testing::ValuesIn(kEndCases),
                         caseName<EndCase>);

// ---------------------------------------------------------------------------------------------
// A query sent ahead fails in the pipeline and nobody asks for it: the failure aborted the
// transaction, and whatever runs next is told that failure, not that the transaction is aborted.

const QString kFailing = QStringLiteral("select 1 / (g - ?) from generate_series(1, 3) g");

struct UnaskedFailureCase
{
    const char* name;
    // What comes after the queries sent ahead; it throws.
    void (*next)(Connection&);
};

void PrintTo(const UnaskedFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

const UnaskedFailureCase kUnaskedFailureCases[] = {
    {"Commit", [](Connection& c) { c.commit(); }},
    {"AnotherStatement", [](Connection& c) { c.scalar(QStringLiteral("select 8 where ? = 1"), {1}); }},
    {"AQuerySentAheadLater",
     [](Connection& c) {
         c.sendAhead({{kValue, {1}}});
         texts(c.queryWhole(kValue, {1}));
     }},
    {"AQueryAfterItInThePipeline", [](Connection& c) { texts(c.queryWhole(kClock, {1})); }},
};

class PostgresUnaskedFailure : public ::testing::TestWithParam<UnaskedFailureCase>, protected PostgresSentAhead
{
protected:
    void SetUp() override
    {
        if (!TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
    }
};

TEST_P(PostgresUnaskedFailure, IsToldByItsCause)
{
    auto c = session();
    texts(c->queryWhole(kFailing, {0}));
    c->beginSnapshot();
    ASSERT_TRUE(c->sendAhead({{kValue, {1}}, {kFailing, {1}}, {kClock, {1}}}));
    EXPECT_EQ(texts(c->queryWhole(kValue, {1})), QStringList{QStringLiteral("10")});
    const std::optional<QString> failure = failureOf([&] { GetParam().next(*c); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(QStringLiteral("division by zero"))) << failure->toStdString();
    EXPECT_FALSE(failure->contains(QStringLiteral("current transaction is aborted"))) << failure->toStdString();
    c->rollback();
    EXPECT_EQ(c->scalar(QStringLiteral("select 8 where ? = 1"), {1}).toInt(), 8);
}

INSTANTIATE_TEST_SUITE_P(Next, PostgresUnaskedFailure, ::testing::ValuesIn(kUnaskedFailureCases),
                         caseName<UnaskedFailureCase>);

} // namespace
