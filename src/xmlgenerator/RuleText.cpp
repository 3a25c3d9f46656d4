#include "RuleText.h"

#include "QorxError.h"
#include "Vb.h"
#include "XmlCheck.h"

#include <vector>

namespace qorx::xmlgen {

QString escapeText(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return s;
}

QString escapeWithQuotes(const QString& text)
{
    QString s = escapeText(text);
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return s;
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
    return text.size() > 9 && text[8] == QLatin1Char('.') && vb::IsNumeric(text.mid(5, 3));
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

namespace {

// A check of the XML subset the generator builds (elements, attributes, text, the five predefined
// entities), which runs on every section of every document and so must cost little. It answers
// only where it is sure the text is well-formed: anything outside that subset (comments,
// instructions, character references, names with a colon or beyond ASCII, C1 controls ...) and
// anything it finds wrong goes to the strict parser, whose answer stands.
class QuickXmlCheck
{
public:
    explicit QuickXmlCheck(QStringView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    bool surelyWellFormed()
    {
        skipBlanks();
        if (!startTag())
            return false;
        while (!m_open.empty()) {
            if (!content())
                return false;
        }
        skipBlanks();
        return m_p == m_end;
    }

private:
    static bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
    static bool isNameStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
    static bool isNameChar(char16_t c)
    {
        return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
    }
    // A character of text or of an attribute value that every XML 1.0 parser takes as it is.
    static bool isPlainChar(char16_t c)
    {
        if (c < 0x20)
            return c == u'\t' || c == u'\r' || c == u'\n';
        if (c >= 0x7F && c <= 0x9F)
            return false;
        return !(c >= 0xD800 && c <= 0xDFFF) && c < 0xFFFE;
    }

    bool at(char16_t c) const { return m_p < m_end && *m_p == c; }
    void skipBlanks()
    {
        while (m_p < m_end && isBlank(m_p->unicode()))
            ++m_p;
    }
    bool name(QStringView& out)
    {
        const QChar* start = m_p;
        if (m_p >= m_end || !isNameStart(m_p->unicode()))
            return false;
        ++m_p;
        while (m_p < m_end && isNameChar(m_p->unicode()))
            ++m_p;
        out = QStringView(start, m_p);
        // Names starting with "xml" are reserved; the parser decides about them.
        return !(out.size() >= 3 && out.left(3).compare(u"xml", Qt::CaseInsensitive) == 0);
    }
    // After "&": one of the predefined entities.
    bool entity()
    {
        static const char16_t* const names[] = {u"amp;", u"lt;", u"gt;", u"quot;", u"apos;"};
        for (const char16_t* n : names) {
            const QStringView v(n);
            if (m_end - m_p >= v.size() && QStringView(m_p, v.size()) == v) {
                m_p += v.size();
                return true;
            }
        }
        return false;
    }
    // At "<" of a start tag.
    bool startTag()
    {
        if (!at(u'<'))
            return false;
        ++m_p;
        QStringView element;
        if (!name(element))
            return false;
        m_attributes.clear();
        for (;;) {
            const QChar* before = m_p;
            skipBlanks();
            if (at(u'>')) {
                ++m_p;
                m_open.push_back(element);
                return true;
            }
            if (at(u'/')) {
                ++m_p;
                if (!at(u'>'))
                    return false;
                ++m_p;
                return true;
            }
            if (m_p == before)
                return false; // attributes are set apart by blanks
            QStringView attribute;
            if (!name(attribute))
                return false;
            for (const QStringView& a : m_attributes)
                if (a == attribute)
                    return false;
            m_attributes.push_back(attribute);
            skipBlanks();
            if (!at(u'='))
                return false;
            ++m_p;
            skipBlanks();
            if (m_p >= m_end || (*m_p != u'"' && *m_p != u'\''))
                return false;
            const char16_t quote = m_p->unicode();
            ++m_p;
            for (;;) {
                if (m_p >= m_end)
                    return false;
                const char16_t c = m_p->unicode();
                if (c == quote) {
                    ++m_p;
                    break;
                }
                ++m_p;
                if (c == u'<' || !isPlainChar(c) || (c == u'&' && !entity()))
                    return false;
            }
        }
    }
    // Text up to the next tag, then that tag.
    bool content()
    {
        while (m_p < m_end && *m_p != u'<') {
            const char16_t c = m_p->unicode();
            ++m_p;
            if (!isPlainChar(c) || (c == u'&' && !entity()))
                return false;
            if (c == u']' && m_end - m_p >= 2 && m_p[0] == u']' && m_p[1] == u'>')
                return false;
        }
        if (m_p + 1 >= m_end)
            return false;
        if (m_p[1] != u'/')
            return startTag();
        m_p += 2;
        QStringView element;
        if (!name(element) || element != m_open.back())
            return false;
        skipBlanks();
        if (!at(u'>'))
            return false;
        ++m_p;
        m_open.pop_back();
        return true;
    }

    const QChar* m_p;
    const QChar* m_end;
    std::vector<QStringView> m_open;
    std::vector<QStringView> m_attributes;
};

} // namespace

bool isValidXml(const QString& text)
{
    return QuickXmlCheck(text).surelyWellFormed() || isWellFormedXml(text);
}

} // namespace qorx::xmlgen
