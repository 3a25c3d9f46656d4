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

char16_t* detail::grownByMoving(QString& out, qsizetype added)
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

// The forward pass over one code run: an operator that no operator precedes gets a blank before
// it; of two blanks one goes (three give two). `previous` is the last character looked at.
QString forwardCode(const QString& t, QChar& previous)
{
    QString out;
    out.reserve(t.size() + t.size() / 4);
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char(' ')) {
            out += c;
            if (i + 1 < n && t[i + 1] == QLatin1Char(' '))
                ++i;
            previous = t[i];
        } else {
            if (isOperatorChar(c) && !isOperatorChar(previous))
                out += QLatin1Char(' ');
            out += c;
            previous = c;
        }
    }
    return out;
}

void forwardPass(lex::Runs& runs)
{
    QChar previous;
    for (lex::Run& run : runs) {
        if (run.literal)
            previous = run.text.back();
        else
            run.text = forwardCode(run.text, previous);
    }
}

// From the last character down to the second: an operator that no operator follows gets a blank
// after it, and the character to its left is not looked at. Literals are passed over whole.
void backwardPass(lex::Runs& runs)
{
    QChar next;
    bool passOver = false;
    qsizetype base = 0;
    for (const lex::Run& run : runs)
        base += run.text.size();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        base -= run->text.size();
        if (run->literal) {
            passOver = false;
            next = run->text.front();
            continue;
        }
        QString& t = run->text;
        qsizetype i = t.size() - 1;
        if (passOver && i >= 0) {
            --i;
            passOver = false;
        }
        while (i >= 0 && base + i >= 1) {
            const QChar c = t[i];
            if (isOperatorChar(c) && !isOperatorChar(next)) {
                t.insert(i + 1, QLatin1Char(' '));
                passOver = i == 0;
                --i;
            }
            next = c;
            --i;
        }
    }
}

// A double-quoted literal left open on the first line has no partner for the generator to find.
void checkFirstLine(const lex::Runs& runs)
{
    for (const lex::Run& run : runs) {
        if (run.literal) {
            if (run.open && run.text.startsWith(QLatin1Char('"')))
                throw QorxError(124, QStringLiteral("XML Generation"),
                                QStringLiteral("Closing double quotes missing."));
            continue;
        }
        if (run.text.contains(QLatin1Char('\r')) || run.text.contains(QLatin1Char('\n')))
            return;
    }
}

} // namespace

QString normaliseRuleText(const QString& text)
{
    lex::Runs runs = lex::literalRuns(QString(QStringLiteral(" ") + text + QStringLiteral(" ") + CrLf),
                                      lex::QueryTextSyntax);
    checkFirstLine(runs);
    lex::replaceInCode(runs, u"\t", u" \t ");
    lex::replaceInCode(runs, u"\n", u"!~!");
    lex::replaceInCode(runs, u"\r", u"!~!");
    lex::replaceInCode(runs, u"!~!", u" \r\n ");

    forwardPass(runs);
    backwardPass(runs);

    lex::replaceInCode(runs, u". *", u".*");
    while (lex::codeContains(runs, u"\r\n ")) {
        lex::replaceInCode(runs, u"\r\n ", CrLf);
        lex::trimRuns(runs);
    }
    while (lex::codeContains(runs, u"\r\n\r\n")) {
        lex::replaceInCode(runs, u"\r\n\r\n", CrLf);
        lex::trimRuns(runs);
    }
    lex::replaceInCode(runs, CrLf, u" \r\n ");
    const QString t = escapeText(lex::joined(runs));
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
// Which characters of the text belong to a literal.
std::vector<bool> literalMask(const QString& text, const lex::Syntax& syntax)
{
    std::vector<bool> literal(size_t(text.size()), false);
    for (const lex::Token& token : lex::tokenize(text, syntax))
        if (lex::isLiteral(token.kind))
            std::fill(literal.begin() + token.start, literal.begin() + token.end(), true);
    return literal;
}

// 0-based start positions of `find` (without regard to case) that begin outside a literal.
QList<qsizetype> matchesOutsideLiterals(const QString& text, const QString& find, const lex::Syntax& syntax)
{
    QList<qsizetype> hits;
    if (find.isEmpty())
        return hits;
    qsizetype pos = text.indexOf(find, 0, Qt::CaseInsensitive);
    if (pos < 0)
        return hits;
    const std::vector<bool> literal = literalMask(text, syntax);
    for (; pos >= 0; pos = text.indexOf(find, pos, Qt::CaseInsensitive)) {
        if (literal[size_t(pos)]) {
            ++pos;
            continue;
        }
        hits.append(pos);
        pos += find.size();
    }
    return hits;
}
} // namespace

QString removeBlanksOutsideLiterals(const QString& text, const lex::Syntax& syntax)
{
    if (!text.contains(QLatin1Char(' ')))
        return text;
    QString out;
    out.reserve(text.size());
    for (const lex::Token& token : lex::tokenize(text, syntax)) {
        const QStringView piece = token.in(text);
        if (lex::isLiteral(token.kind)) {
            out += piece;
            continue;
        }
        for (const QChar c : piece)
            if (c != QLatin1Char(' '))
                out += c;
    }
    return out;
}

QString replaceOutsideLiterals(const QString& text, const QString& find, const QString& with, int count,
                               const lex::Syntax& syntax)
{
    QList<qsizetype> hits = matchesOutsideLiterals(text, find, syntax);
    if (count >= 0 && hits.size() > count)
        hits.resize(count);
    QString out = text;
    for (qsizetype k = hits.size() - 1; k >= 0; --k)
        out.replace(hits[k], find.size(), with);
    return out;
}

qint64 findOutsideLiterals(const QString& text, const QString& find, const lex::Syntax& syntax)
{
    return findOutsideLiterals(text, find, 1, syntax);
}

qint64 findOutsideLiterals(const QString& text, const QString& find, qint64 from, const lex::Syntax& syntax)
{
    for (const qsizetype hit : matchesOutsideLiterals(text, find, syntax))
        if (hit + 1 >= from)
            return hit + 1;
    return 0;
}

qsizetype commentStart(const QString& text, const lex::Syntax& syntax)
{
    if (syntax.apostrophe == lex::Apostrophe::Symbol && !text.contains(syntax.commentSign))
        return -1;
    for (const lex::Token& token : lex::tokenize(text, syntax))
        if (token.kind == lex::TokenKind::Comment)
            return token.start;
    return -1;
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
