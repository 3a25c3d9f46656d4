/*
 * Supplies the builder component of the legacy build: the inherited operations run on an
 * LgyXmlBuilder, and CreateLegacyTableNode turns the host's pairs into an ordered dictionary for
 * that builder, recording a QorxError there.
 */
#include "LgyCreateXML.h"

#include "ComponentRegistry.h"

namespace qorx::mo {

QORX_REGISTER_COMPONENT("ZelkLGYMappingObjects.CreateXML", LgyCreateXML);

// The builder must be an LgyXmlBuilder, because legacyBuilder() casts to that type without a
// check.
LgyCreateXML::LgyCreateXML(QObject* parent) : CreateXML(std::make_unique<LgyXmlBuilder>(), parent) {}

bool LgyCreateXML::CreateLegacyTableNode(const QVariantList& ObjDictionary, const QString& StrTableName,
                                         bool BoolSource)
{
    try {
        OrderedDictionary fields;
        for (const QVariant& pair : ObjDictionary) {
            // A missing name or item becomes empty text.
            const QVariantList kv = pair.toList();
            fields.add(kv.value(0).toString(), kv.value(1).toString());
        }
        return legacyBuilder().createLegacyTableNode(fields, StrTableName, BoolSource);
    } catch (const QorxError& e) {
        builder().setError(e.number(),
                           e.description() + QStringLiteral(" : Error Creating field Node for table ") +
                               StrTableName,
                           QStringLiteral("CreateTableFIeldNode"));
        return false;
    }
}

} // namespace qorx::mo
