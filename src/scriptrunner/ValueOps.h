#pragma once

#include "DateText.h"
#include "Value.h"

#include <QDateTime>

// Every conversion and operator of the script language. Failures throw QorxError with the run
// time's numbers (13 type mismatch, 6 overflow, 11 division by zero, 94 invalid use of Null,
// 424 object required, 91 Nothing, 438 no default member); the node that called adds where.
namespace qorx::script::ops {

// An object's default value (objects stand for it wherever a plain value is wanted).
Value scalar(const Value& v);

QString toString(const Value& v);     // CStr
double toDouble(const Value& v);      // CDbl
qint32 toLong(const Value& v);        // CLng: halves to even, 6 outside 32 bits
qint32 toInteger(const Value& v);     // CInt: the same in 16 bits
bool toBoolean(const Value& v);       // CBool
DateValue toDate(const Value& v);     // CDate
// The truth of a condition (If, Do While): Null is false.
bool isTrue(const Value& v);
// True when the text reads as a number (blanks around it allowed), as IsNumeric says.
bool readsAsNumber(const QString& text, double* number = nullptr);

// The longest text a script may make; a longer one raises 14 "Out of string space" where it
// would be made, before any memory is taken for it.
inline constexpr qint64 kMaxStringLength = qint64(1) << 26;
void checkStringLength(qint64 length);

// `left` is taken by value so that a chain of "&" appends to one text.
Value concat(Value left, const Value& right);
// `text & right` made in `text` itself, for a text already held as a String.
void appendText(QString& text, const Value& right);
Value add(const Value& a, const Value& b);
Value subtract(const Value& a, const Value& b);
Value multiply(const Value& a, const Value& b);
Value divide(const Value& a, const Value& b);
Value intDivide(const Value& a, const Value& b);
Value modulo(const Value& a, const Value& b);
Value negate(const Value& a);

enum class Comparison { Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual };
// Null when either side is Null. Strings compare by character code; a number against a text
// compares as numbers when the text reads as one, else the number is the smaller.
Value compare(Comparison op, const Value& a, const Value& b);
// The "=" of Select Case: a Null side never matches.
bool matches(const Value& a, const Value& b);
// "Is": both sides must be objects (or Nothing).
bool sameObject(const Value& a, const Value& b);

Value logicalNot(const Value& a);
Value logicalAnd(const Value& a, const Value& b);
Value logicalOr(const Value& a, const Value& b);
Value logicalXor(const Value& a, const Value& b);

DateValue dateFrom(const QDate& date, const QTime& time);
DateValue dateFrom(const QDateTime& value);
// The date and the time of day a date value stands for, to the nearest second (as a date's text,
// its key and its parts all give it). A date outside the years 100 to 9999 raises 6 (overflow).
DateTimeValue partsOf(DateValue value);
// The date of a day serial; one outside the years 100 to 9999 raises 6 (overflow).
DateValue checkedDate(double serial);
QDateTime dateTimeOf(DateValue value);

} // namespace qorx::script::ops
