#pragma once

#include "CreateXML.h"
#include "LgyXmlBuilder.h"

namespace qorx::mo {

// The builder component of the legacy build ("ZelkLGYMappingObjects.CreateXML"): the standard
// builder with table and field names kept in their case, and the legacy table operation.
class LgyCreateXML : public CreateXML
{
    Q_OBJECT
public:
    explicit LgyCreateXML(QObject* parent = nullptr);

    // By name the dictionary is a list of [field name, item] pairs in insertion order.
    Q_INVOKABLE bool CreateLegacyTableNode(const QVariantList& ObjDictionary, const QString& StrTableName,
                                           bool BoolSource);

    LgyXmlBuilder& legacyBuilder() { return static_cast<LgyXmlBuilder&>(builder()); }
};

} // namespace qorx::mo
