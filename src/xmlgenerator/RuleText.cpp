#include "RuleText.h"

#include "QorxError.h"
#include "Vb.h"
#include "XmlCheck.h"

#include <algorithm>
#include <cstring>

namespace qorx::xmlgen {

QString escapeText(const QString& text)
{
    // One pass: no replacement brings a character another one replaces, so replacing "&", then
    // "<", then ">" text-wide gives the same. Most texts (rule values) hold none of the three.
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && in[i] != u'&' && in[i] != u'<' && in[i] != u'>')
        ++i;
    if (i == n)
        return text;
    // The escaped length first: the text is then written into room of its own in one go rather
    // than appended to character by character.
    qsizetype extra = 0;
    for (qsizetype k = i; k < n; ++k)
        extra += in[k] == u'&' ? 4 : in[k] == u'<' || in[k] == u'>' ? 3 : 0;
    QString s(n + extra, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(s.data());
    std::memcpy(to, in, size_t(i) * sizeof(char16_t));
    to += i;
    for (; i < n; ++i) {
        switch (in[i]) {
        case u'&':
            std::memcpy(to, u"&amp;", 5 * sizeof(char16_t));
            to += 5;
            break;
        case u'<':
            std::memcpy(to, u"&lt;", 4 * sizeof(char16_t));
            to += 4;
            break;
        case u'>':
            std::memcpy(to, u"&gt;", 4 * sizeof(char16_t));
            to += 4;
            break;
        default:
            *to++ = in[i];
        }
    }
    return s;
}

QString escapeWithQuotes(const QString& text)
{
    QString s = escapeText(text);
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return s;
}

char16_t* detail::grownBy(QString& out, qsizetype added)
{
    const qsizetype at = out.size();
    if (out.capacity() < at + added)
        out.reserve(std::max(at + added, 2 * out.capacity()));
    out.resize(at + added);
    return reinterpret_cast<char16_t*>(out.data()) + at;
}

QString upperCase(const QString& text)
{
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    bool lower = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] >= 0x80)
            return text.toUpper();
        lower = lower || (in[i] >= u'a' && in[i] <= u'z');
    }
    if (!lower)
        return text;
    QString out(n, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        to[i] = in[i] >= u'a' && in[i] <= u'z' ? char16_t(in[i] - 32) : in[i];
    return out;
}

void upperCaseInto(QString& buffer, const QString& text)
{
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    // The names written one after another mostly have one length: a buffer of its own that
    // already has it is written over as it stands.
    if (buffer.size() != n || !buffer.isDetached())
        buffer.resize(n);
    char16_t* to = reinterpret_cast<char16_t*>(buffer.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c >= 0x80) {
            buffer = text.toUpper();
            return;
        }
        to[i] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    }
}

bool upperIs(const QString& text, QLatin1StringView upper)
{
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i)
        if (in[i] >= 0x80) // a few letters beyond ASCII upper-case to ASCII ones
            return text.toUpper() == upper;
    if (n != upper.size())
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i] >= u'a' && in[i] <= u'z' ? char16_t(in[i] - 32) : in[i];
        if (c != char16_t(uchar(upper.data()[i])))
            return false;
    }
    return true;
}

bool isOperatorChar(QChar c)
{
    static const QString ops = QStringLiteral("=!#><&*+):(-/?\\");
    return !c.isNull() && ops.contains(c);
}

namespace {

QChar at(const QString& s, qint64 pos) // 1-based; a null character outside the text
{
    return pos >= 1 && pos <= s.size() ? s[pos - 1] : QChar();
}

QString forwardPass(const QString& t)
{
    QString out;
    out.reserve(t.size() + t.size() / 4);
    QChar previous;
    const qint64 n = t.size();
    for (qint64 i = 1; i <= n; ++i) {
        const QChar c = at(t, i);
        if (c == QLatin1Char('"')) {
            // A literal is copied as it stands, up to its closing quote or the end of its line.
            qint64 end = i + 1;
            while (end <= n && at(t, end) != QLatin1Char('"') &&
                   !(at(t, end) == QLatin1Char('\r') && at(t, end + 1) == QLatin1Char('\n')))
                ++end;
            if (end > n)
                end = n;
            out += t.mid(i - 1, end - i + 1);
            i = end;
            previous = at(t, end);
        } else if (c == QLatin1Char(' ')) {
            out += c;
            if (at(t, i + 1) == QLatin1Char(' '))
                ++i;
            previous = at(t, i);
        } else {
            if (isOperatorChar(c) && !isOperatorChar(previous))
                out += QLatin1Char(' ');
            out += c;
            previous = c;
        }
    }
    return out;
}

QString backwardPass(QString t)
{
    QChar next;
    qint64 i = t.size();
    while (i >= 2) {
        const QChar c = at(t, i);
        if (c == QLatin1Char('"')) {
            do {
                --i;
            } while (i >= 1 && at(t, i) != QLatin1Char('"') &&
                     !(at(t, i) == QLatin1Char('\r') && at(t, i + 1) == QLatin1Char('\n')));
            if (i < 1)
                throw QorxError(124, QStringLiteral("XML Generation"), QStringLiteral("Closing double quotes missing."));
        } else if (isOperatorChar(c) && !isOperatorChar(next)) {
            t.insert(i, QLatin1Char(' '));
            --i;
        }
        next = c;
        --i;
    }
    return t;
}

} // namespace

QString normaliseRuleText(const QString& text)
{
    QString t = QStringLiteral(" ") + text + QStringLiteral(" ") + CrLf;
    t.replace(Tab, QStringLiteral(" \t "));
    t.replace(QLatin1Char('\n'), QStringLiteral("!~!"));
    t.replace(QLatin1Char('\r'), QStringLiteral("!~!"));
    t.replace(QStringLiteral("!~!"), QStringLiteral(" \r\n "));

    t = backwardPass(forwardPass(t));

    t.replace(QStringLiteral(". *"), QStringLiteral(".*"));
    while (t.contains(QStringLiteral("\r\n "))) {
        t.replace(QStringLiteral("\r\n "), CrLf);
        t = vb::Trim(t);
    }
    while (t.contains(QStringLiteral("\r\n\r\n"))) {
        t.replace(QStringLiteral("\r\n\r\n"), CrLf);
        t = vb::Trim(t);
    }
    t.replace(CrLf, QStringLiteral(" \r\n "));
    t = escapeText(t);
    const qsizetype last = t.lastIndexOf(CrLf);
    return last < 0 ? t : t.left(last);
}

bool isFieldReference(const QString& text)
{
    if (text.size() <= 9 || text[8] != QLatin1Char('.'))
        return false;
    // Table codes end in three digits as a rule: those need no text of their own to be asked about.
    const auto digit = [&](qsizetype i) { return text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); };
    return (digit(5) && digit(6) && digit(7)) || vb::IsNumeric(text.mid(5, 3));
}

namespace {
// Calls f(position, inLiteral) for each character, tracking double-quoted literals.
template <typename F>
void walkQuotes(const QString& text, F f)
{
    bool inLiteral = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool quote = text[i] == QLatin1Char('"');
        f(i, inLiteral || quote);
        if (quote)
            inLiteral = !inLiteral;
    }
}
} // namespace

QString removeBlanksOutsideQuotes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    walkQuotes(text, [&](qsizetype i, bool literal) {
        if (literal || text[i] != QLatin1Char(' '))
            out += text[i];
    });
    return out;
}

namespace {
// 0-based start positions of `find` that begin outside a literal.
QList<qsizetype> matchesOutsideQuotes(const QString& text, const QString& find)
{
    QList<qsizetype> hits;
    if (find.isEmpty())
        return hits;
    QList<bool> literal(text.size(), false);
    walkQuotes(text, [&](qsizetype i, bool lit) { literal[i] = lit; });
    qsizetype pos = 0;
    while ((pos = text.indexOf(find, pos, Qt::CaseInsensitive)) >= 0) {
        bool outside = true;
        for (qsizetype k = pos; k < pos + find.size(); ++k)
            outside = outside && !literal[k];
        if (outside) {
            hits.append(pos);
            pos += find.size();
        } else {
            ++pos;
        }
    }
    return hits;
}
} // namespace

QString replaceOutsideQuotes(const QString& text, const QString& find, const QString& with, int count)
{
    QList<qsizetype> hits = matchesOutsideQuotes(text, find);
    if (count >= 0 && hits.size() > count)
        hits.resize(count);
    QString out = text;
    for (qsizetype k = hits.size() - 1; k >= 0; --k)
        out.replace(hits[k], find.size(), with);
    return out;
}

qint64 findOutsideQuotes(const QString& text, const QString& find)
{
    const QList<qsizetype> hits = matchesOutsideQuotes(text, find);
    return hits.isEmpty() ? 0 : hits.first() + 1;
}

bool containsNoCase(const QString& text, const QString& find)
{
    return text.contains(find, Qt::CaseInsensitive);
}

qsizetype indexOfNoCase(const QString& text, QLatin1StringView find, qsizetype from)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    const qsizetype m = find.size();
    if (m == 0 || from < 0)
        return text.indexOf(find, from, Qt::CaseInsensitive);
    // Every match tried is decided by the characters compared; a character beyond ASCII among
    // them may fold to an ASCII letter, and then the library decides the whole search.
    for (qsizetype i = from; i + m <= n; ++i) {
        qsizetype k = 0;
        for (; k < m; ++k) {
            const char16_t c = s[i + k];
            if (c >= 0x80)
                return text.indexOf(find, from, Qt::CaseInsensitive);
            if (lower(c) != lower(char16_t(uchar(find[k].toLatin1()))))
                break;
        }
        if (k == m)
            return i;
    }
    return -1;
}

bool onlyBlanks(QStringView text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

bool onlyBlanksAndTabs(const QString& text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != Tab)
            return false;
    return true;
}

QString errorNumberText(long number)
{
    return number >= 0 ? QStringLiteral(" ") + QString::number(number) : QString::number(number);
}

bool isValidXml(const QString& text)
{
    return surelyWellFormedXml(text) || isWellFormedXml(text);
}

} // namespace qorx::xmlgen
