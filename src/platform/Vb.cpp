/*
 * Gives the platform's code the script language's functions for text, numbers and dates, working
 * on Qt types but with the script's positions, rounding and errors. Arguments out of range raise a
 * runtime error; a position past the end of a text gives an empty text or 0. A number becomes text
 * in two steps: its value is reduced to at most 15 decimal digits and an exponent, and these are
 * then laid out in full or in E notation. Dates are mostly written straight into small stack
 * buffers, with a slower general way for unusual values. Only the cached text of the current
 * second is kept between calls, separately in each thread.
 */
#include "Vb.h"

#include "Clock.h"
#include "QorxError.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qorx::vb {

namespace {
// Returned rather than thrown, so that each caller writes the throw itself and the error can also
// stand in a conditional expression, as in Split.
QorxError invalidCall(const char* where)
{
    return QorxError::runtime(err::InvalidCall, QString::fromLatin1(where));
}

Qt::CaseSensitivity cs(Compare c)
{
    return c == Compare::Text ? Qt::CaseInsensitive : Qt::CaseSensitive;
}
} // namespace

QString LTrim(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString RTrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString Trim(const QString& s)
{
    // The right end goes first, so a text of blanks alone is already empty when LTrim sees it.
    return LTrim(RTrim(s));
}

QString Mid(const QString& s, qint64 start, qint64 length)
{
    if (start < 1)
        throw invalidCall("Mid");
    if (start > s.size())
        return {};
    // Qt counts from 0, hence start - 1. A length that reaches past the end is cut there:
    // Mid("abcd", 3, 10) gives "cd".
    return length < 0 ? s.mid(start - 1) : s.mid(start - 1, length);
}

QString Left(const QString& s, qint64 length)
{
    // Must be tested here: QString::left takes a negative length as the whole text and would raise
    // nothing. A length beyond the end does give the whole text.
    if (length < 0)
        throw invalidCall("Left");
    return s.left(length);
}

QString Right(const QString& s, qint64 length)
{
    if (length < 0)
        throw invalidCall("Right");
    return s.right(length);
}

qint64 InStr(qint64 start, const QString& s, const QString& find, Compare compare)
{
    if (start < 1)
        throw invalidCall("InStr");
    // Tested before the empty find, so that InStr(3, "abc", "") gives 3 but InStr(4, "abc", "")
    // gives 0.
    if (start > s.size())
        return 0;
    if (find.isEmpty())
        return start;
    const qsizetype pos = s.indexOf(find, start - 1, cs(compare));
    // Qt's -1 for absent becomes 0, and a position found moves from counting at 0 to counting at
    // 1.
    return pos < 0 ? 0 : pos + 1;
}

qint64 InStr(const QString& s, const QString& find, Compare compare)
{
    if (s.isEmpty())
        return 0;
    return InStr(1, s, find, compare);
}

qint64 InStrRev(const QString& s, const QString& find, qint64 start, Compare compare)
{
    if (start == 0 || start < -1)
        throw invalidCall("InStrRev");
    if (s.isEmpty())
        return 0;
    // The default is resolved only once s is known not to be empty, so start is at least 1 from
    // here on.
    if (start == -1)
        start = s.size();
    if (find.isEmpty())
        return start > s.size() ? 0 : start;
    if (start > s.size())
        return 0;
    // The match must end at or before `start`.
    const qint64 from = start - find.size();
    // A find longer than the part searched cannot match. The test is also needed because
    // lastIndexOf counts a negative position from the end of the text and could report a match
    // after start. Example: in "abcabc" with find "abc" and start 5, from is 2, so the match at 4
    // is passed over and the result is 1.
    if (from < 0)
        return 0;
    const qsizetype pos = s.lastIndexOf(find, from, cs(compare));
    return pos < 0 ? 0 : pos + 1;
}

QString Replace(const QString& s, const QString& find, const QString& with, qint64 start, qint64 count,
                Compare compare)
{
    if (start < 1 || count < -1)
        throw invalidCall("Replace");
    if (start > s.size())
        return {};
    // What stands before start is dropped from the result, not only left unsearched:
    // Replace("abcabc", "b", "x", 3) gives "caxc". A count of 0 drops it as well.
    QString rest = s.mid(start - 1);
    if (find.isEmpty() || count == 0)
        return rest;
    QString out;
    out.reserve(rest.size());
    qsizetype pos = 0;
    qint64 done = 0;
    while (count < 0 || done < count) {
        // The search runs over rest and never over out, so replaced text is not searched again:
        // replacing "a" with "aa" in "aa" gives "aaaa" and ends. An empty find, which would never
        // move pos forward, has returned above.
        const qsizetype hit = rest.indexOf(find, pos, cs(compare));
        if (hit < 0)
            break;
        out += QStringView(rest).mid(pos, hit - pos);
        out += with;
        pos = hit + find.size();
        ++done;
    }
    out += QStringView(rest).mid(pos);
    return out;
}

QStringList Split(const QString& s, const QString& delimiter, qint64 limit, Compare compare)
{
    // A limit of 0 is a valid request for no parts; only values below -1 are errors.
    if (limit == 0 || limit < -1)
        return limit == 0 ? QStringList{} : throw invalidCall("Split");
    if (s.isEmpty())
        return {};
    if (delimiter.isEmpty())
        return {s};
    QStringList parts;
    qsizetype pos = 0;
    // Stops one part short of the limit, since the remainder is added after the loop as the last
    // part, delimiters included. "a,b,c" with limit 2 gives "a" and "b,c"; with limit 1 the loop
    // never runs and the whole text is the one part.
    while (limit < 0 || parts.size() < limit - 1) {
        const qsizetype hit = s.indexOf(delimiter, pos, cs(compare));
        if (hit < 0)
            break;
        parts << s.mid(pos, hit - pos);
        pos = hit + delimiter.size();
    }
    // Added even when it is empty, so a text that ends in a delimiter yields a last empty part:
    // "a," gives "a" and "".
    parts << s.mid(pos);
    return parts;
}

QString Join(const QStringList& items, const QString& delimiter)
{
    return items.join(delimiter);
}

QString Space(qint64 n)
{
    // A negative count is an error here, where QString's constructor would quietly make an empty
    // text.
    if (n < 0)
        throw invalidCall("Space");
    return QString(n, QLatin1Char(' '));
}

QString String(qint64 n, QChar c)
{
    if (n < 0)
        throw invalidCall("String");
    return QString(n, c);
}

namespace {
// Each character to its one-character partner of the other case: the language's case
// conversions never change a text's length ("ß" stays "ß", where a full mapping makes "SS").
QString mapCase(const QString& s, char32_t (*map)(char32_t) noexcept)
{
    QString out = s;
    // The non-const data() detaches out from s, with which it still shares its characters, so the
    // caller's text is not changed by the writes below.
    char16_t* c = reinterpret_cast<char16_t*>(out.data());
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A character outside the basic plane takes two units and must be mapped as one code
        // point. A lone surrogate falls through to the single-unit way below.
        if (QChar::isHighSurrogate(c[i]) && i + 1 < n && QChar::isLowSurrogate(c[i + 1])) {
            const char32_t mapped = map(QChar::surrogateToUcs4(c[i], c[i + 1]));
            // The partner is written only when it needs two units as well; otherwise the character
            // stays, since a shorter one would change the text's length.
            if (QChar::requiresSurrogates(mapped)) {
                c[i] = QChar::highSurrogate(mapped);
                c[i + 1] = QChar::lowSurrogate(mapped);
            }
            ++i;
            continue;
        }
        // The same rule for one unit: a partner that would need two is not taken.
        const char32_t mapped = map(c[i]);
        if (!QChar::requiresSurrogates(mapped))
            c[i] = char16_t(mapped);
    }
    return out;
}
} // namespace

QString UCase(const QString& s)
{
    return mapCase(s, &QChar::toUpper);
}

QString LCase(const QString& s)
{
    return mapCase(s, &QChar::toLower);
}

QChar Chr(int code)
{
    if (code < 0 || code > 255)
        throw invalidCall("Chr");
    return QChar(code);
}

int Asc(const QString& s)
{
    if (s.isEmpty())
        throw invalidCall("Asc");
    return s[0].unicode();
}

double Round(double value, int decimals)
{
    if (decimals < 0)
        throw invalidCall("Round");
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    const double floor = std::floor(scaled);
    // A half that the scaling made inexact (2.675 * 100 = 267.49999999999997) still counts as a
    // half, so that it rounds to even as exact decimal arithmetic does.
    double rounded;
    if (std::fabs(scaled - floor - 0.5) < 1e-9 * std::max(1.0, std::fabs(scaled)))
        rounded = std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
    else
        rounded = std::nearbyint(scaled);
    // Adding 0.0 turns a negative zero into a plain zero: -0.4 rounds to -0.0, which leaves here
    // as 0.0.
    return rounded / scale + 0.0;
}

qint16 CInt(double value)
{
    // NaN needs its own test: both range comparisons below are false for it, and the cast would
    // then be undefined.
    if (std::isnan(value))
        throw QorxError::runtime(err::Overflow, QStringLiteral("CInt"));
    // Rounded before the range is checked, so the rounded value decides: 32767.4 passes as 32767,
    // while 32767.5 goes to the even 32768 and overflows. Halves go to even under the default
    // floating-point rounding mode, which nearbyint follows.
    const double r = std::nearbyint(value);
    if (r < -32768.0 || r > 32767.0)
        throw QorxError::runtime(err::Overflow, QStringLiteral("CInt"));
    return static_cast<qint16>(r);
}

qint32 CLng(double value)
{
    if (std::isnan(value))
        throw QorxError::runtime(err::Overflow, QStringLiteral("CLng"));
    // As in CInt, the range applies to the rounded value: 2147483647.5 becomes 2147483648 and
    // overflows, while -2147483648.5 becomes -2147483648 and fits.
    const double r = std::nearbyint(value);
    if (r < -2147483648.0 || r > 2147483647.0)
        throw QorxError::runtime(err::Overflow, QStringLiteral("CLng"));
    return static_cast<qint32>(r);
}

namespace {

// The significant digits of a finite, non-zero value rounded to 15, trailing zeros left out, and
// the power of ten of the first: value = 0.d1d2d3... x 10^(exponent + 1).
struct Digits
{
    // Characters '0' to '9' without a terminating zero; count tells how many are valid. The
    // shortest form of a double has at most 17 digits, so it fits even before it is found too
    // long.
    char digits[24];
    int count = 0;
    int exponent = 0;
};

// Reads "d.ddde+XX" as to_chars writes it in scientific form (the sign already past).
void readScientific(const char* from, const char* to, Digits& d)
{
    // Reset because fifteenDigits may read a second text into the same Digits.
    d.count = 0;
    const char* p = from;
    for (; p < to && *p != 'e'; ++p)
        if (*p != '.')
            d.digits[d.count++] = *p;
    // from_chars accepts a minus sign but no plus, so "e+02" is entered after the plus and "e-02"
    // at the minus.
    std::from_chars(p + (p[1] == '+' ? 2 : 1), to, d.exponent);
    // At least one digit stays. "1.50000000000000e+02" leaves the digits "15" with exponent 2.
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
}

Digits fifteenDigits(double magnitude)
{
    char buf[48];
    Digits d;
    // The shortest text that reads back as the value. A normal double holds every decimal of 15
    // digits or fewer exactly enough to give it back, so when that text has at most 15 digits it
    // is also the value rounded to 15; longer, the value is rounded from its exact binary form.
    if (magnitude >= std::numeric_limits<double>::min()) {
        const auto shortest = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
        readScientific(buf, shortest.ptr, d);
        if (d.count <= 15)
            return d;
    }
    // 14 decimals after the point and one digit before it make 15. 0.1 + 0.2 has the shortest text
    // 0.30000000000000004, with 17 digits; rounded here it leaves the single digit 3 with exponent
    // -1, and CStr gives "0.3". Subnormal values come straight here.
    const auto rounded = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
    readScientific(buf, rounded.ptr, d);
    return d;
}

} // namespace

// Writes no terminating zero; the count returned is the only mark of the end. The sign is written
// first and everything after it works on the magnitude.
int CStrChars(double value, char* out)
{
    char* p = out;
    // Negative zero compares equal to 0 too, so it is written as "0" without a sign.
    if (value == 0) {
        *p++ = '0';
        return int(p - out);
    }
    // What the C library prints for these, as the run time always wrote them.
    if (!std::isfinite(value)) {
        const char* text =
            std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan") : (value < 0 ? "-inf" : "inf");
        const size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return int(n);
    }
    if (value < 0)
        *p++ = '-';
    const Digits d = fifteenDigits(std::fabs(value));
    if (d.exponent >= 15 || d.exponent < -5) {
        *p++ = d.digits[0];
        if (d.count > 1) {
            *p++ = '.';
            std::memcpy(p, d.digits + 1, size_t(d.count - 1));
            p += d.count - 1;
        }
        *p++ = 'E';
        *p++ = d.exponent < 0 ? '-' : '+';
        // The sign is already written, and the exponent has at least two digits: 1e-7 gives
        // "1E-07", 1e100 gives "1E+100".
        const int e = std::abs(d.exponent);
        if (e < 10)
            *p++ = '0';
        p = std::to_chars(p, p + 4, e).ptr;
        return int(p - out);
    }
    if (d.exponent < 0) {
        *p++ = '0';
        *p++ = '.';
        // Writes the zeros between the point and the first digit, one fewer than the exponent's
        // size: 0.00123 has exponent -3, so two zeros come before "123".
        for (int i = -1; i > d.exponent; --i)
            *p++ = '0';
        std::memcpy(p, d.digits, size_t(d.count));
        p += d.count;
        return int(p - out);
    }
    // The number of digits before the point. 1200 has digits "12" and exponent 3, so whole is 4
    // and two zeros fill it up; 12.5 has digits "125" and exponent 1, so whole is 2 and "5"
    // follows the point.
    const int whole = d.exponent + 1;
    for (int i = 0; i < whole; ++i)
        *p++ = i < d.count ? d.digits[i] : '0';
    if (d.count > whole) {
        *p++ = '.';
        std::memcpy(p, d.digits + whole, size_t(d.count - whole));
        p += d.count - whole;
    }
    return int(p - out);
}

QString CStr(double value)
{
    char buf[kCStrMaxChars];
    return QString::fromLatin1(buf, CStrChars(value, buf));
}

double Val(const QString& s)
{
    // Plain digits (lengths, counts) are the usual argument: up to 15 of them are exact as an
    // integer, without the scan.
    if (!s.isEmpty() && s.size() <= 15) {
        qint64 value = 0;
        bool plain = true;
        for (const QChar c : s) {
            if (c.unicode() < '0' || c.unicode() > '9') {
                plain = false;
                break;
            }
            value = value * 10 + (c.unicode() - '0');
        }
        if (plain)
            return double(value);
    }
    QString digits;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t')))
            ++i;
    };
    skipBlanks();
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        digits += s[i++];
    bool dot = false, exp = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isDigit())
            digits += c;
        else if (c == QLatin1Char('.') && !dot && !exp) {
            dot = true;
            digits += c;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && !exp && digits.size() > 0) {
            exp = true;
            digits += c;
            if (i + 1 < s.size() && (s[i + 1] == QLatin1Char('-') || s[i + 1] == QLatin1Char('+')))
                digits += s[++i];
        } else if (c == QLatin1Char(' ')) {
            continue;
        } else
            break;
    }
    while (!digits.isEmpty() && !digits.back().isDigit() && digits.back() != QLatin1Char('.'))
        digits.chop(1);
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? v : 0.0;
}

bool IsNumeric(const QString& s)
{
    // Most texts asked about are names: a character that no number (digits, sign, point,
    // exponent, "inf", "infinity", "nan") can hold answers without the parse.
    bool digitsOnly = !s.isEmpty();
    for (const QChar c : s) {
        if (c.unicode() >= '0' && c.unicode() <= '9')
            continue;
        digitsOnly = false;
        switch (c.toLower().unicode()) {
        case '+': case '-': case '.': case 'e': case 'i': case 'n': case 'f': case 't': case 'y': case 'a':
            break;
        default:
            if (!c.isSpace())
                return false;
        }
    }
    // Digits alone are a number of whatever length, so no conversion is needed. An empty text
    // never gets here with the flag set.
    if (digitsOnly)
        return true;
    const QString t = Trim(s);
    if (t.isEmpty())
        return false;
    bool ok = false;
    t.toDouble(&ok);
    return ok;
}

namespace {

// The digits of n (0 to 9999) written at p, at least `width` of them; the end.
char* putNumber(char* p, int n, int width)
{
    char digits[8];
    int count = 0;
    // Digits come out last first and are copied back in reverse below. The body runs once even for
    // 0, which therefore gives "0".
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    for (int i = count; i < width; ++i)
        *p++ = '0';
    while (count > 0)
        *p++ = digits[--count];
    return p;
}

// ShortDate for the years of four digits, the ones every date of a run has; others take the
// general way below.
bool plainYear(const QDate& value)
{
    // Keeps putShortDate within what putNumber and the callers' buffers can hold: at most ten
    // characters, as in "12/31/9999".
    return value.isValid() && value.year() >= 1 && value.year() <= 9999;
}

char* putShortDate(char* p, const QDate& value)
{
    int y = 0, m = 0, d = 0;
    value.getDate(&y, &m, &d);
    p = putNumber(p, m, 1);
    *p++ = '/';
    p = putNumber(p, d, 1);
    *p++ = '/';
    return putNumber(p, y, 4);
}

char* putLongTime(char* p, const QTime& value)
{
    const int hour = value.hour();
    // Hours 0 and 12 both show as 12; 13 shows as 1.
    p = putNumber(p, hour % 12 == 0 ? 12 : hour % 12, 1);
    *p++ = ':';
    p = putNumber(p, value.minute(), 2);
    *p++ = ':';
    p = putNumber(p, value.second(), 2);
    *p++ = ' ';
    *p++ = hour < 12 ? 'A' : 'P';
    *p++ = 'M';
    return p;
}

} // namespace

QString ShortDate(const QDate& value)
{
    if (plainYear(value)) {
        char buf[16];
        // The put functions write no terminating zero, so the length comes from the pointer they
        // return.
        return QString::fromLatin1(buf, putShortDate(buf, value) - buf);
    }
    return QStringLiteral("%1/%2/%3").arg(value.month()).arg(value.day()).arg(value.year(), 4, 10, QLatin1Char('0'));
}

QString LongTime(const QTime& value)
{
    if (value.isValid()) {
        char buf[16];
        return QString::fromLatin1(buf, putLongTime(buf, value) - buf);
    }
    const int h = value.hour() % 12 == 0 ? 12 : value.hour() % 12;
    return QStringLiteral("%1:%2:%3 %4")
        .arg(h)
        .arg(value.minute(), 2, 10, QLatin1Char('0'))
        .arg(value.second(), 2, 10, QLatin1Char('0'))
        .arg(value.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString GeneralDate(const QDate& date, const QTime& time)
{
    static const QDate zero(1899, 12, 30);
    // Milliseconds are not looked at: half a second past midnight still counts as midnight.
    const bool midnight = time.hour() == 0 && time.minute() == 0 && time.second() == 0;
    // Tested before midnight, so the zero date at midnight gives "12:00:00 AM" and not an empty
    // text or a date.
    if (date == zero)
        return LongTime(time);
    if (midnight)
        return ShortDate(date);
    if (!plainYear(date) || !time.isValid())
        return ShortDate(date) + QLatin1Char(' ') + LongTime(time);
    // Needs at most 22 characters: ten for the date, a blank and eleven for the time.
    char buf[32];
    char* p = putShortDate(buf, date);
    *p++ = ' ';
    p = putLongTime(p, time);
    return QString::fromLatin1(buf, p - buf);
}

QString GeneralDate(const QDateTime& value)
{
    return GeneralDate(value.date(), value.time());
}

QString GeneralDateNow()
{
    if (Clock::isSet())
        return GeneralDate(Clock::now());
    thread_local qint64 second = -1;
    thread_local QString text;
    if (QDateTime::currentSecsSinceEpoch() != second) {
        const QDateTime t = QDateTime::currentDateTime();
        text = GeneralDate(t);
        // Taken from t and not from the reading tested above: if the second changes between the
        // two, the text and its key still belong together.
        second = t.toSecsSinceEpoch();
    }
    return text;
}

QString FormatDate(const QDateTime& value, const QString& pattern)
{
    static const char* const months[] = {"January", "February", "March", "April", "May", "June", "July",
                                         "August", "September", "October", "November", "December"};
    const QDate d = value.date();
    const QTime t = value.time();
    // Found out beforehand, because the marker usually stands after the hour whose form it
    // changes.
    const bool twelveHour = pattern.contains(QStringLiteral("AM/PM"), Qt::CaseInsensitive);
    QString out;
    bool afterHour = false;
    qsizetype i = 0;
    // Counts the equal letters from i on, in either case, so it must be called before i moves past
    // them.
    auto run = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < pattern.size() && pattern[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        const QChar c = pattern[i].toLower();
        // Must come before the letters are looked at, or the M's of the marker would be taken for
        // months. The case of its first letter decides the case of the output.
        if (pattern.mid(i, 5).compare(QStringLiteral("AM/PM"), Qt::CaseInsensitive) == 0) {
            const bool upper = pattern[i].isUpper();
            QString ap = t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            out += upper ? ap : ap.toLower();
            i += 5;
            continue;
        }
        const qsizetype n = (c == QLatin1Char('y') || c == QLatin1Char('m') || c == QLatin1Char('d') ||
                             c == QLatin1Char('h') || c == QLatin1Char('n') || c == QLatin1Char('s'))
                                ? run(c)
                                : 0;
        if (n == 0) {
            // Copied from the pattern and not from c, which is in lower case, so literal text
            // keeps its case.
            out += pattern[i++];
            continue;
        }
        i += n;
        if (c == QLatin1Char('y')) {
            out += n >= 4 ? QString::number(d.year()).rightJustified(4, QLatin1Char('0'))
                          : QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'));
        } else if (c == QLatin1Char('m') && afterHour && n <= 2) {
            out += n == 2 ? QString::number(t.minute()).rightJustified(2, QLatin1Char('0')) : QString::number(t.minute());
        } else if (c == QLatin1Char('m')) {
            if (n >= 4)
                out += QString::fromLatin1(months[d.month() - 1]);
            else if (n == 3)
                out += QString::fromLatin1(months[d.month() - 1]).left(3);
            else
                out += n == 2 ? QString::number(d.month()).rightJustified(2, QLatin1Char('0')) : QString::number(d.month());
        } else if (c == QLatin1Char('d')) {
            out += n >= 2 ? QString::number(d.day()).rightJustified(2, QLatin1Char('0')) : QString::number(d.day());
        } else if (c == QLatin1Char('h')) {
            int h = t.hour();
            if (twelveHour)
                h = h % 12 == 0 ? 12 : h % 12;
            out += n >= 2 ? QString::number(h).rightJustified(2, QLatin1Char('0')) : QString::number(h);
        } else if (c == QLatin1Char('n')) {
            out += n >= 2 ? QString::number(t.minute()).rightJustified(2, QLatin1Char('0')) : QString::number(t.minute());
        } else if (c == QLatin1Char('s')) {
            out += n >= 2 ? QString::number(t.second()).rightJustified(2, QLatin1Char('0')) : QString::number(t.second());
        }
        // Reached only after a date or time letter, since literals and the AM/PM marker continue
        // above. The colon in "h:mm" thus leaves the flag set and "mm" gives minutes, while in
        // "h:nn mm" the "nn" clears it and "mm" gives the month.
        afterHour = c == QLatin1Char('h');
    }
    return out;
}

} // namespace qorx::vb
