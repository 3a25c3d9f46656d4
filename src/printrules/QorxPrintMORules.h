/*
 * Puts a rule printer behind Qt's meta-object system, so that a host can drive it by property and
 * method names. The property setters store into the printer's request, the invokable methods start
 * the work, and the getters return the texts and the message that the printer holds. The order is
 * therefore to write the request, call GenerateScript, check its result and then read the section
 * texts or the whole listing.
 */
#pragma once

// The two rule printer classes of Qorx20PrintMORules, "Qorx20PrintMORules.QorxPrintMORules"
// (profiles whose sources are target-ERP tables) and "Qorx20PrintMORules.QorxPrintLgyMORules"
// (legacy sources). Thin facades over RulePrinter with the same interface; the request
// properties are write-only.

#include "RulePrinter.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace qorx::printrules {

// Common base of the two components. Its constructor is protected, so an instance comes from a
// derived class that fixes the flavour. A Q_PROPERTY needs a READ function unless it names a
// member, which is why the write-only properties have dummy getters.
class PrintMORulesFacade : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int MigrationProfile READ writeOnlyNumber WRITE setMigrationProfile)
    Q_PROPERTY(QString PackageName READ writeOnlyText WRITE setPackageName)
    Q_PROPERTY(QString ModuleName READ writeOnlyText WRITE setModuleName)
    Q_PROPERTY(QString TableName READ writeOnlyText WRITE setTableName)
    Q_PROPERTY(QString Version READ writeOnlyText WRITE setVersion)
    Q_PROPERTY(QString Release READ writeOnlyText WRITE setRelease)
    Q_PROPERTY(QString Customer READ writeOnlyText WRITE setCustomer)
    Q_PROPERTY(bool Mscript READ writeOnlyFlag WRITE setMscript)
    Q_PROPERTY(QString Revision READ writeOnlyText WRITE setRevision)
    Q_PROPERTY(QString Docs READ writeOnlyText WRITE setDocs)
    Q_PROPERTY(QString ActiveConnectionString READ writeOnlyText WRITE setActiveConnectionString)
    Q_PROPERTY(QString ErrorMessage READ errorMessage)
    Q_PROPERTY(QString GetVars READ getVars)
    Q_PROPERTY(QString GetPreCond READ getPreCond)
    Q_PROPERTY(QString GetMainQry READ getMainQry)
    Q_PROPERTY(QString GetDumps READ getDumps)
    Q_PROPERTY(QString GetFuncs READ getFuncs)
    Q_PROPERTY(QString GetScripts READ getScripts)
public:
    ~PrintMORulesFacade() override;

    // Write-only properties read as nothing.
    int writeOnlyNumber() const { return 0; }
    QString writeOnlyText() const { return {}; }
    bool writeOnlyFlag() const { return false; }

    void setMigrationProfile(int value) { m_printer.request().migrationProfile = value; }
    void setPackageName(const QString& value) { m_printer.request().packageName = value; }
    void setModuleName(const QString& value) { m_printer.request().moduleName = value; }
    void setTableName(const QString& value) { m_printer.request().tableName = value; }
    void setVersion(const QString& value) { m_printer.request().version = value; }
    void setRelease(const QString& value) { m_printer.request().release = value; }
    void setCustomer(const QString& value) { m_printer.request().customer = value; }
    // Makes GenerateScript replace the table code by that of the base table and look for dumps in
    // its child tables.
    void setMscript(bool value) { m_printer.request().mscript = value; }
    // Empty prints the current rows, "checkout" the development VRC, and other text must be a
    // revision number. It is checked in GenerateScript, not here.
    void setRevision(const QString& value) { m_printer.request().revision = value; }
    // Just the exact text "Yes" turns the documentation on; "yes" or "YES" leaves it out.
    void setDocs(const QString& value) { m_printer.request().docs = value; }
    // Nothing is opened here; the string is used at the first read of an operation.
    void setActiveConnectionString(const QString& value)
    {
        m_printer.request().activeConnectionString = value;
    }

    QString errorMessage() const { return m_printer.errorMessage(); }
    // Filled by GenerateScript alone, as the facade has no separate step for the variables.
    QString getVars() const { return m_printer.vars(); }
    QString getPreCond() const { return m_printer.preCond(); }
    QString getMainQry() const { return m_printer.mainQry(); }
    QString getDumps() const { return m_printer.dumps(); }
    QString getFuncs() const { return m_printer.funcs(); }
    QString getScripts() const { return m_printer.scripts(); }

    Q_INVOKABLE bool GenerateScript();
    // I_BoolOwner is accepted and neither read nor changed.
    Q_INVOKABLE bool GenerateScript(bool I_BoolOwner);
    // The steps depend on each other through the printer's token lists: the main query needs the
    // source tables found in the precondition, the dumps need the numbers found in the
    // precondition, main query and functions. GenerateScript empties texts and lists before it
    // runs them; a step called by itself adds to what is there.
    Q_INVOKABLE bool RetrieveAndFormatPreCond();
    Q_INVOKABLE bool RetrieveAndFormatMainQry();
    Q_INVOKABLE bool RetrieveAndFormatDumps();
    Q_INVOKABLE bool RetrieveAndFormatFunctions();
    Q_INVOKABLE QString FormatVariables(const QString& StrInputString);
    // C++ callers that pass a modifiable QVariant get the other overload and find their variant
    // changed; calls by name through the meta-object reach this one.
    Q_INVOKABLE QString FormatSections(const QVariant& varScript);
    // The caller's variant receives the lower-cased text at once and the result at the end.
    QString FormatSections(QVariant& varScript);
    Q_INVOKABLE QString FormatFunctions(const QVariant& varFunc);
    QString FormatFunctions(QVariant& varFunc);
    // The tokens are not returned; they are added to the list in the printer that the later steps
    // read.
    Q_INVOKABLE bool GetMigrateTokens(const QString& StrInputString);
    Q_INVOKABLE bool GetDumpTokens(const QString& StrInputString);
    Q_INVOKABLE QString GetFormatDocs(const QString& StrInputString);
    Q_INVOKABLE QString GetFormatDumpText(const QString& StrInputString);

    // Gives C++ code what the properties leave out, such as useConnection and the settled revision
    // state.
    RulePrinter& printer() { return m_printer; }

protected:
    PrintMORulesFacade(Flavour flavour, QObject* parent);

private:
    RulePrinter m_printer;
};

class QorxPrintMORules : public PrintMORulesFacade
{
    Q_OBJECT
public:
    explicit QorxPrintMORules(QObject* parent = nullptr);
};

class QorxPrintLgyMORules : public PrintMORulesFacade
{
    Q_OBJECT
public:
    explicit QorxPrintLgyMORules(QObject* parent = nullptr);
};

} // namespace qorx::printrules
