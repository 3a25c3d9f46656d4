#include "LegacyScriptGenerator.h"

#include "AsciiText.h"
#include "Clock.h"
#include "FileCipher.h"
#include "FileSystem.h"
#include "InfoStep.h"
#include "LegacyFragments.h"
#include "LegacyRecordset.h"
#include "LegacyRunnerCheck.h"
#include "LegacyStatements.h"
#include "LegacyText.h"
#include "LookupRule.h"
#include "QorxError.h"
#include "TextStream.h"
#include "Vb.h"
#include "XmlCheck.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorx::scriptgen::legacy {

namespace {

QString now()
{
    return vb::GeneralDateNow();
}

// A regular file (links followed), the only kind of document a run reads: a FIFO or a device
// would block the read or never end it.
bool isRegularFile(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Blank: nothing but blanks, tabs and line breaks.
bool isBlank(const QString& text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
            c != QLatin1Char('\n'))
            return false;
    return true;
}

// The whole file deciphered: single-byte text. Read with one open, one look at its size and as
// few reads as it takes, as every document of a run passes through here.
QByteArray readDeciphered(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            throw QorxError(err::FileNotFound, LibrarySource,
                            runtimeErrorText(err::FileNotFound) + QStringLiteral(": ") + path);
        throw QorxError(err::PermissionDenied, LibrarySource,
                        runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + path);
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw QorxError(err::FileNotFound, LibrarySource,
                        runtimeErrorText(err::FileNotFound) + QStringLiteral(": ") + path);
    }
    // One byte more than the size, so that the end is seen without a second read; a file that
    // grows meanwhile is read to its end all the same.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            throw QorxError(err::PermissionDenied, LibrarySource,
                            runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + path);
        }
        done += n;
    }
    ::close(fd);
    bytes.truncate(done);
    return FileCipher().decipher(bytes);
}

// Loads a deciphered text as a conforming XML reader judges it: strictly well-formed, or not
// at all. White space that is an element's only content is kept, so that a blank section reads
// as blank. Line ends stay as the document has them (CR LF): text that reaches the script
// unchanged, such as a function without rule statements, keeps the script's line ends.
//
// A document of plain ASCII, which reads the same as Latin-1 and as UTF-8 (the parser's own
// encoding), is parsed where it lies instead of being converted into a copy first: the document
// then points into `bytes`, which the caller keeps as long as the document.
bool load(pugi::xml_document& document, QByteArray& bytes)
{
    if (!surelyWellFormedLatin1Xml(bytes) && !isWellFormedXml(QString::fromLatin1(bytes)))
        return false;
    const unsigned options = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;
    const pugi::xml_parse_result parsed =
        isAsciiText(bytes.constData(), bytes.size()) ? document.load_buffer_inplace(bytes.data(), size_t(bytes.size()), options,
                                                       pugi::encoding_utf8)
                       : document.load_buffer(bytes.constData(), size_t(bytes.size()), options,
                                              pugi::encoding_latin1);
    return parsed && document.document_element();
}

const QString Stars77 = QString(77, QLatin1Char('*'));

} // namespace

LegacyScriptGenerator::LegacyScriptGenerator()
{
    m_state.ArrIndexInfo.assign(1, IndexInfo{});
}

LegacyScriptGenerator::~LegacyScriptGenerator() = default;

void LegacyScriptGenerator::setXMLFileFullPath(const QString& path)
{
    m_state.legacy.XMLFileFullPath = vb::Trim(path);
}

void LegacyScriptGenerator::setDataFileFullPath(const QString& path)
{
    m_state.legacy.DataFileFullPath = vb::Trim(path);
}

void LegacyScriptGenerator::log(const QString& line)
{
    // Every operation needs the host's log stream; without one it fails as its first line would.
    if (!m_state.log)
        throw QorxError(err::ObjectNotSet, LibrarySource,
                        runtimeErrorText(err::ObjectNotSet) + QStringLiteral(": LogFileObject is not set"));
    m_state.log->writeLine(line);
}

bool LegacyScriptGenerator::BuildConversionCode()
{
    const QString path = m_state.legacy.ConversionCodeXMLPath;
    try {
        if (!isRegularFile(path))
            throw QorxError(err::FileNotFound, LibrarySource,
                            runtimeErrorText(err::FileNotFound) + QStringLiteral(": ") + path);
        log(CRLF + TAB + now() + TAB + QStringLiteral("Start Processing the Conversion Code XML file."));
        QByteArray text = readDeciphered(path);
        if (text.isEmpty())
            throw QorxError(210, QStringLiteral("ScriptGeneration"),
                            QStringLiteral("Conversion Code XML File ") +
                                paths::join(path, QStringLiteral("xConversionCodes")) +
                                QStringLiteral(" is Corrupted."));
        auto document = std::make_unique<pugi::xml_document>();
        if (!load(*document, text))
            throw QorxError::runtime(210, QStringLiteral("ScriptGeneration"));
        m_conversionCodes = std::move(document);
        m_conversionText = std::move(text);
        m_state.conversionRoot = m_conversionCodes->document_element();
        log(TAB + now() + TAB + QStringLiteral("Processing the Conversion Code XML file completed.") + CRLF);
        return true;
    } catch (const QorxError& e) {
        m_state.ErrorMessage = errorText(QStringLiteral("Error in BuildConversionCode : "), e);
        m_state.logLine(m_state.ErrorMessage);
        return false;
    }
}

void LegacyScriptGenerator::releaseDocument()
{
    m_state.ObjRootNode = {};
    m_state.ObjInfoNode = {};
    m_state.clearFieldIndex();
    m_document.reset();
    m_documentText.clear();
}

void LegacyScriptGenerator::resetRun()
{
    // The connection texts belong to one script: a second script must neither declare a
    // connection twice nor open sources it does not read.
    m_state.openedConnections.clear();
    m_state.connectionDeclarations.clear();
    m_state.connectionOpening.clear();
    m_state.connectionClosing.clear();
    m_state.connectionObjects.clear();
    m_state.recordsetObjects.clear();
    releaseDocument();
    m_state.LngIndentLevel = 0;
    m_state.ArrIndexInfo.assign(1, IndexInfo{});
    m_state.DictHashFields.clear();
    m_state.lookupFunctionNames.clear();
    m_state.takenNames.clear();
    m_state.lookupFunctions.clear();
    m_state.fieldArrays.clear();
}

bool LegacyScriptGenerator::GenerateScript(QString& script)
{
    try {
        return run(script);
    } catch (const QorxError& e) {
        m_state.ErrorMessage = errorText(QStringLiteral("ERROR:"), e);
        m_state.logLine(m_state.ErrorMessage);
        return false;
    } catch (const std::bad_alloc&) {
        m_state.ErrorMessage = errorText(QStringLiteral("ERROR:"), QorxError::runtime(7));
        m_state.logLine(m_state.ErrorMessage);
        return false;
    }
}

bool LegacyScriptGenerator::run(QString& script)
{
    LegacyState& s = m_state;
    resetRun();
    m_scriptBytes.clear();
    if (s.legacy.CommitRate == 0)
        s.legacy.CommitRate = 999;
    if (s.legacy.Database < DIRECTTARVO || s.legacy.Database > SQLL2)
        throw QorxError(err::InvalidCall, LibrarySource,
                        runtimeErrorText(err::InvalidCall) + QStringLiteral(": Database ") +
                            QString::number(s.legacy.Database) + QStringLiteral(" is no driver (0 to 8)"));
    const QString path = s.legacy.XMLFileFullPath;
    log(CRLF + QStringLiteral("1.)") + TAB + now() + TAB + QStringLiteral("Start Processing the ") + path +
        QStringLiteral(" XML file."));
    if (!isRegularFile(path))
        throw QorxError(err::FileNotFound, LibrarySource, runtimeErrorText(err::FileNotFound));
    script.clear();
    m_documentText = readDeciphered(path);
    if (m_documentText.isEmpty())
        throw QorxError(211, QStringLiteral("ScriptGeneration"),
                        QStringLiteral("XML File ") + path +
                            QStringLiteral(" is Corrupted. Cannot proceed further."));
    m_document = std::make_unique<pugi::xml_document>();
    if (!load(*m_document, m_documentText))
        throw QorxError::runtime(211, QStringLiteral("ScriptGeneration"));
    s.ObjRootNode = m_document->document_element();
    const QString root = elementName(s.ObjRootNode);
    m_scriptFileName = root.toLower() + QStringLiteral(".vbs");
    s.TargetTableList = GetAttribute(s.ObjRootNode, QStringLiteral("TARGETTABLES"));

    if (GetAttribute(s.ObjRootNode, QStringLiteral("TYPE")) == QLatin1String("M")) {
        s.ObjInfoNode = childElement(s.ObjRootNode, QStringLiteral("INFO"));
        if (!s.ObjInfoNode)
            throw QorxError(212, QStringLiteral("Script Generation"),
                            QStringLiteral("XML File ") + path +
                                QStringLiteral(" is corrupt. No Info Node. Cannot Proceed. "));
        const pugi::xml_node preconditions = childElement(s.ObjRootNode, QStringLiteral("PRE-CONDITIONS"));
        if (!preconditions)
            throw QorxError(213, QStringLiteral("Script Generation"),
                            QStringLiteral("XML File ") + path +
                                QStringLiteral(" is corrupt. No Precondition Node. Cannot Proceed. "));
        // A lookup function takes no name that the script's functions or variables use.
        const pugi::xml_node function = childElement(s.ObjRootNode, QStringLiteral("FUNCTION"));
        const pugi::xml_node var =
            childElement(childElement(s.ObjRootNode, QStringLiteral("INFO")), QStringLiteral("VAR"));
        if (function)
            reserveNames(s, XmlUnescape(elementText(function)));
        if (var)
            reserveNames(s, XmlUnescape(elementText(var)));
        if (isL1Driver(s.driver()) &&
            !InfoStep(s, InfoStep::Variant::Legacy).ProcessInfoNode(s.TargetTableList))
            return false;
        QString precondition;
        if (!LegacyStatements(s).ProcessPreconditionTag(preconditions, precondition))
            return false;
        LegacyText textSteps(s);
        QString functions;
        if (function && !textSteps.ProcessFunctionTag(function, functions))
            return false;
        QString variables;
        if (var) {
            QString text = XmlUnescape(CRLF + elementText(var) + CRLF);
            if (!s.handled(
                    [&] {
                        text = withLookupCalls(s, text);
                        return true;
                    },
                    [&](const QorxError& e) -> QString {
                        return errorText(QStringLiteral("ERROR:"), e) + CRLF +
                               QStringLiteral("Hint : Variables : ") + text;
                    }))
                return false;
            if (!textSteps.Format_String(text, variables))
                return false;
            variables.replace(CRLF, CRLF + TAB);
        }
        script = layout(precondition, functions, variables);
    }
    // One pass for both lists: a name behind an object is never prefixed, so the order of the
    // lists does not matter. The lists are read once for every script of the program.
    static const ObjectPrefixes prefixes(
        {{QStringLiteral("GetValue,GetSum,GetAvg,GetMax,GetMin,GetCount"), QStringLiteral("ObjLF")},
         {QStringLiteral("PelvarToDate,PelvarToUTC"), QStringLiteral("ObjCnv")}});
    script = prefixes.apply(script);
    checkWithRunner(script, root, m_scriptFileName);

    QByteArray bytes = FileCipher::latin1Bytes(script);
    fs::writeFileReplacingNoSync(paths::join(paths::tempFolder(), m_scriptFileName), bytes, true);
    m_scriptBytes = std::move(bytes);
    s.DictHashFields.clear();
    log(TAB + now() + TAB + QStringLiteral("Processing the ") + path + QStringLiteral(" XML file complete."));
    resetRun();
    return true;
}

QString LegacyScriptGenerator::layout(const QString& precondition, const QString& functions,
                                      const QString& variables)
{
    LegacyState& s = m_state;
    const QString t = elementName(s.ObjRootNode).toLower().replace(QLatin1Char('.'), QLatin1Char('_'));
    // The subs that close the script depend on what the body opened, and CheckAndCommit makes the
    // counter declarations that head the script: both come first, the text is then written in
    // its final order.
    const QString handleErrors = handleErrorsCode(s);
    const QString checkAndCommit = legacy::CheckAndCommit(s);
    const QString cancel = legacy::CheckForCancel();
    const QString logError = legacy::LogErrorFunction();
    const QString recordColumnValue = legacy::RecordColumnValueFunction();
    // Room for every piece and for the fixed lines between them (less than 1,024 characters
    // beside the names of the root element and of the target tables).
    QString text;
    text.reserve(precondition.size() + functions.size() + variables.size() + handleErrors.size() +
                 checkAndCommit.size() + cancel.size() + logError.size() + recordColumnValue.size() +
                 s.TargetTableList.size() + s.counterDeclarations.size() + s.connectionDeclarations.size() +
                 s.connectionOpening.size() + s.connectionClosing.size() + 4 * t.size() + 1024);
    text += QStringLiteral("'TargetTables:") + s.TargetTableList + CRLF;
    text += s.counterDeclarations + CRLF;
    text += s.connectionDeclarations + CRLF;
    text += QStringLiteral("Dim fso") + CRLF + QStringLiteral("Dim strCancelFileName") + CRLF +
            QStringLiteral("Dim nCancelCheck") + CRLF;
    for (auto array = s.fieldArrays.cbegin(); array != s.fieldArrays.cend(); ++array)
        text += QStringLiteral("Dim ") + array.key() + QLatin1Char('(') + QString::number(array.value()) +
                QLatin1Char(')') + CRLF;
    text += QStringLiteral("Sub ") + t + QStringLiteral("()") + CRLF + TAB +
            QStringLiteral("On Error Resume Next") + CRLF + TAB + QStringLiteral("call ") + t +
            QStringLiteral("_dump") + CRLF + TAB + QStringLiteral("if err then") + CRLF + TAB + TAB +
            QStringLiteral("call HandleErrors") + CRLF + TAB + QStringLiteral("End If") + CRLF +
            QStringLiteral("end sub") + CRLF + CRLF;
    text += QStringLiteral("Sub ") + t + QStringLiteral("_dump()") + CRLF +
            QStringLiteral("set fso = CreateObject(") + QUOTE + QStringLiteral("Scripting.FileSystemObject") +
            QUOTE + QStringLiteral(")") + CRLF + QStringLiteral("nCancelCheck = 0");
    if (!isBlank(variables)) {
        text += CRLF + QStringLiteral(" '") + QString(25, QLatin1Char('*')) +
                QStringLiteral("  Declared Variables  ") + QString(33, QLatin1Char('*')) + CRLF;
        text += variables;
        text += CRLF + QStringLiteral("' ") + QString(81, QLatin1Char('*')) + QStringLiteral(" ");
    }
    text += CRLF + s.connectionOpening + CRLF;
    text += precondition;
    text += CRLF + s.connectionClosing + CRLF + legacy::CodeToCommitRecords(0) + CRLF +
            QStringLiteral("End Sub") + CRLF;
    if (!isBlank(functions)) {
        text += CRLF + QStringLiteral("'") + QString(32, QLatin1Char('*')) +
                QStringLiteral("  Function Part ") + QString(29, QLatin1Char('*')) + CRLF;
        text += functions;
    }
    text += s.lookupFunctions;
    text += CRLF + handleErrors;
    text += CRLF + checkAndCommit;
    text += CRLF + cancel;
    text += CRLF + logError;
    text += CRLF + recordColumnValue;
    text += CRLF + QStringLiteral("'") + Stars77;
    return text;
}

QString LegacyScriptGenerator::AddFunctions(const QString& script, const QString& functionList,
                                            const QString& objectName) const
{
    return legacy::AddFunctions(script, functionList, objectName);
}

QString LegacyScriptGenerator::ModifyWhere(const QString& where)
{
    return LegacyRecordset::ModifyWhere(where);
}

QString LegacyScriptGenerator::CodeToCommitRecords(qint16 records)
{
    return legacy::CodeToCommitRecords(records);
}

bool LegacyScriptGenerator::IsConnectionOpened(const QString& connection)
{
    return LegacyRecordset(m_state).IsConnectionOpened(connection);
}

QString LegacyScriptGenerator::CheckAndCommit()
{
    return legacy::CheckAndCommit(m_state);
}

QString LegacyScriptGenerator::LogErrorFunction()
{
    return legacy::LogErrorFunction();
}

QString LegacyScriptGenerator::CheckForCancel()
{
    return legacy::CheckForCancel();
}

} // namespace qorx::scriptgen::legacy
