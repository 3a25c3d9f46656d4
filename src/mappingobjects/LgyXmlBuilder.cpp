#include "LgyXmlBuilder.h"

namespace qorx::mo {

QStringList splitLegacyFieldItem(const QString& item)
{
    const QStringList raw = item.split(QLatin1Char(','));
    if (raw.size() <= 6)
        return raw;
    const qsizetype tail = raw.size() - 4;
    return QStringList{raw.first(), raw.mid(1, tail - 1).join(QLatin1Char(','))} + raw.mid(tail);
}

bool LgyXmlBuilder::createLegacyTableNode(const OrderedDictionary& fields, const QString& tableCode,
                                          bool source)
{
    try {
        pugi::xml_node group =
            createNode(source ? QStringLiteral("SRCTAB") : QStringLiteral("TARTAB"), QString(), false, false);
        pugi::xml_node table = group ? createSubNode(group, tableCode) : pugi::xml_node();
        if (!group || !table)
            return false;
        static const char* const attributes[] = {"FNo", "No", "DSCA", "TYPE", "NRDL", "SPOS", "EPOS"};
        static const int valueOf[] = {0, 0, 1, 2, 3, 4, 5};
        for (const OrderedDictionary::Entry& entry : fields.entries()) {
            const QStringList values = splitLegacyFieldItem(entry.second);
            if (values.size() < 6)
                throw QorxError::runtime(err::SubscriptOutOfRange);
            pugi::xml_node field = createSubNode(table, entry.first);
            if (!field)
                throw QorxError::runtime(err::ObjectNotSet);
            for (int a = 0; a < 7; ++a)
                createAttributeForNode(field, QLatin1String(attributes[a]), values[valueOf[a]]);
        }
        return true;
    } catch (const QorxError& e) {
        setError(e.number(),
                 e.description() + QStringLiteral(" : Error Creating field Node for table ") + tableCode,
                 QStringLiteral("CreateTableFIeldNode"));
        return false;
    }
}

} // namespace qorx::mo
