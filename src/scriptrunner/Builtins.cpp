/*
 * Holds the functions and constants that a script can call by name, as one table of name, argument
 * limits and function. A caller turns a name into a table index with findBuiltin, then runs the
 * entry's function with the interpreter and the call's arguments. The entries convert their
 * arguments with the ops helpers and leave most of the text work to the vb functions. What they
 * add is the handling of Null, the defaults for arguments left out and length checks made before a
 * long text is built. Wrong argument types and array dimensions are raised as script run-time
 * errors.
 */
#include "Builtins.h"

#include "Clock.h"
#include "Interpreter.h"
#include "QorxError.h"
#include "ValueOps.h"
#include "Vb.h"

#include <algorithm>

namespace qorx::script {

namespace {

using ops::toLong;
using ops::toString;

// Reads the optional compare argument at position i. Only 1 selects Text; an argument left out and
// every other number give Binary.
vb::Compare compareMode(const ArgList& args, int i)
{
    return args.has(i) && toLong(args[i]) == 1 ? vb::Compare::Text : vb::Compare::Binary;
}

// The text functions give Null for Null, as the run time's do.
bool anyNull(const ArgList& args, int count)
{
    // The second bound lets a caller ask about more arguments than the call has without reading
    // past them.
    for (int i = 0; i < count && i < args.count; ++i)
        if (args[i].isNull())
            return true;
    return false;
}

// The reference points into the array that v holds, so it must not outlive v.
const ArrayData& arrayArg(const Value& v)
{
    if (!v.isArray())
        throw QorxError::runtime(err::TypeMismatch);
    return *v.array();
}

// Arrays here have one dimension, so the optional second argument of UBound and LBound may only be
// 1.
void checkDimension(const ArgList& args)
{
    if (args.has(1) && toLong(args[1]) != 1)
        throw QorxError::runtime(err::SubscriptOutOfRange);
}

// Refuses a Replace whose result would be too long before building it: only a replacement
// longer than what it replaces can grow the text, and only as often as it is found.
void checkReplaceLength(const QString& s, const QString& find, const QString& with, qint64 start, qint64 count,
                        vb::Compare compare)
{
    // A start outside the text leaves no characters to search, so nothing can grow.
    if (find.isEmpty() || with.size() <= find.size() || start < 1 || start > s.size())
        return;
    const QStringView rest = QStringView(s).mid(start - 1);
    const qint64 growth = with.size() - find.size();
    const Qt::CaseSensitivity cs = compare == vb::Compare::Text ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The most hits possible are those that lie end to end: 10 characters with a find of 2 and a
    // replacement of 5 give at most 10 + 10 / 2 * 3 = 25. When even that fits, the text need not
    // be searched.
    if (rest.size() + rest.size() / find.size() * growth <= ops::kMaxStringLength)
        return;
    qint64 hits = 0;
    // Resuming after the whole match counts hits that do not overlap, and a negative count sets no
    // limit.
    for (qsizetype at = rest.indexOf(find, 0, cs); at >= 0 && (count < 0 || hits < count);
         at = rest.indexOf(find, at + find.size(), cs)) {
        ++hits;
        // Checking at each hit ends the search at the first one that takes the result over the
        // limit.
        ops::checkStringLength(rest.size() + hits * growth);
    }
}

Value textOrNull(const ArgList& args, QString (*f)(const QString&))
{
    if (anyNull(args, 1))
        return Value::null();
    // A text argument is handed over where it lies, without a copy of its own.
    const Value& v = args[0];
    if (v.isString())
        return Value(f(v.string()));
    return Value(f(toString(v)));
}

// A letter of the data files' character set (Latin-1) whose capital lies outside it (ÿ, µ) stays
// as it is, as ß does: the capital could only be written there as "?".
QString upperCaseBeyondAscii(const QString& s)
{
    QString r = vb::UCase(s);
    // The loop pairs the characters of s and r by index, so it relies on vb::UCase giving one
    // character for each one it gets.
    const auto* from = reinterpret_cast<const char16_t*>(s.utf16());
    // data() detaches r, so writing through it cannot change s even if both share one buffer.
    auto* to = reinterpret_cast<char16_t*>(r.data());
    for (qsizetype i = 0; i < r.size(); ++i)
        if (from[i] <= 0xFF && to[i] > 0xFF)
            to[i] = from[i];
    return r;
}

// UCase without the Unicode tables for plain ASCII text, the common case of source data; any
// other text goes through the full conversion.
QString upperCase(const QString& s)
{
    const auto* from = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    // Both loops without a branch per character, so that the compiler runs them on several
    // characters at once.
    char16_t bits = 0;
    char16_t lower = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // The OR of all characters reaches 0x80 exactly when at least one of them does.
        bits |= from[i];
        // The subtraction wraps in 16 bits, so one comparison tests both ends of a to z: "c" gives
        // 2, while "A" gives 65504 and fails.
        lower |= char16_t(char16_t(from[i] - u'a') < 26);
    }
    if (bits >= 0x80)
        return upperCaseBeyondAscii(s);
    // Nothing to change: the same text, no copy.
    if (!lower)
        return s;
    // The buffer may start uninitialized because the loop below writes every position.
    QString r(n, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(r.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = from[i];
        to[i] = char16_t(c - (char16_t(c - u'a') < 26 ? 32 : 0));
    }
    return r;
}

} // namespace

const std::vector<Builtin>& builtins()
{
    // The two numbers are the fewest and the most arguments. The functions read the required ones
    // without checking has(), so the lower number must cover each of those.
    static const std::vector<Builtin> table = {
        {"Now", 0, 0,
         [](Interpreter&, const ArgList&) {
             QDateTime now = Clock::now();
             // Rebuilding the time from hour, minute and second drops the milliseconds.
             now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
             return Value(ops::dateFrom(now));
         }},
        {"CStr", 1, 1, [](Interpreter&, const ArgList& a) { return Value(toString(a[0])); }},
        {"CLng", 1, 1, [](Interpreter&, const ArgList& a) { return Value(toLong(a[0])); }},
        {"CInt", 1, 1, [](Interpreter&, const ArgList& a) { return Value(ops::toInteger(a[0])); }},
        {"CDbl", 1, 1, [](Interpreter&, const ArgList& a) { return Value(ops::toDouble(a[0])); }},
        {"CDate", 1, 1, [](Interpreter&, const ArgList& a) { return Value(ops::toDate(a[0])); }},
        {"Asc", 1, 1,
         [](Interpreter&, const ArgList& a) { return Value(qint32(vb::Asc(toString(a[0])))); }},
        {"Chr", 1, 1, [](Interpreter&, const ArgList& a) { return Value(QString(vb::Chr(toLong(a[0])))); }},
        {"InStr", 2, 4,
         [](Interpreter&, const ArgList& a) {
             // With two arguments they are the text and what to find; from three on, the first is
             // the start position and the others move up by one.
             if (a.count == 2)
                 return anyNull(a, 2) ? Value::null()
                                      : Value::number(vb::InStr(toString(a[0]), toString(a[1])));
             if (anyNull(a, 3))
                 return Value::null();
             return Value::number(vb::InStr(toLong(a[0]), toString(a[1]), toString(a[2]), compareMode(a, 3)));
         }},
        {"Replace", 3, 6,
         [](Interpreter&, const ArgList& a) {
             // Only a Null text gives Null here; the other arguments are not tested for it.
             if (a[0].isNull())
                 return Value::null();
             const qint64 start = a.has(3) ? toLong(a[3]) : 1;
             const qint64 count = a.has(4) ? toLong(a[4]) : -1;
             const QString text = toString(a[0]), find = toString(a[1]), with = toString(a[2]);
             // Takes the same start, count and compare mode as the call below, so that the length
             // foreseen is that of the real result.
             checkReplaceLength(text, find, with, start, count, compareMode(a, 5));
             return Value(vb::Replace(text, find, with, start, count, compareMode(a, 5)));
         }},
        {"Space", 1, 1,
         [](Interpreter&, const ArgList& a) {
             const qint32 n = toLong(a[0]);
             // Checked first, so that an excessive length is refused before memory is taken for
             // it.
             ops::checkStringLength(n);
             return Value(vb::Space(n));
         }},
        {"Split", 1, 4,
         [](Interpreter&, const ArgList& a) {
             const QString delimiter = a.has(1) ? toString(a[1]) : QStringLiteral(" ");
             const qint64 limit = a.has(2) ? toLong(a[2]) : -1;
             std::vector<Value> items;
             for (const QString& part : vb::Split(toString(a[0]), delimiter, limit, compareMode(a, 3)))
                 items.emplace_back(part);
             return Value::array(std::move(items));
         }},
        {"UBound", 1, 2,
         [](Interpreter&, const ArgList& a) {
             checkDimension(a);
             // An array without items gives -1, so a loop from 0 to UBound does not run.
             return Value::number(qint64(arrayArg(a[0]).items.size()) - 1);
         }},
        {"LBound", 1, 2,
         [](Interpreter&, const ArgList& a) {
             checkDimension(a);
             // Called only for its type check: a value that is not an array raises a type mismatch
             // instead of giving 0.
             arrayArg(a[0]);
             return Value(qint32(0));
         }},
        {"IsNull", 1, 1, [](Interpreter&, const ArgList& a) { return Value(a[0].isNull()); }},
        {"IsEmpty", 1, 1, [](Interpreter&, const ArgList& a) { return Value(a[0].isEmpty()); }},
        {"IsNumeric", 1, 1,
         [](Interpreter&, const ArgList& a) {
             const Value& v = a[0];
             switch (v.kind()) {
             case Value::Kind::Empty:
             case Value::Kind::Boolean:
             case Value::Kind::Long:
             case Value::Kind::Double: return Value(true);
             case Value::Kind::String: return Value(ops::readsAsNumber(v.string()));
             default: return Value(false);
             }
         }},
        {"UCase", 1, 1, [](Interpreter&, const ArgList& a) { return textOrNull(a, upperCase); }},
        {"LCase", 1, 1, [](Interpreter&, const ArgList& a) { return textOrNull(a, vb::LCase); }},
        {"Trim", 1, 1, [](Interpreter&, const ArgList& a) { return textOrNull(a, vb::Trim); }},
        {"LTrim", 1, 1, [](Interpreter&, const ArgList& a) { return textOrNull(a, vb::LTrim); }},
        {"RTrim", 1, 1, [](Interpreter&, const ArgList& a) { return textOrNull(a, vb::RTrim); }},
        {"Mid", 2, 3,
         [](Interpreter&, const ArgList& a) {
             if (a[0].isNull())
                 return Value::null();
             return Value(vb::Mid(toString(a[0]), toLong(a[1]), a.has(2) ? toLong(a[2]) : -1));
         }},
        {"Left", 2, 2,
         [](Interpreter&, const ArgList& a) {
             return a[0].isNull() ? Value::null() : Value(vb::Left(toString(a[0]), toLong(a[1])));
         }},
        {"Right", 2, 2,
         [](Interpreter&, const ArgList& a) {
             return a[0].isNull() ? Value::null() : Value(vb::Right(toString(a[0]), toLong(a[1])));
         }},
        {"Len", 1, 1,
         [](Interpreter&, const ArgList& a) {
             // Counts the characters of the value's text form, so the number 123 has length 3.
             return a[0].isNull() ? Value::null() : Value::number(toString(a[0]).size());
         }},
        {"Join", 1, 2,
         [](Interpreter&, const ArgList& a) {
             QStringList parts;
             const QString delimiter = a.has(1) ? toString(a[1]) : QStringLiteral(" ");
             qint64 length = 0;
             for (const Value& v : arrayArg(a[0]).items) {
                 // A Null item joins as an empty text, but its delimiter is still written.
                 parts << (v.isNull() ? QString() : toString(v));
                 // The piece is already in the list here, so the delimiter counts from the second
                 // one on: "ab" and "c" joined by ", " give 2, then 2 + 1 + 2 = 5.
                 length += parts.back().size() + (parts.size() > 1 ? delimiter.size() : 0);
                 ops::checkStringLength(length);
             }
             return Value(vb::Join(parts, delimiter));
         }},
        {"CreateObject", 1, 1,
         [](Interpreter& in, const ArgList& a) { return Value(in.createObject(toString(a[0]))); }},
        {"vbTab", 0, 0, [](Interpreter&, const ArgList&) { return Value(QStringLiteral("\t")); }},
        {"vbCrLf", 0, 0, [](Interpreter&, const ArgList&) { return Value(QStringLiteral("\r\n")); }},
        {"vbCr", 0, 0, [](Interpreter&, const ArgList&) { return Value(QStringLiteral("\r")); }},
        {"vbLf", 0, 0, [](Interpreter&, const ArgList&) { return Value(QStringLiteral("\n")); }},
    };
    return table;
}

// Gives the index in builtins() of the entry with this name, ignoring case, or -1 when there is
// none. The table is built once and never changes, so an index stays valid while the program runs.
int findBuiltin(const QString& name)
{
    const std::vector<Builtin>& table = builtins();
    for (size_t i = 0; i < table.size(); ++i)
        if (name.compare(QLatin1String(table[i].name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace qorx::script
