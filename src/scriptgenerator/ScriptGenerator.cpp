/*
 * Turns one XML document into one library script, or does so for a list of object codes.
 * GenerateScript() wraps run(), turns its errors into a false result and then drops the document.
 * Within run() the settings are checked, the document is loaded, the INFO step runs, the
 * pre-conditions and the function are expanded, and the writer puts the result in a file. These
 * steps pass their data through the shared GeneratorState, so their order must be kept.
 */
#include "ScriptGenerator.h"

#include "FileSystem.h"
#include "InfoStep.h"
#include "LibraryScriptWriter.h"
#include "QorxError.h"
#include "ScriptText.h"
#include "SelectStarReplacer.h"
#include "StatementExpander.h"
#include "TwoGBCheck.h"
#include "Vb.h"

#include <QDir>

namespace qorx::scriptgen {

namespace {

const QString AbortedLine = QStringLiteral(" Generation of the Script ABORTED.");

// The last element of a path; both separators count, since hosts pass native paths.
QString lastPathElement(const QString& path)
{
    // lastIndexOf gives -1 when a separator is missing, so a bare file name is returned whole. For
    // a\b/c.xml the positions are 1 and 3, and the text from 4 on is c.xml.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(slash + 1);
}

} // namespace

ScriptGenerator::ScriptGenerator() = default;
ScriptGenerator::~ScriptGenerator() = default;

void ScriptGenerator::setXMLFilePath(const QString& path)
{
    // Trimming here lets the isEmpty() check in run() also catch a path that consists of blanks.
    m_state.settings.XMLFilePath = vb::Trim(path);
}

void ScriptGenerator::setScriptDirectory(const QString& path)
{
    m_state.settings.ScriptDirectory = vb::Trim(path);
}

// Clears what one document leaves behind in the state. The byte and enumeration texts and the sets
// of declared constants are left alone, since they are kept from run to run.
void ScriptGenerator::InitializeScriptState()
{
    m_state.LngIndentLevel = 0;
    m_state.StrXMLFileName.clear();
    m_state.StrMkStrDeclarations.clear();
    m_state.StrHashFuncDeclarations.clear();
    m_state.StrHashFuncInits.clear();
    // Leaves one blank entry at position 0 and not an empty list; code that walks the list has to
    // allow for it.
    m_state.ArrIndexInfo.assign(1, IndexInfo{});
    m_state.DictHashFields.clear();
    m_state.DictDataFiles.clear();
    m_state.activeMainQueries.clear();
    m_state.clearFieldIndex();
}

// Called only after a successful run. After a failure the entries stay until
// InitializeScriptState() clears them in the next run.
void ScriptGenerator::ReleaseDictionaries()
{
    m_state.DictHashFields.clear();
    m_state.DictDataFiles.clear();
}

// The nodes are mere handles into the document and the field index points at its names, so both
// are dropped before the document is freed.
void ScriptGenerator::releaseDocument()
{
    m_state.ObjRootNode = {};
    m_state.ObjInfoNode = {};
    m_state.clearFieldIndex();
    m_document.reset();
}

void ScriptGenerator::handleError(long number, const QString& source, const QString& description)
{
    m_state.ErrorMessage = description + source;
    m_state.ErrorNumber = number;
}

bool ScriptGenerator::GenerateScript()
{
    bool result = false;
    try {
        result = run();
    } catch (const QorxError& e) {
        handleError(e.number(), e.source(), e.description());
        // A failed allocation also ends as a false result with a number and a text, so the host
        // handles it like other errors.
        result = false;
    } catch (const std::bad_alloc&) {
        handleError(7, LibrarySource, runtimeErrorText(7));
        result = false;
    }
    // Reached after success, after an early return from run() and after a caught error, so the
    // state keeps no handles into a finished document.
    releaseDocument();
    return result;
}

bool ScriptGenerator::run()
{
    GeneratorState& s = m_state;
    s.StrCounterDeclarations.clear();
    s.StrTargetCounterFlush.clear();
    InitializeScriptState();
    // Counted before the checks, so a run that fails also uses up a number; the log shows it at
    // the start line.
    s.IntScriptCount = addInt16(s.IntScriptCount, 1, LibrarySource);

    if (s.settings.XMLFilePath.isEmpty()) {
        s.ErrorMessage = QStringLiteral("XML File Name not specified");
        return false;
    }
    if (s.settings.ScriptDirectory.isEmpty()) {
        s.ErrorMessage = QStringLiteral("Script Directory not specified");
        return false;
    }
    s.StrXMLFileName = vb::Trim(lastPathElement(s.settings.XMLFilePath));
    // From here on a log can be relied on. The two checks above therefore report through
    // ErrorMessage alone.
    if (!s.log) {
        s.ErrorMessage = QStringLiteral("Log File not specified");
        return false;
    }
    // Mid counts from 1, so characters 2 to 9 are taken: xabcde1230.xml gives abcde123, and the
    // log names the script pdllfabcde1230. The code is used only in log lines here.
    const QString code = vb::Mid(s.StrXMLFileName, 2, 8).toLower();
    s.logLine(CRLF + QStringLiteral("(") + QString::number(s.IntScriptCount) + QStringLiteral(".)") + TAB +
              QStringLiteral(" Start -") + QStringLiteral("pdllf") + code + QStringLiteral("0") + CRLF);

    // Tested apart from the parsing, so that a missing file and an unreadable one give different
    // messages.
    if (!fs::fileExists(s.settings.XMLFilePath)) {
        s.ErrorMessage =
            QStringLiteral(" The XML File: ") + s.StrXMLFileName + QStringLiteral(" is not present.");
        s.logLine(s.StrXMLFileName + s.ErrorMessage + CRLF);
        return false;
    }
    // Held by a member because the nodes put into the state below stay valid only while this
    // document exists.
    m_document = std::make_unique<pugi::xml_document>();
    // The documents are single-byte text without a declaration; white space that is an
    // element's only content is kept so that a blank pre-condition is seen as such.
    const pugi::xml_parse_result parsed =
        m_document->load_file(s.settings.XMLFilePath.toLocal8Bit().constData(),
                              pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_latin1);
    if (!parsed || !m_document->document_element()) {
        s.ErrorMessage =
            QStringLiteral(" The XML File: ") + s.StrXMLFileName + QStringLiteral(" is corrupted.");
        s.logLine(s.StrXMLFileName + s.ErrorMessage + CRLF);
        s.logLine(s.StrXMLFileName + AbortedLine + CRLF);
        return false;
    }

    s.ObjRootNode = m_document->document_element();
    s.StrTargetTables = GetAttribute(s.ObjRootNode, QStringLiteral("TARGETTABLES"));
    const QString type = GetAttribute(s.ObjRootNode, QStringLiteral("TYPE"));
    // Another TYPE, or none, leaves BoolMScript at the value it had, as this flag is not reset
    // between runs.
    if (type == QStringLiteral("F"))
        s.BoolMScript = false;
    else if (type == QStringLiteral("M"))
        s.BoolMScript = true;
    s.ObjInfoNode = childElement(s.ObjRootNode, QStringLiteral("INFO"));
    const pugi::xml_node pre = childElement(s.ObjRootNode, QStringLiteral("PRE-CONDITIONS"));
    const pugi::xml_node function = childElement(s.ObjRootNode, QStringLiteral("FUNCTION"));

    // Done before any statement is expanded, and only when the replacement is switched on.
    if (s.settings.ReplaceSelectStar)
        SelectStarReplacer(s).BuildQueryWordList();
    // A missing element comes back as an empty node, which tests as false. FUNCTION is not tested
    // here because it is optional.
    if (!s.ObjInfoNode || !pre) {
        s.ErrorMessage = QStringLiteral(" NO INFO/ PRE-CONDITIONS Node in the XML File");
        s.logLine(s.ErrorMessage + CRLF);
        return false;
    }
    // An element with nothing in it is refused, but one holding only blanks passes, because the
    // parse option keeps such white space as a child node.
    if (!s.ObjInfoNode.first_child() || !pre.first_child()) {
        s.ErrorMessage = QStringLiteral(" THE  INFO/PRE-CONDITION node has no CHILD NODES.");
        s.logLine(s.StrXMLFileName + s.ErrorMessage + CRLF);
        s.logLine(s.StrXMLFileName + AbortedLine + CRLF);
        return false;
    }
    s.StrTableCode = elementName(s.ObjRootNode).toLower();

    // Must come before the expansion: this step builds the counter declarations for the target
    // tables and fails the run if INFO cannot be processed.
    if (!InfoStep(s).ProcessInfoNode(s.StrTargetTables)) {
        s.logLine(s.StrXMLFileName + QStringLiteral(" ERROR OCCURED WHILE PROCESSING INFO node.") + CRLF);
        s.logLine(s.StrXMLFileName + AbortedLine + CRLF);
        s.ErrorMessage = QStringLiteral(" ERROR IN PROCESSING INFO node.");
        return false;
    }
    // One expander serves both sections, pre-conditions first, and each call reports failure
    // through ok.
    StatementExpander expander(s);
    QString preconditionCode;
    bool ok = true;
    expander.ProcessPreconditionTag(pre, preconditionCode, ok);
    if (!ok) {
        s.logLine(s.StrXMLFileName + QStringLiteral("  Error in Processing PRE-CONDITION node.") + CRLF);
        return false;
    }
    // Stays empty when the document has no FUNCTION element; the script is written all the same.
    QString functionCode;
    if (function) {
        expander.ProcessFunctionTag(function, functionCode, ok);
        if (!ok)
            return false;
    }
    LibraryScriptWriter(s).WriteLibraryScript(preconditionCode + CRLF + CRLF, functionCode, ok);
    if (!ok) {
        s.logLine(s.StrXMLFileName +
                  QStringLiteral("- could not create the file to write the generated script.") + CRLF);
        s.ErrorMessage = QStringLiteral(" Could not create the file to write the generated script.");
        return false;
    }
    s.logLine(TAB + QStringLiteral(" Script pdllf") + code + QStringLiteral("0") +
              QStringLiteral(" : Successfully GENERATED.") + CRLF);
    // Only now, after the writer is done: the script declares and opens its data files from
    // DictDataFiles.
    ReleaseDictionaries();
    return true;
}

// Runs GenerateScript() once for each code in ListOfXMLFiles. A document that fails makes the
// result false but does not stop the others, whereas an error thrown in this method itself, such
// as a folder that cannot be made, ends the loop at once. A list without codes returns true.
bool ScriptGenerator::GenerateScriptWithListOfXML(const QString& xmlDirectory, const QString& scriptDirectory,
                                                  qint32 profileNumber)
{
    try {
        if (vb::Trim(xmlDirectory).isEmpty())
            throw QorxError(110, QStringLiteral("GenerateXMLDirectory"),
                            QStringLiteral("XML directory cannot be empty."));
        const QString profileText = QString::number(toInt16(profileNumber, LibrarySource));
        bool allGenerated = true;
        for (const QString& code : vb::Split(m_state.settings.ListOfXMLFiles, QStringLiteral(","))) {
            // Trim only detects blank entries. The code itself is used as written, so the list
            // should have no blanks around its commas.
            if (vb::Trim(code).isEmpty())
                continue;
            // With profile 7, the code abcde123 leads to the folder 7/abcde below the XML
            // directory and to the file xabcde1230.xml in it.
            const QString package = vb::Left(code, 5);
            const QString xmlFolder = paths::join(paths::join(xmlDirectory, profileText), package);
            const QString xmlName = QStringLiteral("x") + code + QStringLiteral("0.xml");
            // The XML generator names its files with ".XML"; the name is looked up without
            // regard to case.
            const QString found = fs::findNoCase(xmlFolder, xmlName);
            // When nothing is found the expected path is set all the same, so GenerateScript()
            // reports the missing file by its name.
            setXMLFilePath(found.isEmpty() ? paths::join(xmlFolder, xmlName) : found);
            const QString scriptFolder = paths::join(paths::join(scriptDirectory, profileText), package);
            // mkdir creates a single level, so the profile folder below the script directory must
            // already exist; otherwise this raises the path error.
            if (!fs::folderExists(scriptFolder) && !QDir().mkdir(scriptFolder))
                throw QorxError(err::PathNotFound, LibrarySource,
                                runtimeErrorText(err::PathNotFound) + QStringLiteral(": ") + scriptFolder);
            setScriptDirectory(scriptFolder);
            // GenerateScript() handles its own QorxError, so the loop goes on. After several
            // failures the error properties describe the latest one that set them.
            if (!GenerateScript())
                allGenerated = false;
        }
        return allGenerated;
    } catch (const QorxError& e) {
        handleError(e.number(), e.source(), e.description());
        return false;
    }
}

bool ScriptGenerator::Replace_Select_Star(const QString& in, QString& out)
{
    return SelectStarReplacer(m_state).Replace_Select_Star(in, out);
}

QString ScriptGenerator::TwoGBCheck_code(const QString& table, const QString& filePointer) const
{
    // The namespace qualifier is needed: without it the name would resolve to this member
    // function, which would call itself without end.
    return scriptgen::TwoGBCheck_code(table, filePointer);
}

} // namespace qorx::scriptgen
