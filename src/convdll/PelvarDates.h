#pragma once

#include "DateText.h"

#include <QString>

// Dates and times of the legacy source ERP: a date is a day number (positive: days after
// 30 October 1971, so 429 is 1 January 1973; negative: days before 1 January 1973), a time of
// day is a number whose decimal digits read hhmmss.
namespace qorx::convdll {

// "yyyy-mm-dd 00:00:00" of a day number; "9999-12-31 00:00:00" for the highest-date markers 99
// and 32767; "0001-01-01 00:00:00" outside the valid ranges (1950-1972, 1973-2049, above 32766).
QString pelvarToDate(double dayNumber);

// The local date and time of a day number and time number, converted to UTC under the machine's
// time-zone rules (TZ), as "yyyy-mm-dd hh:mm:ss". "2038-01-01 00:00:00" for 99 and from
// 1 January 2038 on; "1970-01-04 00:00:00" outside the valid ranges (before 2 January 1970 ...).
// The time number is read first, so an unreadable one raises 13 whatever the day number.
QString pelvarToUtc(double dayNumber, double timeNumber);

// Six digits hhmmss of a time number: padded with leading zeros to six or cut to its first six
// digits; seconds carry into minutes and minutes into hours, hours wrap at 24 (no day is added).
// A time whose digits do not read as three two-digit numbers raises 13.
QString formatPelvarTime(double timeNumber);

// The UTC text "yyyy-mm-dd hh:mm:ss" of a local wall-clock time under the C library's time-zone
// rules for that date, daylight saving included. A local time that does not exist or exists twice
// at a daylight-saving change is resolved as the C library's mktime resolves it.
QString localToUtcText(const DateTimeValue& local);

} // namespace qorx::convdll
