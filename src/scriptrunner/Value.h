#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace qorx::script {

class HostObject;
class Value;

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

// The one value type of the script language. A tagged union of its own rather than a
// std::variant: the walk copies, moves and drops values at every node of every row, and a value of
// a plain kind (a number, a truth value, a date, Empty, Null) is then a copy of its bytes, with no
// dispatch over the kinds.
class Value
{
public:
    enum class Kind : quint8 { Empty, Null, Boolean, Long, Double, String, Date, Object, Array };

    Value() noexcept { clearBytes(); }
    Value(bool b) noexcept : m_kind(Kind::Boolean) { clearBytes(); m_bool = b; }
    Value(qint32 n) noexcept : m_kind(Kind::Long) { clearBytes(); m_long = n; }
    Value(double d) noexcept : m_kind(Kind::Double) { clearBytes(); m_double = d; }
    Value(QString s) noexcept : m_kind(Kind::String) { new (&m_string) QString(std::move(s)); }
    Value(const char*) = delete;
    Value(DateValue d) noexcept : m_kind(Kind::Date) { clearBytes(); m_date = d; }
    Value(ObjectRef o) noexcept : m_kind(Kind::Object) { clearBytes(); new (&m_object) ObjectRef(std::move(o)); }
    Value(ArrayRef a) noexcept : m_kind(Kind::Array) { clearBytes(); new (&m_array) ArrayRef(std::move(a)); }

    Value(const Value& other) : m_kind(other.m_kind)
    {
        if (isPlain(m_kind))
            copyBytes(other);
        else
            copyHeld(other);
    }
    Value(Value&& other) noexcept : m_kind(other.m_kind)
    {
        if (isPlain(m_kind))
            copyBytes(other);
        else
            moveHeld(std::move(other));
    }
    ~Value()
    {
        if (!isPlain(m_kind))
            dropHeld();
    }
    Value& operator=(const Value& other)
    {
        if (isPlain(m_kind) && isPlain(other.m_kind)) {
            m_kind = other.m_kind;
            copyBytes(other);
            return *this;
        }
        if (m_kind == Kind::String && other.m_kind == Kind::String) {
            m_string = other.m_string;
            return *this;
        }
        // Copied first: `other` may lie inside what this value holds (an element of its array).
        Value copy(other);
        return *this = std::move(copy);
    }
    Value& operator=(Value&& other) noexcept
    {
        if (this == &other)
            return *this;
        if (isPlain(m_kind) && isPlain(other.m_kind)) {
            m_kind = other.m_kind;
            copyBytes(other);
            return *this;
        }
        if (m_kind == Kind::String && other.m_kind == Kind::String) {
            m_string = std::move(other.m_string);
            return *this;
        }
        // A value that holds nothing, as a holder an operand is evaluated into, takes `other` as
        // a new value would.
        if (isPlain(m_kind)) {
            m_kind = other.m_kind;
            moveHeld(std::move(other));
            return *this;
        }
        // Taken first: `other` may lie inside what this value holds.
        Value taken(std::move(other));
        if (!isPlain(m_kind))
            dropHeld();
        m_kind = taken.m_kind;
        if (isPlain(m_kind))
            copyBytes(taken);
        else
            moveHeld(std::move(taken));
        return *this;
    }

    static Value null() { Value v; v.m_kind = Kind::Null; return v; }
    static Value nothing() { return Value(ObjectRef()); }
    // A Long when the number fits 32 bits, else a Double, as the run time's arithmetic widens.
    static Value number(qint64 n);
    static Value array(std::vector<Value> items);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isString() const { return kind() == Kind::String; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isArray() const { return kind() == Kind::Array; }
    // Long, Double, Boolean or Date.
    bool isNumeric() const;

    // Each asks for a value of its own kind.
    bool boolean() const { Q_ASSERT(m_kind == Kind::Boolean); return m_bool; }
    qint32 longValue() const { Q_ASSERT(m_kind == Kind::Long); return m_long; }
    double doubleValue() const { Q_ASSERT(m_kind == Kind::Double); return m_double; }
    const QString& string() const { Q_ASSERT(m_kind == Kind::String); return m_string; }
    QString& string() { Q_ASSERT(m_kind == Kind::String); return m_string; }
    DateValue date() const { Q_ASSERT(m_kind == Kind::Date); return m_date; }
    const ObjectRef& object() const { Q_ASSERT(m_kind == Kind::Object); return m_object; }
    const ArrayRef& array() const { Q_ASSERT(m_kind == Kind::Array); return m_array; }
    // The array for changing an element: copied first when another value shares it.
    ArrayData& mutableArray();

    // The name the run time's TypeName gives ("Long", "String", "Nothing" ...).
    QString typeName() const;

private:
    // Whether the kind holds no more than its bytes.
    static bool isPlain(Kind k)
    {
        constexpr unsigned kHeld = 1u << unsigned(Kind::String) | 1u << unsigned(Kind::Object) | 1u << unsigned(Kind::Array);
        return ((1u << unsigned(k)) & kHeld) == 0;
    }
    void copyHeld(const Value& other);
    void moveHeld(Value&& other) noexcept;
    void dropHeld() noexcept;
    static constexpr size_t kHeldBytes = sizeof(QString) > sizeof(ObjectRef) ? sizeof(QString) : sizeof(ObjectRef);
    static constexpr size_t kWords = (kHeldBytes + sizeof(quint64) - 1) / sizeof(quint64);
    // A plain value's bytes are all set, so that a copy of them is a copy of set bytes.
    void clearBytes() noexcept
    {
        for (quint64& w : m_words)
            w = 0;
    }
    void copyBytes(const Value& other) noexcept
    {
        for (size_t i = 0; i < kWords; ++i)
            m_words[i] = other.m_words[i];
    }

    Kind m_kind = Kind::Empty;
    union {
        quint64 m_words[kWords];
        bool m_bool;
        qint32 m_long;
        double m_double;
        DateValue m_date;
        QString m_string;
        ObjectRef m_object;
        ArrayRef m_array;
    };
};

inline void Value::copyHeld(const Value& other)
{
    switch (other.m_kind) {
    case Kind::String: new (&m_string) QString(other.m_string); break;
    case Kind::Object: clearBytes(); new (&m_object) ObjectRef(other.m_object); break;
    case Kind::Array: clearBytes(); new (&m_array) ArrayRef(other.m_array); break;
    default: copyBytes(other); break;
    }
}

// A text and a shared pointer stay valid when their bytes move: the value takes them as they
// are, and `other` is left holding a null text or pointer of the same kind, as their moves leave it.
inline void Value::moveHeld(Value&& other) noexcept
{
    copyBytes(other);
    switch (other.m_kind) {
    case Kind::String: new (&other.m_string) QString(); break;
    case Kind::Object: new (&other.m_object) ObjectRef(); break;
    case Kind::Array: new (&other.m_array) ArrayRef(); break;
    default: break;
    }
}

inline void Value::dropHeld() noexcept
{
    switch (m_kind) {
    case Kind::String: m_string.~QString(); break;
    case Kind::Object: m_object.~ObjectRef(); break;
    case Kind::Array: m_array.~ArrayRef(); break;
    default: break;
    }
}

} // namespace qorx::script
