/*
 * Checks how EditorDocument loads, searches, changes and writes back the XML of one mapping
 * object. The fixture loads a shared sample before each TEST_F, while the plain TESTs and the type
 * suite build a document of their own because they need another target table, another text or
 * none. A test usually makes one change and reads it back through getNode, a getter or serialise.
 * Errors show in two ways: firstError keeps the recorded one, and a thrown QorxError ends the
 * call. The parameterised suites take their test names from the name field of each case.
 */
#include "EditorDocument.h"

#include "QorxError.h"

#include <gtest/gtest.h>

using qorx::mapeditor::EditorDocument;

namespace {

// This text must stay in exactly the form serialise writes, because one test compares the two
// character by character. The carriage return is written as &#13; since an XML parser turns a raw
// CR LF into a single line feed. Dump 3 has a rule for FLDA but none for AMNT__2, and its TT is
// empty; later tests depend on each of these gaps.
const QString sample = QStringLiteral(
    "<abcde001><PREC TEXT=\"\">migrate abcde001&#13;\ndump 3</PREC><SRCTBL>abcde001</SRCTBL>"
    "<QUERY ST=\"abcde001\" TEXT=\"\">select *</QUERY>"
    "<DUMP No=\"3\" TT=\"\"><FLDA TYPE=\"0\" TEXT=\"\">1</FLDA></DUMP>"
    "<TARTAB><ABCDE001><FLDA No=\"1\" TYPE=\"F\" DIGB=\"9\" DIGA=\"2\"/><AMNT__2 No=\"2\" TYPE=\"T\" LENG=\"4\"/>"
    "</ABCDE001></TARTAB></abcde001>");

class EditorDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name has exactly eight characters, so it is neither padded nor cut and matches the
        // root element.
        doc.setTargetTable(QStringLiteral("abcde001"));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // half-loaded document.
        ASSERT_TRUE(doc.load(sample));
    }
    // Without a and v the path alone selects the element. With both, the element whose attribute a
    // has the value v is taken, such as the DUMP with No 3. A null QString equals an empty one, so
    // an expected QString() covers a missing element as well as an empty attribute.
    QString attr(const QString& path, const QString& name, const QString& a = {}, const QString& v = {})
    {
        return EditorDocument::getNodeAttribute(doc.getNode(path, a, v), name);
    }
    EditorDocument doc;
};

TEST_F(EditorDocumentTest, ReturnsWhatItLoadedUnchanged)
{
    EXPECT_EQ(doc.serialise(), sample);
    // The getter returns the carriage return as a character, although the serialised form keeps it
    // as &#13;.
    EXPECT_EQ(doc.getPrecText(), QStringLiteral("migrate abcde001\r\ndump 3"));
}

TEST_F(EditorDocumentTest, TextThatIsNotXmlLeavesAnEmptyDocumentAndErrorOne)
{
    EXPECT_FALSE(doc.load(QStringLiteral("abc")));
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_EQ(doc.firstError().number, 1);
    EXPECT_EQ(doc.firstError().text, QStringLiteral("The Loaded XML was not a Valid XML. Please refresh"));
    // Reading after a failed load gives empty text instead of throwing.
    EXPECT_EQ(doc.getPrecText(), QString());
}

// A name of three letters is padded with blanks to eight characters, and one of ten is cut to
// eight. The loaded XML is well formed, yet with the padded name the text cannot be read and 2001
// is recorded. The later error 91 must not replace it, since firstError keeps the earliest.
TEST(EditorDocument, ShortTargetTableMakesEverySelectionFailWithTheFirstErrorKept)
{
    EditorDocument doc;
    doc.setTargetTable(QStringLiteral("ABC"));
    EXPECT_EQ(doc.targetTable(), QStringLiteral("ABC     "));
    doc.load(QStringLiteral("<ABC><PREC>x</PREC></ABC>"));
    EXPECT_EQ(doc.getPrecText(), QString());
    EXPECT_EQ(doc.firstError().number, 2001);
    EXPECT_EQ(doc.firstError().text, QStringLiteral("Error Getting Node (GetNode)"));
    doc.recordError(91, QStringLiteral("later"), 0, {});
    EXPECT_EQ(doc.firstError().number, 2001);
    doc.setTargetTable(QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(doc.targetTable(), QStringLiteral("ABCDEFGH"));
}

// The second call has to find the element the first one added by comparing ST with a value that
// contains a quote character. If that search failed, a second QUERY would be added. A serialiser
// may write the apostrophe plainly or as &apos;, so both spellings are counted and their sum must
// be 1.
TEST_F(EditorDocumentTest, SourceTableWithAnApostropheIsSelectedNotSplicedIn)
{
    EXPECT_TRUE(doc.setQueryText(QStringLiteral("o'brien1"), QStringLiteral("q1")));
    EXPECT_TRUE(doc.setQueryText(QStringLiteral("o'brien1"), QStringLiteral("q2")));
    EXPECT_EQ(doc.getQueryText(QStringLiteral("o'brien1")), QStringLiteral("q2"));
    EXPECT_EQ(doc.serialise().count(QStringLiteral("ST=\"o&apos;brien1\"")) + doc.serialise().count(QStringLiteral("ST=\"o'brien1\"")), 1);
    EXPECT_EQ(doc.firstError().number, 0);
}

// An empty text is refused with false and the stored query stays, so a query cannot be erased
// through this setter.
TEST_F(EditorDocumentTest, EmptyQueryTextChangesNothing)
{
    EXPECT_FALSE(doc.setQueryText(QStringLiteral("abcde001"), QString()));
    EXPECT_EQ(doc.getQueryText(QStringLiteral("abcde001")), QStringLiteral("select *"));
}

// With no XML loaded there is no root to hang a QUERY on. The call returns false and does not
// throw; the recorded text ends with the name of the step that failed.
TEST(EditorDocument, QueryIntoAnEmptyDocumentIsRecordedAsSavingQuery)
{
    EditorDocument doc;
    doc.setTargetTable(QStringLiteral("abcde001"));
    EXPECT_FALSE(doc.setQueryText(QStringLiteral("abcde001"), QStringLiteral("q")));
    EXPECT_EQ(doc.firstError().number, 91);
    EXPECT_TRUE(doc.firstError().text.endsWith(QStringLiteral(" in Saving Query")));
}

// What key1 and key2 mean depends on type: for M, key1 is the source table; for D, key1 is the
// dump number and key2 the field; P uses neither. The path, attribute and attributeValue members
// only tell the test where to look afterwards.
struct TextNumberCase
{
    const char* name;
    QString type, key1, key2;
    QString path, attribute, attributeValue;
    QString expected; // TEXT of the element at path afterwards
};

// Deriving from TestWithParam here would bring in a second ::testing::Test base beside the
// fixture's, so only the parameter interface is added.
class SetTextNumberTest : public EditorDocumentTest, public ::testing::WithParamInterface<TextNumberCase>
{};

TEST_P(SetTextNumberTest, StoresTheNumberWhereTheTypeSays)
{
    const TextNumberCase& c = GetParam();
    doc.setTextNumber(c.type, 42, c.key1, c.key2);
    EXPECT_EQ(attr(c.path, QStringLiteral("TEXT"), c.attribute, c.attributeValue), c.expected);
}

const QString prec = QStringLiteral("/abcde001/PREC");
const QString query = QStringLiteral("/abcde001/QUERY");

// The type letter is case sensitive, while a field key is not: flda reaches the element FLDA.
// AMNT(2) is stored under AMNT__2, because parentheses cannot stand in an XML name. A blank table
// name, a dump key that is no number and a dump that does not exist are ignored without an
// exception.
const TextNumberCase textNumberCases[] = {
    {"PreCondition", QStringLiteral("P"), {}, {}, prec, {}, {}, QStringLiteral("42")},
    {"TypeInLowerCaseDoesNothing", QStringLiteral("p"), {}, {}, prec, {}, {}, QString()},
    {"MainQuery", QStringLiteral("M"), QStringLiteral("abcde001"), {}, query, QStringLiteral("ST"), QStringLiteral("abcde001"), QStringLiteral("42")},
    {"MainQueryKeyOfBlanksDoesNothing", QStringLiteral("M"), QStringLiteral("   "), {}, query, QStringLiteral("ST"), QStringLiteral("abcde001"), QString()},
    {"FieldRule", QStringLiteral("D"), QStringLiteral("3"), QStringLiteral("flda"), QStringLiteral("/abcde001/DUMP/FLDA"), {}, {}, QStringLiteral("42")},
    {"FieldWithoutRuleGetsElementWithTextOnly", QStringLiteral("D"), QStringLiteral("3"), QStringLiteral("AMNT(2)"), QStringLiteral("/abcde001/DUMP/AMNT__2"), {}, {}, QStringLiteral("42")},
    {"DumpKeyNotNumericDoesNothing", QStringLiteral("D"), QStringLiteral("x"), QStringLiteral("flda"), QStringLiteral("/abcde001/DUMP/FLDA"), {}, {}, QString()},
    {"MissingDumpDoesNothing", QStringLiteral("D"), QStringLiteral("4"), QStringLiteral("AMNT(2)"), QStringLiteral("/abcde001/DUMP/AMNT__2"), {}, {}, QString()},
};

INSTANTIATE_TEST_SUITE_P(Types, SetTextNumberTest, ::testing::ValuesIn(textNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The new element gets no TYPE and no content, which tells a field with only a text number from
// one with a rule.
TEST_F(EditorDocumentTest, FieldRuleWithoutElementGetsOnlyTheTextAttribute)
{
    doc.setTextNumber(QStringLiteral("D"), 7, QStringLiteral("3"), QStringLiteral("AMNT(2)"));
    EXPECT_TRUE(doc.serialise().contains(QStringLiteral("<AMNT__2 TEXT=\"7\"/>")));
}

// 40000 is a number but lies above 32767, the largest signed 16-bit value, so the call throws
// error 6, whereas the key x in the table above is ignored. Equal texts before and after show that
// nothing was written before the throw.
TEST_F(EditorDocumentTest, DumpNumberBeyondSixteenBitsFailsTheWholeCall)
{
    const QString before = doc.serialise();
    try {
        doc.setTextNumber(QStringLiteral("D"), 7, QStringLiteral("40000"), QStringLiteral("flda"));
        FAIL() << "no error";
    } catch (const qorx::QorxError& e) {
        EXPECT_EQ(e.number(), 6);
    }
    EXPECT_EQ(doc.serialise(), before);
}

struct UnescapeCase
{
    const char* name;
    QString in, out;
};

class UnescapeTest : public ::testing::TestWithParam<UnescapeCase>
{};

TEST_P(UnescapeTest, MakesStoredTextShowable)
{
    EXPECT_EQ(EditorDocument::unescapeText(GetParam().in), GetParam().out);
}

// The order of replacement decides the first two results. In &amp;lt; the search for &lt; finds
// nothing, then &amp; becomes &, and &lt; is left standing. In &amp;quot; the ampersand is
// replaced first, which creates &quot;, and the later search turns that into a quote. Line feeds
// gain a carriage return only where none precedes them, so existing pairs are not doubled.
const UnescapeCase unescapeCases[] = {
    {"LessThanSearchRunsBeforeAmpersand", QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
    {"QuoteSearchRunsAfterAmpersand", QStringLiteral("&amp;quot;"), QStringLiteral("\"")},
    {"EntityInCapitals", QStringLiteral("a &LT; b &Gt; c"), QStringLiteral("a < b > c")},
    {"CrLfStaysOnePair", QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
    {"LoneLineFeedBecomesPair", QStringLiteral("a\nb\n"), QStringLiteral("a\r\nb\r\n")},
    {"LeadingLineFeed", QStringLiteral("\nx"), QStringLiteral("\r\nx")},
};

INSTANTIATE_TEST_SUITE_P(Texts, UnescapeTest, ::testing::ValuesIn(unescapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TypeCase
{
    const char* name;
    QString attributes;
    QString typeName, length;
};

class DomainTypeTest : public ::testing::TestWithParam<TypeCase>
{};

TEST_P(DomainTypeTest, NamesTheTypeAndItsLength)
{
    EditorDocument doc;
    doc.setTargetTable(QStringLiteral("abcde001"));
    doc.load(QStringLiteral("<abcde001><F ") + GetParam().attributes + QStringLiteral("/></abcde001>"));
    // The length is an output argument. Starting it with a marker shows whether the call touched
    // it: an unknown or absent type leaves given in place, while Text clears it.
    QString length = QStringLiteral("given");
    EXPECT_EQ(EditorDocument::getDomainTypeName(doc.getNode(QStringLiteral("/abcde001/F")), length), GetParam().typeName);
    EXPECT_EQ(length, GetParam().length);
}

// Float and Double join DIGB and DIGA with a comma, so 9 and 2 give 9,2. Long takes DIGB alone,
// and strings and sets take LENG. Date and UTC have the fixed lengths 10 and 15; the date case
// carries LENG 4 to prove that it is ignored.
const TypeCase typeCases[] = {
    {"Float", QStringLiteral("TYPE=\"F\" DIGB=\"9\" DIGA=\"2\""), QStringLiteral("Float"), QStringLiteral("9,2")},
    {"Double", QStringLiteral("TYPE=\"D\" DIGB=\"15\" DIGA=\"4\""), QStringLiteral("Double"), QStringLiteral("15,4")},
    {"DateWhateverItsLength", QStringLiteral("TYPE=\"T\" LENG=\"4\""), QStringLiteral("Date"), QStringLiteral("10")},
    {"Utc", QStringLiteral("TYPE=\"K\""), QStringLiteral("UTC"), QStringLiteral("15")},
    {"Long", QStringLiteral("TYPE=\"L\" DIGB=\"4\""), QStringLiteral("Long"), QStringLiteral("4")},
    {"MultiByteString", QStringLiteral("TYPE=\"M\" LENG=\"30\""), QStringLiteral("Multi-Byte String"), QStringLiteral("30")},
    {"Set", QStringLiteral("TYPE=\"P\" LENG=\"3\""), QStringLiteral("Set"), QStringLiteral("3")},
    {"TextHasNoLength", QStringLiteral("TYPE=\"U\""), QStringLiteral("Text"), QString()},
    {"LowerCaseCodeIsUnknown", QStringLiteral("TYPE=\"s\" LENG=\"3\""), QString(), QStringLiteral("given")},
    {"NoType", QString(), QString(), QStringLiteral("given")},
};

INSTANTIATE_TEST_SUITE_P(Types, DomainTypeTest, ::testing::ValuesIn(typeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// This getter changes the document: asking for dump 5 adds an empty DUMP element. Zero and
// negative numbers add nothing, so the text stays equal.
TEST_F(EditorDocumentTest, ReadingRulesOfAMissingDumpAddsIt)
{
    EXPECT_EQ(doc.getDumpFieldText(5, QStringLiteral("FLDA")), QString());
    EXPECT_TRUE(doc.serialise().contains(QStringLiteral("<DUMP No=\"5\"/>")));
    const QString before = doc.serialise();
    doc.getDumpFieldText(0, QStringLiteral("FLDA"));
    doc.getDumpFieldText(-2, QStringLiteral("FLDA"));
    EXPECT_EQ(doc.serialise(), before);
    EXPECT_EQ(doc.getDumpFieldText(3, QStringLiteral("flda")), QStringLiteral("1"));
}

// Reading the target table also writes it. Dump 3 has an empty TT in the sample, and after the
// call the attribute holds the document's own table name. Dump 9 does not exist and yields the
// same name.
TEST_F(EditorDocumentTest, DumpWithoutTargetTableGetsTheObjectsOwn)
{
    EXPECT_EQ(doc.getDumpTargetTable(3), QStringLiteral("abcde001"));
    EXPECT_EQ(attr(QStringLiteral("/abcde001/DUMP"), QStringLiteral("TT"), QStringLiteral("No"), QStringLiteral("3")),
              QStringLiteral("abcde001"));
    EXPECT_EQ(doc.getDumpTargetTable(9), QStringLiteral("abcde001"));
}

// TXT is written even when empty, unlike the bare element that reading a missing dump adds.
TEST_F(EditorDocumentTest, NewDumpAlwaysCarriesItsComment)
{
    doc.createDumpNode(8);
    EXPECT_TRUE(doc.serialise().contains(QStringLiteral("<DUMP No=\"8\" TXT=\"\"/>")));
}

// An index in parentheses becomes a suffix after two underscores, and the case of the letters is
// kept. A blank is not allowed in an element name, so adding such a child throws.
TEST_F(EditorDocumentTest, ElementNameOfAnArrayField)
{
    EXPECT_EQ(EditorDocument::getElementName(QStringLiteral("AMNT(2)")), QStringLiteral("AMNT__2"));
    EXPECT_EQ(EditorDocument::getElementName(QStringLiteral("amnt")), QStringLiteral("amnt"));
    EXPECT_THROW(EditorDocument::addChildElement(doc.root(), QStringLiteral("a b")), qorx::QorxError);
}

} // namespace
