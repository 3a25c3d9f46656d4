#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// String, number and date helpers of the script language, whose exact behaviour the stored
// formats and generated texts depend on. Positions are 1-based as in the scripts.
namespace qorx::vb {

// Removes blanks (U+0020) only; tabs and line breaks stay.
QString Trim(const QString& s);
QString LTrim(const QString& s);
QString RTrim(const QString& s);

// Mid(s, start, length): start is 1-based; start < 1 raises 5; length < 0 means "to the end".
QString Mid(const QString& s, qint64 start, qint64 length = -1);
QString Left(const QString& s, qint64 length);
QString Right(const QString& s, qint64 length);

enum class Compare { Binary, Text };

// 1-based position of `find` in `s` from `start`, 0 when absent; an empty `find` gives `start`
// (0 when start is past the end). start < 1 raises 5.
qint64 InStr(qint64 start, const QString& s, const QString& find, Compare compare = Compare::Binary);
qint64 InStr(const QString& s, const QString& find, Compare compare = Compare::Binary);
// Searches backwards; start -1 means from the end.
qint64 InStrRev(const QString& s, const QString& find, qint64 start = -1, Compare compare = Compare::Binary);

// Replace(s, find, with, start, count): the result begins at `start`, as scripts expect.
QString Replace(const QString& s, const QString& find, const QString& with, qint64 start = 1, qint64 count = -1,
                Compare compare = Compare::Binary);

// Split: an empty text gives an empty list; an empty delimiter gives the whole text as one item.
QStringList Split(const QString& s, const QString& delimiter = QStringLiteral(" "), qint64 limit = -1,
                  Compare compare = Compare::Binary);
QString Join(const QStringList& items, const QString& delimiter = QStringLiteral(" "));

QString Space(qint64 n);
QString String(qint64 n, QChar c);
QString UCase(const QString& s);
QString LCase(const QString& s);

// Character codes of the single-byte character set (Latin-1); Chr outside 0-255 raises 5.
QChar Chr(int code);
// Code of the first character; an empty text raises 5.
int Asc(const QString& s);

// Banker's rounding (halves to even) to the given number of decimals.
double Round(double value, int decimals = 0);
// CInt/CLng: banker's rounding, 6 on overflow.
qint16 CInt(double value);
qint32 CLng(double value);

// CStr of a double: up to 15 significant digits, no trailing zeros, E notation outside
// the range printed in full ("1E+15", "1E-05"), as stored texts and generated scripts have them.
QString CStr(double value);
// CStr's characters (ASCII) written to `out`, which has room for kCStrMaxChars; their count.
inline constexpr int kCStrMaxChars = 32;
int CStrChars(double value, char* out);

// Val: the leading number of a text (blanks skipped), 0 when there is none.
double Val(const QString& s);
bool IsNumeric(const QString& s);

// The regional general date, fixed to US English: "M/d/yyyy h:mm:ss AM"; the time part is left
// out at midnight and the date part on the zero date (12/30/1899).
QString GeneralDate(const QDateTime& value);
// The same of a date and a time of day as they stand, without a local time made of them.
QString GeneralDate(const QDate& date, const QTime& time);
// GeneralDate of the clock's time, for log stamps written for every object or document: the text
// of a second is made once per thread (the local time and its formatting cost more than the rest
// of a log line). A clock that tests set is asked every time.
QString GeneralDateNow();
QString ShortDate(const QDate& value);   // M/d/yyyy
QString LongTime(const QTime& value);    // h:mm:ss AM
// Format(value, pattern) for the date patterns the system uses: yyyy yy mmmm mmm mm m dd d hh h
// nn n ss s AM/PM am/pm; "mm" directly after an hour is minutes, as the stored patterns mean it.
QString FormatDate(const QDateTime& value, const QString& pattern);

} // namespace qorx::vb
