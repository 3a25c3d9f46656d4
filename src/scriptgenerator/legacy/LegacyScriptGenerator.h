#pragma once

#include "LegacyState.h"

#include <memory>

namespace qorx {
class TextStream;
}

namespace qorx::scriptgen::legacy {

// Turns legacy conversion-object documents (enciphered, as the legacy XML generator writes
// them) into legacy conversion scripts for the outside script runner. One object serves one
// BuildConversionCode and any number of GenerateScript runs; each run starts afresh.
class LegacyScriptGenerator
{
public:
    LegacyScriptGenerator();
    ~LegacyScriptGenerator();

    LegacySettings& settings() { return m_state.legacy; }
    const LegacyState& state() const { return m_state; }
    // Blanks around these paths are removed on assignment.
    void setXMLFileFullPath(const QString& path);
    void setDataFileFullPath(const QString& path);
    void setLog(TextStream* log) { m_state.log = log; }

    // Loads the conversion codes that get_code rules read (error 210 for a missing or corrupt
    // file); they serve every later run.
    bool BuildConversionCode();
    // The script of the document at XMLFileFullPath; a copy goes to $QORX_TEMP, readable by its
    // owner only (the script holds source passwords). On false, ErrorMessage says why and no
    // copy was written.
    bool GenerateScript(QString& script);

    // The file name of the script of the last document that got as far as its root element: the
    // root element's name in lower case and ".vbs".
    QString scriptFileName() const { return m_scriptFileName; }
    // The bytes of the script of the last successful GenerateScript, one byte per character, as
    // its copy was written: the script's own file is written from them without converting the
    // text a second time. Empty after a failed run.
    const QByteArray& scriptBytes() const { return m_scriptBytes; }

    QString AddFunctions(const QString& script, const QString& functionList, const QString& objectName) const;
    static QString ModifyWhere(const QString& where);
    static QString CodeToCommitRecords(qint16 records);
    bool IsConnectionOpened(const QString& connection);
    QString CheckAndCommit();
    static QString LogErrorFunction();
    static QString CheckForCancel();

private:
    bool run(QString& script);
    void resetRun();
    void releaseDocument();
    QString layout(const QString& precondition, const QString& functions, const QString& variables);
    void log(const QString& line);

    LegacyState m_state;
    // The bytes a document of plain ASCII was parsed in: it lies in them, so they are kept as
    // long as the document.
    QByteArray m_documentText;
    QByteArray m_conversionText;
    std::unique_ptr<pugi::xml_document> m_document;
    std::unique_ptr<pugi::xml_document> m_conversionCodes;
    QString m_scriptFileName;
    QByteArray m_scriptBytes;
};

} // namespace qorx::scriptgen::legacy
