/*
 * Lets a host build a mapping-object document by name, by passing each call on to the XmlBuilder
 * this component owns. The document and the error state live in that builder, so the calls on one
 * component add up to one result. The operations that take pairs first turn them into an
 * OrderedDictionary and record a QorxError on the builder instead of letting it out.
 */
#include "CreateXML.h"

#include "ComponentRegistry.h"

namespace qorx::mo {

QORX_REGISTER_COMPONENT("ZelkMappingObjects.CreateXML", CreateXML);

namespace {

// The order of the list is the order of adding. A pair that is too short gives empty text for what
// it lacks: ["a"] adds key a with an empty item.
OrderedDictionary toDictionary(const QVariantList& pairs)
{
    OrderedDictionary d;
    for (const QVariant& p : pairs) {
        const QVariantList kv = p.toList();
        d.add(kv.value(0).toString(), kv.value(1).toString());
    }
    return d;
}

} // namespace

bool CreateXML::CreatePreCondition(const QString& i_StrPreCondition, const QString& i_StrTxtn)
{
    // There is no catch in the plain forwarding calls, so an exception from the builder passes on
    // to the caller.
    return m_builder->createPreCondition(i_StrPreCondition, i_StrTxtn);
}

bool CreateXML::CreateVariablesNode(const QString& i_StrVariables)
{
    return m_builder->createVariablesNode(i_StrVariables);
}

bool CreateXML::CreateSourceTablesNode(const QString& i_StrSourceTables)
{
    return m_builder->createSourceTablesNode(i_StrSourceTables);
}

bool CreateXML::CreateMainQueryNode(const QString& i_StrMainQuery, const QString& i_StrSourceTable,
                                    const QString& i_StrTxtn)
{
    return m_builder->createMainQueryNode(i_StrMainQuery, i_StrSourceTable, i_StrTxtn);
}

QString CreateXML::GetFieldName(const QString& i_StrInputString)
{
    return m_builder->getFieldName(i_StrInputString);
}

bool CreateXML::CreateDumpNodes(const QVariantList& i_ObjDictionary)
{
    try {
        // Converted inside the try, so that an error raised while the pairs are added is recorded
        // like one from the build.
        OrderedDictionary d = toDictionary(i_ObjDictionary);
        return m_builder->createDumpNodes(d);
    } catch (const QorxError& e) {
        m_builder->setError(e.number(), e.description(), QStringLiteral("Create Dump Node"));
        return false;
    }
}

bool CreateXML::CreateFunctionsNode(const QString& StrFunction)
{
    return m_builder->createFunctionsNode(StrFunction);
}

bool CreateXML::CreateTableNode(const QVariantList& ObjDictionary, const QString& StrTableName,
                                bool BoolSource)
{
    try {
        OrderedDictionary d = toDictionary(ObjDictionary);
        return m_builder->createTableNode(d, StrTableName, BoolSource);
    } catch (const QorxError& e) {
        // The table name is added to the text: "X" for table t1 becomes "X : Error Creating field
        // Node for table t1".
        m_builder->setError(e.number(),
                            e.description() + QStringLiteral(" : Error Creating field Node for table ") +
                                StrTableName,
                            QStringLiteral("CreateTableFIeldNode"));
        return false;
    }
}

bool CreateXML::CreateTargetTablesNode(const QString& i_StrTargetTable)
{
    return m_builder->createTargetTablesNode(i_StrTargetTable);
}

void CreateXML::SetError(int i_IntErrorNumber, const QString& i_StrErrorDescription,
                         const QString& i_StrErrorSource)
{
    m_builder->setError(i_IntErrorNumber, i_StrErrorDescription, i_StrErrorSource);
}

} // namespace qorx::mo
