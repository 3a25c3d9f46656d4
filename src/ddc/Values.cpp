/*
 * Gives dictionary values their text, tells whether two of them differ, and orders them as keys.
 * The test for a difference and the key order share the same number handling but not the same view
 * of null: differs() tells a null from empty text, while compareKeyValues() finds them equal.
 * compareKeys() applies that order to whole rows.
 */
#include "Values.h"

namespace qorx::ddc {

QString valueText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

bool isNumber(const QVariant& value)
{
    if (value.isNull())
        return false;
    // Any type not listed, a number delivered as a string included, is compared as text.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

namespace {

bool isWhole(const QVariant& v)
{
    return v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

int compareNumbers(const QVariant& a, const QVariant& b)
{
    // Whole numbers stay in 64 bits, since a double cannot tell 9007199254740992 from
    // 9007199254740993.
    if (isWhole(a) && isWhole(b)) {
        const qlonglong x = a.toLongLong();
        const qlonglong y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

bool differs(const QVariant& a, const QVariant& b)
{
    // Two nulls do not differ; a null and a zero do.
    if (a.isNull() || b.isNull())
        return a.isNull() != b.isNull();
    if (isNumber(a) && isNumber(b))
        return compareNumbers(a, b) != 0;
    return a.toString() != b.toString();
}

int compareKeyValues(const QVariant& a, const QVariant& b)
{
    const bool an = isNumber(a);
    const bool bn = isNumber(b);
    if (an && bn)
        return compareNumbers(a, b);
    if (an != bn) {
        // A number against a null: the null first; against text: the number first.
        if (a.isNull())
            return -1;
        if (b.isNull())
            return 1;
        return an ? -1 : 1;
    }
    // Here both are text or null. The result is reduced to -1, 0 or 1, as in the number branch.
    const int c = valueText(a).compare(valueText(b), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareKeys(const QVariantList& a, const std::vector<int>& aColumns, const QVariantList& b,
                const std::vector<int>& bColumns)
{
    // The first unequal column decides, so (1, B) comes before (2, A). bColumns must name the same
    // key columns in the same order and be at least as long as aColumns, because its index is not
    // checked.
    for (size_t i = 0; i < aColumns.size(); ++i) {
        const int c = compareKeyValues(a.at(aColumns[i]), b.at(bColumns[i]));
        if (c != 0)
            return c;
    }
    return 0;
}

} // namespace qorx::ddc
