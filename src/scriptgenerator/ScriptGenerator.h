#pragma once

#include "ScriptGenTypes.h"

#include <memory>

namespace qorx::scriptgen {

// Turns conversion-object XML documents into target-ERP library scripts. One instance serves
// one caller at a time; many documents may be run one after the other.
class ScriptGenerator
{
public:
    ScriptGenerator();
    ~ScriptGenerator();

    GeneratorSettings& settings() { return m_state.settings; }
    const GeneratorState& state() const { return m_state; }

    // Blanks around the paths are removed on assignment.
    void setXMLFilePath(const QString& path);
    void setScriptDirectory(const QString& path);
    void setLog(TextStream* log) { m_state.log = log; }

    // The script of the document at XMLFilePath, into ScriptDirectory; true when it was written
    // completely.
    bool GenerateScript();
    // GenerateScript for every table code of ListOfXMLFiles; false when any of them failed.
    // The profile number must fit 16 bits (error 6 otherwise).
    bool GenerateScriptWithListOfXML(const QString& xmlDirectory, const QString& scriptDirectory,
                                     qint32 profile);
    bool Replace_Select_Star(const QString& in, QString& out);
    QString TwoGBCheck_code(const QString& table, const QString& filePointer) const;

private:
    bool run();
    void InitializeScriptState();
    void ReleaseDictionaries();
    void releaseDocument();
    void handleError(long number, const QString& source, const QString& description);

    GeneratorState m_state;
    std::unique_ptr<pugi::xml_document> m_document;
};

} // namespace qorx::scriptgen
