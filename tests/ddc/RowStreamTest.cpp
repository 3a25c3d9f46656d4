// The batched reads of the comparison: whatever the batch size, a stream gives every row of the
// one ordered read exactly once and in its order, also where several rows share a key, keys hold
// nulls or empty texts, and other reads run on the same connection between two rows.

#include "DdcTestSupport.h"
#include "TestRepository.h"

#include "Merge.h"
#include "RowSet.h"
#include "db/Database.h"

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::ddc;

namespace {

const QStringList kKey{"cpac", "cmod", "flno", "fdnm"};

class RowStreams : public test::RepositoryTest
{
protected:
    // 14 rows of `appl`: three that share one whole key, nulls and empty texts in key columns.
    void addFields(const QString& appl)
    {
        const QVariant null;
        const QList<QVariantList> keys = {
            {"ta", "m01", "001", "f1"}, {"ta", "m01", "001", "f1"}, {"ta", "m01", "001", "f1"},
            {"ta", "m01", "001", "f2"}, {"ta", null, "001", "f1"},  {"ta", "", "001", "f1"},
            {"ta", "", "001", null},    {"ta", "m01", "002", "f1"}, {"tb", "m01", "001", "f1"},
            {"tb", "m01", "001", "f1"}, {null, "m01", "001", "f1"}, {"", "m01", "001", "f1"},
            {"tc", "m02", "001", "f9"}, {"tc", "m02", "001", "f9"},
        };
        int n = 0;
        for (const QVariantList& k : keys)
            connection().exec(
                "insert into zqddi150 (appl, cpac, cmod, flno, fdnm, dsca) values (?, ?, ?, ?, ?, ?)",
                {appl, k[0], k[1], k[2], k[3], QStringLiteral("row %1").arg(++n)});
    }

    // A row as one text, nulls told apart from empty texts.
    static QString text(const QVariantList& row)
    {
        QStringList parts;
        for (const QVariant& v : row)
            parts << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        return parts.join(QLatin1Char('|'));
    }

    // The key part of row texts: appl, cpac, cmod, flno, fdnm are the first five columns.
    static QStringList keysOf(const QStringList& rows)
    {
        QStringList out;
        for (const QString& row : rows)
            out << row.section(QLatin1Char('|'), 0, 4);
        return out;
    }

    QStringList wholeRead(const QString& appl)
    {
        const RowSet all = readRows(
            connection(), "select * from zqddi150 where appl = ? order by " + keyOrder(kKey), {appl});
        QStringList out;
        for (const QVariantList& row : all.rows)
            out << text(row);
        return out;
    }
};

TEST_P(RowStreams, EveryBatchSizeGivesEachRowOnceInKeyOrderWhileOtherReadsRunBetweenRows)
{
    addFields("A");
    addFields("B");
    const QStringList expected = wholeRead("A");
    ASSERT_EQ(expected.size(), 14);
    for (int batch : {1, 2, 3, 4, 5, 13, 14, 15, 10000}) {
        SCOPED_TRACE(batch);
        RowStream a(connection(), "zqddi150", "appl = ?", {"A"}, kKey, batch);
        RowStream b(connection(), "zqddi150", "appl = ?", {"B"}, kKey, batch);
        QStringList fromA, fromB;
        while (const QVariantList* row = a.current()) {
            fromA << text(*row);
            // The other side and a set read in between, as a merge does.
            if (const QVariantList* other = b.current()) {
                fromB << text(*other);
                b.advance();
            }
            EXPECT_EQ(connection().scalar("select count(*) from zqddi150 where appl = ?", {"B"}).toInt(), 14);
            a.advance();
        }
        while (const QVariantList* other = b.current()) {
            fromB << text(*other);
            b.advance();
        }
        // The keys in the order of the whole read; rows that share a whole key may come in any
        // order among themselves.
        EXPECT_EQ(keysOf(fromA), keysOf(expected));
        QStringList sortedA = fromA, sortedExpected = expected;
        sortedA.sort();
        sortedExpected.sort();
        EXPECT_EQ(sortedA, sortedExpected);
        EXPECT_EQ(fromB.size(), 14);
    }
}

// A key that ends in a number: 9 before 10 (numbers, not texts), nulls first, several rows of one
// key; each batch resumes at a key with or without nulls.
TEST_P(RowStreams, ANumberInTheKeyResumesInNumberOrder)
{
    const QVariant null;
    const QStringList key{"cpac", "cmod", "flno", "indn"};
    const QList<QVariantList> keys = {
        {"ta", "m01", "001", 10},   {"ta", "m01", "001", 9},  {"ta", "m01", "001", 9},
        {"ta", "m01", "001", null}, {"ta", "m01", "002", 1},  {"ta", null, "001", 2},
        {"ta", null, "001", null},  {"ta", "m01", null, 100}, {"tb", "m01", "001", 2},
        {"tb", "m01", "001", 11},   {null, "m01", "001", 3},  {"tb", "m02", "001", 1},
    };
    for (const QVariantList& k : keys)
        connection().exec("insert into zqddi200 (appl, cpac, cmod, flno, indn) values ('A', ?, ?, ?, ?)",
                          {k[0], k[1], k[2], k[3]});
    const RowSet all =
        readRows(connection(), "select * from zqddi200 where appl = 'A' order by " + keyOrder(key), {});
    QStringList expected;
    for (const QVariantList& row : all.rows)
        expected << text(row);
    ASSERT_EQ(expected.size(), 12);
    for (int batch : {1, 2, 3, 5, 11, 12, 13}) {
        SCOPED_TRACE(batch);
        RowStream a(connection(), "zqddi200", "appl = ?", {"A"}, key, batch);
        QStringList seen;
        for (const QVariantList* row = a.current(); row; a.advance(), row = a.current())
            seen << text(*row);
        EXPECT_EQ(keysOf(seen), keysOf(expected));
        QStringList sortedSeen = seen, sortedExpected = expected;
        sortedSeen.sort();
        sortedExpected.sort();
        EXPECT_EQ(sortedSeen, sortedExpected);
    }
}

TEST_P(RowStreams, AnApplicationWithoutRowsStillNamesItsColumns)
{
    RowStream none(connection(), "zqddi150", "appl = ?", {"NONE"}, kKey, 2);
    EXPECT_EQ(none.current(), nullptr);
    EXPECT_EQ(none.columnsOf(kKey).size(), 4u);
}

QORX_INSTANTIATE_REPOSITORY_TEST(RowStreams);

} // namespace
