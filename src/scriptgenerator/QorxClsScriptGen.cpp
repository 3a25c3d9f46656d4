/*
 * Registers the component under its public name and passes its operations on to the
 * ScriptGenerator it holds. Nothing is computed here: results and errors come back through the
 * return values and through the properties that read the generator's state.
 */
#include "QorxClsScriptGen.h"

#include "ComponentRegistry.h"
#include "TextStream.h"

namespace qorx::scriptgen {

QORX_REGISTER_COMPONENT("Qorx20ScriptGenerator.QorxClsScriptGen", QorxClsScriptGen);

QorxClsScriptGen::QorxClsScriptGen(QObject* parent) : QObject(parent) {}

QorxClsScriptGen::~QorxClsScriptGen() = default;

void QorxClsScriptGen::setLogFileObject(QObject* value)
{
    m_log = value;
    // qobject_cast gives null for an object that is not a TextStream. The property then still
    // reads back the host's object while the generator has received null, and run() does not go on
    // without a log.
    m_generator.setLog(qobject_cast<TextStream*>(value));
}

bool QorxClsScriptGen::GenerateScriptWithListOfXML(const QString& StrXMLDirectoryPath,
                                                   const QString& StrScriptDirectory, int IntProfile)
{
    return m_generator.GenerateScriptWithListOfXML(StrXMLDirectoryPath, StrScriptDirectory, IntProfile);
}

bool QorxClsScriptGen::GenerateScript()
{
    return m_generator.GenerateScript();
}

bool QorxClsScriptGen::Replace_Select_Star(const QString& StrInString, QString& StrReturnString)
{
    return m_generator.Replace_Select_Star(StrInString, StrReturnString);
}

QString QorxClsScriptGen::TwoGBCheck_code(const QString& i_StrTable, const QString& StrFilePointer)
{
    return m_generator.TwoGBCheck_code(i_StrTable, StrFilePointer);
}

} // namespace qorx::scriptgen
