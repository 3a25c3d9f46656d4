/*
 * Checks the XML text that LegacyDumpSection writes for a table's dump rules, its data source
 * connection and its functions, down to the last blank and line break. The first tests call
 * ruleElement and emptyElement directly with hand-built fields and rules. The later ones put rule,
 * source and function rows into a repository, register field details in the context of a
 * LegacyHarness and run dumps, connectionTags or functions on it. Field details must be registered
 * before dumps is called, because they decide which elements appear and in which order. Failures
 * are read from the return value together with the context's error description or the harness log.
 */
#include "FieldDetails.h"
#include "LegacyDumpSection.h"
#include "LegacyFixture.h"
#include "LegacySplit.h"
#include "RuleText.h"

#include <gtest/gtest.h>

namespace qorx::xmlgen::legacy::test {
namespace {

// The defaults describe a field without letter case or alignment, given as one blank each, with
// the default value 0 in the table tdcus001. A case therefore spells out only what its conversion
// depends on. The initial value is what empty() stands for, so string fields pass a space(n) that
// matches their length.
CFieldInfo field(const char* name, const char* type, qint32 length, const char* initial,
                 const char* fieldCase = " ", const char* align = " ", const char* defaultValue = "0",
                 const char* table = "tdcus001")
{
    CFieldInfo f;
    f.StrTableName = QString::fromLatin1(table);
    f.StrFieldName = QString::fromLatin1(name);
    f.StrFieldType = QString::fromLatin1(type);
    f.IntFieldLength = length;
    f.StrInitialValue = QString::fromLatin1(initial);
    f.StrDefaultValue = QString::fromLatin1(defaultValue);
    f.StrFieldCase = QString::fromLatin1(fieldCase);
    f.StrFieldAlign = QString::fromLatin1(align);
    return f;
}

// The type is 0 for an expression and 1 for statements. The two give different elements: an
// expression is wrapped in the field's conversion, while statements stay as written and the
// conversion moves to the TVAR attribute.
CDumpInfo rule(const char* name, const QString& text, qint16 type = 0)
{
    CDumpInfo r;
    r.IntDumpNo = 1;
    r.StrFieldName = QString::fromLatin1(name);
    r.StrMapRule = text;
    r.IntFieldType = type;
    return r;
}

// One row of the table below. The element is the whole expected text, including the closing line
// break, since the comparison is exact.
struct ElementCase
{
    const char* name;
    CFieldInfo field;
    CDumpInfo rule;
    QString element;
};

class RuleElement : public ::testing::TestWithParam<ElementCase>
{
};

// The three name parts passed here join to tdcus001, the table that field() uses by default. They
// show only in type 1 elements, as in var_tdcus001_name; for type 0 the result does not mention
// the table.
TEST_P(RuleElement, IsTheRuleInTheFieldsConversion)
{
    const ElementCase& c = GetParam();
    EXPECT_EQ(LegacyDumpSection::ruleElement(c.field, c.rule, QStringLiteral("td"), QStringLiteral("cus"),
                                             QStringLiteral("001")),
              c.element);
}

// A double quote as it looks inside a rule that reaches ruleElement: the quote is already an
// entity and the ampersand of that entity is escaped again. String literals in such a rule must be
// recognised by this text and not by a plain quote character.
const QString Literal = QStringLiteral("&amp;quot;");

// Replacing empty() or default() also drops the blanks outside literals: "empty() + EMPTY()"
// becomes 0+EMPTY(), while "x * 2" has nothing to replace and keeps its blanks. Only the first
// empty() is replaced, but each default() is. A string rule that comes down to space(10) gets
// CheckEmpty alone, without Ucase or Left_Align; the text "space(" inside a literal does not count
// for that. A rule that already calls to_utc is not wrapped a second time: To_UTC(Y) becomes
// ObjCnv.to_utc(y), lower-cased except for its literals.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleElement,
    ::testing::Values(
        ElementCase{"UpperCaseLeftAligned", field("name", "S", 10, "space(10)", "U", "L"), rule("name", "x"),
                    "<NAME TYPE = \"0\">ObjCnv.CheckEmpty(ObjCnv.Left_Align(Ucase(x),10))</NAME>\r\n"},
        ElementCase{"LowerCaseRightAligned", field("name", "M", 4, "space(4)", "L", "R"), rule("name", "x"),
                    "<NAME TYPE = \"0\">ObjCnv.CheckEmpty(ObjCnv.Right_Align(Lcase(x),4))</NAME>\r\n"},
        ElementCase{"Centred", field("name", "S", 4, "space(4)", " ", "C"), rule("name", "x"),
                    "<NAME TYPE = \"0\">ObjCnv.CheckEmpty(ObjCnv.Center_Align(x,4))</NAME>\r\n"},
        ElementCase{"NoAlignmentCutsToTheLength", field("name", "S", 4, "space(4)"), rule("name", "x"),
                    "<NAME TYPE = \"0\">ObjCnv.CheckEmpty(Mid(x,1,4))</NAME>\r\n"},
        ElementCase{"EmptyOfAStringIsOnlyChecked", field("name", "S", 10, "space(10)", "U", "L"),
                    rule("name", "empty ( )"), "<NAME TYPE = \"0\">ObjCnv.CheckEmpty(space(10))</NAME>\r\n"},
        ElementCase{"OnlyTheFirstEmpty", field("qty", "L", 0, "0"), rule("qty", "empty() + EMPTY()"),
                    "<QTY TYPE = \"0\">0+EMPTY()</QTY>\r\n"},
        ElementCase{"EveryDefault", field("qty", "L", 0, "0", " ", " ", "7"),
                    rule("qty", "default() + Default()"), "<QTY TYPE = \"0\">7+7</QTY>\r\n"},
        ElementCase{"BlankRuleIsTheEmptyValue", field("qty", "L", 0, "0"), rule("qty", " "),
                    "<QTY TYPE = \"0\">0</QTY>\r\n"},
        ElementCase{"BlanksStayInsideLiterals", field("qty", "X", 0, "0"),
                    rule("qty", Literal + "a b" + Literal + " &amp;amp; empty()"),
                    "<QTY TYPE = \"0\">" + Literal + "a b" + Literal + "&amp;amp;0</QTY>\r\n"},
        ElementCase{"EmptyInACommentIsText", field("name", "S", 10, "space(10)", "U", "L"),
                    rule("name", "x ' not empty()"),
                    "<NAME TYPE = \"0\">ObjCnv.CheckEmpty(ObjCnv.Left_Align(Ucase(x ' not empty()),10))</NAME>\r\n"},
        ElementCase{"SpaceInALiteralIsText", field("name", "S", 4, "space(4)"),
                    rule("name", Literal + "space(" + Literal + " &amp;amp; x"),
                    "<NAME TYPE = \"0\">ObjCnv.CheckEmpty(Mid(" + Literal + "space(" + Literal +
                        " &amp;amp; x,1,4))</NAME>\r\n"},
        ElementCase{"UtcDate", field("cdat", "K", 0, "0"), rule("cdat", "x"),
                    "<CDAT TYPE = \"0\">ObjCnv.to_utc(x)</CDAT>\r\n"},
        ElementCase{"UtcDateCallingItsConversionIsLowerCased", field("cdat", "K", 0, "0"),
                    rule("cdat", "To_UTC(Y)"), "<CDAT TYPE = \"0\">ObjCnv.to_utc(y)</CDAT>\r\n"},
        ElementCase{"LiteralsOfAUtcCallKeepTheirLetters", field("cdat", "K", 0, "0"),
                    rule("cdat", "To_UTC(" + Literal + "Noon" + Literal + ")"),
                    "<CDAT TYPE = \"0\">ObjCnv.to_utc(" + Literal + "Noon" + Literal + ")</CDAT>\r\n"},
        ElementCase{"Date", field("odat", "T", 0, "0"), rule("odat", "x"),
                    "<ODAT TYPE = \"0\">ObjCnv.to_date(x)</ODAT>\r\n"},
        ElementCase{"NumberUnchanged", field("qty", "L", 0, "0"), rule("qty", "x * 2"),
                    "<QTY TYPE = \"0\">x * 2</QTY>\r\n"},
        ElementCase{"ArrayElement", field("rate(3)", "D", 0, "0"), rule("rate(3)", "x"),
                    "<RATE-3 TYPE = \"0\">x</RATE-3>\r\n"},
        ElementCase{"StatementsOfAString", field("name", "S", 10, "space(10)", "U", "L"),
                    rule("name", "var_a = 1", 1),
                    "<NAME TYPE = \"1\" TVAR = "
                    "\"ObjCnv.CheckEmpty(ObjCnv.Left_Align(Ucase(var_tdcus001_name),10))\"> "
                    "var_a = 1</NAME>\r\n"},
        ElementCase{"StatementsOfADate", field("odat", "T", 0, "0"), rule("odat", "x", 1),
                    "<ODAT TYPE = \"1\" TVAR = \"ObjCnv.to_date(var_tdcus001_odat)\"> x</ODAT>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// With zq and tbl the third part alone names the variable, and its point becomes an underscore, so
// dbo.cust and id$ give var_dbo_cust_id$. The $ stays both in the tag and in the variable. Compare
// var_tdcus001_name above, where all three parts are joined.
TEST(RuleElementOfALegacyTable, NamesTheVariableAfterTheTable)
{
    EXPECT_EQ(LegacyDumpSection::ruleElement(field("id$", "L", 0, "0"), rule("id$", "x", 1),
                                             QStringLiteral("zq"), QStringLiteral("tbl"),
                                             QStringLiteral("dbo.cust")),
              QStringLiteral("<ID$ TYPE = \"1\" TVAR = \"var_dbo_cust_id$\"> x</ID$>\r\n"));
}

// emptyElement takes no rule; it serves a field for which a dump has none. The initial value still
// passes through the conversion of the field type.
TEST(EmptyElement, IsTheEmptyValueInTheConversion)
{
    // Letter case and alignment are set on this field, yet only CheckEmpty is applied, the same
    // result as for a rule that consists of empty() alone.
    EXPECT_EQ(LegacyDumpSection::emptyElement(field("name", "S", 10, "space(10)", "U", "L")),
              QStringLiteral("<NAME TYPE = \"0\">ObjCnv.CheckEmpty(space(10))</NAME>\r\n"));
    EXPECT_EQ(LegacyDumpSection::emptyElement(field("cdat", "K", 0, "0")),
              QStringLiteral("<CDAT TYPE = \"0\">ObjCnv.to_utc(0)</CDAT>\r\n"));
    EXPECT_EQ(LegacyDumpSection::emptyElement(field("odat", "T", 0, "0")),
              QStringLiteral("<ODAT TYPE = \"0\">ObjCnv.to_date(0)</ODAT>\r\n"));
    // A number has no conversion, so the bare initial value is the content.
    EXPECT_EQ(LegacyDumpSection::emptyElement(field("qty", "L", 0, "0")),
              QStringLiteral("<QTY TYPE = \"0\">0</QTY>\r\n"));
}

// The table that most tests below work on; its parts join to tdcus001, the default table of
// field(). The row helpers write mprf as a literal 1, which has to stay equal to the first value
// here for the rows to be found.
const ObjectKey Key{1,
                    QStringLiteral("v001"),
                    QStringLiteral("01"),
                    QStringLiteral("cust"),
                    QStringLiteral("td"),
                    QStringLiteral("cus"),
                    QStringLiteral("001")};

// Adds a rule for the table of Key only. Rules of another table need addRuleOf or a row written
// out by hand.
void addRule(RepositoryRows& r, int dnum, const char* name, const QString& mrul, int type = 0)
{
    r.add(QStringLiteral("zqmap140"), {{"mprf", 1},
                                       {"vers", Key.vers},
                                       {"rele", Key.rele},
                                       {"cust", Key.cust},
                                       {"tcpac", Key.pac},
                                       {"tcmod", Key.mod},
                                       {"tflno", Key.tbl},
                                       {"dnum", dnum},
                                       {"fdnm", QString::fromLatin1(name)},
                                       {"mrul", mrul},
                                       {"type", type}});
}

// Runs with each backend that the instantiation further down supplies, so the repository is built
// through repositoryWith instead of being handed to the harness as plain rows.
class Dumps : public BackendTest
{
protected:
    // Details are kept under table and field name joined, for example tdcus001qty. The order of
    // adding matters, because the expected dumps list the fields as name, qty, code. The last
    // field belongs to tdcus002: it must stay out of the dumps of tdcus001, and it is the field
    // that the failure test uses.
    void fillFields(LegacyContext& ctx)
    {
        for (const CFieldInfo& f :
             {field("name", "S", 4, "space(4)"), field("qty", "L", 0, "0"), field("code", "L", 0, "0"),
              field("other", "L", 0, "0", " ", " ", "0", "tdcus002")})
            ctx.fieldDetails.add(f.StrTableName + f.StrFieldName, f);
    }
};

// Covers how rules and fields are paired: each field of the table appears in each dump, with its
// rule if there is one and with its empty value otherwise.
TEST_P(Dumps, EveryFieldOfTheTableInEveryDump)
{
    RepositoryRows rows = legacySourceRows();
    // As other dump numbers exist, this rule gives no DUMP-0 and does not reach the other dumps
    // either: QTY in dump 1 is 0, not 1.
    addRule(rows, 0, "qty", QStringLiteral("1"));
    addRule(rows, 1, "name", QStringLiteral("cust.name$"));
    // The name is matched with its letter case. "Qty" does not belong to the field qty, so QTY in
    // dump 1 falls back to its empty value.
    addRule(rows, 1, "Qty", QStringLiteral("2"));
    // No field has this name, and elements are made from fields, so the rule leaves no trace in
    // the output and is no error.
    addRule(rows, 1, "gone", QStringLiteral("3"));
    addRule(rows, 2, "qty", QStringLiteral("var.n = 1"), 1);
    // Stored as type 0, but the lookup call turns the element into TYPE 1, as the expected text of
    // dump 2 shows.
    addRule(rows, 2, "code", QStringLiteral("get.code(\"KITM\", cust.kind)"));
    LegacyHarness h(repositoryWith(rows));
    fillFields(h.ctx);
    QString out;
    ASSERT_TRUE(LegacyDumpSection(h.ctx).dumps(Key, TargetAppl, SourceAppl, out)) << h.log().toStdString();
    const QString tail = QStringLiteral("  \r\n"); // what the translation leaves behind a rule
    // Translation turns the points of names into underscores, drops the $ of cust.name$ and spaces
    // out the tokens. The blanks and line break it leaves behind a rule end up inside the
    // conversion, before ",1,4))". Empty values are not translated and so have no such tail.
    EXPECT_EQ(out, "<DUMP-1 TARGET=\"tdcus001\">\r\n"
                   "<NAME TYPE = \"0\">ObjCnv.CheckEmpty(Mid(cust_name" +
                       tail +
                       ",1,4))</NAME>\r\n"
                       "<QTY TYPE = \"0\">0</QTY>\r\n"
                       "<CODE TYPE = \"0\">0</CODE>\r\n"
                       "</DUMP-1>\r\n"
                       "<DUMP-2 TARGET=\"tdcus001\">\r\n"
                       "<NAME TYPE = \"0\">ObjCnv.CheckEmpty(space(4))</NAME>\r\n"
                       "<QTY TYPE = \"1\" TVAR = \"var_tdcus001_qty\"> var_n  =  1" +
                       tail +
                       "</QTY>\r\n"
                       "<CODE TYPE = \"1\" TVAR = \"var_tdcus001_code\"> get_code ( &amp;quot;KITM&amp;quot; "
                       ",  cust_kind )"
                       " " +
                       tail +
                       "</CODE>\r\n"
                       "</DUMP-2>\r\n");
}

// The script computes a lookup in statements: an expression of which it is only a part becomes
// the statement that gives the field's variable the whole expression; the lookup alone stays.
TEST_P(Dumps, ALookupInsideAnExpressionGivesTheFieldTheWholeExpression)
{
    // The rules are written as the repository holds them, with points and plain quotes. Each
    // element is only the beginning of the expected text, up to the point that tells an expression
    // from a statement.
    const struct
    {
        const char* rule;
        const char* element;
    } cases[] = {
        {"cust.name$ & get.code(\"KITM\", cust.kind)", "<CODE TYPE = \"1\" TVAR = \"var_tdcus001_code\"> "
                                                       "var_tdcus001_code = cust_name &amp;amp; get_code ( "},
        {"(get.code(\"KITM\", cust.kind))",
         "<CODE TYPE = \"1\" TVAR = \"var_tdcus001_code\"> var_tdcus001_code =  ( get_code ( "},
        {"get.code(\"KITM\", cust.kind)", "<CODE TYPE = \"1\" TVAR = \"var_tdcus001_code\"> get_code ( "},
        {"get.code(\"KITM\", cust.kind) ' the kind",
         "<CODE TYPE = \"1\" TVAR = \"var_tdcus001_code\"> get_code ( "},
        // The name in a literal or a comment calls nothing: the expression stays one.
        {"cust.name$ & \"get_code\"", "<CODE TYPE = \"0\">cust_name &amp;amp; &amp;quot;get_code&amp;quot;"},
        {"cust.name$ ' not get_code", "<CODE TYPE = \"0\">cust_name ' not get_code"},
    };
    RepositoryRows rows = legacySourceRows();
    qint16 dump = 0;
    // Each case gets a dump number of its own, 1 to 6. All rules are for the field code, and two
    // rules with the same number, table and field would share one key, which dumps refuses.
    for (const auto& c : cases)
        addRule(rows, ++dump, "code", QString::fromLatin1(c.rule));
    LegacyHarness h(repositoryWith(rows));
    fillFields(h.ctx);
    QString out;
    ASSERT_TRUE(LegacyDumpSection(h.ctx).dumps(Key, TargetAppl, SourceAppl, out)) << h.log().toStdString();
    for (const auto& c : cases)
        EXPECT_TRUE(out.contains(QString::fromLatin1(c.element))) << c.rule << "\n" << out.toStdString();
}

// The counterpart of the first test: dump 0 is written when no other number has rules. The fields
// without a rule appear here too, which is why NAME comes first although only qty has a rule.
TEST_P(Dumps, RulesOfDumpZeroAloneMakeADump)
{
    RepositoryRows rows;
    addRule(rows, 0, "qty", QStringLiteral("1"));
    LegacyHarness h(repositoryWith(rows));
    fillFields(h.ctx);
    QString out;
    ASSERT_TRUE(LegacyDumpSection(h.ctx).dumps(Key, TargetAppl, SourceAppl, out));
    EXPECT_TRUE(out.startsWith(QStringLiteral("<DUMP-0 TARGET=\"tdcus001\">\r\n<NAME TYPE = \"0\">")));
    EXPECT_EQ(out.count(QStringLiteral("<DUMP-")), 1);
}

// The three calls run on one context. The exact comparison after the second call also shows that a
// new failure replaces the earlier description instead of being appended to it.
TEST_P(Dumps, FailuresNameTheTableOrTheRule)
{
    RepositoryRows rows;
    addRule(rows, 1, "qty", QStringLiteral("select count(*) from cust selectdo"));
    // The bad rule type sits in a table of its own, so that the failing rule of tdcus001 cannot be
    // reported in its place. The row is written out because addRule is tied to Key.
    ObjectKey twoKey = Key;
    twoKey.tbl = QStringLiteral("002");
    rows.add(QStringLiteral("zqmap140"), {{"mprf", 1},
                                          {"vers", Key.vers},
                                          {"rele", Key.rele},
                                          {"cust", Key.cust},
                                          {"tcpac", Key.pac},
                                          {"tcmod", Key.mod},
                                          {"tflno", QStringLiteral("002")},
                                          {"dnum", 1},
                                          {"fdnm", QStringLiteral("other")},
                                          {"mrul", QStringLiteral("1")},
                                          {"type", 2}});
    LegacyHarness h(repositoryWith(rows));
    fillFields(h.ctx);
    QString out;
    // No rule row exists for 009. A table without any rules is a failure, not an empty section.
    ObjectKey none = Key;
    none.tbl = QStringLiteral("009");
    EXPECT_FALSE(LegacyDumpSection(h.ctx).dumps(none, TargetAppl, SourceAppl, out));
    EXPECT_EQ(h.ctx.errorDescription,
              QStringLiteral("\t\tERROR in Construct_Dump_Tag :- 522 - Field level Mappings are "
                             "not maintained for the table:tdcus009\r\n"));
    // The rule cannot be translated; the message quotes its text as it was stored, so that it can
    // be found again.
    EXPECT_FALSE(LegacyDumpSection(h.ctx).dumps(Key, TargetAppl, SourceAppl, out));
    EXPECT_EQ(h.ctx.errorDescription,
              QStringLiteral("\t\tERROR in Construct_Dump_Tag :- 126 - Error in the rules :"
                             "select count(*) from cust selectdo\r\n"));
    EXPECT_FALSE(LegacyDumpSection(h.ctx).dumps(twoKey, TargetAppl, SourceAppl, out));
    EXPECT_TRUE(h.ctx.errorDescription.contains(
        QStringLiteral("rule type 2 of the field tdcus002.other is neither 0 nor 1")));
}

// A rule is kept under its dump number, table code and field name joined into one text, and a
// field finds it by the same text. Where a table code starts with a digit the number runs on
// into it, and two rules of different numbers and names can be kept under one text.
void addRuleOf(RepositoryRows& r, const ObjectKey& key, int dnum, const char* name, const QString& mrul)
{
    r.add(QStringLiteral("zqmap140"), {{"mprf", 1},
                                       {"vers", key.vers},
                                       {"rele", key.rele},
                                       {"cust", key.cust},
                                       {"tcpac", key.pac},
                                       {"tcmod", key.mod},
                                       {"tflno", key.tbl},
                                       {"dnum", dnum},
                                       {"fdnm", QString::fromLatin1(name)},
                                       {"mrul", mrul},
                                       {"type", 0}});
}

// Type L has no conversion, so the element shows nothing but the rule that was found, or 0. The
// table name is set before the add, because the key is built from it.
void addNumberField(LegacyContext& ctx, const QString& table, const char* name)
{
    CFieldInfo f = field(name, "L", 0, "0");
    f.StrTableName = table;
    ctx.fieldDetails.add(f.StrTableName + f.StrFieldName, f);
}

// With the pac "12", dump 1 of qty is kept under "112cus001qty" and dump 2 under "212cus001qty";
// with "-1" the first is "1-1cus001qty". None of these may disturb the pairing, so the expected
// text differs between the rounds only in the table code.
TEST_P(Dumps, EachFieldFindsTheRuleKeptUnderItsJoinedKeyWhateverTheTableCode)
{
    const QString tail = QStringLiteral("  \r\n"); // what the translation leaves behind a rule
    for (const char* pac : {"td", "12", "-1"}) {
        ObjectKey key = Key;
        key.pac = QString::fromLatin1(pac);
        const QString code = key.pac + key.mod + key.tbl;
        RepositoryRows rows;
        // The rule for qty is added before the one for name, but the output has NAME first: the
        // order comes from the field details and not from the rules.
        addRuleOf(rows, key, 1, "qty", QStringLiteral("7"));
        addRuleOf(rows, key, 1, "name", QStringLiteral("8"));
        addRuleOf(rows, key, 2, "qty", QStringLiteral("9"));
        LegacyHarness h(repositoryWith(rows));
        addNumberField(h.ctx, code, "name");
        addNumberField(h.ctx, code, "qty");
        QString out;
        ASSERT_TRUE(LegacyDumpSection(h.ctx).dumps(key, TargetAppl, SourceAppl, out)) << pac << h.log().toStdString();
        // In dump 2 the field name has no rule and shows its empty value 0, without the tail that
        // translated rules carry.
        EXPECT_EQ(out, "<DUMP-1 TARGET=\"" + code + "\">\r\n<NAME TYPE = \"0\">8" + tail +
                           "</NAME>\r\n<QTY TYPE = \"0\">7" + tail + "</QTY>\r\n</DUMP-1>\r\n<DUMP-2 TARGET=\"" +
                           code + "\">\r\n<NAME TYPE = \"0\">0</NAME>\r\n<QTY TYPE = \"0\">9" + tail +
                           "</QTY>\r\n</DUMP-2>\r\n")
            << pac;
    }
}

TEST_P(Dumps, TwoRulesKeptUnderOneJoinedKeyAreRefused)
{
    // Dump 1 of the field "1x" and dump 11 of the field "x" of the table 111111 are both kept
    // under "11111111x".
    ObjectKey key = Key;
    key.pac = QStringLiteral("11");
    key.mod = QStringLiteral("111");
    key.tbl = QStringLiteral("1");
    RepositoryRows rows;
    addRuleOf(rows, key, 1, "1x", QStringLiteral("7"));
    addRuleOf(rows, key, 11, "x", QStringLiteral("8"));
    LegacyHarness h(repositoryWith(rows));
    // Only "x" is registered as a field. The call fails all the same, because the clash arises
    // between the two rules and does not depend on which fields exist.
    addNumberField(h.ctx, QStringLiteral("111111"), "x");
    QString out;
    EXPECT_FALSE(LegacyDumpSection(h.ctx).dumps(key, TargetAppl, SourceAppl, out));
    EXPECT_EQ(h.ctx.errorDescription,
              QStringLiteral("\t\tERROR in Construct_Dump_Tag :- 457 - This key is already associated with an "
                             "element of this collection\r\n"));
}

// A field of another table is normally left out, like tdcus002.other in fillFields. Here "1" +
// "tdcus001x" + "y" and "1" + "tdcus001" + "xy" are the same text, so the field is taken into the
// dump of tdcus001 under its own name Y. Keys that separated their parts would change this output.
TEST_P(Dumps, AFieldOfAnotherTableMeetsTheRuleItsJoinedKeyNames)
{
    // The field "y" of the table tdcus001x joins to the key of the rule of the field "xy".
    RepositoryRows rows;
    addRule(rows, 1, "xy", QStringLiteral("7"));
    LegacyHarness h(repositoryWith(rows));
    addNumberField(h.ctx, QStringLiteral("tdcus001x"), "y");
    QString out;
    ASSERT_TRUE(LegacyDumpSection(h.ctx).dumps(Key, TargetAppl, SourceAppl, out)) << h.log().toStdString();
    EXPECT_EQ(out, QStringLiteral("<DUMP-1 TARGET=\"tdcus001\">\r\n<Y TYPE = \"0\">7  \r\n</Y>\r\n</DUMP-1>\r\n"));
}

// The table is found as CUST although the other calls here write it in lower case. The ampersand
// of the password is escaped once, unlike text in rules and functions, which is escaped twice.
TEST_P(Dumps, ConnectionOfALegacyTableWhateverItsLetterCase)
{
    LegacyHarness h(repositoryWith(legacySourceRows()));
    LegacyDumpSection dump(h.ctx);
    QString out;
    ASSERT_TRUE(dump.connectionTags(SourceAppl, QStringLiteral("zq"), QStringLiteral("tbl"),
                                    QStringLiteral("CUST"), out));
    EXPECT_EQ(out, QStringLiteral("<DSN>LEGDSN</DSN>\r\n<LOGN>leg</LOGN>\r\n<PSWD>p&amp;w</PSWD>\r\n"));
    // A table or a module that has no connection gives false and nothing else. The empty log at
    // the end tells this result apart from a read error, which also returns false.
    EXPECT_FALSE(dump.connectionTags(SourceAppl, QStringLiteral("zq"), QStringLiteral("tbl"),
                                     QStringLiteral("none"), out));
    EXPECT_FALSE(dump.connectionTags(SourceAppl, QStringLiteral("zq"), QStringLiteral("fil"),
                                     QStringLiteral("cust"), out));
    EXPECT_TRUE(h.log().isEmpty());
}

// A TEST_P body runs only for the values its suite is instantiated with, so the Dumps tests depend
// on this line.
QORX_INSTANTIATE_BACKEND_TEST(Dumps);

// The same false as for an unknown table, but with an entry in the log. A caller that has to tell
// the two apart cannot rely on the return value alone.
TEST(ConnectionOfABrokenRepository, IsAFailure)
{
    auto repository = std::make_shared<xmlgen::test::MemoryRepository>(legacySourceRows());
    LegacyHarness h(repository);
    // Reads start to fail only once the harness exists, so it is connectionTags that meets the
    // error.
    repository->failReads(true);
    QString out;
    EXPECT_FALSE(LegacyDumpSection(h.ctx).connectionTags(SourceAppl, QStringLiteral("zq"),
                                                         QStringLiteral("tbl"), QStringLiteral("cust"), out));
    EXPECT_EQ(h.log(), QStringLiteral("\t\tERROR:- -2147467259 - connection lost\r\n"));
}

// Functions belong to a table, like rules, but are kept in zqmap160 and have neither a dump number
// nor a field name.
void addFunction(RepositoryRows& r, const QString& func)
{
    r.add(QStringLiteral("zqmap160"), {{"mprf", 1},
                                       {"vers", Key.vers},
                                       {"rele", Key.rele},
                                       {"cust", Key.cust},
                                       {"tcpac", Key.pac},
                                       {"tcmod", Key.mod},
                                       {"tflno", Key.tbl},
                                       {"func", func}});
}

TEST(FunctionSection, IncludedAndOwnFunctionsTranslatedAndEscaped)
{
    RepositoryRows rows;
    addFunction(rows, QStringLiteral("Function Half(x)\r\n\tHalf = x / 2\r\nEnd Function"));
    LegacyHarness h(rows);
    // This text is both input and output: it holds the untranslated included functions before the
    // call and the finished section content after it.
    h.ctx.includedFunctionsText = QStringLiteral("\r\nFunction Two()\r\n\tTwo = cust.a$ > 2\r\nEnd Function");
    QString out;
    ASSERT_TRUE(LegacyDumpSection(h.ctx).functions(Key, SourceAppl, TargetAppl, out));
    EXPECT_TRUE(out.startsWith(QStringLiteral("<FUNCTION>\r\n")));
    EXPECT_TRUE(out.endsWith(QStringLiteral("\r\n</FUNCTION>\r\n")));
    EXPECT_TRUE(singleBlanks(out).contains(QStringLiteral(" Two = cust_a &amp;gt; 2 ")));
    // Included functions come before the table's own.
    EXPECT_LT(out.indexOf(QStringLiteral("Two ( )")), out.indexOf(QStringLiteral("Half ( x )")));
    // 12 is the length of the opening tag with its line break, and 15 that of the closing tag with
    // the breaks before and after it. What lies between must be the text now held in the context.
    EXPECT_EQ(h.ctx.includedFunctionsText, out.mid(12, out.size() - 12 - 15)) << "the escaped text stays";
}

// Without functions the section is empty, and no FUNCTION tags are written around nothing. With
// splitProcvms set, the range subs alone are enough to produce a section.
TEST(FunctionSection, SplitRunsAlwaysCarryTheRangeSubs)
{
    LegacyHarness none;
    // Starts with content to show that the call clears it, and does not merely leave the output
    // untouched when there is nothing to write.
    QString out = QStringLiteral("x");
    ASSERT_TRUE(LegacyDumpSection(none.ctx).functions(Key, SourceAppl, TargetAppl, out));
    EXPECT_TRUE(out.isEmpty());

    LegacyHarness split;
    split.ctx.splitProcvms = true;
    ASSERT_TRUE(LegacyDumpSection(split.ctx).functions(Key, SourceAppl, TargetAppl, out));
    EXPECT_EQ(out, QStringLiteral("<FUNCTION>\r\n") + escapeWithQuotes(fromToRangeSubs()) +
                       QStringLiteral("\r\n</FUNCTION>\r\n"));
}

// The variable zz is declared nowhere. The error from the replacement of empty(), number 999, is
// nested inside the section's own error 125; only the beginning of the message is compared.
TEST(FunctionSection, AnUndeclaredVariableFailsWith125)
{
    RepositoryRows rows;
    addFunction(rows, QStringLiteral("zz = empty()"));
    LegacyHarness h(rows);
    QString out;
    EXPECT_FALSE(LegacyDumpSection(h.ctx).functions(Key, SourceAppl, TargetAppl, out));
    EXPECT_TRUE(h.ctx.errorDescription.startsWith(QStringLiteral(
        "\t\tERROR in Construct_Function_Tag :-  125 - \t\tERROR:in Replace_Empty_Default()  ErrNo. 999:")))
        << h.ctx.errorDescription.toStdString();
}

} // namespace
} // namespace qorx::xmlgen::legacy::test
