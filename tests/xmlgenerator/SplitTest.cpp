/*
 * Checks how a pre-condition text with a migrate statement is expanded so that a source table can
 * be read in ranges, and how the results reach the finished XML document. splitRows supplies the
 * repository, a GeneratorHarness wraps it in a context, and addSplitQueries returns the new text
 * through its last argument while leaving declarations and where-conditions in that context. Most
 * tests compare these results directly; the last one runs createXml and looks for them in the
 * written file. Each case builds a fresh harness, because the context keeps what a call has put
 * there.
 */
#include "DocumentWriter.h"
#include "GeneratorFixture.h"
#include "SplitCode.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::xmlgen;
using namespace qorx::xmlgen::test;

namespace {

const QString Sapp = QStringLiteral("sapp");

// The sample rows with split definitions: tdcus001 on a plain field, tdcus002 on a combined
// field, tdcus003 on an index whose first key field is combined.
RepositoryRows splitRows()
{
    RepositoryRows rows = sampleRows();
    // Adds one field row to the source table tsrcx010, whose name is stored in pieces: cpac ts,
    // cmod rcx, flno 010. The lambda writes to the local rows by reference, so it must not outlive
    // this function.
    auto sourceField = [&](const char* name, int no, const char* comb, const char* dom) {
        rows.add(QStringLiteral("zqddi150"),
                 {{"appl", Sapp}, {"cpac", QStringLiteral("ts")}, {"cmod", QStringLiteral("rcx")},
                  {"flno", QStringLiteral("010")}, {"fdnm", QString::fromLatin1(name)}, {"fdno", no},
                  {"comb", QString::fromLatin1(comb)}, {"cdom", QString::fromLatin1(dom)}, {"dept", 0},
                  {"mand", QStringLiteral("N")}});
    };
    // The numbers set the dictionary order: c1 is 4 and c2 is 5, so c1 is declared before c2
    // although the combined field ck lists them the other way round. Keep the two orders
    // different, or the tests can no longer tell which one is being followed.
    sourceField("c1", 4, "N", "tsamnt");
    sourceField("c2", 5, "N", "tsstat");
    sourceField("ck", 6, "Y", "tscuno");
    // sern is the position inside ck. The child with sern 2 goes in first, so the expected list
    // c2,c1 cannot come from the order of insertion.
    for (const auto& [sern, child] : {std::pair{2, "c1"}, std::pair{1, "c2"}})
        rows.add(QStringLiteral("zqddi160"), {{"appl", Sapp}, {"cpac", QStringLiteral("ts")}, {"cmod", QStringLiteral("rcx")},
                                              {"flno", QStringLiteral("010")}, {"fdnm", QStringLiteral("ck")},
                                              {"sern", sern}, {"chld", QString::fromLatin1(child)}});
    // Index 2 starts with the combined field, so its expansion takes two steps: the parts ck and
    // amt, then the children of ck, which gives c2, c1, amt.
    rows.add(QStringLiteral("zqddi200"), {{"appl", Sapp}, {"cpac", QStringLiteral("ts")}, {"cmod", QStringLiteral("rcx")},
                                          {"flno", QStringLiteral("010")}, {"indn", 2}, {"acti", QStringLiteral("Y")},
                                          {"dupl", QStringLiteral("N")}, {"pt01", QStringLiteral("ck")},
                                          {"pt02", QStringLiteral("amt")}});
    // flst takes three forms in these rows: a plain field, a combined field, or INDEX followed by
    // the index number, which turns up as _INDEX2 in the condition.
    rows.add(QStringLiteral("zqmap300"), {{"ttbl", QStringLiteral("tdcus001")}, {"stbl", QStringLiteral("tsrcx010")},
                                          {"flst", QStringLiteral("cuno")}});
    rows.add(QStringLiteral("zqmap300"), {{"ttbl", QStringLiteral("tdcus002")}, {"stbl", QStringLiteral("tsrcx010")},
                                          {"flst", QStringLiteral("ck")}});
    rows.add(QStringLiteral("zqmap300"), {{"ttbl", QStringLiteral("tdcus003")}, {"stbl", QStringLiteral("tsrcx010")},
                                          {"flst", QStringLiteral("INDEX2")}});
    return rows;
}

// These two lines open splitDeclarations even when no field is split, as
// NothingToSplitLeavesTheTextAlone expects.
const QString TwoLongs = QStringLiteral("long var.zqgct872.cnt\r\nlong var.to.lng.pvmn");

// Builds one of the two queries expected in the generated code. bound is the expression compared
// with insn, and prefix is from or to. Target, source and field are fixed in the text, so it fits
// only tdcus001 split on cuno.
QString block(const char* bound, const char* prefix)
{
    return QStringLiteral("\r\nselect zqgct872.*\r\nfrom zqgct872\r\n"
                          "where zqgct872.trtb=\"tdcus001\" and zqgct872.srtb=\"tsrcx010\" and zqgct872.insn=") +
           QLatin1String(bound) +
           QStringLiteral("\r\nselectdo\r\n\tfor var.zqgct872.cnt=1 to 24\r\n\t\ton case strip$(zqgct872.flds(1,var.zqgct872.cnt))"
                          "\r\n\t\t\tcase \"cuno\":\r\n\t\t\t\t") +
           QLatin1String(prefix) +
           QStringLiteral(".tsrcx010.cuno = zqgct872.vals(1,var.zqgct872.cnt)\r\n\t\t\t\tbreak"
                          "\r\n\t\tendcase\r\n\tendfor\r\nendselect");
}

// The code block for the plain split field cuno, assembled from the format's lines.
QString plainCodeBlock()
{
    // The from value is read with insn equal to var.lng.pvmn and the to value with the number
    // after it, so 3 reads instances 3 and 4. The assignment has to stand between the queries
    // because the second one binds var.to.lng.pvmn.
    return block(":var.lng.pvmn", "from") + QStringLiteral("\r\nvar.to.lng.pvmn = var.lng.pvmn + 1\r\n") +
           block(":var.to.lng.pvmn", "to");
}

TEST(SplitQueries, PlainFieldGetsCodeDeclarationsAndCondition)
{
    GeneratorHarness h(splitRows());
    QString out;
    ASSERT_TRUE(SplitCode(h.ctx).addSplitQueries(Sapp, QStringLiteral("x = 1\r\nmigrate tsrcx010"),
                                                 QStringLiteral("tdcus001"), out))
        << h.log().toStdString();
    // The code goes in front of the migrate statement, and the line before it stays as it was. The
    // statement itself is rewritten with two blanks after migrate, where the input has one.
    EXPECT_EQ(out, QStringLiteral("x = 1\r\n") + QStringLiteral("\r\n") + plainCodeBlock() +
                       QStringLiteral("\r\nmigrate  tsrcx010"));
    EXPECT_EQ(h.ctx.splitDeclarations, TwoLongs + QStringLiteral("\r\n\textern domain tscuno from.tsrcx010.cuno"
                                                                 "\r\n\textern domain tscuno to.tsrcx010.cuno"
                                                                 "\r\n\ttable tzqgct872"));
    // The key is the source name in upper case. The range leaves out its lower end and takes in
    // its upper one, so with bounds 10, 20 and 30 the value 20 falls into the first range only and
    // no row is read twice.
    EXPECT_EQ(h.ctx.splitConditions.value(QStringLiteral("TSRCX010")),
              QStringLiteral("(tsrcx010.cuno > :from.tsrcx010.cuno and tsrcx010.cuno <= :to.tsrcx010.cuno)"));
}

// The left side of the condition keeps the name of the combined field or index, while each bound
// becomes a tuple of the fields it expands to. The order inside the tuples must match the key,
// since tuples compare from the first element on.
TEST(SplitQueries, CombinedFieldAndIndexReferenceGiveTuples)
{
    struct Case
    {
        const char* target;
        const char* condition;
        const char* expanded;
    };
    // Blanks and line breaks are part of the expected text: the index form has two blanks after
    // its "and", the combined form has one.
    const Case cases[] = {
        {"tdcus002",
         "(tsrcx010.ck > {:from.tsrcx010.c2 , :from.tsrcx010.c1}\r\n and tsrcx010.ck <= {:to.tsrcx010.c2 , :to.tsrcx010.c1})",
         "c2,c1"},
        {"tdcus003",
         "(tsrcx010._INDEX2 > {:from.tsrcx010.c2 , :from.tsrcx010.c1 , :from.tsrcx010.amt}\r\n and  tsrcx010._INDEX2 <= "
         "{:to.tsrcx010.c2 , :to.tsrcx010.c1 , :to.tsrcx010.amt})",
         "c2,c1,amt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        GeneratorHarness h(splitRows());
        QString out, stored;
        // The expansion is checked on its own first, so a wrong field order shows here before it
        // turns up inside the longer condition.
        EXPECT_EQ(SplitCode(h.ctx).splitFields(Sapp, QString::fromLatin1(c.target), QStringLiteral("tsrcx010"), stored),
                  QString::fromLatin1(c.expanded));
        // The keyword is found in upper case too, and comes back in lower case in the rewritten
        // statement.
        ASSERT_TRUE(SplitCode(h.ctx).addSplitQueries(Sapp, QStringLiteral("MIGRATE tsrcx010"),
                                                     QString::fromLatin1(c.target), out));
        EXPECT_EQ(h.ctx.splitConditions.value(QStringLiteral("TSRCX010")), QString::fromLatin1(c.condition));
        EXPECT_TRUE(out.endsWith(QStringLiteral("\r\nmigrate  tsrcx010")));
        // Declarations in the dictionary's field order, the enumeration read through ltoe.
        EXPECT_TRUE(h.ctx.splitDeclarations.contains(QStringLiteral("\textern domain tsamnt from.tsrcx010.c1\r\n"
                                                                    "\textern domain tsamnt to.tsrcx010.c1\r\n"
                                                                    "\textern domain tsstat from.tsrcx010.c2")));
        // The stored value is converted to suit the field: val for c1, lval and then ltoe for the
        // enumeration c2. The cuno of plainCodeBlock is assigned without a conversion.
        EXPECT_TRUE(out.contains(QStringLiteral("from.tsrcx010.c2 = ltoe(lval(zqgct872.vals(1,var.zqgct872.cnt)))")));
        EXPECT_TRUE(out.contains(QStringLiteral("to.tsrcx010.c1 = val(zqgct872.vals(1,var.zqgct872.cnt))")));
    }
}

// There are two ways to have nothing to do: tdnone01 gets no zqmap300 row in splitRows, and
// tdcus001 has one but its text holds no migrate. Both count as success.
TEST(SplitQueries, NothingToSplitLeavesTheTextAlone)
{
    for (const char* target : {"tdnone01", "tdcus001"}) {
        SCOPED_TRACE(target);
        GeneratorHarness h(splitRows());
        QString out;
        const QString text = QString::fromLatin1(target) == QLatin1String("tdcus001") ? QStringLiteral("x = 1")
                                                                                     : QStringLiteral("migrate tsrcx010");
        ASSERT_TRUE(SplitCode(h.ctx).addSplitQueries(Sapp, text, QString::fromLatin1(target), out));
        EXPECT_EQ(out, text);
        EXPECT_EQ(h.ctx.splitDeclarations, TwoLongs + QStringLiteral("\r\n\ttable tzqgct872"));
    }
}

// Here the target has a split definition, but none for the source named in the text, and that is
// an error. The second case also shows that a tab may follow the keyword and that the statement
// may stand on a later line.
TEST(SplitQueries, SourceWithoutDefinitionFailsWith1009)
{
    const std::pair<const char*, const char*> cases[] = {{"migrate tzzzz001", "tzzzz001"},
                                                         {"x = 1\r\nMIGRATE\ttzzzz002", "tzzzz002"}};
    for (const auto& [text, source] : cases) {
        SCOPED_TRACE(text);
        GeneratorHarness h(splitRows());
        // The preset value shows that a failing call leaves the caller's text untouched.
        QString out = QStringLiteral("unchanged");
        EXPECT_FALSE(SplitCode(h.ctx).addSplitQueries(Sapp, QString::fromLatin1(text), QStringLiteral("tdcus001"), out));
        EXPECT_EQ(out, QStringLiteral("unchanged"));
        EXPECT_EQ(h.log(), QStringLiteral("\t\tERROR:in AddSplitQueries_to_Precondition  ErrNo. 1009: Split Information "
                                          "not given for the Target Table tdcus001 - Source table ") +
                               QString::fromLatin1(source) + QStringLiteral("\r\n"));
    }
}

TEST(SplitQueries, MigrateAsTextOrInsideAWordSplitsNothing)
{
    // Only the statement splits: the word in a "|" comment, in a literal or at the front of a
    // longer name is text, and the pre-condition reaches the document as written.
    const char* const cases[] = {"x = 1 | migrate tsrcx010", "x = \"migrate tsrcx010\"", "migrated tsrcx010",
                                 "var.migrate = 1", "x = \"a|b\" | \"migrate tsrcx010"};
    // In the last case the first bar lies in a literal and only the second opens a comment, so
    // quotes and bars have to be followed in one pass. The quote left open after it is then just
    // comment text.
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        GeneratorHarness h(splitRows());
        QString out;
        ASSERT_TRUE(SplitCode(h.ctx).addSplitQueries(Sapp, QString::fromLatin1(text), QStringLiteral("tdcus001"), out));
        EXPECT_EQ(out, QString::fromLatin1(text));
        EXPECT_TRUE(h.ctx.splitConditions.isEmpty());
    }
}

// The context holds one condition per source name, so a second statement for the same source is
// refused with error 457 and does not replace the first condition.
TEST(SplitQueries, SameSourceTwiceFails)
{
    GeneratorHarness h(splitRows());
    QString out;
    EXPECT_FALSE(SplitCode(h.ctx).addSplitQueries(Sapp, QStringLiteral("migrate tsrcx010 migrate tsrcx010"),
                                                  QStringLiteral("tdcus001"), out));
    EXPECT_TRUE(h.ctx.errorDescription.startsWith(QStringLiteral("\t\tERROR:in AddSplitQueries_to_Precondition  ErrNo. 457:")));
}

TEST(SplitDocument, ConditionMergedIntoTheMainQueryAndDeclarationsInVar)
{
    RepositoryRows rows = splitRows();
    // Gives the main query a where clause of its own, so that the split condition has something to
    // be joined to. The harness takes the rows on construction, hence the change comes before it.
    rows.rows(QStringLiteral("zqmap130"))[0][QStringLiteral("qury")] =
        QStringLiteral("select tsrcx010.* from tsrcx010 where tsrcx010.cuno = 1");
    GeneratorHarness h(rows);
    // createXml is run with the split switched on here; the tests that call addSplitQueries
    // directly do without this flag.
    h.ctx.splitProcvms = true;
    ASSERT_TRUE(DocumentWriter(h.ctx).createXml(
        key(1, QStringLiteral("v001"), QStringLiteral("01"), QStringLiteral("cust"), QStringLiteral("tdcus001")), Sapp,
        QStringLiteral("tapp"), QStringLiteral("migrate tsrcx010"), QStringLiteral("tsrcx010")))
        << h.log().toStdString();
    QFile f(h.file(QStringLiteral("tdcus/xtdcus0010.XML")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString doc = QString::fromLatin1(f.readAll());
    // The split declarations follow the object's own variables. Inside VAR the lines end in CR CR
    // LF, except for the last, which ends in CR LF.
    EXPECT_TRUE(doc.contains(QStringLiteral(
        " <VAR>string var.s(8)\r\r\nlong var.n\r\r\nlong var.zqgct872.cnt\r\r\nlong var.to.lng.pvmn\r\r\n"
        "\textern domain tscuno from.tsrcx010.cuno\r\r\n\textern domain tscuno to.tsrcx010.cuno\r\r\n"
        "\ttable tzqgct872\r\n</VAR>")));
    // The block holds no &, < or >, so it can be compared without XML escaping.
    EXPECT_TRUE(doc.contains(QStringLiteral("<PRE-CONDITIONS>\r\n\r\n") + plainCodeBlock() +
                             QStringLiteral("\r\nmigrate  tsrcx010\r\n</PRE-CONDITIONS>\r\n")));
    // Both conditions are put in brackets before they are joined with "and"; otherwise an "or" in
    // the query's own condition would let rows outside the range through. The comparison signs are
    // escaped here.
    EXPECT_TRUE(doc.contains(QStringLiteral(
        "<tsrcx010>\r\n\r\nselect tsrcx010.*  from tsrcx010 where (tsrcx010.cuno  =  1 ) and (tsrcx010.cuno &gt; "
        ":from.tsrcx010.cuno and tsrcx010.cuno &lt;= :to.tsrcx010.cuno)\r\nSelectDo\r \r\n var.n = 0 \r\n \nEndSelect"
        "\r\n\r\n</tsrcx010>\r\n")))
        << doc.toStdString();
}

} // namespace
