#include "LegacyFixture.h"
#include "RuleTranslation.h"

#include <gtest/gtest.h>

namespace qorx::xmlgen::legacy::test {
namespace {

struct NormalCase
{
    const char* name;
    QString text;
    QString normalised;
};

class Normalise : public ::testing::TestWithParam<NormalCase>
{
};

TEST_P(Normalise, GivesTheCanonicalSpacing)
{
    EXPECT_EQ(normaliseLegacyText(GetParam().text), GetParam().normalised);
}

// The texts of the format: a blank in front, the words, two blanks, CR LF and four blanks.
INSTANTIATE_TEST_SUITE_P(
    Texts, Normalise,
    ::testing::Values(
        NormalCase{"Comparison", "a>b", " a &gt; b  \r\n    "}, NormalCase{"EmptyText", "", "   \r\n    "},
        NormalCase{"GluedEquals", "a=b", " a = b  \r\n    "},
        NormalCase{"SpacedEqualsGetsTwoBlanks", "a = b", " a  =  b  \r\n    "},
        NormalCase{"CallWithArguments", "f(x,y)", " f ( x , y )   \r\n    "},
        NormalCase{"RunOfOperators", "a>=b", " a &gt;= b  \r\n    "},
        NormalCase{"QuotedTextIsNotSpaced", "x=\"a>b,c\"", " x = &quot;a&gt;b,c&quot;  \r\n    "},
        NormalCase{"StarOfANameStaysWithItsPoint", "select t.*,u.* from t",
                   " select t.* , u.*  from t  \r\n    "},
        NormalCase{"EntitiesAreDecodedAndEscapedAgain", "a &amp;lt; b", " a  &lt;  b  \r\n    "},
        NormalCase{"BarsAndTabsGetBlanks", "a|b\tc", " a | b \t c  \r\n    "},
        NormalCase{"BarInsideALiteralIsNotSpaced", "x=\"a|b\"|y", " x = &quot;a|b&quot; | y  \r\n    "},
        NormalCase{"BarInsideAnEscapedLiteralIsNotSpaced", "x=&quot;a|b&quot;|y",
                   " x = &quot;a|b&quot; | y  \r\n    "},
        NormalCase{"ALiteralEndsWithItsLine", "x=\"a\r\nb|c", " x = &quot;a  \r\n b | c  \r\n    "},
        NormalCase{"TabInsideALiteralIsNotSpaced", "x=\"a\tb\"\ty", " x = &quot;a\tb&quot; \t y  \r\n    "},
        NormalCase{"TabInsideAnEscapedLiteralIsNotSpaced", "x=&quot;\t&quot;\ty",
                   " x = &quot;\t&quot; \t y  \r\n    "},
        NormalCase{"ASignedExponentStaysInItsNumber", "1E-7*2", " 1E-7 * 2  \r\n    "},
        NormalCase{"ADecimalWithASignedExponent", "x=0.5E-2", " x = 0.5E-2  \r\n    "},
        NormalCase{"SignedExponentsBesideABar", "1e+2|1.5E+15-x", " 1e+2 | 1.5E+15 - x  \r\n    "},
        NormalCase{"ANameEndingInEIsNoNumber", "x1E-7", " x1E - 7  \r\n    "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NormaliseLines, EveryLineBreakAndMarkerIsOneBreak)
{
    const QString expected = normaliseLegacyText(QStringLiteral("a\r\nb"));
    EXPECT_EQ(expected, QStringLiteral(" a  \r\n b  \r\n    "));
    for (const QString& text : {QStringLiteral("a!~!b"), QStringLiteral("a\r\n\r\n\r\nb"),
                                QStringLiteral("a\nb"), QStringLiteral("a\rb")})
        EXPECT_EQ(normaliseLegacyText(text), expected) << text.toStdString();
}

// A text's first line break written as the marker reads as the same break, whatever surrounds
// it: blanks and tabs after it, runs of breaks, operators and literals next to it.
class MarkerAndBreak : public ::testing::TestWithParam<NormalCase>
{
};

TEST_P(MarkerAndBreak, ReadTheSame)
{
    const QString text = GetParam().text;
    qsizetype first = text.indexOf(QLatin1Char('\r'));
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    if (first < 0 || (lf >= 0 && lf < first))
        first = lf;
    ASSERT_GE(first, 0);
    const QString marked = text.left(first) + QStringLiteral("!~!") + text.mid(first + 1);
    EXPECT_EQ(normaliseLegacyText(text), normaliseLegacyText(marked)) << marked.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MarkerAndBreak,
    ::testing::Values(NormalCase{"BlankAfterTheBreak", "a\r\n b", {}},
                      NormalCase{"BlanksAroundARun", "a \r\n\n\r  b", {}},
                      NormalCase{"LoneCarriageReturnBeforeABreak", "a\r\r\n b", {}},
                      NormalCase{"TabAfterTheBreak", "a\r\n\tb", {}},
                      NormalCase{"OperatorsAroundTheBreak", "a>=\r\n-b", {}},
                      NormalCase{"BreakAtTheStart", "\r\nb", {}}, NormalCase{"BreakAtTheEnd", "a\n", {}},
                      NormalCase{"StarAfterTheBreak", "select t.\n*,u.* from t", {}},
                      // Literals beside the break: it ends the line, not more.
                      NormalCase{"OperatorsAgainstPairedLiterals", "x=\"a\"=\r\n\"b\"<c", {}},
                      NormalCase{"LiteralsOnBothSidesOfTheBreak", "x=\"a\"\r\n\"b\"+\"c=d\"", {}},
                      NormalCase{"EscapedOperatorsAroundTheBreak", "a<\r\n>b,\"<\"", {}},
                      NormalCase{"PointStarsAroundTheBreak", "select t. *,\r\nu. * from t", {}},
                      NormalCase{"OperatorRunsAtBothEnds", "=(\r\n)-", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A literal is data: its operators, bars, tabs, entities, doubled quotes and markers stay as
// written (escaped as the document needs), while the text around it is spaced. A line end ends a
// literal that its line leaves open; the marker of a line end inside a literal is its text.
INSTANTIATE_TEST_SUITE_P(
    Literals, Normalise,
    ::testing::Values(
        NormalCase{"ABreakEndsAnOpenLiteral", "x=\"a\r\nb\"|c", " x = &quot;a  \r\n b&quot;|c  \r\n    "},
        NormalCase{"AMarkerInsideALiteralIsText", "x=\"a!~!b\"|c", " x = &quot;a!~!b&quot; | c  \r\n    "},
        NormalCase{"AMarkerInsidePairedLiterals", "x=\"a!~!b\"+\"c=d\"",
                   " x = &quot;a!~!b&quot; + &quot;c=d&quot;  \r\n    "},
        NormalCase{"AMarkerInsideAnOpenLiteral", "x=\"a=!~!b>c", " x = &quot;a=!~!b&gt;c  \r\n    "},
        NormalCase{"DoubledQuotesStayInTheirLiteral", "x=\"say \"\"hi\"\" \"&y",
                   " x = &quot;say &quot;&quot;hi&quot;&quot; &quot;&amp;y  \r\n    "},
        NormalCase{"APointAndAStarInsideALiteral", "x=\"a. *,b\"", " x = &quot;a. *,b&quot;  \r\n    "},
        NormalCase{"AnEntityInsideALiteralIsItsText", "x=\"a&lt;b\"<c",
                   " x = &quot;a&amp;lt;b&quot; &lt; c  \r\n    "},
        NormalCase{"TheEntityOfAQuoteQuotes", "x=&quot;a\"\"b&quot;",
                   " x = &quot;a&quot;&quot;b&quot;  \r\n    "},
        NormalCase{"AnSqlLiteralOfASelect", "select a from t where b='x-y'\r\nselectdo",
                   " select a from t where b = 'x-y'  \r\n selectdo  \r\n    "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OperatorCharacters, AreTheFifteenOfTheFormat)
{
    const QString operators = QStringLiteral("=!#><*+()-/:?\\,");
    for (const QChar c : operators)
        EXPECT_TRUE(isLegacyOperatorChar(c)) << c.toLatin1();
    for (const QChar c : QStringLiteral("&;.'a _\"|"))
        EXPECT_FALSE(isLegacyOperatorChar(c)) << c.toLatin1();
}

// The results table of the translation, on every repository: the dictionary holds the fields name
// and id$ for the table cust and for the file cust.txt.
struct SelectCase
{
    const char* name;
    QString statement;
    QString translation; // blanks shown single
};

class TranslateSelect : public BackendTest
{
};

TEST_P(TranslateSelect, TheResultsTableOfTheFormat)
{
    LegacyHarness h(repositoryWith(legacySourceRows()));
    const SelectCase cases[] = {
        {"StarOfATable", "select * from cust where cust.id > 10",
         "select cust.name as cust_name,cust.id$ as cust_id from cust where cust.id &gt; 10 "},
        {"StarOfAFile", "select * from cust.txt where cust.id > 10",
         " select cust_name,cust_id from [cust#txt] where cust_id &gt; 10 "},
        {"ListedFieldsOfATable", "select cust.name, cust.city from cust",
         "select cust.name as cust_name , cust.city as cust_city from cust "},
        {"NameStarOfAFileAndAQuotedPoint", "select cust.* from cust.txt where cust.name = \"a.b\"",
         " select cust_name,cust_id from [cust#txt] where cust_name = @@@a.b@@@ "},
    };
    for (const SelectCase& c : cases) {
        QString out;
        ASSERT_TRUE(RuleTranslation(h.ctx).translateSelectText(c.statement, SourceAppl, out))
            << h.ctx.errorDescription.toStdString();
        EXPECT_EQ(singleBlanks(out).replace(QStringLiteral(" \r\n "), QStringLiteral(" ")), c.translation)
            << c.name;
    }
    // Database-table mode starts with "select"; file mode keeps the normalised leading blank.
    QString table, file;
    RuleTranslation(h.ctx).translateSelectText(QStringLiteral("select * from cust"), SourceAppl, table);
    RuleTranslation(h.ctx).translateSelectText(QStringLiteral("select * from cust.txt"), SourceAppl, file);
    EXPECT_TRUE(table.startsWith(QStringLiteral("select ")));
    EXPECT_TRUE(file.startsWith(QStringLiteral(" select ")));
}

TEST_P(TranslateSelect, FileFieldListsFollowTheFieldOrderOfTheTxtAndCsvFiles)
{
    RepositoryRows rows = legacySourceRows();
    addLegacyField(rows, QStringLiteral("LEG"), QStringLiteral("fil"), QStringLiteral("orders.txt"), 2,
                   QStringLiteral("extra$"), QStringLiteral("S"));
    LegacyHarness h(repositoryWith(rows));
    RuleTranslation t(h.ctx);
    EXPECT_EQ(t.fileFieldsOfName(SourceAppl, QStringLiteral("orders")),
              (QStringList{"orders_ono", "orders_extra", "orders_cust", "orders_odat"}));
    // A table is found whatever the letter case of its name; the alias keeps the name as written.
    EXPECT_EQ(t.tableFieldsAnyCase(SourceAppl, QStringLiteral("CUST")),
              (QStringList{"CUST.name  as CUST_name", "CUST.id$  as CUST_id"}));
    EXPECT_TRUE(t.tableFields(SourceAppl, QStringLiteral("CUST")).isEmpty());
}

QORX_INSTANTIATE_BACKEND_TEST(TranslateSelect);

QString selectOf(LegacyHarness& h, const QString& statement)
{
    QString out;
    EXPECT_TRUE(RuleTranslation(h.ctx).translateSelectText(statement, SourceAppl, out))
        << h.log().toStdString();
    return singleBlanks(out).replace(QStringLiteral(" \r\n "), QStringLiteral(" "));
}

QString ruleOf(LegacyHarness& h, const QString& text)
{
    QString out;
    EXPECT_TRUE(RuleTranslation(h.ctx).translateRuleText(text, SourceAppl, out)) << h.log().toStdString();
    return singleBlanks(out).replace(QStringLiteral(" \r\n "), QStringLiteral(" "));
}

TEST(TranslateSelectCases, NamesNumbersAndCase)
{
    LegacyHarness h;
    // The from-list test is case-sensitive: the reference is rewritten, then aliased.
    EXPECT_EQ(selectOf(h, QStringLiteral("SELECT Cust.Name FROM cust")),
              QStringLiteral("select Cust_Name as Cust_Name FROM cust "));
    // A number keeps its decimal point, over tables and files alike, and so does an SQL literal.
    EXPECT_EQ(selectOf(h, QStringLiteral("select a from cust where b > 1.5")),
              QStringLiteral("select a as a from cust where b &gt; 1.5 "));
    EXPECT_EQ(selectOf(h, QStringLiteral("select a from t1 where b > 1.5")),
              QStringLiteral("select a as a from t1 where b &gt; 1.5 "));
    EXPECT_EQ(
        selectOf(h, QStringLiteral("select * from cust.txt where cust.id > 0.1 and cust.name <> 'a.b c.d'")),
        QStringLiteral(
            " select cust_name,cust_id from [cust#txt] where cust_id &gt; 0.1 and cust_name &lt;&gt; "
            "'a.b c.d' "));
    // Every item gets an alias, a variable too.
    EXPECT_EQ(selectOf(h, QStringLiteral("select var.x, cust.name from cust")),
              QStringLiteral("select var_x as var_x , cust.name as cust_name from cust "));
    // A file named with an upper-case extension is a table.
    EXPECT_EQ(selectOf(h, QStringLiteral("select a from cust.TXT")),
              QStringLiteral("select a as a from cust.TXT "));
    // A multiplication sign is a token of its own and expands to the field list.
    EXPECT_EQ(selectOf(h, QStringLiteral("select a*b from cust")),
              QStringLiteral("select a cust.name as cust_name,cust.id$ as cust_id b from cust "));
    // Inside quotes nothing is rewritten.
    EXPECT_EQ(selectOf(h, QStringLiteral("select * from cust.txt where cust.name = \"x.y\"")),
              QStringLiteral(" select cust_name,cust_id from [cust#txt] where cust_name = @@@x.y@@@ "));
}

// An SQL literal between apostrophes is data: its operators, blanks, tabs, points and stars stay
// as written (escaped as the rest of the statement), over tables and files alike.
TEST(TranslateSelectCases, AnSqlLiteralKeepsItsText)
{
    LegacyHarness h;
    const struct
    {
        const char* statement;
        const char* literal;
    } cases[] = {
        {"select a from cust where b <> 'NUT-M8'", "'NUT-M8'"},
        {"select * from cust.txt where cust.name = 'a  b.c'", "'a  b.c'"},
        {"select a from cust where b = 'x\ty*z'", "'x\ty*z'"},
        {"select a from cust where b = 'x<y' and c = 'O''Brien'", "'x&lt;y'"},
        {"select a from cust where b = 'x<y' and c = 'O''Brien'", "'O''Brien'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        QString out;
        ASSERT_TRUE(
            RuleTranslation(h.ctx).translateSelectText(QString::fromLatin1(c.statement), SourceAppl, out))
            << h.log().toStdString();
        EXPECT_TRUE(out.contains(QString::fromLatin1(c.literal))) << out.toStdString();
    }
}

// Apostrophes pair on their line: one without a partner there starts a comment, which takes
// nothing of the lines below it; a literal of a select keeps its tab.
TEST(TranslateSelectCases, AnApostrophePairsOnItsLine)
{
    LegacyHarness h;
    EXPECT_EQ(
        selectOf(h, QStringLiteral("select * from cust.txt ' every customer\r\nwhere cust.name = 'a.b'")),
        QStringLiteral(" select cust_name,cust_id from [cust#txt] where cust_name = 'a.b' "));
    EXPECT_EQ(selectOf(h, QStringLiteral("select * from cust.txt where cust.name = \"a\tb.c\"")),
              QStringLiteral(" select cust_name,cust_id from [cust#txt] where cust_name = @@@a\tb.c@@@ "));
}

// An apostrophe inside a double-quoted literal is data: the names after it are translated.
TEST(TranslateSelectCases, AnApostropheInsideADoubleQuotedLiteralIsData)
{
    LegacyHarness h;
    EXPECT_EQ(
        selectOf(h, QStringLiteral("select * from cust.txt where cust.name = \"O'Brien\" and cust.id > 10")),
        QStringLiteral(" select cust_name,cust_id from [cust#txt] where cust_name = @@@O'Brien@@@ and "
                       "cust_id &gt; 10 "));
}

// A comment ends with its line, though the translation joins the statement's lines: what
// follows it stays in the statement.
TEST(TranslateSelectCases, ACommentEndsWithItsLine)
{
    LegacyHarness h;
    EXPECT_EQ(
        selectOf(h, QStringLiteral("select * from cust ' the customers\r\nwhere cust.id > 10")),
        QStringLiteral("select cust.name as cust_name,cust.id$ as cust_id from cust where cust.id &gt; 10 "));
}

TEST(TranslateSelectCases, StatementsThatCannotBeTranslatedFailWithTheirText)
{
    const struct
    {
        const char* name;
        QString statement;
        QString message;
    } cases[] = {
        {"CountOfStar", "select count(*) from cust", "\"(*)\" in a select statement"},
        {"NoFrom", "select a where b = 1", "has no \"from\" after its \"select\""},
        {"StarInsideAString", "select a from cust where b = \"x *\"", "\"@@@x *@@@\" in a select statement"},
    };
    for (const auto& c : cases) {
        LegacyHarness h;
        QString out;
        EXPECT_FALSE(RuleTranslation(h.ctx).translateSelectText(c.statement, SourceAppl, out)) << c.name;
        EXPECT_TRUE(h.ctx.errorDescription.startsWith(QStringLiteral("\t\tERROR:-  5 - "))) << c.name;
        EXPECT_TRUE(h.ctx.errorDescription.contains(c.message)) << h.ctx.errorDescription.toStdString();
        EXPECT_TRUE(h.ctx.errorDescription.endsWith(QStringLiteral("\r\n")));
        EXPECT_EQ(h.log(), h.ctx.errorDescription) << "written as it stands";
    }
}

struct RuleCase
{
    const char* name;
    QString declared; // DeclaredVariablesText
    QString text;
    QString translation; // blanks shown single, line breaks as blanks
};

class TranslateRule : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(TranslateRule, RewritesNamesAndEmbeddedSelects)
{
    LegacyHarness h;
    h.ctx.declaredVariablesText = GetParam().declared;
    EXPECT_EQ(ruleOf(h, GetParam().text), GetParam().translation);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TranslateRule,
    ::testing::Values(
        RuleCase{"FieldReferenceLosesPointAndDollar", "", "cust.name$ + 1", " cust_name + 1 "},
        RuleCase{"VariablesAndConversionCodes", "", "var.total = get.code(\"KITM\", x)",
                 " var_total = get_code ( &quot;KITM&quot; , x ) "},
        RuleCase{"DeclaredNameKeepsItsDollar", "  qty.a$ ", "qty.a$ = 1", " qty_a$ = 1 "},
        RuleCase{"UndeclaredNameLosesItsDollar", "  qty.b ", "qty.a$ = 1", " qty_a = 1 "},
        RuleCase{"NumbersStay", "", "x = 1.5 * 10.25", " x = 1.5 * 10.25 "},
        RuleCase{"QuotedTextStays", "", "x = \"a.b c.d\" & y.z", " x = &quot;a.b c.d&quot; &amp; y_z "},
        RuleCase{"SelectCaseIsNotASelect", "", "select case a.b\r\nend select",
                 " select case a_b end select "},
        RuleCase{
            "EmbeddedSelect", "", "select * from cust\r\nselectdo\r\nx = cust.name\r\nendselect",
            " select cust.name as cust_name,cust.id$ as cust_id from cust selectdo x = cust_name endselect "},
        RuleCase{"EmbeddedSelectOfAFile", "", "select * from cust.txt selecteos",
                 " select cust_name,cust_id from [cust#txt] selecteos "},
        // Two-word keywords are read as words, whatever blanks, tabs or continued lines stand
        // between them; a comment's apostrophes are no SQL literals there.
        RuleCase{"SelectWithTwoBlanksBeforeCaseIsSelectCase", "", "select  case from cust selectdo",
                 " select case from cust selectdo "},
        RuleCase{"SelectTabCaseWithApostrophesInItsComment", "",
                 "Select\tCase a.b ' it''s ''x''\r\nCase 1\r\nEnd Select",
                 " Select \t Case a_b ' it''s ''x'' Case 1 End Select "},
        RuleCase{"SelectCaseOnAContinuedLine", "", "Select _\r\nCase a.b\r\nEnd _\r\n  Select",
                 " Select _ Case a_b End _ Select "},
        RuleCase{"ASelectInACommentIsNoStatement", "", "x = 1 ' select the best",
                 " x = 1 ' select the best "},
        // A literal is one word, whatever it holds: the names around it are translated.
        RuleCase{"ADoubledQuoteKeepsTheNameAfterIt", "", "x = \"say \"\"hi\"\" \" & cust.name",
                 " x = &quot;say &quot;&quot;hi&quot;&quot; &quot; &amp; cust_name "},
        RuleCase{"ANameAgainstALiteral", "", "x = \"a.b\"&cust.name$&\"c\"",
                 " x = &quot;a.b&quot;&amp;cust_name&amp;&quot;c&quot; "},
        // Apostrophes pair on their line: one without a partner there is a comment.
        RuleCase{"AnApostropheOfASelectPairsOnItsLine", "",
                 "select * from cust.txt ' every customer\r\nwhere cust.name = 'a.b'\r\nselectdo\r\n"
                 "x = cust.name\r\nendselect",
                 " select cust_name,cust_id from [cust#txt] where cust_name = 'a.b' selectdo x = cust_name "
                 "endselect "},
        // A string literal of an embedded select is SQL data between two apostrophes on a line;
        // an apostrophe without a partner starts a comment, which ends with its line.
        RuleCase{"ALiteralOfAnEmbeddedSelectStaysWhole", "",
                 "select * from cust where cust.name <> 'a-b,c.d'\r\nselectdo\r\nx = cust.name\r\nendselect",
                 " select cust.name as cust_name,cust.id$ as cust_id from cust where cust.name &lt;&gt; "
                 "'a-b,c.d' selectdo x = cust_name endselect "},
        RuleCase{
            "ACommentOfAnEmbeddedSelectEndsWithItsLine", "",
            "select * from cust ' all of them\r\nwhere cust.id > 10 selectdo\r\nx = 1\r\nendselect",
            " select cust.name as cust_name,cust.id$ as cust_id from cust where cust.id &gt; 10 selectdo x "
            "= 1 endselect "},
        RuleCase{"AWordAfterThePartKeywordStaysAWord", "", "select * from cust selectdo x = 1\r\nendselect",
                 " select cust.name as cust_name,cust.id$ as cust_id from cust selectdo x = 1 endselect "},
        RuleCase{"ApostrophesOutsideASelectStartAComment", "", "x = 1 ' it's 'a-b' c.d",
                 " x = 1 ' it's 'a - b' c_d "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranslateRuleErrors, AFailingEmbeddedSelectLogsItsLineAndError125)
{
    LegacyHarness h;
    QString out;
    EXPECT_FALSE(RuleTranslation(h.ctx).translateRuleText(
        QStringLiteral("select count(*) from cust selectdo"), SourceAppl, out));
    EXPECT_TRUE(h.log().startsWith(QStringLiteral("\t\tERROR:-  5 - ")));
    EXPECT_TRUE(h.log().endsWith(
        QStringLiteral("\t\tERROR:-  125 - Application-defined or object-defined error\r\n")))
        << h.log().toStdString();

    LegacyHarness open;
    EXPECT_FALSE(
        RuleTranslation(open.ctx).translateRuleText(QStringLiteral("select * from cust"), SourceAppl, out));
    EXPECT_TRUE(
        open.ctx.errorDescription.startsWith(QStringLiteral("\t\tERROR:-  9 - Subscript out of range")));
}

} // namespace
} // namespace qorx::xmlgen::legacy::test
