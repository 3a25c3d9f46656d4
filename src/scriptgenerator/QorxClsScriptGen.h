/*
 * Puts a property and method surface over one ScriptGenerator, so that a host can drive it through
 * Qt's meta-object system. Setters write into the generator's settings and getters read the same
 * state back, which makes the order simple: set the log and the options first, then call a
 * generate operation, then read the error properties. Settings stay in force between calls until
 * they are set again.
 */
#pragma once

#include "ScriptGenerator.h"

#include <QObject>

namespace qorx::scriptgen {

// The component "Qorx20ScriptGenerator.QorxClsScriptGen": properties and operations of the
// target-ERP script generator, delegating to ScriptGenerator.
class QorxClsScriptGen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Simulate READ simulate WRITE setSimulate)
    Q_PROPERTY(bool RecCounting READ recCounting WRITE setRecCounting)
    Q_PROPERTY(QString ListOfXMLFiles READ listOfXMLFiles WRITE setListOfXMLFiles)
    Q_PROPERTY(QString XMLFilePath READ xmlFilePath WRITE setXMLFilePath)
    Q_PROPERTY(QObject* LogFileObject READ logFileObject WRITE setLogFileObject)
    Q_PROPERTY(QString ScriptDirectory READ scriptDirectory WRITE setScriptDirectory)
    Q_PROPERTY(bool L1Driver READ l1Driver WRITE setL1Driver)
    Q_PROPERTY(QString ErrorMessage READ errorMessage)
    Q_PROPERTY(QString ListOfScriptsGenerated READ listOfScriptsGenerated)
    Q_PROPERTY(long ErrorNumber READ errorNumber)
    Q_PROPERTY(int Database_Driver_combination READ databaseDriver WRITE setDatabaseDriver)
    Q_PROPERTY(bool ReplaceSelectStar READ replaceSelectStar WRITE setReplaceSelectStar)
    Q_PROPERTY(bool Include2GBCheck READ include2GBCheck WRITE setInclude2GBCheck)
public:
    explicit QorxClsScriptGen(QObject* parent = nullptr);
    ~QorxClsScriptGen() override;

    bool simulate() const { return m_generator.state().settings.Simulate; }
    void setSimulate(bool value) { m_generator.settings().Simulate = value; }
    bool recCounting() const { return m_generator.state().settings.RecCounting; }
    void setRecCounting(bool value) { m_generator.settings().RecCounting = value; }
    // Comma-separated object codes, read only by GenerateScriptWithListOfXML(). The entry abcde123
    // stands for the file xabcde1230.xml in a folder abcde.
    QString listOfXMLFiles() const { return m_generator.state().settings.ListOfXMLFiles; }
    void setListOfXMLFiles(const QString& value) { m_generator.settings().ListOfXMLFiles = value; }
    QString xmlFilePath() const { return m_generator.state().settings.XMLFilePath; }
    // Goes through the generator instead of writing the setting directly, because the path is
    // trimmed there. A path of blanks thus becomes empty and run() refuses it.
    void setXMLFilePath(const QString& value) { m_generator.setXMLFilePath(value); }
    QObject* logFileObject() const { return m_log; }
    void setLogFileObject(QObject* value);
    QString scriptDirectory() const { return m_generator.state().settings.ScriptDirectory; }
    void setScriptDirectory(const QString& value) { m_generator.setScriptDirectory(value); }
    bool l1Driver() const { return m_generator.state().settings.L1Driver; }
    void setL1Driver(bool value) { m_generator.settings().L1Driver = value; }
    // A run does not clear this text when it starts, so it can still describe an earlier failure.
    // Look at the returned bool first.
    QString errorMessage() const { return m_generator.state().ErrorMessage; }
    QString listOfScriptsGenerated() const { return m_generator.state().ListOfScriptsGenerated; }
    // The checks in run() that return false set only the message; the number is set where an
    // exception is caught.
    long errorNumber() const { return m_generator.state().ErrorNumber; }
    int databaseDriver() const { return int(m_generator.state().settings.Database_Driver_combination); }
    // The values are 0 for DB2_L1, 1 for SQL_L1 and 2 for Others. The enum has a fixed 32-bit
    // underlying type, so another int is stored as it is and reads back as the same number.
    void setDatabaseDriver(int value)
    {
        m_generator.settings().Database_Driver_combination = DatabaseDriver(value);
    }
    bool replaceSelectStar() const { return m_generator.state().settings.ReplaceSelectStar; }
    void setReplaceSelectStar(bool value) { m_generator.settings().ReplaceSelectStar = value; }
    bool include2GBCheck() const { return m_generator.state().settings.Include2GBCheck; }
    void setInclude2GBCheck(bool value) { m_generator.settings().Include2GBCheck = value; }

    // Overwrites XMLFilePath and ScriptDirectory for each code it handles, so both hold the last
    // pair afterwards.
    Q_INVOKABLE bool GenerateScriptWithListOfXML(const QString& StrXMLDirectoryPath,
                                                 const QString& StrScriptDirectory, int IntProfile);
    Q_INVOKABLE bool GenerateScript();
    Q_INVOKABLE bool Replace_Select_Star(const QString& StrInString, QString& StrReturnString);
    // Receives nothing but its two arguments, so the Include2GBCheck setting does not switch it on
    // or off.
    Q_INVOKABLE QString TwoGBCheck_code(const QString& i_StrTable, const QString& StrFilePointer);

private:
    ScriptGenerator m_generator;
    // Not owned: the destructor leaves it alone, so the host must keep the log alive for as long
    // as scripts may be generated.
    QObject* m_log = nullptr;
};

} // namespace qorx::scriptgen
