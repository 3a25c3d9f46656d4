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

TEST(ScriptText, AttributesAreTrimmedOfBlanksThenUnescaped)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<R A=\"  x &amp;lt; y  \" B=\"\" C=\"&#9;t&#9;\"/>"));
    const pugi::xml_node r = doc.child("R");
    EXPECT_EQ(GetAttribute(r, QStringLiteral("A")), QStringLiteral("x < y"));
    EXPECT_EQ(GetAttribute(r, QStringLiteral("B")), QString());
    EXPECT_EQ(GetAttribute(r, QStringLiteral("C")), QStringLiteral("\tt\t")); // tabs stay
    EXPECT_EQ(GetAttribute(r, QStringLiteral("a")), QString());               // names keep their case
    EXPECT_EQ(GetAttribute(pugi::xml_node(), QStringLiteral("A")), QString());
}

TEST(ScriptText, ElementTextJoinsDescendantsAndDropsSurroundingWhiteSpace)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<R>\n\t a\n b <V>c</V>d \n</R>"));
    EXPECT_EQ(elementText(doc.child("R")), QStringLiteral("a\n b cd"));
    EXPECT_EQ(elementText(doc.child("R"), QStringLiteral(" ")), QStringLiteral("a\n b  c d"));
    EXPECT_EQ(elementText(doc.child("missing")), QString());
}

TEST(ScriptText, TabsAndNumbers)
{
    EXPECT_EQ(Tabs(3), QStringLiteral("\t\t\t"));
    EXPECT_EQ(Tabs(0), QString());
    EXPECT_EQ(Tabs(-2), QString());
    EXPECT_EQ(indentLines(QStringLiteral("a\nb")), QStringLiteral("\n\ta\n\tb"));
    for (const char* yes : {"1", " 12 ", "-3", "+4", "1.5", ".5"})
        EXPECT_TRUE(readsAsNumber(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"", " ", "x", "1e5", "inf", "1.2.3", "-"})
        EXPECT_FALSE(readsAsNumber(QString::fromLatin1(no))) << no;
    for (const char* yes : {"0", "10", "007"})
        EXPECT_TRUE(isWholeNumber(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"", "-1", "1.5", " 2", "+2"})
        EXPECT_FALSE(isWholeNumber(QString::fromLatin1(no))) << no;
}
