#include "LegacyText.h"
#include "LegacyTestSupport.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy;
using namespace qorx::scriptgen::legacy::test;

namespace {

struct FormatCase
{
    const char* name;
    const char* text;
    const char* expected;
};

class FormatStringCases : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatStringCases, Normalises)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(LegacyText::normalise(QString::fromLatin1(c.text)).toStdString(),
              QString::fromLatin1(c.expected).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatStringCases,
    ::testing::Values(
        // The example of the contract: the comment goes, every line break is a word, every
        // operator stands apart (doubling the blanks that were there).
        FormatCase{"CommentsLineBreaksAndOperators", "x=1 'c\r\ny = x+2", "x = 1  \r\n y  =  x + 2  \r\n "},
        FormatCase{"OperatorRunsStayTogether", "x>=1", "x >= 1  \r\n "},
        FormatCase{"AQualifiedStarStaysWhole", "select t.* from t", "select t.*  from t  \r\n "},
        FormatCase{"EmptyLinesBecomeOneLineBreak", "a\r\n\r\n\nb", "a  \r\n b  \r\n "},
        FormatCase{"AnOperatorAtTheStartGetsABlankInFront", "+x", " + x  \r\n "},
        FormatCase{"AFileNameKeepsItsHash", "from [prices#csv]", "from [prices#csv]  \r\n "},
        // Literals are data: a "|" in one is not padded (split(strtmp,"|") of the split subs
        // would split at " | ") and an apostrophe in one starts no comment.
        FormatCase{"APipeInALiteralStays", "a = split(s,\"|\")", "a  =  split(s,\"|\")  \r\n "},
        FormatCase{"APipeOutsideALiteralIsPadded", "a|b", "a | b  \r\n "},
        FormatCase{"AnApostropheInALiteralStays", "x = \"O'Brien\" 'note", "x  =  \"O'Brien\"  \r\n "},
        // Every literal keeps its bytes, whatever it holds: operators, a tab, "|", an apostrophe,
        // doubled quotes, a "#" or a "*" after a period, a letter beyond ASCII.
        FormatCase{"EveryLiteralKeepsItsBytes", "x=\"a\tb|c & d<e'f\"\"g\"\"\xff\"+1",
                   "x = \"a\tb|c & d<e'f\"\"g\"\"\xff\" + 1  \r\n "},
        FormatCase{"AHashAndAStarInALiteralStay", "x = \"a # b. *\"", "x  =  \"a # b. *\"  \r\n "},
        FormatCase{"AnSqlLiteralOfASelectKeepsItsBytes",
                   "select a from t where b = 'x|y  z<>&#*.''q' selectdo",
                   "select a from t where b  =  'x|y  z<>&#*.''q' selectdo  \r\n "},
        FormatCase{"ANumberKeepsItsExponentSign", "y=1E-7*x", "y = 1E-7 * x  \r\n "},
        // "Select Case" opens no select statement, whatever stands between its words: the
        // apostrophes after it start a comment.
        FormatCase{"ACommentAfterSelectTabCaseGoes", "Select\tCase x ' it's 'y'\r\nEnd Select",
                   "Select\tCase x  \r\n End Select  \r\n "}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The words of normalised text: a literal is one word, blanks and all, and a "select" opens a
// statement only where it is no "Select Case" or "End Select", whatever stands between the words.
TEST(RuleWords, LiteralsAreWholeWordsAndSelectsAreKnownByTheirTokens)
{
    auto texts = [](const RuleWords& words) {
        QStringList list;
        for (const RuleWord& w : words)
            list << w.text + (w.opensSelect ? QStringLiteral("^") : QString());
        return list;
    };
    EXPECT_EQ(texts(LegacyText::words(QStringLiteral("select a from t where b = 'x y' selectdo "))),
              (QStringList{"select^", "a", "from", "t", "where", "b", "=", "'x y'", "selectdo", ""}));
    EXPECT_EQ(texts(LegacyText::words(QStringLiteral("x = \"a select b\" "))),
              (QStringList{"x", "=", "\"a select b\"", ""}));
    EXPECT_EQ(texts(LegacyText::words(QStringLiteral("Select _ \r\n Case x \r\n End Select "))),
              (QStringList{"Select", "_", "\r\n", "Case", "x", "\r\n", "End", "Select", ""}));
    EXPECT_EQ(texts(LegacyText::words(QStringLiteral("Select\tCase x "))),
              (QStringList{"Select\tCase", "x", ""}));
}

class FunctionTag : public StateFixture
{
protected:
    bool process(const QString& function, QString& script)
    {
        load(QStringLiteral("<R TYPE=\"M\" TARGETTABLES=\"r\"><FUNCTION>") + function +
                 QStringLiteral("</FUNCTION><DUMP-1 TARGET=\"r\"><A TYPE=\"0\">a</A></DUMP-1></R>"),
             DIRECTTARVO);
        return LegacyText(state).ProcessFunctionTag(state.ObjRootNode.child("FUNCTION"), script);
    }
};

TEST_F(FunctionTag, AnEmptyElementGivesNothing)
{
    QString script = QStringLiteral("old");
    EXPECT_TRUE(process(QStringLiteral("  \r\n  "), script));
    EXPECT_EQ(script, QString());
}

TEST_F(FunctionTag, FunctionsWithoutRuleStatementsComeBackDecodedAndTrimmedOnly)
{
    QString script;
    ASSERT_TRUE(process(
        QStringLiteral("\r\n Function F(x) 'note\r\n\tF = x&amp;gt;1 |a\r\nEnd Function \r\n"), script));
    EXPECT_EQ(script, QStringLiteral("Function F(x) 'note\r\n\tF = x>1 |a\r\nEnd Function"));
}

TEST_F(FunctionTag, OnlyBodiesWithARuleStatementAreTranslated)
{
    QString script;
    ASSERT_TRUE(process(
        QStringLiteral("Sub A()\r\n x=1 'c\r\nEnd Sub\r\nFunction B(v)\r\n dump 1\r\nEnd Function"), script))
        << state.ErrorMessage.toStdString();
    // The sub is normalised (no comment, blanks around "=") and closed by the fixed text; the
    // line break of its header also opens its body.
    EXPECT_TRUE(script.contains(QStringLiteral("Sub A()  ") + CRLF + QStringLiteral(" ") + CRLF +
                                QStringLiteral("  x = 1  ") + CRLF + QStringLiteral(" ") + CRLF +
                                QStringLiteral("End Sub")))
        << script.toStdString();
    EXPECT_FALSE(script.contains(QLatin1Char('\'')));
    // The function's dump became record code, and it is closed as a function.
    EXPECT_TRUE(
        script.contains(QStringLiteral("Str_Record_Value = RecordColumnValue(a, \"|\", \"r.a\") & \"|\"")));
    EXPECT_TRUE(script.contains(CRLF + QStringLiteral("End Function"))) << script.toStdString();
    EXPECT_EQ(script.count(QStringLiteral("End Sub")), 1);
}

TEST_F(FunctionTag, LiteralsOfNormalisedFunctionsStayAsTheyAre)
{
    // The split subs beside a function with a rule statement: the whole text is normalised, and
    // split(strtmp,"|") must still split at "|", an apostrophe in a literal must not cut its line.
    QString script;
    ASSERT_TRUE(
        process(QStringLiteral("sub GetFromToRange(s)\r\n arrFromTo = split(strtmp,&quot;|&quot;)\r\n"
                               " n = &quot;O'Brien&quot;\r\nend sub\r\nsub D()\r\n dump 1\r\nend sub"),
                script))
        << state.ErrorMessage.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("arrFromTo  =  split(strtmp,\"|\")"))) << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("n  =  \"O'Brien\"")));
}

TEST_F(FunctionTag, AnEndAndSubApartIsNoEndAndFails)
{
    QString script;
    EXPECT_FALSE(process(QStringLiteral("Sub A()\r\n dump 1\r\nend  sub"), script));
    EXPECT_TRUE(state.ErrorMessage.startsWith(
        QStringLiteral("ERROR in ProcessFunctionTag :9 - Subscript out of range")))
        << state.ErrorMessage.toStdString();
    EXPECT_TRUE(state.ErrorMessage.endsWith(
        CRLF + QStringLiteral("Hint : function :Sub A()\r\n dump 1\r\nend  sub")));
    EXPECT_EQ(log(), state.ErrorMessage + CRLF);
}

} // namespace
