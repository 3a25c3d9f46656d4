/*
 * Makes one forward pass over the bytes with a cursor that never moves back, and answers true only
 * when a single root element with properly nested content fills the whole text, blanks around it
 * aside. The start-tag step pushes an element's name on a stack, the content step pops it at the
 * matching end tag, and the main loop runs until the stack is empty. The names kept are views into
 * the caller's bytes, which must stay in place during the check. The first thing not recognised
 * ends the pass with false.
 */
#include "LegacyXmlCheck.h"

#include <cstring>
#include <vector>

namespace qorx::scriptgen::legacy {

namespace {

// A name as a stretch of the checked bytes, neither owned nor null-terminated. Equality is by
// bytes, so "A" and "a" differ.
struct Span
{
    const unsigned char* p;
    std::size_t n;
    bool operator==(const Span& o) const { return n == o.n && std::memcmp(p, o.p, n) == 0; }
};

class QuickCheck
{
public:
    QuickCheck(const unsigned char* p, const unsigned char* end) : m_p(p), m_end(end) {}

    bool surelyWellFormed()
    {
        skipBlanks();
        if (!startTag())
            return false;
        // "<a/>" leaves the stack empty and skips this loop; "<a><b/></a>" takes two rounds, one
        // for b and one for the end tag of a.
        while (!m_open.empty())
            if (!content())
                return false;
        skipBlanks();
        return m_p == m_end;
    }

private:
    static bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool isNameStart(unsigned char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    static bool isNameChar(unsigned char c)
    {
        return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
    }
    // A byte of text or of an attribute value that every XML 1.0 parser takes as it is.
    static bool isPlain(unsigned char c)
    {
        if (c < 0x20)
            return c == '\t' || c == '\r' || c == '\n';
        return c < 0x7F || c > 0x9F;
    }

    bool at(unsigned char c) const { return m_p < m_end && *m_p == c; }
    void skipBlanks()
    {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
    }
    // Takes the longest run of name characters. A colon is not one, so "a:b" stops after "a" and
    // the caller then fails on the colon.
    bool name(Span& out)
    {
        const unsigned char* start = m_p;
        if (m_p >= m_end || !isNameStart(*m_p))
            return false;
        ++m_p;
        while (m_p < m_end && isNameChar(*m_p))
            ++m_p;
        out = Span{start, std::size_t(m_p - start)};
        // Names starting with "xml" are reserved; the strict check decides about them.
        return !(out.n >= 3 && (start[0] | 0x20) == 'x' && (start[1] | 0x20) == 'm' && (start[2] | 0x20) == 'l');
    }
    // After "&": one of the predefined entities.
    bool entity()
    {
        static const char* const names[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
        for (const char* n : names) {
            const std::size_t size = std::strlen(n);
            // The length test comes first so that memcmp stays within the bytes. The semicolon
            // belongs to each name, so "&amp" without it fails.
            if (std::size_t(m_end - m_p) >= size && std::memcmp(m_p, n, size) == 0) {
                m_p += size;
                return true;
            }
        }
        return false;
    }
    // At "<" of a start tag.
    bool startTag()
    {
        if (!at('<'))
            return false;
        ++m_p;
        Span element{};
        if (!name(element))
            return false;
        // One list serves all tags; it is emptied here because a name may be repeated in another
        // element, but not within one.
        m_attributes.clear();
        for (;;) {
            const unsigned char* before = m_p;
            skipBlanks();
            if (at('>')) {
                ++m_p;
                m_open.push_back(element);
                return true;
            }
            // An empty element has no end tag to come, so its name is not pushed.
            if (at('/')) {
                ++m_p;
                if (!at('>'))
                    return false;
                ++m_p;
                return true;
            }
            if (m_p == before)
                return false; // attributes are set apart by blanks
            Span attribute{};
            if (!name(attribute))
                return false;
            for (const Span& a : m_attributes)
                if (a == attribute)
                    return false;
            m_attributes.push_back(attribute);
            skipBlanks();
            if (!at('='))
                return false;
            ++m_p;
            skipBlanks();
            if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
                return false;
            const unsigned char quote = *m_p++;
            for (;;) {
                if (m_p >= m_end)
                    return false;
                // The closing quote is tested first; the other kind of quote is plain text inside
                // the value.
                const unsigned char c = *m_p++;
                if (c == quote)
                    break;
                if (c == '<' || !isPlain(c) || (c == '&' && !entity()))
                    return false;
            }
        }
    }
    // Text up to the next tag, then that tag.
    bool content()
    {
        while (m_p < m_end && *m_p != '<') {
            const unsigned char c = *m_p++;
            if (!isPlain(c) || (c == '&' && !entity()))
                return false;
            // The first bracket is already consumed, so the two bytes ahead complete "]]>", which
            // XML forbids in text but not in attribute values.
            if (c == ']' && m_end - m_p >= 2 && m_p[0] == ']' && m_p[1] == '>')
                return false;
        }
        // Text that runs out while an element is still open also ends here.
        if (m_end - m_p < 2)
            return false;
        if (m_p[1] != '/')
            return startTag();
        m_p += 2;
        Span element{};
        // There is a last open element to compare with, because the caller gets here only while
        // the stack is not empty.
        if (!name(element) || !(element == m_open.back()))
            return false;
        skipBlanks();
        if (!at('>'))
            return false;
        ++m_p;
        m_open.pop_back();
        return true;
    }

    const unsigned char* m_p;
    const unsigned char* m_end;
    std::vector<Span> m_open;
    std::vector<Span> m_attributes;
};

} // namespace

bool surelyWellFormedLatin1(const QByteArray& bytes)
{
    // Unsigned bytes keep values from 0x80 up positive, which the range tests of isPlain() rely
    // on.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    return QuickCheck(p, p + bytes.size()).surelyWellFormed();
}

} // namespace qorx::scriptgen::legacy
