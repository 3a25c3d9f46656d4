#pragma once

#include "XmlBuilder.h"

namespace qorx::mo {

// The builder of the legacy build: names of tables and fields kept in their case, and the
// element kind of a legacy table or flat file.
class LgyXmlBuilder : public XmlBuilder
{
public:
    LgyXmlBuilder() : XmlBuilder(Options{false}) {}

    // Adds the fields of one legacy table or flat file under SRCTAB (source) or TARTAB (target):
    // one element per field, named as the field, with FNo, No, DSCA, TYPE, NRDL, SPOS and EPOS
    // from the item "seqn,dsca,dtyp,nrdl,spos,epos". A second call for the same table reuses its
    // elements. Failures are recorded and give False.
    bool createLegacyTableNode(const OrderedDictionary& fields, const QString& tableCode, bool source);
    // One legacy field read apart: its name and the six values of its item.
    struct LegacyField
    {
        QString name;
        std::array<QString, 6> values;
    };
    // The same from fields read apart (names distinct): no item is joined only to be split again.
    bool createLegacyTableNode(const std::vector<LegacyField>& fields, const QString& tableCode, bool source);

private:
    // `field(n, values)` fills the values of the n-th field and gives its name; it may throw.
    template <typename Field>
    bool buildLegacyTable(const QString& tableCode, bool source, qsizetype count, Field field);
};

// The six values of a legacy field item. A description holding commas is kept whole: the values
// after it are taken from the end.
QStringList splitLegacyFieldItem(const QString& item);

} // namespace qorx::mo
