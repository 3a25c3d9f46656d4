/*
 * Checks the XML text that a builder makes from dictionaries and single values, and checks that
 * the XML helpers write and read text without loss. The builder tests give the builder a mapping
 * object name, which becomes the root element, then call its create methods and compare the whole
 * text, so attribute order matters. Entries travel as comma-joined items for tables and as
 * composed keys for dumps. Failures are read from the returned bool and from the builder's error
 * object.
 */
#include "MoFixture.h"

#include "MappingObjectReader.h"
#include "MoXml.h"
#include "XmlBuilder.h"

#include <gtest/gtest.h>

using qorx::mo::OrderedDictionary;
using qorx::mo::XmlBuilder;
namespace xml = qorx::mo::xml;

namespace {

// One field dictionary item: first slot, dept, mand, type, leng, lene, digb, diga, fdno, dsca,
// adju, cdom, conv.
QString item(int slot, const QString& dept, const QString& type, const QString& dsca = QStringLiteral("d"))
{
    // The description is joined without any quoting, so one that holds commas gives more than the
    // usual 13 parts. DescriptionWithCommasStaysWhole depends on this.
    return QStringList{QString::number(slot), dept,
                       QStringLiteral("N"),   type,
                       QStringLiteral("8"),   QStringLiteral("0"),
                       QStringLiteral("4"),   QStringLiteral("2"),
                       QStringLiteral("3"),   dsca,
                       QStringLiteral("N"),   QStringLiteral("tcx"),
                       QStringLiteral("U")}
        .join(QLatin1Char(','));
}

QString tableXml(const QString& key, const QString& value)
{
    // EXPECT_TRUE is used because the ASSERT macros need a function that returns void. After a
    // failure the helper still returns whatever text was built, and the caller's comparison then
    // shows it.
    XmlBuilder b;
    // The name has to come first: without it createTableNode returns false, as
    // NothingIsBuiltBeforeTheName checks.
    b.setMappingObject(QStringLiteral("tdsls400"));
    OrderedDictionary d;
    d.add(key, value);
    EXPECT_TRUE(b.createTableNode(d, QStringLiteral("tdsls400"), false));
    return b.xmlText();
}

} // namespace

TEST(XmlBuilder, FieldSlotsAndAttributesByDepthAndType)
{
    // These parts are equal for every type. What varies with the type stands between them, and the
    // tail also closes the element.
    const QString common = QStringLiteral("FNo=\"3\" DSCA=\"d\"");
    const QString tail = QStringLiteral("ADJU=\"N\" DOMAIN=\"tcx\" CASE=\"U\"/>");
    struct Case
    {
        const char* name;
        QString dept;
        QString type;
        QString fields; // the children of the table element
    };
    // A depth of 3 from slot 5 gives three elements, RATE__1 to RATE__3, numbered 5, 6 and 7.
    // Depths 0, 1 and the non-numeric x each give one element with no suffix, and DEP repeats the
    // depth as it was given. The type picks the size attributes: S writes LENG, B writes DIGB, F
    // writes DIGA and then DIGB, while T and U write none.
    const Case cases[] = {
        {"ArrayOfThreeFromSlotFive", "3", "S",
         QStringLiteral(
             "<RATE__1 No=\"5\" DEP=\"3\" MAN=\"N\" TYPE=\"S\" %1 LENG=\"8\" %2<RATE__2 No=\"6\" DEP=\"3\" "
             "MAN=\"N\" "
             "TYPE=\"S\" %1 LENG=\"8\" %2<RATE__3 No=\"7\" DEP=\"3\" MAN=\"N\" TYPE=\"S\" %1 LENG=\"8\" %2")
             .arg(common, tail)},
        {"DepthZero", "0", "T",
         QStringLiteral("<RATE No=\"5\" DEP=\"0\" MAN=\"N\" TYPE=\"T\" %1 %2").arg(common, tail)},
        {"DepthOne", "1", "B",
         QStringLiteral("<RATE No=\"5\" DEP=\"1\" MAN=\"N\" TYPE=\"B\" %1 DIGB=\"4\" %2").arg(common, tail)},
        {"DepthNotNumeric", "x", "F",
         QStringLiteral("<RATE No=\"5\" DEP=\"x\" MAN=\"N\" TYPE=\"F\" %1 DIGA=\"2\" DIGB=\"4\" %2")
             .arg(common, tail)},
        {"OtherTypeLetter", "0", "U",
         QStringLiteral("<RATE No=\"5\" DEP=\"0\" MAN=\"N\" TYPE=\"U\" %1 %2").arg(common, tail)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tableXml(QStringLiteral("rate"), item(5, c.dept, c.type)),
                  QStringLiteral("<tdsls400><TARTAB><TDSLS400>") + c.fields +
                      QStringLiteral("</TDSLS400></TARTAB></tdsls400>"));
    }
}

TEST(XmlBuilder, DescriptionWithCommasStaysWhole)
{
    // Three description pieces make 15 parts instead of 13. Checking ADJU, DOMAIN and CASE as well
    // shows that the values behind the description have not shifted.
    const QString xml = tableXml(
        QStringLiteral("orno"), item(1, QStringLiteral("0"), QStringLiteral("S"), QStringLiteral("a, b, c")));
    EXPECT_TRUE(
        xml.contains(QStringLiteral("DSCA=\"a, b, c\" LENG=\"8\" ADJU=\"N\" DOMAIN=\"tcx\" CASE=\"U\"")));
}

TEST(XmlBuilder, DumpsGroupByNumberAndKeepTheFirstTable)
{
    XmlBuilder b;
    b.setMappingObject(QStringLiteral("tdmsc001"));
    OrderedDictionary d;
    // The key carries the dump number, field, type, text and table, in that order, and the entry's
    // value becomes the element's content. Parentheses are not allowed in XML names, so rate(2) is
    // written as RATE__2.
    d.add(qorx::mo::dumpKey(QStringLiteral("1"), QStringLiteral("rate(2)"), QStringLiteral("0"),
                            QStringLiteral("4"), QStringLiteral("tdsls401")),
          QStringLiteral("r"));
    // This entry has the same number but another table. It joins the existing DUMP element, whose
    // TT stays tdsls401.
    d.add(qorx::mo::dumpKey(QStringLiteral("1"), QStringLiteral("orno"), QStringLiteral("1"), QString(),
                            QStringLiteral("tdsls402")),
          QStringLiteral("o"));
    ASSERT_TRUE(b.createDumpNodes(d));
    // Success empties the caller's dictionary, whereas a failure leaves it full, as the next test
    // shows.
    EXPECT_TRUE(d.isEmpty());
    EXPECT_EQ(
        b.xmlText(),
        QStringLiteral("<tdmsc001><DUMP No=\"1\" TT=\"tdsls401\"><RATE__2 TYPE=\"0\" TEXT=\"4\">r</RATE__2>"
                       "<ORNO TYPE=\"1\" TEXT=\"\">o</ORNO></DUMP></tdmsc001>"));
    // getFieldName changes the index form but keeps the case; the upper case appears only in the
    // element name.
    EXPECT_EQ(b.getFieldName(QStringLiteral("rate(2)")), QStringLiteral("rate__2"));
}

TEST(XmlBuilder, FailingDumpEntryKeepsEarlierElementsAndTheDictionary)
{
    XmlBuilder b;
    b.setMappingObject(QStringLiteral("tdsls400"));
    OrderedDictionary d;
    // An XML name cannot start with a digit, so the third entry fails. The c after it shows that
    // the work stops there instead of skipping the bad entry.
    const char* fields[] = {"a", "b", "1bad", "c"};
    for (const char* f : fields)
        d.add(qorx::mo::dumpKey(QStringLiteral("1"), QString::fromLatin1(f), QStringLiteral("0"), QString(),
                                QString()),
              QStringLiteral("x"));
    EXPECT_FALSE(b.createDumpNodes(d));
    // All four entries stay, even a and b, whose elements are already in the document. Calling
    // again with the same dictionary would therefore meet them a second time.
    EXPECT_EQ(d.count(), 4);
    // With an empty table name the DUMP element has no TT attribute, while an empty text still
    // writes TEXT.
    EXPECT_EQ(
        b.xmlText(),
        QStringLiteral("<tdsls400><DUMP No=\"1\"><A TYPE=\"0\" TEXT=\"\">x</A><B TYPE=\"0\" TEXT=\"\">x</B>"
                       "</DUMP></tdsls400>"));
    EXPECT_FALSE(b.errors().isEmpty());
}

TEST(XmlBuilder, ReplacedAndRepeatedElements)
{
    XmlBuilder b;
    b.setMappingObject(QStringLiteral("tdsls400"));
    // A second precondition replaces the first, so only "two" remains, but each main query adds
    // its own QUERY element.
    EXPECT_TRUE(b.createPreCondition(QStringLiteral("one"), QStringLiteral("1")));
    EXPECT_TRUE(b.createPreCondition(QStringLiteral("two"), QStringLiteral("2")));
    EXPECT_TRUE(b.createMainQueryNode(QStringLiteral("q1"), QStringLiteral("aabbb001"), QStringLiteral("5")));
    EXPECT_TRUE(b.createMainQueryNode(QStringLiteral("q2"), QStringLiteral("aabbb002"), QString()));
    EXPECT_EQ(
        b.xmlText(),
        QStringLiteral("<tdsls400><PREC TEXT=\"2\">two</PREC><QUERY ST=\"aabbb001\" TEXT=\"5\">q1</QUERY>"
                       "<QUERY ST=\"aabbb002\" TEXT=\"\">q2</QUERY></tdsls400>"));
    // A second name keeps the root; finds under the new name find nothing and append.
    b.setMappingObject(QStringLiteral("other000"));
    EXPECT_TRUE(b.createPreCondition(QStringLiteral("three"), QString()));
    EXPECT_TRUE(b.xmlText().startsWith(QStringLiteral("<tdsls400><PREC TEXT=\"2\">two</PREC>")));
    EXPECT_TRUE(b.xmlText().endsWith(QStringLiteral("<PREC TEXT=\"\">three</PREC></tdsls400>")));
}

TEST(XmlBuilder, NothingIsBuiltBeforeTheName)
{
    XmlBuilder b;
    OrderedDictionary d;
    EXPECT_EQ(b.document(), nullptr);
    EXPECT_FALSE(b.createPreCondition(QStringLiteral("p"), QString()));
    EXPECT_FALSE(b.createVariablesNode(QStringLiteral("v")));
    EXPECT_FALSE(b.createSourceTablesNode(QStringLiteral("s")));
    EXPECT_FALSE(b.createFunctionsNode(QStringLiteral("f")));
    EXPECT_FALSE(b.createMainQueryNode(QStringLiteral("q"), QStringLiteral("t"), QString()));
    EXPECT_FALSE(b.createTargetTablesNode(QStringLiteral("tdsls401")));
    // The entry has the form that tableXml builds from successfully, so the refusal comes from the
    // lacking name and not from an empty dictionary.
    d.add(QStringLiteral("f"), item(1, QStringLiteral("0"), QStringLiteral("S")));
    EXPECT_FALSE(b.createTableNode(d, QStringLiteral("tdsls400"), true));
    EXPECT_EQ(b.xmlText(), QString());
    EXPECT_EQ(b.errors().number(), 91);
}

TEST(MoXml, TextsSurviveWriteAndParse)
{
    // These are texts that XML handling easily alters: parsers turn CR LF into LF and may drop
    // text made only of blanks, and line ends or tabs in attributes can become spaces.
    const QString texts[] = {
        QStringLiteral("a\r\nb"),
        QStringLiteral("  lead"),
        QStringLiteral("   "),
        QStringLiteral("\r\n\r\n"),
        QStringLiteral("x < y & \"z\" > w"),
        QStringLiteral("lf\nonly"),
        QStringLiteral("tab\there"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        pugi::xml_document doc;
        pugi::xml_node e = doc.append_child("R").append_child("E");
        xml::setText(e, text);
        // The UTF-8 bytes live only until the end of this statement, which is enough because
        // pugixml copies the value.
        e.append_attribute("A") = text.toUtf8().constData();
        pugi::xml_document back;
        ASSERT_TRUE(xml::parse(back, xml::serialise(doc)));
        const pugi::xml_node b = back.document_element().child("E");
        EXPECT_EQ(xml::text(b), text);
        EXPECT_EQ(xml::attribute(b, QStringLiteral("A")), text);
    }
}

TEST(MoXml, ParseRefusesWhatIsNotOneDocument)
{
    // In turn: no root element, text without markup, a tag closed out of order, two roots, and
    // text after the root. XML allows exactly one root element.
    const char* texts[] = {"", "plain text", "<a><b></a>", "<a/><b/>", "<a/>tail"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        pugi::xml_document doc;
        EXPECT_FALSE(xml::parse(doc, QString::fromLatin1(t)));
    }
}
