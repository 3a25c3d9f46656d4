/*
 * Checks the legacy XML documents, from the queries of the single sources up to the enciphered
 * file on disk. The MainQuery tests feed part rows to LegacyMainQuery and compare the elements it
 * builds, with and without split conditions from the context. The Document tests run
 * LegacyDocument on one mapping object: first the complete text, then single sections, then the
 * ways in which writing can fail. Both suites are parameterized and take their repository from
 * repositoryWith. A failed create must leave the error in the context and whatever was on disk as
 * it was.
 */
#include "FileCipher.h"
#include "LegacyDocument.h"
#include "LegacyFixture.h"
#include "LegacyMainQuery.h"
#include "MScriptDocument.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace qorx::xmlgen::legacy::test {
namespace {

// A file that cannot be opened gives a marker instead of an empty array, so a comparison can tell
// a missing file from an empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper: the
// calling test goes on. The file is closed, and its bytes written out, when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// pac, mod and tbl together name the target table tdcus001, which is also where the document path
// tdcus/xtdcus0010 comes from.
const ObjectKey Key{1,
                    QStringLiteral("v001"),
                    QStringLiteral("01"),
                    QStringLiteral("cust"),
                    QStringLiteral("td"),
                    QStringLiteral("cus"),
                    QStringLiteral("001")};

// Adds one part of a main query. The key names the target; pac, mod and name identify the source;
// icod is the letter that becomes the part's tag. Calls with the same source end up in one
// element.
void addPart(RepositoryRows& r, const ObjectKey& k, const char* pac, const char* mod, const char* name,
             const char* icod, const QString& text)
{
    r.add(QStringLiteral("zqmap130"), {{"mprf", k.mprf},
                                       {"vers", k.vers},
                                       {"rele", k.rele},
                                       {"cust", k.cust},
                                       {"tcpac", k.pac},
                                       {"tcmod", k.mod},
                                       {"tflno", k.tbl},
                                       {"scpac", QString::fromLatin1(pac)},
                                       {"scmod", QString::fromLatin1(mod)},
                                       {"sflno", QString::fromLatin1(name)},
                                       {"icod", QString::fromLatin1(icod)},
                                       {"qury", text}});
}

class MainQuery : public BackendTest
{
};

// Sources come out in ascending order of package, module and name: td sls cust, zq fil a.b.txt, zq
// tbl cust. The two named cust therefore stay separate elements. Within a source the letters
// descend, so X, S, D for the last one. The rows are added in another order, so the result cannot
// simply follow insertion.
TEST_P(MainQuery, OneElementPerSourceWithItsPartsDescending)
{
    RepositoryRows rows = legacySourceRows();
    addPart(rows, Key, "zq", "tbl", "cust", "D", QStringLiteral("x = cust.name"));
    addPart(rows, Key, "zq", "tbl", "cust", "S", QStringLiteral("select cust.name from cust"));
    addPart(rows, Key, "zq", "tbl", "cust", "X", QStringLiteral("y = 1"));
    addPart(rows, Key, "zq", "fil", "a.b.txt", "E", QStringLiteral("z=2"));
    // The small s comes out as the tag S, and the dots of a.b.txt become underscores in the
    // element name.
    addPart(rows, Key, "zq", "fil", "a.b.txt", "s", QStringLiteral("y=3"));
    // The part of the td source is only escaped for XML. The zq parts are translated as well: y=3
    // gets blanks round its sign, and cust.name becomes cust_name.
    addPart(rows, Key, "td", "sls", "cust", "D", QStringLiteral("a > b.c"));
    LegacyHarness h(repositoryWith(rows));
    QString out;
    ASSERT_TRUE(LegacyMainQuery(h.ctx).build(Key, SourceAppl, TargetAppl, out)) << h.log().toStdString();
    EXPECT_EQ(singleBlanks(out),
              QStringLiteral("<CUST><D>a &gt; b.c</D></CUST>"
                             "<A_B_TXT><S> y = 3 \r\n </S><E> z = 2 \r\n </E></A_B_TXT>"
                             "<CUST><X> y = 1 \r\n </X><S>select cust.name as cust_name from cust </S>"
                             "<D> x = cust_name \r\n </D></CUST>"));
}

// Covers both ways of joining a split condition. A query with a where clause gets its own
// condition in brackets and the new one after it, ahead of order by; a query without one gets a
// new where clause.
TEST_P(MainQuery, SplitConditionsJoinTheWhereClause)
{
    RepositoryRows rows = legacySourceRows();
    addPart(rows, Key, "zq", "tbl", "cust", "S",
            QStringLiteral("select name from cust where a = 1 order by a"));
    addPart(rows, Key, "zq", "fil", "cust.txt", "S", QStringLiteral("select name from cust.txt"));
    LegacyHarness h(repositoryWith(rows));
    // The keys are the source names in upper case. A file keeps its dot here, although the query
    // itself names it as [cust#txt].
    h.ctx.splitConditions.insert(QStringLiteral("CUST"), QStringLiteral("k > 5"));
    h.ctx.splitConditions.insert(QStringLiteral("CUST.TXT"), QStringLiteral("k > 6"));
    QString out;
    ASSERT_TRUE(LegacyMainQuery(h.ctx).build(Key, SourceAppl, TargetAppl, out)) << h.log().toStdString();
    // Line breaks inside the query are folded to blanks, so that each expected clause can be
    // written as one run of text.
    const QString text = singleBlanks(out).replace(QStringLiteral(" \r\n "), QStringLiteral(" "));
    EXPECT_TRUE(text.contains(QStringLiteral("from cust where ( a = 1 ) and k &amp;gt; 5 order by a ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("from [cust#txt] where k &amp;gt; 6 "))) << text.toStdString();
}

// Merging a condition means taking the query apart and putting it together again. The literal
// holds a minus sign and two blanks, which respacing the words of the query would change.
TEST_P(MainQuery, ASplitConditionLeavesTheSqlLiteralsOfTheQueryWhole)
{
    RepositoryRows rows = legacySourceRows();
    addPart(rows, Key, "zq", "tbl", "cust", "S",
            QStringLiteral("select name from cust where a = 'x-1  y' order by a"));
    LegacyHarness h(repositoryWith(rows));
    h.ctx.splitConditions.insert(QStringLiteral("CUST"), QStringLiteral("k > 5"));
    QString out;
    ASSERT_TRUE(LegacyMainQuery(h.ctx).build(Key, SourceAppl, TargetAppl, out)) << h.log().toStdString();
    // Looks at out itself and not at the singleBlanks form, since the two blanks in the literal
    // are what is being tested.
    EXPECT_TRUE(out.contains(QStringLiteral("'x-1  y'"))) << out.toStdString();
    EXPECT_TRUE(singleBlanks(out).contains(QStringLiteral("and k &amp;gt; 5 order by a")))
        << out.toStdString();
}

TEST_P(MainQuery, NoPartsAndFailingParts)
{
    LegacyHarness h(repositoryWith(legacySourceRows()));
    // The old content shows that an object without parts succeeds and also clears the result.
    QString out = QStringLiteral("x");
    ASSERT_TRUE(LegacyMainQuery(h.ctx).build(Key, SourceAppl, TargetAppl, out));
    EXPECT_TRUE(out.isEmpty());

    RepositoryRows rows;
    addPart(rows, Key, "zq", "tbl", "cust", "D", QStringLiteral("select count(*) from cust selectdo"));
    LegacyHarness f(repositoryWith(rows));
    EXPECT_FALSE(LegacyMainQuery(f.ctx).build(Key, SourceAppl, TargetAppl, out));
    // A failure is logged at two levels: the translation writes its own line with number 5, then
    // the caller adds the line with 125. The two checks fix the order of these lines.
    EXPECT_TRUE(f.log().endsWith(
        QStringLiteral("\t\tERROR:-  125 - Application-defined or object-defined error\r\n")));
    EXPECT_TRUE(f.log().startsWith(QStringLiteral("\t\tERROR:-  5 - ")))
        << "the failing translation's own line first";
}

// A TEST_P runs only once its suite is instantiated. This covers the whole MainQuery suite, so a
// new test added to it needs no line of its own.
QORX_INSTANTIATE_BACKEND_TEST(MainQuery);

// The target-ERP table tdcus001 of ERP with one string field and one index; its mapping object
// reads the flat file cust.txt and the table cust and has one rule.
RepositoryRows documentRows()
{
    RepositoryRows r = legacySourceRows();
    r.add(QStringLiteral("zqddi150"), {{"appl", QStringLiteral("ERP")},
                                       {"cpac", QStringLiteral("td")},
                                       {"cmod", QStringLiteral("cus")},
                                       {"flno", QStringLiteral("001")},
                                       {"fdnm", QStringLiteral("cuno")},
                                       {"fdno", 1},
                                       {"comb", QStringLiteral("N")},
                                       {"cdom", QStringLiteral("tccuno")},
                                       {"dept", 0},
                                       {"mand", QStringLiteral("N")}});
    // The domain tccuno is stored as cpac tc and cdom cuno. Its settings shape the generated rule:
    // conv U adds Ucase, adju L adds Left_Align, and leng 10 is the width passed to it, giving
    // Left_Align(Ucase(...),10).
    r.add(QStringLiteral("zqddi220"), {{"appl", QStringLiteral("ERP")},
                                       {"cpac", QStringLiteral("tc")},
                                       {"cdom", QStringLiteral("cuno")},
                                       {"type", QStringLiteral("S")},
                                       {"leng", 10},
                                       {"digb", 0},
                                       {"diga", 0},
                                       {"adju", QStringLiteral("L")},
                                       {"conv", QStringLiteral("U")}});
    r.add(QStringLiteral("zqddi200"), {{"appl", QStringLiteral("ERP")},
                                       {"cpac", QStringLiteral("td")},
                                       {"cmod", QStringLiteral("cus")},
                                       {"flno", QStringLiteral("001")},
                                       {"indn", 1},
                                       {"acti", QStringLiteral("Y")},
                                       {"dupl", QStringLiteral("N")},
                                       {"pt01", QStringLiteral("cuno")}});
    // The variable text vari starts out empty, so the document has an empty VAR section;
    // VariablesAndTheirDeclaredNames fills it in.
    r.add(QStringLiteral("zqmap120"), {{"mprf", 1},
                                       {"vers", Key.vers},
                                       {"rele", Key.rele},
                                       {"cust", Key.cust},
                                       {"tcpac", Key.pac},
                                       {"tcmod", Key.mod},
                                       {"tflno", Key.tbl},
                                       {"stat", QStringLiteral("V")},
                                       {"vari", QStringLiteral("")}});
    // The object's only rule. Its source field cust.name becomes cust_name in the DUMP-1 section,
    // and type 0 is written there as the TYPE attribute.
    r.add(QStringLiteral("zqmap140"), {{"mprf", 1},
                                       {"vers", Key.vers},
                                       {"rele", Key.rele},
                                       {"cust", Key.cust},
                                       {"tcpac", Key.pac},
                                       {"tcmod", Key.mod},
                                       {"tflno", Key.tbl},
                                       {"dnum", 1},
                                       {"fdnm", QStringLiteral("cuno")},
                                       {"mrul", QStringLiteral("cust.name")},
                                       {"type", 0}});
    return r;
}

// The default list has blanks round its comma, so the complete document also shows that the names
// are trimmed.
LegacyObject object(const QString& sourceTables = QStringLiteral("cust.txt , cust"),
                    const QString& precondition = QString())
{
    return LegacyObject{Key, SourceAppl, TargetAppl, precondition, sourceTables};
}

// Latin-1 maps one byte to one character, so the length of this text equals the number of bytes
// that were deciphered.
QString decipheredDocument(const LegacyHarness& h, const QString& relative)
{
    return QString::fromLatin1(FileCipher().decipher(readFile(h.file(relative))));
}

class Document : public BackendTest
{
};

// The document of one mapping object, put together from the pieces of the format.
TEST_P(Document, TheDocumentOfAnObjectPieceByPiece)
{
    LegacyHarness h(repositoryWith(documentRows()));
    ASSERT_TRUE(LegacyDocument(h.ctx).create(object())) << h.log().toStdString();
    const QString e = QStringLiteral("\r\n");
    // The second operand is the QString e, which makes the whole chain a QString: + groups from
    // the left, and two bare literals cannot be added. Keep e directly after the first piece when
    // changing this text. The sources appear in the order of the list, and the & of the password
    // p&w is escaped.
    const QString expected =
        "<TDCUS001 TYPE = \"M\" TARGETTABLES = \"tdcus001\">" + e + " <INFO>" + e + " <TDCUS001>" + e +
        "<TFLD>" +
        " <CUNO DOMA = \"tccuno\" COMB = \"N\" CHLD = \"\"  TYPE = \"S\" LENG = \"10\" BDEC = \"0\" ADEC  = "
        "\"0\"  >  </CUNO> " +
        e + "</TFLD><IND> <IND-1 NUMB = \"1\"  PART = \"CUNO\" DUPL = \"N\" ACTI = \"Y\"  >  </IND-1 > " + e +
        "</IND>" + " </TDCUS001>" + "<INCLUDE></INCLUDE>" + "<VAR> </VAR>" + "<SRC_INFO>" +
        "<CUST_TXT><NSKP>2</NSKP><SFLD>cust_name|cust_id$|</SFLD></CUST_TXT>" + e +
        "<CUST><DSN>LEGDSN</DSN>" + e + "<LOGN>leg</LOGN>" + e + "<PSWD>p&amp;w</PSWD>" + e +
        "<SFLD>cust_name|cust_id$|</SFLD></CUST>" + e + "</SRC_INFO>" + " </INFO>" + e + "<PRE-CONDITIONS>" +
        e +
        // The translation of an empty pre-condition: its normalised form, a blank after every word.
        "   " + e + "     " + e + "</PRE-CONDITIONS>" + e + "<DUMP-1 TARGET=\"tdcus001\">" + e +
        "<CUNO TYPE = \"0\">ObjCnv.CheckEmpty(ObjCnv.Left_Align(Ucase(cust_name  " + e + "),10))</CUNO>" + e +
        "</DUMP-1>" + e + "</TDCUS001>";
    EXPECT_EQ(decipheredDocument(h, QStringLiteral("tdcus/xtdcus0010")), expected);
    const QByteArray file = readFile(h.file(QStringLiteral("tdcus/xtdcus0010")));
    // The file is the text at one byte per character behind a salt of 10 bytes, so the complete
    // check covers the length, the form of the salt and the deciphered content.
    EXPECT_EQ(file.size(), expected.size() + 10);
    EXPECT_TRUE(FileCipher::isDrawnSalt(file.left(10)));
    EXPECT_TRUE(h.log().isEmpty());
}

TEST_P(Document, SourceListEntries)
{
    // The cases show how a name in the list is sorted. cust.TXT is looked up as a table, because
    // the extension counts only in lower case. A comma at the end leaves an empty name, which
    // fails as table zqtbl. cust.txt.old gets an element with nothing in it, neither the NSKP and
    // SFLD of a text file nor an error.
    const struct
    {
        const char* name;
        QString list;
        QString srcInfo; // empty: the writer fails
        QString error;
    } cases[] = {
        {"Empty", "", "<SRC_INFO></SRC_INFO>", ""},
        {"UpperCaseExtensionIsATable", "cust.TXT", "",
         "Table details for the  Legacy table zqtblcust.TXT not present."},
        {"EmptyEntry", "cust ,", "", "Table details for the  Legacy table zqtbl not present."},
        {"LastExtensionDecides", "cust.txt.old", "<SRC_INFO><CUST_TXT_OLD></CUST_TXT_OLD>\r\n</SRC_INFO>",
         ""},
    };
    // One harness serves all the cases. Two failing entries follow each other, and the exact
    // comparison of errorDescription shows that a new error replaces the old one instead of being
    // added to it.
    LegacyHarness h(repositoryWith(documentRows()));
    for (const auto& c : cases) {
        QString out;
        const bool ok = LegacyDocument(h.ctx).srcInfoTag(SourceAppl, c.list, out);
        EXPECT_EQ(ok, !c.srcInfo.isEmpty()) << c.name;
        if (ok)
            EXPECT_EQ(out, c.srcInfo) << c.name;
        else
            EXPECT_EQ(h.ctx.errorDescription, "\t\tERROR:-  124 - " + c.error + "\r\n") << c.name;
    }
}

TEST_P(Document, VariablesAndTheirDeclaredNames)
{
    RepositoryRows rows = documentRows();
    // insert replaces the empty vari that documentRows stored under the same key.
    rows.rows(QStringLiteral("zqmap120"))
        .front()
        .insert(QStringLiteral("vari"), QStringLiteral("Dim Qty\r\n"));
    LegacyHarness h(repositoryWith(rows));
    QString list, out;
    // Besides its result the call leaves two texts in the context: the declaration as it was
    // entered, and the bare names in lower case with blanks round them. Here Dim Qty gives qty.
    ASSERT_TRUE(LegacyDocument(h.ctx).varTag(Key, SourceAppl, list, out));
    EXPECT_EQ(h.ctx.declaredVariablesText, QStringLiteral("  qty "));
    EXPECT_EQ(h.ctx.variablesText, QStringLiteral("Dim Qty\r\n"));
    EXPECT_EQ(singleBlanks(out), QStringLiteral("<INCLUDE></INCLUDE><VAR> Dim Qty \r\n </VAR>"));
}

TEST_P(Document, AFailingObjectLeavesTheOldFile)
{
    LegacyHarness h(repositoryWith(documentRows()));
    const QString path = h.file(QStringLiteral("tdcus/xtdcus0010"));
    // Puts a file where the document belongs, so that each failing case can be checked for having
    // left it alone.
    writeFile(path, "old document");
    // The cases stop create at different stages: a source table that is not known, a pre-condition
    // whose translation fails, a finished text that is not well-formed XML, and a character that
    // does not fit into one byte. The blank in a b.txt causes the third, as an XML name cannot
    // contain one; the euro sign causes the last, having no Latin-1 code.
    const struct
    {
        const char* name;
        LegacyObject object;
        QString error;
    } cases[] = {
        {"SectionFails", object(QStringLiteral("none")),
         "\t\tERROR:-  124 - Table details for the  Legacy table zqtblnone not present.\r\n"},
        {"PreConditionRejected",
         object(QStringLiteral("cust"), QStringLiteral("select count(*) from cust selectdo")),
         "ERROR: 125-Application-defined or object-defined error"},
        {"NotWellFormed", object(QStringLiteral("a b.txt")),
         "\t\tERROR in Create_XML:-  5 - The document of the table tdcus001 is not well-formed XML; nothing "
         "was "
         "written\r\n"},
        {"NoSingleByteCode", object(QStringLiteral("cust"), QStringLiteral("x = \"\u20ac\"")),
         "\t\tERROR:-  5 - Invalid procedure call or argument: the character U+20ac"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(LegacyDocument(h.ctx).create(c.object)) << c.name;
        // Compares only the start of the message, which is enough to tell the cases apart.
        EXPECT_TRUE(h.ctx.errorDescription.startsWith(c.error))
            << c.name << ": " << h.ctx.errorDescription.toStdString();
        EXPECT_EQ(readFile(path), QByteArray("old document")) << c.name;
    }
    // A document that succeeds replaces it.
    ASSERT_TRUE(LegacyDocument(h.ctx).create(object(QStringLiteral("cust"))));
    EXPECT_TRUE(
        decipheredDocument(h, QStringLiteral("tdcus/xtdcus0010")).startsWith(QStringLiteral("<TDCUS001 ")));
    // A read-only file is refused and kept.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    // The bytes are compared in enciphered form, so even a rewrite with the same text but another
    // salt would be noticed.
    const QByteArray before = readFile(path);
    EXPECT_FALSE(LegacyDocument(h.ctx).create(object(QStringLiteral("cust"))));
    EXPECT_TRUE(h.ctx.errorDescription.startsWith(
        QStringLiteral("\t\tERROR in Create_XML:-  70 - Permission denied")));
    EXPECT_EQ(readFile(path), before);
}

// A run looks for a document folder once; one that goes away after its first document is made
// again for the next, and one that can no longer be made fails that document naming it.
TEST_P(Document, AFolderThatGoesAwayMidRun)
{
    LegacyHarness h(repositoryWith(documentRows()));
    const QString folder = h.file(QStringLiteral("tdcus"));
    ASSERT_TRUE(LegacyDocument(h.ctx).create(object(QStringLiteral("cust")))) << h.log().toStdString();

    // The same harness is used after the folder is gone, so anything the context remembers about
    // it from the first document is out of date by now.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(LegacyDocument(h.ctx).create(object(QStringLiteral("cust")))) << h.log().toStdString();
    EXPECT_TRUE(
        decipheredDocument(h, QStringLiteral("tdcus/xtdcus0010")).startsWith(QStringLiteral("<TDCUS001 ")));

    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A file with the folder's name makes it impossible to create the folder, whatever rights the
    // test runs with. writeFile creates only the parent path, so it does not bring the folder back
    // itself.
    writeFile(folder, "a file where the folder was");
    EXPECT_FALSE(LegacyDocument(h.ctx).create(object(QStringLiteral("cust"))));
    EXPECT_EQ(h.ctx.errorDescription, QStringLiteral("\t\tERROR in Create_XML:-  76 - Path not found: ") +
                                          folder + QStringLiteral("\r\n"));
    // The file in the way must survive: it is neither removed nor overwritten to make room for the
    // folder.
    EXPECT_EQ(readFile(folder), QByteArray("a file where the folder was"));
}

TEST_P(Document, ATableNameWithASlashCannotNameAFile)
{
    RepositoryRows rows = documentRows();
    LegacyHarness h(repositoryWith(rows));
    // object returns a copy of the key, so changing tbl here does not affect the shared Key.
    LegacyObject o = object(QStringLiteral("cust"));
    o.key.tbl = QStringLiteral("../../x");
    EXPECT_FALSE(LegacyDocument(h.ctx).create(o));
    EXPECT_TRUE(h.ctx.errorDescription.startsWith(
        QStringLiteral("\t\tERROR in Create_XML:-  52 - Bad file name or number")));
    // The name is refused before anything is created. The root of the temporary folder still lists
    // only temp: no tdcus folder and no stray file beside it.
    EXPECT_EQ(QDir(h.temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"temp"});
}

QORX_INSTANTIATE_BACKEND_TEST(Document);

} // namespace
} // namespace qorx::xmlgen::legacy::test
