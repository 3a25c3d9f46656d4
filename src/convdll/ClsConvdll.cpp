#include "ClsConvdll.h"

#include "ComponentRegistry.h"
#include "DateText.h"
#include "PelvarDates.h"
#include "QorxError.h"
#include "TextConversions.h"
#include "Vb.h"

namespace qorx::convdll {

QORX_REGISTER_COMPONENT("Qorx20Convdll.ClsConvdll", ClsConvdll);

namespace {

// The date functions' texts, with the class as the error's source as a script has always seen it.
QString dateText(const QString& text)
{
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

} // namespace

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
    const QString text = textOf(In_String);
    if (text.isEmpty())
        return QStringLiteral("1970-01-04 00:00:00");
    if (text == QStringLiteral("0"))
        return QStringLiteral("1970-01-01 00:00:00");
    return dateText(text);
}

QString ClsConvdll::to_date(const QVariant& In_String) const
{
    const QString text = textOf(In_String);
    if (text.isEmpty())
        return QStringLiteral("1970-01-01 00:00:00");
    if (text == QStringLiteral("0")) {
        // The smallest date each target database stores.
        switch (m_targetDb) {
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
