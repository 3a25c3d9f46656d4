/*
 * Drives the script generator from the checks of its settings to the written file, for single
 * documents, for a list of documents and through access by member name. The tests share one
 * pattern: a GeneratorRun supplies folders, settings and a log, one call starts the generation,
 * and the result is read back from the return value, the state, the log and the script folder.
 * Settings are checked first, then the start line is logged, then the document is read and the
 * script written. The run count and the list of written scripts outlive a run, so a test that
 * expects "(1.)" needs a fresh instance.
 */
#include "ComponentRegistry.h"
#include "QorxClsScriptGen.h"
#include "ScriptGenTestSupport.h"
#include "TestDocuments.h"

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::scriptgen;
using namespace qorx::scriptgen::test;

namespace {

// The number in brackets is the run count of the instance, so this text fits a first run only. The
// script name is built from the table code acord400 with "pdllf" before it and "0" after it.
const QString StartLine =
    CRLF + QStringLiteral("(1.)") + T + QStringLiteral(" Start -pdllfacord4000") + CRLF + CRLF;
// Not all refusals end with this line: a missing file, a missing pre-condition and a missing main
// query stop without it.
const QString Aborted = QStringLiteral("xacord4000.xml Generation of the Script ABORTED.") + CRLF + CRLF;

struct RefusalCase
{
    const char* name;
    QString xml; // empty: no file is written
    const char* message;
    QString log; // after the start line
};

// Cuts out an element with both its tags. The length runs from the start tag to the end of the end
// tag: with the start at 10 and a 17-character end tag at 50 it is 50 + 17 - 10 = 57. The name
// must occur in the document with a start tag that has no attributes, as a failed search gives -1.
QString withoutElement(const QString& name)
{
    QString xml = OrdinaryXml;
    const qsizetype start = xml.indexOf(QStringLiteral("<") + name + QStringLiteral(">"));
    const QString end = QStringLiteral("</") + name + QStringLiteral(">");
    xml.remove(start, xml.indexOf(end) + end.size() - start);
    return xml;
}

// Changes a copy, so OrdinaryXml stays intact for other cases. A text that is not found leaves the
// document as it was, so the search text must match it to the line break.
QString replaced(const QString& from, const QString& to)
{
    QString xml = OrdinaryXml;
    xml.replace(from, to);
    return xml;
}

} // namespace

TEST(GenerateScript, DocumentsThatCannotBeGeneratedAreRefusedWithTheirMessages)
{
    // The cases are meant to fail at successive stages: finding the file, parsing it, finding the
    // pre-condition, reading INFO and looking up the query. For the broken INFO both tags are
    // renamed, which keeps the document well-formed and lets it get past the parser. The query
    // acord409 is named in the pre-condition but has no node.
    const RefusalCase cases[] = {
        {"missing file", QString(), " The XML File: xacord4000.xml is not present.",
         QStringLiteral("xacord4000.xml The XML File: xacord4000.xml is not present.") + CRLF + CRLF},
        {"not well-formed", QStringLiteral("<ACORD400><INFO></ACORD400>"),
         " The XML File: xacord4000.xml is corrupted.",
         QStringLiteral("xacord4000.xml The XML File: xacord4000.xml is corrupted.") + CRLF + CRLF + Aborted},
        {"no pre-condition", withoutElement(QStringLiteral("PRE-CONDITIONS")),
         " NO INFO/ PRE-CONDITIONS Node in the XML File",
         QStringLiteral(" NO INFO/ PRE-CONDITIONS Node in the XML File") + CRLF + CRLF},
        {"empty pre-condition",
         replaced(QStringLiteral("<PRE-CONDITIONS>\n|* all open orders\nmigrate acord401\n</PRE-CONDITIONS>"),
                  QStringLiteral("<PRE-CONDITIONS></PRE-CONDITIONS>")),
         " THE  INFO/PRE-CONDITION node has no CHILD NODES.",
         QStringLiteral("xacord4000.xml THE  INFO/PRE-CONDITION node has no CHILD NODES.") + CRLF + CRLF +
             Aborted},
        {"broken INFO",
         replaced(QStringLiteral("<IND>"), QStringLiteral("<INDX>"))
             .replace(QStringLiteral("</IND>"), QStringLiteral("</INDX>")),
         " ERROR IN PROCESSING INFO node.",
         QStringLiteral(" ERROR: The INFO node of the target table ACORD400 has no IND element OCCURED while "
                        "processing the Info Tag:") +
             CRLF + CRLF + QStringLiteral("xacord4000.xml ERROR OCCURED WHILE PROCESSING INFO node.") + CRLF +
             CRLF + Aborted},
        {"missing main query",
         replaced(QStringLiteral("migrate acord401"), QStringLiteral("migrate acord409")),
         " XML FILE contains NO INFORMATION  about  acord409 node.",
         QStringLiteral("xacord4000.xml XML FILE contains NO INFORMATION  about  acord409 node.") + CRLF +
             CRLF + QStringLiteral(" Error Encountered while processing the Migrate Node:acord409") + CRLF +
             QStringLiteral("xacord4000.xml  Error in Processing PRE-CONDITION node.") + CRLF + CRLF},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorRun run;
        // The paths are set by hand here so that no document gets written, which is the point of
        // the first case.
        if (c.xml.isEmpty()) {
            run.generator().setXMLFilePath(run.xmlPath(QStringLiteral("acord400")));
            run.generator().setScriptDirectory(run.scriptFolder());
            EXPECT_FALSE(run.generator().GenerateScript());
        } else {
            EXPECT_FALSE(run.generate(QStringLiteral("acord400"), c.xml));
        }
        EXPECT_EQ(run.generator().state().ErrorMessage.toStdString(), c.message);
        // A refusal is told by its message alone; the number stays 0, unlike the errors 6, 76, 91
        // and 110 in later tests.
        EXPECT_EQ(run.generator().state().ErrorNumber, 0);
        // The whole log is compared, which also proves that the start line is written before the
        // document is looked for.
        EXPECT_EQ(run.log().toStdString(), (StartLine + c.log).toStdString());
        EXPECT_EQ(run.generator().state().ListOfScriptsGenerated, QString());
        EXPECT_TRUE(QDir(run.scriptFolder()).isEmpty());
    }
}

TEST(GenerateScript, BlankPreconditionIsError214)
{
    GeneratorRun run;
    // Blanks between the tags take another path than no text at all: the empty element is refused
    // for having no child nodes, while blank text gets as far as the pre-condition step and raises
    // 214 there. The log then ends without the line about the aborted script.
    EXPECT_FALSE(run.generate(
        QStringLiteral("acord400"),
        replaced(QStringLiteral("<PRE-CONDITIONS>\n|* all open orders\nmigrate acord401\n</PRE-CONDITIONS>"),
                 QStringLiteral("<PRE-CONDITIONS>   </PRE-CONDITIONS>"))));
    EXPECT_EQ(
        run.log().toStdString(),
        (StartLine +
         QStringLiteral(" ERROR: 214 - XML File Corrupt. Precondition text for the table ACORD400 is empty. "
                        "Cannot Proceed further.") +
         CRLF + QStringLiteral("xacord4000.xml  Error in Processing PRE-CONDITION node.") + CRLF + CRLF)
            .toStdString());
}

TEST(GenerateScript, SettingsAreCheckedBeforeTheStartLine)
{
    struct Case
    {
        const char* name;
        const char* xml;
        const char* folder;
        bool log;
        const char* message;
    };
    // The document path is checked before the folder, which is why the case with both empty names
    // the document. Blanks count as empty. The folder "x" need not exist, since these checks look
    // only at whether something was given.
    const Case cases[] = {
        {"blank document path", "   ", "x", true, "XML File Name not specified"},
        {"both paths empty", "", "", true, "XML File Name not specified"},
        {"no script folder", "a/xacord4000.xml", "  ", true, "Script Directory not specified"},
        {"no log", "a/xacord4000.xml", "x", false, "Log File not specified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorRun run;
        run.generator().setXMLFilePath(QString::fromLatin1(c.xml));
        run.generator().setScriptDirectory(QString::fromLatin1(c.folder));
        if (!c.log)
            run.generator().setLog(nullptr);
        EXPECT_FALSE(run.generator().GenerateScript());
        EXPECT_EQ(run.generator().state().ErrorMessage.toStdString(), c.message);
        // A run is counted even when its settings are refused, although nothing is logged for it.
        EXPECT_EQ(run.generator().state().IntScriptCount, 1);
        EXPECT_EQ(run.log(), QString());
    }
}

TEST(GenerateScript, MissingPreconditionWithSelectStarEndsThroughTheGeneralHandler)
{
    GeneratorRun run;
    // This setting changes the outcome of a missing pre-condition: instead of the refusal message
    // seen above, the run ends in error 91, and the log stops after the start line.
    run.settings().ReplaceSelectStar = true;
    EXPECT_FALSE(run.generate(QStringLiteral("acord400"), withoutElement(QStringLiteral("PRE-CONDITIONS"))));
    EXPECT_EQ(run.generator().state().ErrorNumber, 91);
    // The description and the name of the error's source are joined with nothing between them.
    EXPECT_EQ(run.generator().state().ErrorMessage,
              QStringLiteral("Object variable or With block variable not setQorx20ScriptGenerator"));
    EXPECT_EQ(run.log(), StartLine);
}

TEST(GenerateScript, UnwritableScriptFolderIsReportedAndNotListed)
{
    GeneratorRun run;
    writeXml(run.xmlPath(QStringLiteral("acord400")), OrdinaryXml);
    run.generator().setXMLFilePath(run.xmlPath(QStringLiteral("acord400")));
    // The document is good, so the run gets as far as writing and fails there. The folder is not
    // created, and the script must not appear in the list, which names written scripts only.
    run.generator().setScriptDirectory(run.folder() + QStringLiteral("/no/such/folder"));
    EXPECT_FALSE(run.generator().GenerateScript());
    EXPECT_EQ(run.generator().state().ErrorMessage,
              QStringLiteral(" Could not create the file to write the generated script."));
    EXPECT_EQ(run.generator().state().ListOfScriptsGenerated, QString());
    EXPECT_TRUE(run.log().contains(
        QStringLiteral("xacord4000.xml- could not create the file to write the generated script.")));
    EXPECT_TRUE(run.log().contains(QStringLiteral(" OCCURED while Writing the data in the FILE")));
}

TEST(GenerateScript, RunCountOverflowsAfter32767Runs)
{
    GeneratorRun run;
    // The run count is a signed 16-bit number that starts at 0, and calls count whatever their
    // outcome, so no document is needed. The 32767th call reaches the largest value without an
    // error, and the next one overflows with error 6.
    for (int i = 0; i < 32767; ++i)
        run.generator().GenerateScript();
    EXPECT_EQ(run.generator().state().ErrorNumber, 0);
    EXPECT_FALSE(run.generator().GenerateScript());
    EXPECT_EQ(run.generator().state().ErrorNumber, 6);
    EXPECT_EQ(run.generator().state().ErrorMessage, QStringLiteral("OverflowQorx20ScriptGenerator"));
}

TEST(GenerateScript, TwoRunsOnOneInstanceAreCountedAndListed)
{
    GeneratorRun run;
    ASSERT_TRUE(run.generate(QStringLiteral("acord400"), OrdinaryXml));
    ASSERT_TRUE(run.generate(QStringLiteral("acord500"), MScriptXml));
    // Each name is followed by a comma, so the list ends with one as well.
    EXPECT_EQ(run.generator().state().ListOfScriptsGenerated, QStringLiteral("acord400,acord500,"));
    EXPECT_TRUE(
        run.log().contains(CRLF + QStringLiteral("(2.)") + T + QStringLiteral(" Start -pdllfacord5000")));
}

namespace {

// A profile folder as the XML generator leaves it: one good document (with the generator's
// upper-case extension), one missing and one broken.
struct ListFolder
{
    GeneratorRun run;
    QString xmlRoot;
    QString scriptRoot;
    ListFolder()
    {
        xmlRoot = run.folder() + QStringLiteral("/xml");
        scriptRoot = run.folder() + QStringLiteral("/out");
        // The profile folder 7 has to exist before the run; the folder acord below it is left to
        // the generator, whose script is later found there.
        QDir().mkpath(scriptRoot + QStringLiteral("/7"));
        writeXml(xmlRoot + QStringLiteral("/7/acord/xacord4000.XML"), OrdinaryXml);
        writeXml(xmlRoot + QStringLiteral("/7/acord/xacord4020.xml"), QStringLiteral("<ACORD402><INFO>"));
    }
};

} // namespace

TEST(ListMode, FailsWhenAnyDocumentFailedAndListsOnlyWrittenScripts)
{
    ListFolder folder;
    // The list holds an empty and a blank element. Both are skipped without being counted, so
    // acord402 is run 3 and not run 5. A failed document does not stop the list: acord401 is
    // missing, yet acord402 is still tried.
    folder.run.settings().ListOfXMLFiles = QStringLiteral("acord400,,acord401, ,acord402");
    EXPECT_FALSE(folder.run.generator().GenerateScriptWithListOfXML(folder.xmlRoot, folder.scriptRoot, 7));
    EXPECT_EQ(folder.run.generator().state().ListOfScriptsGenerated, QStringLiteral("acord400,"));
    EXPECT_TRUE(QFile::exists(folder.scriptRoot + QStringLiteral("/7/acord/pdllfacord4000")));
    const QString log = folder.run.log();
    EXPECT_TRUE(log.contains(QStringLiteral("xacord4010.xml The XML File: xacord4010.xml is not present.")));
    EXPECT_TRUE(log.contains(QStringLiteral("xacord4020.xml The XML File: xacord4020.xml is corrupted.")));
    EXPECT_TRUE(log.contains(CRLF + QStringLiteral("(3.)") + T + QStringLiteral(" Start -pdllfacord4020")));
    // The setting keeps the folder worked out from root, profile and acord, and not the root that
    // was passed in.
    EXPECT_EQ(folder.run.generator().state().settings.ScriptDirectory,
              folder.scriptRoot + QStringLiteral("/7/acord"));
}

// Every listed table code gets its script, an empty element between two codes is passed over, and
// the run lists and logs each script it wrote.
TEST(ListMode, SucceedsWhenEveryDocumentWasWritten)
{
    ListFolder folder;
    // Adds a second good document, as the folder built by ListFolder has only one that can
    // succeed.
    writeXml(folder.xmlRoot + QStringLiteral("/7/acord/xacord5000.xml"), MScriptXml);
    folder.run.settings().ListOfXMLFiles = QStringLiteral("acord400,,acord500");
    EXPECT_TRUE(folder.run.generator().GenerateScriptWithListOfXML(folder.xmlRoot, folder.scriptRoot, 7));
    EXPECT_EQ(folder.run.generator().state().ListOfScriptsGenerated, QStringLiteral("acord400,acord500,"));
    // Listing the folder also proves that nothing else was written there. The second document
    // gives a file that starts with "pdllm".
    EXPECT_EQ(QDir(folder.scriptRoot + QStringLiteral("/7/acord")).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("pdllfacord4000"), QStringLiteral("pdllmacord5000")}));
    // The log names every kind of script with "pdllf".
    const QString log = folder.run.log();
    for (const char* code : {"acord400", "acord500"}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(log.contains(T + QStringLiteral(" Script pdllf") + QLatin1String(code) +
                                 QStringLiteral("0 : Successfully GENERATED.") + CRLF));
    }
    EXPECT_TRUE(log.contains(CRLF + QStringLiteral("(2.)") + T + QStringLiteral(" Start -pdllfacord5000")));
    EXPECT_EQ(folder.run.generator().state().settings.ScriptDirectory,
              folder.scriptRoot + QStringLiteral("/7/acord"));
}

TEST(ListMode, EmptyDirectoryIsError110BeforeAnyDocument)
{
    ListFolder folder;
    folder.run.settings().ListOfXMLFiles = QStringLiteral("acord400");
    // Two blanks count as an empty directory. The check comes before the list is walked, so the
    // log has no start line.
    EXPECT_FALSE(
        folder.run.generator().GenerateScriptWithListOfXML(QStringLiteral("  "), folder.scriptRoot, 7));
    EXPECT_EQ(folder.run.generator().state().ErrorNumber, 110);
    EXPECT_EQ(folder.run.generator().state().ErrorMessage,
              QStringLiteral("XML directory cannot be empty.GenerateXMLDirectory"));
    EXPECT_EQ(folder.run.log(), QString());
}

TEST(ListMode, MissingProfileFolderOfTheScriptsEndsTheList)
{
    ListFolder folder;
    folder.run.settings().ListOfXMLFiles = QStringLiteral("acord400");
    // ListFolder makes profile folder 7 alone. For profile 8 the run has to end with error 76 and
    // not create the folder itself.
    EXPECT_FALSE(folder.run.generator().GenerateScriptWithListOfXML(folder.xmlRoot, folder.scriptRoot, 8));
    EXPECT_EQ(folder.run.generator().state().ErrorNumber, 76);
}

TEST(ListMode, ProfileNumberBeyondSixteenBitsIsOverflow)
{
    ListFolder folder;
    folder.run.settings().ListOfXMLFiles = QStringLiteral("acord400");
    // The profile number is held to 16 bits as well: 40000 is above 32767 and gives the same error
    // 6 as the run count.
    EXPECT_FALSE(
        folder.run.generator().GenerateScriptWithListOfXML(folder.xmlRoot, folder.scriptRoot, 40000));
    EXPECT_EQ(folder.run.generator().state().ErrorNumber, 6);
}

TEST(Component, CreatedByClassNameAndDrivenByItsMembers)
{
    GeneratorRun run;
    writeXml(run.xmlPath(QStringLiteral("acord400")), OrdinaryXml);
    // The component is made from its class name as text and used through the late functions, which
    // reach members by name. Renaming a property or method would therefore still compile and fail
    // only when this runs.
    std::unique_ptr<QObject> component =
        ComponentRegistry::instance().create(QStringLiteral("Qorx20ScriptGenerator.QorxClsScriptGen"));
    ASSERT_TRUE(component);
    // Read before anything is set, so 2 is the default.
    EXPECT_EQ(late::property(component.get(), QStringLiteral("Database_Driver_combination")).toInt(), 2);
    std::unique_ptr<TextStream> log = TextStream::memory();
    // The component is handed a plain pointer. The test keeps ownership, so the log has to live
    // for as long as the component writes to it.
    late::setProperty(component.get(), QStringLiteral("LogFileObject"),
                      QVariant::fromValue<QObject*>(log.get()));
    // The two leading blanks check that a path is accepted with blanks around it.
    late::setProperty(component.get(), QStringLiteral("XMLFilePath"),
                      QStringLiteral("  ") + run.xmlPath(QStringLiteral("acord400")));
    late::setProperty(component.get(), QStringLiteral("ScriptDirectory"), run.scriptFolder());
    late::setProperty(component.get(), QStringLiteral("Database_Driver_combination"), 1);
    EXPECT_TRUE(late::call(component.get(), QStringLiteral("GenerateScript")).toBool());
    EXPECT_EQ(late::property(component.get(), QStringLiteral("ListOfScriptsGenerated")).toString(),
              QStringLiteral("acord400,"));
    EXPECT_EQ(late::property(component.get(), QStringLiteral("ErrorNumber")).toInt(), 0);
    EXPECT_TRUE(log->text().contains(QStringLiteral("Successfully GENERATED.")));
    // Calls one text-building method on its own and checks its start, its end and the data file
    // name in between, not the full block. The table code goes into the variable name and into the
    // path.
    const QString block = late::call(component.get(), QStringLiteral("TwoGBCheck_code"),
                                     {QStringLiteral("abc"), QStringLiteral("var.lng.fp2")})
                              .toString();
    EXPECT_TRUE(block.startsWith(CRLF + In(3) + QStringLiteral("abc.dump.rec=abc.dump.rec + 1 ")));
    EXPECT_TRUE(block.contains(Q + QStringLiteral("/abc/abc.dat.") + Q));
    EXPECT_TRUE(block.endsWith(In(3) + QStringLiteral("endif")));
}
