/*
 * Checks the text helpers that shape values for data files: alignment to a fixed width, the Db2
 * and MSSQL forms of small integers, and the blank that replaces an empty text. Inputs and
 * expected texts come from q, which reads a literal as Latin-1, or from codes, which builds a text
 * from character codes, so one byte in a literal stands for one character. Most tests walk a table
 * and name the row in a trace.
 */
#include "TextConversions.h"
#include "QorxError.h"

#include <gtest/gtest.h>

#include <climits>

using namespace qorx;
using namespace qorx::convdll;

namespace {

QString q(const char* s)
{
    return QString::fromLatin1(s);
}

// Characters by their single-byte codes.
QString codes(std::initializer_list<int> list)
{
    // Built character by character so that code 0 can stand inside the text; a literal passed
    // through q would end there.
    QString s;
    for (int c : list)
        s += QChar(c);
    return s;
}

// One text and width with the result expected from each of the three alignments.
struct AlignCase
{
    const char* name;
    QString text;
    int width;
    QString right;
    QString left;
    QString center;
};

} // namespace

TEST(Alignment, TrimsBlanksCutsAndPadsToTheWidth)
{
    // Blanks at both ends are trimmed first, then the text is cut or padded. So "  ab " at width 5
    // gives the same as "ab", and a text of blanks becomes pure padding. Only blanks count: the
    // tab row keeps its four characters and gets two blanks at width 6.
    const AlignCase cases[] = {
        {"blanks around, shorter", q("  ab "), 5, q("   ab"), q("ab   "), q("  ab ")},
        {"shorter", q("ab"), 5, q("   ab"), q("ab   "), q("  ab ")},
        {"equal", q("ab"), 2, q("ab"), q("ab"), q("ab")},
        {"longer keeps the first characters", q("abcdef"), 3, q("abc"), q("abc"), q("abc")},
        {"width 0", q("abcdef"), 0, q(""), q(""), q("")},
        {"blanks only", q("    "), 4, q("    "), q("    "), q("    ")},
        {"blanks only, width 2", q("    "), 2, q("  "), q("  "), q("  ")},
        {"blanks only, width 0", q("   "), 0, q(""), q(""), q("")},
        {"empty", q(""), 3, q("   "), q("   "), q("   ")},
        {"tabs are not trimmed", q(" \tab\t "), 6, q("  \tab\t"), q("\tab\t  "), q(" \tab\t ")},
        {"latin-1 text", q("\xe9t\xe9"), 4, q(" \xe9t\xe9"), q("\xe9t\xe9 "), q("\xe9t\xe9 ")},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rightAlign(c.text, c.width), c.right);
        EXPECT_EQ(leftAlign(c.text, c.width), c.left);
        EXPECT_EQ(centerAlign(c.text, c.width), c.center);
    }
}

TEST(Alignment, CentringRoundsTheLeftMarginHalfToEven)
{
    // d = width - 2: k = 1 for d 2, 2 for d 3, 2 for d 4, 2 for d 5, 4 for d 7, 4 for d 9.
    const struct
    {
        int width;
        QString expected;
    } cases[] = {
        {4, q(" ab ")},    {5, q("  ab ")},     {6, q("  ab  ")},
        {7, q("  ab   ")}, {9, q("    ab   ")}, {11, q("    ab     ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Width 5 leaves 3 blanks, and half of that, 1.5, rounds to a left margin of 2. Width 7
        // leaves 5, and 2.5 rounds to 2 as well, where rounding halves up would give 3. The rest
        // of the blanks go to the right.
        EXPECT_EQ(centerAlign(q("ab"), c.width), c.expected);
    }
}

TEST(Alignment, CentringOneWiderThanTheTextKeepsTheFullWidth)
{
    // Fixed-width data must not shift: the text, then one blank.
    EXPECT_EQ(centerAlign(q("ab"), 3), q("ab "));
    // Trimmed to "x", so one blank is left over; half of it rounds to 0 and the blank goes to the
    // right.
    EXPECT_EQ(centerAlign(q(" x "), 2), q("x "));
    EXPECT_EQ(centerAlign(q("   "), 1), q(" "));
    // Widths 0 to 2 cut the text, 3 fits it and 4 to 12 pad it with 1 to 9 blanks, so the halves
    // that round up and those that round down are both covered.
    for (int width = 0; width <= 12; ++width) {
        SCOPED_TRACE(width);
        EXPECT_EQ(centerAlign(q("abc"), width).size(), width);
    }
}

TEST(Alignment, NegativeWidthRaisesInvalidArgument)
{
    // The empty and the blank text must raise too, so the width has to be checked before any early
    // return for a text with nothing in it.
    for (const QString& text : {q(""), q("ab"), q("  ")}) {
        SCOPED_TRACE(text.toStdString());
        for (auto align : {&rightAlign, &leftAlign, &centerAlign}) {
            try {
                align(text, -1);
                ADD_FAILURE() << "no error raised";
            } catch (const QorxError& e) {
                EXPECT_EQ(e.number(), err::InvalidCall);
            }
        }
    }
}

TEST(Db2Encoding, ByteAndEnumerationValues)
{
    // Values 0 to 255 become one character of that code between two characters of code 255, in
    // both forms. From 256 up the value itself is lost and code 254 takes its place, bare in the
    // enumeration form and in double quotes in the byte form.
    const struct
    {
        int value;
        QString enumText;
        QString byteText;
    } cases[] = {
        {0, codes({255, 0, 255}), codes({255, 0, 255})},
        {65, codes({255, 65, 255}), codes({255, 65, 255})},
        {254, codes({255, 254, 255}), codes({255, 254, 255})},
        {255, codes({255, 255, 255}), codes({255, 255, 255})},
        {256, codes({254}), codes({'"', 254, '"'})},
        {INT_MAX, codes({254}), codes({'"', 254, '"'})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(toEnumDb2(c.value), c.enumText);
        EXPECT_EQ(toByteDb2(c.value), c.byteText);
    }
}

TEST(Db2Encoding, NegativeValueRaisesInvalidArgument)
{
    for (int value : {-1, INT_MIN}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(toEnumDb2(value), QorxError);
        EXPECT_THROW(toByteDb2(value), QorxError);
    }
}

TEST(Db2Encoding, Latin1DataFileCarriesTheNamedBytes)
{
    // The lengths are given because the next expected value holds a zero byte, at which a plain
    // literal would end. Latin-1 writes one byte per character; UTF-8 would turn code 200 into
    // two.
    EXPECT_EQ(toByteDb2(200).toLatin1(), QByteArray("\xff\xc8\xff", 3));
    EXPECT_EQ(toByteDb2(0).toLatin1(), QByteArray("\xff\x00\xff", 3));
    EXPECT_EQ(toByteDb2(300).toLatin1(), QByteArray("\"\xfe\"", 3));
    EXPECT_EQ(toEnumDb2(300).toLatin1(), QByteArray("\xfe", 1));
}

TEST(MssqlEncoding, UpperCaseHexWithAtLeastTwoDigits)
{
    // Zeros pad to two digits and no further, so 256 gives three digits. A negative value shows
    // its 32-bit two's complement pattern: -256 is FFFFFF00.
    const struct
    {
        int value;
        const char* expected;
    } cases[] = {
        {0, "00"},
        {5, "05"},
        {10, "0A"},
        {15, "0F"},
        {16, "10"},
        {171, "AB"},
        {255, "FF"},
        {256, "100"},
        {4095, "FFF"},
        {-1, "FFFFFFFF"},
        {-256, "FFFFFF00"},
        {INT_MAX, "7FFFFFFF"},
        {INT_MIN, "80000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(toHexMssql(c.value), q(c.expected));
    }
}

TEST(CheckEmpty, OnlyTheEmptyTextBecomesABlank)
{
    // A null QString and an empty one count alike, while blanks and tabs are content and pass
    // through untrimmed.
    EXPECT_EQ(checkEmpty(QString()), q(" "));
    EXPECT_EQ(checkEmpty(q("")), q(" "));
    EXPECT_EQ(checkEmpty(q("  ")), q("  "));
    EXPECT_EQ(checkEmpty(q("\t")), q("\t"));
    EXPECT_EQ(checkEmpty(q("x")), q("x"));
}
