#pragma once

#include <QString>

#include <memory>
#include <variant>
#include <vector>

namespace qorx::script {

class HostObject;
class Value;

struct EmptyValue
{
};
struct NullValue
{
};
// A date as the run time keeps it: days since 12/30/1899, the fraction the time of day.
struct DateValue
{
    double serial = 0;
};

// A one-dimensional array, lower bound 0. Arrays are values: a shared array is copied before
// one of its holders changes an element (see Value::mutableArray).
struct ArrayData
{
    std::vector<Value> items;
};

using ObjectRef = std::shared_ptr<HostObject>;
using ArrayRef = std::shared_ptr<ArrayData>;

// The one value type of the script language.
class Value
{
public:
    enum class Kind { Empty, Null, Boolean, Long, Double, String, Date, Object, Array };

    Value() = default;
    Value(bool b) : m_v(b) {}
    Value(qint32 n) : m_v(n) {}
    Value(double d) : m_v(d) {}
    Value(QString s) : m_v(std::move(s)) {}
    Value(const char*) = delete;
    Value(DateValue d) : m_v(d) {}
    Value(ObjectRef o) : m_v(std::move(o)) {}
    Value(ArrayRef a) : m_v(std::move(a)) {}

    static Value null() { Value v; v.m_v = NullValue{}; return v; }
    static Value nothing() { return Value(ObjectRef()); }
    // A Long when the number fits 32 bits, else a Double, as the run time's arithmetic widens.
    static Value number(qint64 n);
    static Value array(std::vector<Value> items);

    Kind kind() const { return static_cast<Kind>(m_v.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isString() const { return kind() == Kind::String; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isArray() const { return kind() == Kind::Array; }
    // Long, Double, Boolean or Date.
    bool isNumeric() const;

    bool boolean() const { return std::get<bool>(m_v); }
    qint32 longValue() const { return std::get<qint32>(m_v); }
    double doubleValue() const { return std::get<double>(m_v); }
    const QString& string() const { return std::get<QString>(m_v); }
    QString& string() { return std::get<QString>(m_v); }
    DateValue date() const { return std::get<DateValue>(m_v); }
    const ObjectRef& object() const { return std::get<ObjectRef>(m_v); }
    const ArrayRef& array() const { return std::get<ArrayRef>(m_v); }
    // The array for changing an element: copied first when another value shares it.
    ArrayData& mutableArray();

    // The name the run time's TypeName gives ("Long", "String", "Nothing" ...).
    QString typeName() const;

private:
    std::variant<EmptyValue, NullValue, bool, qint32, double, QString, DateValue, ObjectRef, ArrayRef> m_v;
};

} // namespace qorx::script
