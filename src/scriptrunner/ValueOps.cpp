#include "ValueOps.h"

#include "DateText.h"
#include "HostObject.h"
#include "QorxError.h"
#include "TextRoom.h"
#include "Vb.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <optional>

namespace qorx::script::ops {

namespace {

using Kind = Value::Kind;

[[noreturn]] void raise(long number)
{
    throw QorxError::runtime(number);
}

const QDate kDayZero(1899, 12, 30);
// The years a date may fall in.
constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;
// Further from day 0 than any date of those years, either way.
constexpr double kDaysPastTheLastDate = 3.0e6;

bool fitsLong(qint64 n)
{
    return n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
}

// A number as arithmetic sees it: whole (Long, Boolean, Empty) or not.
struct Number
{
    bool whole = true;
    qint64 integer = 0;
    double real = 0;
    bool date = false;

    double asDouble() const { return whole ? double(integer) : real; }
};

Number numberOf(const Value& v)
{
    switch (v.kind()) {
    case Kind::Empty: return {};
    case Kind::Boolean: return {true, v.boolean() ? -1 : 0, 0, false};
    case Kind::Long: return {true, v.longValue(), 0, false};
    case Kind::Double: return {false, 0, v.doubleValue(), false};
    case Kind::Date: return {false, 0, v.date().serial, true};
    case Kind::String: {
        double d = 0;
        if (!readsAsNumber(v.string(), &d))
            raise(err::TypeMismatch);
        return {false, 0, d, false};
    }
    case Kind::Object: return numberOf(scalar(v));
    case Kind::Null:
    case Kind::Array: break;
    }
    raise(err::TypeMismatch);
}

Value fromDouble(double d, bool date)
{
    if (std::isinf(d) || std::isnan(d))
        raise(err::Overflow);
    return date ? Value(checkedDate(d)) : Value(d);
}

enum class Arith { Add, Subtract, Multiply };

Value arithmetic(Arith op, const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    const Number x = numberOf(a), y = numberOf(b);
    if (x.whole && y.whole) {
        const qint64 r = op == Arith::Add ? x.integer + y.integer
                         : op == Arith::Subtract ? x.integer - y.integer
                                                 : x.integer * y.integer;
        return fitsLong(r) ? Value(qint32(r)) : Value(double(r));
    }
    const double r = op == Arith::Add ? x.asDouble() + y.asDouble()
                     : op == Arith::Subtract ? x.asDouble() - y.asDouble()
                                             : x.asDouble() * y.asDouble();
    // A date moved by a number stays a date; two dates apart give a number of days.
    const bool date = op != Arith::Multiply && (x.date != y.date) && (op == Arith::Add || x.date);
    return fromDouble(r, date);
}

qint32 roundedLong(const Value& v)
{
    return toLong(v);
}

// Bitwise and Boolean operators: two Booleans (Null counting as unknown) give a Boolean,
// anything else works on 32-bit whole numbers.
bool isLogical(const Value& v)
{
    return v.kind() == Kind::Boolean || v.isNull();
}

Value booleanOrNumber(const Value& a, const Value& b, qint32 n)
{
    if (isLogical(a) && isLogical(b))
        return Value(n != 0);
    return Value(n);
}

// CStr's characters for a value that a decimal of at most six places and fifteen digits reads
// back as, between 1E-5 and 2^31 in size (amounts, prices, quantities): the decimal of the fewest
// places that reads back as the value. Below 2^31 two decimals of the same places are further
// apart than a value from its neighbours, so that decimal is the only one of its places, and the
// one of the fewest digits that the shortest-digits search of CStr finds. -1 for other values.
int plainDecimalChars(double d, char* out)
{
    const double magnitude = std::fabs(d);
    if (!(magnitude >= 1e-5 && magnitude < 2147483648.0))
        return -1;
    static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    for (int places = 0; places <= 6; ++places) {
        const double scaled = std::nearbyint(magnitude * kScale[places]);
        // Both exact, so the quotient is the value the decimal reads as.
        if (scaled / kScale[places] != magnitude)
            continue;
        char digits[24];
        const int count = int(std::to_chars(digits, digits + sizeof digits, qint64(scaled)).ptr - digits);
        if (count > 15)
            return -1;
        char* p = out;
        if (d < 0)
            *p++ = '-';
        if (count <= places) {
            *p++ = '0';
            *p++ = '.';
            for (int i = count; i < places; ++i)
                *p++ = '0';
            std::memcpy(p, digits, size_t(count));
            return int(p + count - out);
        }
        std::memcpy(p, digits, size_t(count - places));
        p += count - places;
        if (places > 0) {
            *p++ = '.';
            std::memcpy(p, digits + count - places, size_t(places));
            p += places;
        }
        return int(p - out);
    }
    return -1;
}

// The text of a number, kept once made: a converted field is turned into text twice in a row,
// once to look for the record's separator in it and once to join it into the record. Written into
// the room of the text before when nobody holds that any more.
const QString& numberText(double d)
{
    thread_local quint64 lastBits = 0;
    thread_local QString last;
    const quint64 bits = std::bit_cast<quint64>(d);
    if (bits != lastBits || last.isNull()) {
        char chars[vb::kCStrMaxChars];
        int count = plainDecimalChars(d, chars);
        if (count < 0)
            count = vb::CStrChars(d, chars);
        if (last.isDetached() && last.capacity() >= count) {
            last.resize(count);
            auto* to = reinterpret_cast<char16_t*>(last.data());
            for (int i = 0; i < count; ++i)
                to[i] = uchar(chars[i]);
        } else {
            last = QString::fromLatin1(chars, count);
        }
        lastBits = bits;
    }
    return last;
}

} // namespace

Value scalar(const Value& v)
{
    if (!v.isObject())
        return v;
    const ObjectRef& o = v.object();
    if (!o)
        raise(err::ObjectNotSet);
    const MemberId member = o->defaultMember();
    if (member == NoMember)
        raise(err::MemberNotSupported);
    return scalar(o->invoke(member, Access::Get, ArgList{}, nullptr));
}

namespace {

// A text of digits with a point between digits, a minus sign before them or not, as a text source
// gives a number: read where it lies, without a trimmed copy and a reading that looks for every
// form. Both readings round correctly, so they give the same number.
std::optional<double> plainDecimal(const QString& text)
{
    constexpr qsizetype kLongest = 40;
    const qsizetype n = text.size();
    if (n == 0 || n > kLongest)
        return std::nullopt;
    char bytes[kLongest];
    bool point = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        const bool digit = c >= '0' && c <= '9';
        const bool sign = c == '-' && i == 0 && n > 1;
        const bool between = c == '.' && !point && i > 0 && bytes[i - 1] >= '0' && bytes[i - 1] <= '9' && i + 1 < n;
        if (!digit && !sign && !between)
            return std::nullopt;
        point = point || between;
        bytes[i] = char(c);
    }
    if (bytes[n - 1] < '0' || bytes[n - 1] > '9')
        return std::nullopt;
    double d = 0;
    const auto [end, error] = std::from_chars(bytes, bytes + n, d);
    if (error != std::errc() || end != bytes + n)
        return std::nullopt;
    return d;
}

} // namespace

bool readsAsNumber(const QString& text, double* number)
{
    if (const std::optional<double> d = plainDecimal(text)) {
        if (number)
            *number = *d;
        return std::isfinite(*d);
    }
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok && number)
        *number = d;
    return ok && std::isfinite(d);
}

QString toString(const Value& v)
{
    switch (v.kind()) {
    case Kind::Empty: return QString(QLatin1String(""));
    case Kind::Null: raise(err::InvalidUseOfNull);
    case Kind::Boolean: return v.boolean() ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Long: return QString::number(v.longValue());
    case Kind::Double:
        return numberText(v.doubleValue());
    case Kind::String: return v.string();
    case Kind::Date: {
        // The text of the date as it stands: a local time made of it would ask the system's
        // time zone at every value.
        const DateTimeValue parts = partsOf(v.date());
        return vb::GeneralDate(parts.date, parts.time);
    }
    case Kind::Object: return toString(scalar(v));
    case Kind::Array: break;
    }
    raise(err::TypeMismatch);
}

double toDouble(const Value& v)
{
    if (v.isNull())
        raise(err::InvalidUseOfNull);
    return numberOf(v).asDouble();
}

qint32 toLong(const Value& v)
{
    if (v.isNull())
        raise(err::InvalidUseOfNull);
    const Number n = numberOf(v);
    if (n.whole) {
        if (!fitsLong(n.integer))
            raise(err::Overflow);
        return qint32(n.integer);
    }
    return vb::CLng(n.real);
}

qint32 toInteger(const Value& v)
{
    const qint32 n = toLong(v);
    if (n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max())
        raise(err::Overflow);
    return n;
}

bool toBoolean(const Value& v)
{
    switch (v.kind()) {
    case Kind::Null: raise(err::InvalidUseOfNull);
    case Kind::Boolean: return v.boolean();
    case Kind::String: {
        const QString t = v.string().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        return numberOf(v).asDouble() != 0;
    }
    default: return numberOf(v).asDouble() != 0;
    }
}

bool isTrue(const Value& v)
{
    if (v.isNull())
        return false;
    return toBoolean(v);
}

DateValue toDate(const Value& v)
{
    switch (v.kind()) {
    case Kind::Null: raise(err::InvalidUseOfNull);
    case Kind::Date: return v.date();
    case Kind::String: {
        const DateTimeValue d = readDateTime(v.string());
        return dateFrom(d.date, d.time);
    }
    case Kind::Object: return toDate(scalar(v));
    case Kind::Array: raise(err::TypeMismatch);
    default:
        return checkedDate(numberOf(v).asDouble());
    }
}

void checkStringLength(qint64 length)
{
    if (length > kMaxStringLength)
        raise(err::OutOfStringSpace);
}

Value concat(Value left, const Value& right)
{
    if (left.isNull() && right.isNull())
        return Value::null();
    if (!left.isString())
        left = left.isNull() ? Value(QString()) : Value(toString(left));
    appendText(left.string(), right);
    return left;
}

namespace {

// A piece goes into the room of a text that nobody else holds by a copy (see TextRoom.h):
// QString::append looks for an overlap of the two and for growth first, and a record line takes
// some fifteen pieces a row. A text held elsewhere, one whose room is too small (which grows) and
// a null one (which may take the piece itself) go through append.
void appendPiece(QString& text, const QString& piece)
{
    if (&text == &piece || !appendInRoom(text, piece))
        text.append(piece);
}

} // namespace

void appendText(QString& text, const Value& right)
{
    if (right.isNull())
        return;
    if (right.isString()) {
        checkStringLength(qint64(text.size()) + right.string().size());
        appendPiece(text, right.string());
        return;
    }
    // A number's characters are written on the stack and from there into the text's room, with no
    // text of their own.
    if (right.kind() == Kind::Double || right.kind() == Kind::Long) {
        char chars[std::max<size_t>(vb::kCStrMaxChars, 16)];
        qsizetype n;
        if (right.kind() == Kind::Long) {
            n = std::to_chars(chars, chars + sizeof chars, right.longValue()).ptr - chars;
        } else {
            n = plainDecimalChars(right.doubleValue(), chars);
            if (n < 0)
                n = vb::CStrChars(right.doubleValue(), chars);
        }
        checkStringLength(qint64(text.size()) + n);
        if (!appendLatin1InRoom(text, chars, n))
            text.append(QLatin1StringView(chars, n));
        return;
    }
    const QString tail = toString(right);
    checkStringLength(qint64(text.size()) + tail.size());
    text.append(tail);
}

Value add(const Value& a, const Value& b)
{
    if (a.isString() && (b.isString() || b.isEmpty()))
        return concat(a, b);
    if (a.isEmpty() && b.isString())
        return b;
    return arithmetic(Arith::Add, a, b);
}

Value subtract(const Value& a, const Value& b)
{
    return arithmetic(Arith::Subtract, a, b);
}

Value multiply(const Value& a, const Value& b)
{
    return arithmetic(Arith::Multiply, a, b);
}

Value divide(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    const double y = numberOf(b).asDouble();
    if (y == 0)
        raise(err::DivisionByZero);
    return fromDouble(numberOf(a).asDouble() / y, false);
}

Value intDivide(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    const qint32 x = roundedLong(a), y = roundedLong(b);
    if (y == 0)
        raise(err::DivisionByZero);
    return Value::number(qint64(x) / y);
}

Value modulo(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    const qint32 x = roundedLong(a), y = roundedLong(b);
    if (y == 0)
        raise(err::DivisionByZero);
    return Value::number(qint64(x) % y);
}

Value negate(const Value& a)
{
    if (a.isNull())
        return Value::null();
    const Number n = numberOf(a);
    if (n.whole)
        return Value::number(-n.integer);
    return fromDouble(-n.real, n.date);
}

namespace {

// -1, 0 or 1.
int order(double x, double y)
{
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compareValues(const Value& a0, const Value& b0)
{
    // An object stands for its default value; anything else is compared where it lies.
    Value objectValues[2];
    const Value& a = a0.isObject() ? (objectValues[0] = scalar(a0)) : a0;
    const Value& b = b0.isObject() ? (objectValues[1] = scalar(b0)) : b0;
    if (a.isArray() || b.isArray())
        raise(err::TypeMismatch);
    const bool aText = a.isString(), bText = b.isString();
    if (aText && bText) {
        const int c = a.string().compare(b.string(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.isEmpty() && b.isEmpty())
        return 0;
    if (aText || bText) {
        const Value& text = aText ? a : b;
        const Value& other = aText ? b : a;
        if (other.isEmpty()) {
            const int c = text.string().isEmpty() ? 0 : 1;
            return aText ? c : -c;
        }
        double d = 0;
        if (readsAsNumber(text.string(), &d)) {
            const int c = order(d, numberOf(other).asDouble());
            return aText ? c : -c;
        }
        return aText ? 1 : -1;
    }
    const Number x = numberOf(a), y = numberOf(b);
    if (x.whole && y.whole)
        return x.integer < y.integer ? -1 : (x.integer > y.integer ? 1 : 0);
    return order(x.asDouble(), y.asDouble());
}

} // namespace

// Two texts are equal or not by their sizes first and their characters after: most labels of a
// Select Case and most constants a text is compared with differ from it in size.
Value compare(Comparison op, const Value& a, const Value& b)
{
    if (a.isString() && b.isString() && (op == Comparison::Equal || op == Comparison::NotEqual))
        return Value((a.string() == b.string()) == (op == Comparison::Equal));
    if (a.isNull() || b.isNull())
        return Value::null();
    const int c = compareValues(a, b);
    switch (op) {
    case Comparison::Equal: return Value(c == 0);
    case Comparison::NotEqual: return Value(c != 0);
    case Comparison::Less: return Value(c < 0);
    case Comparison::Greater: return Value(c > 0);
    case Comparison::LessOrEqual: return Value(c <= 0);
    case Comparison::GreaterOrEqual: return Value(c >= 0);
    }
    return Value(false);
}

bool matches(const Value& a, const Value& b)
{
    if (a.isString() && b.isString())
        return a.string() == b.string();
    if (a.isNull() || b.isNull())
        return false;
    return compareValues(a, b) == 0;
}

bool sameObject(const Value& a, const Value& b)
{
    if (!a.isObject() || !b.isObject())
        raise(err::ObjectRequired);
    return a.object() == b.object();
}

Value logicalNot(const Value& a)
{
    const Value v = scalar(a);
    if (v.isNull())
        return Value::null();
    if (v.kind() == Kind::Boolean)
        return Value(!v.boolean());
    return Value(qint32(~toLong(v)));
}

namespace {

// The operand of a bitwise operator: Booleans as -1 and 0.
qint32 bits(const Value& v)
{
    return v.kind() == Kind::Boolean ? (v.boolean() ? -1 : 0) : toLong(v);
}

} // namespace

Value logicalAnd(const Value& a0, const Value& b0)
{
    const Value a = scalar(a0), b = scalar(b0);
    if (a.isNull() || b.isNull()) {
        const Value& other = a.isNull() ? b : a;
        if (!other.isNull() && bits(other) == 0)
            return isLogical(other) ? Value(false) : Value(qint32(0));
        return Value::null();
    }
    return booleanOrNumber(a, b, bits(a) & bits(b));
}

Value logicalOr(const Value& a0, const Value& b0)
{
    const Value a = scalar(a0), b = scalar(b0);
    if (a.isNull() || b.isNull()) {
        const Value& other = a.isNull() ? b : a;
        if (!other.isNull() && bits(other) == -1)
            return isLogical(other) ? Value(true) : Value(qint32(-1));
        return Value::null();
    }
    return booleanOrNumber(a, b, bits(a) | bits(b));
}

Value logicalXor(const Value& a0, const Value& b0)
{
    const Value a = scalar(a0), b = scalar(b0);
    if (a.isNull() || b.isNull())
        return Value::null();
    return booleanOrNumber(a, b, bits(a) ^ bits(b));
}

DateValue dateFrom(const QDate& date, const QTime& time)
{
    const qint64 days = kDayZero.daysTo(date);
    const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
    return DateValue{days < 0 ? double(days) - fraction : double(days) + fraction};
}

DateValue dateFrom(const QDateTime& value)
{
    return dateFrom(value.date(), value.time());
}

DateTimeValue partsOf(DateValue value)
{
    // Checked before the whole days are taken as an integer.
    if (!(std::fabs(value.serial) < kDaysPastTheLastDate))
        raise(err::Overflow);
    const double days = std::trunc(value.serial);
    // A date is the nearest whole second: 11:59:59.7 PM is the next day's midnight. The
    // fraction is the time of day on either side of day 0.
    qint64 seconds = std::llround(std::fabs(value.serial - days) * 86400.0);
    QDate date = kDayZero.addDays(qint64(days));
    if (seconds >= 86400) {
        seconds -= 86400;
        date = date.addDays(value.serial < 0 ? -1 : 1);
    }
    if (date.year() < kFirstYear || date.year() > kLastYear)
        raise(err::Overflow);
    return DateTimeValue{date, QTime(0, 0).addSecs(int(seconds))};
}

DateValue checkedDate(double serial)
{
    partsOf(DateValue{serial});
    return DateValue{serial};
}

QDateTime dateTimeOf(DateValue value)
{
    const DateTimeValue parts = partsOf(value);
    return QDateTime(parts.date, parts.time);
}

} // namespace qorx::script::ops
