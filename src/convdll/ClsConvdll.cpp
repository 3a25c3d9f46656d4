#include "ClsConvdll.h"

#include "ComponentRegistry.h"
#include "DateText.h"
#include "PelvarDates.h"
#include "QorxError.h"
#include "TextConversions.h"
#include "Vb.h"

#include <QMetaMethod>

#include <optional>

namespace qorx::convdll {

QORX_REGISTER_COMPONENT("Qorx20Convdll.ClsConvdll", ClsConvdll);

namespace {

// Reads `count` digits (at least one, at most `most`) at `at`; -1 when there are none.
int digitsAt(QStringView t, qsizetype& at, int most)
{
    int value = 0, count = 0;
    while (count < most && at < t.size() && t[at] >= QLatin1Char('0') && t[at] <= QLatin1Char('9')) {
        value = value * 10 + (t[at++].unicode() - '0');
        ++count;
    }
    return count > 0 ? value : -1;
}

void putTwo(char*& p, int v)
{
    *p++ = char('0' + v / 10);
    *p++ = char('0' + v % 10);
}

// "yyyy-mm-dd hh:mm:ss" of a year from 100 to 9999, as formatDateTime writes it.
QString dateTimeText(int year, int month, int day, int hour, int minute, int second)
{
    char text[19];
    char* p = text;
    putTwo(p, year / 100);
    putTwo(p, year % 100);
    *p++ = '-';
    putTwo(p, month);
    *p++ = '-';
    putTwo(p, day);
    *p++ = ' ';
    putTwo(p, hour);
    *p++ = ':';
    putTwo(p, minute);
    *p++ = ':';
    putTwo(p, second);
    return QString::fromLatin1(text, sizeof text);
}

// The form a script's date takes as a text, "M/D/YYYY" or "M/D/YYYY h:mm:ss AM" (the run time's
// general date form: a date field passed to to_date), read and written here at once, as
// readDateTime and formatDateTime read and write it; nothing for any other text, which goes
// through them. Every row of a conversion passes its dates so.
std::optional<QString> generalDateText(QStringView t)
{
    qsizetype at = 0;
    const int month = digitsAt(t, at, 2);
    if (month < 0 || at >= t.size() || t[at++] != QLatin1Char('/'))
        return std::nullopt;
    const int day = digitsAt(t, at, 2);
    if (day < 0 || at >= t.size() || t[at++] != QLatin1Char('/'))
        return std::nullopt;
    const qsizetype yearAt = at;
    const int year = digitsAt(t, at, 4);
    if (at - yearAt != 4 || year < 100 || !QDate::isValid(year, month, day))
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    if (at < t.size()) {
        if (t[at++] != QLatin1Char(' '))
            return std::nullopt;
        hour = digitsAt(t, at, 2);
        if (hour < 1 || hour > 12 || at >= t.size() || t[at++] != QLatin1Char(':'))
            return std::nullopt;
        const qsizetype minuteAt = at;
        minute = digitsAt(t, at, 2);
        if (at - minuteAt != 2 || minute > 59 || at >= t.size() || t[at++] != QLatin1Char(':'))
            return std::nullopt;
        const qsizetype secondAt = at;
        second = digitsAt(t, at, 2);
        if (at - secondAt != 2 || second > 59 || t.size() - at != 3 || t[at] != QLatin1Char(' ') ||
            t[at + 2] != QLatin1Char('M') || (t[at + 1] != QLatin1Char('A') && t[at + 1] != QLatin1Char('P')))
            return std::nullopt;
        hour = hour % 12 + (t[at + 1] == QLatin1Char('P') ? 12 : 0);
    }
    return dateTimeText(year, month, day, hour, minute, second);
}

bool isDateSeparator(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('.');
}

// The form a date takes in a text source or a database's text, "YYYY-MM-DD" (its month and day of
// one or two digits, "-", "/" or "." between them) and "YYYY-MM-DD hh:mm:ss" on the 24-hour clock,
// read and written at once as generalDateText reads its form; nothing for any other text, which
// goes through the date reader and writer.
std::optional<QString> isoDateText(QStringView t)
{
    qsizetype at = 0;
    const int year = digitsAt(t, at, 4);
    if (at != 4 || year < 100 || at >= t.size() || !isDateSeparator(t[at++]))
        return std::nullopt;
    const int month = digitsAt(t, at, 2);
    if (month < 0 || at >= t.size() || !isDateSeparator(t[at++]))
        return std::nullopt;
    const int day = digitsAt(t, at, 2);
    if (day < 0 || !QDate::isValid(year, month, day))
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    if (at < t.size()) {
        if (t.size() - at != 9 || t[at++] != QLatin1Char(' '))
            return std::nullopt;
        const qsizetype timeAt = at;
        hour = digitsAt(t, at, 2);
        if (at - timeAt != 2 || t[at++] != QLatin1Char(':'))
            return std::nullopt;
        minute = digitsAt(t, at, 2);
        if (at - timeAt != 5 || t[at++] != QLatin1Char(':'))
            return std::nullopt;
        second = digitsAt(t, at, 2);
        if (at - timeAt != 8 || hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }
    return dateTimeText(year, month, day, hour, minute, second);
}

// The date functions' texts; a failure names the class as its source, which a script's error
// handler reads.
QString dateText(const QString& text)
{
    if (std::optional<QString> general = generalDateText(text))
        return *std::move(general);
    if (std::optional<QString> iso = isoDateText(text))
        return *std::move(iso);
    try {
        return formatDateTime(readDateTime(text));
    } catch (const QorxError& e) {
        throw QorxError(e.number(), QStringLiteral("ClsConvdll"), e.description());
    }
}

// A value reaches a text parameter as the script language converts it: a null as the empty
// text, a date in the regional general date form, anything else as its plain text.
QString textOf(const QVariant& value)
{
    if (value.isNull())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return vb::GeneralDate(value.toDateTime());
    case QMetaType::QDate:
        return vb::ShortDate(value.toDate());
    case QMetaType::QTime:
        return vb::LongTime(value.toTime());
    default:
        return value.toString();
    }
}

QString utcText(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("1970-01-04 00:00:00");
    if (text == QStringLiteral("0"))
        return QStringLiteral("1970-01-01 00:00:00");
    return dateText(text);
}

QString dateTextFor(const QString& text, int targetDb)
{
    if (text.isEmpty())
        return QStringLiteral("1970-01-01 00:00:00");
    if (text == QStringLiteral("0")) {
        // The smallest date each target database stores.
        switch (targetDb) {
        case Oracle:
            return QStringLiteral("-4712-01-01 00:00:00");
        case MSSQL:
            return QStringLiteral("1753-01-01 00:00:00");
        default:
            return QStringLiteral("0001-01-01 00:00:00");
        }
    }
    return dateText(text);
}

using Argument = EarlyBound::Argument;

const ClsConvdll& self(const QObject& object)
{
    return static_cast<const ClsConvdll&>(object);
}

// A variant parameter's text: a null value reads as the empty text, as textOf gives it.
QString variantText(const Argument& a)
{
    return a.text ? *a.text : QString();
}

struct EarlyOperation
{
    const char* signature;
    EarlyBound::Operation operation;
};

// Each operation early-bound, doing what its late-bound method does with the same arguments.
const EarlyOperation kEarlyOperations[] = {
    {"right_align(QString,int)", [](const QObject&, const Argument* a) { return rightAlign(*a[0].text, a[1].number); }},
    {"left_align(QString,int)", [](const QObject&, const Argument* a) { return leftAlign(*a[0].text, a[1].number); }},
    {"center_align(QString,int)",
     [](const QObject&, const Argument* a) { return centerAlign(*a[0].text, a[1].number); }},
    {"to_native(QString)", [](const QObject&, const Argument* a) { return *a[0].text; }},
    {"to_enum_db2(int)", [](const QObject&, const Argument* a) { return toEnumDb2(a[0].number); }},
    {"to_enum_mssql(int)", [](const QObject&, const Argument* a) { return toHexMssql(a[0].number); }},
    {"to_byte_DB2(int)", [](const QObject&, const Argument* a) { return toByteDb2(a[0].number); }},
    {"to_byte_mssql(int)", [](const QObject&, const Argument* a) { return toHexMssql(a[0].number); }},
    {"to_utc(QVariant)", [](const QObject&, const Argument* a) { return utcText(variantText(a[0])); }},
    {"to_date(QVariant)",
     [](const QObject& o, const Argument* a) { return dateTextFor(variantText(a[0]), self(o).targetDb()); }},
    {"PelvarToDate(double)", [](const QObject&, const Argument* a) { return pelvarToDate(a[0].real); }},
    {"PelvarToUTC(double,double)",
     [](const QObject&, const Argument* a) { return pelvarToUtc(a[0].real, a[1].real); }},
    {"CheckEmpty(QVariant)",
     [](const QObject&, const Argument* a) { return a[0].text ? checkEmpty(*a[0].text) : checkEmpty(QString()); }},
};

} // namespace

EarlyBound::Operation ClsConvdll::earlyOperation(int methodIndex) const
{
    const QByteArray signature = metaObject()->method(methodIndex).methodSignature();
    for (const EarlyOperation& e : kEarlyOperations)
        if (signature == e.signature)
            return e.operation;
    return nullptr;
}

QString ClsConvdll::right_align(const QString& in_str, int len_of_ret_str) const
{
    return rightAlign(in_str, len_of_ret_str);
}

QString ClsConvdll::left_align(const QString& in_str, int len_of_ret_str) const
{
    return leftAlign(in_str, len_of_ret_str);
}

QString ClsConvdll::center_align(const QString& in_str, int len_of_ret_str) const
{
    return centerAlign(in_str, len_of_ret_str);
}

QString ClsConvdll::to_native(const QString& source_str) const
{
    return source_str;
}

QString ClsConvdll::to_enum_db2(int inp_value) const
{
    return toEnumDb2(inp_value);
}

QString ClsConvdll::to_enum_mssql(int inp_value) const
{
    return toHexMssql(inp_value);
}

QString ClsConvdll::to_byte_DB2(int inp_value) const
{
    return toByteDb2(inp_value);
}

QString ClsConvdll::to_byte_mssql(int inp_value) const
{
    return toHexMssql(inp_value);
}

QString ClsConvdll::to_utc(const QVariant& In_String) const
{
    return utcText(textOf(In_String));
}

QString ClsConvdll::to_date(const QVariant& In_String) const
{
    return dateTextFor(textOf(In_String), m_targetDb);
}

QString ClsConvdll::PelvarToDate(double dblDate) const
{
    return pelvarToDate(dblDate);
}

QString ClsConvdll::PelvarToUTC(double dblDate, double dblTime) const
{
    return pelvarToUtc(dblDate, dblTime);
}

QString ClsConvdll::CheckEmpty(const QVariant& In_String) const
{
    return checkEmpty(textOf(In_String));
}

} // namespace qorx::convdll
