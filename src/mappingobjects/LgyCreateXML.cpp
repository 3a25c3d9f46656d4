#include "LgyCreateXML.h"

#include "ComponentRegistry.h"

namespace qorx::mo {

QORX_REGISTER_COMPONENT("ZelkLGYMappingObjects.CreateXML", LgyCreateXML);

QStringList splitLegacyFieldItem(const QString& item)
{
    const QStringList raw = item.split(QLatin1Char(','));
    if (raw.size() <= 6)
        return raw;
    const qsizetype tail = raw.size() - 4;
    return QStringList{raw.first(), raw.mid(1, tail - 1).join(QLatin1Char(','))} + raw.mid(tail);
}

bool createLegacyTableNode(XmlBuilder& builder, const OrderedDictionary& fields, const QString& tableCode,
                           bool source)
{
    try {
        pugi::xml_node group = builder.createNode(
            source ? QStringLiteral("SRCTAB") : QStringLiteral("TARTAB"), QString(), false, false);
        pugi::xml_node table = group ? builder.createSubNode(group, tableCode) : pugi::xml_node();
        if (!group || !table)
            return false;
        static const char* const attributes[] = {"FNo", "No", "DSCA", "TYPE", "NRDL", "SPOS", "EPOS"};
        static const int valueOf[] = {0, 0, 1, 2, 3, 4, 5};
        for (const OrderedDictionary::Entry& entry : fields.entries()) {
            const QStringList values = splitLegacyFieldItem(entry.second);
            if (values.size() < 6)
                throw QorxError::runtime(err::SubscriptOutOfRange);
            pugi::xml_node field = builder.createSubNode(table, entry.first);
            if (!field)
                throw QorxError::runtime(err::ObjectNotSet);
            for (int a = 0; a < 7; ++a)
                builder.createAttributeForNode(field, QLatin1String(attributes[a]), values[valueOf[a]]);
        }
        return true;
    } catch (const QorxError& e) {
        builder.setError(e.number(),
                         e.description() + QStringLiteral(" : Error Creating field Node for table ") +
                             tableCode,
                         QStringLiteral("CreateTableFIeldNode"));
        return false;
    }
}

LgyCreateXML::LgyCreateXML(QObject* parent) : CreateXML(XmlBuilder::Options{false}, parent) {}

bool LgyCreateXML::CreateLegacyTableNode(const QVariantList& ObjDictionary, const QString& StrTableName,
                                         bool BoolSource)
{
    try {
        OrderedDictionary fields;
        for (const QVariant& pair : ObjDictionary) {
            const QVariantList kv = pair.toList();
            fields.add(kv.value(0).toString(), kv.value(1).toString());
        }
        return createLegacyTableNode(builder(), fields, StrTableName, BoolSource);
    } catch (const QorxError& e) {
        builder().setError(e.number(),
                           e.description() + QStringLiteral(" : Error Creating field Node for table ") +
                               StrTableName,
                           QStringLiteral("CreateTableFIeldNode"));
        return false;
    }
}

} // namespace qorx::mo
