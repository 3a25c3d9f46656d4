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

// The sign of a number literal's exponent ("1E-7", "0.5e+2", ".5E-2") belongs to the number: a
// spacing pass that took it for an operator would break the literal into "1E - 7". Such signs are
// hidden from the passes behind two private-use characters and brought back afterwards. A text
// that already holds either character is left as it stands (its signs are then spaced).
inline constexpr char16_t HiddenMinus = u'\uE000';
inline constexpr char16_t HiddenPlus = u'\uE001';

inline QString hideExponentSigns(const QString& t)
{
    if (t.contains(QChar(HiddenMinus)) || t.contains(QChar(HiddenPlus)))
        return t;
    const auto digit = [&t](qsizetype i) {
        return i < t.size() && t[i].unicode() >= '0' && t[i].unicode() <= '9';
    };
    // A number starts where no name goes on: "x1E-7" is the name x1E less 7.
    const auto partOfName = [&t](qsizetype i) {
        if (i < 0)
            return false;
        const QChar c = t[i];
        return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$';
    };
    QString out = t;
    qsizetype i = 0;
    while (i < t.size()) {
        const bool starts = digit(i) || (t[i] == u'.' && digit(i + 1));
        if (!starts || partOfName(i - 1)) {
            ++i;
            continue;
        }
        while (digit(i))
            ++i;
        if (i < t.size() && t[i] == u'.' && digit(i + 1)) {
            ++i;
            while (digit(i))
                ++i;
        }
        if (i + 2 < t.size() && (t[i] == u'E' || t[i] == u'e') && (t[i + 1] == u'-' || t[i + 1] == u'+') &&
            digit(i + 2)) {
            out[i + 1] = QChar(t[i + 1] == u'-' ? HiddenMinus : HiddenPlus);
            i += 2;
            while (digit(i))
                ++i;
        }
        // The rest of a name that starts with digits ("1abc") is no number.
        while (i < t.size() && partOfName(i))
            ++i;
    }
    return out;
}

inline void restoreExponentSigns(QString& t)
{
    if (!t.contains(QChar(HiddenMinus)) && !t.contains(QChar(HiddenPlus)))
        return;
    for (QChar& c : t) {
        if (c == QChar(HiddenMinus))
            c = QLatin1Char('-');
        else if (c == QChar(HiddenPlus))
            c = QLatin1Char('+');
    }
}

} // namespace qorx
