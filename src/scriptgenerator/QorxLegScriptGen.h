/*
 * Offers the legacy generator to a host as properties and invokable operations. The settings are
 * written through the generator and read back from the legacy part of its state, while the target
 * table list and the error message come from the common part and are read-only here. Set the
 * paths, the database and the commit rate before calling an operation, since the calls take few of
 * these values as arguments. Beside the two generating operations, the smaller ones return single
 * pieces of script text or answer a question about the script.
 */
#pragma once

#include "LegacyScriptGenerator.h"

#include <QObject>

namespace qorx::scriptgen {

// The component "Qorx20ScriptGenerator.QorxLegScriptGen": properties and operations of the
// legacy script generator, delegating to legacy::LegacyScriptGenerator. Database takes the
// values of DriverDatabase (0 DIRECTTARVO to 8 SQLL2).
class QorxLegScriptGen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString XMLFileFullPath READ xmlFileFullPath WRITE setXMLFileFullPath)
    Q_PROPERTY(QString TargetTableList READ targetTableList)
    Q_PROPERTY(QObject* LogFileObject READ logFileObject WRITE setLogFileObject)
    Q_PROPERTY(QString BadFileFullPath READ badFileFullPath WRITE setBadFileFullPath)
    Q_PROPERTY(QString DataFileFullPath READ dataFileFullPath WRITE setDataFileFullPath)
    Q_PROPERTY(QString ConversionCodeXMLPath READ conversionCodeXMLPath WRITE setConversionCodeXMLPath)
    Q_PROPERTY(int Database READ database WRITE setDatabase)
    Q_PROPERTY(QString Column_Separator READ columnSeparator WRITE setColumnSeparator)
    Q_PROPERTY(QString OutPutDatFileName READ outPutDatFileName WRITE setOutPutDatFileName)
    Q_PROPERTY(QString ErrorMessage READ errorMessage)
    Q_PROPERTY(int CommitRate READ commitRate WRITE setCommitRate)
public:
    explicit QorxLegScriptGen(QObject* parent = nullptr);
    ~QorxLegScriptGen() override;

    QString xmlFileFullPath() const { return m_generator.state().legacy.XMLFileFullPath; }
    // This setter and setDataFileFullPath() call a method of the generator, whereas the other
    // setters assign the setting directly. Keep that route, so that whatever the generator does
    // with a path is not bypassed.
    void setXMLFileFullPath(const QString& value) { m_generator.setXMLFileFullPath(value); }
    QString targetTableList() const { return m_generator.state().TargetTableList; }
    QObject* logFileObject() const { return m_log; }
    void setLogFileObject(QObject* value);
    QString badFileFullPath() const { return m_generator.state().legacy.BadFileFullPath; }
    void setBadFileFullPath(const QString& value) { m_generator.settings().BadFileFullPath = value; }
    QString dataFileFullPath() const { return m_generator.state().legacy.DataFileFullPath; }
    void setDataFileFullPath(const QString& value) { m_generator.setDataFileFullPath(value); }
    QString conversionCodeXMLPath() const { return m_generator.state().legacy.ConversionCodeXMLPath; }
    void setConversionCodeXMLPath(const QString& value)
    {
        m_generator.settings().ConversionCodeXMLPath = value;
    }
    int database() const { return m_generator.state().legacy.Database; }
    // Stored as a plain int without conversion to DriverDatabase, so the getter returns exactly
    // the number that was set.
    void setDatabase(int value) { m_generator.settings().Database = value; }
    QString columnSeparator() const { return m_generator.state().legacy.Column_Separator; }
    void setColumnSeparator(const QString& value) { m_generator.settings().Column_Separator = value; }
    QString outPutDatFileName() const { return m_generator.state().legacy.OutPutDatFileName; }
    void setOutPutDatFileName(const QString& value) { m_generator.settings().OutPutDatFileName = value; }
    QString errorMessage() const { return m_generator.state().ErrorMessage; }
    int commitRate() const { return m_generator.state().legacy.CommitRate; }
    // The property is an int, but CodeToCommitRecords() takes its record count as a qint16. A rate
    // above 32767 can be held here and yet not be passed there unchanged.
    void setCommitRate(int value) { m_generator.settings().CommitRate = value; }

    Q_INVOKABLE bool BuildConversionCode();
    // StrGenScript is an output: the caller supplies the string that receives the script.
    Q_INVOKABLE bool GenerateScript(QString& StrGenScript);
    Q_INVOKABLE QString AddFunctions(const QString& i_StrScript, const QString& i_StrFunctionLst,
                                     const QString& i_StrObjName);
    Q_INVOKABLE QString ModifyWhere(const QString& i_StrWherePart);
    Q_INVOKABLE QString CodeToCommitRecords(qint16 i_intNrRec);
    Q_INVOKABLE bool IsConnectionOpened(const QString& i_StrConObj);
    Q_INVOKABLE QString CheckAndCommit();
    Q_INVOKABLE QString LogErrorFunction();
    Q_INVOKABLE QString CheckForCancel();

    // Gives C++ callers the same generator that the properties use, so a change made through it
    // shows in the properties at once. The reference is valid only as long as this component
    // lives.
    legacy::LegacyScriptGenerator& generator() { return m_generator; }

private:
    legacy::LegacyScriptGenerator m_generator;
    // Kept for reading the property back and not owned. The host must keep the object alive while
    // the generator can still write to it.
    QObject* m_log = nullptr;
};

} // namespace qorx::scriptgen
