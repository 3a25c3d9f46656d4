/*
 * Runs DocumentWriter over sample repository rows and checks the bytes of the XML file it writes.
 * GeneratorHarness supplies the context, the log and the output path; createXml then writes
 * tdcus/xtdcus0010.XML, which readBytes loads back. The full text is compared with sampleDocument,
 * while narrower tests look at single elements, the log and the error description. Failing objects
 * must leave no new file and keep an earlier one unchanged. The last test counts SQL statements,
 * so that reading field by field would show up as a growing number.
 */
#include "DocumentWriter.h"
#include "SqlXmlRepository.h"
#include "GeneratorFixture.h"

#include "TextStream.h"

#include <QFile>
#include <pugixml.hpp>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::xmlgen;
using namespace qorx::xmlgen::test;

namespace {

// An unopenable file gives the same empty array as an empty file, so a missing document shows up
// as a content difference at byte 0 and not as an open error.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The parts must agree with the mprf, vers, rele and cust columns of the rows. The table code is
// stored there in three columns: tdcus001 is td, cus and 001.
const ObjectKey Object = key(1, QStringLiteral("v001"), QStringLiteral("01"), QStringLiteral("cust"),
                             QStringLiteral("tdcus001"));

} // namespace

// The document of the sample object, assembled from the format's literals.
QByteArray qorx::xmlgen::test::sampleDocument()
{
    // The comparison is byte for byte, so the uneven blanks and the \r\r\n and \r \r\n sequences
    // belong to the expected text and must not be tidied. The combined field CKEY is listed under
    // TFLD but has no element in either dump, and the array field RATE gets one element per
    // position, RATE-1 and RATE-2.
    return QByteArray("<TDCUS001 TYPE =\"F\" TARGETTABLES = \"tdcus001\">\r\n")
           // INFO with the target table, its fields and index
           + " <INFO>\r\n"
             " <TDCUS001>\r\n"
             "<TFLD>"
             " <CUNO DOMA = \"tdcuno\" COMB = \"N\" CHLD = \"\"  TYPE = \"S\" LENG = \"10\" BDEC = \"\" ADEC  = \"\"  >  </CUNO> \r\n"
             " <RATE DOMA = \"tdamnt\" COMB = \"N\" CHLD = \"\"  TYPE = \"D\" LENG = \"10\" BDEC = \"8\" ADEC  = \"2\"  >  </RATE> \r\n"
             " <CKEY DOMA = \"tdckey\" COMB = \"Y\" CHLD = \"CUNO|RATE\"  TYPE = \"S\" LENG = \"20\" BDEC = \"\" ADEC  = \"\"  >  </CKEY> \r\n"
             " <STAT DOMA = \"tdstat\" COMB = \"N\" CHLD = \"\"  TYPE = \"E\" LENG = \"1\" BDEC = \"\" ADEC  = \"\"  >  </STAT> \r\n"
             "</TFLD>"
             "<IND> <IND-1 NUMB = \"1\"  PART = \"cuno\" DUPL = \"N\" ACTI = \"Y\"  >  </IND-1 > \r\n</IND>"
             " </TDCUS001>\r\n"
             // includes and variables
             "<INCLUDE>#include &quot;lib&quot;\r\n</INCLUDE>"
             " <VAR>string var.s(8)\r\r\nlong var.n\r\r\n</VAR>"
             // source fields, indexes and tables
             "<SRCFIELD>tsrcx010.cuno , tsrcx010.stat , tsrcx010.amt , </SRCFIELD>"
             "<SRCINDEX> <tsrcx010._index1> tsrcx010.cuno ,  </tsrcx010._index1></SRCINDEX>"
             "<SOURCETABLES>tsrcx010</SOURCETABLES>"
             " </INFO>\r\n"
             // pre-condition
             "<PRE-CONDITIONS>\r\nmigrate tsrcx010\r\n</PRE-CONDITIONS>\r\n"
             // main query: the select text escaped twice, the block with its empty() replaced
             "<tsrcx010>\r\n"
             "\r\nselect tsrcx010.* from tsrcx010 where tsrcx010.cuno &amp;gt; \"\""
             "\r\nSelectDo\r \r\n var.n = 0 \r\n \nEndSelect\r\n"
             "\r\n"
             "</tsrcx010>\r\n"
             // function
             "<FUNCTION>\r\nlong f()\r\n{\r\n return(a &lt; b)\r\n}\r\n</FUNCTION>\r\n"
             // dump 1: references, a field without rule, a mandatory enumeration
             "<DUMP-1 TARGET=\"tdcus001\">\r\n"
             "<CUNO TYPE = \"0\"><VALUE>tsrcx010.cuno</VALUE></CUNO>\r\n"
             "<RATE-1 TYPE = \"0\"><VALUE>tsrcx010.amt</VALUE></RATE-1>\r\n"
             "<RATE-2 TYPE = \"0\"><VALUE>0.0</VALUE></RATE-2>\r\n"
             "<STAT TYPE = \"0\"><VALUE>etol(tsrcx010.stat)=0?2:etol(tsrcx010.stat)</VALUE></STAT>\r\n"
             "</DUMP-1>\r\n"
             // dump 2: a literal on an upper-case left-aligned text field, default(), a block
             "<DUMP-2 TARGET=\"tdcus001\">\r\n"
             "<CUNO TYPE = \"0\"><VALUE>(Left.Align(toupper$(\"abc\"),10))=&amp;quot;&amp;quot; ? "
             "empty.string(1;10):Left.Align(toupper$(\"abc\"),10)</VALUE></CUNO>\r\n"
             "<RATE-1 TYPE = \"0\"><VALUE>0.0</VALUE></RATE-1>\r\n"
             "<RATE-2 TYPE = \"0\"><VALUE>1.0</VALUE></RATE-2>\r\n"
             "<STAT TYPE = \"1\" TVAR = \"var.tdcus001.stat\"> <VALUE>var.stat = 3</VALUE></STAT>\r\n"
             "</DUMP-2>\r\n"
             "</TDCUS001>";
}

namespace {

// Reports the first differing byte with its surroundings, because printing two whole documents
// would hide the difference. The failure is non-fatal, so the checks after the call still run.
void expectSameText(const QByteArray& actual, const QByteArray& expected)
{
    if (actual == expected)
        return;
    qsizetype i = 0;
    // Both sizes bound the loop: when one text is a prefix of the other, i ends at the shorter
    // one's size, which is where they part.
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    // The window starts up to 40 bytes before the difference and holds at most 120: i = 100 shows
    // bytes 60 to 179, and i = 10 starts at 0. The explicit qsizetype is needed because 0 is an
    // int and std::max would not deduce one common type.
    ADD_FAILURE() << "documents differ at byte " << i << "\n actual:   ..." << actual.mid(std::max<qsizetype>(0, i - 40), 120).toStdString()
                  << "\n expected: ..." << expected.mid(std::max<qsizetype>(0, i - 40), 120).toStdString();
}

class ConversionObjectDocumentOn : public BackendTest
{
};

TEST_P(ConversionObjectDocumentOn, OrdinaryObjectMatchesTheFormat)
{
    GeneratorHarness h(repositoryWith(sampleRows()));
    ASSERT_TRUE(DocumentWriter(h.ctx).createXml(Object, QStringLiteral("sapp"), QStringLiteral("tapp"),
                                                QStringLiteral("migrate tsrcx010"), QStringLiteral("tsrcx010")))
        << h.log().toStdString();
    expectSameText(readBytes(h.file(QStringLiteral("tdcus/xtdcus0010.XML"))), sampleDocument());
    // A document written without trouble adds nothing to the log.
    EXPECT_EQ(h.log(), QString());
}

QORX_INSTANTIATE_BACKEND_TEST(ConversionObjectDocumentOn);

TEST(ConversionObjectDocument, ParsesAndKeepsOneLevelOfEscapingInTheMainQuery)
{
    GeneratorHarness h;
    ASSERT_TRUE(DocumentWriter(h.ctx).createXml(Object, QStringLiteral("sapp"), QStringLiteral("tapp"),
                                                QStringLiteral("migrate tsrcx010"), QStringLiteral("tsrcx010")));
    pugi::xml_document doc;
    const QByteArray bytes = readBytes(h.file(QStringLiteral("tdcus/xtdcus0010.XML")));
    // Loading has to succeed before any node is looked up, hence the fatal assertion.
    ASSERT_TRUE(doc.load_buffer(bytes.constData(), bytes.size()));
    const pugi::xml_node root = doc.child("TDCUS001");
    EXPECT_STREQ(root.attribute("TYPE").value(), "F");
    EXPECT_STREQ(root.attribute("TARGETTABLES").value(), "tdcus001");
    const QString query = QString::fromUtf8(root.child("tsrcx010").text().get());
    // Parsing removes one level of escaping: &amp;gt; in the file is read as &gt;, so the query
    // text still carries the other level.
    EXPECT_TRUE(query.contains(QStringLiteral("tsrcx010.cuno &gt; \"\""))) << query.toStdString();
    EXPECT_STREQ(doc.select_node("/TDCUS001/DUMP-2/CUNO/VALUE").node().text().get(),
                 "(Left.Align(toupper$(\"abc\"),10))=&quot;&quot; ? empty.string(1;10):Left.Align(toupper$(\"abc\"),10)");
}

TEST(ConversionObjectDocument, NoMigrateWordMeansNoMainQueryElement)
{
    GeneratorHarness h;
    // The source table is still passed here; only the pre-condition text differs from the ordinary
    // case, so that text alone decides whether the main query appears.
    ASSERT_TRUE(DocumentWriter(h.ctx).createXml(Object, QStringLiteral("sapp"), QStringLiteral("tapp"),
                                                QStringLiteral("a < b & c"), QStringLiteral("tsrcx010")));
    const QByteArray bytes = readBytes(h.file(QStringLiteral("tdcus/xtdcus0010.XML")));
    // The pre-condition is escaped once, unlike the main query, and FUNCTION follows it directly
    // with nothing in between.
    EXPECT_TRUE(bytes.contains("<PRE-CONDITIONS>\r\na &lt; b &amp; c\r\n</PRE-CONDITIONS>\r\n<FUNCTION>"));
    // The closing bracket matters: the index element <tsrcx010._index1> does not match this
    // search.
    EXPECT_FALSE(bytes.contains("<tsrcx010>"));
}

// Variable lines are not escaped: a section that is no well-formed XML in its wrapper fails the
// object with an error line that names the section, and no file is written.
TEST(ConversionObjectDocument, VariableLineThatIsNoXmlFailsWithAnErrorLineNamingTheSection)
{
    // Three ways to break XML: a bare <, a bare &, and an entity that XML does not predefine.
    const char* lines[] = {"long a < b", "string s & t", "string s &nbsp;"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        RepositoryRows rows = sampleRows();
        // The row is changed before the harness is built from the rows.
        rows.rows(QStringLiteral("zqmap120")).back()[QStringLiteral("vari")] = QString::fromLatin1(line);
        GeneratorHarness h(rows);
        EXPECT_FALSE(DocumentWriter(h.ctx).createXml(Object, QStringLiteral("sapp"), QStringLiteral("tapp"),
                                                     QStringLiteral("migrate tsrcx010"),
                                                     QStringLiteral("tsrcx010")));
        const QString error =
            QStringLiteral("\t\tERROR: 5:The INFO section of tdcus001 is not well-formed XML; "
                           "the document was not written");
        EXPECT_EQ(h.log(), error + QStringLiteral("\r\n"));
        // This description keeps the two leading tabs of the log line, whereas that of error 522
        // further down has none.
        EXPECT_EQ(h.ctx.errorDescription, error);
        EXPECT_FALSE(QFile::exists(h.file(QStringLiteral("tdcus/xtdcus0010.XML"))));
    }
}

TEST(ConversionObjectDocument, FailingObjectLeavesTheEarlierFileAlone)
{
    GeneratorHarness h;
    ASSERT_TRUE(DocumentWriter(h.ctx).createXml(Object, QStringLiteral("sapp"), QStringLiteral("tapp"),
                                                QStringLiteral("migrate tsrcx010"), QStringLiteral("tsrcx010")));
    // Removing the field mappings between the two calls makes the second one fail while the first
    // one's file is in place.
    h.memory().data().rows(QStringLiteral("zqmap140")).clear();
    EXPECT_FALSE(DocumentWriter(h.ctx).createXml(Object, QStringLiteral("sapp"), QStringLiteral("tapp"),
                                                 QStringLiteral("migrate tsrcx010"), QStringLiteral("tsrcx010")));
    expectSameText(readBytes(h.file(QStringLiteral("tdcus/xtdcus0010.XML"))), sampleDocument());
    // The first call logged nothing, so the whole log is the second call's error, here closed by
    // two line ends.
    EXPECT_EQ(h.log(), QStringLiteral("\t\tERROR:- 522 - Field level Mappings are not maintained for the table:tdcus001\r\n\r\n"));
    EXPECT_EQ(h.ctx.errorDescription,
              QStringLiteral("ERROR:- 522 - Field level Mappings are not maintained for the table:tdcus001"));
}

TEST(ConversionObjectDocument, IncludeCheckAddsRowSizeDeclarations)
{
    GeneratorHarness h;
    // Has to be set before createXml runs. The expected row size is the sum 10 + 10 + 20 + 3 = 43.
    h.ctx.include2GBCheck = true;
    ASSERT_TRUE(DocumentWriter(h.ctx).createXml(Object, QStringLiteral("sapp"), QStringLiteral("tapp"),
                                                QStringLiteral("migrate tsrcx010"), QStringLiteral("tsrcx010")));
    // cuno S 10, rate D 8+2, ckey S 20, stat E 3.
    EXPECT_TRUE(readBytes(h.file(QStringLiteral("tdcus/xtdcus0010.XML")))
                    .contains("<INCLUDE>#include &quot;lib&quot;\r\n\r\n#define tdcus001RowSize 43\r\n"
                              "\tlong tdcus001.dump.rec\r\n\tlong tdcus001rep.count</INCLUDE>"));
}

} // namespace

namespace {

// The statements a document costs do not grow with its fields and their dictionary look-ups.
qint64 statementsForDocument(int extraFields)
{
    RepositoryRows rows = sampleRows();
    // The remainders by 2 and 3 mix both domains with both kinds of rule: f = 0 takes tdamnt with
    // target(), f = 1 takes tdcuno with a source field. Field numbers start at 10 + f.
    for (int f = 0; f < extraFields; ++f) {
        const QString name = QStringLiteral("x%1").arg(f);
        rows.add(QStringLiteral("zqddi150"), {{"appl", QStringLiteral("tapp")}, {"cpac", QStringLiteral("td")},
                                              {"cmod", QStringLiteral("cus")}, {"flno", QStringLiteral("001")},
                                              {"fdnm", name}, {"fdno", 10 + f}, {"comb", QStringLiteral("N")},
                                              {"cdom", f % 2 ? QStringLiteral("tdcuno") : QStringLiteral("tdamnt")},
                                              {"dept", 0}, {"mand", QStringLiteral("N")}});
        rows.add(QStringLiteral("zqmap140"),
                 {{"mprf", 1}, {"vers", QStringLiteral("v001")}, {"rele", QStringLiteral("01")}, {"cust", QStringLiteral("cust")},
                  {"tcpac", QStringLiteral("td")}, {"tcmod", QStringLiteral("cus")}, {"tflno", QStringLiteral("001")},
                  {"dnum", 1}, {"fdnm", name}, {"mrul", f % 3 ? QStringLiteral("tsrcx010.cuno") : QStringLiteral("target(tdstat.open)")},
                  {"type", 0}, {"stat", QStringLiteral("A")}});
    }
    qorx::test::TestRepository database;
    // The rows go in through the database's own connection before the counted repository is
    // created.
    insertRows(database.connection(), rows);
    auto repository = std::make_shared<SqlXmlRepository>(database.connectionString());
    GeneratorHarness h(repository);
    if (!DocumentWriter(h.ctx).createXml(Object, QStringLiteral("sapp"), QStringLiteral("tapp"),
                                         QStringLiteral("migrate tsrcx010"), QStringLiteral("tsrcx010")))
        return -1;
    return repository->statementCount();
}

TEST(ConversionObjectDocument, StatementsDoNotGrowWithFields)
{
    const qint64 few = statementsForDocument(0);
    // Without this check two failed runs would both give -1 and the comparison below would pass.
    ASSERT_GT(few, 0);
    // The count must be equal, not merely close: 40 more fields with their rules and domains may
    // not cost a single further statement.
    EXPECT_EQ(statementsForDocument(40), few);
}

} // namespace
