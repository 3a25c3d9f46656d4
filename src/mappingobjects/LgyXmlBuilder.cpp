/*
 * Turns the fields of one legacy table into XML elements under SRCTAB or TARTAB. Both public
 * overloads pass buildLegacyTable a small function that supplies the n-th field's name and six
 * values, so the nodes are made in one place. Joined items first go through splitLegacyFieldItem;
 * fields read apart skip that step.
 */
#include "LgyXmlBuilder.h"

namespace qorx::mo {

QStringList splitLegacyFieldItem(const QString& item)
{
    const QStringList raw = item.split(QLatin1Char(','));
    if (raw.size() <= 6)
        return raw;
    // The last four values hold no commas, so extra pieces belong to the description:
    // "1,a,b,C,10,0,9" gives 7 pieces and tail 3, hence "1", "a,b", "C", "10", "0", "9".
    const qsizetype tail = raw.size() - 4;
    return QStringList{raw.first(), raw.mid(1, tail - 1).join(QLatin1Char(','))} + raw.mid(tail);
}

bool LgyXmlBuilder::createLegacyTableNode(const OrderedDictionary& fields, const QString& tableCode,
                                          bool source)
{
    const QList<OrderedDictionary::Entry>& entries = fields.entries();
    return buildLegacyTable(tableCode, source, entries.size(),
                            [&](qsizetype n, std::array<QString, 6>& values) -> const QString& {
                                const QStringList split = splitLegacyFieldItem(entries[n].second);
                                // An item of fewer than six values stops the build;
                                // buildLegacyTable catches the error and records it. Elements
                                // already added stay in the document.
                                if (split.size() < 6)
                                    throw QorxError::runtime(err::SubscriptOutOfRange);
                                for (size_t v = 0; v < values.size(); ++v)
                                    values[v] = split[qsizetype(v)];
                                // The name is returned by reference, so it must refer to the
                                // caller's list, not to a local.
                                return entries[n].first;
                            });
}

bool LgyXmlBuilder::createLegacyTableNode(const std::vector<LegacyField>& fields, const QString& tableCode,
                                          bool source)
{
    return buildLegacyTable(tableCode, source, qsizetype(fields.size()),
                            [&](qsizetype n, std::array<QString, 6>& values) -> const QString& {
                                values = fields[size_t(n)].values;
                                return fields[size_t(n)].name;
                            });
}

template <typename Field>
bool LgyXmlBuilder::buildLegacyTable(const QString& tableCode, bool source, qsizetype count, Field field)
{
    try {
        pugi::xml_node group =
            createNode(source ? QStringLiteral("SRCTAB") : QStringLiteral("TARTAB"), QString(), false, false);
        pugi::xml_node table = group ? createSubNode(group, tableCode) : pugi::xml_node();
        if (!group || !table)
            return false;
        static const char* const attributes[] = {"FNo", "No", "DSCA", "TYPE", "NRDL", "SPOS", "EPOS"};
        // Index into the six values for each attribute: FNo and No both take value 0, the sequence
        // number, and EPOS takes value 5.
        static const int valueOf[] = {0, 0, 1, 2, 3, 4, 5};
        // A table of many fields is not searched from its start for every field added to it.
        ChildIndex children(table);
        // One array serves all fields, so each call of field must overwrite all six values.
        std::array<QString, 6> values;
        for (qsizetype n = 0; n < count; ++n) {
            const QString& name = field(n, values);
            bool created = false;
            pugi::xml_node element = createSubNode(table, children, name, created);
            if (!element)
                throw QorxError::runtime(err::ObjectNotSet);
            for (int a = 0; a < 7; ++a)
                putAttribute(element, attributes[a], values[size_t(valueOf[a])], created);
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
