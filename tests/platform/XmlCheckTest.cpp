#include "XmlCheck.h"

#include <gtest/gtest.h>

using namespace qorx;

namespace {

struct XmlCase
{
    const char* name;
    const char* text;
    bool wellFormed;
};

class WellFormedXml : public ::testing::TestWithParam<XmlCase>
{
};

TEST_P(WellFormedXml, JudgesTheTextStrictly)
{
    const XmlCase& c = GetParam();
    const XmlCheckResult result = checkXml(QString::fromLatin1(c.text));
    EXPECT_EQ(isWellFormedXml(QString::fromLatin1(c.text)), c.wellFormed);
    EXPECT_EQ(result.wellFormed, c.wellFormed);
    // A refusal says why and where.
    EXPECT_EQ(result.message.isEmpty(), c.wellFormed) << result.message.toStdString();
    if (!c.wellFormed) {
        EXPECT_GT(result.line, 0);
    }
}

const XmlCase kCases[] = {
    {"BareAmpersand", "<A>x & y</A>", false},
    {"UnknownEntity", "<A>&nbsp;</A>", false},
    {"BareAmpersandInAttribute", "<A b=\"x & y\"/>", false},
    {"UnknownEntityInAttribute", "<A b=\"&nbsp;\"/>", false},
    {"EntityOnlyAnExternalDtdCouldResolve", "<!DOCTYPE A SYSTEM \"a.dtd\"><A>&nbsp;</A>", false},
    {"FivePredefinedEntities", "<A b=\"&quot;&apos;\">&amp;&lt;&gt;&quot;&apos;</A>", true},
    {"CharacterReferences", "<A>&#13;&#x41;&#233;</A>", true},
    {"CharacterReferenceToNoCharacter", "<A>&#0;</A>", false},
    {"EntityTheDocumentDeclares", "<!DOCTYPE A [<!ENTITY e \"x\">]><A>&e;</A>", true},
    {"LessThanInText", "<A>a < b</A>", false},
    {"WhiteSpaceCommentsAndDeclarationAroundTheRoot", "<?xml version=\"1.0\"?>\r\n<!-- c --> <A>x</A>\r\n",
     true},
    {"TwoRoots", "<A>x</A><B/>", false},
    {"TextOutsideTheRoot", "<A/>text", false},
    {"NoRoot", "text", false},
    {"Empty", "", false},
    {"UnclosedElement", "<A><B></A>", false},
};

INSTANTIATE_TEST_SUITE_P(Texts, WellFormedXml, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<XmlCase>& info) {
                             return std::string(info.param.name);
                         });

// Files: single-byte text unless a mark or a declaration names the encoding.
TEST(WellFormedXmlDocument, ReadsSingleByteFilesAsLatin1AndDeclaredOnesAsDeclared)
{
    const XmlCheckResult latin1 = checkXmlDocument(QByteArray("<R>caf\xE9</R>"));
    EXPECT_TRUE(latin1.wellFormed) << latin1.message.toStdString();
    EXPECT_EQ(latin1.root, QStringLiteral("R"));
    EXPECT_TRUE(checkXmlDocument(QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R>caf\xE9</R>"))
                    .wellFormed);
    EXPECT_TRUE(checkXmlDocument(QByteArray("\xEF\xBB\xBF<R>caf\xC3\xA9</R>")).wellFormed);
    // Declared UTF-8 (the default) with a byte that is no UTF-8.
    EXPECT_FALSE(checkXmlDocument(QByteArray("<?xml version=\"1.0\"?><R>caf\xE9</R>")).wellFormed);
    EXPECT_FALSE(checkXmlDocument(QByteArray("<R>x & y</R>")).wellFormed);
}

} // namespace
