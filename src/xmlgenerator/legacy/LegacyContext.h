#pragma once

#include "FileSystem.h"
#include "GeneratorContext.h"
#include "TextHash.h"

#include <QString>

#include <unordered_map>

namespace qorx::xmlgen::legacy {

// The error texts of the legacy generator's handlers. Each procedure's handler writes its own
// heading; a text that ends in CR LF goes to the log as it stands, the others as a line.
enum class Handler {
    Standard,          // "\t\tERROR:- " number " - " description CR LF
    CreateXml,         // "\t\tERROR in Create_XML:- " ...
    PreCondition,      // "ERROR:" number "-" description
    DumpTag,           // "\t\tERROR in Construct_Dump_Tag :-" ...
    FunctionTag,       // "\t\tERROR in Construct_Function_Tag :- " ...
    MScriptXml,        // "\t\tERROR in Create_MScript_Xml:" number ":" description
    MScriptInfo,       // "\t\tERROR in Construct_MScript_info_Tag :" ...
    MScriptDump,       // "\t\tERROR in Construct_Dump_Tag :" ...
    ConversionCodes,   // "\t\tERROR in Create_Conversion_Code_XML:- " ...
    SchemaIni,         // "\t\tERROR in Build_Schema_ini :- " ...
    LegacyFileDetails, // "\t\tERROR in Get_Legacy_File_details :- " ... CR LF "Hint : for File : " hint
    ReplaceAll, // "\t\tERROR:in Replace_Empty_Default_Target()  ErrNo." ... CR LF "Hint : for Rules : " hint
    ReplaceTarget,       // "\t\tERROR:in Replace_Target()  ErrNo." number ":" description
    ReplaceEmptyDefault, // "\t\tERROR:in Replace_Empty_Default()  ErrNo." ... CR LF "Hint : for rules" hint
    SplitQueries,        // "\t\tERROR:in AddSplitQueries_to_Precondition  ErrNo." number ":" description
    StoreField, // "\t\tERROR in Store_Field_Details_in_Dictionary:- " ... CR LF "Hint : for field " hint
    SplitInfo,  // "\t\tERROR in ConstructSplitInfoFile:- " ...
};

// The text of a handler for an error; `hint` follows the texts that carry one.
QString handlerText(Handler handler, const QorxError& e, const QString& hint = {});
LogWrite handlerWrite(Handler handler);

// The state of one ClsXMLLegacy object that its run, document writers and section builders share:
// the generator's context (repository, log, output folder, error text, field records and the
// per-object dictionary of split conditions) and the legacy run and document state.
struct LegacyContext : GeneratorContext
{
    LegacyContext();

    // Run state.
    bool targetIsLegacy = false;
    bool considerCheckedOut = false;
    QString parentProfileList;
    QString mscriptComponentList;
    QString schemaIniPath;

    // The translations of rule and select texts a run has made, by text: the objects of a
    // profile repeat many rule texts. A translation depends on its text, the source application
    // and, for rule text, the document's declared variables, all kept beside it; the rows it may
    // read do not change within a run's read. Only a run keeps them, only translations that
    // succeeded, only of short texts and only so many: the run starts and ends with none.
    struct KeptTranslation
    {
        QString appl, declared, translation;
    };
    using KeptTranslations = std::unordered_map<QString, KeptTranslation, TextHash, std::equal_to<>>;
    bool keepTranslations = false;
    KeptTranslations keptRuleTranslations, keptSelectTranslations;
    void forgetTranslations()
    {
        keptRuleTranslations.clear();
        keptSelectTranslations.clear();
    }

    // The document folders a run has made or found, so that it looks for each only once, and the
    // documents it writes into them.
    fs::RunFolders folders;

    // Per document.
    QString includedFunctionsText;
    QString variablesText;
    QString declaredVariablesText;

    // Reset_Object_State: the variables text and the field records start afresh.
    void resetObjectState();

    // Sets the error text of a handler and writes it to the log.
    void failWith(Handler handler, const QorxError& e, const QString& hint = {});
};

// Runs a step under a procedure's handler: any error becomes its text, set as the error text and
// logged; the step then reports False. `hint` is read when the error happens.
bool guarded(LegacyContext& ctx, Handler handler, const std::function<bool()>& step,
             const std::function<QString()>& hint = {});

// Escape_XML: "&" first, then "<", ">" and the double quote become entity references.
QString escapeXml(const QString& text);
// The same escaping appended to `out`.
void appendEscapedXml(QString& out, QStringView text);
// A fixed-width code part: cut or blank-padded to `width`.
QString fixedWidth(const QString& s, int width);
// The time of a log line, in the general date format.
QString nowText();

} // namespace qorx::xmlgen::legacy
