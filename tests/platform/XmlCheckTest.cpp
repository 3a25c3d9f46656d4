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

// Files: UTF-8, or the encoding the caller gives for files without a declaration (the generators'
// single-byte text), unless a mark or a declaration names the encoding.
TEST(WellFormedXmlDocument, ReadsUndeclaredFilesInTheGivenEncodingAndDeclaredOnesAsDeclared)
{
    const XmlCheckResult latin1 = checkXmlDocument(QByteArray("<R>caf\xE9</R>"), "ISO-8859-1");
    EXPECT_TRUE(latin1.wellFormed) << latin1.message.toStdString();
    EXPECT_EQ(latin1.root, QStringLiteral("R"));
    EXPECT_FALSE(checkXmlDocument(QByteArray("<R>caf\xE9</R>")).wellFormed);
    EXPECT_TRUE(checkXmlDocument(QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R>caf\xE9</R>"))
                    .wellFormed);
    EXPECT_TRUE(checkXmlDocument(QByteArray("\xEF\xBB\xBF<R>caf\xC3\xA9</R>")).wellFormed);
    // Declared UTF-8 (the default) with a byte that is no UTF-8.
    EXPECT_FALSE(checkXmlDocument(QByteArray("<?xml version=\"1.0\"?><R>caf\xE9</R>")).wellFormed);
    EXPECT_FALSE(checkXmlDocument(QByteArray("<R>x & y</R>")).wellFormed);
}

// The cheap check of the generators' documents skips plain text many characters at a time: a
// character that makes the text ill-formed, or that only the strict check may judge, is seen
// wherever it falls within a long run of plain text, in an element's text and in an attribute's
// value, in text and in single-byte form. Where the cheap check says yes the strict one agrees;
// plain ASCII with the five entities is the cheap check's own to pass.
struct PlacedPiece
{
    const char* name;
    const char16_t* piece;
    bool inText, inAttribute; // well-formed there
    enum Quick { Judges, MayJudge, LeavesToTheStrictCheck } quick;
};

class QuickXmlCheckAtEveryPlace : public ::testing::TestWithParam<PlacedPiece>
{
};

TEST_P(QuickXmlCheckAtEveryPlace, NeverPassesWhatTheStrictCheckRefuses)
{
    const PlacedPiece& c = GetParam();
    // As the units stand: a lone surrogate or a byte-order mark is not to be mended on the way.
    const QString piece(reinterpret_cast<const QChar*>(c.piece),
                        qsizetype(std::char_traits<char16_t>::length(c.piece)));
    for (int before = 0; before <= 40; ++before) {
        const QString run(before, QLatin1Char('x')), tail(41 - before, QLatin1Char('y'));
        const std::pair<QString, bool> texts[] = {
            {QStringLiteral("<A>") + run + piece + tail + QStringLiteral("</A>"), c.inText},
            {QStringLiteral("<A b=\"") + run + piece + tail + QStringLiteral("\">z</A>"), c.inAttribute}};
        for (const auto& [text, wellFormed] : texts) {
            if (c.quick != PlacedPiece::LeavesToTheStrictCheck) {
                EXPECT_EQ(isWellFormedXml(text), wellFormed) << text.toStdString();
            }
            bool latin1 = true;
            for (const QChar ch : text)
                latin1 = latin1 && ch.unicode() < 0x100;
            // As a section's content too: alone and between two more texts.
            const bool quick[] = {
                surelyWellFormedXml(text), latin1 ? surelyWellFormedLatin1Xml(text.toLatin1()) : false,
                surelyWellFormedXmlContent(text),
                surelyWellFormedXmlContent(QStringLiteral("a ") + text + QStringLiteral(" b"))};
            for (const bool sure : quick) {
                if (sure) {
                    EXPECT_TRUE(wellFormed && isWellFormedXml(text)) << text.toStdString();
                }
                if (c.quick == PlacedPiece::Judges) {
                    EXPECT_EQ(sure, wellFormed) << text.toStdString();
                }
                if (c.quick == PlacedPiece::LeavesToTheStrictCheck) {
                    EXPECT_FALSE(sure) << text.toStdString();
                }
            }
        }
    }
}

const PlacedPiece kPlaced[] = {
    {"Plain", u"-", true, true, PlacedPiece::Judges},
    {"Entities", u"&amp;&lt;&gt;&quot;&apos;", true, true, PlacedPiece::Judges},
    {"QuotesAndBrackets", u"'\"]>", true, false, PlacedPiece::Judges},
    {"CdataEnd", u"]]>", false, true, PlacedPiece::Judges},
    {"SingleBrackets", u"]>]", true, true, PlacedPiece::Judges},
    {"BareAmpersand", u"&", false, false, PlacedPiece::Judges},
    {"UnknownEntity", u"&nbsp;", false, false, PlacedPiece::Judges},
    {"LessThan", u"<", false, false, PlacedPiece::Judges},
    {"ControlCharacter", u"\u0001", false, false, PlacedPiece::Judges},
    {"LineEndsAndTab", u"\r\n\t", true, true, PlacedPiece::MayJudge},
    {"Latin1Letter", u"\u00E9", true, true, PlacedPiece::MayJudge},
    {"DeleteAndC1Control", u"\u007F\u0085", true, true, PlacedPiece::LeavesToTheStrictCheck},
    {"LoneSurrogate", u"\xD800", false, false, PlacedPiece::LeavesToTheStrictCheck},
    {"NonCharacter", u"\xFFFE", false, false, PlacedPiece::LeavesToTheStrictCheck},
};

// A section checked as the content of an element: what the element would make of it.
struct ContentCase
{
    const char* name;
    const char* text;
    bool wellFormed;
};

class QuickXmlContentCheck : public ::testing::TestWithParam<ContentCase>
{
};

TEST_P(QuickXmlContentCheck, AnswersAsTheWrappedTextWould)
{
    const ContentCase& c = GetParam();
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(isWellFormedXml(QStringLiteral("<W>") + text + QStringLiteral("</W>")), c.wellFormed);
    EXPECT_EQ(surelyWellFormedXmlContent(text), c.wellFormed);
}

const ContentCase kContent[] = {
    {"Empty", "", true},
    {"TextAlone", " text ", true},
    {"ElementsSideBySide", "<A/> <B x=\"1\">t</B>\r\n", true},
    {"TextAfterTheLastElement", "<A>x</A>tail]", true},
    {"EndTagWithoutStart", "<A/></W>", false},
    {"UnclosedElement", "<A><B/>", false},
    {"CdataEndInText", "<A/>]]>", false},
    {"EndsInsideATag", "<A", false},
    {"BareAmpersandAtTheEnd", "x &", false},
};

// The cheap check's own verdict on tags: attributes told apart by name whatever their first
// units share, values in either quote, the entities in a value, wide characters in a long run.
// Every case here is the cheap check's to judge, so both checks must say the same.
struct TagCase
{
    const char* name;
    const char16_t* text;
    bool wellFormed;
};

class QuickXmlTagCheck : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(QuickXmlTagCheck, JudgesAsTheStrictCheck)
{
    const TagCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(isWellFormedXml(text), c.wellFormed);
    EXPECT_EQ(surelyWellFormedXml(text), c.wellFormed);
    EXPECT_EQ(surelyWellFormedXmlContent(text), c.wellFormed);
    bool latin1 = true;
    for (const QChar ch : text)
        latin1 = latin1 && ch.unicode() < 0x100;
    if (latin1) {
        EXPECT_EQ(surelyWellFormedLatin1Xml(text.toLatin1()), c.wellFormed);
    }
}

const TagCase kTags[] = {
    {"ManyAttributes",
     u"<F000 DOMA = \"tcd0\" COMB = \"N\" CHLD = \"\"  TYPE = \"S\" ADEC  = \"2\"  >  </F000>", true},
    {"RepeatedAttribute", u"<A DOMA=\"1\" COMB=\"2\" DOMA=\"3\"/>", false},
    {"AttributesSharingTheirStart", u"<A ABCD=\"1\" ABCE=\"2\" ABC=\"3\" ABCDE=\"4\"/>", true},
    {"RepeatedLongAttribute", u"<A ABCDEFGH=\"1\" ABCDEFGI=\"2\" ABCDEFGH=\"3\"/>", false},
    {"RepeatedShortAttribute", u"<A b='1' b=\"2\"/>", false},
    {"QuotesInsideTheOtherQuotes", u"<A b='say \"x\"' c=\"it's\"/>", true},
    {"SingleQuoteClosesEarly", u"<A b='it's'/>", false},
    {"EntitiesInSingleQuotes", u"<A b='&amp;&lt;&apos;'/>", true},
    {"BareAmpersandInSingleQuotes", u"<A b='a & b'/>", false},
    {"LessThanInSingleQuotes", u"<A b='a < b'/>", false},
    {"ValueNeverClosed", u"<A b='abc/>", false},
    {"LongRunOfLatin1Letters",
     u"<A "
     u"b="
     u"\"\u00E9\u00E8\u00EA\u00EB\u00E0\u00E2\u00E4\u00F4\u00F6\u00FB\u00FC\u00E7\u00EE\u00EF\u00FF\u00E6"
     u"\u00C9\">"
     u"\u00E9\u00E8\u00EA\u00EB\u00E0\u00E2\u00E4\u00F4\u00F6\u00FB\u00FC\u00E7\u00EE\u00EF\u00FF\u00E6\u00C9"
     u"</A>",
     true},
    {"LongRunOfWideCharacters",
     u"<A "
     u"b="
     u"\"\u0100\u20AC\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D"
     u"\u4E2D\">"
     u"\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC"
     u"</A>",
     true},
    {"LessThanAfterALongRun", u"<A>abcdefghijklmnopqrstuvwxyz0123456789 < </A>", false},
    {"AmpersandAfterALongRunOfTabs", u"<A>\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t & </A>", false},
    {"CdataEndAfterALongRun", u"<A>abcdefghijklmnopqrstuvwxyz]]></A>", false},
    {"EndTagOfAnotherName", u"<F000><VALUE>x</VALUE></F001>", false},
};

INSTANTIATE_TEST_SUITE_P(Tags, QuickXmlTagCheck, ::testing::ValuesIn(kTags),
                         [](const ::testing::TestParamInfo<TagCase>& info) {
                             return std::string(info.param.name);
                         });

// The pieces a generator puts into a frame of its own, judged where each goes: as an element's
// or attribute's name, as text as it stands, as a value between double quotes as it stands, as
// text once "&", "<" and ">" are written as entities. A piece said to be sure keeps the frame
// well-formed for the strict check; a piece in doubt is left to a check of the whole text.
struct FramedPiece
{
    const char* name;
    const char16_t* piece;
    bool asName, asText, asValue, onceEscaped; // sure there
};

class PieceInAFrame : public ::testing::TestWithParam<FramedPiece>
{
};

TEST_P(PieceInAFrame, IsSureOnlyWhereTheStrictCheckAgrees)
{
    const FramedPiece& c = GetParam();
    const QString piece = QString::fromUtf16(c.piece);
    QString escaped = piece;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    const struct
    {
        bool sure, expected;
        QString framed;
    } uses[] = {
        {surelyXmlName(piece), c.asName,
         QStringLiteral("<R><") + piece + QStringLiteral(" ") + piece + QStringLiteral("=\"1\">x</") + piece +
             QStringLiteral("></R>")},
        {surelyPlainXmlText(piece), c.asText, QStringLiteral("<R><A>") + piece + QStringLiteral("</A></R>")},
        {surelyPlainXmlValue(piece), c.asValue,
         QStringLiteral("<R><A b=\"") + piece + QStringLiteral("\"/></R>")},
        {surelyPlainOnceEscaped(piece), c.onceEscaped,
         QStringLiteral("<R><A>") + escaped + QStringLiteral("</A></R>")},
    };
    for (const auto& use : uses) {
        EXPECT_EQ(use.sure, use.expected) << use.framed.toStdString();
        if (use.sure) {
            EXPECT_TRUE(isWellFormedXml(use.framed)) << use.framed.toStdString();
        }
    }
}

const FramedPiece kFramed[] = {
    {"FieldName", u"F000", true, true, true, true},
    {"NameWithDashDotAndDigits", u"RATE-12.a_b", true, true, true, true},
    {"NameStartingWithADigit", u"1ABC", false, true, true, true},
    {"NameStartingWithADash", u"-ABC", false, true, true, true},
    {"ReservedName", u"XmlData", false, true, true, true},
    {"NameWithAColon", u"a:b", false, true, true, true},
    {"NameWithABlank", u"A B", false, true, true, true},
    {"Empty", u"", false, true, true, true},
    {"LessThan", u"a < b", false, false, false, true},
    {"Ampersand", u"a & b", false, false, false, true},
    {"Entity", u"a &amp; b", false, false, false, true},
    {"GreaterThan", u"a > b", false, true, true, true},
    {"CdataEnd", u"]]>", false, false, true, true},
    {"DoubleQuote", u"say \"x\"", false, true, false, true},
    {"SingleQuote", u"it's", false, true, true, true},
    {"TabAndLineEnds", u"a\tb\r\nc", false, true, true, true},
    {"ControlCharacter", u"a\u0001b", false, false, false, false},
    {"ControlCharacterAfterALongRun", u"abcdefghijklmnopqrstuvwxyz\u000b", false, false, false, false},
    {"LessThanAfterALongRun", u"abcdefghijklmnopqrstuvwxyz<", false, false, false, true},
    {"Latin1Letters", u"\u00e9t\u00e9 \u00e0 \u00ff", false, true, true, true},
    {"WideCharacter", u"\u20ac", false, true, true, true},
    // Allowed by XML, left to the strict check.
    {"DeleteAndC1Control", u"\u007f\u0085", false, false, false, false},
    {"NonCharacter", u"a\uffffb", false, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Pieces, PieceInAFrame, ::testing::ValuesIn(kFramed),
                         [](const ::testing::TestParamInfo<FramedPiece>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Sections, QuickXmlContentCheck, ::testing::ValuesIn(kContent),
                         [](const ::testing::TestParamInfo<ContentCase>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Pieces, QuickXmlCheckAtEveryPlace, ::testing::ValuesIn(kPlaced),
                         [](const ::testing::TestParamInfo<PlacedPiece>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
