#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

// The blanks the legacy rule texts get around runs of operator characters, shared by the legacy
// XML generator and the legacy script generator so that both read a rule the same way. Each has
// its own operator set. A literal runs from a double quote to the next one (line breaks do not end
// it); one left open runs to the end of the text and is copied as it stands.
namespace qorx {

// A blank in front of the first character of every run of operator characters outside literals;
// the last character of the text is never looked at.
template <class IsOperator> QString blankBeforeOperatorRuns(const QString& t, IsOperator isOperator)
{
    const qsizetype n = t.size();
    QString out;
    out.reserve(n + n / 4 + 4);
    QChar previous = QLatin1Char(' ');
    qsizetype i = 0;
    while (i < n - 1) {
        const QChar c = t[i];
        if (c == QLatin1Char('"')) {
            const qsizetype close = t.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) {
                out += QStringView(t).mid(i);
                return out;
            }
            out += QStringView(t).mid(i, close - i + 1);
            previous = QLatin1Char('"');
            i = close + 1;
            continue;
        }
        if (isOperator(c) && !isOperator(previous))
            out += QLatin1Char(' ');
        out += c;
        previous = c;
        ++i;
    }
    if (i < n)
        out += QStringView(t).mid(i);
    return out;
}

// A blank after the last character of every run of operator characters outside literals, walking
// backwards; the first character of the text is never looked at. Built reversed, then turned round.
template <class IsOperator> QString blankAfterOperatorRuns(const QString& t, IsOperator isOperator)
{
    QString reversed;
    reversed.reserve(t.size() + t.size() / 4 + 4);
    QChar following = QLatin1Char(' '); // the character looked at just before, which stands after c
    qsizetype i = t.size() - 1;
    while (i >= 1) {
        const QChar c = t[i];
        if (c == QLatin1Char('"')) {
            const qsizetype open = t.lastIndexOf(QLatin1Char('"'), i - 1);
            const qsizetype from = open < 0 ? 0 : open;
            for (qsizetype k = i; k >= from; --k)
                reversed += t[k];
            following = QLatin1Char('"');
            i = from - 1;
            continue;
        }
        if (isOperator(c) && !isOperator(following))
            reversed += QLatin1Char(' ');
        reversed += c;
        following = c;
        --i;
    }
    if (i == 0)
        reversed += t[0];
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

} // namespace qorx
