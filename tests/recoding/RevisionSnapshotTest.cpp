// One revision of one mapping object as the recoding utility records it.

#include "RevisionSnapshot.h"
#include "RecodingTestBase.h"

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

using recoding::RevisionSnapshot;

// Takes snapshots of single objects and reads the copies back as text, with fields joined by '|'
// and SQL nulls shown as <null>. The tests change source rows such as those of zqmap120 and
// zqmap140, then look at what arrives in revision tables such as zqmap125 and zqmap145.
class RevisionSnapshotTest : public RecodingTest
{
public:
    // Splits the table code into the three parts of an object's key: "tcibd001" gives "tc", "ibd"
    // and "001". The default user has a capital letter, so an expected "recoder" also shows the
    // change to lower case.
    void snapshot(const QString& table, int revision, const QString& user = QStringLiteral("Recoder"),
                  const QString& cust = fx::Customer)
    {
        RevisionSnapshot::CopyToRevision(connection(), 2, fx::Version, fx::Release, cust, table.left(2),
                                         table.mid(2, 3), table.mid(5), user, qint16(revision));
    }
    // The selected columns are the sort key too, so expected lists must be in the order of the
    // first column, then the second, and so on. The filter on the revision keeps copies from other
    // snapshots out of the result.
    QStringList revisionRows(const QString& table, const QString& columns, int revision)
    {
        return rows(QStringLiteral("select %1 from %2 where revi = %3 order by %1")
                        .arg(columns, table)
                        .arg(revision));
    }
};

// A revision to take and the csta its copied rows must carry.
struct CodeCase
{
    const char* name;
    int revision;
    const char* csta;
};

TEST_P(RevisionSnapshotTest, CopiesEveryPartOfTheObject)
{
    // Both cases run against one repository, so revision 3 is taken with revision 1 already stored
    // and 2 absent. The rows of revision 1 are marked C, those of revision 3 are marked U.
    for (const CodeCase& c : {CodeCase{"First", 1, "C"}, CodeCase{"Later", 3, "U"}}) {
        SCOPED_TRACE(c.name);
        snapshot(QStringLiteral("tcibd001"), c.revision);
        snapshot(QStringLiteral("tdsls401"), c.revision);
        const QString csta = QString::fromLatin1(c.csta);
        const QString r = QString::number(c.revision);
        EXPECT_EQ(
            revisionRows(
                QStringLiteral("zqmap110"),
                QStringLiteral("mprf, vers, rele, cust, tcpac, tcmod, tflno, revi, rinf, isid, sdat, pexp, "
                               "logn"),
                c.revision),
            (QStringList{"2|B61A|01|CUS1|tc|ibd|001|" + r + "|" + kRevisionInfoNow +
                             "|GetCode|2024-12-13|0|recoder",
                         "2|B61A|01|CUS1|td|sls|401|" + r + "|" + kRevisionInfoNow +
                             "|GetCode|2024-12-13|0|recoder"}));
        // Column by column, this also pins the difference between null and empty: the vari of 401
        // stays an empty string while its prtx stays null.
        EXPECT_EQ(revisionRows(QStringLiteral("zqmap125"),
                               QStringLiteral("tflno, prtx, logn, vari, csta, stbl, isms, txtn, comt"),
                               c.revision),
                  (QStringList{"001|migrate tcibd001\r\ndump 1|recoder|long i~^~string s(10)|" + csta +
                                   "|tcibd001|0|<null>|Items",
                               "401|<null>|recoder||" + csta + "|tdsls400|1|<null>|<null>"}));
        EXPECT_EQ(revisionRows(QStringLiteral("zqmap135"), QStringLiteral("icod, qury, logn, csta, txtn"),
                               c.revision),
                  (QStringList{"D|\ti = i + 1|recoder|" + csta + "|",
                               "S|select tcibd001.*\r\nfrom tcibd001|recoder|" + csta + "|<null>",
                               "X|message(\"done\")|recoder|" + csta + "|"}));
        // The dump number is part of what is copied: the five rules of 001 stand under dump 1, the
        // two of 401 under dump 2.
        EXPECT_EQ(revisionRows(QStringLiteral("zqmap145"),
                               QStringLiteral("tflno, dnum, fdnm, type, stat, logn, csta"), c.revision),
                  (QStringList{"001|1|dsca|0|A|recoder|" + csta, "001|1|item|0|A|recoder|" + csta,
                               "001|1|kitm|0|A|recoder|" + csta, "001|1|pric(1)|0|A|recoder|" + csta,
                               "001|1|pric(2)|1|A|recoder|" + csta, "401|2|orno|0|A|recoder|" + csta,
                               "401|2|pono|0|A|recoder|" + csta}));
        // One function row is expected although two objects were copied: an object without
        // functions adds no row here.
        EXPECT_EQ(
            revisionRows(QStringLiteral("zqmap165"), QStringLiteral("tflno, func, logn, csta"), c.revision),
            (QStringList{"001|function extern long calc()\r\n{\r\n\treturn(0)\r\n}|recoder|" + csta}));
        // Only the M-script member has a structure row.
        EXPECT_EQ(
            revisionRows(
                QStringLiteral("zqmap175"),
                QStringLiteral("mprf, vers, rele, cust, bpac, bmod, bflno, cpac, cmod, cflno, logn, csta"),
                c.revision),
            (QStringList{"2|B61A|01|CUS1|td|sls|400|td|sls|401|recoder|" + csta}));
    }
}

// Comparing whole dumps shows more than a row count would: the repeated call neither adds rows nor
// alters the ones already there.
TEST_P(RevisionSnapshotTest, ASecondCallWritesNothing)
{
    snapshot(QStringLiteral("tcibd001"), 2);
    const QStringList once = dump();
    snapshot(QStringLiteral("tcibd001"), 2);
    EXPECT_EQ(dump(), once);
}

TEST_P(RevisionSnapshotTest, AnObjectWithoutAHeaderStillGetsItsRevisionHeader)
{
    // This takes away the source of the zqmap125 copy. The zqmap110 header does not depend on it
    // and is still written, as are the five rule copies.
    exec(QStringLiteral("delete from zqmap120 where tcpac = 'tc'"));
    snapshot(QStringLiteral("tcibd001"), 1);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap110")), QStringList{"1"});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap125")), QStringList{"0"});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap145")), QStringList{"5"});
}

TEST_P(RevisionSnapshotTest, AHeaderUnderAnotherVrcCountsButTheCopiesAreStillWritten)
{
    // The same object and revision as the snapshot below, but under DEV1 instead of B61A.
    fx::insertRow(connection(), QStringLiteral("zqmap110"),
                  {2, "DEV1", "01", "CUS1", "tc", "ibd", "001", 1, "other", "X", "2024-01-01", 0, "someone"});
    snapshot(QStringLiteral("tcibd001"), 1);
    // The stored header is left as it was and no second one joins it, so the check for an existing
    // header must not look at the version. The rule copies are still written, under the version
    // passed in.
    EXPECT_EQ(rows(QStringLiteral("select vers, rinf from zqmap110")), QStringList{"DEV1|other"});
    EXPECT_EQ(rows(QStringLiteral("select distinct vers from zqmap145")), QStringList{"B61A"});
}

// What is already present is judged row by row, not table by table: one rule found at the revision
// does not stop the other four from being copied.
TEST_P(RevisionSnapshotTest, RowsPresentAtTheRevisionAreKeptAndTheRestCopied)
{
    // Differs from the source rule of dsca in its text, so an overwrite would show as the loss of
    // "kept".
    fx::insertRow(connection(), QStringLiteral("zqmap145"),
                  {2, "B61A", "01", "CUS1", "tc", "ibd", "001", 1, "dsca", 1, "kept", 0, "x", "A", "C"});
    fx::insertRow(connection(), QStringLiteral("zqmap165"),
                  {2, "B61A", "01", "CUS1", "tc", "ibd", "001", 1, "kept"});
    snapshot(QStringLiteral("tcibd001"), 1);
    EXPECT_EQ(
        rows(QStringLiteral("select fdnm, mrul from zqmap145 order by fdnm")),
        (QStringList{"dsca|kept", "item|tcibd001.item", "kitm|tckitm.purchased", "pric(1)|tcibd001.pric(1)",
                     "pric(2)|if tcibd001.pric(2) > 0 then\r\n\tvar.pric(2) = tcibd001.pric(2)\r\nendif"}));
    EXPECT_EQ(rows(QStringLiteral("select func from zqmap165")), QStringList{"kept"});
}

// A null must not turn into an empty string or a default on the way. The rule of item also gets a
// text in txtn, which shows that a filled value arrives beside a null one in the same row.
TEST_P(RevisionSnapshotTest, NullsAreCopiedAsNulls)
{
    exec(QStringLiteral("update zqmap120 set comt = null, vari = null where tcpac = 'tc'"));
    exec(QStringLiteral("update zqmap140 set stat = null, txtn = 'doc' where fdnm = 'item'"));
    snapshot(QStringLiteral("tcibd001"), 1);
    EXPECT_EQ(rows(QStringLiteral("select comt, vari, txtn from zqmap125")),
              QStringList{"<null>|<null>|<null>"});
    EXPECT_EQ(rows(QStringLiteral("select stat, txtn from zqmap145 where fdnm = 'item'")),
              QStringList{"<null>|doc"});
}

// The logn of a copy comes from the user passed in, not from the source row: "Someone" is stored,
// "MiXed.User" is passed and "mixed.user" is written, in the header and in the rule copies.
TEST_P(RevisionSnapshotTest, TheUserIsWrittenInLowerCaseWhateverTheSourceHolds)
{
    exec(QStringLiteral("update zqmap120 set logn = 'Someone'"));
    snapshot(QStringLiteral("tcibd001"), 1, QStringLiteral("MiXed.User"));
    EXPECT_EQ(rows(QStringLiteral("select distinct logn from zqmap145")), QStringList{"mixed.user"});
    EXPECT_EQ(rows(QStringLiteral("select logn from zqmap110")), QStringList{"mixed.user"});
}

// A TEST_P body runs just for the parameters its suite is instantiated with, so the tests above
// depend on this line.
QORX_INSTANTIATE_REPOSITORY_TEST(RevisionSnapshotTest);

} // namespace
} // namespace qorx::test
