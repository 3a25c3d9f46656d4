/*
 * Checks the mapping-object reader through its late-bound component: a test configures an object
 * by property name, calls GetMOXML and compares the document, error text and derived properties
 * with literal expectations. SetUp fills the repository with the shared fixture rows, reader()
 * supplies a configured component and prop() fetches results as text. The properties have to be
 * set before GetMOXML, which reads the repository and fills MOXML, MOError, Version and the
 * application names. Expected documents are pieced together from the helpers at the top, so a
 * changed fixture row or document layout must be mirrored there.
 */
#include "MoFixture.h"

#include "ComponentRegistry.h"
#include "TestRepository.h"

#include <QVariant>

#include <gtest/gtest.h>

using namespace qorx;

namespace {

// XML parsers turn a literal CR LF into a single LF, so the carriage return survives only as a
// character reference, while the line feed can stand as it is.
const QString CR = QStringLiteral("&#13;\n"); // a stored CR LF as the document text carries it

// The dictionary sections of the fixture's tables, from the attribute lists of the document.
QString targetFields(const QString& table)
{
    // The caller passes the table name in capitals, as it becomes the element name. The repeated
    // field with DEP 3 takes three elements: No runs on through 2, 3 and 4 while FNo stays 2, so
    // DATE follows with No 5 but FNo 3.
    return QLatin1Char('<') + table + QLatin1Char('>') +
           QStringLiteral(
               "<ORNO No=\"1\" DEP=\"0\" MAN=\"Y\" TYPE=\"S\" FNo=\"1\" DSCA=\"Order\" LENG=\"9\" ADJU=\"R\" "
               "DOMAIN=\"tcorno\" CASE=\"U\"/>"
               "<RATE__1 No=\"2\" DEP=\"3\" MAN=\"N\" TYPE=\"F\" FNo=\"2\" DSCA=\"Rate, per unit\" "
               "DIGA=\"2\" "
               "DIGB=\"3\" ADJU=\"N\" DOMAIN=\"tcrate\" CASE=\"N\"/>"
               "<RATE__2 No=\"3\" DEP=\"3\" MAN=\"N\" TYPE=\"F\" FNo=\"2\" DSCA=\"Rate, per unit\" "
               "DIGA=\"2\" "
               "DIGB=\"3\" ADJU=\"N\" DOMAIN=\"tcrate\" CASE=\"N\"/>"
               "<RATE__3 No=\"4\" DEP=\"3\" MAN=\"N\" TYPE=\"F\" FNo=\"2\" DSCA=\"Rate, per unit\" "
               "DIGA=\"2\" "
               "DIGB=\"3\" ADJU=\"N\" DOMAIN=\"tcrate\" CASE=\"N\"/>"
               "<DATE No=\"5\" DEP=\"0\" MAN=\"N\" TYPE=\"T\" FNo=\"3\" DSCA=\"-\" ADJU=\"N\" "
               "DOMAIN=\"tcdate\" "
               "CASE=\"N\"/>") +
           QStringLiteral("</") + table + QLatin1Char('>');
}

// The source table is the element name in capitals here, although SRCTBL and the ST attribute
// carry the same code in lower case.
const QString kSourceFields = QStringLiteral("<SRCTAB><AABBB001><CODE No=\"1\" DEP=\"0\" MAN=\"N\" "
                                             "TYPE=\"I\" FNo=\"1\" DSCA=\"Code\" DIGB=\"5\" ADJU=\"N\" "
                                             "DOMAIN=\"zzcode\" CASE=\"N\"/></AABBB001></SRCTAB>");

QString ordinaryObjectXml()
{
    // The test compares the whole string, so section order, attribute order and blanks all count.
    // The doubled blanks in "where a.x =  1" and "var.orno =  a.code" show that stored text is
    // passed on without being reformatted.
    return QStringLiteral("<tdsls400>") + QStringLiteral("<PREC TEXT=\"12\">line1") + CR +
           QStringLiteral("  line2</PREC>") + QStringLiteral("<SRCTBL>aabbb001</SRCTBL>") +
           QStringLiteral("<VAR>long a~|~string b~^~#include \"x\"</VAR>") +
           QStringLiteral("<QUERY ST=\"aabbb001\" TEXT=\"5\">select a.*") + CR +
           QStringLiteral("from aabbb001 a") + CR + QStringLiteral("where a.x =  1") + CR +
           QStringLiteral("selectdo") + CR + QStringLiteral("var.orno =  a.code") + CR +
           QStringLiteral("endselect") + CR + QStringLiteral("z</QUERY>") +
           QStringLiteral("<DUMP No=\"1\" TT=\"tdsls400\"><ORNO TYPE=\"0\" TEXT=\"\">  a.code</ORNO>"
                          "<RATE__2 TYPE=\"1\" TEXT=\"7\">a.r * 2</RATE__2></DUMP>") +
           QStringLiteral(
               "<DUMP No=\"2\" TT=\"tdsls400\"><DATE TYPE=\"0\" TEXT=\"\">date.num()</DATE></DUMP>") +
           QStringLiteral("<FUNCTIONS>function extern long f()") + CR + QStringLiteral("{") + CR +
           QStringLiteral("  return(1)") + CR + QStringLiteral("}</FUNCTIONS>") + QStringLiteral("<TARTAB>") +
           targetFields(QStringLiteral("TDSLS400")) + QStringLiteral("</TARTAB>") + kSourceFields +
           QStringLiteral("</tdsls400>");
}

class MappingObjectReaderTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        test::RepositoryTest::SetUp();
        // A skip in the base SetUp ends only that function, so this one has to test for it before
        // it uses the connection.
        if (IsSkipped())
            return;
        test::mo::buildFixture(connection());
    }

    // The caller owns the component and still has to call GetMOXML; nothing is read here.
    std::unique_ptr<QObject> reader(int profile, const QString& name, const QString& user)
    {
        auto r = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.MappingObject"));
        late::setProperty(r.get(), QStringLiteral("ConnectionString"), repoString());
        late::setProperty(r.get(), QStringLiteral("MOProfile"), profile);
        late::setProperty(r.get(), QStringLiteral("MOName"), name);
        late::setProperty(r.get(), QStringLiteral("User"), user);
        return r;
    }
    static QString prop(QObject* o, const char* name)
    {
        // A null QString equals an empty one, so comparing the result with QString() cannot tell
        // an unset property from an empty text.
        return late::property(o, QString::fromLatin1(name)).toString();
    }
};

} // namespace

TEST_P(MappingObjectReaderTest, OrdinaryObjectGivesTheDocument)
{
    auto r = reader(7, QStringLiteral("tdsls400"), QStringLiteral("alice"));
    ASSERT_TRUE(late::call(r.get(), QStringLiteral("GetMOXML")).toBool())
        << prop(r.get(), "MOError").toStdString();
    EXPECT_EQ(prop(r.get(), "MOXML"), ordinaryObjectXml());
    EXPECT_EQ(prop(r.get(), "MOError"), QString());
    // These values are not inputs: the reader finds them from profile 7 and offers them beside the
    // document.
    EXPECT_EQ(prop(r.get(), "Version"), QStringLiteral("B61U"));
    EXPECT_EQ(prop(r.get(), "SourceApplication"), QStringLiteral("SRC"));
    EXPECT_EQ(prop(r.get(), "TargetApplication"), QStringLiteral("TGT"));
    EXPECT_FALSE(late::property(r.get(), QStringLiteral("MScript")).toBool());
}

TEST_P(MappingObjectReaderTest, MScriptReadsEveryChildUnderTheBaseTable)
{
    // One child table is asked for, yet the document covers both tables of the M-script and is
    // rooted at tdmsc001.
    auto r = reader(7, QStringLiteral("tdsls402"), QStringLiteral("alice"));
    ASSERT_TRUE(late::call(r.get(), QStringLiteral("GetMOXML")).toBool())
        << prop(r.get(), "MOError").toStdString();
    // TARTAB lists the fields of both children in the order of the MSCRIPT element. SRCTBL is
    // empty, and the document closes without a SRCTAB section.
    const QString expected =
        QStringLiteral(
            "<tdmsc001><MSCRIPT><TDSLS401/><TDSLS402/></MSCRIPT><PREC TEXT=\"\">ms pre</PREC><SRCTBL/><VAR/>"
            "<DUMP No=\"1\" TT=\"tdsls401\"><ORNO TYPE=\"0\" TEXT=\"\">\"A\"</ORNO></DUMP>"
            "<DUMP No=\"2\" TT=\"tdsls402\"><DATE TYPE=\"0\" TEXT=\"\">0</DATE></DUMP>"
            "<FUNCTIONS>function g()</FUNCTIONS><TARTAB>") +
        targetFields(QStringLiteral("TDSLS401")) + targetFields(QStringLiteral("TDSLS402")) +
        QStringLiteral("</TARTAB></tdmsc001>");
    EXPECT_EQ(prop(r.get(), "MOXML"), expected);
    // The reader replaces the requested tdsls402 with the base name, so a host that saves the
    // document afterwards must take the name from here.
    EXPECT_EQ(prop(r.get(), "MOName"), QStringLiteral("tdmsc001"));
    EXPECT_TRUE(late::property(r.get(), QStringLiteral("MScript")).toBool());
}

TEST_P(MappingObjectReaderTest, CheckedOutObjectIsReadUnderTheDevelopmentVrc)
{
    struct Case
    {
        // The second case puts blanks around bob; he must still be recognised as the holder and
        // get B61D.
        const char* user;
        const char* precondition;
        const char* version;
    };
    // The holder sees the copy (a user name of 11 characters is cut to 10 first); anyone else sees
    // the profile's rows.
    const Case cases[] = {
        {"bob", "checked-out copy", "B61D"},
        {"  bob ", "checked-out copy", "B61D"},
        {"alice", "profile copy", "B61U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        auto r = reader(8, QStringLiteral("tdsls400"), QString::fromLatin1(c.user));
        ASSERT_TRUE(late::call(r.get(), QStringLiteral("GetMOXML")).toBool())
            << prop(r.get(), "MOError").toStdString();
        // Starting the match at ">" leaves the TEXT attribute out of the comparison but still
        // requires the complete pre-condition.
        EXPECT_TRUE(prop(r.get(), "MOXML")
                        .contains(QStringLiteral(">") + QString::fromLatin1(c.precondition) +
                                  QStringLiteral("</PREC>")));
        EXPECT_EQ(prop(r.get(), "Version"), QString::fromLatin1(c.version));
    }
}

TEST_P(MappingObjectReaderTest, FailuresGiveTheErrorChain)
{
    struct Case
    {
        const char* name;
        int profile;
        const char* object;
        QString error;
        // Tells how far the read got: the first two cases leave MOXML empty, while the M-script
        // case fails later and leaves a part of the document behind. A host therefore has to go by
        // the result of GetMOXML, not by whether MOXML holds text.
        bool emptyXml;
        bool mscript = false;
    };
    const Case cases[] = {
        {"UnknownProfile", 70, "tdsls400",
         QStringLiteral(
             "Error 1901 : Migration profile 70 Not found ;\r\nVRC for the Migration Profile not Available"),
         true},
        {"NoDevelopmentVrc", 9, "tdsls400",
         QStringLiteral("Error 1902 : Development VRC Not Found;\r\n Error Getting Development VRC;\r\nError "
                        "Getting PreCondition"),
         true},
        // An object without a header row that the host calls an M-script, with no M-script rows.
        {"MScriptWithoutTables", 7, "tdsls499",
         QStringLiteral(
             "Error 1922 :  Target Tables not defined for the MScript in creating Target Tables node;\r\n"
             " Error Getting Main Queries;\r\nError Getting Main Queries"),
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = reader(c.profile, QString::fromLatin1(c.object), QStringLiteral("carol"));
        // The flag is set from outside because tdsls499 has no header row from which the reader
        // could learn that it is an M-script.
        late::setProperty(r.get(), QStringLiteral("MScript"), c.mscript);
        EXPECT_FALSE(late::call(r.get(), QStringLiteral("GetMOXML")).toBool());
        EXPECT_EQ(prop(r.get(), "MOError"), c.error);
        EXPECT_EQ(prop(r.get(), "MOXML").isEmpty(), c.emptyXml);
        // A second read on the same reader fails at the header step.
        EXPECT_FALSE(late::call(r.get(), QStringLiteral("GetMOXML")).toBool());
    }
}

// TEST_P bodies run only for parameter values supplied by an instantiation, so a new fixture class
// needs such a line of its own.
QORX_INSTANTIATE_REPOSITORY_TEST(MappingObjectReaderTest);
