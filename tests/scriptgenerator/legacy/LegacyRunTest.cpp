/*
 * Runs the generator from a document file to the finished script and checks what a run leaves
 * behind: the script, its copy in the temp folder, the log and the error message. The fixture
 * gives each test its own folder, a fixed clock and a log in memory. A test that translates a full
 * document calls BuildConversionCode() first and then generate(), which writes the document and
 * starts GenerateScript(). A failed call returns false and keeps its message in generator.state().
 * The last test works on a component created by its class name, through late-bound properties and
 * calls.
 */
#include "ComponentRegistry.h"
#include "FileSystem.h"
#include "LegacyFixtureDocuments.h"
#include "LegacyScriptGenerator.h"
#include "LegacyTestSupport.h"
#include "QorxLegScriptGen.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy;
using namespace qorx::scriptgen::legacy::test;

namespace {

// A generator over documents in a temporary folder, with a memory log and a fixed clock.
class Run : public ::testing::Test
{
protected:
    // Fixes the clock so that the log can be compared as whole text. The conversion codes are
    // written and their path is set, but reading them is left to the tests, since some check a run
    // without them.
    void SetUp() override
    {
        qorx::Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 0)));
        generator.setLog(log.get());
        generator.settings().Column_Separator = QStringLiteral("|");
        writeDocument(file(QStringLiteral("xConversionCodes")), QString::fromLatin1(ConversionCodes));
        generator.settings().ConversionCodeXMLPath = file(QStringLiteral("xConversionCodes"));
    }
    // The fixed time belongs to the Clock class and not to this fixture, so without the reset it
    // would stay in force for tests that run later in the process.
    void TearDown() override { qorx::Clock::reset(); }

    QString file(const QString& name) const { return temp.file(QStringLiteral("xml/") + name); }
    // No setting names this folder; the generator puts its copy in temp/, next to the xml/ folder
    // that holds the document.
    QString copy(const QString& name) const { return temp.file(QStringLiteral("temp/") + name); }
    bool generate(const QString& plain, QString& script, const QString& name = QStringLiteral("x"))
    {
        writeDocument(file(name), plain);
        // The blanks around the path make every run through this helper check that the path is
        // trimmed; the log test expects it without them.
        generator.setXMLFileFullPath(QStringLiteral("  ") + file(name) + QStringLiteral(" "));
        return generator.GenerateScript(script);
    }

    qorx::test::TempDir temp;
    // The generator gets a bare pointer to this stream. Members are destroyed in reverse order, so
    // declaring the log before the generator keeps it alive until the generator is gone.
    std::unique_ptr<qorx::TextStream> log = qorx::TextStream::memory();
    LegacyScriptGenerator generator;
};

TEST_F(Run, LogsEveryRunWithItsTimeAndWritesAnOwnerOnlyCopy)
{
    ASSERT_TRUE(generator.BuildConversionCode()) << generator.state().ErrorMessage.toStdString();
    QString script;
    ASSERT_TRUE(generate(QString::fromLatin1(TableDocument), script))
        << generator.state().ErrorMessage.toStdString();
    const QString path = file(QStringLiteral("x"));
    EXPECT_EQ(log->text(),
              CRLF + T + "12/14/2026 9:05:00 AM" + T + "Start Processing the Conversion Code XML file." +
                  CRLF + T + "12/14/2026 9:05:00 AM" + T +
                  "Processing the Conversion Code XML file completed." + CRLF + CRLF + CRLF + "1.)" + T +
                  "12/14/2026 9:05:00 AM" + T + "Start Processing the " + path + " XML file." + CRLF + T +
                  "12/14/2026 9:05:00 AM" + T + "Processing the " + path + " XML file complete." + CRLF);
    EXPECT_EQ(readLatin1(copy(QStringLiteral("tccom010.vbs"))), script);
    // The mask leaves out the owner's bits, so the result is empty exactly when group and others
    // can neither read nor write.
    EXPECT_EQ(QFile(copy(QStringLiteral("tccom010.vbs"))).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                   QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_EQ(generator.state().TargetTableList, QStringLiteral("tccom010"));
    // The fixture sets no commit rate, so 999 is what the run fills in; ACommitRateOfItsOwnStays
    // checks that a given rate is kept.
    EXPECT_EQ(generator.state().legacy.CommitRate, 999);
}

TEST_F(Run, ADocumentOfAnotherTypeGivesAnEmptyScript)
{
    for (const char* root :
         {"<ZQ.ABC TYPE=\"S\" TARGETTABLES=\"zq.abc\"/>", "<ZQ.ABC TARGETTABLES=\"zq.abc\"/>"}) {
        SCOPED_TRACE(root);
        // A copy with old content is put there first, because the run must replace it with an
        // empty file and not just skip writing. The preset script text below serves the same end
        // for the output argument.
        QFile old(copy(QStringLiteral("zq.abc.vbs")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QString script = QStringLiteral("before");
        ASSERT_TRUE(generate(QString::fromLatin1(root), script));
        EXPECT_EQ(script, QString());
        EXPECT_EQ(readLatin1(copy(QStringLiteral("zq.abc.vbs"))), QString());
        EXPECT_EQ(generator.state().TargetTableList, QStringLiteral("zq.abc"));
    }
}

TEST_F(Run, ARootWithAPointNamesTheSubsWithAnUnderscore)
{
    ASSERT_TRUE(generator.BuildConversionCode());
    QString text = QString::fromLatin1(TableDocument);
    text.replace(QStringLiteral("TCCOM010 TYPE"), QStringLiteral("ZQ.ABC TYPE"))
        .replace(QStringLiteral("</TCCOM010>\r\n"), QStringLiteral("</ZQ.ABC>"));
    text.replace(QStringLiteral("\n</TCCOM010>"), QStringLiteral("\n</ZQ.ABC>"));
    QString script;
    ASSERT_TRUE(generate(text, script)) << generator.state().ErrorMessage.toStdString();
    // A plain VBScript name cannot hold a point, so zq.abc becomes zq_abc in the Sub and in the
    // call; the file name is under no such limit and keeps it.
    EXPECT_TRUE(script.contains(CRLF + "Sub zq_abc()" + CRLF));
    EXPECT_TRUE(script.contains(CRLF + T + "call zq_abc_dump" + CRLF));
    EXPECT_EQ(generator.scriptFileName(), QStringLiteral("zq.abc.vbs"));
    EXPECT_TRUE(QFile::exists(copy(QStringLiteral("zq.abc.vbs"))));
}

TEST_F(Run, ACommitRateOfItsOwnStays)
{
    ASSERT_TRUE(generator.BuildConversionCode());
    generator.settings().CommitRate = 5;
    QString script;
    ASSERT_TRUE(generate(QString::fromLatin1(TableDocument), script));
    EXPECT_TRUE(script.contains(QStringLiteral("Call CheckAndCommit(5)")));
    EXPECT_FALSE(script.contains(QStringLiteral("Call CheckAndCommit(999)")));
}

TEST_F(Run, CallsOfTheLookupAndDateFunctionsGetTheirObjects)
{
    ASSERT_TRUE(generator.BuildConversionCode());
    QString text = QString::fromLatin1(TableDocument);
    // The ampersand is escaped twice: reading the XML turns &amp;amp; into &amp;, and a second
    // step turns that into the & of the script. Both function names are in lower case here to
    // check that they are still recognised and come out as GetValue and PelvarToDate.
    text.replace(QStringLiteral(">001<"), QStringLiteral(">getvalue(CUSTOMER_A) &amp;amp; pelvartodate(1)<"));
    QString script;
    ASSERT_TRUE(generate(text, script)) << generator.state().ErrorMessage.toStdString();
    EXPECT_TRUE(script.contains(
        QStringLiteral("ObjLF.GetValue(CUSTOMER_A) & ObjCnv.PelvarToDate(1), \"|\", \"tccom010.c\")")));
}

TEST_F(Run, ASecondRunDeclaresAndOpensOnlyItsOwnConnections)
{
    ASSERT_TRUE(generator.BuildConversionCode());
    QString first, second;
    ASSERT_TRUE(generate(QString::fromLatin1(MScriptDocument), first));
    ASSERT_TRUE(generate(QString::fromLatin1(TableDocument), second))
        << generator.state().ErrorMessage.toStdString();
    // Connection texts pile up in the generator's state during a run, so a second run on the same
    // generator would repeat those of the first if they were kept. One dim and no ORDERS show a
    // fresh start.
    EXPECT_EQ(second.count(QStringLiteral("dim Objcn_")), 1);
    EXPECT_FALSE(second.contains(QStringLiteral("ORDERS")));
    EXPECT_TRUE(second.contains(CRLF + T + "Set ObjCn_CUSTOMER =  CreateObject("));
    // Running the first document again gives the same script as the first time.
    QString again;
    ASSERT_TRUE(generate(QString::fromLatin1(MScriptDocument), again));
    EXPECT_EQ(again, first);
}

struct BadDocument
{
    const char* name;
    const char* plain; // null: no document file at all
    const char* error; // %1 stands for the document's path
};

// Run already derives from testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class BadDocuments : public Run, public ::testing::WithParamInterface<BadDocument>
{
};

TEST_P(BadDocuments, FailWithTheirErrorAndWriteNoCopy)
{
    const BadDocument& c = GetParam();
    ASSERT_TRUE(generator.BuildConversionCode());
    QString script = QStringLiteral("caller's");
    const QString path = file(QStringLiteral("bad"));
    // A null document must not go through generate(), which would write the very file whose
    // absence is being tested.
    if (c.plain) {
        EXPECT_FALSE(generate(QString::fromLatin1(c.plain), script, QStringLiteral("bad")));
    } else {
        generator.setXMLFileFullPath(path);
        EXPECT_FALSE(generator.GenerateScript(script));
        EXPECT_EQ(script, QStringLiteral("caller's"));
    }
    EXPECT_EQ(generator.state().ErrorMessage, QString::fromUtf8(c.error).replace(QStringLiteral("%1"), path));
    EXPECT_TRUE(log->text().endsWith(generator.state().ErrorMessage + CRLF));
    EXPECT_EQ(QDir(temp.file(QStringLiteral("temp"))).entryList(QDir::Files), QStringList());
}

// The documents grow from case to case, each holding enough to get past the checks before its own:
// NoPreconditions has an INFO element so that it gets beyond error 212 to 213. Keep to that when
// adding a case, or an earlier error will answer first.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDocuments,
    ::testing::Values(
        BadDocument{"Missing", nullptr, "ERROR:53 - File not found"},
        BadDocument{"Empty", "", "ERROR:211 - XML File %1 is Corrupted. Cannot proceed further."},
        BadDocument{"NotXml", "<R TYPE=\"M\"><unclosed></R>",
                    "ERROR:211 - Application-defined or object-defined error"},
        BadDocument{"NoInfo", "<R TYPE=\"M\"><PRE-CONDITIONS>migrate x</PRE-CONDITIONS></R>",
                    "ERROR:212 - XML File %1 is corrupt. No Info Node. Cannot Proceed. "},
        BadDocument{"NoPreconditions", "<R TYPE=\"M\"><INFO/></R>",
                    "ERROR:213 - XML File %1 is corrupt. No Precondition Node. Cannot Proceed. "},
        BadDocument{
            "BlankPrecondition", "<R TYPE=\"M\"><INFO/><PRE-CONDITIONS> </PRE-CONDITIONS></R>",
            "ERROR in ProcessPreconditionTag :214 - XML File Corrupt. Precondition text for the table R is "
            "empty. Cannot Proceed further.\r\nHint : Precondition text :  "},
        BadDocument{
            "MissingSource", "<R TYPE=\"M\"><INFO/><PRE-CONDITIONS>migrate src</PRE-CONDITIONS></R>",
            "ERROR in ProcessMigrateTag :215 - XML File Corrupt. Source tag SRC is missing. Cannot Proceed. "
            "\r\nHint : Table src"},
        BadDocument{"MissingDump", "<R TYPE=\"M\"><INFO/><PRE-CONDITIONS>dump 3</PRE-CONDITIONS></R>",
                    "ERROR in ProcessDump :216 - XML file Corrupt.Dump node DUMP-3 is missing. Cannot "
                    "Proceed.\r\n Hint "
                    ": Dump Number : 3"}),
    [](const ::testing::TestParamInfo<BadDocument>& info) { return std::string(info.param.name); });

TEST_F(Run, AnIndexFieldTheTargetTableLacksFailsAnL1Run)
{
    ASSERT_TRUE(generator.BuildConversionCode());
    generator.settings().Database = SQLL1;
    QString text = QString::fromLatin1(TableDocument);
    text.replace(QStringLiteral("PART = \"C\""), QStringLiteral("PART = \"Z\""));
    QString script;
    EXPECT_FALSE(generate(text, script));
    EXPECT_EQ(
        generator.state().ErrorMessage,
        QStringLiteral("ERROR in ProcessIndexFields:91 - Object variable or With block variable not set: the "
                       "target table TCCOM010 has no field Z in TFLD"));
}

TEST_F(Run, ATargetTableWithoutItsInfoElementFailsAnL1Run)
{
    ASSERT_TRUE(generator.BuildConversionCode());
    generator.settings().Database = OracleL1;
    QString text = QString::fromLatin1(TableDocument);
    // tccom011 joins the target tables without an element of its own under INFO, and the message
    // names it in upper case, the form in which the element is looked for.
    text.replace(QStringLiteral("TARGETTABLES = \"tccom010\""),
                 QStringLiteral("TARGETTABLES = \"tccom010,tccom011\""));
    QString script;
    EXPECT_FALSE(generate(text, script));
    EXPECT_EQ(generator.state().ErrorMessage,
              QStringLiteral("ERROR in ProcessInfoNode :91 - The INFO node has no element "
                             "for the target table TCCOM011"));
}

TEST_F(Run, ADriverOutsideTheListIsRefused)
{
    generator.settings().Database = 9;
    QString script;
    EXPECT_FALSE(generate(QString::fromLatin1(TableDocument), script));
    EXPECT_EQ(
        generator.state().ErrorMessage,
        QStringLiteral("ERROR:5 - Invalid procedure call or argument: Database 9 is no driver (0 to 8)"));
}

TEST_F(Run, ACopyThatCannotBeReplacedFailsTheRunAfterTheScriptIsBuilt)
{
    ASSERT_TRUE(generator.BuildConversionCode());
    QFile old(copy(QStringLiteral("tccom010.vbs")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(old.setPermissions(QFileDevice::ReadOwner));
    QString script;
    EXPECT_FALSE(generate(QString::fromLatin1(TableDocument), script));
    // The caller's script is filled although the run returns false, because the copy is written
    // after the script is built.
    EXPECT_TRUE(script.startsWith(QStringLiteral("'TargetTables:tccom010")));
    EXPECT_TRUE(generator.state().ErrorMessage.startsWith(QStringLiteral("ERROR:70 - ")))
        << generator.state().ErrorMessage.toStdString();
    // Write permission is given back because some platforms refuse to delete a read-only file when
    // the temporary folder is cleared.
    old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(Run, ConversionCodesThatCannotBeReadStopBeforeAnyDocument)
{
    struct Case
    {
        const char* content; // null: no file
        const char* error;
    };
    const QString path = file(QStringLiteral("xConversionCodes"));
    const Case cases[] = {
        {nullptr, "Error in BuildConversionCode : 53 - File not found: %1"},
        {"",
         "Error in BuildConversionCode : 210 - Conversion Code XML File %1/xConversionCodes is Corrupted."},
        {"<CONVERSION-CODES>",
         "Error in BuildConversionCode : 210 - Application-defined or object-defined error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // SetUp has written a good file and a case may leave its own behind, so the case without a
        // file depends on this removal.
        QFile::remove(path);
        if (c.content)
            writeDocument(path, QString::fromLatin1(c.content));
        EXPECT_FALSE(generator.BuildConversionCode());
        EXPECT_EQ(generator.state().ErrorMessage,
                  QString::fromLatin1(c.error).replace(QStringLiteral("%1"), path));
        EXPECT_TRUE(log->text().endsWith(generator.state().ErrorMessage + CRLF));
    }
}

TEST_F(Run, WithoutALogStreamNothingRuns)
{
    // A generator of its own, since the fixture's already has a log. Both entry points must refuse
    // with error 91 instead of running unlogged.
    LegacyScriptGenerator bare;
    bare.settings().ConversionCodeXMLPath = file(QStringLiteral("xConversionCodes"));
    EXPECT_FALSE(bare.BuildConversionCode());
    EXPECT_EQ(bare.state().ErrorMessage,
              QStringLiteral("Error in BuildConversionCode : 91 - Object variable or With "
                             "block variable not set: LogFileObject is not set"));
    QString script;
    EXPECT_FALSE(bare.GenerateScript(script));
    EXPECT_TRUE(bare.state().ErrorMessage.startsWith(QStringLiteral("ERROR:91 - ")));
}

TEST(QorxLegScriptGen, IsCreatedByClassNameWithThePropertiesOfThePart)
{
    std::unique_ptr<QObject> object =
        qorx::ComponentRegistry::instance().create(QStringLiteral("Qorx20ScriptGenerator.QorxLegScriptGen"));
    ASSERT_TRUE(object);
    for (const char* name : {"XMLFileFullPath", "TargetTableList", "LogFileObject", "BadFileFullPath",
                             "DataFileFullPath", "ConversionCodeXMLPath", "Database", "Column_Separator",
                             "OutPutDatFileName", "ErrorMessage", "CommitRate"})
        EXPECT_TRUE(qorx::late::hasProperty(object.get(), QString::fromLatin1(name))) << name;
    qorx::late::setProperty(object.get(), QStringLiteral("DataFileFullPath"), QStringLiteral("  /data  "));
    EXPECT_EQ(qorx::late::property(object.get(), QStringLiteral("DataFileFullPath")).toString(),
              QStringLiteral("/data"));
    EXPECT_EQ(qorx::late::call(object.get(), QStringLiteral("CodeToCommitRecords"), {7}).toString(),
              QStringLiteral("Call CheckAndCommit(7)\r\n"));
    // Asking changes the answer: the first call returns false and records the name, so the second
    // returns true, and it does so for "A" because case is ignored. The two calls must stay in
    // this order.
    EXPECT_EQ(
        qorx::late::call(object.get(), QStringLiteral("IsConnectionOpened"), {QStringLiteral("a")}).toBool(),
        false);
    EXPECT_EQ(
        qorx::late::call(object.get(), QStringLiteral("IsConnectionOpened"), {QStringLiteral("A")}).toBool(),
        true);
}

} // namespace
