/*
 * Runs the qorx command line the way a user would and judges it by exit code, standard output,
 * standard error and the files left on disk. The LegacyCommands tests are parameterised and start
 * from a repository that SetUp fills; several then change rows through connection(), and the
 * command meets that change when it opens the same repository by repoString(). Generated documents
 * are enciphered, so their text is deciphered with FileCipher before it is compared. The
 * LegacyFileCommand tests need no repository and work on files in a temporary folder of their own.
 */
#include "FileCipher.h"
#include "HostRun.h"
#include "RepositoryFixture.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

// A file that cannot be opened gives the text "(missing)" instead of empty bytes, so a failed
// comparison shows at once that the file was absent and not merely empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The fatal assertion leaves only this helper, not the calling test, and needs the void return
// type. The file closes when f goes out of scope, so the bytes are on disk before a command is run
// on them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The repository fixture with its legacy conversion profile (4).
class LegacyCommands : public RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function. Without
        // this check the lines below would go on to use a connection that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        fx::buildRepositoryFixture(connection());
        fx::addLegacyProfile(connection());
        out = temp.file(QStringLiteral("out"));
        // The command refuses an --out folder that does not exist, so the folder has to be made
        // before a test runs it.
        QDir().mkpath(out);
    }
    // Puts the arguments of a test behind a fixed profile 4 and output folder, so a test passes
    // just its selection and extra options. A test that needs another profile, another folder or
    // no --out calls runQorx itself.
    HostRun generate(const QStringList& more)
    {
        return runQorx(
            QStringList{"generate-legacy-xml", "--repo", repoString(), "--profile", "4", "--out", out} +
            more);
    }
    QString file(const QString& relative) const { return QDir(out).filePath(relative); }
    // Latin-1 turns each deciphered byte into one character, so the conversion cannot fail or
    // merge bytes, and the text can be compared with plain literals.
    QString document(const QString& relative) const
    {
        return QString::fromLatin1(FileCipher().decipher(readFile(file(relative))));
    }

    // Logs and schema folders are placed here beside out, not in it, so they do not disturb the
    // checks on what out contains.
    TempDir temp;
    QString out;
};

TEST_P(LegacyCommands, TheLegacyProfileOfTheFixtureGivesEveryFile)
{
    // The six range values are a lower and an upper bound of three parts each, wide enough to take
    // in tcibd001 and tdsls400, the two objects counted as successful below. The log lies outside
    // the output folder.
    const HostRun r =
        generate({"--range", "a", "a", "000", "z", "zzz", "999", "--split", "--log", temp.file("run.log")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("Total No. Of Mapping Objects for which XML Generation was successful  =  2")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("qorx generate-legacy-xml: table 3 tdsls401")));
    const QString log = QString::fromLatin1(readFile(temp.file(QStringLiteral("run.log"))));
    // tdsls401 lies in the range too, but is handled with tdsls400, so it is logged as skipped and
    // the success count stays at 2.
    EXPECT_TRUE(
        log.contains(QStringLiteral("Skipped Mapping object: tdsls401 as it is a part of an M-script. ")));

    // The item object: the price list and, through the included function's table declaration,
    // CUSTOMER; library functions of the parent and the object's own; the conversion-code rule.
    const QString items = document(QStringLiteral("tcibd/xtcibd0010"));
    // The blanks are part of the expected text: here one follows the equals sign of TYPE, while
    // the header of tdsls400 further down has none.
    EXPECT_TRUE(items.startsWith(QStringLiteral("<TCIBD001 TYPE = \"M\" TARGETTABLES = \"tcibd001\">\r\n")));
    EXPECT_TRUE(items.contains(
        QStringLiteral("<PRICES_CSV><NSKP></NSKP><SFLD>prices_ITEM|prices_PRICE$|prices_VALID|</SFLD>")));
    EXPECT_TRUE(items.contains(
        QStringLiteral("<CUSTOMER><DSN>LEGDSN</DSN>\r\n<LOGN>leguser</LOGN>\r\n<PSWD>legpass</PSWD>")));
    EXPECT_TRUE(items.contains(QStringLiteral("GetFromToRange &quot;prices.csv&quot;"))) << "the split block";
    EXPECT_TRUE(items.contains(QStringLiteral("from [prices#csv] where")));
    EXPECT_TRUE(items.contains(QStringLiteral(" Function CalcPrice ( p ) ")));
    EXPECT_TRUE(items.contains(QStringLiteral(" Function Half ( x ) ")));
    EXPECT_TRUE(
        items.contains(QStringLiteral("<KITM TYPE = \"1\" TVAR = \"var_tcibd001_kitm\"> get_code (")));
    // The purchased constant resolves to 001, and the two blanks and the line break behind it
    // belong to the element's text. The invoke test resolves the manufactured constant of the same
    // domain to 002.
    EXPECT_TRUE(items.contains(QStringLiteral("<KITM TYPE = \"0\">001  \r\n</KITM>")))
        << "target(tckitm.purchased)";

    const QString orders = document(QStringLiteral("tdsls/xtdsls4000"));
    // One document serves both target tables of the M-script, which is why tdsls401 must have no
    // file of its own, as checked below.
    EXPECT_TRUE(
        orders.startsWith(QStringLiteral("<TDSLS400 TYPE =\"M\" TARGETTABLES = \"tdsls400,tdsls401\">\r\n")));
    EXPECT_TRUE(orders.contains(QStringLiteral("<SOURCETABLES>CUSTOMER , orders.txt</SOURCETABLES>")));
    EXPECT_TRUE(orders.contains(QStringLiteral(" Function FmtName ( s ) ")));
    // The quotes are escaped twice in this text: one round of XML unescaping turns &amp;quot; into
    // &quot;, and only a second gives the quotation mark.
    EXPECT_TRUE(orders.contains(QStringLiteral("sName  =  &amp;quot; &amp;quot; ")))
        << "empty() of a text variable";
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("tdsls/xtdsls4010"))));

    // The conversion codes are written twice, plain with the .XML suffix and enciphered without
    // it. Both must hold the same bytes, so the plain file serves as the reference for the other.
    const QByteArray codes = readFile(file(QStringLiteral("xConversionCodes.XML")));
    EXPECT_EQ(codes, QByteArray("<CONVERSION-CODES><KITM>M-2~|~P-1</KITM></CONVERSION-CODES>"));
    EXPECT_EQ(FileCipher().decipher(readFile(file(QStringLiteral("xConversionCodes")))), codes);
    EXPECT_TRUE(
        readFile(file(QStringLiteral("Schema.ini"))).contains("[prices.csv]\r\nFormat=Delimited(;)\r\n"));
    // These three lines are the source name, login and password that the CUSTOMER element of the
    // item document carries.
    EXPECT_EQ(readFile(file(QStringLiteral("LookupApplication.txt"))),
              QByteArray("LEGDSN\r\nleguser\r\nlegpass\r\n"));
    EXPECT_TRUE(readFile(file(QStringLiteral("splitinfo.xml"))).contains("<name>prices.csv</name>"));

    // The check command takes several files and prints one line for each, in the order of the
    // arguments. This confirms that the generated files can be deciphered and parsed by the
    // program's own reader as well as by this test.
    const HostRun check = runQorx({"legacy-file", "check", file("tcibd/xtcibd0010"), file("tdsls/xtdsls4000"),
                                   file("xConversionCodes")});
    EXPECT_EQ(check.rc, 0) << check.out.toStdString();
    EXPECT_EQ(check.out, file("tcibd/xtcibd0010") + ": well-formed, root <TCIBD001>\n" +
                             file("tdsls/xtdsls4000") + ": well-formed, root <TDSLS400>\n" +
                             file("xConversionCodes") + ": well-formed, root <CONVERSION-CODES>\n");
}

TEST_P(LegacyCommands, ListsSchemaFolderAndClearing)
{
    const QString schema = temp.file(QStringLiteral("schema"));
    QDir().mkpath(schema);
    // The stale file must be gone while the new document is there, which shows that --clear
    // empties the folder before the run writes into it and not afterwards.
    writeFile(file(QStringLiteral("stale.txt")), "stale");
    const HostRun r = generate({"--objects", "tcibd001", "--schema-dir", schema, "--clear"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("stale.txt"))));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("tcibd/xtcibd0010"))));
    // tdsls400 is not in the --objects list, so it gets no document although the profile contains
    // it.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("tdsls/xtdsls4000"))));
    // --schema-dir moves Schema.ini instead of copying it: it has to be in the given folder and
    // absent from the output folder.
    EXPECT_TRUE(QFile::exists(QDir(schema).filePath(QStringLiteral("Schema.ini"))));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Schema.ini"))));
}

TEST_P(LegacyCommands, BadInputIsRefusedBeforeAnythingIsWritten)
{
    // Exit code 2 goes with a command line that is itself wrong, such as a range of three values
    // where six are needed. Code 1 goes with one that reads well but names a profile or objects
    // the repository does not have.
    const struct
    {
        const char* name;
        QStringList args;
        int rc;
        QString message;
    } cases[] = {
        {"BothSelections",
         {"--range", "a", "a", "0", "z", "z", "9", "--objects", "x"},
         2,
         "give either --range or --objects"},
        {"NoSelection", {}, 2, "give either --range or --objects"},
        {"ShortRange", {"--range", "a", "a"}, 2, "--range needs 6 values"},
        {"BadProfile", {"--objects", "x", "--profile", "four"}, 2, "--profile needs a whole number"},
        {"UnknownOption", {"--objects", "x", "--fast"}, 2, "unknown option --fast"},
        {"MissingProfile",
         {"--objects", "tcibd001", "--profile", "77"},
         1,
         "Migration Profile No. 77 not available."},
        {"EmptySelection", {"--objects", "zz"}, 1, "No Mapping Objects exists to generate XML Files"},
    };
    for (const auto& c : cases) {
        QStringList args = c.args;
        // A case with its own --profile must not go through generate(), which would put "--profile
        // 4" in front of it and leave the option twice on the command line.
        const qsizetype at = args.indexOf(QStringLiteral("--profile"));
        HostRun r;
        if (at >= 0)
            r = runQorx(QStringList{"generate-legacy-xml", "--repo", repoString(), "--out", out} + args);
        else
            r = generate(args);
        EXPECT_EQ(r.rc, c.rc) << c.name;
        EXPECT_TRUE(r.err.contains(c.message)) << c.name << ": " << r.err.toStdString();
        // Checked after each case, so a file left behind is blamed on the case that wrote it, and
        // the next case starts with an empty folder.
        EXPECT_TRUE(QDir(out).isEmpty()) << c.name;
    }
    const HostRun noOut =
        runQorx({"generate-legacy-xml", "--repo", repoString(), "--profile", "4", "--objects", "x"});
    EXPECT_EQ(noOut.rc, 2);
    EXPECT_TRUE(noOut.err.contains(QStringLiteral("--out DIR is required")));
    // A missing output folder is refused and not created, so a mistyped path leaves nothing
    // behind.
    const HostRun missing = runQorx({"generate-legacy-xml", "--repo", repoString(), "--profile", "4",
                                     "--objects", "tcibd001", "--out", temp.file("none")});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("does not exist")));
    EXPECT_FALSE(QFileInfo::exists(temp.file(QStringLiteral("none"))));
}

TEST_P(LegacyCommands, ASplitInformationFileThatCannotBeWrittenFailsTheCommand)
{
    // The row has no field list and belongs to a table outside the selection, yet it still stops
    // the split file, so that file is not limited to the selected objects. Error 94 is the Visual
    // Basic number for an invalid use of Null.
    connection().exec(QStringLiteral("insert into zqmap300 (ttbl, stbl, flst) values (?, ?, NULL)"),
                      {"tdzzz999", "x"});
    const HostRun r = generate({"--objects", "tcibd001", "--split"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(
        QStringLiteral("splitinfo.xml was not written: ERROR in ConstructSplitInfoFile:-  94")))
        << r.err.toStdString();
    // The document is written all the same; the missing split file alone turns the exit code to 1.
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("tcibd/xtcibd0010"))));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("splitinfo.xml"))));
}

// A run whose every document failed did not do its work, whatever the summary counts.
TEST_P(LegacyCommands, ARunThatWritesNoneOfItsDocumentsFails)
{
    // The query is cleared for the whole profile, so the single selected object is bound to fail
    // and no other document can make up for it.
    connection().exec(QStringLiteral("update zqmap130 set qury = NULL where mprf = 4"));
    const HostRun r = generate({"--objects", "tcibd001"});
    EXPECT_EQ(r.rc, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("1 object(s) were not written"))) << r.err.toStdString();
}

// An object that fails without an error text of its own (its status is "E") is named by the
// line its failure left in the log, with and without a log file; the run, having left it out, fails.
TEST_P(LegacyCommands, AFailureWithoutAnErrorTextGivesTheLoggedOne)
{
    // Only tcibd001 gets the error status. tdsls400 is selected with it below, so the run has to
    // fail although one of its two objects is sound.
    connection().exec(QStringLiteral("update zqmap120 set stat = 'E' where mprf = 4 and tflno = '001'"));
    for (const QStringList& log :
         {QStringList{}, QStringList{"--log", temp.file(QStringLiteral("run.log"))}}) {
        const HostRun r = generate(QStringList{"--objects", "tcibd001,tdsls400"} + log);
        EXPECT_EQ(r.rc, 1) << r.err.toStdString();
        // The line break at the end of the expected text pins that nothing follows the logged line
        // on standard error.
        EXPECT_TRUE(r.err.contains(QStringLiteral(
            "1 object(s) were not written; last error: Conversion Object tcibd001 in Profile No. 4 V-R-C - "
            "B61A-01-LGC1 Skipped as STATUS is ** ERROR **\n")))
            << r.err.toStdString();
    }
}

// An object whose log holds an error line is never counted as written: an object without source
// tables logs its ERROR line and counts under ERRORS, standard error tells the errors logged, and
// the run fails though it wrote the other object.
TEST_P(LegacyCommands, AnObjectWhoseLogHoldsAnErrorCountsUnderErrors)
{
    connection().exec(QStringLiteral("update zqmap120 set stbl = NULL where mprf = 4 and tflno = '001'"));
    const HostRun r = generate({"--objects", "tcibd001,tdsls400"});
    EXPECT_EQ(r.rc, 1) << r.err.toStdString();
    // The three counts add up to the two selected objects: one written, none without mappings, one
    // with errors. The failed object must not turn up under the first label as well.
    EXPECT_TRUE(
        r.out.contains("\t\tTotal No. Of Mapping Objects for which XML Generation was successful  =  1\n"
                       "\t\tTotal No. Of Mapping Objects that Doesn't Have Mappings               =  0\n"
                       "\t\tTotal No. Of Mapping Objects that had ERRORS while XML GENERATAION    =  1\n"))
        << r.out.toStdString();
    // Logged errors and unwritten objects are counted apart; here both happen to be 1.
    EXPECT_TRUE(r.err.contains(QStringLiteral("1 error(s) logged; 1 object(s) were not written; last error: "
                                              "ERROR: Source tables is Null for the table tcibd001")))
        << r.err.toStdString();
}

// A target table listed twice in the dictionary's table list is one table: its document is the
// one it gets when listed once (each field and index once), written and counted once.
TEST_P(LegacyCommands, ATableListedTwiceInTheDictionaryIsGeneratedOnceWithItsFieldsOnce)
{
    const QString log = temp.file(QStringLiteral("run.log"));
    // The first run, made while the table is listed once, supplies the reference document for the
    // comparison at the end.
    const HostRun first = generate({"--objects", "tcibd001"});
    ASSERT_EQ(first.rc, 0) << first.err.toStdString();
    const QString once = document(QStringLiteral("tcibd/xtcibd0010"));
    // Makes sure the reference really holds fields; otherwise two documents without any would pass
    // the final comparison.
    ASSERT_TRUE(once.contains(QStringLiteral("<TFLD>"))) << once.toStdString();
    // The parts tc, ibd and 001 join to tcibd001, so this row lists that table a second time.
    connection().exec(
        QStringLiteral("insert into zqddi140 (appl, cpac, cmod, flno) values (?, ?, ?, ?)"),
        {fx::TargetApplication, QStringLiteral("tc"), QStringLiteral("ibd"), QStringLiteral("001")});
    // Without this removal, the document of the first run would satisfy the comparison even if the
    // second run wrote nothing.
    QFile::remove(file(QStringLiteral("tcibd/xtcibd0010")));
    const HostRun r = generate({"--objects", "tcibd001", "--log", log});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("Total No. Of Mapping Objects for which XML Generation was successful  =  1\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TOTAL          =  1\n"))) << r.out.toStdString();
    EXPECT_FALSE(readFile(log).contains("\tERROR")) << readFile(log).constData();
    EXPECT_EQ(document(QStringLiteral("tcibd/xtcibd0010")), once);
}

// The documents carry the sources' passwords: only their owner may read them, a document that
// replaces a readable one included.
TEST_P(LegacyCommands, DocumentsAreReadableByTheirOwnerOnly)
{
    QDir(out).mkpath(QStringLiteral("tcibd"));
    // An old document that group and others may read is put in place first. A run that wrote into
    // it and kept its permissions would leave the passwords open to them.
    writeFile(file(QStringLiteral("tcibd/xtcibd0010")), "old");
    QFile::setPermissions(file(QStringLiteral("tcibd/xtcibd0010")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                              QFileDevice::ReadOther);
    const HostRun r = generate({"--objects", "tcibd001,tdsls400"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The first document replaces the readable one from above and the second is new, so both ways
    // of creating a file are covered.
    for (const char* document : {"tcibd/xtcibd0010", "tdsls/xtdsls4000"}) {
        const QFileInfo info(file(QString::fromLatin1(document)));
        ASSERT_TRUE(info.isFile()) << document;
        EXPECT_EQ(info.permissions() & others, QFileDevice::Permissions()) << document;
        EXPECT_EQ(info.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            << document;
    }
}

TEST_P(LegacyCommands, TheComponentThroughInvoke)
{
    const QString log = temp.file(QStringLiteral("invoke.log"));
    // The class name comes first, then the property settings. The log setting is kept out of this
    // list so that the second run can repeat the call without it.
    const QStringList properties = {"Qorx20XMLGenerator.ClsXMLLegacy", "ConnectionString=" + repoString(),
                                    "MigrationProfile=4", "XMLPath=" + out,
                                    "ListOfMappingObjectsSelected=tdsls400"};
    // The arguments after the settings name the method to call. The "stream:" prefix makes the
    // property a text stream writing to that path, which is why the log can be read back below.
    const HostRun r = runQorx(QStringList{"invoke"} + properties +
                              QStringList{"LogFileName=stream:" + log, "GenerateXMLFile"});
    EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Result: True")));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("tdsls/xtdsls4000"))));
    EXPECT_TRUE(readFile(log).contains("Completed exporting Mapping object: tdsls400 as XML SUCCESSFULLY."));

    // Without a log stream the run cannot report: error 91, no crash.
    const HostRun noLog = runQorx(QStringList{"invoke"} + properties + QStringList{"GenerateXMLFile"});
    EXPECT_EQ(noLog.rc, 1);
    EXPECT_TRUE(
        noLog.out.contains(QStringLiteral("ErrorDescription: \t\tERROR:-  91 - Object variable or With block "
                                          "variable not set")));

    // Calls a single method with its arguments instead of a whole run. The TARGET(...) expression
    // in the last argument is replaced by its code, so "x = TARGET(tckitm.manufactured)" comes
    // back as "x = 002".
    const HostRun target =
        runQorx({"invoke", "Qorx20XMLGenerator.ClsXMLLegacy", "ConnectionString=" + repoString(),
                 "LogFileName=stream:" + log, "Replace_Empty_Default_Target", "LEGACY1", "ERP62",
                 "x = TARGET(tckitm.manufactured)"});
    EXPECT_TRUE(target.out.contains(QStringLiteral("Result: x = 002"))) << target.out.toStdString();
    const HostRun split =
        runQorx({"invoke", "Qorx20XMLGenerator.ClsXMLLegacy", "ConnectionString=" + repoString(),
                 "get_split_fields", "LEGACY1", "tcibd001", "prices.csv"});
    EXPECT_TRUE(split.out.contains(QStringLiteral("Result: ITEM")));
}

// TEST_P only registers a pattern; the tests above run through this instantiation.
QORX_INSTANTIATE_REPOSITORY_TEST(LegacyCommands);

TEST(LegacyFileCommand, DecipherEncipherAndCheck)
{
    TempDir temp;
    const QString plain = temp.file(QStringLiteral("plain.xml"));
    const QString enciphered = temp.file(QStringLiteral("doc"));
    // The two bytes above 0x7f do not form valid UTF-8, so they come back intact only if the
    // commands handle the content as single bytes.
    writeFile(plain, QByteArray("<A>\xe9\xff</A>"));
    // A given salt makes the enciphered file repeatable, so it can be compared byte for byte.
    HostRun r =
        runQorx({"legacy-file", "encipher", plain, "--out", enciphered, "--salt", "0203030405070708090b"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QByteArray bytes = readFile(enciphered);
    // The 20 hexadecimal digits become the first ten bytes of the file. Deciphering needs no salt
    // option because it finds the salt there.
    EXPECT_EQ(bytes.left(10).toHex(), QByteArray("0203030405070708090b"));
    EXPECT_EQ(bytes, FileCipher().encipher(QByteArray("<A>\xe9\xff</A>"), bytes.left(10)));
    r = runQorx({"legacy-file", "decipher", enciphered});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, QString::fromLatin1("<A>\xe9\xff</A>"));
    // One good file and two bad ones: check goes on past a failure, reports every file on standard
    // output and returns 1 as soon as one of them fails.
    r = runQorx({"legacy-file", "check", enciphered, plain, temp.file("none")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, enciphered + ": well-formed, root <A>\n" + plain +
                         ": NOT WELL-FORMED once deciphered\n" + temp.file("none") +
                         ": File not found: " + temp.file("none") + "\n");
}

// decipher printed whatever bytes came out: it refuses, as check does, what deciphers to no
// well-formed document, and writes nothing.
TEST(LegacyFileCommand, DecipherRefusesWhatCheckRefuses)
{
    TempDir temp;
    const QByteArray document =
        FileCipher().encipher(QByteArray("<A>text</A>"), QByteArray::fromHex("0203030405070708090b"));
    // The inputs fail in different ways: no bytes at all, a salt with nothing behind it, a
    // document short of its last three bytes, thirteen arbitrary bytes, and a plain document whose
    // first ten bytes stand where the salt belongs.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"Empty", QByteArray()},
        {"SaltAlone", document.left(10)},
        {"CutShort", document.left(document.size() - 3)},
        {"Random", QByteArray::fromHex("8f1c77e0a35b9d02c4e6f1a8b3")},
        {"PlainDocument", QByteArray("<A>text</A>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = temp.file(QString::fromLatin1(c.name));
        writeFile(path, c.bytes);
        const HostRun decipher = runQorx({"legacy-file", "decipher", path});
        EXPECT_EQ(decipher.rc, 1);
        // decipher puts its refusal on standard error and leaves standard output empty, so a
        // redirected output receives no damaged text. check has the verdict as its result and
        // prints it on standard output.
        EXPECT_EQ(decipher.out, QString());
        EXPECT_TRUE(decipher.err.contains(path + ": NOT WELL-FORMED once deciphered"))
            << decipher.err.toStdString();
        const HostRun check = runQorx({"legacy-file", "check", path});
        EXPECT_EQ(check.rc, 1);
        EXPECT_EQ(check.out, path + ": NOT WELL-FORMED once deciphered\n");
    }
}

// A FIFO blocked the commands for good and /dev/zero fed them without end: what is not a regular
// file is refused before it is read.
TEST(LegacyFileCommand, WhatIsNotARegularFileIsRefusedBeforeItIsRead)
{
    TempDir temp;
    const QString fifo = temp.file(QStringLiteral("fifo"));
    // Opening a FIFO for reading waits for a writer, and there is none here, so a command that
    // opened it would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = temp.file(QStringLiteral("zero"));
    // A link avoids making a device node, which needs special rights. It also shows that the
    // commands judge what a link leads to and not the link itself.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString folder = temp.file(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // This script is a regular file, so in the --split call below the split file is the only input
    // that can be refused.
    const QString script = temp.file(QStringLiteral("conversion.vbs"));
    writeFile(script, "Sub Main()\r\nEnd Sub\r\n");
    const struct
    {
        QString path;
        const char* what;
    } inputs[] = {{fifo, "a FIFO"}, {device, "a device"}, {folder, "a folder"}};
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.what);
        const QString refusal = in.path + " is " + in.what + ", not a regular file";
        const HostRun decipher = runQorx({"legacy-file", "decipher", in.path});
        EXPECT_EQ(decipher.rc, 1);
        EXPECT_TRUE(decipher.err.contains(refusal)) << decipher.err.toStdString();
        // check is the one command here that reports the refusal on standard output; the others
        // use standard error.
        const HostRun check = runQorx({"legacy-file", "check", in.path});
        EXPECT_EQ(check.rc, 1);
        EXPECT_TRUE(check.out.contains(refusal)) << check.out.toStdString();
        const HostRun encipher = runQorx({"legacy-file", "encipher", in.path, "--out", temp.file("out")});
        EXPECT_EQ(encipher.rc, 1);
        EXPECT_TRUE(encipher.err.contains(refusal)) << encipher.err.toStdString();
        const HostRun save = runQorx({"mo", "save", "--repo", temp.file("repo.db"), "--profile", "1",
                                      "--object", "tcibd001", "--user", "u", in.path});
        EXPECT_EQ(save.rc, 1);
        EXPECT_TRUE(save.err.contains(refusal)) << save.err.toStdString();
        // run-script answers an unusable input with exit code 2, where the legacy-file and mo
        // commands answer with 1.
        const HostRun run = runQorx({"run-script", in.path, "--check"});
        EXPECT_EQ(run.rc, 2);
        EXPECT_TRUE(run.err.contains(refusal)) << run.err.toStdString();
        const HostRun split = runQorx({"run-script", script, "--split", in.path, "--out", temp.file("runs")});
        EXPECT_EQ(split.rc, 2);
        EXPECT_TRUE(split.err.contains(refusal)) << split.err.toStdString();
        // mid(2) drops the leading "a ", so "a FIFO" gives the folder xml-FIFO. Each input needs a
        // folder of its own because the file name inside it is fixed.
        const QString xml = temp.file(QStringLiteral("xml-") + QString::fromLatin1(in.what).mid(2));
        ASSERT_TRUE(QDir().mkpath(xml));
        if (in.path == folder)
            ASSERT_TRUE(QDir().mkdir(xml + "/xConversionCodes"));
        else
            ASSERT_TRUE(QFile::link(in.path, xml + "/xConversionCodes"));
        // This command is given a folder and looks up xConversionCodes in it by itself, so the
        // refusal names that path and not the one in in.path.
        const HostRun generate = runQorx({"generate-legacy-scripts", "--xml", xml, "--out", temp.file("scripts")});
        EXPECT_EQ(generate.rc, 1);
        EXPECT_TRUE(generate.err.contains(xml + "/xConversionCodes is ")) << generate.err.toStdString();
    }
    // Checked once after the loop: none of the refused commands may have created its output.
    EXPECT_FALSE(QFile::exists(temp.file("out")));
    EXPECT_FALSE(QFile::exists(temp.file("runs")));
    EXPECT_FALSE(QFile::exists(temp.file("scripts")));
}

TEST(LegacyFileCommand, BadSaltsAndMissingFiles)
{
    TempDir temp;
    const QString plain = temp.file(QStringLiteral("plain.xml"));
    writeFile(plain, "<A/>");
    // The first salt is too short and the third holds letters that are not hexadecimal. The second
    // has 20 valid digits and is refused all the same, so length and digits alone do not make a
    // salt acceptable.
    for (const char* salt : {"0102", "0101030405060708090a", "zz02030405060708090a"}) {
        const HostRun r =
            runQorx({"legacy-file", "encipher", plain, "--out", temp.file("x"), "--salt", salt});
        EXPECT_EQ(r.rc, 2) << salt;
        EXPECT_TRUE(r.err.contains(QStringLiteral("--salt needs 20 hexadecimal digits"))) << salt;
    }
    // The three runs share this output path, so one check shows that none of them wrote a file.
    EXPECT_FALSE(QFile::exists(temp.file(QStringLiteral("x"))));
    HostRun r = runQorx({"legacy-file", "decipher", temp.file("none")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("File not found")));
    // An unknown action and an encipher without --out are wrong command lines and give 2, unlike
    // the missing file above, which gives 1. Asking for help counts as success.
    EXPECT_EQ(runQorx({"legacy-file", "shred", plain}).rc, 2);
    EXPECT_EQ(runQorx({"legacy-file", "encipher", plain}).rc, 2);
    EXPECT_EQ(runQorx({"legacy-file", "--help"}).rc, 0);
}

} // namespace
} // namespace qorx::test
