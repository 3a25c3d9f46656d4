#pragma once

#include "XmlBuilder.h"

#include <QObject>
#include <QVariantList>

namespace qorx::mo {

// The builder component ("ZelkMappingObjects.CreateXML"). The reader reaches the plain builder
// through builder(); by name, the dictionary operations take a list of [key, item] pairs in
// insertion order, and MappingObjectXML gives the document as text (the DOM itself is C++ only,
// as is CreateFieldNode, whose first argument is a DOM element).
class CreateXML : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString MappingObject READ mappingObject WRITE setMappingObject)
    Q_PROPERTY(QString MappingObjectXML READ mappingObjectXml)
public:
    explicit CreateXML(QObject* parent = nullptr) : QObject(parent), m_builder(std::make_unique<XmlBuilder>())
    {
    }
    // A build with its own builder (names kept in their case, further table kinds).
    explicit CreateXML(std::unique_ptr<XmlBuilder> builder, QObject* parent = nullptr)
        : QObject(parent), m_builder(std::move(builder))
    {
    }

    QString mappingObject() const { return m_builder->mappingObject(); }
    void setMappingObject(const QString& name) { m_builder->setMappingObject(name); }
    QString mappingObjectXml() const { return m_builder->xmlText(); }

    Q_INVOKABLE bool CreatePreCondition(const QString& i_StrPreCondition, const QString& i_StrTxtn);
    Q_INVOKABLE bool CreateVariablesNode(const QString& i_StrVariables);
    Q_INVOKABLE bool CreateSourceTablesNode(const QString& i_StrSourceTables);
    Q_INVOKABLE bool CreateMainQueryNode(const QString& i_StrMainQuery, const QString& i_StrSourceTable,
                                         const QString& i_StrTxtn);
    Q_INVOKABLE QString GetFieldName(const QString& i_StrInputString);
    Q_INVOKABLE bool CreateDumpNodes(const QVariantList& i_ObjDictionary);
    Q_INVOKABLE bool CreateFunctionsNode(const QString& StrFunction);
    Q_INVOKABLE bool CreateTableNode(const QVariantList& ObjDictionary, const QString& StrTableName,
                                     bool BoolSource);
    Q_INVOKABLE bool CreateTargetTablesNode(const QString& i_StrTargetTable);
    Q_INVOKABLE void SetError(int i_IntErrorNumber, const QString& i_StrErrorDescription,
                              const QString& i_StrErrorSource = QString());

    XmlBuilder& builder() { return *m_builder; }

private:
    std::unique_ptr<XmlBuilder> m_builder;
};

} // namespace qorx::mo
