/*
 * Turns the day and time numbers of the legacy ERP into date texts, either as local dates or in
 * UTC. Both conversions first sort out the markers and the numbers outside the valid ranges, which
 * yield fixed texts, and only then count days from one of two base dates. The UTC path also brings
 * the time number into six digits and leaves the zone arithmetic to the C library, so its result
 * depends on the machine's time zone.
 */
#include "PelvarDates.h"

#include "QorxError.h"
#include "Vb.h"

#include <cmath>
#include <ctime>

namespace qorx::convdll {

namespace {

const QDate kPositiveBase(1971, 10, 30);
const QDate kNegativeBase(1973, 1, 1);

// Numbers from 0 up to 428 are not valid: 428 would be 31 December 1972, which is written as -1.
constexpr double kFirstPositive = 429;  // 1 January 1973
constexpr double kLastPositive = 28552; // 31 December 2049
constexpr double kFarFuture = 32766;    // day numbers above it are all valid
constexpr double kFirstUtcDay = 24170;  // 1 January 2038, where computed UTC texts end

const QString kHighestDate = QStringLiteral("9999-12-31 00:00:00");
const QString kInvalidDate = QStringLiteral("0001-01-01 00:00:00");
const QString kUtcEnd = QStringLiteral("2038-01-01 00:00:00");
const QString kInvalidUtc = QStringLiteral("1970-01-04 00:00:00");

// The valid ranges share their upper part; the lower bound differs between the two members.
bool isValidDay(double x, bool lowerBoundIncluded, double lowerBound)
{
    const bool aboveLower = lowerBoundIncluded ? x >= lowerBound : x > lowerBound;
    return aboveLower && (x <= kLastPositive || x > kFarFuture) && (x < 0 || x >= kFirstPositive);
}

// Calendar date of a valid day number. A fraction counts as the nearest whole day (half to even);
// a date past 9999 raises 5 like the platform's date arithmetic.
QDate calendarDate(double x)
{
    const double days = vb::Round(x);
    // The bound comes before the cast, since converting a double too large for qint64 is
    // undefined; 3.0e6 days after either base already lies past the year 9999.
    if (std::fabs(days) > 3.0e6)
        throw QorxError::runtime(err::InvalidCall, QStringLiteral("PelvarToDate"));
    // A valid x is never 0, but one such as -0.3 rounds to zero days and gives 1 January 1973 from
    // the negative base.
    const QDate date = (x > 0 ? kPositiveBase : kNegativeBase).addDays(static_cast<qint64>(days));
    if (date.year() > 9999)
        throw QorxError::runtime(err::InvalidCall, QStringLiteral("PelvarToDate"));
    return date;
}

int twoDigits(const QString& text, qsizetype from, double timeNumber)
{
    const QString pair = text.mid(from, 2);
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    // toInt alone would accept a sign, so "-5" would pass as minus five; only two ASCII digits get
    // through here.
    if (pair.size() != 2 || !digit(pair[0]) || !digit(pair[1]))
        throw QorxError(err::TypeMismatch, QStringLiteral("PelvarToUTC"),
                        QStringLiteral("Type mismatch: time number ") + vb::CStr(timeNumber) +
                            QStringLiteral(" does not read as hhmmss"));
    return pair.toInt();
}

} // namespace

QString pelvarToDate(double dayNumber)
{
    // No day at all: a script's "nan" is no number, as the platform's own conversion would say.
    if (std::isnan(dayNumber))
        throw QorxError::runtime(err::TypeMismatch, QStringLiteral("PelvarToDate"));
    // Tested before the ranges: 99 lies in the gap below 429, and 32767 would otherwise come out
    // as a day in 2061.
    if (dayNumber == 99 || dayNumber == 32767)
        return kHighestDate;
    if (!isValidDay(dayNumber, true, -8401))
        return kInvalidDate;
    return formatDateTime(calendarDate(dayNumber));
}

QString formatPelvarTime(double timeNumber)
{
    QString text = vb::CStr(timeNumber);
    if (text.size() < 6)
        text = QString(6 - text.size(), QLatin1Char('0')) + text;
    else
        text.truncate(6);
    int seconds = twoDigits(text, 4, timeNumber);
    int minutes = twoDigits(text, 2, timeNumber);
    int hours = twoDigits(text, 0, timeNumber);
    // The carry runs from the seconds upwards, so each step sees the one below it: 126075 reads as
    // 12, 60 and 75 and becomes 130115, while 235960 wraps to 000000.
    minutes += seconds / 60;
    seconds %= 60;
    hours += minutes / 60;
    minutes %= 60;
    hours %= 24;
    return QStringLiteral("%1%2%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

QString pelvarToUtc(double dayNumber, double timeNumber)
{
    if (std::isnan(dayNumber) || std::isnan(timeNumber))
        throw QorxError::runtime(err::TypeMismatch, QStringLiteral("PelvarToUTC"));
    const QString time = formatPelvarTime(timeNumber);
    if (dayNumber == 99)
        return kUtcEnd;
    if (!isValidDay(dayNumber, false, -1096))
        return kInvalidUtc;
    // Stands after the range test, so 28553 to 32766 still give the invalid text. What passes is
    // below 24170, too small for calendarDate to raise.
    if (dayNumber >= kFirstUtcDay)
        return kUtcEnd;
    const QTime clock(time.mid(0, 2).toInt(), time.mid(2, 2).toInt(), time.mid(4, 2).toInt());
    return localToUtcText(DateTimeValue{calendarDate(dayNumber), clock});
}

QString localToUtcText(const DateTimeValue& local)
{
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: December 2037 goes in as 137 and 11, and
    // the way back below undoes both shifts.
    tm.tm_year = local.date.year() - 1900;
    tm.tm_mon = local.date.month() - 1;
    tm.tm_mday = local.date.day();
    tm.tm_hour = local.time.hour();
    tm.tm_min = local.time.minute();
    tm.tm_sec = local.time.second();
    tm.tm_isdst = -1; // let the zone's rules for that date decide
    const std::time_t instant = std::mktime(&tm);
    std::tm utc{};
    if (instant == static_cast<std::time_t>(-1) || !gmtime_r(&instant, &utc))
        throw QorxError(err::InvalidCall, QStringLiteral("PelvarToUTC"),
                        QStringLiteral("Invalid procedure call or argument: no UTC time for ") +
                            formatDateTime(local));
    return formatDateTime(QDate(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday),
                          QTime(utc.tm_hour, utc.tm_min, utc.tm_sec));
}

} // namespace qorx::convdll
