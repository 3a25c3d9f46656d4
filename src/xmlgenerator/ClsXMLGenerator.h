/*
 * Declares the generator component as a host sees it: properties that fill a settings object and a
 * context, and operations that use them. A host sets the profile, range and paths first, then
 * calls GenerateXMLFile and reads the counters, the list of files and the error text. Operations
 * come in two shapes, one with typed results for C++ callers and one invokable by name that
 * returns a single value. QObject has to stay the first base class, as Qt's meta-object compiler
 * requires; ComponentLink beside it supplies the connection string and log file properties.
 */
#pragma once

#include "ComponentLink.h"
#include "GenerationRun.h"
#include "GeneratorContext.h"

#include <QObject>

#include <memory>

namespace qorx {
class TextStream;
}

namespace qorx::xmlgen {

class XmlRepository;

// Which mapping-object statuses a run exports.
enum EnumGenerateXML {
    // The numbers are what XMLGenerationOption takes, so they must not shift. Each stands for a
    // list of status letters: 0 selects 'G', 1 'M', 2 'V', and 3 both 'V' and 'G'.
    ONLY_DEFAULT_GENERATED = 0,
    ONLY_MAINTAINED = 1,
    ONLY_VERIFIED = 2,
    GENERATED_AND_VERIFIED = 3,
    // Selects the same six statuses as All (V, G, M, E, X and D), which is wider than the three in
    // its name.
    GENERATED_VERIFIED_MAINTAINED = 4,
    All = 5,
};

// The component "Qorx20XMLGenerator.ClsXMLGenerator": writes one conversion-object XML file per
// mapping object of a profile. A thin facade over GenerationRun and the document writers.
class ClsXMLGenerator : public QObject, public ComponentLink
{
    Q_OBJECT
    Q_PROPERTY(int MigrationProfile READ migrationProfile WRITE setMigrationProfile)
    Q_PROPERTY(QString PackageFrom READ packageFrom WRITE setPackageFrom)
    Q_PROPERTY(QString ModuleFrom READ moduleFrom WRITE setModuleFrom)
    Q_PROPERTY(QString TableFrom READ tableFrom WRITE setTableFrom)
    Q_PROPERTY(QString PackageTo READ packageTo WRITE setPackageTo)
    Q_PROPERTY(QString ModuleTo READ moduleTo WRITE setModuleTo)
    Q_PROPERTY(QString TableTo READ tableTo WRITE setTableTo)
    Q_PROPERTY(QString ConnectionString READ connectionString WRITE setConnectionString)
    Q_PROPERTY(QString XMLPath READ xmlPath WRITE setXmlPath)
    Q_PROPERTY(bool Include2GBCheck READ include2GBCheck WRITE setInclude2GBCheck)
    Q_PROPERTY(int XMLGenerationOption READ generationOption WRITE setGenerationOption)
    Q_PROPERTY(bool ClearXMLDirectory READ clearXmlDirectory WRITE setClearXmlDirectory)
    Q_PROPERTY(QString ListOfXMLGenerated READ listOfXMLGenerated)
    Q_PROPERTY(QString ErrorDescription READ errorDescription)
    Q_PROPERTY(QObject* LogFileName READ logFile WRITE setLogFile)
    Q_PROPERTY(QString UserName READ userName WRITE setUserName)
    Q_PROPERTY(QString ListOfMappingObjectsSelected READ selectedObjects WRITE setSelectedObjects)
    Q_PROPERTY(bool TraverseGeneration READ traverse WRITE setTraverse)
    Q_PROPERTY(int NoOfXMLGenerated READ noOfXMLGenerated)
    Q_PROPERTY(bool ConsiderCheckedOutVersions READ considerCheckedOut WRITE setConsiderCheckedOut)
    Q_PROPERTY(bool SplitProcvms READ splitProcvms WRITE setSplitProcvms)
public:
    explicit ClsXMLGenerator(QObject* parent = nullptr);
    ~ClsXMLGenerator() override;

    int migrationProfile() const { return static_cast<int>(m_settings.migrationProfile); }
    void setMigrationProfile(int value) { m_settings.migrationProfile = value; }
    QString packageFrom() const { return m_settings.range.fromPac; }
    // Lower-cased and brought to exactly two characters, so the getter can return other text than
    // was set: "A" comes back as "a" and a blank. Modules get three characters in the same way.
    void setPackageFrom(const QString& value);
    QString moduleFrom() const { return m_settings.range.fromMod; }
    void setModuleFrom(const QString& value);
    QString tableFrom() const { return m_settings.range.fromTbl; }
    // Filled with zeros on the left instead of blanks on the right: "12" is kept as "012".
    void setTableFrom(const QString& value);
    QString packageTo() const { return m_settings.range.toPac; }
    void setPackageTo(const QString& value);
    QString moduleTo() const { return m_settings.range.toMod; }
    void setModuleTo(const QString& value);
    QString tableTo() const { return m_settings.range.toTbl; }
    void setTableTo(const QString& value);
    QString xmlPath() const { return m_ctx.xmlPath; }
    // Kept as given; blanks at its ends are removed only when ClearXMLDirectory is written.
    void setXmlPath(const QString& value) { m_ctx.xmlPath = value; }
    bool include2GBCheck() const { return m_ctx.include2GBCheck; }
    void setInclude2GBCheck(bool value) { m_ctx.include2GBCheck = value; }
    int generationOption() const { return m_settings.generationOption; }
    // A value outside the enumeration leaves the status list of the previous option in force.
    void setGenerationOption(int value);
    // False whatever was written: writing the property is an action, and no state of it remains to
    // be read.
    bool clearXmlDirectory() const { return false; }
    // Acts at once on the current XMLPath, deleting and remaking the folder for true. A property
    // setter returns nothing, so a host has to look at ErrorDescription afterwards.
    void setClearXmlDirectory(bool value);
    QString listOfXMLGenerated() const { return m_ctx.listOfXMLGenerated; }
    QString errorDescription() const { return m_ctx.errorDescription; }
    QString userName() const { return m_userName; }
    void setUserName(const QString& value) { m_userName = value; }
    QString selectedObjects() const { return m_settings.selectedObjects; }
    void setSelectedObjects(const QString& value) { m_settings.selectedObjects = value; }
    bool traverse() const { return m_settings.traverse; }
    void setTraverse(bool value) { m_settings.traverse = value; }
    int noOfXMLGenerated() const { return m_noOfXMLGenerated; }
    bool considerCheckedOut() const { return m_settings.considerCheckedOut; }
    void setConsiderCheckedOut(bool value) { m_settings.considerCheckedOut = value; }
    bool splitProcvms() const { return m_ctx.splitProcvms; }
    void setSplitProcvms(bool value) { m_ctx.splitProcvms = value; }

    // The status list the next run selects with.
    QString statusList() const { return m_settings.statusList; }
    // The counters of the last run.
    const RunCounts& lastCounts() const { return m_counts; }

    // Called with the table counter and code of each table a run takes.
    void setProgressHandler(std::function<void(qint64, const QString&)> handler) { m_settings.progress = std::move(handler); }

    // False when the run failed; the counters are refreshed either way, so after a failure they
    // show how far the run counted.
    Q_INVOKABLE bool GenerateXMLFile();

    // Success and text come apart here, so that a true with an empty result can be told from a
    // failure; the variant by name cannot show this.
    bool replaceEmptyDefaultTarget(const QString& sourceAppl, const QString& targetAppl, const QString& text,
                                   QString& result);
    bool addSplitQueriesToPrecondition(const QString& sourceAppl, const QString& text, const QString& targetTable,
                                       QString& result);
    // Gives back two texts: the fields as its value and a second list through storedList, which
    // get_split_fields discards.
    QString getSplitFields(const QString& sourceAppl, const QString& targetTable, const QString& sourceTable,
                           QString& storedList);
    // Throws QorxError when the data access fails.
    qint32 rowSizeofTable(const QString& appl, const QString& table);

    // The same operations for hosts that call by name: the rewritten text (empty on failure).
    Q_INVOKABLE QString Replace_Empty_Default_Target(const QString& StrSrcAppl, const QString& StrTrgAppl,
                                                     const QString& StrString);
    Q_INVOKABLE QString AddSplitQueries_to_Precondition(const QString& StrSrcAppl, const QString& InString,
                                                        const QString& strTgtTable);
    Q_INVOKABLE QString get_split_fields(const QString& StrSrcAppl, const QString& strTgtTable,
                                         const QString& StrSrcTable);
    // Lets no exception out to the host: a failure gives 0 and sets ErrorDescription.
    Q_INVOKABLE int RowSizeofTable(const QString& i_StrAppl, const QString& i_StrTable);

private:
    // Runs an operation with a repository for its duration; failures that escape the
    // operation's own handler become the error text.
    bool withRepository(const std::function<bool()>& operation);

    // ComponentLink keeps a pointer to this member, so it has to stay in place as long as the
    // component. What the rewriter and the split code must also see, such as the path or the log,
    // belongs here.
    GeneratorContext m_ctx;
    // What only a run needs: profile, range, statuses and selected objects. The rewriter and the
    // split code are not given it.
    RunSettings m_settings;
    RunCounts m_counts;
    QString m_userName;
    // The object counter of the last run, narrowed to fit the int property; 0 before the first
    // run.
    qint32 m_noOfXMLGenerated = 0;
};

} // namespace qorx::xmlgen
