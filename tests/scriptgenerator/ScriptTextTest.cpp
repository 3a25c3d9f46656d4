/*
 * Checks the small text helpers the script generator builds on: unescaping, reading attributes and
 * element text from pugixml nodes, folding line breaks, indentation and number tests. Most tests
 * feed a helper a list of inputs with their exact results. The XML tests parse a short document
 * first, so what they expect is the outcome of the parser's own decoding followed by the helper's.
 */
#include "ScriptText.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen;

TEST(ScriptText, UnescapeReplacesTheFourEntitiesInOrderOnce)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a &lt; b &gt; c", "a < b > c"},
        {"&quot;x&quot;", "\"x\""},
        {"&amp;lt;", "&lt;"}, // "&amp;" goes last: one level only
        {"&amp;amp;", "&amp;"},
        {"&LT; &apos;", "&LT; &apos;"}, // case-sensitive, only the four
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(XmlUnescape(QString::fromLatin1(c.in)).toStdString(), c.out);
    }
}

// Entities are decoded twice on this path: the XML parser turns "&amp;lt;" into "&lt;", and the
// helper turns that into "<".
TEST(ScriptText, AttributesAreTrimmedOfBlanksThenUnescaped)
{
    pugi::xml_document doc;
    // The tabs are written as character references because pugixml by default converts literal
    // tabs in attribute values to blanks, which would then be trimmed.
    ASSERT_TRUE(doc.load_string("<R A=\"  x &amp;lt; y  \" B=\"\" C=\"&#9;t&#9;\"/>"));
    const pugi::xml_node r = doc.child("R");
    EXPECT_EQ(GetAttribute(r, QStringLiteral("A")), QStringLiteral("x < y"));
    EXPECT_EQ(GetAttribute(r, QStringLiteral("B")), QString());
    EXPECT_EQ(GetAttribute(r, QStringLiteral("C")), QStringLiteral("\tt\t")); // tabs stay
    EXPECT_EQ(GetAttribute(r, QStringLiteral("a")), QString());               // names keep their case
    // A null node handle is accepted and reads as an empty attribute.
    EXPECT_EQ(GetAttribute(pugi::xml_node(), QStringLiteral("A")), QString());
}

// Values of a single character, where trimming or unescaping could easily lose the whole value. A
// lone "&" starts no entity and stays, and a lone blank is trimmed away to nothing.
TEST(ScriptText, OneCharacterAttributesReadAsTheirCharacter)
{
    pugi::xml_document doc;
    // The two bytes at the end are the UTF-8 form of one character, so a reader that takes the
    // first byte as the character would fail on E.
    ASSERT_TRUE(doc.load_string("<R Y=\"Y\" S=\" Y \" A=\"&amp;\" L=\"&lt;\" N=\"0\" B=\" \" T=\"&#9;\" E=\"\xc3\xa9\"/>"));
    const pugi::xml_node r = doc.child("R");
    EXPECT_EQ(GetAttribute(r, QStringLiteral("Y")), QStringLiteral("Y"));
    EXPECT_EQ(GetAttribute(r, QStringLiteral("S")), QStringLiteral("Y"));
    EXPECT_EQ(GetAttribute(r, QStringLiteral("A")), QStringLiteral("&"));
    EXPECT_EQ(GetAttribute(r, QStringLiteral("L")), QStringLiteral("<"));
    EXPECT_EQ(GetAttribute(r, QStringLiteral("N")), QStringLiteral("0"));
    EXPECT_EQ(GetAttribute(r, QStringLiteral("B")), QString());
    EXPECT_EQ(GetAttribute(r, QStringLiteral("T")), QStringLiteral("\t"));
    EXPECT_EQ(GetAttribute(r, QStringLiteral("E")), QString(QChar(0xe9)));
}

// Every LF and then every CR becomes the marker "!~!", runs of markers become one, and every
// marker becomes a blank, CR LF and a blank: the marker written in the text itself reads as a
// break as well.
TEST(ScriptText, LineBreakRunsBecomeOneBreakAsTheMarkerPassesMakeThem)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // In "!~\nz" the line feed becomes a marker, giving "!~!~!z"; the leftmost marker is replaced
    // and "~!z" remains. In "x!\ny" the text turns into "x!!~!y", where the first "!" is not part
    // of the marker and is kept.
    const Case cases[] = {
        {"a\r\nb", "a \r\n b"},
        {"a\n\n\r\r\nb\rc", "a \r\n b \r\n c"},
        {"\r\na\n", " \r\n a \r\n "},
        {"no break", "no break"},
        {"", ""},
        {"a!~!b", "a \r\n b"},
        {"a!~!\r\nb", "a \r\n b"},
        {"x!\ny", "x! \r\n y"},
        {"!~\nz", " \r\n ~!z"},
        {"a != b\r\n", "a != b \r\n "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(oneBreakPerRun(QString::fromLatin1(c.in)).toStdString(), c.out);
    }
}

TEST(ScriptText, ElementTextJoinsDescendantsAndDropsSurroundingWhiteSpace)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<R>\n\t a\n b <V>c</V>d \n</R>"));
    EXPECT_EQ(elementText(doc.child("R")), QStringLiteral("a\n b cd"));
    // The separator goes between the pieces of text as they stand: "b " already ends in a blank,
    // so two blanks precede "c". White space is cut only at the ends of the joined text.
    EXPECT_EQ(elementText(doc.child("R"), QStringLiteral(" ")), QStringLiteral("a\n b  c d"));
    EXPECT_EQ(elementText(doc.child("missing")), QString());
}

TEST(ScriptText, TabsAndNumbers)
{
    EXPECT_EQ(Tabs(3), QStringLiteral("\t\t\t"));
    EXPECT_EQ(Tabs(0), QString());
    // A negative depth counts as none, so a caller may subtract levels without checking first.
    EXPECT_EQ(Tabs(-2), QString());
    EXPECT_EQ(Tabs(40), QString(40, QLatin1Char('\t')));
    // The break and the tab go before each line, the first included, so the result can be appended
    // directly to the text in front of it.
    EXPECT_EQ(indentLines(QStringLiteral("a\nb")), QStringLiteral("\n\ta\n\tb"));
    // Blanks around the number, a sign and a missing leading digit are accepted; an exponent or a
    // sign without digits is not.
    for (const char* yes : {"1", " 12 ", "-3", "+4", "1.5", ".5"})
        EXPECT_TRUE(readsAsNumber(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"", " ", "x", "1e5", "inf", "1.2.3", "-"})
        EXPECT_FALSE(readsAsNumber(QString::fromLatin1(no))) << no;
    // Stricter than the number test above: digits alone, with no sign or blanks, though leading
    // zeros pass.
    for (const char* yes : {"0", "10", "007"})
        EXPECT_TRUE(isWholeNumber(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"", "-1", "1.5", " 2", "+2"})
        EXPECT_FALSE(isWholeNumber(QString::fromLatin1(no))) << no;
}
