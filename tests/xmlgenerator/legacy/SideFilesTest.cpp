/*
 * Checks what SideFiles builds from repository rows: the conversion code XML, Schema.ini and the
 * lookup application file, compared down to the line breaks. A test fills a RepositoryRows, opens
 * a LegacyHarness on it and passes the harness's ctx to a SideFiles. Results come back as an out
 * string, as files read from the harness folder, or as error text in h.log(), with the return
 * value telling success from failure. The TEST_P cases go through repositoryWith, while the plain
 * tests give the harness its rows directly or use the ones it starts with.
 */
#include "SideFiles.h"
#include "LegacyFixture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qorx::xmlgen::legacy::test {
namespace {

// A file that cannot be opened reads as "(missing)", so a comparison tells it apart from a file
// that exists but is empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// ASSERT_TRUE needs a function returning void, which is why this helper reports nothing to its
// caller: after a failed open the calling test still runs on. The QFile is closed on return, so
// the bytes are on disk before SideFiles looks at them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void addCode(RepositoryRows& r, const char* code, const char* ival, const QVariant& oval)
{
    r.add(QStringLiteral("zqlgy115"),
          {{"code", QString::fromLatin1(code)}, {"ival", QString::fromLatin1(ival)}, {"oval", oval}});
}

// Empty on purpose: it gives the backend-parameterised tests a suite name of their own. GoogleTest
// does not allow TEST and TEST_P to share a suite, so the plain tests below use another name.
class SideFileContents : public BackendTest
{
};

TEST_P(SideFileContents, ConversionCodesOneElementPerCode)
{
    // Rows are added out of order to show the sorting. Codes come out as B, a, b, so upper case
    // goes first and B and b stay separate elements. Within a, the pair for w precedes the one for
    // x-y although it was added later.
    RepositoryRows rows;
    addCode(rows, "a", "x-y", QStringLiteral("1"));
    addCode(rows, "a", "w", QStringLiteral("0'"));
    addCode(rows, "B", "y&<", QStringLiteral("2"));
    addCode(rows, "b", "z", QStringLiteral("\"q\""));
    addCode(rows, "b", "zz", QStringLiteral(""));
    LegacyHarness h(repositoryWith(rows));
    QString out;
    ASSERT_TRUE(SideFiles(h.ctx).conversionCodeXml(out)) << h.log().toStdString();
    // Each pair is written as ival-oval and pairs of one code are joined by ~|~, so "x-y" with "1"
    // gives x-y-1. Ampersand, less-than and double quote are escaped, the apostrophe is not.
    EXPECT_EQ(out, QStringLiteral("<CONVERSION-CODES><B>y&amp;&lt;-2</B><a>w-0'~|~x-y-1</a>"
                                  "<b>z-&quot;q&quot;~|~zz-</b></CONVERSION-CODES>"));
}

TEST_P(SideFileContents, SchemaIniDescribesEveryFlatFile)
{
    // The first file has a NULL separator, which selects Format=FixedLength, and a NULL tcol,
    // which gives ColNameHeader=False just as 0 does for pipe.txt.
    RepositoryRows rows = legacySourceRows();
    rows.add(QStringLiteral("zqlgy141"), {{"appl", QStringLiteral("LEG")},
                                          {"cpac", QStringLiteral("zq")},
                                          {"cmod", QStringLiteral("fil")},
                                          {"flno", QStringLiteral("C:\\data\\fixed.v1.dat")},
                                          {"sepr", QVariant()},
                                          {"tcol", QVariant()}});
    // This file gets no fields, so its section must consist of the header lines alone. Its
    // separator is carried into the format as Delimited(|).
    rows.add(QStringLiteral("zqlgy141"), {{"appl", QStringLiteral("LEG")},
                                          {"cpac", QStringLiteral("zq")},
                                          {"cmod", QStringLiteral("fil")},
                                          {"flno", QStringLiteral("pipe.txt")},
                                          {"sepr", QStringLiteral("|")},
                                          {"tcol", 0}});
    // Belongs to another application and must leave no section in the result.
    rows.add(QStringLiteral("zqlgy141"), {{"appl", QStringLiteral("OTHER")},
                                          {"cpac", QStringLiteral("zq")},
                                          {"cmod", QStringLiteral("fil")},
                                          {"flno", QStringLiteral("other.txt")},
                                          {"sepr", QStringLiteral(",")},
                                          {"tcol", 0}});
    const QString fixed = QStringLiteral("C:\\data\\fixed.v1.dat");
    // The last two numbers are the start and end positions, and the width is their difference: 19
    // - 11 = 8 for qty, 11 - 1 = 10 for co$de. Nothing is clamped, so 30 and 20 give -10, and a
    // field without positions gets 0. The number before the name sets the column order, which is
    // why qty is added first yet becomes Col2.
    addLegacyField(rows, QStringLiteral("LEG"), QStringLiteral("fil"), fixed, 2, QStringLiteral("qty"),
                   QStringLiteral("l"), 11, 19);
    addLegacyField(rows, QStringLiteral("LEG"), QStringLiteral("fil"), fixed, 1, QStringLiteral("co$de"),
                   QStringLiteral("S"), 1, 11);
    addLegacyField(rows, QStringLiteral("LEG"), QStringLiteral("fil"), fixed, 3, QStringLiteral("odd"),
                   QStringLiteral("Q"), 19, 19);
    addLegacyField(rows, QStringLiteral("LEG"), QStringLiteral("fil"), fixed, 4, QStringLiteral("back"),
                   QStringLiteral("T"), 30, 20);
    addLegacyField(rows, QStringLiteral("LEG"), QStringLiteral("fil"), fixed, 5, QStringLiteral("none"),
                   QStringLiteral("A"));
    LegacyHarness h(repositoryWith(rows));
    // schemaIniPath names a folder, not the file: Schema.ini is read back from inside it.
    h.ctx.schemaIniPath = h.file(QString());
    ASSERT_TRUE(SideFiles(h.ctx).buildSchemaIni(SourceAppl)) << h.log().toStdString();
    // Sections show the bare file name, yet fixed.v1.dat comes before cust.txt, as its whole path
    // would sort. Column names start with the file name up to its first dot, hence fixed_, and the
    // $ of co$de is dropped. The type letter l works in lower case, and the unlisted letter Q
    // falls to Text. Delimited files have the constant width 255 after two blanks.
    EXPECT_EQ(readFile(h.file(QStringLiteral("Schema.ini"))),
              QByteArray("[fixed.v1.dat]\r\n"
                         "Format=FixedLength\r\n"
                         "ColNameHeader=False\r\n"
                         "CharacterSet=ANSI\r\n"
                         "Col1 = fixed_code Single width 10\r\n"
                         "Col2 = fixed_qty Long width 8\r\n"
                         "Col3 = fixed_odd Text width 0\r\n"
                         "Col4 = fixed_back Datetime width -10\r\n"
                         "Col5 = fixed_none Memo width 0\r\n"
                         "\r\n"
                         "[cust.txt]\r\n"
                         "Format=TabDelimited\r\n"
                         "ColNameHeader=True\r\n"
                         "CharacterSet=ANSI\r\n"
                         "Col1 = cust_name Single width  255\r\n"
                         "Col2 = cust_id Long width  255\r\n"
                         "\r\n"
                         "[orders.csv]\r\n"
                         "Format=CSVDelimited\r\n"
                         "ColNameHeader=False\r\n"
                         "CharacterSet=ANSI\r\n"
                         "Col1 = orders_ono Long width  255\r\n"
                         "Col2 = orders_cust Single width  255\r\n"
                         "Col3 = orders_odat Datetime width  255\r\n"
                         "\r\n"
                         "[pipe.txt]\r\n"
                         "Format=Delimited(|)\r\n"
                         "ColNameHeader=False\r\n"
                         "CharacterSet=ANSI\r\n"
                         "\r\n"));
}

TEST_P(SideFileContents, LookupFileHoldsTheConnectionForItsOwnerOnly)
{
    RepositoryRows rows;
    rows.add(QStringLiteral("zqddi101"), {{"appl", QStringLiteral("LOOK")},
                                          {"sour", QStringLiteral("DSN")},
                                          {"logn", QStringLiteral("user")},
                                          {"pswd", QStringLiteral("secret")}});
    LegacyHarness h(repositoryWith(rows));
    const QString file = h.file(QStringLiteral("LookupApplication.txt"));
    // The trailing blanks of the application name must not prevent the match with the stored LOOK.
    ASSERT_TRUE(SideFiles(h.ctx).buildLookupApplicationFile(QStringLiteral("LOOK           ")));
    EXPECT_EQ(readFile(file), QByteArray("DSN\r\nuser\r\nsecret\r\n"));
    // The file holds a password, so neither the group nor others may have read permission.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    // An application without a connection: False, and the earlier file stays as it was.
    EXPECT_FALSE(SideFiles(h.ctx).buildLookupApplicationFile(QStringLiteral("NONE")));
    EXPECT_EQ(readFile(file), QByteArray("DSN\r\nuser\r\nsecret\r\n"));
}

// TEST_P bodies run only for parameters that an instantiation supplies, so the suite depends on
// this line.
QORX_INSTANTIATE_BACKEND_TEST(SideFileContents);

TEST(SideFileFailures, CodesThatAreNoElementNamesAndMissingFolders)
{
    // An XML name can neither contain a blank nor begin with a digit. Each code gets a fresh
    // harness, so the log can be compared as a whole and must hold exactly one message.
    for (const char* code : {"a b", "1st", ""}) {
        RepositoryRows rows;
        addCode(rows, code, "x", QStringLiteral("1"));
        LegacyHarness h(rows);
        QString out;
        EXPECT_FALSE(SideFiles(h.ctx).conversionCodeXml(out)) << code;
        EXPECT_EQ(h.log(),
                  QStringLiteral("\t\tERROR in Create_Conversion_Code_XML:-  5 - The conversion code \"") +
                      QString::fromLatin1(code) + QStringLiteral("\" cannot be an XML element name\r\n"));
    }
    // The rows a harness starts with include flat files for SourceAppl, so the call gets as far as
    // the folder, which does not exist.
    LegacyHarness h;
    h.ctx.schemaIniPath = h.file(QStringLiteral("missing"));
    EXPECT_FALSE(SideFiles(h.ctx).buildSchemaIni(SourceAppl));
    EXPECT_TRUE(h.log().startsWith(QStringLiteral("\t\tERROR in Build_Schema_ini :-  76 - Path not found")));
}

TEST(SideFileFailures, AnApplicationWithoutFlatFilesLeavesSchemaIniAlone)
{
    LegacyHarness h;
    // The earlier content shows that a call with nothing to describe succeeds without creating,
    // emptying or rewriting the file.
    writeFile(h.file(QStringLiteral("Schema.ini")), "earlier");
    ASSERT_TRUE(SideFiles(h.ctx).buildSchemaIni(QStringLiteral("NONE           ")));
    EXPECT_EQ(readFile(h.file(QStringLiteral("Schema.ini"))), QByteArray("earlier"));
    // Without a folder of its own Schema.ini goes to the output folder.
    ASSERT_TRUE(SideFiles(h.ctx).buildSchemaIni(SourceAppl));
    EXPECT_TRUE(readFile(h.file(QStringLiteral("Schema.ini"))).startsWith("[cust.txt]"));
}

} // namespace
} // namespace qorx::xmlgen::legacy::test
