#pragma once

#include "ComponentLink.h"
#include "LegacyContext.h"
#include "LegacyRun.h"

#include <QObject>

#include <memory>

namespace qorx {
class TextStream;
}

namespace qorx::xmlgen {

class XmlRepository;

// The component "Qorx20XMLGenerator.ClsXMLLegacy": writes the enciphered legacy conversion-object
// documents of a profile whose source is a legacy application, with the conversion-code file,
// Schema.ini, the lookup file and the split information. A thin facade over legacy::LegacyRun
// and the section classes; results are returned rather than written back through by-reference
// arguments, so that hosts calling by name receive them.
class ClsXMLLegacy : public QObject, public ComponentLink
{
    Q_OBJECT
    Q_PROPERTY(int MigrationProfile READ migrationProfile WRITE setMigrationProfile)
    Q_PROPERTY(bool ClearXMLDirectory READ clearXmlDirectory WRITE setClearXmlDirectory)
    Q_PROPERTY(QString PackageFrom READ packageFrom WRITE setPackageFrom)
    Q_PROPERTY(QString ModuleFrom READ moduleFrom WRITE setModuleFrom)
    Q_PROPERTY(QString TableFrom READ tableFrom WRITE setTableFrom)
    Q_PROPERTY(QString PackageTo READ packageTo WRITE setPackageTo)
    Q_PROPERTY(QString ModuleTo READ moduleTo WRITE setModuleTo)
    Q_PROPERTY(QString TableTo READ tableTo WRITE setTableTo)
    Q_PROPERTY(QString ConnectionString READ connectionString WRITE setConnectionString)
    Q_PROPERTY(QString XMLPath READ xmlPath WRITE setXmlPath)
    Q_PROPERTY(bool TraverseGeneration READ traverse WRITE setTraverse)
    Q_PROPERTY(bool ConsiderCheckedOutVersions READ considerCheckedOut WRITE setConsiderCheckedOut)
    Q_PROPERTY(QObject* LogFileName READ logFile WRITE setLogFile)
    Q_PROPERTY(QString SchemaINIPath READ schemaIniPath WRITE setSchemaIniPath)
    Q_PROPERTY(QString UserName READ userName WRITE setUserName)
    Q_PROPERTY(QString ErrorDescription READ errorDescription)
    Q_PROPERTY(QString ListOfMappingObjectsSelected READ selectedObjects WRITE setSelectedObjects)
    Q_PROPERTY(bool SplitProcvms READ splitProcvms WRITE setSplitProcvms)
public:
    explicit ClsXMLLegacy(QObject* parent = nullptr);
    ~ClsXMLLegacy() override;

    int migrationProfile() const { return static_cast<int>(m_settings.migrationProfile); }
    void setMigrationProfile(int value) { m_settings.migrationProfile = value; }
    bool clearXmlDirectory() const { return false; }
    // Acts at once: XMLPath is trimmed and, for True, the folder is deleted with everything in it
    // and made again (the empty path, "/" and the home folder are refused). False when that
    // failed; the error text says why.
    bool setClearXmlDirectory(bool value);
    QString packageFrom() const { return m_settings.packageFrom; }
    void setPackageFrom(const QString& value) { m_settings.packageFrom = value.toLower(); }
    QString moduleFrom() const { return m_settings.moduleFrom; }
    void setModuleFrom(const QString& value) { m_settings.moduleFrom = value.toLower(); }
    QString tableFrom() const { return m_settings.tableFrom; }
    void setTableFrom(const QString& value) { m_settings.tableFrom = value; }
    QString packageTo() const { return m_settings.packageTo; }
    void setPackageTo(const QString& value) { m_settings.packageTo = value.toLower(); }
    QString moduleTo() const { return m_settings.moduleTo; }
    void setModuleTo(const QString& value) { m_settings.moduleTo = value.toLower(); }
    QString tableTo() const { return m_settings.tableTo; }
    void setTableTo(const QString& value) { m_settings.tableTo = value; }
    QString xmlPath() const { return m_ctx.xmlPath; }
    void setXmlPath(const QString& value) { m_ctx.xmlPath = value; }
    bool traverse() const { return m_settings.traverse; }
    void setTraverse(bool value) { m_settings.traverse = value; }
    bool considerCheckedOut() const { return m_ctx.considerCheckedOut; }
    void setConsiderCheckedOut(bool value) { m_ctx.considerCheckedOut = value; }
    QString schemaIniPath() const { return m_ctx.schemaIniPath; }
    void setSchemaIniPath(const QString& value) { m_ctx.schemaIniPath = value; }
    QString userName() const { return m_userName; }
    void setUserName(const QString& value) { m_userName = value; }
    QString errorDescription() const { return m_ctx.errorDescription; }
    QString selectedObjects() const { return m_settings.selectedObjects; }
    void setSelectedObjects(const QString& value) { m_settings.selectedObjects = value; }
    bool splitProcvms() const { return m_ctx.splitProcvms; }
    void setSplitProcvms(bool value) { m_ctx.splitProcvms = value; }

    // The counters of the last run, and whether its split information was written.
    const legacy::LegacyRunCounts& lastCounts() const { return m_counts; }
    bool splitInfoWritten() const { return m_splitInfoWritten; }
    // Called with the table counter and code of each table a run takes.
    void setProgressHandler(std::function<void(qint64, const QString&)> handler)
    {
        m_settings.progress = std::move(handler);
    }

    Q_INVOKABLE bool GenerateXMLFile();
    // The resolved text; empty when it failed (ErrorDescription says why).
    Q_INVOKABLE QString Replace_Empty_Default_Target(const QString& StrSrcAppl, const QString& StrTrgAppl,
                                                     const QString& StrString);
    Q_INVOKABLE bool ConstructSplitInfoFile(int IntMprf, const QString& StrSplitInfoFileName);
    Q_INVOKABLE QString GetConnStr(const QString& i_StrAppl, const QString& i_StrTable);
    // The rewritten text; the text unchanged when there is nothing to split, empty on failure.
    Q_INVOKABLE QString AddSplitQueries_to_Precondition(const QString& StrSrcAppl, const QString& InString,
                                                        const QString& strTgtTable);
    Q_INVOKABLE QString get_split_fields(const QString& StrSrcAppl, const QString& strTgtTable,
                                         const QString& StrSrcTable);
    Q_INVOKABLE QString GetFromToRange();

    // The same with the success of the operation apart from its text.
    bool replaceEmptyDefaultTarget(const QString& sourceAppl, const QString& targetAppl, const QString& text,
                                   QString& result);
    bool addSplitQueriesToPrecondition(const QString& sourceAppl, const QString& text,
                                       const QString& targetTable, QString& result);

private:
    // Runs an operation with a repository for its duration; a failure that escapes the
    // operation's own handler (no log stream) becomes the error text.
    bool withRepository(const std::function<bool()>& operation);

    legacy::LegacyContext m_ctx;
    legacy::LegacyRunSettings m_settings;
    legacy::LegacyRunCounts m_counts;
    bool m_splitInfoWritten = true;
    QString m_userName;
};

} // namespace qorx::xmlgen
