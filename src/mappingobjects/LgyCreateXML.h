#pragma once

#include "CreateXML.h"

namespace qorx::mo {

// Adds the fields of one legacy table or flat file to the document under SRCTAB (source) or
// TARTAB (target): one element per field, named as the field, with FNo, No, DSCA, TYPE, NRDL,
// SPOS and EPOS from the item "seqn,dsca,dtyp,nrdl,spos,epos". A second call for the same table
// reuses its elements. Failures are recorded in the builder and give False.
bool createLegacyTableNode(XmlBuilder& builder, const OrderedDictionary& fields, const QString& tableCode,
                           bool source);

// The six values of a legacy field item. A description holding commas is kept whole: the values
// after it are taken from the end.
QStringList splitLegacyFieldItem(const QString& item);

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
};

} // namespace qorx::mo
