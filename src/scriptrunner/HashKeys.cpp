#include "HashKeys.h"

#include "QorxError.h"
#include "ValueOps.h"
#include "Vb.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qorx::script {

namespace {

Value wholeKey(const ArgList& a)
{
    const qint64 shifted = qint64(ops::toLong(a[0])) + 2147483648LL;
    return Value(QStringLiteral("%1").arg(shifted, 10, 10, QLatin1Char('0')));
}

// A byte or enumeration field reaches its key through the conversion its driver needs, so the
// key takes the texts those give for the values they stand for: two or more hexadecimal digits
// (SQL Server), the DB2 frame (character 255, the value's character, character 255), and the
// mark of a value from 256 on (character 254, between double quotes for a byte). Any other value
// is a whole number, as for the other whole keys.
Value byteKey(const ArgList& a)
{
    if (a[0].isString()) {
        const QString& t = a[0].string();
        const QChar frame(0xFF), beyond(0xFE);
        qint64 code = -1;
        if (t.size() == 3 && t[0] == frame && t[2] == frame && t[1].unicode() < 0x100) {
            code = t[1].unicode();
        } else if (t == QString(beyond) || t == QStringLiteral("\"") + beyond + QStringLiteral("\"")) {
            code = 256;
        } else if (t.size() >= 2 && t.size() <= 8 && std::all_of(t.begin(), t.end(), [](QChar c) {
                       return c.unicode() < 0x80 && std::isxdigit(c.unicode()) != 0;
                   })) {
            code = t.toLongLong(nullptr, 16);
        }
        if (code >= 0 && code <= 2147483647LL)
            return Value(QStringLiteral("%1").arg(code + 2147483648LL, 10, 10, QLatin1Char('0')));
    }
    return wholeKey(a);
}

Value doubleKey(const ArgList& a)
{
    const qint32 before = ops::toLong(a[1]);
    const qint32 after = ops::toLong(a[2]);
    const int digits = before + after + 1;
    if (before < 0 || after < 0 || digits > 18)
        throw QorxError::runtime(err::Overflow);
    const double rounded = vb::Round(ops::toDouble(a[0]), after);
    const qint64 scaled = std::llround(rounded * std::pow(10.0, after));
    const qint64 shifted = scaled + qint64(std::llround(std::pow(10.0, before + after)));
    if (shifted < 0 || QString::number(shifted).size() > digits)
        throw QorxError::runtime(err::Overflow);
    return Value(QStringLiteral("%1").arg(shifted, digits, 10, QLatin1Char('0')));
}

Value textKey(const ArgList& a)
{
    const QString text = ops::toString(a[0]);
    const qint32 n = ops::toLong(a[1]);
    if (n < 0)
        throw QorxError::runtime(err::InvalidCall);
    return Value(text.size() >= n ? text.left(n) : text.leftJustified(n, QLatin1Char(' ')));
}

Value dateKey(const ArgList& a)
{
    // The conversion functions give dates as "yyyy-mm-dd hh:mm:ss", also outside the years a
    // date value holds (the minimum dates of the target databases).
    static const QRegularExpression stamp(QStringLiteral(R"(^\s*(-?\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)\s*$)"));
    if (a[0].isString()) {
        const QRegularExpressionMatch m = stamp.match(a[0].string());
        if (m.hasMatch())
            return Value(m.captured(1) + m.captured(2) + m.captured(3) + m.captured(4) + m.captured(5) + m.captured(6));
    }
    const QDateTime d = ops::dateTimeOf(ops::toDate(a[0]));
    return Value(d.toString(QStringLiteral("yyyyMMddhhmmss")));
}

} // namespace

const std::vector<HashKeys::Member>& HashKeys::members()
{
    static const std::vector<Member> table = {
        {"Get_Hash_Byte", [](HashKeys&, Access, const ArgList& a, const Value*) { return byteKey(a); }},
        {"Get_Hash_Short", [](HashKeys&, Access, const ArgList& a, const Value*) { return wholeKey(a); }},
        {"Get_Hash_Long", [](HashKeys&, Access, const ArgList& a, const Value*) { return wholeKey(a); }},
        {"Get_Hash_Double", [](HashKeys&, Access, const ArgList& a, const Value*) { return doubleKey(a); }},
        {"Get_Hash_String", [](HashKeys&, Access, const ArgList& a, const Value*) { return textKey(a); }},
        {"Get_Hash_m", [](HashKeys&, Access, const ArgList& a, const Value*) { return textKey(a); }},
        {"Get_Hash_Date", [](HashKeys&, Access, const ArgList& a, const Value*) { return dateKey(a); }},
        {"Get_Hash_Utc", [](HashKeys&, Access, const ArgList& a, const Value*) { return dateKey(a); }},
    };
    return table;
}

} // namespace qorx::script
