/*
 * Splits a configuration file into lines, and a line at its first "=" into key and value.
 */
#include "KqcText.h"

#include "QorxError.h"
#include "TextStream.h"

#include <QFile>

namespace qorx::tarvo {

QString lineKey(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed().toLower();
}

// The value is not trimmed and may hold "=" itself: "a=b=c" gives "b=c", so base64 padding
// survives.
QString lineValue(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

QStringList readKqcLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QorxError(err::FileNotFound, path, runtimeErrorText(err::FileNotFound) + QStringLiteral(": ") + path);
    QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // A final line end leaves one empty piece: "a", LF, "b", LF splits into "a", "b" and "". Only
    // that piece is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace qorx::tarvo
