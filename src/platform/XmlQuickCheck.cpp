#include "XmlCheck.h"

#include <algorithm>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qorx {

namespace {

// The first character from `p` on that is not printable ASCII or is one of `a`, `b`, `c`: what
// lies before it is plain text that needs no further look. Sixteen bytes at a time; the
// character found is then judged one by one.
template <typename Char>
inline __attribute__((always_inline)) const Char* skipPrintable(const Char* p, const Char* end, Char a, Char b,
                                                                Char c)
{
    // Attribute values and texts between tags are mostly short: a few characters are looked at
    // one by one before the run is taken sixteen bytes at a time.
    for (int k = 0; k < 8; ++k, ++p) {
        if (p == end || *p < 0x20 || *p > 0x7E || *p == a || *p == b || *p == c)
            return p;
    }
#if defined(__SSE2__)
    constexpr std::ptrdiff_t Lanes = 16 / std::ptrdiff_t(sizeof(Char));
    if constexpr (sizeof(Char) == 2) {
        const __m128i space = _mm_set1_epi16(0x20), span = _mm_set1_epi16(0x7E - 0x20);
        const __m128i va = _mm_set1_epi16(short(a)), vb = _mm_set1_epi16(short(b)), vc = _mm_set1_epi16(short(c));
        while (end - p >= Lanes) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Outside 0x20..0x7E: what is left above the span after taking 0x20 away.
            const __m128i outside = _mm_subs_epu16(_mm_sub_epi16(x, space), span);
            const __m128i bad = _mm_or_si128(
                _mm_andnot_si128(_mm_cmpeq_epi16(outside, _mm_setzero_si128()), _mm_set1_epi16(-1)),
                _mm_or_si128(_mm_cmpeq_epi16(x, va), _mm_or_si128(_mm_cmpeq_epi16(x, vb), _mm_cmpeq_epi16(x, vc))));
            const int mask = _mm_movemask_epi8(bad);
            if (mask != 0)
                return p + __builtin_ctz(unsigned(mask)) / 2;
            p += Lanes;
        }
    } else {
        const __m128i space = _mm_set1_epi8(0x20), span = _mm_set1_epi8(0x7E - 0x20);
        const __m128i va = _mm_set1_epi8(char(a)), vb = _mm_set1_epi8(char(b)), vc = _mm_set1_epi8(char(c));
        while (end - p >= Lanes) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i outside = _mm_subs_epu8(_mm_sub_epi8(x, space), span);
            const __m128i bad = _mm_or_si128(
                _mm_andnot_si128(_mm_cmpeq_epi8(outside, _mm_setzero_si128()), _mm_set1_epi8(-1)),
                _mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_or_si128(_mm_cmpeq_epi8(x, vb), _mm_cmpeq_epi8(x, vc))));
            const int mask = _mm_movemask_epi8(bad);
            if (mask != 0)
                return p + __builtin_ctz(unsigned(mask));
            p += Lanes;
        }
    }
#endif
    while (p < end && *p >= 0x20 && *p <= 0x7E && *p != a && *p != b && *p != c)
        ++p;
    return p;
}

// A check of the XML subset the generators build (elements, attributes, text, the five
// predefined entities), which runs on every section and every document and so must cost little.
// It answers only where it is sure the text is well-formed: anything outside that subset
// (comments, instructions, character references, a declaration, names with a colon or beyond
// ASCII, C1 controls ...) and anything it finds wrong is left to the strict check, whose answer
// stands. Char is char16_t for text, unsigned char for single-byte (Latin-1) bytes.
template <typename Char>
class QuickXmlCheck
{
public:
    QuickXmlCheck(const Char* p, const Char* end) : m_p(p), m_end(end) {}

    bool surelyWellFormed()
    {
        skipBlanks();
        if (!startTag())
            return false;
        while (!m_open.empty())
            if (!content())
                return false;
        skipBlanks();
        return m_p == m_end;
    }
    // The text as the content of an element of its own, as if it stood between a start and an end
    // tag of a name it cannot hold.
    bool surelyWellFormedContent()
    {
        m_open.push_back(Span{m_p, -1});
        for (;;) {
            if (!text())
                return false;
            if (m_p == m_end)
                return m_open.size() == 1;
            if (!tag())
                return false;
        }
    }

private:
    struct Span
    {
        const Char* p;
        std::ptrdiff_t n;
        // Names are short: compared here unit by unit rather than through a call of memcmp.
        bool operator==(const Span& o) const
        {
            if (n != o.n)
                return false;
            for (std::ptrdiff_t i = 0; i < n; ++i)
                if (p[i] != o.p[i])
                    return false;
            return true;
        }
    };

    // Classes of ASCII characters looked up in one step: tags are mostly names and blanks.
    enum : unsigned char { Blank = 1, NameStart = 2, NameChar = 4 };
    struct Classes
    {
        unsigned char of[128] = {};
        constexpr Classes()
        {
            of[int(' ')] = of[int('\t')] = of[int('\r')] = of[int('\n')] = Blank;
            for (int c = 'A'; c <= 'Z'; ++c)
                of[c] = of[c + ('a' - 'A')] = NameStart | NameChar;
            of[int('_')] = NameStart | NameChar;
            for (int c = '0'; c <= '9'; ++c)
                of[c] = NameChar;
            of[int('.')] = of[int('-')] = NameChar;
        }
    };
    static constexpr Classes classes{};
    static bool is(Char c, unsigned char cls) { return c < 128 && (classes.of[c] & cls) != 0; }
    static bool isBlank(Char c) { return is(c, Blank); }
    static bool isNameStart(Char c) { return is(c, NameStart); }
    static bool isNameChar(Char c) { return is(c, NameChar); }
    // A character of text or of an attribute value that every XML 1.0 parser takes as it is.
    static bool isPlain(Char c)
    {
        if (c < 0x20)
            return c == '\t' || c == '\r' || c == '\n';
        if (c >= 0x7F && c <= 0x9F)
            return false;
        // Surrogates (halves of a character beyond the basic plane) and the two non-characters
        // are the strict check's to judge.
        return !(c >= 0xD800 && c <= 0xDFFF) && c < 0xFFFE;
    }

    bool at(Char c) const { return m_p < m_end && *m_p == c; }
    void skipBlanks()
    {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
    }
    bool name(Span& out)
    {
        const Char* start = m_p;
        if (m_p >= m_end || !isNameStart(*m_p))
            return false;
        ++m_p;
        while (m_p < m_end && isNameChar(*m_p))
            ++m_p;
        out = Span{start, m_p - start};
        // Names starting with "xml" in any case are reserved; the strict check decides about them.
        return !(out.n >= 3 && (start[0] | 0x20) == 'x' && (start[1] | 0x20) == 'm' && (start[2] | 0x20) == 'l');
    }
    // After "&": one of the predefined entities.
    bool entity()
    {
        static constexpr std::string_view names[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
        for (const std::string_view n : names) {
            const std::ptrdiff_t size = std::ptrdiff_t(n.size());
            if (m_end - m_p < size)
                continue;
            std::ptrdiff_t i = 0;
            while (i < size && m_p[i] == Char(n[size_t(i)]))
                ++i;
            if (i == size) {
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
        m_attributes.clear();
        for (;;) {
            const Char* before = m_p;
            skipBlanks();
            if (at('>')) {
                ++m_p;
                m_open.push_back(element);
                return true;
            }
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
            if (std::find(m_attributes.begin(), m_attributes.end(), attribute) != m_attributes.end())
                return false;
            m_attributes.push_back(attribute);
            skipBlanks();
            if (!at('='))
                return false;
            ++m_p;
            skipBlanks();
            if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
                return false;
            const Char quote = *m_p++;
            for (;;) {
                m_p = skipPrintable<Char>(m_p, m_end, quote, '<', '&');
                if (m_p >= m_end)
                    return false;
                const Char c = *m_p++;
                if (c == quote)
                    break;
                if (c == '<' || !isPlain(c) || (c == '&' && !entity()))
                    return false;
            }
        }
    }
    // Text up to the next tag, then that tag.
    bool content() { return text() && tag(); }
    // Text up to the next "<" or the end.
    bool text()
    {
        for (;;) {
            m_p = skipPrintable<Char>(m_p, m_end, '<', '&', ']');
            if (m_p >= m_end || *m_p == '<')
                break;
            const Char c = *m_p++;
            if (!isPlain(c) || (c == '&' && !entity()))
                return false;
            if (c == ']' && m_end - m_p >= 2 && m_p[0] == ']' && m_p[1] == '>')
                return false;
        }
        return true;
    }
    // At "<" of a start or end tag, or at the end.
    bool tag()
    {
        if (m_end - m_p < 2)
            return false;
        if (m_p[1] != '/')
            return startTag();
        m_p += 2;
        Span element{};
        if (!name(element) || !(element == m_open.back()))
            return false;
        skipBlanks();
        if (!at('>'))
            return false;
        ++m_p;
        m_open.pop_back();
        return true;
    }

    const Char* m_p;
    const Char* m_end;
    std::vector<Span> m_open;
    std::vector<Span> m_attributes;
};

} // namespace

bool surelyWellFormedXml(QStringView text)
{
    const auto* p = reinterpret_cast<const char16_t*>(text.data());
    return QuickXmlCheck<char16_t>(p, p + text.size()).surelyWellFormed();
}

bool surelyWellFormedXmlContent(QStringView text)
{
    const auto* p = reinterpret_cast<const char16_t*>(text.data());
    return QuickXmlCheck<char16_t>(p, p + text.size()).surelyWellFormedContent();
}

bool surelyWellFormedLatin1Xml(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return QuickXmlCheck<unsigned char>(p, p + bytes.size()).surelyWellFormed();
}

} // namespace qorx
