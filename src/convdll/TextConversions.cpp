#include "TextConversions.h"

#include "QorxError.h"
#include "Vb.h"

#include <algorithm>

namespace qorx::convdll {

namespace {

QorxError invalidArgument(const char* member)
{
    return QorxError::runtime(err::InvalidCall, QString::fromLatin1(member));
}

// The widest field a target-ERP dictionary describes: its lengths are 16-bit whole numbers.
constexpr qint32 kWidestField = 32767;

// The width, checked: a negative width is a negative character count, and a width past any
// field's is an overflow rather than a text of gigabytes.
void checkWidth(qint32 width, const char* member)
{
    if (width < 0)
        throw invalidArgument(member);
    if (width > kWidestField)
        throw QorxError::runtime(err::Overflow, QString::fromLatin1(member));
}

// The trimmed text and the width, checked.
QString prepare(const QString& text, qint32 width, const char* member)
{
    checkWidth(width, member);
    return vb::Trim(text);
}

// The text without its leading and trailing blanks, as Trim gives it, without a copy.
QStringView blanksTrimmed(const QString& text)
{
    const QChar* from = text.constData();
    const QChar* to = from + text.size();
    while (from < to && *from == QLatin1Char(' '))
        ++from;
    while (to > from && to[-1] == QLatin1Char(' '))
        --to;
    return QStringView(from, to);
}

// The trimmed text in a field of exactly `width` characters, blanks on the side `padLeft` names;
// a longer text keeps its first `width` characters. One new text per call: a run aligns every
// field of every row.
QString aligned(const QString& text, qint32 width, bool padLeft)
{
    const QStringView t = blanksTrimmed(text);
    const qsizetype kept = std::min<qsizetype>(t.size(), width);
    QString r(width, Qt::Uninitialized);
    QChar* out = r.data();
    const qsizetype pad = width - kept;
    if (padLeft)
        std::fill_n(out, pad, QLatin1Char(' '));
    std::copy_n(t.data(), kept, out + (padLeft ? pad : 0));
    if (!padLeft)
        std::fill_n(out + kept, pad, QLatin1Char(' '));
    return r;
}

// The three-character DB2 frame around a code 0-255; no character has a negative code.
QString db2Frame(qint32 value, const char* member)
{
    if (value < 0)
        throw invalidArgument(member);
    const QChar marker(0xFF);
    return QString(marker) + QChar(static_cast<char16_t>(value)) + marker;
}

} // namespace

QString rightAlign(const QString& text, qint32 width)
{
    checkWidth(width, "right_align");
    return aligned(text, width, true);
}

QString leftAlign(const QString& text, qint32 width)
{
    checkWidth(width, "left_align");
    return aligned(text, width, false);
}

QString centerAlign(const QString& text, qint32 width)
{
    const QString t = prepare(text, width, "center_align");
    const qint64 d = qint64(width) - t.size();
    if (d < 1)
        return t.left(width);
    // With d = 1 the rounding gives no left margin; the one blank still goes on the right so
    // that the result keeps the full width like every other width does.
    const qint64 k = static_cast<qint64>(vb::Round(double(d) / 2.0));
    return QString(k, QLatin1Char(' ')) + t + QString(d - k, QLatin1Char(' '));
}

QString toEnumDb2(qint32 value)
{
    if (value > 255)
        return QString(QChar(0xFE));
    return db2Frame(value, "to_enum_db2");
}

QString toByteDb2(qint32 value)
{
    if (value > 255)
        return QStringLiteral("\"") + QChar(0xFE) + QStringLiteral("\"");
    return db2Frame(value, "to_byte_DB2");
}

QString toHexMssql(qint32 value)
{
    const QString hex = QString::number(static_cast<quint32>(value), 16).toUpper();
    return hex.size() == 1 ? QStringLiteral("0") + hex : hex;
}

QString checkEmpty(const QString& text)
{
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

} // namespace qorx::convdll
