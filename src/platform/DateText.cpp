/*
 * Converts between text and wall-clock dates and times. readDateTime trims the text and tries a
 * day serial, then a leading date with an optional time behind it, then a time alone. The helpers
 * answer nullopt for text they can't read, so the next form can be tried; readDateTime alone turns
 * the final failure into an error. The formatting functions at the end work from values already
 * split into date and time and share nothing with the reader.
 */
#include "DateText.h"

#include "QorxError.h"
#include "Vb.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace qorx {

namespace {

// Day 0 of the platform's date serials.
const QDate kZeroDate(1899, 12, 30);

// Builds the error without throwing it. Callers pass the text as they received it, before
// trimming, so the message quotes the real input.
QorxError unreadable(const QString& text)
{
    return QorxError(err::TypeMismatch, QStringLiteral("readDateTime"),
                     QStringLiteral("Type mismatch: \"") + text + QStringLiteral("\" is not a date"));
}

// Pins the pattern to the start but leaves the end open, because a time may follow the date. The
// non-capturing group leaves the capture numbers as written.
QRegularExpression anchored(const char* pattern)
{
    return QRegularExpression(QStringLiteral("\\A(?:") + QString::fromLatin1(pattern) + QStringLiteral(")"),
                              QRegularExpression::CaseInsensitiveOption);
}

int monthFromName(const QString& name)
{
    static const char* const names[] = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};
    const QString n = name.toLower();
    // Three letters are the shortest unambiguous prefix: "ma" would fit both March and May. The 0
    // for an unknown name later makes the QDate invalid, so the date is refused.
    if (n.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        const QString full = QString::fromLatin1(names[m]);
        if (full.startsWith(n))
            return m + 1;
    }
    return n == QStringLiteral("sept") ? 9 : 0;
}

// Two-digit years fall into the window 1930-2029, as the platform's date conversion has it.
int fullYear(const QString& digits)
{
    // The number of digits decides, not the value: "29" gives 2029 and "30" gives 1930, but "099"
    // stays 99, which readDatePart then refuses as below 100.
    const int y = digits.toInt();
    if (digits.size() > 2)
        return y;
    return y < 30 ? 2000 + y : 1900 + y;
}

struct DatePart
{
    QDate date;
    // Characters used up by the date; readDateTime takes what lies behind them as the time.
    qsizetype length = 0;
};

std::optional<DatePart> readDatePart(const QString& text)
{
    static const QRegularExpression iso = anchored("(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})");
    // Month comes before day. The lookahead stops a longer digit run from being cut to a year:
    // "3/5/20045" doesn't match as 2004.
    static const QRegularExpression us = anchored("(\\d{1,2})[-/.](\\d{1,2})[-/.](\\d{3,4}|\\d{2})(?!\\d)");
    static const QRegularExpression monthFirst =
        anchored("([a-z]+)\\.?[ -]+(\\d{1,2}),?[ -]+(\\d{3,4}|\\d{2})(?!\\d)");
    static const QRegularExpression dayFirst =
        anchored("(\\d{1,2})[ -]+([a-z]+)\\.?,?[ -]+(\\d{3,4}|\\d{2})(?!\\d)");
    int y = 0, m = 0, d = 0;
    QRegularExpressionMatch match;
    if ((match = iso.match(text)).hasMatch()) {
        y = match.captured(1).toInt();
        m = match.captured(2).toInt();
        d = match.captured(3).toInt();
    } else if ((match = us.match(text)).hasMatch()) {
        m = match.captured(1).toInt();
        d = match.captured(2).toInt();
        y = fullYear(match.captured(3));
    } else if ((match = monthFirst.match(text)).hasMatch()) {
        m = monthFromName(match.captured(1));
        d = match.captured(2).toInt();
        y = fullYear(match.captured(3));
    } else if ((match = dayFirst.match(text)).hasMatch()) {
        d = match.captured(1).toInt();
        m = monthFromName(match.captured(2));
        y = fullYear(match.captured(3));
    } else {
        return std::nullopt;
    }
    // QDate checks the day against the month and leap years, so February 30 or month 0 ends as
    // nullopt here.
    const QDate date(y, m, d);
    if (y < 100 || y > 9999 || !date.isValid())
        return std::nullopt;
    return DatePart{date, match.capturedLength(0)};
}

std::optional<QTime> readTimePart(const QString& text)
{
    // Matched through to the end of the text, so a zone or fractional seconds behind the time make
    // it unreadable. A lone "a" or "p" counts as AM or PM.
    static const QRegularExpression clock =
        QRegularExpression(QStringLiteral("\\A(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))? *([ap]m?)?\\z"),
                           QRegularExpression::CaseInsensitiveOption);
    // The AM/PM mark is required here, since a bare number is no time: "2004-3-5 7" is refused.
    static const QRegularExpression hourOnly = QRegularExpression(
        QStringLiteral("\\A(\\d{1,2}) *([ap]m?)\\z"), QRegularExpression::CaseInsensitiveOption);
    int h = 0, m = 0, s = 0;
    QString meridiem;
    QRegularExpressionMatch match;
    if ((match = clock.match(text)).hasMatch()) {
        h = match.captured(1).toInt();
        m = match.captured(2).toInt();
        s = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
        meridiem = match.captured(4).toLower();
    } else if ((match = hourOnly.match(text)).hasMatch()) {
        h = match.captured(1).toInt();
        meridiem = match.captured(2).toLower();
    } else {
        return std::nullopt;
    }
    if (!meridiem.isEmpty()) {
        if (h > 12)
            return std::nullopt;
        // Taking 12 as 0 before the PM shift gives 0 for 12 AM, 12 for 12 PM and 17 for 5 PM.
        if (h == 12)
            h = 0;
        if (meridiem.startsWith(QLatin1Char('p')))
            h += 12;
    }
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return QTime(h, m, s);
}

std::optional<DateTimeValue> readSerial(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("\\A[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:e[+-]?\\d+)?\\z"),
        QRegularExpression::CaseInsensitiveOption);
    if (!number.match(text).hasMatch())
        return std::nullopt;
    const double serial = text.toDouble();
    // Beyond 9999 either way; checked before the whole days are taken as an integer.
    if (!(std::fabs(serial) < 3.0e6))
        return std::nullopt;
    // Truncates towards zero, so -1.25 is day -1 plus a quarter day: 1899-12-29 06:00.
    qint64 days = static_cast<qint64>(std::trunc(serial));
    // The fraction is the time of day on either side of the zero date, as the platform keeps it.
    qint64 seconds = std::llround(std::fabs(serial - double(days)) * 86400.0);
    // Rounding can reach a full day, which addSecs would wrap to midnight of the same date.
    // "1.999999" rounds to 86400 seconds and becomes day 2, 1900-01-01 00:00; negative serials
    // carry away from zero.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += serial < 0 ? -1 : 1;
    }
    const QDate date = kZeroDate.addDays(days);
    if (date.year() < 100 || date.year() > 9999)
        return std::nullopt;
    return DateTimeValue{date, QTime(0, 0).addSecs(static_cast<int>(seconds))};
}

} // namespace

DateTimeValue readDateTime(const QString& text)
{
    const QString t = vb::Trim(text);
    if (const auto serial = readSerial(t))
        return *serial;
    if (const auto datePart = readDatePart(t)) {
        // For "2004-03-05T14:30" this leaves "T14:30". Once a date has been read, an unreadable
        // rest raises the error instead of trying another form.
        QString rest = t.mid(datePart->length);
        if (rest.isEmpty())
            return DateTimeValue{datePart->date, QTime(0, 0)};
        // A blank or an ISO "T" separates date and time.
        if (rest.startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
            rest = rest.mid(1);
        else if (rest.startsWith(QLatin1Char(' ')))
            rest = vb::Trim(rest);
        else
            throw unreadable(text);
        if (const auto time = readTimePart(rest))
            return DateTimeValue{datePart->date, *time};
        throw unreadable(text);
    }
    if (const auto time = readTimePart(t))
        return DateTimeValue{kZeroDate, *time};
    throw unreadable(text);
}

QString formatDateTime(const QDate& date, const QTime& time)
{
    const int year = date.year();
    // The sign is set apart so that the padding applies to the digits alone: year -5 gives
    // "-0005".
    const QString yearText = (year < 0 ? QStringLiteral("-") : QString()) +
                             QStringLiteral("%1").arg(std::abs(year), 4, 10, QLatin1Char('0'));
    return yearText + QStringLiteral("-%1-%2 %3:%4:%5")
                          .arg(date.month(), 2, 10, QLatin1Char('0'))
                          .arg(date.day(), 2, 10, QLatin1Char('0'))
                          .arg(time.hour(), 2, 10, QLatin1Char('0'))
                          .arg(time.minute(), 2, 10, QLatin1Char('0'))
                          .arg(time.second(), 2, 10, QLatin1Char('0'));
}

QString formatDateTime(const DateTimeValue& value)
{
    return formatDateTime(value.date, value.time);
}

QString loadTimeText(const QDateTime& time)
{
    const QTime t = time.time();
    // Hours 0 and 12 both show as 12, and 15 shows as 3; the AM/PM suffix tells them apart.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(time.date().month()) + QLatin1Char('/') + two(time.date().day()) + QLatin1Char('/') +
           QStringLiteral("%1").arg(time.date().year(), 4, 10, QLatin1Char('0')) + QLatin1Char(' ') + two(hour12) +
           QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') + two(t.second()) +
           (t.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

} // namespace qorx
