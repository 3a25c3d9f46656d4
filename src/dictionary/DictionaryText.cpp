/*
 * Turns the text of a dictionary file into lines, and keyword values into numbers or fixed-width
 * pieces, raising QorxError for what cannot be used. The whole-number functions share one strict
 * parser, while leadingNumber accepts text after the digits.
 */
#include "DictionaryText.h"

#include "QorxError.h"
#include "TextStream.h"
#include "Vb.h"

namespace qorx::dict::text {

QStringList splitLines(const QString& content)
{
    if (content.isEmpty())
        return {};
    QStringList lines = content.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and an empty piece, which goes; "a\n\n" still keeps its one
    // blank line.
    if (content.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

namespace {
constexpr long kInputPastEnd = 62;

[[noreturn]] void unreadable(const QString& path, const QString& why)
{
    throw QorxError(kInputPastEnd, path, QStringLiteral("The file ") + path + QLatin1Char(' ') + why);
}
} // namespace

QStringList readLines(const QString& path)
{
    const QStringList lines = splitLines(readLatin1File(path));
    if (lines.isEmpty())
        unreadable(path, QStringLiteral("is empty"));
    // splitLines has already dropped a CR at the end of each line, so one found here stands inside
    // a line.
    for (const QString& line : lines)
        if (line.contains(QLatin1Char('\r')))
            unreadable(path, QStringLiteral("does not end its lines with line feeds"));
    return lines;
}

static double number(const QString& v)
{
    bool ok = false;
    const double d = vb::Trim(v).toDouble(&ok);
    if (!ok)
        throw QorxError::runtime(err::TypeMismatch, QStringLiteral("number"));
    return d;
}

qint16 wholeNumber16(const QString& v)
{
    return vb::CInt(number(v));
}

qint32 wholeNumber32(const QString& v)
{
    return vb::CLng(number(v));
}

double leadingNumber(const QString& v)
{
    return vb::Val(v);
}

QStringList entries17(const QString& v)
{
    QStringList out;
    // A value of 40 characters gives entries of 17, 17 and 6.
    for (qsizetype i = 0; i < v.size(); i += 17)
        out << v.mid(i, 17);
    return out;
}

void missingPart()
{
    throw QorxError::runtime(err::SubscriptOutOfRange, QStringLiteral("keyword line"));
}

} // namespace qorx::dict::text
