/*
 * Supplies the text and XML primitives that the generation steps build on: line-break normalising,
 * ASCII-first casing, indentation, number tests and pugixml lookups with QString names. XML reads
 * go through a null check and a UTF-8 key, and come back as trimmed QString text or as an empty
 * result when the node is absent. Repeated work is kept down by a per-table cache of field lookups
 * in GeneratorState and by shared strings for common indents and one-character attributes. The
 * cached lookups point into the loaded document, so that document must outlive them and keep its
 * structure.
 */
#include "ScriptText.h"

#include "ScriptGenTypes.h"
#include "TextStream.h"
#include "Vb.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qorx::scriptgen {

// Without a log set, the line is dropped silently, so callers need no check of their own.
void GeneratorState::logLine(const QString& text) const
{
    if (log)
        log->writeLine(text);
}

// The first request for a table finds its element and TFLD child and sorts the fields; later
// requests return the stored entry. A table absent from the document is stored too, with empty
// nodes, so its search is not repeated. Changes made to the document after the first request are
// not picked up.
const GeneratorState::TableFields& GeneratorState::tableFields(const QString& tableElement)
{
    auto found = m_fieldIndex.find(tableElement);
    if (found != m_fieldIndex.end())
        return *found;
    TableFields entry;
    entry.table = childElement(ObjInfoNode, tableElement);
    entry.tfld = childElement(entry.table, QStringLiteral("TFLD"));
    entry.fields = FieldIndex(entry.tfld);
    return *m_fieldIndex.insert(tableElement, std::move(entry));
}

QString oneBreakPerRun(QString text)
{
    // The passes below mark each break with "!~!" and join the marks; a text without "!" holds no
    // mark of its own, and each run of CR and LF characters becomes one " \r\n " in one pass.
    if (!text.contains(QLatin1Char('!'))) {
        // CR and LF count alike, so "a\r\n\r\nb" is a single run of four characters and gives "a
        // \r\n b".
        auto isBreak = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
        const QChar* begin = text.constData();
        const QChar* end = begin + text.size();
        const QChar* run = std::find_if(begin, end, isBreak);
        if (run == end)
            return text;
        QString out;
        out.reserve(text.size() + 64);
        const QChar* copied = begin;
        while (run != end) {
            out += QStringView(copied, run);
            out += QLatin1String(" \r\n ");
            copied = std::find_if_not(run, end, isBreak);
            run = std::find_if(copied, end, isBreak);
        }
        out += QStringView(copied, end);
        return out;
    }
    text.replace(QLatin1Char('\n'), QStringLiteral("!~!"));
    text.replace(QLatin1Char('\r'), QStringLiteral("!~!"));
    // One replace only joins neighbouring pairs: four marks become two, and the second round makes
    // them one. Hence the loop.
    while (text.contains(QLatin1String("!~!!~!")))
        text.replace(QStringLiteral("!~!!~!"), QStringLiteral("!~!"));
    text.replace(QStringLiteral("!~!"), QStringLiteral(" \r\n "));
    return text;
}

QString dropEmptyLines(QString text)
{
    // The blank after each break has to go first: "\r\n \r\n" becomes "\r\n\r\n", which the loop
    // below can recognise as an empty line.
    text.replace(QStringLiteral("\r\n "), CRLF);
    // Longer runs need several rounds, as each replace only merges pairs. The trim belongs to the
    // loop, so text without an empty line keeps its outer blanks.
    while (text.contains(QLatin1String("\r\n\r\n"))) {
        text.replace(QStringLiteral("\r\n\r\n"), CRLF);
        text = vb::Trim(text);
    }
    text.replace(CRLF, QStringLiteral(" \r\n "));
    return text;
}

namespace {

// Plain ASCII texts, the most of a script, are cased without Qt's full case tables; a text with
// any other character goes to them.
QString asciiCased(const QString& text, bool upper)
{
    const char16_t from = upper ? u'a' : u'A';
    const char16_t to = upper ? u'A' : u'a';
    const QChar* c = text.constData();
    const qsizetype n = text.size();
    qsizetype first = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        // One character outside ASCII sends the whole text to Qt, whose result can differ in
        // length from the input; the in-place loop below could not handle that.
        if (u >= 0x80)
            return upper ? text.toUpper() : text.toLower();
        if (first < 0 && u >= from && u <= from + 25)
            first = i;
    }
    // Text with nothing to change is returned as it is, sharing its buffer with the argument
    // instead of copying it.
    if (first < 0)
        return text;
    QString cased = text;
    QChar* out = cased.data();
    // Everything before the first letter to change is already right. For upper case, "q" is 0x71 -
    // 0x61 + 0x41 = 0x51, which is "Q".
    for (qsizetype i = first; i < n; ++i)
        if (out[i].unicode() >= from && out[i].unicode() <= from + 25)
            out[i] = QChar(char16_t(out[i].unicode() - from + to));
    return cased;
}

} // namespace

QString upperCase(const QString& text)
{
    return asciiCased(text, true);
}

QString lowerCase(const QString& text)
{
    return asciiCased(text, false);
}

// The scan for non-ASCII characters finishes before `out` is touched, so the fallback can simply
// append and no half-written tail needs undoing.
void appendLowerCase(QString& out, const QString& text)
{
    const QChar* c = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i)
        if (c[i].unicode() >= 0x80) {
            out += text.toLower();
            return;
        }
    const qsizetype at = out.size();
    out.resize(at + n);
    // The pointer is taken after the resize, because growing the string may move its buffer.
    QChar* o = out.data() + at;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        o[i] = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
    }
}

QString Tabs(qint32 n)
{
    // The indents of a script are asked for line by line: the usual depths are made once and
    // shared.
    static const std::array<QString, 33> shared = [] {
        std::array<QString, 33> tabs;
        for (qsizetype i = 1; i < qsizetype(tabs.size()); ++i)
            tabs[size_t(i)] = QString(i, QLatin1Char('\t'));
        return tabs;
    }();
    // Negative depths must stop here, before n is used as an index. Depths 1 to 32 come from the
    // shared table; 33 and more are built on each call.
    if (n <= 0)
        return QString();
    return n < qint32(shared.size()) ? shared[size_t(n)] : QString(n, QLatin1Char('\t'));
}

QString XmlUnescape(QString text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString s = std::move(text);
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // "&amp;" comes last so that only one level is undone: "&amp;lt;" ends as "&lt;". Replaced
    // first, it would go on to become "<".
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

namespace {

// A name as pugixml looks it up (UTF-8, NUL-terminated). The names the steps ask for are short
// and ASCII: those are copied into place without an allocation for every lookup.
class Utf8Name
{
public:
    explicit Utf8Name(const QString& name)
    {
        const qsizetype n = name.size();
        // The strict comparison leaves room for the terminator: up to 63 characters fit in the 64
        // bytes.
        if (n < qsizetype(sizeof(m_small))) {
            const QChar* c = name.constData();
            qsizetype i = 0;
            for (; i < n && c[i].unicode() != 0 && c[i].unicode() < 0x80; ++i)
                m_small[i] = char(c[i].unicode());
            // Reached with i < n when a NUL or non-ASCII character stopped the copy; the name is
            // then converted as a whole below.
            if (i == n) {
                m_small[n] = '\0';
                m_text = m_small;
                return;
            }
        }
        m_large = name.toUtf8();
        m_text = m_large.constData();
    }
    const char* text() const { return m_text; }

private:
    char m_small[64];
    QByteArray m_large;
    // Points into this object's own buffers, so the text is valid only while the object lives, and
    // a plain copy would still point at the source's m_small.
    const char* m_text = nullptr;
};

} // namespace

// Counts the child elements first so that the vector is allocated once, then sorts them by name
// for the binary search in value(). Names are not copied: each entry keeps pugixml's pointer into
// the document. An empty parent gives an empty index.
FieldIndex::FieldIndex(const pugi::xml_node& parent)
{
    auto entries = std::make_shared<std::vector<Entry>>();
    qsizetype count = 0;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        count += child.type() == pugi::node_element ? 1 : 0;
    entries->reserve(size_t(count));
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            entries->push_back({child.name(), child});
    // Stable, so that of two children of one name the first in the document is found, as in a
    // search of the siblings.
    std::stable_sort(entries->begin(), entries->end(),
                     [](const Entry& a, const Entry& b) { return std::strcmp(a.name, b.name) < 0; });
    m_entries = std::move(entries);
}

pugi::xml_node FieldIndex::value(const QString& name) const
{
    // A default-constructed index has no entries at all and answers every name with an empty node.
    if (!m_entries)
        return {};
    const Utf8Name key(name);
    const auto found =
        std::lower_bound(m_entries->begin(), m_entries->end(), key.text(),
                         [](const Entry& e, const char* n) { return std::strcmp(e.name, n) < 0; });
    // lower_bound gives the first entry not less than the key, which may be a different name or
    // the end, so equality is checked before the node is returned.
    return found != m_entries->end() && std::strcmp(found->name, key.text()) == 0 ? found->node
                                                                                   : pugi::xml_node();
}

QString GetAttribute(const pugi::xml_node& node, const QString& name)
{
    if (!node)
        return {};
    const pugi::xml_attribute attribute = node.attribute(Utf8Name(name).text());
    if (!attribute)
        return {};
    const char* value = attribute.value();
    // Most attributes of a document are one letter or digit (types, flags, numbers): their texts
    // are made once and shared instead of once for every field.
    const unsigned char first = static_cast<unsigned char>(value[0]);
    // The order of the tests matters: an empty value fails the first one, so value[1] is read only
    // when value[0] is not the terminator. A lone blank also fails and is trimmed to "" below.
    if (first > ' ' && first < 0x80 && value[1] == '\0') {
        static const std::array<QString, 0x80> single = [] {
            std::array<QString, 0x80> texts;
            for (char16_t c = u'!'; c < 0x80; ++c)
                texts[c] = QString(QChar(c));
            return texts;
        }();
        return single[first];
    }
    return XmlUnescape(vb::Trim(QString::fromUtf8(value)));
}

// Walks depth first. `first` is shared by all levels of the recursion, so the separator also falls
// between texts of different depth: <a>x<b>y</b>z</a> with " " gives "x y z". Comments and
// processing instructions add nothing.
static void collectText(const pugi::xml_node& node, const QString& separator, QString& out, bool& first)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        const pugi::xml_node_type type = child.type();
        if (type == pugi::node_pcdata || type == pugi::node_cdata) {
            if (!first)
                out += separator;
            out += QString::fromUtf8(child.value());
            first = false;
        } else if (type == pugi::node_element) {
            collectText(child, separator, out, first);
        }
    }
}

static bool isXmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

QString elementText(const pugi::xml_node& node, const QString& separator)
{
    if (!node)
        return {};
    QString out;
    bool first = true;
    collectText(node, separator, out, first);
    // Only the outer ends are trimmed; white space inside the text, including that around inner
    // elements, stays.
    qsizetype begin = 0;
    qsizetype end = out.size();
    while (begin < end && isXmlSpace(out.at(begin)))
        ++begin;
    while (end > begin && isXmlSpace(out.at(end - 1)))
        --end;
    return begin == 0 && end == out.size() ? out : out.mid(begin, end - begin);
}

pugi::xml_node childElement(const pugi::xml_node& node, const QString& name)
{
    if (!node)
        return {};
    return node.child(Utf8Name(name).text());
}

QString elementName(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.name());
}

QString indentLines(const QString& text)
{
    // The leading line feed is added before the replace so that the first line is indented as
    // well: "a\nb" becomes "\n\ta\n\tb".
    QString s = QStringLiteral("\n") + text;
    s.replace(QLatin1Char('\n'), QStringLiteral("\n\t"));
    return s;
}

bool readsAsNumber(const QString& text)
{
    const QString t = vb::Trim(text);
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        // The limit of 128 shuts out the digits of other scripts, which isDigit() accepts.
        if (t[i].isDigit() && t[i].unicode() < 128)
            digits = true;
        else if (t[i] == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    // At least one digit is required, so "", "+" and "." fail, while "-.5" and "5." pass.
    return digits;
}

// Stricter than readsAsNumber: no sign, point or surrounding blanks, and empty text fails.
bool isWholeNumber(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace qorx::scriptgen
