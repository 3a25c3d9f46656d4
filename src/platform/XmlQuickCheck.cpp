#include "XmlCheck.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qorx {

namespace {

// The first character from `p` on that is not printable ASCII or is one of `a`, `b`, `c`, sixteen
// bytes at a time: what lies before it is plain text that needs no further look. Out of line: most
// runs end before sixteen characters, and their scans should not set up its constants.
template <typename Char>
__attribute__((noinline)) const Char* skipPrintable(const Char* p, const Char* end, Char a, Char b, Char c)
{
#if defined(__SSE2__)
    constexpr std::ptrdiff_t Lanes = 16 / std::ptrdiff_t(sizeof(Char));
    if constexpr (sizeof(Char) == 2) {
        const __m128i space = _mm_set1_epi16(0x20), span = _mm_set1_epi16(0x7E - 0x20);
        const __m128i va = _mm_set1_epi16(short(a)), vb = _mm_set1_epi16(short(b)),
                      vc = _mm_set1_epi16(short(c));
        while (end - p >= Lanes) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Outside 0x20..0x7E: what is left above the span after taking 0x20 away.
            const __m128i outside = _mm_subs_epu16(_mm_sub_epi16(x, space), span);
            const __m128i bad = _mm_or_si128(
                _mm_andnot_si128(_mm_cmpeq_epi16(outside, _mm_setzero_si128()), _mm_set1_epi16(-1)),
                _mm_or_si128(_mm_cmpeq_epi16(x, va),
                             _mm_or_si128(_mm_cmpeq_epi16(x, vb), _mm_cmpeq_epi16(x, vc))));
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
                _mm_or_si128(_mm_cmpeq_epi8(x, va),
                             _mm_or_si128(_mm_cmpeq_epi8(x, vb), _mm_cmpeq_epi8(x, vc))));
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

// A stack held in the check itself while it is short, as the elements open at once and a tag's
// attributes nearly always are: a check of a section then asks for no memory at all.
template <typename T, std::size_t N> class ShortStack
{
public:
    ShortStack() = default;
    ShortStack(const ShortStack&) = delete; // m_data may point into the object itself
    ShortStack& operator=(const ShortStack&) = delete;

    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    void clear() { m_size = 0; }
    T& back() { return m_data[m_size - 1]; }
    void pop_back() { --m_size; }
    void push_back(const T& value)
    {
        if (m_size == m_capacity)
            grow();
        m_data[m_size++] = value;
    }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

private:
    void grow()
    {
        std::vector<T> more(m_capacity * 2);
        std::copy(m_data, m_data + m_size, more.begin());
        m_heap = std::move(more);
        m_data = m_heap.data();
        m_capacity = m_heap.size();
    }

    std::array<T, N> m_inline; // left unset: only what was pushed is read
    T* m_data = m_inline.data();
    std::size_t m_size = 0;
    std::size_t m_capacity = N;
    std::vector<T> m_heap;
};

// A check of the XML subset the generators build (elements, attributes, text, the five
// predefined entities), which runs on every section and every document and so must cost little.
// It answers only where it is sure the text is well-formed: anything outside that subset
// (comments, instructions, character references, a declaration, names with a colon or beyond
// ASCII, C1 controls ...) and anything it finds wrong is left to the strict check, whose answer
// stands. Char is char16_t for text, unsigned char for single-byte (Latin-1) bytes.
template <typename Char> class QuickXmlCheck
{
public:
    // A piece of a document whose frame is well-formed: whether it keeps it so where it stands.
    static bool isName(const Char* p, const Char* end)
    {
        QuickXmlCheck check(p, end);
        Span name{};
        return check.name(name) && check.m_p == end;
    }
    static bool isText(const Char* p, const Char* end)
    {
        return skipPlain<InText>(p, end, '<', '&', ']') == end;
    }
    static bool isValue(const Char* p, const Char* end)
    {
        return skipPlain<InDoubleQuoted>(p, end, '"', '<', '&') == end;
    }
    static bool isEscapedText(const Char* p, const Char* end)
    {
        // No printable ASCII character stops the run: the sixteen-byte scan is given one that
        // cannot occur in a run of printable ASCII.
        return skipPlain<Plain>(p, end, Char(0x7F), Char(0x7F), Char(0x7F)) == end;
    }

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
    // An attribute's name with its length and first units in one number: the names of one tag
    // mostly differ there, so a repeated name is looked for at one comparison per name.
    struct Attribute
    {
        Span name;
        std::uint64_t head;
    };
    static std::uint64_t headOf(const Span& s)
    {
        std::uint64_t head = std::uint64_t(s.n) << 48;
        for (std::ptrdiff_t i = 0; i < s.n && i < 3; ++i)
            head |= std::uint64_t(s.p[i]) << (16 * i);
        return head;
    }

    // Classes of the single-byte characters looked up in one step: tags are mostly names and
    // blanks, texts and values mostly characters taken as they are.
    enum : unsigned char {
        Blank = 1,
        NameStart = 2,
        NameChar = 4,
        // Taken as it is in text, in a value quoted with '"', in one quoted with "'".
        InText = 8,
        InDoubleQuoted = 16,
        InSingleQuoted = 32,
        // Taken as it is anywhere once "&", "<" and ">" are written as entities.
        Plain = 64
    };
    struct Classes
    {
        unsigned char of[256] = {};
        constexpr Classes()
        {
            of[int(' ')] = of[int('\t')] = of[int('\r')] = of[int('\n')] = Blank;
            for (int c = 'A'; c <= 'Z'; ++c)
                of[c] = of[c + ('a' - 'A')] = NameStart | NameChar;
            of[int('_')] = NameStart | NameChar;
            for (int c = '0'; c <= '9'; ++c)
                of[c] = NameChar;
            of[int('.')] = of[int('-')] = NameChar;
            for (int c = 0; c < 256; ++c) {
                // DEL and the C1 controls are the strict check's to judge.
                const bool plain =
                    (c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\r' || c == '\n' || c >= 0xA0;
                if (!plain)
                    continue;
                if (c != '<' && c != '&' && c != ']')
                    of[c] |= InText;
                if (c != '<' && c != '&' && c != '"')
                    of[c] |= InDoubleQuoted;
                if (c != '<' && c != '&' && c != '\'')
                    of[c] |= InSingleQuoted;
                of[c] |= Plain;
            }
        }
    };
    static constexpr Classes classes{};
    static bool is(Char c, unsigned char cls)
    {
        if constexpr (sizeof(Char) == 1)
            return (classes.of[c] & cls) != 0;
        else
            return c < 256 && (classes.of[c] & cls) != 0;
    }
    static bool isBlank(Char c) { return is(c, Blank); }
    static bool isNameStart(Char c) { return is(c, NameStart); }
    static bool isNameChar(Char c) { return is(c, NameChar); }
    // A character every XML 1.0 parser takes as it is where `cls` says so. Beyond the single
    // bytes: all but surrogates (halves of a character beyond the basic plane) and the two
    // non-characters, which are the strict check's to judge.
    template <unsigned char cls> static bool isPlainIn(Char c)
    {
        if constexpr (sizeof(Char) == 1)
            return (classes.of[c] & cls) != 0;
        else
            return c < 256 ? (classes.of[c] & cls) != 0 : (c < 0xD800 || (c > 0xDFFF && c < 0xFFFE));
    }
    // Past the characters taken as they are where `cls` says so: a look-up each for short runs,
    // sixteen bytes at a time for long ones. `a`, `b`, `c` are the printable ASCII characters
    // that are not.
    template <unsigned char cls>
    static const Char* skipPlain(const Char* p, const Char* end, Char a, Char b, Char c)
    {
        for (;;) {
            const Char* stop = end - p > 16 ? p + 16 : end;
            while (p < stop && isPlainIn<cls>(*p))
                ++p;
            if (p != stop || p == end)
                return p;
            p = skipPrintable<Char>(p, end, a, b, c);
        }
    }

    bool at(Char c) const { return m_p < m_end && *m_p == c; }
    // The scans run on a pointer of their own: one kept in the object would be stored back at
    // every character.
    void skipBlanks()
    {
        const Char* p = m_p;
        while (p < m_end && isBlank(*p))
            ++p;
        m_p = p;
    }
    bool name(Span& out)
    {
        const Char* start = m_p;
        if (start >= m_end || !isNameStart(*start))
            return false;
        const Char* p = start + 1;
        while (p < m_end && isNameChar(*p))
            ++p;
        m_p = p;
        out = Span{start, p - start};
        // Names starting with "xml" in any case are reserved; the strict check decides about them.
        return !(out.n >= 3 && (start[0] | 0x20) == 'x' && (start[1] | 0x20) == 'm' &&
                 (start[2] | 0x20) == 'l');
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
            const std::uint64_t head = headOf(attribute);
            for (const Attribute& seen : m_attributes)
                if (seen.head == head && seen.name == attribute)
                    return false;
            m_attributes.push_back(Attribute{attribute, head});
            skipBlanks();
            if (!at('='))
                return false;
            ++m_p;
            skipBlanks();
            if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
                return false;
            const Char quote = *m_p++;
            for (;;) {
                m_p = quote == '"' ? skipPlain<InDoubleQuoted>(m_p, m_end, '"', '<', '&')
                                   : skipPlain<InSingleQuoted>(m_p, m_end, '\'', '<', '&');
                if (m_p >= m_end)
                    return false;
                const Char c = *m_p++;
                if (c == quote)
                    break;
                if (c != '&' || !entity())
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
            m_p = skipPlain<InText>(m_p, m_end, '<', '&', ']');
            if (m_p >= m_end || *m_p == '<')
                return true;
            const Char c = *m_p++;
            if (c == '&') {
                if (!entity())
                    return false;
            } else if (c == ']') {
                if (m_end - m_p >= 2 && m_p[0] == ']' && m_p[1] == '>')
                    return false;
            } else {
                return false;
            }
        }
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
    ShortStack<Span, 32> m_open;
    ShortStack<Attribute, 16> m_attributes;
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

bool surelyXmlName(QStringView name)
{
    const auto* p = reinterpret_cast<const char16_t*>(name.data());
    return QuickXmlCheck<char16_t>::isName(p, p + name.size());
}

bool surelyPlainXmlText(QStringView text)
{
    const auto* p = reinterpret_cast<const char16_t*>(text.data());
    return QuickXmlCheck<char16_t>::isText(p, p + text.size());
}

bool surelyPlainXmlValue(QStringView value)
{
    const auto* p = reinterpret_cast<const char16_t*>(value.data());
    return QuickXmlCheck<char16_t>::isValue(p, p + value.size());
}

bool surelyPlainOnceEscaped(QStringView text)
{
    const auto* p = reinterpret_cast<const char16_t*>(text.data());
    return QuickXmlCheck<char16_t>::isEscapedText(p, p + text.size());
}

bool surelyWellFormedLatin1Xml(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return QuickXmlCheck<unsigned char>(p, p + bytes.size()).surelyWellFormed();
}

} // namespace qorx
