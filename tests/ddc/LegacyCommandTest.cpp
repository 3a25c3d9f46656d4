// `qorx compare-dictionaries --legacy` over legacy applications whose fields are read a batch at a
// time beside their tables: every compared table finds exactly its own fields, whatever fields of
// other tables lie between, and a pair larger than one batch loses and repeats no field.

#include "DdcTestSupport.h"

#include "HostRun.h"
#include "RepositoryFixture.h"
#include "TestRepository.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::test::ddc;
using qorx::test::HostRun;
using qorx::test::runQorx;
using qorx::test::fixture::insertRow;

namespace {

// Each test fills the legacy tables of L1 and L2, runs the command through compare() and checks
// its exit code and what it reports, either line by line in the ZQLDC files or by the totals it
// prints and the stored rows. The table and file definitions stand in zqlgy140 and zqlgy141, their
// fields together in zqlgy150, tied to them by cpac, cmod and flno. The result folder has run
// number 1 in its path, so a test that compares repeatedly must call clearPair() in between.
const QVariant Null;

// appl, cpac, cmod, flno, seqn, flna, dsca, dtyp, nrdl, spos, epos: a text field of width 10,
// described by its name.
QVariantList field(const QString& appl, const QVariant& cmod, const QVariant& flno, int seqn,
                   const QString& flna)
{
    return {appl, "zq", cmod, flno, seqn, flna, flna, "S", 0, 0, 10};
}

// The field lines of that field: compared unchanged, only in the source, only in the target.
QString unchanged(const QString& cmod, const QString& flno, const QString& seqn, const QString& flna)
{
    // After the run, the status and the four parts of the field's key come pairs of source and
    // target values: sequence, description, type, decimals and the start and end positions.
    return bar(
        {"1", "U", "zq", cmod, flno, flna, seqn, seqn, flna, flna, "S", "S", "0", "0", "0", "0", "10", "10"});
}
QString removed(const QString& cmod, const QString& flno, const QString& seqn, const QString& flna)
{
    // The missing side shows 0 for numbers and a blank for texts: field F2 of table B with
    // sequence 2 gives 1|R|zq|tbl|B|F2|2|0|F2| |S| |0|0|0|0|10|0.
    return bar(
        {"1", "R", "zq", cmod, flno, flna, seqn, "0", flna, " ", "S", " ", "0", "0", "0", "0", "10", "0"});
}
QString added(const QString& cmod, const QString& flno, const QString& seqn, const QString& flna)
{
    return bar(
        {"1", "N", "zq", cmod, flno, flna, "0", seqn, " ", flna, " ", "S", "0", "0", "0", "0", "0", "10"});
}

// One case: the tables and fields to insert for both sides, and the lines expected in the two
// result files, in file order.
struct Pair
{
    const char* name;
    QStringList sourceTables; // flno of zqlgy140 rows (zq, tbl)
    QStringList targetTables;
    QList<QVariantList> fields;
    QStringList tableLines;
    QStringList fieldLines;
};

class LegacyCommand : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped())
            return;
        // Both applications are registered once for the whole test; clearPair() leaves these rows
        // in place.
        for (const char* appl : {"L1", "L2"})
            insertRow(connection(), "zqddi100", {appl, "legacy", Null, Null, Null, 0});
    }

    HostRun compare(const QString& folder)
    {
        QDir().mkpath(folder);
        return runQorx({"compare-dictionaries", "--repo", repoString(), "--folder", folder, "--source", "L1",
                        "--target", "L2", "--legacy"});
    }

    // The folder named after run, source and target occurs twice, one inside the other.
    QString resultFolder(const QString& folder) const { return folder + "/DDCRuns/1-L1-L2/1-L1-L2"; }

    void clearPair()
    {
        // Clears the input, the results and the run headers. Without the last, the next comparison
        // of the pair would be numbered 1.1 and resultFolder() would point to the wrong place.
        for (const char* table :
             {"zqlgy140", "zqlgy141", "zqlgy150", "zqddc100", "zqldc140", "zqldc141", "zqldc150"})
            connection().exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    }
};

TEST_P(LegacyCommand, EveryTableFindsExactlyItsOwnFields)
{
    // Field rows of unlisted tables are placed before, between and after the listed ones, where a
    // reader that walks both lists together could stop too early or take them for its own. A table
    // listed twice needs its fields again after they were already used: the first B pairs with the
    // target and is U, the second has no partner and is R. A table whose own values agree still
    // becomes C when its fields differ, as D does with F1 removed and F2 added.
    const Pair cases[] = {
        {"FieldsOfTablesNeitherSideListsAreLeftOut",
         {"A", "C"},
         {"A", "C"},
         {field("L1", "tbl", "A", 1, "F1"), field("L1", "tbl", "B", 1, "F1"),
          field("L1", "tbl", "C", 1, "F1"), field("L2", "tbl", "A", 1, "F1"),
          field("L2", "tbl", "B", 1, "F9"), field("L2", "tbl", "C", 1, "F1"),
          field("L2", "tbl", "D", 1, "F1"), field("L1", "tbl", "0", 1, "F1")},
         {"1|U|zq|tbl|A", "1|U|zq|tbl|C"},
         {unchanged("tbl", "A", "1", "F1"), unchanged("tbl", "C", "1", "F1")}},
        {"ATableListedTwiceFindsItsFieldsBothTimes",
         {"B", "B"},
         {"B"},
         {field("L1", "tbl", "B", 1, "F1"), field("L2", "tbl", "B", 1, "F1")},
         {"1|U|zq|tbl|B", "1|R|zq|tbl|B"},
         {unchanged("tbl", "B", "1", "F1"), removed("tbl", "B", "1", "F1")}},
        {"OneSidedTablesBetweenSharedOnesKeepTheirFields",
         {"A", "B", "D"},
         {"A", "C", "D"},
         {field("L1", "tbl", "A", 1, "F1"), field("L1", "tbl", "B", 1, "F1"),
          field("L1", "tbl", "B", 2, "F2"), field("L1", "tbl", "D", 1, "F1"),
          field("L2", "tbl", "A", 1, "F1"), field("L2", "tbl", "C", 1, "F1"),
          field("L2", "tbl", "D", 1, "F2")},
         {"1|U|zq|tbl|A", "1|R|zq|tbl|B", "1|N|zq|tbl|C", "1|C|zq|tbl|D"},
         {unchanged("tbl", "A", "1", "F1"), removed("tbl", "B", "1", "F1"), removed("tbl", "B", "2", "F2"),
          added("tbl", "C", "1", "F1"), removed("tbl", "D", "1", "F1"), added("tbl", "D", "1", "F2")}},
        {"FieldsWhoseCodeHasANullPartBelongToNoTable",
         {"X"},
         {"X"},
         {field("L1", Null, "X", 1, "F0"), field("L1", "tbl", "X", 2, "F1"),
          field("L2", "tbl", Null, 1, "F0"), field("L2", "tbl", "X", 2, "F1")},
         {"1|U|zq|tbl|X"},
         {unchanged("tbl", "X", "2", "F1")}},
        {"TablesWithoutFieldsPassOverTheFieldsOfOthers",
         {"A", "E"},
         {"A", "E"},
         {field("L1", "tbl", "C", 1, "F1"), field("L2", "tbl", "B", 1, "F1"),
          field("L2", "tbl", "E", 1, "F1")},
         {"1|U|zq|tbl|A", "1|C|zq|tbl|E"},
         {added("tbl", "E", "1", "F1")}},
    };
    for (const Pair& k : cases) {
        SCOPED_TRACE(k.name);
        clearPair();
        // Description and login are the same on both sides, so a shared table can differ only
        // through its fields.
        for (const QString& t : k.sourceTables)
            insertRow(connection(), "zqlgy140", {"L1", "zq", "tbl", t, t, "DSN", "u", "p"});
        for (const QString& t : k.targetTables)
            insertRow(connection(), "zqlgy140", {"L2", "zq", "tbl", t, t, "DSN", "u", "p"});
        for (const QVariantList& f : k.fields)
            insertRow(connection(), "zqlgy150", f);
        // A folder for each case keeps files of an earlier case from being read as the result of
        // this one.
        const QString folder = repo().folder() + "/" + QLatin1String(k.name);
        const HostRun r = compare(folder);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        // The lines are not sorted before the comparison, so their order in the file is checked as
        // well.
        EXPECT_EQ(fileLines(resultFolder(folder) + "/ZQLDC140.dat"), k.tableLines);
        EXPECT_EQ(fileLines(resultFolder(folder) + "/ZQLDC150.dat"), k.fieldLines);
    }
}

TEST_P(LegacyCommand, FileDefinitionsFindTheirFieldsAmongTheFieldsOfTables)
{
    // appl, cpac, cmod, flno, dsca, ftyp, sepr, fixd, tqul, tcol, cnul, nskp, rsep
    for (const char* appl : {"L1", "L2"})
        insertRow(connection(), "zqlgy141",
                  {appl, "zq", "fil", "a.txt", "Orders", "D", ",", 0, "\"", 1, 0, 5, Null});
    // Only a.txt has a definition. The fields of 0.txt come before it in order, those of cmod tbl
    // after it, and neither may show up in the result.
    for (const QVariantList& f : {field("L1", "fil", "0.txt", 1, "F1"), field("L1", "fil", "a.txt", 1, "F1"),
                                  field("L1", "tbl", "T", 1, "F1"), field("L2", "fil", "a.txt", 1, "F1"),
                                  field("L2", "fil", "a.txt", 2, "F2"), field("L2", "tbl", "A", 1, "F1")})
        insertRow(connection(), "zqlgy150", f);
    const QString folder = repo().folder() + "/files";
    const HostRun r = compare(folder);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // All values of the definition agree; it is C only because the target has the additional field
    // F2. The null rsep is written as a blank on both sides.
    EXPECT_EQ(fileLines(resultFolder(folder) + "/ZQLDC141.dat"),
              QStringList({bar({"1", "C",  "zq", "fil", "a.txt", "Orders", "Orders", "D", "D", ",", ",", "0",
                                "0", "\"", "\"", "1",   "1",     "0",      "0",      "5", "5", " ", " "})}));
    EXPECT_EQ(fileLines(resultFolder(folder) + "/ZQLDC150.dat"),
              QStringList({unchanged("fil", "a.txt", "1", "F1"), added("fil", "a.txt", "2", "F2")}));
}

TEST_P(LegacyCommand, APairLargerThanOneReadLosesAndRepeatsNoField)
{
    // 400 tables of 30 fields each side: 12,000 field rows, more than one read's batch.
    const QString tables =
        QStringLiteral("with recursive t(i) as (select 0 union all select i + 1 from t where i < 399)");
    // Adding 1000 gives every table number four digits, T1000 to T1399, so that text order and
    // numeric order are the same.
    for (const char* appl : {"L1", "L2"}) {
        connection().exec(
            "insert into zqlgy140 (appl, cpac, cmod, flno, dsca) " + tables +
                " select cast(? as text), 'zq', 'tbl', 'T' || cast(1000 + i as text), 'generated' from t",
            {appl});
        // Continues the same recursive with clause by a second series from 1 to 30. Joining the
        // two without a condition gives each table fields F11 to F40.
        connection().exec(
            "insert into zqlgy150 (appl, cpac, cmod, flno, seqn, flna, dsca, dtyp, nrdl, spos, epos) " +
                tables +
                ", k(j) as (select 1 union all select j + 1 from k where j < 30) "
                "select cast(? as text), 'zq', 'tbl', 'T' || cast(1000 + i as text), j, "
                "'F' || cast(10 + j as text), 'field', 'S', 0, 0, 10 from t, k",
            {appl});
    }
    // The target lacks 4 tables and has one field changed in 8 others.
    for (int i = 0; i < 400; ++i) {
        const QString flno = QStringLiteral("T%1").arg(1000 + i);
        // True for i = 7, 107, 207 and 307. The table goes together with its fields, so these must
        // come out as removed and not as fields without a table.
        if (i % 100 == 7)
            for (const char* table : {"zqlgy140", "zqlgy150"})
                connection().exec(
                    QStringLiteral("delete from %1 where appl = 'L2' and flno = ?").arg(QLatin1String(table)),
                    {flno});
        // True for 8 values, 9, 59 and so on up to 359, none of which is a deleted table. One end
        // position changes from 10 to 99.
        if (i % 50 == 9)
            connection().exec("update zqlgy150 set epos = 99 where appl = 'L2' and flno = ? and seqn = 3",
                              {flno});
    }
    const HostRun r = compare(repo().folder() + "/large");
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // Of 400 tables 4 are removed and 8 changed through a field, which leaves 388 unchanged.
    EXPECT_TRUE(r.out.contains("zqldc140: N 0 R 4 U 388 C 8\n")) << r.out.toStdString();
    // The 4 removed tables take 4 x 30 = 120 fields with them, and 12,000 - 120 - 8 = 11,872 stay
    // unchanged. A lost and a repeated field could cancel out in these totals, which is why the
    // distinct names are counted as well.
    EXPECT_TRUE(r.out.contains("zqldc150: N 0 R 120 U 11872 C 8\n")) << r.out.toStdString();
    // Each field line names a field of its own table once.
    EXPECT_EQ(connection()
                  .scalar("select count(*) from (select distinct flno, flna from zqldc150 where runn = 1) d")
                  .toInt(),
              12000);
}

QORX_INSTANTIATE_REPOSITORY_TEST(LegacyCommand);

} // namespace
