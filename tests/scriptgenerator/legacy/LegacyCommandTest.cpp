/*
 * Runs the qorx command end to end, chiefly generate-legacy-scripts, and judges it by exit code,
 * stdout, stderr and the files it leaves. A typical test writes the conversion codes and one or
 * more XML documents under a temporary xml folder, runs the command through runQorx, then reads
 * the .vbs scripts back from an out folder as Latin-1 text. The conversion codes must be in place
 * first, because the command loads them before any document. Many tests edit a shared fixture
 * document by text replacement, so their search strings depend on its exact spelling. Exit code 0
 * means success, 1 a failed document or load, and 2 a refused command line.
 */
#include "HostRun.h"
#include "LegacyFixtureDocuments.h"
#include "LegacyTestSupport.h"
#include "RepositoryFixture.h"
#include "TestRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace qorx::scriptgen::legacy::test;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

class GenerateLegacyScripts : public ::testing::Test
{
protected:
    // Lays out a small but complete input: the conversion codes, one table document and one
    // M-script document, each in the folder of its package and module. Tests that count scripts
    // rely on exactly these two documents being there.
    void SetUp() override
    {
        writeDocument(xml(QStringLiteral("xConversionCodes")), QString::fromLatin1(ConversionCodes));
        writeDocument(xml(QStringLiteral("tccom/xtccom0100")), QString::fromLatin1(TableDocument));
        writeDocument(xml(QStringLiteral("tdsls/xtdsls4000")), QString::fromLatin1(MScriptDocument));
    }
    QString xml(const QString& relative) const { return temp.file(QStringLiteral("xml/") + relative); }
    // With no name this gives the output folder itself, "out/". SetUp does not create it, so a
    // test can use its absence as proof that the command stopped before writing.
    QString out(const QString& name = {}) const { return temp.file(QStringLiteral("out/") + name); }
    // Extra options go after valid --xml and --out values, so a bad option in more is the one
    // fault on the line, and an option given last without a value really has nothing behind it.
    HostRun generate(const QStringList& more = {})
    {
        return runQorx(QStringList{"generate-legacy-scripts", "--xml", temp.file(QStringLiteral("xml")),
                                   "--out", out()} +
                       more);
    }

    qorx::test::TempDir temp;
};

TEST_F(GenerateLegacyScripts, WritesEveryDocumentsScriptAndPrintsTheLog)
{
    const HostRun r = generate();
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // The summary must close stdout, after the processing log. The scripts are named in it in a
    // fixed order, so a change of processing order breaks this line too.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Scripts generated: 2 (tccom010.vbs, tdsls400.vbs)\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Start Processing the Conversion Code XML file.")));
    EXPECT_TRUE(r.out.contains(QStringLiteral(" XML file complete.")));
    for (const char* name : {"tccom010.vbs", "tdsls400.vbs"}) {
        // The mask below keeps just the group and other read bits, and the result must be empty.
        // Mode 0640, for example, would leave ReadGroup set and fail.
        const QFile script(out(QString::fromLatin1(name)));
        EXPECT_TRUE(script.exists()) << name;
        // The scripts carry the sources' passwords.
        EXPECT_EQ(script.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                  QFileDevice::Permissions());
    }
}

TEST_F(GenerateLegacyScripts, ListedObjectsAndALogFile)
{
    // The object is given in capitals but must still select the document xtccom0100: an x, the
    // lower-case object name and a closing 0.
    const HostRun r = generate({"--objects", "TCCOM010", "--log", temp.file(QStringLiteral("run.log"))});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // Equality instead of endsWith: with --log the processing messages go to the file, and stdout
    // holds nothing but the summary.
    EXPECT_EQ(r.out, QStringLiteral("Scripts generated: 1 (tccom010.vbs)\n"));
    EXPECT_TRUE(readLatin1(temp.file(QStringLiteral("run.log")))
                    .contains(QStringLiteral("xtccom0100 XML file complete.")));
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("tdsls400.vbs"))));
}

TEST_F(GenerateLegacyScripts, AFailingDocumentKeepsItsOldScriptAndTheOthersGoOn)
{
    // The root element has a type but no content, which the command reports as error 212. It adds
    // a third document beside the two good ones from SetUp.
    writeDocument(xml(QStringLiteral("tcbad/xtcbad0100")), QStringLiteral("<TCBAD010 TYPE=\"M\"/>"));
    QDir().mkpath(out());
    QFile old(out(QStringLiteral("tcbad010.vbs")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old script");
    old.close();
    // The run must come after the old script is closed, so that its text is on disk when the
    // command decides whether to touch that file.
    const HostRun r = generate();
    // One failed document is enough for exit code 1, although the two good scripts are still
    // written and listed.
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Scripts generated: 2 (tccom010.vbs, tdsls400.vbs)")));
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("qorx generate-legacy-scripts: xtcbad0100: ERROR:212 - XML File ")))
        << r.err.toStdString();
    EXPECT_EQ(readLatin1(out(QStringLiteral("tcbad010.vbs"))), QStringLiteral("old script"));
}

TEST_F(GenerateLegacyScripts, AFieldListedTwiceInItsTableTakesItsFirstDefinition)
{
    QString document = QString::fromLatin1(TableDocument);
    const QString lastField = QStringLiteral("</C> \n");
    // QString::replace changes nothing when the text is not found, and the test would then run on
    // a document without the second field. This check makes such a mismatch visible.
    ASSERT_TRUE(document.contains(lastField));
    // The added A differs from the first in type and length: type L, length 4. That makes it
    // visible in the script which of the two definitions was used.
    document.replace(lastField, lastField + QStringLiteral(" <A DOMA = \"tcpono\" COMB = \"N\" CHLD = \"\"  TYPE = "
                                                           "\"L\" LENG = \"4\" BDEC = \"0\" ADEC  = \"0\"  >  </A> \n"));
    writeDocument(xml(QStringLiteral("tccom/xtccom0100")), document);
    // The hash code for the key fields is looked for under the SQLL1 driver, so the driver has to
    // be named here.
    const HostRun r = generate({"--objects", "tccom010", "--driver", "SQLL1"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString script = readLatin1(out(QStringLiteral("tccom010.vbs")));
    const qsizetype a = script.indexOf(QStringLiteral("' FOR FIELD *** A ****"));
    ASSERT_GE(a, 0) << script.toStdString();
    // Cuts out the part between the marker of field A and that of field B. If A began at 100 and B
    // at 180, this would take 80 characters. Hash calls of later fields thus cannot satisfy or
    // upset the checks below.
    const QString hash = script.mid(a, script.indexOf(QStringLiteral("' FOR FIELD *** B ****")) - a);
    EXPECT_TRUE(hash.contains(QStringLiteral("ObjHash.Get_Hash_String("))) << hash.toStdString();
    // The first definition shows as a string hash of length 10; the second would give a
    // Get_Hash_Long call instead.
    EXPECT_TRUE(hash.contains(QStringLiteral(",10)"))) << hash.toStdString();
    EXPECT_FALSE(hash.contains(QStringLiteral("Get_Hash_Long"))) << hash.toStdString();
}

// A document with a letter beyond ASCII is read as single-byte text like any other: its script
// is the script of the same document with a plain letter there, but for that letter.
struct LetterCase
{
    // Becomes the last part of the test's name, where GoogleTest accepts letters, digits and
    // underscores but no blanks or dashes.
    const char* name;
    const char* original; // a text of the table document
    const char* plain;    // it, with a plain token
    const char* beyond;   // it, with a token of Latin-1 letters in the place of the plain one
    const char* plainToken;
    const char* beyondToken;
};

// Adds the parameter through WithParamInterface instead of TestWithParam, because
// GenerateLegacyScripts already derives from ::testing::Test and a second Test base would make the
// fixture ambiguous.
class LettersBeyondAscii : public GenerateLegacyScripts, public ::testing::WithParamInterface<LetterCase>
{
};

TEST_P(LettersBeyondAscii, ReachTheScriptAsThePlainLetterDoes)
{
    const LetterCase& c = GetParam();
    // Starts from a fresh copy of the table document on each call but writes to the same document
    // and script names, so the second run replaces the first script. The text is therefore
    // returned by value before the next call. The checks inside are EXPECT, since ASSERT expands
    // to a bare return and does not compile in a lambda that returns a string.
    auto scriptOf = [&](const char* replacement) {
        QString document = QString::fromLatin1(TableDocument);
        EXPECT_TRUE(document.contains(QLatin1String(c.original))) << c.original;
        document.replace(QLatin1String(c.original), QString::fromLatin1(replacement));
        writeDocument(xml(QStringLiteral("tccom/xtccom0100")), document);
        const HostRun r = generate({"--objects", "tccom010", "--driver", "SQLL1"});
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        return readLatin1(out(QStringLiteral("tccom010.vbs")));
    };
    const QString plain = scriptOf(c.plain);
    // Without this check, a plain token missing from the script would leave nothing to replace,
    // and the comparison below would lose its meaning.
    ASSERT_TRUE(plain.contains(QLatin1String(c.plainToken))) << plain.toStdString();
    const QString beyond = scriptOf(c.beyond);
    // The expected script is derived from the plain one: for the first case, LEGQZDSN is exchanged
    // for the same name with two Latin-1 letters in place of QZ. The copy is needed because
    // replace works in place. Any other difference between the two scripts fails the test.
    EXPECT_EQ(beyond, QString(plain).replace(QLatin1String(c.plainToken), QString::fromLatin1(c.beyondToken)));
}

// Each case puts the token where a different part of the script picks it up. The string literals
// are split after \xfc because a hex escape takes in every hex digit that follows, and the D of
// DSN is one.
INSTANTIATE_TEST_SUITE_P(
    Places, LettersBeyondAscii,
    ::testing::Values(
        LetterCase{"InTheSourcesConnection", "<DSN>LEGDSN</DSN>", "<DSN>LEGQZDSN</DSN>", "<DSN>LEG\xc9\xfc" "DSN</DSN>",
                   "LEGQZDSN", "LEG\xc9\xfc" "DSN"},
        LetterCase{"InAFieldsValue", "<C TYPE = \"0\">001</C>", "<C TYPE = \"0\">\"QZ\"</C>",
                   "<C TYPE = \"0\">\"\xe9\xff\"</C>", "\"QZ\"", "\"\xe9\xff\""},
        LetterCase{"InDeclaredVariables", "<VAR> </VAR>", "<VAR> Dim QZ </VAR>", "<VAR> Dim \xe9\xe8 </VAR>",
                   "Dim QZ", "Dim \xe9\xe8"}),
    [](const ::testing::TestParamInfo<LetterCase>& info) { return std::string(info.param.name); });

TEST_F(GenerateLegacyScripts, ConversionCodesThatCannotBeLoadedStopBeforeAnyDocument)
{
    // Both documents stay in place, so the failure can come from the absent conversion codes
    // alone.
    QFile::remove(xml(QStringLiteral("xConversionCodes")));
    const HostRun r = generate();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Error in BuildConversionCode : 53 - File not found")))
        << r.err.toStdString();
    // The missing folder shows that the load failed before any output was prepared, not merely
    // that no script was completed.
    EXPECT_FALSE(QDir(out()).exists());
}

TEST_F(GenerateLegacyScripts, BadCommandLinesAreRefusedBeforeAnythingIsRead)
{
    struct Case
    {
        // Appended by generate() to an otherwise valid command line.
        QStringList args;
        const char* error;
    };
    // The limits are tested from just outside: 32768 is one above the highest commit rate, -1 one
    // below the lowest, and 9 one above the highest driver number. Text in place of a number gets
    // the same message as a number out of range, with the offending value repeated at its end.
    const Case cases[] = {
        {{"--driver", "9"}, "--driver takes a driver name or a number from 0 to 8, not 9"},
        {{"--driver", "Oracle"}, "--driver takes a driver name or a number from 0 to 8, not Oracle"},
        {{"--commit-rate", "32768"}, "--commit-rate takes a number from 0 to 32767, not 32768"},
        {{"--commit-rate", "-1"}, "--commit-rate takes a number from 0 to 32767, not -1"},
        {{"--commit-rate", "ten"}, "--commit-rate takes a number from 0 to 32767, not ten"},
        {{"--separator", ""}, "--separator must be a text without double quotes or line breaks"},
        {{"--separator", "a\"b"}, "--separator must be a text without double quotes or line breaks"},
        {{"--separator", "a\rb"}, "--separator must be a text without double quotes or line breaks"},
        {{"--separator", "a\nb"}, "--separator must be a text without double quotes or line breaks"},
        {{"--log"}, "--log needs a value"},
        {{"--what"}, "unknown option --what"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const HostRun r = generate(c.args);
        EXPECT_EQ(r.rc, 2);
        // The whole of stderr is compared, so a second message or a usage text after the error
        // would fail here.
        EXPECT_EQ(r.err.toStdString(), std::string("qorx generate-legacy-scripts: ") + c.error + "\n");
        EXPECT_FALSE(QDir(out()).exists());
    }
    // A log that names a database would write over it.
    const QString repo = temp.file(QStringLiteral("qorx.db"));
    ASSERT_EQ(runQorx({"init", "--repo", repo}).rc, 0);
    // Taken after init has filled the repository and before the command sees it as a log file. An
    // unchanged size afterwards shows that it was neither emptied nor appended to.
    const qint64 size = QFileInfo(repo).size();
    EXPECT_EQ(generate({"--log", repo}).rc, 2);
    EXPECT_EQ(QFileInfo(repo).size(), size);
    EXPECT_FALSE(QDir(out()).exists());
    // Calls runQorx directly because generate() would supply --out, the very option that has to be
    // absent.
    const HostRun noOut = runQorx({"generate-legacy-scripts", "--xml", temp.file(QStringLiteral("xml"))});
    EXPECT_EQ(noOut.rc, 2);
    EXPECT_EQ(runQorx({"generate-legacy-scripts", "--help"}).rc, 0);
}

TEST(LegacyScriptComponentsThroughInvoke, ParseQueryAndModifyWhere)
{
    // The method gives its result through a property, so --print names SelectWHEREPart to have it
    // shown after the call. From this query the part must contain "a = 1", the condition between
    // where and selectdo.
    const HostRun parse =
        runQorx({"invoke", "Qorx20ScriptGenerator.ClsParseQuery", "ParseQuery",
                 "select a from t where a = 1 selectdo x endselect", "--print", "SelectWHEREPart"});
    EXPECT_EQ(parse.rc, 0) << parse.err.toStdString();
    EXPECT_TRUE(parse.out.contains(QStringLiteral("a = 1"))) << parse.out.toStdString();
    // The variable in the condition must become a quoted SQL literal built by the script, with
    // each single quote in the value doubled. A value O'Neil would then reach the query as
    // 'O''Neil' and not end the literal early.
    const HostRun where =
        runQorx({"invoke", "Qorx20ScriptGenerator.QorxLegScriptGen", "ModifyWhere", "code = varstrCode"});
    EXPECT_EQ(where.rc, 0) << where.err.toStdString();
    EXPECT_TRUE(where.out.contains(QStringLiteral(" code ='\" & replace(varstrCode,\"'\",\"''\") & \"'")))
        << where.out.toStdString();
}

// The documents the legacy XML generator writes from the repository fixture's legacy profile,
// its objects given dumps to run: the price list dumps the item twice (its rules have dumps 1
// and 2), the M-script dumps the order from the customers and the line from the order file.
class FromTheGenerator : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone. Without
        // this check the fixture would go on to use a connection that may not have been opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        namespace fx = qorx::test::fixture;
        // The order matters: the legacy profile is added to the basic fixture, and the updates
        // below change rows of that profile, number 4. An update that finds no row would change
        // nothing.
        fx::buildRepositoryFixture(connection());
        fx::addLegacyProfile(connection());
        const QString crlf = QStringLiteral("\r\n");
        // The rule text is passed as a bound value, its lines joined by CR LF, so the dollar sign
        // and the line breaks need no quoting in the SQL. Each dump instruction stands on a line
        // of its own.
        connection().exec(
            QStringLiteral("update zqmap130 set qury = ? where mprf = 4 and tflno = '001' and icod = 'D'"),
            {QStringLiteral("nPrice = prices.PRICE$") + crlf + QStringLiteral("dump 1") + crlf +
             QStringLiteral("dump 2")});
        connection().exec(
            QStringLiteral("update zqmap130 set qury = ? where mprf = 4 and tflno = '400' and sflno = "
                           "'CUSTOMER' and icod = 'D'"),
            {QStringLiteral("sName = FmtName(CUSTOMER.NAME)") + crlf + QStringLiteral("dump 1")});
        fx::insertRow(connection(), QStringLiteral("zqmap130"),
                      {4, fx::Version, fx::Release, fx::LegacyConversionCustomer, "td", "sls", "400", "zq",
                       "fil", "orders.txt", "D", QStringLiteral("dump 2")});
        // Gives the mappings of table 401 the dump number 2, matching the "dump 2" of the
        // orders.txt rule inserted above. The customer rule keeps dump 1, so the two tables of the
        // script are filled from different sources.
        connection().exec(QStringLiteral("update zqmap140 set dnum = 2 where mprf = 4 and tflno = '401'"));
    }
    qorx::test::TempDir temp;
};

TEST_P(FromTheGenerator, EveryDocumentBecomesAScript)
{
    const QString xmlDir = temp.file(QStringLiteral("xml"));
    const QString outDir = temp.file(QStringLiteral("scripts"));
    QDir().mkpath(xmlDir);
    // The range is a lower bound, a / a / 000, followed by an upper bound, z / zzz / 999, and
    // takes in both objects of the profile. The folder must also receive the conversion codes from
    // this command, as nothing else here supplies them to the next one.
    const HostRun xml = runQorx({"generate-legacy-xml", "--repo", repoString(), "--profile", "4", "--range",
                                 "a", "a", "000", "z", "zzz", "999", "--split", "--out", xmlDir});
    ASSERT_EQ(xml.rc, 0) << xml.err.toStdString();
    const HostRun r = runQorx({"generate-legacy-scripts", "--xml", xmlDir, "--out", outDir});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Scripts generated: 2 (tcibd001.vbs, tdsls400.vbs)\n")));

    const QString items = readLatin1(QDir(outDir).filePath(QStringLiteral("tcibd001.vbs")));
    // The flat file through the text driver over the range of the split, whose condition names
    // the file's own columns; its subs keep their "|" literal.
    EXPECT_TRUE(items.contains(
        QStringLiteral("ObjCn_prices_csv.open \"Driver={Microsoft Text Driver (*.txt; *.csv)};\"")));
    // The quotes are those of the VBScript source: the script builds the condition at run time,
    // doubling single quotes in the range value before it is put between quotes.
    EXPECT_TRUE(items.contains(
        QStringLiteral("prices_ITEM >'\" & replace(varstr_from_prices_csv_ITEM,\"'\",\"''\") & \"'")))
        << items.toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("arrFromTo = split(strtmp,\"|\")")));
    // Both dumps, the second one with the conversion code's Select Case.
    EXPECT_EQ(items.count(QStringLiteral("Objtcibd001Tarvo.AddRecord(Str_Record_Value, Asc(\"|\"))")), 2);
    // The conversion code shows up as a branch on the source column, one of whose results is the
    // literal "2" for the item field.
    EXPECT_TRUE(items.contains(QStringLiteral("Select Case prices_ITEM")));
    EXPECT_TRUE(items.contains(QStringLiteral("var_tcibd001_kitm = \"2\"")));

    const QString orders = readLatin1(QDir(outDir).filePath(QStringLiteral("tdsls400.vbs")));
    // The first line names both target tables, because the M-script fills tdsls400 and tdsls401
    // from a single script. That is why three tables give two files.
    EXPECT_TRUE(orders.startsWith(QStringLiteral("'TargetTables:tdsls400,tdsls401\r\n")));
    EXPECT_TRUE(
        orders.contains(QStringLiteral("ObjCn_CUSTOMER.Open \"LEGDSN\" , \"leguser\" , \"legpass\"")));
    EXPECT_TRUE(orders.contains(QStringLiteral("Objtdsls400Tarvo.AddRecord(")));
    EXPECT_TRUE(orders.contains(QStringLiteral("Objtdsls401Tarvo.AddRecord(")));
    // The order file skips its line of column names; the price list has no skip count.
    EXPECT_TRUE(orders.contains(QStringLiteral("For IntRecCount = 1 to 1\r\n")));
    // With no skip count the loop must be absent altogether, not written with an upper bound of 0.
    EXPECT_FALSE(items.contains(QStringLiteral("For IntRecCount")));
}

// Every script of the fixture's legacy profile, under every target driver, is accepted by the
// script runner.
TEST_P(FromTheGenerator, EveryScriptUnderEveryDriverPassesTheRunnersCheck)
{
    const QString xmlDir = temp.file(QStringLiteral("xml"));
    QDir().mkpath(xmlDir);
    const HostRun xml = runQorx({"generate-legacy-xml", "--repo", repoString(), "--profile", "4", "--range",
                                 "a", "a", "000", "z", "zzz", "999", "--split", "--out", xmlDir});
    ASSERT_EQ(xml.rc, 0) << xml.err.toStdString();
    // Runs through each number that --driver accepts, 0 to 8. A driver added to the command needs
    // this bound raised to be covered.
    for (int driver = 0; driver <= 8; ++driver) {
        // A folder for each driver keeps a script left by an earlier round from being checked in
        // place of one that this round failed to write.
        const QString outDir = temp.file(QStringLiteral("scripts-%1").arg(driver));
        const HostRun r = runQorx({"generate-legacy-scripts", "--xml", xmlDir, "--out", outDir, "--driver",
                                   QString::number(driver)});
        ASSERT_EQ(r.rc, 0) << driver << r.err.toStdString() << r.out.toStdString();
        for (const char* name : {"tcibd001.vbs", "tdsls400.vbs"}) {
            // A failed check is reported with EXPECT, so the remaining scripts and drivers are
            // still tried, whereas a failed generation above ends the test.
            const HostRun check = runQorx({"run-script", QDir(outDir).filePath(QString::fromLatin1(name)),
                                           "--check", "--target", temp.file(QStringLiteral("unused.db"))});
            EXPECT_EQ(check.rc, 0) << "driver " << driver << " " << name << check.err.toStdString();
        }
    }
}

// Supplies the parameters for the TEST_P cases of the class. It stands inside the unnamed
// namespace because the class does.
QORX_INSTANTIATE_REPOSITORY_TEST(FromTheGenerator);

} // namespace

// A document's well-formedness through the command: a plainly well-formed document is taken on
// a quick look, anything else by the strict check, and both must judge as a conforming reader.
struct Formedness
{
    const char* name;
    const char* document; // single-byte text, enciphered as the generator writes it
    // True expects exit code 0 and a script; false expects exit code 1, error 211 and no script.
    bool accepted;
};

class DocumentWellFormedness : public ::testing::TestWithParam<Formedness>
{
protected:
    qorx::test::TempDir temp;
};

// Every case is stored under the same document name, so the outcome depends on the XML text alone.
// Rejection is checked three ways: the exit code, the exact message and the absence of the script.
TEST_P(DocumentWellFormedness, IsJudgedAsAConformingReaderJudgesIt)
{
    const Formedness& c = GetParam();
    const QString xml = temp.file(QStringLiteral("xml"));
    const QString out = temp.file(QStringLiteral("out"));
    writeDocument(xml + QStringLiteral("/xConversionCodes"), QString::fromLatin1(ConversionCodes));
    // fromLatin1 turns each byte into the character of the same number, so \x85 in a case becomes
    // U+0085 and \xE9 becomes U+00E9.
    writeDocument(xml + QStringLiteral("/tcedg/xtcedg0100"), QString::fromLatin1(c.document));
    const HostRun r = runQorx({"generate-legacy-scripts", "--xml", xml, "--out", out});
    if (c.accepted) {
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.endsWith(QStringLiteral("Scripts generated: 1 (tcedg010.vbs)\n"))) << r.out.toStdString();
        EXPECT_TRUE(QFile::exists(out + QStringLiteral("/tcedg010.vbs")));
    } else {
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.err, QStringLiteral("qorx generate-legacy-scripts: xtcedg0100: ERROR:211 - "
                                        "Application-defined or object-defined error\n"));
        EXPECT_FALSE(QFile::exists(out + QStringLiteral("/tcedg010.vbs")));
    }
}

// Many cases come in pairs that differ in one point, such as a declared and an undeclared prefix,
// or one and two hyphens inside a comment. The character \x85 is allowed in XML 1.0 text while
// \x01 is not. The letter z follows both because it is no hex digit and so ends the escape. A new
// case should differ from an accepted one in a single respect, or its rejection says little about
// the rule it is named after.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentWellFormedness,
    ::testing::Values(
        Formedness{"Plain", "<TCEDG010 TYPE = \"N\">\n <A B='1' C = \"x&amp;y&lt;&gt;&quot;&apos;\">t > u</A >\n</TCEDG010>",
                   true},
        Formedness{"EmptyRoot", "<TCEDG010 TYPE=\"N\"/>", true},
        Formedness{"Declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<TCEDG010 TYPE=\"N\"/>", true},
        Formedness{"Comment", "<TCEDG010 TYPE=\"N\"><!-- a - b --></TCEDG010>", true},
        Formedness{"DoubleHyphenInComment", "<TCEDG010 TYPE=\"N\"><!-- a -- b --></TCEDG010>", false},
        Formedness{"CommentAfterRoot", "<TCEDG010 TYPE=\"N\"/>\n<!-- end -->\n", true},
        Formedness{"Instruction", "<TCEDG010 TYPE=\"N\"><?run now?></TCEDG010>", true},
        Formedness{"CharacterData", "<TCEDG010 TYPE=\"N\"><![CDATA[a < b & c]]></TCEDG010>", true},
        Formedness{"CharacterReference", "<TCEDG010 TYPE=\"N\">&#65;&#x42;</TCEDG010>", true},
        Formedness{"LatinLetters", "<TCEDG010 TYPE=\"N\" D=\"\xE9\xFF\">\xC4\xD6\xDC</TCEDG010>", true},
        Formedness{"C1Control", "<TCEDG010 TYPE=\"N\">a\x85z</TCEDG010>", true},
        Formedness{"DeclaredEntity",
                   "<!DOCTYPE TCEDG010 [<!ENTITY e \"x\">]><TCEDG010 TYPE=\"N\">&e;</TCEDG010>", true},
        Formedness{"UndeclaredNamespacePrefix", "<TCEDG010 TYPE=\"N\"><a:b>t</a:b></TCEDG010>", false},
        Formedness{"DeclaredNamespacePrefix", "<TCEDG010 TYPE=\"N\" xmlns:a=\"urn:a\"><a:b>t</a:b></TCEDG010>", true},
        Formedness{"NameStartingWithXml", "<TCEDG010 TYPE=\"N\"><xmlish/></TCEDG010>", true},
        Formedness{"MismatchedEndTag", "<TCEDG010 TYPE=\"N\"><A></B></TCEDG010>", false},
        Formedness{"EndTagOfAnotherCase", "<TCEDG010 TYPE=\"N\"><A></a></TCEDG010>", false},
        Formedness{"Unclosed", "<TCEDG010 TYPE=\"N\"><A></TCEDG010>", false},
        Formedness{"RootUnclosed", "<TCEDG010 TYPE=\"N\"><A/>", false},
        Formedness{"DuplicateAttribute", "<TCEDG010 TYPE=\"N\" TYPE=\"M\"/>", false},
        Formedness{"AttributesNotApart", "<TCEDG010 TYPE=\"N\"A=\"1\"/>", false},
        Formedness{"UnquotedAttribute", "<TCEDG010 TYPE=N/>", false},
        Formedness{"LessThanInAttribute", "<TCEDG010 TYPE=\"<\"/>", false},
        Formedness{"UndeclaredEntity", "<TCEDG010 TYPE=\"N\">&nbsp;</TCEDG010>", false},
        Formedness{"BareAmpersand", "<TCEDG010 TYPE=\"N\">a & b</TCEDG010>", false},
        Formedness{"BareAmpersandInAttribute", "<TCEDG010 TYPE=\"a&b\"/>", false},
        Formedness{"TwoRoots", "<TCEDG010 TYPE=\"N\"/><TCEDG011/>", false},
        Formedness{"TextAfterRoot", "<TCEDG010 TYPE=\"N\"/>tail", false},
        Formedness{"TextBeforeRoot", "head<TCEDG010 TYPE=\"N\"/>", false},
        Formedness{"ControlCharacter", "<TCEDG010 TYPE=\"N\">a\x01z</TCEDG010>", false},
        Formedness{"CharacterDataEndInText", "<TCEDG010 TYPE=\"N\">a ]]> b</TCEDG010>", false},
        Formedness{"NameStartingWithDigit", "<TCEDG010 TYPE=\"N\"><1A/></TCEDG010>", false},
        Formedness{"BlankAfterLessThan", "<TCEDG010 TYPE=\"N\">< A/></TCEDG010>", false}),
    [](const ::testing::TestParamInfo<Formedness>& info) { return std::string(info.param.name); });

// A dump element NAME-i stands for the array element name(i); any other name is the field itself.
struct DumpElement
{
    const char* name;
    // Replaces the element C in the dump part of the table document, as both start and end tag.
    const char* element;
    const char* column; // as the record names it
};

class DumpElementNames : public ::testing::TestWithParam<DumpElement>
{
protected:
    qorx::test::TempDir temp;
};

TEST_P(DumpElementNames, NameTheirColumnInTheRecord)
{
    const DumpElement& c = GetParam();
    const QString xml = temp.file(QStringLiteral("xml"));
    const QString out = temp.file(QStringLiteral("out"));
    QString document = QString::fromLatin1(TableDocument);
    const QString c001 = QStringLiteral("<C TYPE = \"0\">001</C>");
    ASSERT_TRUE(document.contains(c001));
    // Both %1 markers are filled by the one arg call, so the start and end tags stay equal. For
    // C-3 the result is <C-3 TYPE = "0">001</C-3>.
    document.replace(c001, QStringLiteral("<%1 TYPE = \"0\">001</%1>").arg(QString::fromLatin1(c.element)));
    writeDocument(xml + QStringLiteral("/xConversionCodes"), QString::fromLatin1(ConversionCodes));
    writeDocument(xml + QStringLiteral("/tccom/xtccom0100"), document);
    const HostRun r = runQorx({"generate-legacy-scripts", "--xml", xml, "--out", out});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString script = readLatin1(out + QStringLiteral("/tccom010.vbs"));
    // No --driver is given here, and the value 001 stands bare in the call. Under SQLL1 the same
    // field is wrapped in an enumeration conversion, so this expected text holds for the default
    // driver.
    EXPECT_TRUE(script.contains(QStringLiteral("RecordColumnValue(001, \"|\", \"tccom010.%1\")")
                                    .arg(QString::fromLatin1(c.column))))
        << script.toStdString();
}

// The split is made at the last dash, and only when digits alone follow it: C-1-2 gives c-1(2),
// but C-1B stays c-1b. The index is copied as text, so 03 keeps its zero. The name is put into
// lower case in either form.
INSTANTIATE_TEST_SUITE_P(
    Cases, DumpElementNames,
    ::testing::Values(DumpElement{"Plain", "C", "c"}, DumpElement{"ArrayElement", "C-3", "c(3)"},
                      DumpElement{"LeadingZeros", "C-03", "c(03)"},
                      DumpElement{"LastDashDecides", "C-1-2", "c-1(2)"},
                      DumpElement{"DoubleDash", "C--4", "c-(4)"},
                      DumpElement{"LettersAfterTheDash", "C-B", "c-b"},
                      DumpElement{"DigitsThenLetters", "C-1B", "c-1b"},
                      DumpElement{"NothingAfterTheDash", "C-", "c-"}),
    [](const ::testing::TestParamInfo<DumpElement>& info) { return std::string(info.param.name); });

// A dump element names its target field in any letter case, plain or accented.
struct FieldCase
{
    const char* name;
    const char* targetField; // as TFLD and the index list it
    const char* dumpElement;
};

class DumpFieldLetterCase : public ::testing::TestWithParam<FieldCase>
{
protected:
    qorx::test::TempDir temp;
};

TEST_P(DumpFieldLetterCase, FindsItsTargetFieldAndItsKeyUnderAnL1Driver)
{
    const FieldCase& c = GetParam();
    const QString field = QString::fromLatin1(c.targetField);
    const QString element = QString::fromLatin1(c.dumpElement);
    const QString xml = temp.file(QStringLiteral("xml"));
    const QString out = temp.file(QStringLiteral("out"));
    QString document = QString::fromLatin1(TableDocument);
    // The order of the replacements matters. The dump element goes first, while its end tag is
    // still </C>; the third pair changes each </C> left in the document, and after that the first
    // search text could no longer be found. The other pairs rename the field's start tag, its end
    // tag and its entry in the index list, so that definition and key still agree.
    for (const auto& [from, to] :
         {std::pair{QStringLiteral("<C TYPE = \"0\">001</C>"),
                    QStringLiteral("<%1 TYPE = \"0\">001</%1>").arg(element)},
          std::pair{QStringLiteral("<C DOMA"), QStringLiteral("<") + field + QStringLiteral(" DOMA")},
          std::pair{QStringLiteral("</C>"), QStringLiteral("</") + field + QStringLiteral(">")},
          std::pair{QStringLiteral("PART = \"C\""), QStringLiteral("PART = \"") + field + QStringLiteral("\"")}}) {
        ASSERT_TRUE(document.contains(from)) << from.toStdString();
        document.replace(from, to);
    }
    writeDocument(xml + QStringLiteral("/xConversionCodes"), QString::fromLatin1(ConversionCodes));
    writeDocument(xml + QStringLiteral("/tccom/xtccom0100"), document);
    const HostRun r = runQorx({"generate-legacy-scripts", "--xml", xml, "--out", out, "--driver", "SQLL1"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString script = readLatin1(out + QStringLiteral("/tccom010.vbs"));
    // The field's enumeration type reaches the record, and its key hash the line.
    EXPECT_TRUE(script.contains(QStringLiteral("RecordColumnValue(ObjCnv.to_Enum_MsSql(001), \"|\", \"tccom010.%1\")")
                                    .arg(element.toLower())))
        << script.toStdString();
    // The hash marker carries the name as the dump spells it, while the record uses lower case:
    // c_X1 appears here unchanged and as c_x1 in the record.
    EXPECT_TRUE(script.contains(QStringLiteral("' FOR FIELD *** %1 ****").arg(element))) << script.toStdString();
}

// The accented pairs are capital and small forms of the same Latin-1 letters, C4 with E4 and D6
// with F6, so a comparison that folds just A to Z would miss them.
INSTANTIATE_TEST_SUITE_P(
    Cases, DumpFieldLetterCase,
    ::testing::Values(FieldCase{"SameCase", "C", "C"}, FieldCase{"LowerCase", "C", "c"},
                      FieldCase{"MixedCaseWithDigitsAndUnderscore", "C_X1", "c_X1"},
                      FieldCase{"AccentedLetters", "C\xC4\xD6", "c\xE4\xF6"},
                      FieldCase{"AccentedCapitalsInTheDump", "C\xC4", "C\xC4"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// What stands where the command reads a document or writes a script and its copy: a script is
// written whole under its name (no temporary file left beside it), it and its copy are the same
// bytes and readable by their owner alone, and what may not be read or replaced is refused with
// its name and kept as it was.
struct StandingCase
{
    const char* name;
    const char* objects;                             // --objects
    // Called after the good documents are written and before the command runs, so a case can add
    // to that state or alter it.
    std::function<void(const qorx::test::TempDir&)> arrange;
    int rc;
    const char* error;                               // part of stderr; empty: none
    // Empty means no old text is compared; the checks then depend on the exit code.
    const char* kept;                                // the old text of out/tccom010.vbs that must stay
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StandingCase. It prints the case name in place of the raw bytes of the struct, which holds a
// std::function.
inline void PrintTo(const StandingCase& c, std::ostream* os)
{
    *os << c.name;
}

class WhatStandsAtADocumentOrItsScript : public ::testing::TestWithParam<StandingCase>
{
protected:
    qorx::test::TempDir temp;
};

namespace {

const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The permissions are set last, since a file without write permission for its owner could not
// normally be opened for writing above. A failed ASSERT leaves just this helper and marks the test
// as failed; the calling test goes on.
void oldScript(const qorx::test::TempDir& temp, QFileDevice::Permissions permissions)
{
    QDir().mkpath(temp.file(QStringLiteral("out")));
    QFile old(temp.file(QStringLiteral("out/tccom010.vbs")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old script");
    old.close();
    ASSERT_TRUE(old.setPermissions(permissions));
}

// Hidden and system entries are included so that a leftover temporary file with a leading dot, or
// a dangling link, is seen too. A folder that does not exist gives an empty list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

TEST_P(WhatStandsAtADocumentOrItsScript, IsReadWrittenWholeOrRefusedAndKept)
{
    const StandingCase& c = GetParam();
    const QString xml = temp.file(QStringLiteral("xml"));
    const QString out = temp.file(QStringLiteral("out"));
    writeDocument(xml + QStringLiteral("/xConversionCodes"), QString::fromLatin1(ConversionCodes));
    writeDocument(xml + QStringLiteral("/tccom/xtccom0100"), QString::fromLatin1(TableDocument));
    c.arrange(temp);
    const HostRun r = runQorx({"generate-legacy-scripts", "--xml", xml, "--out", out, "--objects",
                               QString::fromLatin1(c.objects), "--driver", "SQLL1"});
    EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
    // Tests the first character, so an empty string means that no error is expected, and stderr
    // must then be empty as well.
    if (*c.error)
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.error))) << r.err.toStdString();
    else
        EXPECT_EQ(r.err, QString()) << r.err.toStdString();
    const QString script = out + QStringLiteral("/tccom010.vbs");
    // Read after arrange has run, because one case points QORX_TEMP at a folder of its own. The
    // copies of the scripts are looked for there.
    const QString copies = qEnvironmentVariable("QORX_TEMP");
    // Three outcomes: old text that must have survived, a successful run whose script and copy are
    // compared, or a failure without old text, for which the exit code, the message and the
    // leftovers are the whole check.
    if (*c.kept) {
        EXPECT_EQ(readLatin1(script), QString::fromLatin1(c.kept));
    } else if (r.rc == 0) {
        const QString text = readLatin1(script);
        EXPECT_TRUE(text.startsWith(QStringLiteral("'TargetTables:tccom010\r\n"))) << text.toStdString();
        EXPECT_EQ(readLatin1(copies + QStringLiteral("/tccom010.vbs")), text);
        // Qt reports the current user's rights in separate User bits beside the Owner bits. They
        // are masked out, and what remains must equal OwnerOnly exactly, so an extra group, other
        // or execute bit fails.
        for (const QString& file : {script, copies + QStringLiteral("/tccom010.vbs")})
            EXPECT_EQ(QFileInfo(file).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), OwnerOnly)
                << file.toStdString();
    }
    // Nothing but the scripts themselves is left where they are written.
    for (const QString& folder : {out, copies})
        for (const QString& entry : entries(folder))
            EXPECT_TRUE(entry.endsWith(QStringLiteral(".vbs"))) << (folder + QLatin1Char('/') + entry).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhatStandsAtADocumentOrItsScript,
    ::testing::Values(
        StandingCase{"ANewScriptAndItsCopy", "tccom010", [](const qorx::test::TempDir&) {}, 0, "", ""},
        StandingCase{"APrivateScriptReplaced", "tccom010",
                     [](const qorx::test::TempDir& t) { oldScript(t, OwnerOnly); }, 0, "", ""},
        // A script others could read becomes private when it is replaced: it carries passwords.
        StandingCase{"AReadableScriptReplacedBecomesPrivate", "tccom010",
                     [](const qorx::test::TempDir& t) {
                         oldScript(t, OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
                     },
                     0, "", ""},
        StandingCase{"AReadOnlyScriptIsKept", "tccom010",
                     [](const qorx::test::TempDir& t) { oldScript(t, QFileDevice::ReadOwner); }, 1,
                     "xtccom0100: ", "old script"},
        StandingCase{"AFolderAtTheScriptsName", "tccom010",
                     [](const qorx::test::TempDir& t) {
                         // The inner folder keeps the one at the script's name from being empty,
                         // so a plain removal of an empty folder could not clear the way for the
                         // script.
                         ASSERT_TRUE(QDir().mkpath(t.file(QStringLiteral("out/tccom010.vbs/inner"))));
                     },
                     1, "xtccom0100: ", ""},
        StandingCase{"AMissingCopyFolderIsMade", "tccom010",
                     [](const qorx::test::TempDir& t) {
                         // None of the three nested folders exists yet, so the command has to make
                         // the whole path. The variable holds bytes, hence encodeName.
                         qputenv("QORX_TEMP", QFile::encodeName(t.file(QStringLiteral("copies/of/scripts"))));
                     },
                     0, "", ""},
        StandingCase{"ADocumentThatIsAFifo", "tcfif010",
                     [](const qorx::test::TempDir& t) {
                         ASSERT_TRUE(QDir().mkpath(t.file(QStringLiteral("xml/tcfif"))));
                         // Opening a FIFO for reading normally waits until a writer appears. No
                         // writer comes here, so the command has to recognise the kind of file
                         // without such an open or the test would hang.
                         ASSERT_EQ(::mkfifo(QFile::encodeName(t.file(QStringLiteral("xml/tcfif/xtcfif0100")))
                                                .constData(),
                                            0600),
                                   0);
                     },
                     1, "xtcfif0100 is a FIFO, not a regular file", ""},
        StandingCase{"ADocumentThatIsAFolder", "tcdir010",
                     [](const qorx::test::TempDir& t) {
                         ASSERT_TRUE(QDir().mkpath(t.file(QStringLiteral("xml/tcdir/xtcdir0100"))));
                     },
                     1, "xtcdir0100 is a folder, not a regular file", ""},
        StandingCase{"AListedDocumentThatIsMissing", "tcnon010", [](const qorx::test::TempDir&) {}, 1,
                     "xtcnon0100: ERROR:53", ""},
        StandingCase{"ADocumentReachedThroughALink", "tclnk010",
                     [](const qorx::test::TempDir& t) {
                         const QString document = t.file(QStringLiteral("elsewhere/xtclnk0100"));
                         writeDocument(document, QString::fromLatin1(TableDocument));
                         ASSERT_TRUE(QDir().mkpath(t.file(QStringLiteral("xml/tclnk"))));
                         // The link is named for tclnk010 but leads to the table document of
                         // tccom010. The script is still expected as tccom010.vbs, so its name
                         // comes from what the document contains and not from the file name. A
                         // link to a regular file is accepted, unlike the FIFO and the folder.
                         ASSERT_TRUE(QFile::link(document, t.file(QStringLiteral("xml/tclnk/xtclnk0100"))));
                     },
                     0, "", ""}),
    [](const ::testing::TestParamInfo<StandingCase>& info) { return std::string(info.param.name); });
