/*
 * Builds numbers and arrays, tests and names kinds, and parts shared arrays before a write. Copies
 * of an array value share one ArrayData until mutableArray is called.
 */
#include "Value.h"

#include "HostObject.h"

#include <limits>

namespace qorx::script {

Value Value::number(qint64 n)
{
    if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
        return Value(qint32(n));
    // 2147483648 is the first positive number to land here; past 2^53 in size the double may be
    // rounded.
    return Value(double(n));
}

Value Value::array(std::vector<Value> items)
{
    auto data = std::make_shared<ArrayData>();
    data->items = std::move(items);
    return Value(std::move(data));
}

bool Value::isNumeric() const
{
    const Kind k = kind();
    // Goes by kind alone: Empty and a String such as "12" give false.
    return k == Kind::Long || k == Kind::Double || k == Kind::Boolean || k == Kind::Date;
}

ArrayData& Value::mutableArray()
{
    Q_ASSERT(m_kind == Kind::Array);
    ArrayRef& a = m_array;
    // Only the outer array is copied: an element that is itself an array stays shared until its
    // own mutableArray call.
    if (a.use_count() > 1)
        a = std::make_shared<ArrayData>(*a);
    return *a;
}

QString Value::typeName() const
{
    switch (kind()) {
    case Kind::Empty: return QStringLiteral("Empty");
    case Kind::Null: return QStringLiteral("Null");
    case Kind::Boolean: return QStringLiteral("Boolean");
    case Kind::Long: return QStringLiteral("Long");
    case Kind::Double: return QStringLiteral("Double");
    case Kind::String: return QStringLiteral("String");
    case Kind::Date: return QStringLiteral("Date");
    // A null reference has no object to ask for its name.
    case Kind::Object: return object() ? object()->typeName() : QStringLiteral("Nothing");
    case Kind::Array: return QStringLiteral("Variant()");
    }
    return {};
}

} // namespace qorx::script
