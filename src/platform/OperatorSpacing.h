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
// the last character of the text is never looked at. Each character gives at most two, so the
// result is written through a pointer into room for twice the text.
template <class IsOperator> QString blankBeforeOperatorRuns(const QString& t, IsOperator isOperator)
{
    const qsizetype n = t.size();
    const QChar* in = t.constData();
    QString out(2 * n, Qt::Uninitialized);
    QChar* const begin = out.data();
    QChar* w = begin;
    auto copy = [&w, in](qsizetype from, qsizetype count) {
        std::copy(in + from, in + from + count, w);
        w += count;
    };
    QChar previous = QLatin1Char(' ');
    qsizetype i = 0;
    while (i < n - 1) {
        const QChar c = in[i];
        if (c == QLatin1Char('"')) {
            const qsizetype close = t.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) {
                copy(i, n - i);
                out.truncate(w - begin);
                return out;
            }
            copy(i, close - i + 1);
            previous = QLatin1Char('"');
            i = close + 1;
            continue;
        }
        if (isOperator(c) && !isOperator(previous))
            *w++ = QLatin1Char(' ');
        *w++ = c;
        previous = c;
        ++i;
    }
    if (i < n)
        copy(i, n - i);
    out.truncate(w - begin);
    return out;
}

// A blank after the last character of every run of operator characters outside literals, walking
// backwards; the first character of the text is never looked at. Written from the end of room
// for twice the text towards its start, then moved to the start.
template <class IsOperator> QString blankAfterOperatorRuns(const QString& t, IsOperator isOperator)
{
    const qsizetype n = t.size();
    const QChar* in = t.constData();
    QString out(2 * n, Qt::Uninitialized);
    QChar* const begin = out.data();
    QChar* w = begin + 2 * n;
    QChar following = QLatin1Char(' '); // the character looked at just before, which stands after c
    qsizetype i = n - 1;
    while (i >= 1) {
        const QChar c = in[i];
        if (c == QLatin1Char('"')) {
            const qsizetype open = t.lastIndexOf(QLatin1Char('"'), i - 1);
            const qsizetype from = open < 0 ? 0 : open;
            w -= i - from + 1;
            std::copy(in + from, in + i + 1, w);
            following = QLatin1Char('"');
            i = from - 1;
            continue;
        }
        if (isOperator(c) && !isOperator(following))
            *--w = QLatin1Char(' ');
        *--w = c;
        following = c;
        --i;
    }
    if (i == 0)
        *--w = in[0];
    out.remove(0, w - begin);
    return out;
}

} // namespace qorx
