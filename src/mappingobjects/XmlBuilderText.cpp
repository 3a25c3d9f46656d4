// The document kept as the text its tree would be written as, while a read only appends to it.

#include "XmlBuilder.h"

#include "XmlBuilderInternal.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

namespace qorx::mo {

using detail::append;

namespace {

// What the tree keeps of a value: its UTF-8 up to a NUL. Plain ASCII, nearly every value,
// is kept as it stands; `kept` holds what the rest becomes.
QStringView keptView(QStringView value, QString& kept)
{
    const char16_t* const units = value.utf16();
    for (qsizetype n = 0; n < value.size(); ++n) {
        if (units[n] == 0)
            return value.first(n);
        if (units[n] >= 0x80) {
            kept = QString::fromUtf8(value.toUtf8().constData());
            return kept;
        }
    }
    return value;
}

void appendAscii(std::u16string& out, const char* text, size_t size)
{
    const size_t at = out.size();
    out.resize(at + size);
    std::copy_n(text, size, out.data() + at);
}

void appendAscii(std::u16string& out, const char* text)
{
    appendAscii(out, text, std::strlen(text));
}

// ` name="`, the start of an attribute.
void appendAttributeStart(std::u16string& out, const char* name)
{
    const size_t size = std::strlen(name);
    const size_t at = out.size();
    out.resize(at + size + 3);
    char16_t* to = out.data() + at;
    *to++ = u' ';
    to = std::copy_n(name, size, to);
    *to++ = u'=';
    *to = u'"';
}

// Appends a kept text as the tree is written out: pugixml's escapes (two-digit references for
// control characters, which element text spares for tab and line feed; quotes in attributes,
// ">" in text) and every CR as its reference.
void appendEscaped(std::u16string& out, QStringView text, bool attribute)
{
    const char16_t* const units = text.utf16();
    qsizetype from = 0;
    for (qsizetype n = 0; n < text.size(); ++n) {
        const char16_t c = units[n];
        if (c > u'>')
            continue;
        char reference[6] = {'&', '#', 0, 0, ';', 0};
        const char* escape = nullptr;
        if (c < 32) {
            if (!attribute && (c == u'\t' || c == u'\n'))
                continue;
            reference[2] = char('0' + c / 10);
            reference[3] = char('0' + c % 10);
            escape = reference;
        } else if (c == u'&') {
            escape = "&amp;";
        } else if (c == u'<') {
            escape = "&lt;";
        } else if (c == u'>' && !attribute) {
            escape = "&gt;";
        } else if (c == u'"' && attribute) {
            escape = "&quot;";
        } else {
            continue;
        }
        out.append(units + from, size_t(n - from));
        appendAscii(out, escape);
        from = n + 1;
    }
    out.append(units + from, size_t(text.size() - from));
}

// Appends a value as the tree keeps and writes it. A value of plain characters, nearly every one,
// is looked at once and appended as it stands.
void appendKept(std::u16string& out, QStringView value, bool attribute)
{
    const char16_t* const units = value.utf16();
    for (qsizetype n = 0; n < value.size(); ++n) {
        const char16_t c = units[n];
        if (c < 0x20 || c >= 0x80 || c == u'"' || c == u'&' || c == u'<' || c == u'>') {
            QString kept;
            appendEscaped(out, keptView(value, kept), attribute);
            return;
        }
    }
    out.append(units, size_t(value.size()));
}

// The end of an element: its own text unless its start tag is closed, and its end tag (its name
// is taken from its start tag in `tags`).
void appendEnd(std::u16string& out, const std::u16string& tags, qsizetype nameFrom, qsizetype nameSize,
               bool started, const QString& content)
{
    if (!started) {
        // Nothing is kept of a text that starts with a NUL.
        if (content.isEmpty() || content.front().unicode() == 0) {
            appendAscii(out, "/>");
            return;
        }
        out.push_back(u'>');
        appendKept(out, content, false);
    }
    appendAscii(out, "</");
    const size_t at = out.size();
    out.resize(at + size_t(nameSize));
    std::copy_n(tags.data() + nameFrom, nameSize, out.data() + at);
    out.push_back(u'>');
}

} // namespace

void XmlBuilder::materialize() const
{
    if (!m_written)
        return;
    // The text is what the tree built by the same operations would be written as, and reads
    // back as that tree: every text kept whole, blanks included, CRs from their references.
    const QByteArray bytes = writtenText().toUtf8();
    auto document = std::make_unique<pugi::xml_document>();
    [[maybe_unused]] const pugi::xml_parse_result parsed = document->load_buffer(
        bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    Q_ASSERT(parsed);
    m_document = std::move(document);
    m_written.reset();
}

QString XmlBuilder::writtenText() const
{
    std::u16string ends;
    for (auto e = m_written->open.rbegin(); e != m_written->open.rend(); ++e)
        appendEnd(ends, m_written->text, e->nameFrom, e->nameSize, e->started, e->content);
    const std::u16string& text = m_written->text;
    QString whole(qsizetype(text.size() + ends.size()), Qt::Uninitialized);
    std::copy(text.begin(), text.end(), reinterpret_cast<char16_t*>(whole.data()));
    std::copy(ends.begin(), ends.end(), reinterpret_cast<char16_t*>(whole.data()) + text.size());
    return whole;
}

int XmlBuilder::writtenRootChild(const QString& name, const QString& number, bool dump) const
{
    if (m_root != m_written->rootName)
        return -1;
    const std::vector<Written::RootChild>& children = m_written->rootChildren;
    for (size_t n = 0; n < children.size(); ++n)
        if (children[n].name == name && (!dump || children[n].number == number))
            return int(n);
    return -1;
}

bool XmlBuilder::writeRootChild(const QString& name, const QString& text, bool alwaysNew, bool replaceText)
{
    if (!m_written)
        return false;
    const int found = alwaysNew ? -1 : writtenRootChild(name);
    if (found < 0) {
        writeRootElement(name);
        m_written->open.back().content = text;
        return true;
    }
    if (size_t(found) + 1 != m_written->rootChildren.size())
        return false; // an earlier element
    if (replaceText) {
        if (m_written->open.size() != 2 || m_written->open[1].started)
            return false; // its children would go
        m_written->open[1].content = text;
    }
    return true;
}

void XmlBuilder::startWritten(Written::Element& element)
{
    if (element.started)
        return;
    std::u16string& text = m_written->text;
    text.push_back(u'>');
    appendKept(text, element.content, false);
    element.content.clear();
    m_written->attributes.clear();
    element.started = true;
}

void XmlBuilder::closeWritten()
{
    const Written::Element& element = m_written->open.back();
    appendEnd(m_written->text, m_written->text, element.nameFrom, element.nameSize, element.started,
              element.content);
    m_written->open.pop_back();
    m_written->attributes.clear();
}

// Closes the elements below `parent` and its start tag, and begins a child's start tag.
void XmlBuilder::openWritten(size_t parent)
{
    Written& w = *m_written;
    while (w.open.size() > parent + 1)
        closeWritten();
    startWritten(w.open.back());
    w.text.push_back(u'<');
    w.open.emplace_back().nameFrom = qsizetype(w.text.size());
}

void XmlBuilder::writeRootElement(const QString& name)
{
    openWritten(0);
    Written& w = *m_written;
    append(w.text, name);
    w.open.back().nameSize = name.size();
    w.rootChildren.push_back({name, QString()});
}

void XmlBuilder::writeElement(size_t parent, const std::string& asciiName)
{
    openWritten(parent);
    Written& w = *m_written;
    appendAscii(w.text, asciiName.data(), asciiName.size());
    w.open.back().nameSize = qsizetype(asciiName.size());
    if (parent == 0)
        w.rootChildren.push_back({QString::fromLatin1(asciiName), QString()});
    else if (parent == 1)
        w.open[1].children.insert(asciiName);
}

void XmlBuilder::writeAttribute(const char* name, qint64 value)
{
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    std::u16string& text = m_written->text;
    appendAttributeStart(text, name);
    appendAscii(text, digits, size_t(end.ptr - digits));
    text.push_back(u'"');
}

void XmlBuilder::writeAttribute(const char* name, QStringView value, bool mayExist)
{
    Written& w = *m_written;
    std::vector<Written::Attribute>& attributes = w.attributes;
    QString kept;
    const QStringView keptValue = w.open.size() == 2 || mayExist ? keptView(value, kept) : value;
    if (w.open.size() == 2 && std::strcmp(name, "No") == 0 && w.rootChildren.back().name == u"DUMP")
        w.rootChildren.back().number = keptValue.toString();
    for (size_t n = 0; mayExist && n < attributes.size(); ++n) {
        Written::Attribute& a = attributes[n];
        if (std::strcmp(a.name, name) != 0)
            continue;
        std::u16string escaped;
        appendEscaped(escaped, keptValue, true);
        w.text.replace(a.from, a.to - a.from, escaped);
        const qsizetype shift = qsizetype(escaped.size()) - (a.to - a.from);
        a.to += shift;
        for (size_t later = n + 1; later < attributes.size(); ++later) {
            attributes[later].from += shift;
            attributes[later].to += shift;
        }
        return;
    }
    appendAttributeStart(w.text, name);
    const qsizetype from = qsizetype(w.text.size());
    appendKept(w.text, keptValue, true);
    if (mayExist)
        attributes.push_back({name, from, qsizetype(w.text.size())});
    w.text.push_back(u'"');
}

bool XmlBuilder::ChildNames::contains(const std::string& name) const
{
    if (m_names.empty())
        return false;
    if (m_ascending)
        return !(m_names.back() < name) && std::binary_search(m_names.begin(), m_names.end(), name);
    if (!m_setBuilt) {
        m_set.insert(m_names.begin(), m_names.end());
        m_setBuilt = true;
    }
    return m_set.count(name) != 0;
}

void XmlBuilder::ChildNames::insert(const std::string& name)
{
    if (!m_names.empty() && !(m_names.back() < name))
        m_ascending = false;
    if (m_setBuilt)
        m_set.insert(name);
    m_names.push_back(name);
}

} // namespace qorx::mo
