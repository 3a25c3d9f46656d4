/*
 * Tests the parts of a document one at a time: turning field rules into dump elements, storing
 * field details, computing a row size and building the main query. The builders take their input
 * from the harness context as well as from the repository, so field details, variable text and the
 * migrate word count have to be set before build is called. A failing build returns false and
 * reports its message through the context and the log. Expected texts are exact, down to blanks,
 * line ends and escaping.
 */
#include "DumpSection.h"
#include "FieldDetails.h"
#include "GeneratorFixture.h"
#include "MainQuerySection.h"
#include "RowSize.h"
#include "SplitCode.h"

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::xmlgen;
using namespace qorx::xmlgen::test;

namespace {

// A default that is left out becomes the empty value of the type, so type S with length 10 gets
// String.Set$(" ",10) as both initial and default value. A blank case or alignment asks for no
// conversion.
CFieldInfo field(const char* name, const char* type, qint32 length, const char* fieldCase = " ",
                 const char* align = " ", const char* mand = "N", const char* defaultValue = "")
{
    CFieldInfo f;
    f.StrTableName = QStringLiteral("tdcus001");
    f.StrFieldName = QString::fromLatin1(name);
    f.StrFieldType = QString::fromLatin1(type);
    f.IntFieldLength = length;
    f.StrFieldCase = QString::fromLatin1(fieldCase);
    f.StrFieldAlign = QString::fromLatin1(align);
    f.StrMandField = QString::fromLatin1(mand);
    f.StrInitialValue = emptyValueForFieldType(f.StrFieldType, QString::number(length));
    f.StrDefaultValue = QString::fromLatin1(defaultValue).isEmpty() ? f.StrInitialValue : QString::fromLatin1(defaultValue);
    return f;
}

// Type 0 is a single expression, type 1 a block of statements.
CDumpInfo rule(const char* name, const char* text, qint16 type = 0)
{
    CDumpInfo r;
    r.IntDumpNo = 1;
    r.StrTargetTableName = QStringLiteral("tdcus001");
    r.StrFieldName = QString::fromLatin1(name);
    r.StrMapRule = QString::fromLatin1(text);
    r.IntFieldType = type;
    return r;
}

struct RuleCase
{
    const char* name;
    CFieldInfo field;
    CDumpInfo rule;
    const char* expected;
};

// An element is named after its field in capitals; rate(12) becomes RATE-12, because an XML name
// cannot hold parentheses. An expression rule ends up in VALUE. A block rule keeps its statements
// there and carries the conversion of its variable, such as var.tdcus001.cuno, in the TVAR
// attribute.
class FieldWithRule : public ::testing::TestWithParam<RuleCase>
{
};

// The table code is followed by tapp and then sapp, as in DumpSection::build, while
// MainQuerySection::build takes sapp first. Both are strings, so a swap would still compile.
TEST_P(FieldWithRule, RewritesByDomain)
{
    GeneratorHarness h;
    const RuleCase& c = GetParam();
    EXPECT_EQ(DumpSection(h.ctx).fieldWithRule(c.field, c.rule, QStringLiteral("tdcus001"), QStringLiteral("tapp"),
                                               QStringLiteral("sapp")),
              QString::fromLatin1(c.expected));
}

// For type S, a literal or constant is wrapped in a test for an empty result: with length 5 and
// case L, "Ab" becomes tolower$("Ab"), and empty.string(1;5) stands in when that is empty. The
// quotes of this test are escaped twice in VALUE but once in TVAR. Blanks in an expression are
// dropped outside literals and kept inside them. Of two empty() calls the first alone is replaced.
// A mandatory K is wrapped in MANDUTC, and a mandatory E read through etol falls back to its
// default, here 2, when it yields 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldWithRule,
    ::testing::Values(
        RuleCase{"EmptyOnTextFieldIsItsEmptyValue", field("nm", "S", 10), rule("nm", "empty()"),
                 "<NM TYPE = \"0\"><VALUE>String.Set$(\" \",10)</VALUE></NM>\r\n"},
        RuleCase{"ReferenceOfSameDomainStaysAlone", field("cuno", "S", 10, "U", "L"), rule("cuno", "tsrcx010.cuno"),
                 "<CUNO TYPE = \"0\"><VALUE>tsrcx010.cuno</VALUE></CUNO>\r\n"},
        RuleCase{"NumericSourceOnTextFieldIsConverted", field("nm", "S", 12, " ", "R"), rule("nm", "tsrcx010.amt"),
                 "<NM TYPE = \"0\"><VALUE>Right.Align(str$(tsrcx010.amt),12)</VALUE></NM>\r\n"},
        RuleCase{"ShorterSourceIsRightAligned", field("nm", "M", 12, " ", " "), rule("nm", "tsrcx010.cuno"),
                 "<NM TYPE = \"0\"><VALUE>to.native(tsrcx010.cuno)</VALUE></NM>\r\n"},
        RuleCase{"LowerCaseTextLiteral", field("nm", "S", 5, "L"), rule("nm", "\"Ab\""),
                 "<NM TYPE = \"0\"><VALUE>(tolower$(\"Ab\"))=&amp;quot;&amp;quot; ? "
                 "empty.string(1;5):tolower$(\"Ab\")</VALUE></NM>\r\n"},
        RuleCase{"BlanksInsideLiteralStayWhenDefaultIsReplaced", field("nm", "S", 9, " ", " ", "N", "\"x\""),
                 rule("nm", "\"a  b\" + default()"),
                 "<NM TYPE = \"0\"><VALUE>(\"a  b\"+\"x\")=&amp;quot;&amp;quot; ? "
                 "empty.string(1;9):\"a  b\"+\"x\"</VALUE></NM>\r\n"},
        RuleCase{"UnknownConstantKeepsTheReference", field("nm", "S", 4), rule("nm", "target(tdstat.nope)"),
                 "<NM TYPE = \"0\"><VALUE>(target(tdstat.nope)| ENUM Constant tdstat.nope NOT FOUND in the DATA "
                 "DICTIONARY)=&amp;quot;&amp;quot; ? empty.string(1;4):target(tdstat.nope)| ENUM Constant "
                 "tdstat.nope NOT FOUND in the DATA DICTIONARY</VALUE></NM>\r\n"},
        RuleCase{"TextBlockCarriesItsTestInTvar", field("cuno", "S", 10, "U", "L"),
                 rule("cuno", "var.x = a < b", 1),
                 "<CUNO TYPE = \"1\" TVAR = \"(Left.Align(toupper$(var.tdcus001.cuno),10))=&quot;&quot; ? "
                 "empty.string(1;10):Left.Align(toupper$(var.tdcus001.cuno),10)\"> "
                 "<VALUE>var.x = a &lt; b</VALUE></CUNO>\r\n"},
        RuleCase{"CommentOnNumericField", field("qty", "L", 9), rule("qty", "x|note"),
                 "<QTY TYPE = \"0\"><VALUE>x\t|note</VALUE></QTY>\r\n"},
        RuleCase{"OnlyTheFirstEmptyIsReplaced", field("qty", "L", 9), rule("qty", "empty() + empty()"),
                 "<QTY TYPE = \"0\"><VALUE>0+empty()</VALUE></QTY>\r\n"},
        RuleCase{"ConstantOnNumericField", field("st", "E", 1), rule("st", "target( tdstat.open )"),
                 "<ST TYPE = \"0\"><VALUE>3</VALUE></ST>\r\n"},
        RuleCase{"MandatoryUtcExpression", field("dt", "K", 0, " ", " ", "Y"), rule("dt", " tsrcx010.dt "),
                 "<DT TYPE = \"0\"><VALUE>MANDUTC(tsrcx010.dt)</VALUE></DT>\r\n"},
        RuleCase{"MandatoryUtcBlock", field("dt", "K", 0, " ", " ", "Y"), rule("dt", "x", 1),
                 "<DT TYPE = \"1\" TVAR = \"MANDUTC(var.tdcus001.dt)\"> <VALUE>x</VALUE></DT>\r\n"},
        RuleCase{"MandatoryEnumerationFromEtol", field("st", "E", 1, " ", " ", "Y", "2"),
                 rule("st", "etol(tsrcx010.stat)"),
                 "<ST TYPE = \"0\"><VALUE>etol(tsrcx010.stat)=0?2:etol(tsrcx010.stat)</VALUE></ST>\r\n"},
        RuleCase{"ArrayElementName", field("rate(12)", "D", 10), rule("rate(12)", "1.5"),
                 "<RATE-12 TYPE = \"0\"><VALUE>1.5</VALUE></RATE-12>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A field without a rule gets its empty value as the expression, and a mandatory UTC field has
// MANDUTC put around that value.
TEST(FieldWithoutRule, EmptyValueAndMandatoryUtc)
{
    EXPECT_EQ(DumpSection::fieldWithoutRule(field("nm", "S", 3)),
              QStringLiteral("<NM TYPE = \"0\"><VALUE>String.Set$(\" \",3)</VALUE></NM>\r\n"));
    // The type letter is taken in capitals here, while its empty value needs the exact letter.
    EXPECT_EQ(DumpSection::fieldWithoutRule(field("dt", "k", 0, " ", " ", "Y")),
              QStringLiteral("<DT TYPE = \"0\"><VALUE>MANDUTC(0)</VALUE></DT>\r\n"));
    EXPECT_EQ(DumpSection::fieldWithoutRule(field("dt", "K", 0, " ", " ", "Y")),
              QStringLiteral("<DT TYPE = \"0\"><VALUE>MANDUTC(utc(0,0))</VALUE></DT>\r\n"));
}

// A count of 12 is spread over the entries rate(1) to rate(12), while a count of 0 gives one entry
// under the plain name. Entries are found by table code and field name joined, as in
// tdcus001rate(7). The default is adapted to the type: 5 on type D becomes 5.0.
TEST(FieldDetailsStore, ArrayElementsAndAdjustedInitialValues)
{
    FieldDetails d;
    storeFieldDetails(d, 12, QStringLiteral("rate"), QStringLiteral("tdamnt"), QStringLiteral("5"), QStringLiteral("D"),
                      QStringLiteral("10"), QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("tdcus001"),
                      QStringLiteral("N"));
    ASSERT_EQ(d.items().size(), 12u);
    EXPECT_EQ(d.items().front().StrFieldName, QStringLiteral("rate(1)"));
    EXPECT_EQ(d.items().back().StrFieldName, QStringLiteral("rate(12)"));
    EXPECT_EQ(d.items().front().StrDefaultValue, QStringLiteral("5.0"));
    EXPECT_TRUE(d.contains(QStringLiteral("tdcus001rate(7)")));

    struct Case
    {
        const char* type;
        const char* initial;
        const char* empty;
        const char* adjusted;
    };
    const Case cases[] = {{"S", "abc", "String.Set$(\" \",4)", "\"abc\""}, {"S", "\"q\"", "String.Set$(\" \",4)", "\"q\""},
                          {"F", " ", "0.0", "0.0"},  {"D", "2.5", "0.0", "2.5"},   {"T", " 0", "utc(0,0,2)", "utc(0,0,2)"},
                          {"K", "0", "utc(0,0)", "utc(0,0)"}, {"I", "", "0", "0"},   {"U", "7", "0", "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FieldDetails one;
        storeFieldDetails(one, 0, QStringLiteral("f"), QStringLiteral("dom"), QString::fromLatin1(c.initial),
                          QString::fromLatin1(c.type), QStringLiteral("4"), QStringLiteral(" "), QStringLiteral(" "),
                          QStringLiteral("tdcus001"), QStringLiteral("N"));
        ASSERT_EQ(one.items().size(), 1u);
        EXPECT_EQ(one.items()[0].StrInitialValue, QString::fromLatin1(c.empty));
        EXPECT_EQ(one.items()[0].StrDefaultValue, QString::fromLatin1(c.adjusted));
    }
    // With domain, type and length empty the call throws before anything is stored, so not even
    // the first of the two elements is left behind.
    FieldDetails none;
    EXPECT_THROW(storeFieldDetails(none, 2, QStringLiteral("f"), QString(), QString(), QString(), QString(),
                                   QString(), QString(), QStringLiteral("tdcus001"), QString()),
                 QorxError);
    EXPECT_TRUE(none.items().empty());
}

// Dump numbers: 0 alone gives DUMP-0, 0 beside 1 gives only DUMP-1.
TEST(DumpSection, DumpNumberZeroOnlyWhenAlone)
{
    // Each pass starts from fresh rows with all rules at dump 0, and the second pass moves the
    // first rule to dump 1. Counting the opening text is enough to count the dumps, because a
    // closing tag has a slash between the bracket and the name.
    for (const bool withOne : {false, true}) {
        SCOPED_TRACE(withOne);
        RepositoryRows rows = sampleRows();
        auto& rules = rows.rows(QStringLiteral("zqmap140"));
        for (Record& r : rules)
            r[QStringLiteral("dnum")] = 0;
        if (withOne)
            rules.front()[QStringLiteral("dnum")] = 1;
        GeneratorHarness h(rows);
        storeFieldDetails(h.ctx.fieldDetails, 0, QStringLiteral("cuno"), QStringLiteral("tdcuno"), QString(),
                          QStringLiteral("S"), QStringLiteral("10"), QStringLiteral("L"), QStringLiteral("U"),
                          QStringLiteral("tdcus001"), QStringLiteral("N"));
        QString out;
        ASSERT_TRUE(DumpSection(h.ctx).build(key(1, QStringLiteral("v001"), QStringLiteral("01"), QStringLiteral("cust"),
                                                 QStringLiteral("tdcus001")),
                                             QStringLiteral("tapp"), QStringLiteral("sapp"), out))
            << h.log().toStdString();
        EXPECT_EQ(out.startsWith(QStringLiteral("<DUMP-0 ")), !withOne);
        EXPECT_EQ(out.count(QStringLiteral("<DUMP-")), 1);
    }
}

// A table code that could continue a dump number ("10cus001") has its fields find their rules
// by another way than a code that cannot: the rules' elements are the same either way.
TEST(DumpSection, RulesReadTheSameUnderACodeThatBeginsWithADigit)
{
    // Name, rule, rule type (1: a statement block); the fields are of types S and L in turn.
    const char* const rules[][3] = {{"f0", "tsrcx010.cuno", "0"}, {"f1", "x|note", "0"},   {"f2", "a < b", "0"},
                                    {"f3", "  ", "0"},            {"f4", "\"a b\"", "0"}, {"f5", "empty()", "0"},
                                    {"f6", "b\u00e9", "0"},       {"f7", "x\r\n+ y", "0"}, {"f8", "var.x = a < b", "1"},
                                    {"f9", "var.x = a & b", "1"}};
    // One dump for each table code. Dump number 1 followed by 10cus001 reads the same as 11
    // followed by 0cus001, whereas tdcus001 leaves no such doubt.
    QString dumps[2];
    const char* const codes[] = {"tdcus001", "10cus001"};
    for (int k = 0; k < 2; ++k) {
        const QString code = QString::fromLatin1(codes[k]);
        SCOPED_TRACE(codes[k]);
        RepositoryRows rows = sampleRows();
        auto& ruleRows = rows.rows(QStringLiteral("zqmap140"));
        ruleRows.clear();
        // The code is stored in columns of two, three and three characters, so 10cus001 becomes
        // 10, cus and 001. The rule text is read as UTF-8 because f6 holds a letter outside ASCII.
        for (const auto& r : rules)
            rows.add(QStringLiteral("zqmap140"),
                     {{"mprf", 1}, {"vers", QStringLiteral("v001")}, {"rele", QStringLiteral("01")},
                      {"cust", QStringLiteral("cust")}, {"tcpac", code.mid(0, 2)}, {"tcmod", code.mid(2, 3)},
                      {"tflno", code.mid(5, 3)}, {"dnum", 1}, {"fdnm", QString::fromLatin1(r[0])},
                      {"mrul", QString::fromUtf8(r[1])}, {"type", QString::fromLatin1(r[2]).toInt()},
                      {"stat", QStringLiteral("A")}});
        GeneratorHarness h(rows);
        int i = 0;
        // The counter starts at 0, so even fields are of type S and odd ones of type L. That gives
        // the two block rules, f8 and f9, one field of each type.
        for (const auto& r : rules)
            storeFieldDetails(h.ctx.fieldDetails, 0, QString::fromLatin1(r[0]), QStringLiteral("tdcuno"), QString(),
                              QString::fromLatin1(i++ % 2 ? "L" : "S"), QStringLiteral("10"), QStringLiteral("L"),
                              QStringLiteral("U"), code, QStringLiteral("N"));
        ASSERT_TRUE(DumpSection(h.ctx).build(
            key(1, QStringLiteral("v001"), QStringLiteral("01"), QStringLiteral("cust"), code), QStringLiteral("tapp"),
            QStringLiteral("sapp"), dumps[k]))
            << h.log().toStdString();
        // Guards the final comparison, since two empty dumps would be equal as well. Even the
        // blank rule of f3 yields a VALUE element, hence ten.
        EXPECT_EQ(dumps[k].count(QStringLiteral("<VALUE>")), 10) << dumps[k].toStdString();
        EXPECT_TRUE(dumps[k].contains(QStringLiteral("<VALUE>var.x = a &lt; b</VALUE>"))) << dumps[k].toStdString();
        // The code is part of the output, for instance in the variable names of the blocks, so it
        // is replaced by a common word before the two dumps are compared.
        dumps[k].replace(code, QStringLiteral("CODE"));
    }
    EXPECT_EQ(dumps[1], dumps[0]);
}

struct RowSizeCase
{
    const char* name;
    std::vector<std::pair<const char*, int>> domains; // type, length (digits 8 + 2)
    int expected;
};

TEST(RowSizeOfTable, SumsFieldSizesByType)
{
    // In the first case B gives 1, K gives 22 and S its length of 10, together 33. M counts four
    // times its length, and D adds its two digit counts, 8 and 2. The type letter is matched
    // exactly, so a lower-case s adds nothing and the 1 of B remains. With nothing to add, the
    // result is 1 and not 0.
    const RowSizeCase cases[] = {
        {"ByteUtcAndString", {{"B", 0}, {"K", 0}, {"S", 10}}, 33},
        {"MultibyteCountsFourTimes", {{"M", 10}}, 40},
        {"DoubleAddsItsDigits", {{"D", 0}}, 10},
        {"EnumerationAndSet", {{"E", 0}, {"P", 0}, {"T", 0}, {"U", 0}, {"I", 0}}, 3 + 3 + 22 + 1 + 10},
        {"LowerCaseLetterAddsNothing", {{"s", 10}, {"B", 0}}, 1},
        {"NoFieldGivesOne", {}, 1},
    };
    // Each case also gets the field named lost, whose domain has no row. The case without domains
    // therefore still has one field row, and skipping it leads to the result of 1.
    for (const RowSizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RepositoryRows rows;
        int n = 0;
        // A field names its domain with the package in front, as in ttd1, while the domain row
        // holds tt and d1 apart, so the lookup has to split the name.
        for (const auto& [type, length] : c.domains) {
            const QString dom = QStringLiteral("d%1").arg(++n);
            rows.add(QStringLiteral("zqddi150"), {{"appl", QStringLiteral("a")}, {"cpac", QStringLiteral("tt")},
                                                  {"cmod", QStringLiteral("abc")}, {"flno", QStringLiteral("001")},
                                                  {"fdnm", dom}, {"fdno", n}, {"cdom", QStringLiteral("tt") + dom}});
            rows.add(QStringLiteral("zqddi220"), {{"appl", QStringLiteral("a")}, {"cpac", QStringLiteral("tt")},
                                                  {"cdom", dom}, {"type", QString::fromLatin1(type)}, {"leng", length},
                                                  {"digb", 8}, {"diga", 2}});
        }
        // A field whose domain is missing takes no part.
        rows.add(QStringLiteral("zqddi150"), {{"appl", QStringLiteral("a")}, {"cpac", QStringLiteral("tt")},
                                              {"cmod", QStringLiteral("abc")}, {"flno", QStringLiteral("001")},
                                              {"fdnm", QStringLiteral("lost")}, {"fdno", 99}, {"cdom", QStringLiteral("ttnone")}});
        MemoryRepository repo(rows);
        EXPECT_EQ(rowSizeOfTable(repo, QStringLiteral("a"), QStringLiteral("ttabc001")), c.expected);
    }
}

// The domain row exists but carries no digit counts. A null there throws and is not read as 0,
// unlike a missing domain row, which is skipped.
TEST(RowSizeOfTable, NullDigitsFail)
{
    RepositoryRows rows;
    rows.add(QStringLiteral("zqddi150"), {{"appl", QStringLiteral("a")}, {"cpac", QStringLiteral("tt")},
                                          {"cmod", QStringLiteral("abc")}, {"flno", QStringLiteral("001")},
                                          {"fdnm", QStringLiteral("f")}, {"fdno", 1}, {"cdom", QStringLiteral("ttd")}});
    rows.add(QStringLiteral("zqddi220"), {{"appl", QStringLiteral("a")}, {"cpac", QStringLiteral("tt")},
                                          {"cdom", QStringLiteral("d")}, {"type", QStringLiteral("I")}});
    MemoryRepository repo(rows);
    EXPECT_THROW(rowSizeOfTable(repo, QStringLiteral("a"), QStringLiteral("ttabc001")), QorxError);
}

struct MergeCase
{
    const char* name;
    const char* normalised;
    const char* expected;
};

// An existing condition is put in parentheses before the new one is joined with "and"; without
// them, an "or" inside the old condition would let rows past the new one. If there is no where
// clause, one is added on a new line, in front of group by or at the end. Clause words are found
// in capitals too and keep their spelling.
TEST(MainQueryMerge, ConditionGoesIntoTheWhereClause)
{
    const MergeCase cases[] = {
        {"NoWhere", "select t.* from t ", "select t.* from t \r\nwhere C"},
        {"Where", "select t.* from t where x = 1 ", "select t.* from t where (x = 1) and C"},
        {"GroupWithoutWhere", "select a from t group by a ", "select a from t\r\nwhere C group by a"},
        {"WhereAndOrder", "select a from t where x = 1 order by a ",
         "select a from t where (x = 1) and C order by a"},
        {"WhereAndHaving", "select a from t WHERE b having c ", "select a from t WHERE (b) and C having c"},
        // A clause word inside a literal is text.
        {"WhereInsideALiteral", "select a from t where b = ' x where y ' order by a ",
         "select a from t where (b = ' x where y ') and C order by a"},
        {"OnlyInsideALiteral", "select \" where \" from t ", "select \" where \" from t \r\nwhere C"},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MainQuerySection::mergeCondition(QString::fromLatin1(c.normalised), QStringLiteral("C")),
                  QString::fromLatin1(c.expected));
    }
}

// The added row brings a second source table beside tsrcx010, while one migrate word leaves room
// for one, so the build fails with error 9. With a count of 0 the same rows are no error, and the
// resulting text is empty.
TEST(MainQuerySection, MoreSourceTablesThanMigrateWordsFails)
{
    RepositoryRows rows = sampleRows();
    rows.add(QStringLiteral("zqmap130"),
             {{"mprf", 1}, {"vers", QStringLiteral("v001")}, {"rele", QStringLiteral("01")}, {"cust", QStringLiteral("cust")},
              {"tcpac", QStringLiteral("td")}, {"tcmod", QStringLiteral("cus")}, {"tflno", QStringLiteral("001")},
              {"scpac", QStringLiteral("tz")}, {"scmod", QStringLiteral("zzz")}, {"sflno", QStringLiteral("001")},
              {"icod", QStringLiteral("S")}, {"qury", QStringLiteral("select tzzzz001.*")}});
    GeneratorHarness h(rows);
    h.ctx.migrateWordCount = 1;
    QString out;
    const ObjectKey k = key(1, QStringLiteral("v001"), QStringLiteral("01"), QStringLiteral("cust"), QStringLiteral("tdcus001"));
    EXPECT_FALSE(MainQuerySection(h.ctx).build(k, QStringLiteral("sapp"), QStringLiteral("tapp"), out));
    EXPECT_TRUE(h.ctx.errorDescription.startsWith(QStringLiteral("\t\tERROR: 9:")));
    h.ctx.migrateWordCount = 0;
    EXPECT_TRUE(MainQuerySection(h.ctx).build(k, QStringLiteral("sapp"), QStringLiteral("tapp"), out));
    EXPECT_EQ(out, QString());
}

// Three rows describe two source tables. The lower-case s is taken as a select and the row with Z
// is ignored. The source turcx010 has a D row and no select, which gives an empty element and not
// an error.
TEST(MainQuerySection, PartsWithoutSelectAndOddLetters)
{
    RepositoryRows rows = sampleRows();
    auto& parts = rows.rows(QStringLiteral("zqmap130"));
    parts[0][QStringLiteral("icod")] = QStringLiteral("s");
    // Copied after the letter was changed to s, so a copy starts out as a select until it gets its
    // own letter.
    parts.push_back(parts[0]);
    parts.back()[QStringLiteral("icod")] = QStringLiteral("Z");
    parts.back()[QStringLiteral("qury")] = QStringLiteral("ignored");
    parts.push_back(parts[0]);
    parts.back()[QStringLiteral("scpac")] = QStringLiteral("tu");
    parts.back()[QStringLiteral("icod")] = QStringLiteral("D");
    GeneratorHarness h(rows);
    // The variable declared here comes back in the SelectDo part, where a long is reset with var.n
    // = 0.
    h.ctx.varSectionText = QStringLiteral("long var.n\r\r\n");
    h.ctx.migrateWordCount = 2;
    QString out;
    ASSERT_TRUE(MainQuerySection(h.ctx).build(
        key(1, QStringLiteral("v001"), QStringLiteral("01"), QStringLiteral("cust"), QStringLiteral("tdcus001")),
        QStringLiteral("sapp"), QStringLiteral("tapp"), out))
        << h.log().toStdString();
    // The text is first written in a readable form, then its SelectDo part is swapped for the
    // exact one with its irregular blanks and line ends. The search text must match the first form
    // character for character, or nothing is swapped and the comparison fails.
    EXPECT_EQ(out, QStringLiteral("<tsrcx010>\r\n\r\nselect tsrcx010.* from tsrcx010 where tsrcx010.cuno &amp;gt; \"\""
                                  "\r\nSelectDo\r\nvar.n = empty()\r\nEndSelect\r\n\r\n</tsrcx010>\r\n"
                                  "<turcx010>\r\n</turcx010>\r\n")
                       .replace(QStringLiteral("\r\nSelectDo\r\nvar.n = empty()\r\nEndSelect\r\n"),
                                QStringLiteral("\r\nSelectDo\r \r\n var.n = 0 \r\n \nEndSelect\r\n")));
}

// A select row with an empty text and a table without rows are separate errors: 121 names source
// and target, 120 the target alone.
TEST(MainQuerySection, EmptySelectFailsWith121AndNoRowsWith120)
{
    RepositoryRows rows = sampleRows();
    rows.rows(QStringLiteral("zqmap130"))[0][QStringLiteral("qury")] = QString();
    GeneratorHarness h(rows);
    h.ctx.migrateWordCount = 1;
    QString out;
    const ObjectKey k = key(1, QStringLiteral("v001"), QStringLiteral("01"), QStringLiteral("cust"), QStringLiteral("tdcus001"));
    EXPECT_FALSE(MainQuerySection(h.ctx).build(k, QStringLiteral("sapp"), QStringLiteral("tapp"), out));
    EXPECT_EQ(h.ctx.errorDescription, QStringLiteral("\t\tERROR: 121:No Proper Main query defined for the Source "
                                                     "tsrcx010 Target tdcus001 combination."));
    // Empties the table in the repository the harness already uses, so the second build sees the
    // change. The log is then checked at its end, as it may still hold the first failure.
    h.memory().data().rows(QStringLiteral("zqmap130")).clear();
    EXPECT_FALSE(MainQuerySection(h.ctx).build(k, QStringLiteral("sapp"), QStringLiteral("tapp"), out));
    EXPECT_TRUE(h.log().endsWith(QStringLiteral("\t\tERROR: 120:No Mainquery for the Table tdcus001\r\n")));
}

} // namespace
