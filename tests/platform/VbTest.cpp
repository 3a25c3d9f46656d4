/*
 * Pins the Basic-style functions of qorx::vb to exact results: strings, rounding and overflow,
 * number and date texts, plus the replaceable clock and random generator. Most tests run tables of
 * edge cases. CStr and the regional dates are also compared with slower reference versions written
 * here, over large sets of values, stopping after ten failures. Clock and Random keep state shared
 * across the process, so their tests reset it at the end.
 */
#include "Clock.h"
#include "QorxError.h"
#include "Vb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

using namespace qorx;
using namespace qorx::vb;

TEST(Vb, TrimRemovesBlanksOnly)
{
    EXPECT_EQ(Trim(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    // Nothing changes: the outer characters are a tab and a line feed, and they shield the blank
    // between them.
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
    // Positions count from 1 and a length of -1 means up to the end. A start just past the end, 7
    // in "abcdef", gives an empty text, while a start of 0 is an error.
    const Case cases[] = {
        {"abcdef", 1, 3, "abc"}, {"abcdef", 4, -1, "def"}, {"abcdef", 6, 10, "f"},
        {"abcdef", 7, 1, ""},    {"abcdef", 3, 0, ""},     {"", 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(Mid(QString::fromLatin1(c.s), c.start, c.len), QString::fromLatin1(c.expected));
    }
    EXPECT_THROW(Mid(QStringLiteral("abc"), 0, 1), QorxError);
    // Asking for more characters than there are gives the whole text; a negative count is refused.
    EXPECT_EQ(Left(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    EXPECT_EQ(Right(QStringLiteral("abc"), 2), QStringLiteral("bc"));
    EXPECT_THROW(Left(QStringLiteral("abc"), -1), QorxError);
}

TEST(Vb, InStrAndInStrRev)
{
    EXPECT_EQ(InStr(QStringLiteral("select a from b"), QStringLiteral("from")), 10);
    EXPECT_EQ(InStr(QStringLiteral("abcabc"), QStringLiteral("c")), 3);
    // The result counts from the beginning of the text, not from the start position: the "c" found
    // from 4 on is reported as 6.
    EXPECT_EQ(InStr(4, QStringLiteral("abcabc"), QStringLiteral("c")), 6);
    EXPECT_EQ(InStr(QStringLiteral("abc"), QStringLiteral("x")), 0);
    EXPECT_EQ(InStr(QString(), QStringLiteral("x")), 0);
    // An empty text gives 0 even when the text sought is empty too. In a text with characters, an
    // empty search text is found at the start position, 1 or 2 in the next lines.
    EXPECT_EQ(InStr(QString(), QString()), 0);
    EXPECT_EQ(InStr(QStringLiteral("abc"), QString()), 1);
    EXPECT_EQ(InStr(2, QStringLiteral("abc"), QString()), 2);
    EXPECT_EQ(InStr(9, QStringLiteral("abc"), QStringLiteral("a")), 0);
    EXPECT_EQ(InStr(1, QStringLiteral("SELECT"), QStringLiteral("lect"), Compare::Text), 3);
    EXPECT_EQ(InStr(1, QStringLiteral("SELECT"), QStringLiteral("lect"), Compare::Binary), 0);
    EXPECT_THROW(InStr(0, QStringLiteral("abc"), QStringLiteral("a")), QorxError);
    EXPECT_EQ(InStrRev(QStringLiteral("a.b.c"), QStringLiteral(".")), 4);
    // The search runs backwards from position 3, so the point at 4 is out of reach and the one at
    // 2 is found.
    EXPECT_EQ(InStrRev(QStringLiteral("a.b.c"), QStringLiteral("."), 3), 2);
    EXPECT_EQ(InStrRev(QStringLiteral("abc"), QStringLiteral("x")), 0);
    EXPECT_EQ(InStrRev(QString(), QStringLiteral("x")), 0);
}

TEST(Vb, ReplaceAndSplit)
{
    EXPECT_EQ(Replace(QStringLiteral("a~|~b~|~c"), QStringLiteral("~|~"), QStringLiteral("\t")), QStringLiteral("a\tb\tc"));
    // The last two arguments are the start position and the largest number of replacements; -1,
    // used below, sets no limit.
    EXPECT_EQ(Replace(QStringLiteral("aaaa"), QStringLiteral("a"), QStringLiteral("b"), 1, 2), QStringLiteral("bbaa"));
    // Scripts get the text from `start` on.
    EXPECT_EQ(Replace(QStringLiteral("abcabc"), QStringLiteral("a"), QStringLiteral("x"), 3), QStringLiteral("cxbc"));
    EXPECT_EQ(Replace(QStringLiteral("AbA"), QStringLiteral("a"), QStringLiteral("-"), 1, -1, Compare::Text),
              QStringLiteral("-b-"));
    EXPECT_EQ(Replace(QString(), QStringLiteral("a"), QStringLiteral("b")), QString());
    EXPECT_EQ(Replace(QStringLiteral("abc"), QString(), QStringLiteral("b")), QStringLiteral("abc"));

    // An empty text splits into no pieces at all, not into one empty piece. Empty pieces between
    // or after delimiters are kept, as the next case shows.
    EXPECT_EQ(Split(QString(), QStringLiteral(",")), QStringList{});
    EXPECT_EQ(Split(QStringLiteral("a,,b,"), QStringLiteral(",")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}));
    // The limit counts pieces, and the last one takes the undivided rest, "b,c". An empty
    // delimiter, below, leaves the text as one piece.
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
    // Halves go to the even neighbour: 0.5 to 0, 1.5 and 2.5 both to 2. The double nearest 2.675
    // lies slightly below it, yet 2.68 is expected, so the half is judged as the decimal digits
    // read and not by the exact binary value.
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
    // The value is rounded first and checked against the range afterwards, so -32768.4 still fits.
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
    // The limits apply to the rounded value. 32767.49 becomes 32767 and fits 16 bits, 32767.5
    // becomes 32768 and does not. At the lower end the half goes to the even -32768, which fits,
    // while -32768.51 becomes -32769. Likewise 2147483647.5 rounds to one more than 32 bits hold.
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

// CStr of a double: 15 significant digits rounded from the exact binary value, trailing zeros
// left out, E notation from 1E+15 up and below 0.00001.
struct CStrCase
{
    // Becomes the end of the test's name, so it must be unique in the table and made of letters
    // and digits.
    const char* name;
    double value;
    const char* expected;
};

// GoogleTest finds this overload through the argument's type and prints the name where it would
// otherwise dump the struct's bytes.
void PrintTo(const CStrCase& c, std::ostream* os)
{
    *os << c.name;
}

class CStrText : public ::testing::TestWithParam<CStrCase>
{
};

TEST_P(CStrText, IsTheRunTimesText)
{
    EXPECT_EQ(CStr(GetParam().value), QString::fromLatin1(GetParam().expected));
}

// The two halfway cases meet from both sides: 1234567890123455 has an odd fifteenth digit, 5, and
// goes up to 6; 1234567890123465 has the even 6 and stays. With 999999999999999.5 the carry runs
// through all the nines and moves the value into E notation, so the notation must be chosen after
// rounding.
const CStrCase kCStrCases[] = {
    {"Zero", 0, "0"},
    {"NegativeZero", -0.0, "0"},
    {"One", 1, "1"},
    {"MinusOne", -1, "-1"},
    {"Tenth", 0.1, "0.1"},
    {"OneAndAHalf", 1.5, "1.5"},
    {"NegativeQuarter", -0.25, "-0.25"},
    {"Third", 1.0 / 3, "0.333333333333333"},
    {"TwoThirdsRoundsUp", 2.0 / 3, "0.666666666666667"},
    {"FifteenDigitsWhole", 123456789012345.0, "123456789012345"},
    {"AHundred", 100, "100"},
    {"SumOfTenths", 0.1 + 0.2, "0.3"},
    {"ThousandthsOfAWeight", 9.972, "9.972"},
    {"LargestWithoutExponent", 999999999999999.0, "999999999999999"},
    {"HalfBelowTheFirstExponentRoundsUp", 999999999999999.5, "1E+15"},
    {"FirstExponent", 1e15, "1E+15"},
    {"ExponentWithFraction", 1.5e20, "1.5E+20"},
    {"SixteenDigitsRounded", 1234567890123456.0, "1.23456789012346E+15"},
    {"HalfwayRoundsToEvenUp", 1234567890123455.0, "1.23456789012346E+15"},
    {"HalfwayRoundsToEvenDown", 1234567890123465.0, "1.23456789012346E+15"},
    {"SeventeenDigits", 12345678901234567.0, "1.23456789012346E+16"},
    {"SmallestWithoutExponent", 0.00001, "0.00001"},
    {"SmallFraction", 0.000123456789012345, "0.000123456789012345"},
    {"FirstNegativeExponent", 0.000001, "1E-06"},
    {"NegativeSmall", -2.5e-7, "-2.5E-07"},
    {"ThreeDigitExponent", 1e100, "1E+100"},
    {"Largest", 1.7976931348623157e308, "1.79769313486232E+308"},
    {"SmallestNormal", 2.2250738585072014e-308, "2.2250738585072E-308"},
    {"SmallestSubnormal", 5e-324, "4.94065645841247E-324"},
    {"Subnormal", 1e-310, "9.99999999999997E-311"},
    {"PiRoundedTo15", 3.141592653589793, "3.14159265358979"},
    {"ManyNines", 0.99999999999999994, "1"},
    {"WholeBeyond32Bits", 4294967296.0, "4294967296"},
    {"Infinity", std::numeric_limits<double>::infinity(), "inf"},
    {"NegativeInfinity", -std::numeric_limits<double>::infinity(), "-inf"},
};

INSTANTIATE_TEST_SUITE_P(Doubles, CStrText, ::testing::ValuesIn(kCStrCases),
                         [](const ::testing::TestParamInfo<CStrCase>& i) {
                             return std::string(i.param.name);
                         });

// The text as the C library's printf rounds it, the way CStr has always made it.
QString printfCStr(double value)
{
    // Negative zero compares equal to 0 as well; printf would give it a minus sign.
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    // One digit before the point and 14 after it make 15 significant digits. The exponent read
    // from this text is the one after rounding: 999999999999999.5 prints as 1.00000000000000E+15
    // and takes the E branch.
    std::snprintf(buf, sizeof buf, "%.14E", value);
    QString text = QString::fromLatin1(buf);
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    // An infinity prints as "INF" with no exponent to read, so the conversion fails and gives 0.
    // The fixed branch below then writes "inf".
    const int exponent = text.mid(e + 1).toInt();
    if (exponent >= 15 || exponent < -5) {
        QString mantissa = text.left(e);
        // The point stops this loop, so zeros before it are not touched: "1.00000000000000"
        // shrinks to "1." and then to "1".
        while (mantissa.endsWith(QLatin1Char('0')))
            mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.')))
            mantissa.chop(1);
        // The exponent has at least two digits: 6 is written as 06, while 100 keeps its three.
        return mantissa + QLatin1Char('E') + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
               QString::number(std::abs(exponent)).rightJustified(2, QLatin1Char('0'));
    }
    // The number of decimals keeps 15 significant digits in all: 123.45 has exponent 2 and gets 12
    // decimals, 0.00001 has exponent -5 and gets 19. At exponent 14 none are left.
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 14 - exponent), value);
    QString fixed = QString::fromLatin1(buf);
    // Zeros are cut only behind a point. 1E+14 prints without decimals, and cutting its zeros
    // would leave "1".
    if (fixed.contains(QLatin1Char('.'))) {
        while (fixed.endsWith(QLatin1Char('0')))
            fixed.chop(1);
        if (fixed.endsWith(QLatin1Char('.')))
            fixed.chop(1);
    }
    return fixed;
}

// Families of doubles, each drawn many times: every one gives printf's text, and that text reads
// back as the value rounded to 15 digits (CStr of it is the same text again).
struct CStrFamily
{
    const char* name;
    // Takes the generator by reference, so each draw advances the caller's sequence.
    double (*draw)(std::mt19937_64& random);
};

void PrintTo(const CStrFamily& f, std::ostream* os)
{
    *os << f.name;
}

class CStrAgainstPrintf : public ::testing::TestWithParam<CStrFamily>
{
};

TEST_P(CStrAgainstPrintf, GivesPrintfsTextAndReadsBack)
{
    // The fixed seed gives every run the same values, so a failure can be repeated.
    std::mt19937_64 random(20240501);
    int failures = 0;
    for (int i = 0; i < 200000 && failures < 10; ++i) {
        const double v = GetParam().draw(random);
        const QString text = CStr(v);
        const QString expected = printfCStr(v);
        if (text != expected) {
            ++failures;
            // Hexadecimal floating point shows the exact value, which a rounded decimal text would
            // hide.
            ADD_FAILURE() << std::hexfloat << v << ": " << text.toStdString() << " instead of "
                          << expected.toStdString();
            continue;
        }
        // Overflowing decimal texts can yield an infinity; its text is compared above but not read
        // back.
        if (!std::isfinite(v))
            continue;
        bool ok = false;
        const double back = text.toDouble(&ok);
        // The value read back need not equal v, since 15 digits do not identify every double. Its
        // text must be the same, though.
        if (!ok || CStr(back) != text) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << v << ": " << text.toStdString() << " does not read back";
        }
    }
}

double anyBits(std::mt19937_64& r)
{
    for (;;) {
        const quint64 bits = r();
        double v;
        // Copying the bytes reinterprets the 64 bits as a double without breaking the aliasing
        // rules. Infinities and NaNs are drawn again.
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            return v;
    }
}

// A decimal of 1 to 17 digits times a power of ten: texts a user or a file writes.
double decimalText(std::mt19937_64& r)
{
    // Seventeen digits at most stay below 10^17, so the mantissa cannot overflow 64 bits.
    const int digits = 1 + int(r() % 17);
    quint64 mantissa = 0;
    for (int i = 0; i < digits; ++i)
        mantissa = mantissa * 10 + r() % 10;
    // Runs from -330 to 309, wide enough for values that underflow to zero, fall among the
    // subnormals or overflow to infinity.
    const int exponent = int(r() % 640) - 330;
    const QString text = QString::number(mantissa) + QStringLiteral("e") + QString::number(exponent);
    const double v = text.toDouble();
    return r() % 2 ? -v : v;
}

// Within a few units of the last place of a power of ten: where the exponent and the rounding
// change.
double nearPowerOfTen(std::mt19937_64& r)
{
    // Starts from a power between 1E-20 and 1E+19, then moves up to four neighbouring doubles up
    // or down. A negative step count heads for zero, a positive one for infinity.
    double v = std::pow(10.0, int(r() % 40) - 20);
    for (int steps = int(r() % 9) - 4; steps != 0; steps += steps > 0 ? -1 : 1)
        v = std::nextafter(v, steps > 0 ? HUGE_VAL : 0.0);
    return v;
}

// A whole number of 16 digits ending in 5, or 15 digits and a half: the halfway cases of the
// fifteenth digit, exactly representable.
double halfway(std::mt19937_64& r)
{
    if (r() % 2)
        return double(qint64(1000000000000000 + r() % 8000000000000000) / 10 * 10 + 5);
    // Below 9E+14 neighbouring doubles are at most 0.125 apart, so the added half is kept exactly.
    return double(qint64(100000000000000 + r() % 800000000000000)) + 0.5;
}

// Amounts with two decimals and weights with three, the fields of converted rows.
double amount(std::mt19937_64& r)
{
    const int decimals = 2 + int(r() % 2);
    return double(qint64(r() % 10000000000)) / std::pow(10.0, decimals);
}

double subnormal(std::mt19937_64& r)
{
    // Any whole multiple of the smallest subnormal below 2^52 is itself a subnormal or zero, so
    // the product is exact.
    return double(r() % (quint64(1) << 52)) * std::numeric_limits<double>::denorm_min();
}

const CStrFamily kCStrFamilies[] = {
    {"AnyBits", anyBits},      {"DecimalTexts", decimalText}, {"NearPowersOfTen", nearPowerOfTen},
    {"HalfwayCases", halfway}, {"Amounts", amount},           {"Subnormals", subnormal},
};

INSTANTIATE_TEST_SUITE_P(Doubles, CStrAgainstPrintf, ::testing::ValuesIn(kCStrFamilies),
                         [](const ::testing::TestParamInfo<CStrFamily>& i) {
                             return std::string(i.param.name);
                         });

TEST(Vb, ValAndChr)
{
    // Val takes the number a text begins with and ignores what follows; without one it gives 0.
    // Blanks are skipped even between digits, so "1 2" is 12. IsNumeric, below, wants the whole
    // text to be a number.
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
    // Character codes run from 0 to 255, and both neighbours are refused. Asc has no answer for an
    // empty text and throws.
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
    // The table holds no expected answers; this parse supplies them, so any text can be added to
    // the list.
    Trim(text).toDouble(&parsed);
    EXPECT_EQ(IsNumeric(text), parsed && !Trim(text).isEmpty()) << GetParam();
}

// "tiny" and "fine" consist of letters that also occur in "Infinity" or an exponent, so looking at
// single characters cannot rule them out and the parse has to decide.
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

// The last two texts hold more than digits, a blank and an exponent, and so cover the scan beside
// the direct reading.
INSTANTIATE_TEST_SUITE_P(Texts, ValOfPlainDigits,
                         ::testing::Values(std::pair{"0", 0.0}, std::pair{"007", 7.0}, std::pair{"12", 12.0},
                                           std::pair{"123456789012345", 123456789012345.0},
                                           std::pair{"1234567890123456", 1234567890123456.0},
                                           std::pair{"12 3", 123.0}, std::pair{"1e3", 1000.0}));

// Each character becomes one character of the other case, so a text keeps its length (and a
// field its width): letters whose full mapping is longer stay as they are.
TEST(Vb, CaseConversionsMapEachCharacterToOne)
{
    // Sharp s, U+0149 and the fi ligature would each need more than one capital and stay
    // unchanged. U+00FF has a single capital, U+0178, outside Latin-1. U+10428 takes two UTF-16
    // units that must be converted together.
    const struct
    {
        bool upper;
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {true, u"stra\u00dfe", u"STRA\u00dfE"}, {true, u"\u0149", u"\u0149"},
        {true, u"\ufb01", u"\ufb01"},           {true, u"\u00e9\u00ff", u"\u00c9\u0178"},
        {true, u"\U00010428x", u"\U00010400X"}, {false, u"\u00c0\u00c9Z", u"\u00e0\u00e9z"},
        {false, u"\U00010400", u"\U00010428"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(c.upper ? UCase(text) : LCase(text), QString::fromUtf16(c.expected));
    }
}

TEST(Vb, RegionalAndFixedDateFormats)
{
    const QDateTime afternoon(QDate(2026, 3, 7), QTime(15, 4, 9));
    const QDateTime morning(QDate(2026, 12, 24), QTime(0, 30, 0));
    const QDateTime midnight(QDate(2026, 1, 2), QTime(0, 0, 0));
    const QDateTime noon(QDate(2026, 1, 2), QTime(12, 0, 1));
    EXPECT_EQ(GeneralDate(afternoon), QStringLiteral("3/7/2026 3:04:09 PM"));
    EXPECT_EQ(GeneralDate(morning), QStringLiteral("12/24/2026 12:30:00 AM"));
    // Midnight drops the time part. The day 1899-12-30, below, drops the date part and leaves the
    // time.
    EXPECT_EQ(GeneralDate(midnight), QStringLiteral("1/2/2026"));
    EXPECT_EQ(GeneralDate(noon), QStringLiteral("1/2/2026 12:00:01 PM"));
    EXPECT_EQ(GeneralDate(QDateTime(QDate(1899, 12, 30), QTime(8, 0, 0))), QStringLiteral("8:00:00 AM"));

    struct Case
    {
        const char* pattern;
        const char* expected;
    };
    // "mm" is the month, except after the hours, where it means minutes: one pattern gives 03 for
    // the first and 04 for the second. "nn" means minutes, and AM/PM switches the hours from 15 to
    // 03.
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

// The regional texts as QString::arg made them, for every date of the years CStr's runs meet.
QString argShortDate(const QDate& d)
{
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString argLongTime(const QTime& t)
{
    // Hours 0 and 12 are both written as 12; the suffix tells them apart.
    return QStringLiteral("%1:%2:%3 %4")
        .arg(t.hour() % 12 == 0 ? 12 : t.hour() % 12)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

TEST(Vb, RegionalDatesOfEveryYearAndTimesOfEverySecond)
{
    int failures = 0;
    // No month is shorter than 28 days, so steps of a week visit every month of the years 1 to
    // 9999.
    for (QDate d(1, 1, 1); d.year() <= 9999 && failures < 10; d = d.addDays(7)) {
        if (ShortDate(d) != argShortDate(d)) {
            ++failures;
            ADD_FAILURE() << argShortDate(d).toStdString() << ": " << ShortDate(d).toStdString();
        }
    }
    for (int second = 0; second < 86400 && failures < 10; ++second) {
        const QTime t = QTime(0, 0).addSecs(second);
        const QString expected = argShortDate(QDate(2003, 2, 11)) + QLatin1Char(' ') + argLongTime(t);
        // Second 0 is left out of the GeneralDate comparison because midnight shows the date
        // alone, without the time that expected carries.
        if (LongTime(t) != argLongTime(t) || (second > 0 && GeneralDate(QDate(2003, 2, 11), t) != expected)) {
            ++failures;
            ADD_FAILURE() << expected.toStdString() << ": "
                          << GeneralDate(QDate(2003, 2, 11), t).toStdString();
        }
    }
    // Years of other lengths keep the general formatting.
    EXPECT_EQ(ShortDate(QDate(45, 6, 7)), QStringLiteral("6/7/0045"));
    EXPECT_EQ(ShortDate(QDate(12345, 6, 7)), argShortDate(QDate(12345, 6, 7)));
    EXPECT_EQ(ShortDate(QDate(-44, 3, 15)), argShortDate(QDate(-44, 3, 15)));
    EXPECT_EQ(GeneralDate(QDate(1899, 12, 30), QTime(23, 59, 59)), QStringLiteral("11:59:59 PM"));
}

TEST(Clock, CanBeFixedAndReset)
{
    const QDateTime fixed(QDate(2001, 2, 3), QTime(4, 5, 6));
    Clock::setFixed(fixed);
    EXPECT_EQ(Clock::now(), fixed);
    // A clock left fixed would give later tests in this process the same moment.
    Clock::reset();
    EXPECT_NE(Clock::now(), fixed);
}

TEST(Random, SeededSequenceRepeatsAndStaysInRange)
{
    // Earlier tests may have drawn numbers, so the start state is restored before the first values
    // are checked.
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
    // Seeding again with the same number must restart the sequence, although a hundred values were
    // drawn in between.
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
    // Later tests should not inherit the constant source set above.
    Random::reset();
}
