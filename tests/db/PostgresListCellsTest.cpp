// A reader may ask PostgreSQL for many rows as one row of lists (arrays) and read each list's
// elements as cells: each element must read as the same value read as a row of its own would,
// whatever the server's quoting and escaping of it in the array's text, and a value that is no
// list of texts or whole numbers must be refused rather than read as something else.

#include "TestRepository.h"
#include "db/Database.h"

#include <gtest/gtest.h>

#include <vector>

using qorx::db::Connection;
using qorx::db::Rows;
using qorx::test::TestRepository;

namespace {

struct ListCase
{
    const char* name;
    const char* list; // an SQL expression of the value
    bool readable;    // whether it reads as a list of cells
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

// A cell as a reader sees it, wherever its text was read to.
struct SeenCell
{
    Rows::Cell kind;
    QString text;
    qlonglong number;
    bool operator==(const SeenCell&) const = default;
};

void PrintTo(const SeenCell& c, std::ostream* os)
{
    *os << int(c.kind) << " \"" << c.text.toStdString() << "\" " << c.number;
}

SeenCell seenOf(const Rows::CellValue& v)
{
    return {v.kind, v.kind == Rows::Cell::Text ? v.textValue() : QString(),
            v.kind == Rows::Cell::Integer ? v.number : 0};
}

class PostgresListCells : public ::testing::TestWithParam<ListCase>
{
protected:
    void SetUp() override
    {
        if (!TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
    }
};

TEST_P(PostgresListCells, ReadEachElementAsARowOfItsOwnReadsIt)
{
    const ListCase& c = GetParam();
    auto connection = Connection::open(TestRepository::postgresAdminString());
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "texts shared" : "texts of their own");
        // The elements one row each, as the server reads them out of the same value.
        std::vector<SeenCell> expected;
        if (c.readable) {
            Rows rows = connection->queryWhole(QStringLiteral("select unnest(%1)").arg(QLatin1StringView(c.list)));
            if (shared)
                rows.shareRepeatedTexts();
            std::vector<Rows::CellValue> cell(1);
            while (rows.next()) {
                rows.cells(0, cell);
                expected.push_back(seenOf(cell[0]));
            }
        }
        // The list read twice in one answer, so that texts read before are read again.
        Rows rows = connection->queryWhole(
            QStringLiteral("select %1 from generate_series(1, 2)").arg(QLatin1StringView(c.list)));
        if (shared)
            rows.shareRepeatedTexts();
        std::vector<Rows::CellValue> cells;
        while (rows.next()) {
            const qsizetype count = rows.listCells(0, cells);
            if (!c.readable) {
                EXPECT_EQ(count, -1);
                continue;
            }
            ASSERT_EQ(count, qsizetype(expected.size()));
            std::vector<SeenCell> read;
            for (qsizetype i = 0; i < count; ++i)
                read.push_back(seenOf(cells[size_t(i)]));
            EXPECT_EQ(read, expected);
        }
    }
}

const ListCase kLists[] = {
    {"PlainTexts", "array['f000', 'f001', 'srsrc001.s0']::text[]", true},
    {"TextsTheServerQuotes",
     "array['a b', '', 'NULL', 'null', 'x\"y', 'back\\slash', '{,}', E'tab\\there', ' lead', 'trail ']::text[]",
     true},
    {"NullsAmongTexts", "array[null, 'a', null, '', null]::text[]", true},
    {"TextsBeyondAscii", "array['für', 'ü\"x', E'\\uFFFE', 'plain']::text[]", true},
    {"RepeatedTexts", "array['tcd0', 'tcd1', 'tcd0', 'tcd0', 'a very long repeated text', 'a very long repeated text']",
     true},
    {"PaddedCharacters", "array['ab', 'a b ']::char(5)[]", true},
    {"LimitedCharacters", "array['ab', 'a\"b']::varchar(8)[]", true},
    {"WholeNumbers", "array[0, -1, 42, 2147483647, -2147483648, null]::int[]", true},
    {"SmallAndBigWholeNumbers", "array[1, -32768]::int2[] || array[]::int2[]", true},
    {"BigWholeNumbers", "array[9223372036854775807, -9223372036854775808, 12345678901234567]::int8[]", true},
    {"NoElements", "array[]::text[]", true},
    {"Null", "null::text[]", false},
    {"NotAList", "'{a,b}'::text", false},
    {"RealNumbers", "array[1.5, 2]::numeric[]", false},
    {"Dates", "array[date '2024-01-02']", false},
    {"TwoDimensions", "array[['a', 'b'], ['c', 'd']]::text[]", false},
    {"BoundsOfItsOwn", "'[0:1]={a,b}'::text[]", false},
};

INSTANTIATE_TEST_SUITE_P(Lists, PostgresListCells, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// A reader reads a column's list of row after row into the same cells, where a list mostly repeats
// the one before it: each must still read as its own value, also where it differs from the one
// before only in its bytes, follows a value that was no list, or is read into other cells.
TEST(PostgresListCellsInTurn, EachListReadsAsItsOwnValue)
{
    if (!TestRepository::postgresAvailable())
        GTEST_SKIP() << "QORX_TEST_PG is not set";
    auto connection = Connection::open(TestRepository::postgresAdminString());
    Rows rows = connection->queryWhole(QStringLiteral(
        "select l from (values (1, '{ab,cd}'::text[]), (2, '{ab,cd}'), (3, '{ab,ce}'), (4, null), "
        "(5, '{ab,ce}'), (6, '{x,y}'), (7, '{x,y}'), (8, '{x,y}')) v(n, l) order by n"));
    rows.shareRepeatedTexts();
    const std::vector<std::vector<QString>> expected{{"ab", "cd"}, {"ab", "cd"}, {"ab", "ce"}, {},
                                                     {"ab", "ce"}, {"x", "y"},   {"x", "y"},   {"x", "y"}};
    std::vector<Rows::CellValue> cells, others;
    for (size_t row = 0; row < expected.size(); ++row) {
        SCOPED_TRACE(row + 1);
        ASSERT_TRUE(rows.next());
        // The sixth list goes to cells of its own: the seventh, the same list, is read into the
        // first cells, which still hold the fifth.
        std::vector<Rows::CellValue>& into = row == 5 ? others : cells;
        const qsizetype count = rows.listCells(0, into);
        if (row == 3) {
            EXPECT_EQ(count, -1);
            continue;
        }
        ASSERT_EQ(count, qsizetype(expected[row].size()));
        for (qsizetype i = 0; i < count; ++i) {
            ASSERT_EQ(into[size_t(i)].kind, Rows::Cell::Text);
            EXPECT_EQ(into[size_t(i)].textValue(), expected[row][size_t(i)]);
        }
    }
}

TEST(SqliteListCells, NoValueReadsAsAList)
{
    auto connection = Connection::open(QStringLiteral("Provider=SQLite;Data Source=:memory:"),
                                       qorx::db::OpenMode::CreateIfMissing);
    Rows rows = connection->queryWhole(QStringLiteral("select '{a,b}'"));
    ASSERT_TRUE(rows.next());
    std::vector<Rows::CellValue> cells;
    EXPECT_EQ(rows.listCells(0, cells), -1);
}

} // namespace
