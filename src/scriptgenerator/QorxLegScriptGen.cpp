/*
 * Registers the legacy component under its public name and hands each operation to the
 * LegacyScriptGenerator it holds. All calls on one instance work on that same generator, so
 * settings made through the properties apply to the later operations.
 */
#include "QorxLegScriptGen.h"

#include "ComponentRegistry.h"
#include "TextStream.h"

namespace qorx::scriptgen {

QORX_REGISTER_COMPONENT("Qorx20ScriptGenerator.QorxLegScriptGen", QorxLegScriptGen);

QorxLegScriptGen::QorxLegScriptGen(QObject* parent) : QObject(parent) {}

QorxLegScriptGen::~QorxLegScriptGen() = default;

void QorxLegScriptGen::setLogFileObject(QObject* value)
{
    m_log = value;
    // The cast yields null when the object is not a TextStream, so the generator may be without a
    // log although LogFileObject still returns the object that was set.
    m_generator.setLog(qobject_cast<TextStream*>(value));
}

bool QorxLegScriptGen::BuildConversionCode()
{
    return m_generator.BuildConversionCode();
}

// The script text comes back through StrGenScript and the bool tells whether it was generated; the
// reference is passed straight on to the generator.
bool QorxLegScriptGen::GenerateScript(QString& StrGenScript)
{
    return m_generator.GenerateScript(StrGenScript);
}

QString QorxLegScriptGen::AddFunctions(const QString& i_StrScript, const QString& i_StrFunctionLst,
                                       const QString& i_StrObjName)
{
    return m_generator.AddFunctions(i_StrScript, i_StrFunctionLst, i_StrObjName);
}

QString QorxLegScriptGen::ModifyWhere(const QString& i_StrWherePart)
{
    return m_generator.ModifyWhere(i_StrWherePart);
}

QString QorxLegScriptGen::CodeToCommitRecords(qint16 i_intNrRec)
{
    return m_generator.CodeToCommitRecords(i_intNrRec);
}

bool QorxLegScriptGen::IsConnectionOpened(const QString& i_StrConObj)
{
    return m_generator.IsConnectionOpened(i_StrConObj);
}

QString QorxLegScriptGen::CheckAndCommit()
{
    return m_generator.CheckAndCommit();
}

QString QorxLegScriptGen::LogErrorFunction()
{
    return m_generator.LogErrorFunction();
}

QString QorxLegScriptGen::CheckForCancel()
{
    return m_generator.CheckForCancel();
}

} // namespace qorx::scriptgen
