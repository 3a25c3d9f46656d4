// Applying recoded rules: which rules are rewritten and which revisions record them.

#include "RuleApplier.h"
#include "QorxError.h"
#include "RecodingTestBase.h"
#include "RuleGrid.h"

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

using recoding::ApplyRow;
using recoding::RuleApplier;

// The proposals expected for two fields of tcibd001. They are compared character by character, so
// the blanks before the comma and the closing bracket count.
const QString kNewDsca = QStringLiteral("GetCode(\"KITM\" ,tcibd001.dsca,30 )");
const QString kNewItem = QStringLiteral("GetCode(\"KITM\" ,tcibd001.item,16 )");

// Runs the applier in two ways: apply() takes rows written by hand, which allows any order and bad
// values, while applyAll() goes through the proposals for the chosen domains. The results are read
// back from the rules in zqmap140 and from the revision tables.
class RuleApplierTest : public RecodingTest
{
public:
    // A new applier for each call, so nothing it remembers about an object carries over from one
    // apply to the next. Whether revisions are kept comes from the session, which tests change
    // through SelScme beforehand.
    void apply(const std::vector<ApplyRow>& rows) { RuleApplier(session).UpdateRules(rows); }
    // Lists revision headers under any version, since the query does not filter on vers.
    QStringList revisions()
    {
        return rows(QStringLiteral("select tcpac, tcmod, tflno, revi from zqmap110 order by tflno, revi"));
    }
    // The last field, csta, is what most tests are after: in a revision taken after the rewriting,
    // C marks the rules rewritten for it and U those carried along.
    QStringList revisionRules(int revision)
    {
        return rows(QStringLiteral("select tflno, dnum, fdnm, mrul, csta from zqmap145 where revi = ? "
                                   "order by tflno, dnum, fdnm"),
                    {revision});
    }
    // Gives an empty string when no such rule is stored, so a missing rule fails the comparison
    // instead of reading past the list.
    QString rule(const QString& field, const QString& vers = fx::Version)
    {
        return rows(QStringLiteral("select mrul from zqmap140 where fdnm = ? and vers = ? and tcpac = 'tc'"),
                    {field, vers})
            .value(0);
    }
};

// Builds one grid row. The key is table and field, as in "tcibd001.dsca"; the dump number stays
// text, so that a test can pass one that is no valid number.
ApplyRow row(const char* key, const char* dump, const QString& rule, const char* apply = "yes")
{
    return {QString::fromLatin1(key), QString::fromLatin1(dump), rule, QString::fromLatin1(apply)};
}

// The stored rule of pric(2), which none of these tests rewrites, so it must turn up unchanged in
// the revisions, line breaks and tab included.
const QString kOldPric2 =
    QStringLiteral("if tcibd001.pric(2) > 0 then\r\n\tvar.pric(2) = tcibd001.pric(2)\r\nendif");

// An object without revisions gets two from one apply: revision 1 is taken before its rules are
// rewritten, revision 2 holds the result. Two rewritten rules of the same object share that pair.
TEST_P(RuleApplierTest, TheFirstApplyRecordsTheOldStateAndTheNewOne)
{
    chooseDomains({{"tc", "dsca"}, {"tc", "item"}});
    applyAll();
    EXPECT_EQ(rule(QStringLiteral("dsca")), kNewDsca);
    EXPECT_EQ(rule(QStringLiteral("item")), kNewItem);
    EXPECT_EQ(revisions(), (QStringList{"tc|ibd|001|1", "tc|ibd|001|2"}));
    EXPECT_EQ(revisionRules(1),
              (QStringList{"001|1|dsca|tcibd001.dsca|C", "001|1|item|tcibd001.item|C",
                           "001|1|kitm|tckitm.purchased|C", "001|1|pric(1)|tcibd001.pric(1)|C",
                           "001|1|pric(2)|" + kOldPric2 + "|C"}));
    // Only the two rewritten rules are marked C here, whereas in revision 1 all five are, because
    // there the object is recorded for the first time.
    EXPECT_EQ(revisionRules(2),
              (QStringList{"001|1|dsca|" + kNewDsca + "|C", "001|1|item|" + kNewItem + "|C",
                           "001|1|kitm|tckitm.purchased|U", "001|1|pric(1)|tcibd001.pric(1)|U",
                           "001|1|pric(2)|" + kOldPric2 + "|U"}));
    EXPECT_EQ(rows(QStringLiteral("select distinct logn from zqmap145")), QStringList{"recoder"});
}

TEST_P(RuleApplierTest, AnObjectWithRevisionsOneToThreeGetsFour)
{
    // Headers alone are enough to count as revisions; no rule copies are stored for them. The
    // highest is 3, so the apply adds 4, and no extra revision for the old state is taken as it is
    // for an object without any.
    for (int r = 1; r <= 3; ++r)
        fx::insertRow(connection(), QStringLiteral("zqmap110"),
                      {2, r == 2 ? "DEV1" : "B61A", "01", "CUS1", "tc", "ibd", "001", r, "old", "I",
                       "2024-01-01", 0, "x"});
    applyAll();
    EXPECT_EQ(revisions(), (QStringList{"tc|ibd|001|1", "tc|ibd|001|2", "tc|ibd|001|3", "tc|ibd|001|4"}));
    EXPECT_EQ(revisionRules(4),
              (QStringList{"001|1|dsca|" + kNewDsca + "|C", "001|1|item|tcibd001.item|U",
                           "001|1|kitm|tckitm.purchased|U", "001|1|pric(1)|tcibd001.pric(1)|U",
                           "001|1|pric(2)|" + kOldPric2 + "|U"}));
}

TEST_P(RuleApplierTest, AnObjectAppliedAgainAfterAnotherGetsAFurtherRevision)
{
    // Rows are handled in grid order, and a change of object closes a revision. The first row
    // gives tcibd001 revisions 1 and 2, the second gives 1 and 2 to both tables of the tdsls400
    // group, and the third returns to tcibd001 and adds 3. Collecting the rows per object first
    // would give two revisions there, not three.
    apply({row("tcibd001.dsca", "1", QStringLiteral("A1")), row("tdsls400.orno", "1", QStringLiteral("B1")),
           row("tcibd001.item", "1", QStringLiteral("A2"))});
    EXPECT_EQ(revisions(), (QStringList{"tc|ibd|001|1", "tc|ibd|001|2", "tc|ibd|001|3", "td|sls|400|1",
                                        "td|sls|400|2", "td|sls|401|1", "td|sls|401|2"}));
    // Revision 3 was taken after dsca was rewritten.
    EXPECT_EQ(rows(QStringLiteral(
                  "select fdnm, mrul, csta from zqmap145 where revi = 3 and fdnm in ('dsca', 'item') "
                  "order by fdnm")),
              (QStringList{"dsca|A1|U", "item|A2|C"}));
}

TEST_P(RuleApplierTest, AProfileNotUnderRevisionControlKeepsNoRevisions)
{
    for (const char* scme : {"N", "", "X"}) {
        SCOPED_TRACE(scme);
        session.SelScme = QString::fromLatin1(scme);
        // The value is part of the new text because the passes share one repository: with the same
        // text each time, the second pass could not tell its own write from the first one's.
        apply({row("tcibd001.dsca", "1", QStringLiteral("new ") + QString::fromLatin1(scme))});
        EXPECT_EQ(rule(QStringLiteral("dsca")), QStringLiteral("new ") + QString::fromLatin1(scme));
        EXPECT_EQ(revisions(), QStringList());
        EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap145")), QStringList{"0"});
    }
}

// The mark is read as every other reader of the profile reads it.
TEST_P(RuleApplierTest, AMarkInOtherLettersOrWithBlanksKeepsRevisions)
{
    // Blanks around the mark and its letter case are ignored, so this counts as Y and the usual
    // two revisions appear.
    session.SelScme = QStringLiteral(" y ");
    apply({row("tcibd001.dsca", "1", kNewDsca)});
    EXPECT_EQ(rule(QStringLiteral("dsca")), kNewDsca);
    EXPECT_EQ(revisions(), (QStringList{"tc|ibd|001|1", "tc|ibd|001|2"}));
}

TEST_P(RuleApplierTest, TwoMembersOfAnMScriptShareOneGroupCopy)
{
    // The three rows touch two tables of one group, one after the other, so they share a single
    // pair of revisions. Moving on from tdsls400 to tdsls401 does not open a third, as a return to
    // an unrelated object would.
    apply({row("tdsls400.orno", "1", QStringLiteral("H")), row("tdsls401.orno", "2", QStringLiteral("L1")),
           row("tdsls401.pono", "2", QStringLiteral("L2"))});
    EXPECT_EQ(revisions(), (QStringList{"td|sls|400|1", "td|sls|400|2", "td|sls|401|1", "td|sls|401|2"}));
    EXPECT_EQ(revisionRules(2), (QStringList{"400|1|odat|tdsls400.odat|U", "400|1|orno|H|C",
                                             "401|2|orno|L1|C", "401|2|pono|L2|C"}));
    // The base is listed as a child of itself. The structure is the same in both revisions, so its
    // rows go from C to U even though rules of the group were rewritten.
    EXPECT_EQ(rows(QStringLiteral("select revi, cflno, bflno, csta from zqmap175 order by revi, cflno")),
              (QStringList{"1|400|400|C", "1|401|400|C", "2|400|400|U", "2|401|400|U"}));
}

TEST_P(RuleApplierTest, AnMScriptThatIsNowhereAChildIsVersionedAsAnOrdinaryObject)
{
    // Without structure rows tdsls401 belongs to no group, so tdsls400 gets no revision although
    // it would get one as the base.
    exec(QStringLiteral("delete from zqmap170"));
    apply({row("tdsls401.pono", "2", QStringLiteral("L2"))});
    EXPECT_EQ(revisions(), (QStringList{"td|sls|401|1", "td|sls|401|2"}));
    EXPECT_EQ(revisionRules(2), (QStringList{"401|2|orno|tdsls400.orno|U", "401|2|pono|L2|C"}));
}

// Each VRC's rule takes the proposal made from its own text: the copy's rule used to be written
// over the profile's own one (or the other way round, whichever the grid listed last).
TEST_P(RuleApplierTest, ARuleUnderTwoVrcsIsRewrittenInEachFromItsOwnText)
{
    // Now dsca is stored under two versions with different texts, so a rewrite that ignored the
    // version would leave the same proposal in both.
    addRule(fx::CustomerProfile, fx::Customer, QStringLiteral("tcibd001"), 1, QStringLiteral("dsca"),
            QStringLiteral("dev.dsca"), 0, fx::DevelopmentVersion);
    // Has no counterpart under the profile's own version, and the apply leaves its text alone.
    addRule(fx::CustomerProfile, fx::Customer, QStringLiteral("tcibd001"), 1, QStringLiteral("extra"),
            QStringLiteral("dev.extra"), 0, fx::DevelopmentVersion);
    applyAll();
    EXPECT_EQ(rule(QStringLiteral("dsca")), kNewDsca);
    EXPECT_EQ(rule(QStringLiteral("dsca"), QStringLiteral("DEV1")),
              QStringLiteral("GetCode(\"KITM\" ,dev.dsca,30 )"));
    // The revision records the profile's own rule; the rule only the other VRC has is recorded
    // under the profile's VRC.
    EXPECT_EQ(
        rows(QStringLiteral("select vers, fdnm, mrul, csta from zqmap145 where revi = 2 and fdnm in ('dsca', "
                            "'extra') order by fdnm")),
        (QStringList{"B61A|dsca|" + kNewDsca + "|C", "B61A|extra|dev.extra|U"}));
}

// One content of the apply cell and whether a row holding it is applied.
struct ApplyTextCase
{
    const char* name;
    const char* text;
    bool applied;
};

// Letter case is ignored but blanks are not: "yes " leaves the rule alone, unlike the revision
// mark, which is accepted with blanks around it.
TEST_P(RuleApplierTest, OnlyYesInAnyLetterCaseAppliesARow)
{
    const ApplyTextCase cases[] = {
        {"Lower", "yes", true}, {"Upper", "YES", true}, {"Mixed", "yEs", true},   {"No", "no", false},
        {"Empty", "", false},   {"Letter", "y", false}, {"Blank", "yes ", false},
    };
    for (const ApplyTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the old text back in each pass; otherwise the "new" left by an earlier case would
        // hide whether this one was applied.
        exec(QStringLiteral("update zqmap140 set mrul = 'old' where fdnm = 'dsca'"));
        session.SelScme = QStringLiteral("N");
        // The empty row must be passed over without reading its key or dump number, since neither
        // could be converted.
        apply({row("tcibd001.dsca", "1", QStringLiteral("new"), c.text), row("", "", QString(), "")});
        EXPECT_EQ(rule(QStringLiteral("dsca")), c.applied ? QStringLiteral("new") : QStringLiteral("old"));
    }
}

// The session keeps revisions here, so equal dumps also show that a row not applied opens no
// revision for its object.
TEST_P(RuleApplierTest, AGridWithNothingAppliedChangesNothing)
{
    const QStringList before = dump();
    apply({row("tcibd001.dsca", "1", QStringLiteral("new"), "no"), row("", "", QString(), "")});
    EXPECT_EQ(dump(), before);
}

// The object is versioned because a row names it, not because a rule was found. The rewrite meets
// no stored rule, so revision 2 has no C at all.
TEST_P(RuleApplierTest, ARuleNoLongerStoredStillVersionsItsObject)
{
    apply({row("tcibd001.gone", "1", QStringLiteral("new"))});
    EXPECT_EQ(revisions(), (QStringList{"tc|ibd|001|1", "tc|ibd|001|2"}));
    EXPECT_EQ(rows(QStringLiteral("select distinct csta from zqmap145 where revi = 2")), QStringList{"U"});
}

// A row that must make the apply fail, the SQL that prepares the repository for it, empty when
// none is needed, and the error number expected.
struct FailureCase
{
    const char* name;
    const char* setup;
    ApplyRow row;
    long number;
};

TEST_P(RuleApplierTest, AFailingApplyLeavesEverythingAsItWas)
{
    // The first case has no room for a next revision, as 32767 is the highest value of a signed
    // 16-bit number. The second makes tdsls401 a child of tdsls402 besides its base tdsls400,
    // which leaves its group ambiguous. The last two fail on the dump number: "one" is no number
    // and 40000 is above 32767.
    const FailureCase cases[] = {
        {"RevisionAtTheLimit",
         "insert into zqmap110 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi) values "
         "(2, 'B61A', '01', 'CUS1', 'tc', 'ibd', '001', 32767)",
         row("tcibd001.dsca", "1", QStringLiteral("new")), err::Overflow},
        {"TableChildOfTwoMScripts",
         "insert into zqmap170 values (2, 'DEV1', '01', 'CUS1', 'td', 'sls', '402', 'td', 'sls', '401')",
         row("tdsls401.pono", "2", QStringLiteral("new")), recoding::ApplyRefused},
        {"DumpNumberNotANumber", "", row("tcibd001.dsca", "one", QStringLiteral("new")), err::TypeMismatch},
        {"DumpNumberAbove16Bits", "", row("tcibd001.dsca", "40000", QStringLiteral("new")), err::Overflow},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.setup)
            exec(QString::fromLatin1(c.setup));
        // Taken after the setup, so the rows added there belong to the state that must survive.
        const QStringList before = dump();
        try {
            // A valid row goes first, so the check covers more than the failing row: nothing of
            // the earlier rewrite or its revisions may remain.
            apply({row("tcibd001.item", "1", QStringLiteral("first")), c.row});
            ADD_FAILURE() << "the apply went through";
        } catch (const QorxError& e) {
            EXPECT_EQ(e.number(), c.number) << e.description().toStdString();
        }
        EXPECT_EQ(dump(), before);
        // The cases share one repository. Left in place, the header at 32767 would make the first
        // row of the following cases overflow, and they would fail for the wrong reason.
        if (*c.setup)
            exec(QStringLiteral("delete from zqmap110"));
        exec(QStringLiteral("delete from zqmap170 where vers = 'DEV1'"));
    }
}

TEST_P(RuleApplierTest, ChildTablesOfAGroupAndItsBase)
{
    // A marker value, to tell a base that was written from one that was left alone.
    QString base = QStringLiteral("unchanged");
    EXPECT_EQ(RuleApplier::GetMScriptChildTables(connection(), 2, QStringLiteral("tdsls401"), base),
              QStringLiteral("tdsls400,tdsls401"));
    EXPECT_EQ(base, QStringLiteral("tdsls400"));
    base = QStringLiteral("unchanged");
    // For an object in no group the result is empty and the base argument keeps its old value, so
    // a caller has to look at the result before using the base.
    EXPECT_EQ(RuleApplier::GetMScriptChildTables(connection(), 2, QStringLiteral("tcibd001"), base),
              QString());
    EXPECT_EQ(base, QStringLiteral("unchanged"));
    EXPECT_TRUE(RuleApplier::IsMScriptObject(connection(), QStringLiteral("2"), QStringLiteral("tdsls401")));
    EXPECT_FALSE(RuleApplier::IsMScriptObject(connection(), QStringLiteral("2"), QStringLiteral("tcibd001")));
    // A table the repository does not know gives false, not an error.
    EXPECT_FALSE(RuleApplier::IsMScriptObject(connection(), QStringLiteral("2"), QStringLiteral("tcxxx999")));
    // Checked out, the group's structure rows stand under the development VRC too: one group still.
    exec(
        QStringLiteral("insert into zqmap170 select mprf, 'DEV1', rele, cust, bpac, bmod, bflno, cpac, cmod, "
                       "cflno from zqmap170 where mprf = 2"));
    // The doubled rows name the same base, so each table is still listed once and the group is
    // accepted, unlike a DEV1 row that names a different base. The marker set above was still in
    // place, so the base checked next comes from this call.
    EXPECT_EQ(RuleApplier::GetMScriptChildTables(connection(), 2, QStringLiteral("tdsls401"), base),
              QStringLiteral("tdsls400,tdsls401"));
    EXPECT_EQ(base, QStringLiteral("tdsls400"));
}

QORX_INSTANTIATE_REPOSITORY_TEST(RuleApplierTest);

} // namespace
} // namespace qorx::test
