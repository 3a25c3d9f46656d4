#pragma once

#include <QDate>
#include <QString>
#include <QTime>

class QDateTime;

// Date-time texts. A value here is a wall-clock date and time with no zone attached: reading and
// writing never shift it.
namespace qorx {

struct DateTimeValue
{
    QDate date;
    QTime time;
};

// Reads a text as a date and time under the system's US-English conventions. Accepted, after
// trimming blanks (letters in any case, a time optional after a date, a date optional before a
// time, which then falls on the zero date 12/30/1899):
//   dates   yyyy-m-d, yyyy/m/d, m/d/yyyy, m-d-yyyy (a year of three digits as it stands),
//           m/d/yy (yy below 30 in the 2000s),
//           "March 5, 2004", "Mar 5 2004", "5 March 2004", "5-Mar-2004"
//   times   h:mm, h:mm:ss, either with AM/PM, or h AM/PM; an ISO "T" may join date and time
//   numbers a day serial counted from 12/30/1899, its fraction the time of day ("1.5", ".5E1")
// Years run from 100 to 9999. Anything else raises 13 (type mismatch).
DateTimeValue readDateTime(const QString& text);

// "yyyy-mm-dd hh:mm:ss", the year with four digits (a sign in front of a year before 1).
QString formatDateTime(const DateTimeValue& value);
QString formatDateTime(const QDate& date, const QTime& time = QTime(0, 0));

// "MM/DD/YYYY HH:MM:SS AM/PM", the load time of a dictionary header row: two-digit month, day,
// hour of the 12-hour clock, minutes and seconds, four-digit year.
QString loadTimeText(const QDateTime& time);

} // namespace qorx
