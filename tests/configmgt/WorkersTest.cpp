// The per-table writers of a check-in, driven directly on one component of profile 2 (tc ibd 009)
// whose standard and development rows each case writes.

#include "ScmTestBase.h"

#include "HeaderCheckin.h"
#include "PartDeltas.h"

#include <gtest/gtest.h>

namespace qorx::test {
namespace {

// Holds the profile, the standard VRC, the development VRC and the object. insert() and the
// structure test spell out the same values, so a change here must be made there too, or the
// writers will not find the rows.
const scm::Component kComponent{2,
                                {QStringLiteral("B61A"), QStringLiteral("01"), QStringLiteral("CUS1")},
                                {QStringLiteral("DEV1"), QStringLiteral("01"), QStringLiteral("CUS1")},
                                {QStringLiteral("tc"), QStringLiteral("ibd"), QStringLiteral("009")}};
const QDateTime kNow(QDate(2024, 12, 13), QTime(15, 4, 5));

// Derives from RepositoryTest and not from ScmTest: the writers are free functions that take the
// connection, so no component object is needed.
class WorkersTest : public RepositoryTest
{
protected:
    // Gives NULL a marker of its own, so that the expectations can tell it from an empty text,
    // which shows as nothing between two bars.
    QStringList rows(const QString& sql)
    {
        QStringList out;
        db::Rows r = connection().query(sql);
        while (r.next()) {
            QStringList values;
            for (int i = 0; i < r.columnCount(); ++i)
                values << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    // Writes one row of the test object under the given version. The seven key values come first,
    // so the statement needs 7 marks plus one for each value: the six values of a rule make 13.
    // The columns text must name as many columns as there are values, in the same order.
    void insert(const QString& table, const QString& vers, const QString& columns, const QVariantList& values)
    {
        QStringList marks;
        for (int i = 0; i < 7 + int(values.size()); ++i)
            marks << QStringLiteral("?");
        connection().exec(
            QStringLiteral("insert into %1 (mprf, vers, rele, cust, tcpac, tcmod, tflno, %2) values (%3)")
                .arg(table, columns, marks.join(QLatin1Char(','))),
            QVariantList{2, vers, "01", "CUS1", "tc", "ibd", "009"} + values);
    }
};

// A default-constructed QVariant is invalid and is bound as SQL NULL.
const QVariant Null;

// Puts one part into the standard, the development version or both, runs the three passes of
// checkinParts and checks the standard row, the revision row and the returned flag.
TEST_P(WorkersTest, PartDeltasCompareAsEachTableDoes)
{
    struct Case
    {
        const char* name;
        bool rules;                // else main-query parts
        QVariantList standard;     // content (txtn last); empty: no standard part
        QVariantList development;  // empty: no development part
        const char* standardAfter; // content of the standard part afterwards, "-" when gone
        const char* revision;      // content, csta of its revision row
        bool changed;
    };
    // Blanks at the ends do not count for a query: the standard text stays and the code is U. For
    // a rule they do: "r " replaces "r" and the code is C. A NULL text number in the copy does not
    // wipe the standard one, so 5 stays, yet the revision row has NULL and the code is C. A
    // removed part leaves the standard table but still gets a revision row, with emptied texts and
    // the old text number; a removed rule also has its type set to 0.
    const Case cases[] = {
        {"QueryDiffersOnlyInBlanks",
         false,
         {"select a ", "7"},
         {" select a", "7"},
         "select a |7",
         "select a |7|U",
         false},
        {"QueryTextNumberNullOnOneSide", false, {"q", Null}, {"q", "3"}, "q|3", "q|3|C", true},
        {"QueryRemoved", false, {"q", "3"}, {}, "-", "|3|C", true},
        {"QueryAdded", false, {}, {"q", Null}, "q|<null>", "q|<null>|C", true},
        {"RuleDiffersOnlyInBlanks",
         true,
         {"r", 0, "A", Null},
         {"r ", 0, "A", Null},
         "r |0|A|<null>",
         "r |0|A|<null>|C",
         true},
        {"RuleKeepsItsTextNumberWhenTheCopyHasNone",
         true,
         {"r", 0, "A", "5"},
         {"r", 0, "A", Null},
         "r|0|A|5",
         "r|0|A|<null>|C",
         true},
        {"RuleRemoved", true, {"r", 1, "A", "5"}, {}, "-", "|0||5|C", true},
        {"RuleUnchanged",
         true,
         {"r", 1, "A", Null},
         {"r", 1, "A", Null},
         "r|1|A|<null>",
         "r|1|A|<null>|U",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same keys, so rows left by one case would collide or pair up with
        // those of the next.
        for (const char* t : {"zqmap130", "zqmap135", "zqmap140", "zqmap145"})
            connection().exec(QStringLiteral("delete from ") + QLatin1String(t));
        const QString table = c.rules ? QStringLiteral("zqmap140") : QStringLiteral("zqmap130");
        const QString columns = c.rules ? QStringLiteral("dnum, fdnm, mrul, type, stat, txtn")
                                        : QStringLiteral("scpac, scmod, sflno, icod, qury, txtn");
        // Both versions get the same key, which makes the two rows versions of one part; only the
        // content differs.
        const QVariantList key = c.rules ? QVariantList{1, "item"} : QVariantList{"tc", "ibd", "009", "S"};
        if (!c.standard.isEmpty())
            insert(table, QStringLiteral("B61A"), columns, key + c.standard);
        if (!c.development.isEmpty())
            insert(table, QStringLiteral("DEV1"), columns, key + c.development);
        const scm::PartTable& parts = c.rules ? scm::ruleTable() : scm::queryTable();
        bool changed = false;
        // The call stands to the left of || so that it runs in each pass. With changed on the
        // left, a change found in pass A would skip M and D.
        for (const char* mode : {"A", "M", "D"})
            changed = scm::checkinParts(connection(), parts, kComponent, 4, QStringLiteral("Admin"),
                                        QString::fromLatin1(mode)) ||
                      changed;
        EXPECT_EQ(changed, c.changed);
        const QString content =
            c.rules ? QStringLiteral("mrul, type, stat, txtn") : QStringLiteral("qury, txtn");
        const QStringList after =
            rows(QStringLiteral("select %1 from %2 where vers = 'B61A'").arg(content, table));
        // The "-" stands for no row at all, which is not the same as a row of empty values.
        EXPECT_EQ(after, QString::fromLatin1(c.standardAfter) == QLatin1String("-")
                             ? QStringList()
                             : QStringList{QString::fromLatin1(c.standardAfter)});
        // One revision row is expected even when nothing changed, then with code U. The user is
        // passed as Admin but looked up as admin.
        EXPECT_EQ(
            rows(QStringLiteral("select %1, csta from %2 where revi = 4 and vers = 'B61A' and logn = 'admin'")
                     .arg(content, parts.revisionTable)),
            QStringList{QString::fromLatin1(c.revision)});
    }
}

TEST_P(WorkersTest, PassMOfAnotherLetterCaseAndItsRepeatAddNothingTwice)
{
    insert(QStringLiteral("zqmap140"), QStringLiteral("B61A"), QStringLiteral("dnum, fdnm, mrul, type, stat"),
           {1, "item", "r", 0, "A"});
    insert(QStringLiteral("zqmap140"), QStringLiteral("DEV1"), QStringLiteral("dnum, fdnm, mrul, type, stat"),
           {1, "item", "s", 0, "A"});
    // The mode is a lower-case a here, and the call still reports a change.
    EXPECT_TRUE(scm::checkinParts(connection(), scm::ruleTable(), kComponent, 4, QStringLiteral("a"),
                                  QStringLiteral("a")));
    // By now the rule has been handled, so pass M returns false. The single row s|C below shows
    // that it wrote no second revision row.
    EXPECT_FALSE(scm::checkinParts(connection(), scm::ruleTable(), kComponent, 4, QStringLiteral("a"),
                                   QStringLiteral("M")));
    EXPECT_EQ(rows(QStringLiteral("select mrul, csta from zqmap145")), QStringList{"s|C"});
}

// Checks in one header and compares the standard header and its revision row with the expected
// texts.
TEST_P(WorkersTest, HeaderStatusAndChangeCode)
{
    struct Case
    {
        const char* name;
        QVariantList standard;    // prtx stbl vari txtn comt isms; empty: none
        QVariantList development; // prtx stbl vari txtn comt isms stat
        const char* after;        // prtx|stat|txtn|comt|isms|logn|lusr of the standard header
        const char* revision;     // prtx|txtn|comt|isms|csta
    };
    // The change code and the status are decided separately. With only the M-script flag
    // different, V stays V, the flag 1 is copied and the code is U; with P against p, V falls back
    // to M and the code is C. A copy in status C ends as D when its pre-condition is NULL and it
    // has a comment, but as M when the comment is empty too. A single blank counts as a
    // pre-condition, so that row also ends as M.
    const Case cases[] = {
        {"TrailingBlankIsNoChange",
         {"p ", "s", "v", Null, "c", 0},
         {"p", "s", "v", Null, "c", 0, "M"},
         "p|M|<null>|c|0||admin",
         "p|<null>|c|0|U"},
        {"OtherLetterCaseIsAChange",
         {"p", "s", "v", Null, "c", 0},
         {"P", "s", "v", Null, "c", 0, "V"},
         "P|M|<null>|c|0||admin",
         "P|<null>|c|0|C"},
        {"OnlyTheMScriptFlagDiffers",
         {"p", "s", "v", Null, "c", 0},
         {"p", "s", "v", Null, "c", 1, "V"},
         "p|V|<null>|c|1||admin",
         "p|<null>|c|1|U"},
        {"CommentOnly",
         {Null, "s", "v", Null, "c", 0},
         {Null, "s", "v", Null, "c", 0, "C"},
         "<null>|D|<null>|c|0||admin",
         "<null>|<null>|c|0|U"},
        {"NeitherTextNorComment",
         {Null, "s", "v", Null, "", 0},
         {Null, "s", "v", Null, "", 0, "C"},
         "<null>|M|<null>||0||admin",
         "<null>|<null>||0|U"},
        {"ABlankPreConditionCounts",
         {" ", "s", "v", Null, "c", 0},
         {" ", "s", "v", Null, "c", 0, "C"},
         " |M|<null>|c|0||admin",
         " |<null>|c|0|U"},
        {"NullTextNumberKeepsTheStandardOne",
         {"p", "s", "v", "5", "c", 0},
         {"p", "s", "v", Null, "c", 0, "M"},
         "p|M|5|c|0||admin",
         "p|<null>|c|0|C"},
        {"NullCommentBecomesEmpty",
         {"p", "s", "v", Null, Null, 0},
         {"p", "s", "v", Null, Null, 0, "M"},
         "p|M|<null>||0||admin",
         "p|<null>||0|U"},
        {"NoStandardHeader",
         {},
         {Null, "s", "v", Null, Null, 0, "C"},
         "<null>|M|<null>||0||admin",
         "<null>|<null>||0|U"},
        {"NoDevelopmentHeader", {"p", "s", "v", "5", "c", 1}, {}, "|M|5||0||admin", "|<null>||0|C"},
    };
    const QString columns = QStringLiteral("prtx, stbl, vari, txtn, comt, isms, logn");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"zqmap120", "zqmap125"})
            connection().exec(QStringLiteral("delete from ") + QLatin1String(t));
        if (!c.standard.isEmpty())
            insert(QStringLiteral("zqmap120"), QStringLiteral("B61A"), columns,
                   c.standard + QVariantList{"admin"});
        // development carries stat as its seventh value, but logn belongs before it in the column
        // list. The list is therefore cut after six values, and admin is put in between.
        if (!c.development.isEmpty())
            insert(QStringLiteral("zqmap120"), QStringLiteral("DEV1"), columns + QStringLiteral(", stat"),
                   c.development.mid(0, 6) + QVariantList{"admin", c.development[6]});
        // Without a development header the standard one is emptied, not deleted: "p", 5, "c" and
        // flag 1 become an empty text, 5, an empty comment and 0.
        scm::checkinHeader(connection(), kComponent, 4, QStringLiteral("Admin"), kNow);
        // The query has no filter on version, so a single row also proves that the development
        // header is gone. The holder admin must be cleared, and the user passed as Admin must
        // appear as admin in lusr.
        EXPECT_EQ(rows(QStringLiteral("select prtx, stat, txtn, comt, isms, logn, lusr from zqmap120")),
                  QStringList{QString::fromLatin1(c.after)});
        EXPECT_EQ(rows(QStringLiteral(
                      "select prtx, txtn, comt, isms, csta from zqmap125 where revi = 4 and logn = 'admin'")),
                  QStringList{QString::fromLatin1(c.revision)});
    }
}

// Here the object is the child of a structure row, and the cases vary the base it hangs under in
// each version.
TEST_P(WorkersTest, StructureRowOfAChild)
{
    struct Case
    {
        const char* name;
        const char* standardBase;    // nullptr: no standard row
        const char* developmentBase; // nullptr: no development row
        const char* after;           // bases of the standard rows
        const char* revision;        // bflno|csta|logn, or "" for none
    };
    // When both versions have a row, the standard keeps its base and the revision takes that of
    // the copy: 400 and 500 leave 400 in the standard and 500 with U in the revision. A row found
    // only in the standard is removed without a revision row.
    const Case cases[] = {
        {"InBoth", "400", "400", "400", "400|U|Admin"},
        {"InBothUnderOtherBases", "400", "500", "400", "500|U|Admin"},
        {"OnlyInTheCopy", nullptr, "500", "500", "500|C|Admin"},
        {"OnlyStandard", "400", nullptr, "", ""},
        {"InNeither", nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"zqmap170", "zqmap175"})
            connection().exec(QStringLiteral("delete from ") + QLatin1String(t));
        // A row of this table is keyed by base and child, not by the columns that insert() writes,
        // so the statement is spelled out. Within the loop its name hides the fixture's insert().
        const QString insert =
            QStringLiteral("insert into zqmap170 (mprf, vers, rele, cust, bpac, bmod, bflno, cpac, "
                           "cmod, cflno) values (2, ?, '01', 'CUS1', 'td', 'sls', ?, 'tc', 'ibd', '009')");
        if (c.standardBase)
            connection().exec(insert, {"B61A", QString::fromLatin1(c.standardBase)});
        if (c.developmentBase)
            connection().exec(insert, {"DEV1", QString::fromLatin1(c.developmentBase)});
        scm::checkinStructure(connection(), kComponent, 4, QStringLiteral("Admin"));
        const QString after = QString::fromLatin1(c.after);
        EXPECT_EQ(rows(QStringLiteral("select bflno from zqmap170 where vers = 'B61A'")),
                  after.isEmpty() ? QStringList() : QStringList{after});
        // The development row must go in each case, whether or not the standard had one.
        EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap170 where vers = 'DEV1'")),
                  QStringList{"0"});
        const QString revision = QString::fromLatin1(c.revision);
        // The user keeps the capital here, Admin as passed, whereas the header test expects lower
        // case.
        EXPECT_EQ(
            rows(QStringLiteral("select bflno, csta, logn from zqmap175 where revi = 4 and vers = 'B61A'")),
            revision.isEmpty() ? QStringList() : QStringList{revision});
    }
}

// Tests written with TEST_P run only once their suite is instantiated with parameters.
QORX_INSTANTIATE_REPOSITORY_TEST(WorkersTest);

} // namespace
} // namespace qorx::test
