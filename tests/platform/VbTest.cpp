#include "Clock.h"
#include "QorxError.h"
#include "Vb.h"

#include <gtest/gtest.h>

#include <utility>

using namespace qorx;
using namespace qorx::vb;

TEST(Vb, TrimRemovesBlanksOnly)
{
    EXPECT_EQ(Trim(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    EXPECT_EQ(Trim(QStringLiteral("\t a\r\n")), QStringLiteral("\t a\r\n"));
    EXPECT_EQ(LTrim(QStringLiteral("  x ")), QStringLiteral("x "));
    EXPECT_EQ(RTrim(QStringLiteral("  x ")), QStringLiteral("  x"));
    EXPECT_EQ(Trim(QStringLiteral("   ")), QString());
    EXPECT_EQ(Trim(QString()), QString());
}

TEST(Vb, MidLeftRight)
{
    struct Case
    {
        const char* s;
        qint64 start;
        qint64 len;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", 1, 3, "abc"}, {"abcdef", 4, -1, "def"}, {"abcdef", 6, 10, "f"},
        {"abcdef", 7, 1, ""},    {"abcdef", 3, 0, ""},     {"", 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(Mid(QString::fromLatin1(c.s), c.start, c.len), QString::fromLatin1(c.expected));
    }
    EXPECT_THROW(Mid(QStringLiteral("abc"), 0, 1), QorxError);
    EXPECT_EQ(Left(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    EXPECT_EQ(Right(QStringLiteral("abc"), 2), QStringLiteral("bc"));
    EXPECT_THROW(Left(QStringLiteral("abc"), -1), QorxError);
}

TEST(Vb, InStrAndInStrRev)
{
    EXPECT_EQ(InStr(QStringLiteral("select a from b"), QStringLiteral("from")), 10);
    EXPECT_EQ(InStr(QStringLiteral("abcabc"), QStringLiteral("c")), 3);
    EXPECT_EQ(InStr(4, QStringLiteral("abcabc"), QStringLiteral("c")), 6);
    EXPECT_EQ(InStr(QStringLiteral("abc"), QStringLiteral("x")), 0);
    EXPECT_EQ(InStr(QString(), QStringLiteral("x")), 0);
    EXPECT_EQ(InStr(QString(), QString()), 0);
    EXPECT_EQ(InStr(QStringLiteral("abc"), QString()), 1);
    EXPECT_EQ(InStr(2, QStringLiteral("abc"), QString()), 2);
    EXPECT_EQ(InStr(9, QStringLiteral("abc"), QStringLiteral("a")), 0);
    EXPECT_EQ(InStr(1, QStringLiteral("SELECT"), QStringLiteral("lect"), Compare::Text), 3);
    EXPECT_EQ(InStr(1, QStringLiteral("SELECT"), QStringLiteral("lect"), Compare::Binary), 0);
    EXPECT_THROW(InStr(0, QStringLiteral("abc"), QStringLiteral("a")), QorxError);
    EXPECT_EQ(InStrRev(QStringLiteral("a.b.c"), QStringLiteral(".")), 4);
    EXPECT_EQ(InStrRev(QStringLiteral("a.b.c"), QStringLiteral("."), 3), 2);
    EXPECT_EQ(InStrRev(QStringLiteral("abc"), QStringLiteral("x")), 0);
    EXPECT_EQ(InStrRev(QString(), QStringLiteral("x")), 0);
}

TEST(Vb, ReplaceAndSplit)
{
    EXPECT_EQ(Replace(QStringLiteral("a~|~b~|~c"), QStringLiteral("~|~"), QStringLiteral("\t")), QStringLiteral("a\tb\tc"));
    EXPECT_EQ(Replace(QStringLiteral("aaaa"), QStringLiteral("a"), QStringLiteral("b"), 1, 2), QStringLiteral("bbaa"));
    // Scripts get the text from `start` on.
    EXPECT_EQ(Replace(QStringLiteral("abcabc"), QStringLiteral("a"), QStringLiteral("x"), 3), QStringLiteral("cxbc"));
    EXPECT_EQ(Replace(QStringLiteral("AbA"), QStringLiteral("a"), QStringLiteral("-"), 1, -1, Compare::Text),
              QStringLiteral("-b-"));
    EXPECT_EQ(Replace(QString(), QStringLiteral("a"), QStringLiteral("b")), QString());
    EXPECT_EQ(Replace(QStringLiteral("abc"), QString(), QStringLiteral("b")), QStringLiteral("abc"));

    EXPECT_EQ(Split(QString(), QStringLiteral(",")), QStringList{});
    EXPECT_EQ(Split(QStringLiteral("a,,b,"), QStringLiteral(",")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}));
    EXPECT_EQ(Split(QStringLiteral("a,b,c"), QStringLiteral(","), 2), (QStringList{QStringLiteral("a"), QStringLiteral("b,c")}));
    EXPECT_EQ(Split(QStringLiteral("a,b"), QString()), QStringList{QStringLiteral("a,b")});
    EXPECT_EQ(Split(QStringLiteral("aXbxc"), QStringLiteral("x"), -1, Compare::Text),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(Vb, RoundingIsBankers)
{
    struct Case
    {
        double value;
        int decimals;
        double expected;
    };
    const Case cases[] = {
        {0.5, 0, 0},    {1.5, 0, 2},     {2.5, 0, 2},      {-0.5, 0, 0},   {-1.5, 0, -2}, {-2.5, 0, -2},
        {2.4, 0, 2},    {2.6, 0, 3},     {1.25, 1, 1.2},   {1.35, 1, 1.4}, {2.675, 2, 2.68}, {-1.25, 1, -1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(Round(c.value, c.decimals), c.expected);
    }
    EXPECT_EQ(CInt(2.5), 2);
    EXPECT_EQ(CInt(3.5), 4);
    EXPECT_EQ(CInt(-32768.4), -32768);
    EXPECT_THROW(CInt(32767.5), QorxError) << "32767.5 rounds to 32768, which overflows";
}

TEST(Vb, IntegerConversionsOverflow)
{
    struct Case
    {
        double value;
        bool int16Ok;
        bool int32Ok;
    };
    const Case cases[] = {{32767.49, true, true},   {32767.5, false, true},       {-32768.5, true, true},
                          {-32768.51, false, true}, {2147483647.0, false, true},  {2147483647.5, false, false},
                          {-2147483648.0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        if (c.int16Ok)
            EXPECT_NO_THROW(CInt(c.value));
        else
            EXPECT_THROW(CInt(c.value), QorxError);
        if (c.int32Ok)
            EXPECT_NO_THROW(CLng(c.value));
        else
            EXPECT_THROW(CLng(c.value), QorxError);
    }
}

TEST(Vb, CStrOfDoubleIsShortest)
{
    struct Case
    {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0"},           {1, "1"},
        {-1, "-1"},         {0.1, "0.1"},
        {1.5, "1.5"},       {-0.25, "-0.25"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},    {1.5e20, "1.5E+20"},
        {0.00001, "0.00001"}, {0.000001, "1E-06"},
        {0.1 + 0.2, "0.3"}, {100, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(CStr(c.value), QString::fromLatin1(c.expected));
    }
}

TEST(Vb, ValAndChr)
{
    EXPECT_DOUBLE_EQ(Val(QStringLiteral("  12abc")), 12);
    EXPECT_DOUBLE_EQ(Val(QStringLiteral("-3.5")), -3.5);
    EXPECT_DOUBLE_EQ(Val(QStringLiteral("abc")), 0);
    EXPECT_DOUBLE_EQ(Val(QString()), 0);
    EXPECT_DOUBLE_EQ(Val(QStringLiteral("1 2")), 12);
    EXPECT_TRUE(IsNumeric(QStringLiteral(" 42 ")));
    EXPECT_FALSE(IsNumeric(QStringLiteral("4x")));
    EXPECT_FALSE(IsNumeric(QString()));
    EXPECT_EQ(Chr(233), QChar(0xE9));
    EXPECT_EQ(Asc(QString(QChar(0xFF))), 255);
    EXPECT_THROW(Chr(256), QorxError);
    EXPECT_THROW(Chr(-1), QorxError);
    EXPECT_THROW(Asc(QString()), QorxError);
}

// IsNumeric answers texts with characters no number holds without parsing them: it must agree
// with the parse on every text, numbers in all their spellings and names alike.
class IsNumericAgreesWithTheParse : public ::testing::TestWithParam<const char*>
{
};

TEST_P(IsNumericAgreesWithTheParse, OnEdgeTexts)
{
    const QString text = QString::fromUtf8(GetParam());
    bool parsed = false;
    Trim(text).toDouble(&parsed);
    EXPECT_EQ(IsNumeric(text), parsed && !Trim(text).isEmpty()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Texts, IsNumericAgreesWithTheParse,
                         ::testing::Values("42", " 42 ", "-3.5", "+.5", "5.", "1e5", "1E-3", "inf", "-Infinity",
                                           "NaN", "nan1", "INF", "\t12\t", "12\n", "e", "+", ".", "", "   ",
                                           "src.s1", "1,000", "0x10", "1a", "tiny", "fine", "1 2", "\u00b2"));

// Val reads plain digits without its scan: the value must be the one the scan gives, leading
// zeros and the longest exact run included.
class ValOfPlainDigits : public ::testing::TestWithParam<std::pair<const char*, double>>
{
};

TEST_P(ValOfPlainDigits, IsTheNumberTheDigitsWrite)
{
    EXPECT_DOUBLE_EQ(Val(QString::fromLatin1(GetParam().first)), GetParam().second) << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(Texts, ValOfPlainDigits,
                         ::testing::Values(std::pair{"0", 0.0}, std::pair{"007", 7.0}, std::pair{"12", 12.0},
                                           std::pair{"123456789012345", 123456789012345.0},
                                           std::pair{"1234567890123456", 1234567890123456.0},
                                           std::pair{"12 3", 123.0}, std::pair{"1e3", 1000.0}));

TEST(Vb, RegionalAndFixedDateFormats)
{
    const QDateTime afternoon(QDate(2026, 3, 7), QTime(15, 4, 9));
    const QDateTime morning(QDate(2026, 12, 24), QTime(0, 30, 0));
    const QDateTime midnight(QDate(2026, 1, 2), QTime(0, 0, 0));
    const QDateTime noon(QDate(2026, 1, 2), QTime(12, 0, 1));
    EXPECT_EQ(GeneralDate(afternoon), QStringLiteral("3/7/2026 3:04:09 PM"));
    EXPECT_EQ(GeneralDate(morning), QStringLiteral("12/24/2026 12:30:00 AM"));
    EXPECT_EQ(GeneralDate(midnight), QStringLiteral("1/2/2026"));
    EXPECT_EQ(GeneralDate(noon), QStringLiteral("1/2/2026 12:00:01 PM"));
    EXPECT_EQ(GeneralDate(QDateTime(QDate(1899, 12, 30), QTime(8, 0, 0))), QStringLiteral("8:00:00 AM"));

    struct Case
    {
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"yyyymmdd", "20260307"},       {"yyyy-mm-dd hh:mm:ss", "2026-03-07 15:04:09"},
        {"ddmmyyyyhhnnss", "07032026150409"}, {"dd/mm/yy", "07/03/26"},
        {"hh:nn AM/PM", "03:04 PM"},    {"d-mmm-yyyy", "7-Mar-2026"},
        {"mmmm d", "March 7"},           {"h:mm", "15:04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDate(afternoon, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.expected));
    }
}

TEST(Clock, CanBeFixedAndReset)
{
    const QDateTime fixed(QDate(2001, 2, 3), QTime(4, 5, 6));
    Clock::setFixed(fixed);
    EXPECT_EQ(Clock::now(), fixed);
    Clock::reset();
    EXPECT_NE(Clock::now(), fixed);
}

TEST(Random, SeededSequenceRepeatsAndStaysInRange)
{
    Random::reset();
    // The generator's first values from its start state, which seeded scripts rely on to repeat.
    const float first = Random::next();
    const float second = Random::next();
    EXPECT_NEAR(first, 0.7055475f, 1e-6);
    EXPECT_NEAR(second, 0.533424f, 1e-6);
    Random::seed(12345);
    QList<float> a, b;
    for (int i = 0; i < 100; ++i)
        a << Random::next();
    Random::seed(12345);
    for (int i = 0; i < 100; ++i)
        b << Random::next();
    EXPECT_EQ(a, b);
    for (float v : a) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
    Random::setSource([] { return 0.25f; });
    EXPECT_EQ(Random::next(), 0.25f);
    Random::reset();
}
