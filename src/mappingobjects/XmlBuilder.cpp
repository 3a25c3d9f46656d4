#include "XmlBuilder.h"

#include "MoXml.h"
#include "Vb.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <unordered_set>

namespace qorx::mo {

namespace {

const QString kSep = QStringLiteral("~^~");

QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

// A whole number written as the stored documents have it (16/32-bit conversion of the text).
QString wholeNumber(const QString& text, const QString& source)
{
    if (!vb::IsNumeric(text))
        throw QorxError::runtime(err::TypeMismatch, source);
    return QString::number(vb::CLng(vb::Val(text)));
}

// UTF-8 of a text as a C string carries it (up to a NUL); most texts are ASCII and are copied
// without an intermediate array.
void utf8Into(QStringView text, std::string& out)
{
    out.resize(size_t(text.size()));
    char* const bytes = out.data();
    const char16_t* const units = text.utf16();
    for (qsizetype n = 0; n < text.size(); ++n) {
        const char16_t u = units[n];
        if (u == 0) {
            out.resize(size_t(n));
            return;
        }
        if (u >= 0x80) {
            const QByteArray utf8 = text.toUtf8();
            out.assign(utf8.constData()); // up to a NUL, as the element's set_value takes it
            return;
        }
        bytes[n] = char(u);
    }
}

// What xml::isValidName answers, for a name of ASCII characters other than NUL.
bool validAsciiName(const std::string& name)
{
    if (name.empty())
        return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto startChar = [&](char c) { return letter(c) || c == '_' || c == ':'; };
    if (!startChar(name[0]))
        return false;
    for (const char c : name)
        if (!(startChar(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

// The part of a value the tree keeps: its UTF-8 up to a NUL. Plain ASCII, nearly every value,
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

void append(std::u16string& out, QStringView text)
{
    out.append(text.utf16(), size_t(text.size()));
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

// Whether appendKept appends the value as it stands.
bool isPlain(QStringView value)
{
    const char16_t* const units = value.utf16();
    for (qsizetype n = 0; n < value.size(); ++n) {
        const char16_t c = units[n];
        if (c < 0x20 || c >= 0x80 || c == u'"' || c == u'&' || c == u'<' || c == u'>')
            return false;
    }
    return true;
}

struct AttributeText
{
    const char* name;
    size_t nameSize;
    QStringView value;
};

template <size_t N>
AttributeText attributeText(const char (&name)[N], QStringView value)
{
    return {name, N - 1, value};
}

// The attributes of a start tag still open, all at once: the text grows once for the lot. False,
// and nothing written, unless every value is plain (the others are escaped one by one).
bool appendPlainAttributes(std::u16string& out, const AttributeText* attributes, size_t count)
{
    size_t size = 0;
    for (size_t n = 0; n < count; ++n) {
        if (!isPlain(attributes[n].value))
            return false;
        size += attributes[n].nameSize + 4 + size_t(attributes[n].value.size());
    }
    const size_t at = out.size();
    out.resize(at + size);
    char16_t* to = out.data() + at;
    for (size_t n = 0; n < count; ++n) {
        *to++ = u' ';
        to = std::copy_n(attributes[n].name, attributes[n].nameSize, to);
        *to++ = u'=';
        *to++ = u'"';
        to = std::copy_n(attributes[n].value.utf16(), attributes[n].value.size(), to);
        *to++ = u'"';
    }
    return true;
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

bool numericValue(const QString& text, double& value)
{
    if (!text.isEmpty() && text.size() <= 9) {
        qint32 whole = 0;
        bool digits = true;
        for (const QChar c : text) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                digits = false;
                break;
            }
            whole = whole * 10 + (c.unicode() - '0');
        }
        if (digits) {
            value = whole;
            return true;
        }
    }
    if (!vb::IsNumeric(text))
        return false;
    value = vb::Val(text);
    return true;
}

QStringList splitFieldItem(const QString& item)
{
    QStringList values = item.split(QLatin1Char(','));
    if (values.size() > 13) {
        QStringList fixed = values.mid(0, 9);
        fixed << values.mid(9, values.size() - 12).join(QLatin1Char(','));
        fixed << values.mid(values.size() - 3);
        values = fixed;
    }
    while (values.size() < 13)
        values << QString();
    return values;
}

XmlBuilder::~XmlBuilder() = default;

pugi::xml_document* XmlBuilder::document() const
{
    materialize();
    return m_document.get();
}

QString XmlBuilder::xmlText() const
{
    if (m_written)
        return writtenText();
    return m_document ? xml::serialise(*m_document) : QString();
}

void XmlBuilder::setMappingObject(const QString& name)
{
    m_root = name;
    if (m_document || m_written)
        return;
    try {
        if (!xml::isValidName(name))
            throw QorxError(err::InvalidCall, QStringLiteral("MappingObject"),
                            QStringLiteral("Invalid element name: ") + name);
        auto written = std::make_unique<Written>();
        written->rootName = name;
        // A read's document is some thousands of characters: grown a few times at most.
        written->text.reserve(8192);
        written->text.push_back(u'<');
        append(written->text, name);
        Written::Element& root = written->open.emplace_back();
        root.nameFrom = 1;
        root.nameSize = name.size();
        m_written = std::move(written);
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("MappingObject"));
    }
}

void XmlBuilder::setError(long number, const QString& description, const QString& source)
{
    m_errors.add(number, source, description);
}

void XmlBuilder::requireDocument() const
{
    materialize();
    if (!m_document)
        throw QorxError::runtime(err::ObjectNotSet);
}

pugi::xml_node XmlBuilder::root() const
{
    materialize();
    return m_document ? m_document->document_element() : pugi::xml_node();
}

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

QString XmlBuilder::elementName(const QString& name) const
{
    return m_options.upperCaseNames ? name.toUpper() : name;
}

bool XmlBuilder::asciiElementName(QStringView name, std::string& out) const
{
    for (const QChar c : name)
        if (c.unicode() == 0 || c.unicode() >= 0x80)
            return false;
    out.resize(size_t(name.size()));
    for (qsizetype n = 0; n < name.size(); ++n) {
        char c = char(name[n].unicode());
        if (m_options.upperCaseNames && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        out[size_t(n)] = c;
    }
    return true;
}

std::string XmlBuilder::elementNameUtf8(const QString& name) const
{
    return std::string(utf8(elementName(name)).constData());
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

XmlBuilder::ChildIndex::ChildIndex(pugi::xml_node parent)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            m_nodes.try_emplace(std::string(child.name()), child);
}

pugi::xml_node XmlBuilder::ChildIndex::find(const std::string& name) const
{
    const auto found = m_nodes.find(name);
    return found == m_nodes.end() ? pugi::xml_node() : found->second;
}

pugi::xml_node XmlBuilder::createNode(const QString& name, const QString& text, bool alwaysNew,
                                      bool replaceText)
{
    try {
        requireDocument();
        pugi::xml_node found = xml::rootChild(*m_document, m_root, name);
        if (!found || alwaysNew) {
            if (!xml::isValidName(name))
                throw QorxError(err::InvalidCall, QString(), QStringLiteral("Invalid element name: ") + name);
            pugi::xml_node created = root().append_child(utf8(name).constData());
            xml::setText(created, text);
            return created;
        }
        if (replaceText)
            xml::setText(found, text);
        return found;
    } catch (const QorxError& e) {
        setError(e.number(), e.description() + QStringLiteral(" Error Creating Node:") + name,
                 QStringLiteral("CreateNode"));
        return {};
    }
}

pugi::xml_node XmlBuilder::createSubNode(pugi::xml_node parent, const QString& name)
{
    const QString element = elementName(name);
    try {
        if (!parent)
            throw QorxError::runtime(err::ObjectNotSet);
        pugi::xml_node child = parent.child(utf8(element).constData());
        if (!child) {
            if (!xml::isValidName(element))
                throw QorxError(err::InvalidCall, QString(),
                                QStringLiteral("Invalid element name: ") + element);
            return parent.append_child(utf8(element).constData());
        }
        parent.append_move(child);
        return child;
    } catch (const QorxError& e) {
        setError(e.number(), e.description() + QStringLiteral(" in Creating SubNode ") + element,
                 QStringLiteral("Create Subnode"));
        return {};
    }
}

pugi::xml_node XmlBuilder::createSubNode(pugi::xml_node parent, ChildIndex& children, const QString& name,
                                         bool& created)
{
    created = false;
    std::string element;
    const bool ascii = asciiElementName(name, element);
    if (!ascii)
        element = elementNameUtf8(name);
    if (pugi::xml_node child = children.find(element)) {
        parent.append_move(child);
        return child;
    }
    if (ascii ? !validAsciiName(element) : !xml::isValidName(elementName(name))) {
        const QString shown = elementName(name);
        setError(err::InvalidCall,
                 QStringLiteral("Invalid element name: ") + shown + QStringLiteral(" in Creating SubNode ") +
                     shown,
                 QStringLiteral("Create Subnode"));
        return {};
    }
    pugi::xml_node child = parent.append_child(element.c_str());
    children.add(element, child);
    created = true;
    return child;
}

void XmlBuilder::putAttribute(pugi::xml_node element, const char* name, QStringView value, bool created)
{
    utf8Into(value, m_utf8);
    putAttribute(element, name, m_utf8.data(), m_utf8.size(), created);
}

void XmlBuilder::putAttribute(pugi::xml_node element, const char* name, qint64 value, bool created)
{
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    putAttribute(element, name, digits, size_t(end.ptr - digits), created);
}

void XmlBuilder::putAttribute(pugi::xml_node element, const char* name, const char* value, size_t size,
                              bool created)
{
    pugi::xml_attribute a = created ? pugi::xml_attribute() : element.attribute(name);
    if (!a)
        a = element.append_attribute(name);
    a.set_value(value, size);
}

void XmlBuilder::putText(pugi::xml_node element, const QString& text)
{
    while (pugi::xml_node child = element.first_child())
        element.remove_child(child);
    if (text.isEmpty())
        return;
    utf8Into(text, m_utf8);
    element.append_child(pugi::node_pcdata).set_value(m_utf8.data(), m_utf8.size());
}

bool XmlBuilder::createAttributeForNode(pugi::xml_node element, const QString& name, const QString& value)
{
    try {
        if (!element)
            throw QorxError::runtime(err::ObjectNotSet);
        pugi::xml_attribute a = element.attribute(utf8(name).constData());
        if (!a)
            a = element.append_attribute(utf8(name).constData());
        a.set_value(utf8(value).constData());
        return true;
    } catch (const QorxError& e) {
        setError(e.number(),
                 e.description() + QStringLiteral(": Error Creating Attributte ") + name +
                     QStringLiteral(" in node ") + xml::name(element),
                 QStringLiteral("Create AttributeforNode"));
        return false;
    }
}

bool XmlBuilder::createPreCondition(const QString& preCondition, const QString& txtn)
{
    if (writeRootChild(QStringLiteral("PREC"), preCondition, false, true)) {
        writeAttribute("TEXT", txtn, true);
        return true;
    }
    pugi::xml_node node = createNode(QStringLiteral("PREC"), preCondition, false, true);
    if (!node) {
        setError(1902, QStringLiteral("Error Creating the PreCondition Node"),
                 QStringLiteral("Create PreCondition"));
        return false;
    }
    createAttributeForNode(node, QStringLiteral("TEXT"), txtn);
    return true;
}

bool XmlBuilder::createVariablesNode(const QString& variables)
{
    return writeRootChild(QStringLiteral("VAR"), variables, false, true) ||
           bool(createNode(QStringLiteral("VAR"), variables, false, true));
}

bool XmlBuilder::createSourceTablesNode(const QString& sourceTables)
{
    return writeRootChild(QStringLiteral("SRCTBL"), sourceTables, false, true) ||
           bool(createNode(QStringLiteral("SRCTBL"), sourceTables, false, true));
}

bool XmlBuilder::createFunctionsNode(const QString& functions)
{
    return writeRootChild(QStringLiteral("FUNCTIONS"), functions, false, true) ||
           bool(createNode(QStringLiteral("FUNCTIONS"), functions, false, true));
}

bool XmlBuilder::createMainQueryNode(const QString& mainQuery, const QString& sourceTable,
                                     const QString& txtn)
{
    if (writeRootChild(QStringLiteral("QUERY"), mainQuery, true, false)) {
        writeAttribute("ST", sourceTable);
        writeAttribute("TEXT", txtn);
        return true;
    }
    pugi::xml_node node = createNode(QStringLiteral("QUERY"), mainQuery, true, false);
    bool ok = node && createAttributeForNode(node, QStringLiteral("ST"), sourceTable);
    if (ok) {
        createAttributeForNode(node, QStringLiteral("TEXT"), txtn);
        return true;
    }
    setError(m_errors.isEmpty() ? err::ObjectNotSet : m_errors.number(),
             QStringLiteral("Error Creating Main Query Node"), QStringLiteral("Create Main Query Node"));
    return false;
}

QString XmlBuilder::getFieldName(const QString& input)
{
    if (!input.contains(QLatin1Char('(')))
        return input;
    QString out = input;
    out.replace(QLatin1Char('('), QStringLiteral("__"));
    out.remove(QLatin1Char(')'));
    return out;
}

bool XmlBuilder::createDumpNodes(OrderedDictionary& dumps)
{
    std::vector<DumpRule> rules;
    rules.reserve(size_t(dumps.count()));
    for (const OrderedDictionary::Entry& entry : dumps.entries()) {
        const QStringList parts = entry.first.split(kSep);
        auto at = [&](int i) { return i < parts.size() ? parts[i] : QString(); };
        rules.push_back({at(0), at(1), entry.second, at(2), at(3), at(4)});
    }
    if (!createDumpNodes(rules))
        return false;
    dumps.clear();
    return true;
}

bool XmlBuilder::createDumpNodes(const std::vector<DumpRule>& rules)
{
    try {
        DumpIndex index;
        for (const DumpRule& rule : rules) {
            if (!createDumpFieldNodes(rule.number, getFieldName(rule.field), rule.rule, rule.type, rule.txtn,
                                      rule.table, index))
                return false;
        }
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("Create Dump Node"));
        return false;
    }
}

bool XmlBuilder::createDumpFieldNodes(const QString& dumpNumber, const QString& fieldElement,
                                      const QString& rule, const QString& type, const QString& txtn,
                                      const QString& table, DumpIndex& index)
{
    try {
        if (m_written) {
            // Written on while the rule's dump is new or the last element, and its field new.
            Written& w = *m_written;
            // Rules come dump by dump: the dump of the rule before is looked up once.
            const int found = w.lastDump >= 0 && w.lastDumpNumber == dumpNumber && m_root == w.rootName
                                  ? w.lastDump
                                  : writtenRootChild(QStringLiteral("DUMP"), dumpNumber, true);
            w.lastDump = -1;
            std::string element;
            if ((found < 0 || size_t(found) + 1 == m_written->rootChildren.size()) &&
                asciiElementName(fieldElement, element) &&
                (found < 0 || !m_written->open[1].children.contains(element))) {
                if (found < 0) {
                    writeRootElement(QStringLiteral("DUMP"));
                    writeAttribute("No", wholeNumber(dumpNumber, QStringLiteral("DUMP")));
                    if (!table.isEmpty())
                        writeAttribute("TT", table);
                }
                // The first dump of that number, as a later lookup under this root would find it.
                if (m_root == w.rootName && (found >= 0 || w.rootChildren.back().number == dumpNumber)) {
                    w.lastDump = found >= 0 ? found : int(w.rootChildren.size()) - 1;
                    if (w.lastDumpNumber != dumpNumber) // the same for every rule of the dump
                        w.lastDumpNumber = dumpNumber;
                }
                double typeValue = 0;
                const int ruleType = int(vb::CInt(
                    numericValue(type, typeValue) ? typeValue : throw QorxError::runtime(err::TypeMismatch)));
                return writeDumpField(element, rule, ruleType, txtn);
            }
        }
        requireDocument();
        pugi::xml_node dump;
        // Dumps are looked up only under a root of the object's name. The first DUMP of each
        // number is the one found; an element without a number matches an empty one.
        if (!index.searched && m_root == xml::name(root())) {
            index.searched = true;
            for (pugi::xml_node d = root().child("DUMP"); d; d = d.next_sibling("DUMP"))
                index.dumps.try_emplace(xml::attribute(d, QStringLiteral("No")), d);
        }
        if (index.searched) {
            const auto found = index.dumps.find(dumpNumber);
            if (found != index.dumps.end())
                dump = found->second;
        }
        if (!dump) {
            dump = createNode(QStringLiteral("DUMP"), QString(), true, false);
            if (!dump)
                throw QorxError::runtime(err::ObjectNotSet);
            if (!createAttributeForNode(dump, QStringLiteral("No"),
                                        wholeNumber(dumpNumber, QStringLiteral("DUMP"))))
                return false;
            if (!table.isEmpty())
                createAttributeForNode(dump, QStringLiteral("TT"), table);
            if (index.searched)
                index.dumps.try_emplace(xml::attribute(dump, QStringLiteral("No")), dump);
        }
        double typeValue = 0;
        const int ruleType = int(vb::CInt(
            numericValue(type, typeValue) ? typeValue : throw QorxError::runtime(err::TypeMismatch)));
        ChildIndex& fields = index.fields.try_emplace(dump.internal_object(), dump).first->second;
        return createFieldNode(dump, &fields, fieldElement, rule, ruleType, txtn);
    } catch (const QorxError& e) {
        setError(e.number(),
                 e.description() + QStringLiteral(": Error Creating DumpFieldMapping node for Dump NO") +
                     dumpNumber + QStringLiteral(" and field ") + fieldElement,
                 QStringLiteral("CreateDumpFieldNodes"));
        return false;
    }
}

bool XmlBuilder::writeDumpField(const std::string& element, const QString& rule, int type, const QString& txtn)
{
    if (!validAsciiName(element)) {
        const QString name = QString::fromLatin1(element);
        setError(err::InvalidCall,
                 QStringLiteral("Invalid element name: ") + name +
                     QStringLiteral(": Error Creating DumpFieldMapping node for Dump NO") + QStringLiteral("DUMP") +
                     QStringLiteral(" and field ") + name,
                 QStringLiteral("CreateFieldNode"));
        return false;
    }
    writeElement(1, element);
    writeAttribute("TYPE", type);
    writeAttribute("TEXT", txtn);
    m_written->open.back().content = rule;
    return true;
}

bool XmlBuilder::createFieldNode(pugi::xml_node dump, const QString& fieldName, const QString& mapping,
                                 int type, const QString& txtn)
{
    return createFieldNode(dump, nullptr, fieldName, mapping, type, txtn);
}

bool XmlBuilder::createFieldNode(pugi::xml_node dump, ChildIndex* children, const QString& fieldName,
                                 const QString& mapping, int type, const QString& txtn)
{
    if (children) {
        // Plain ASCII names, nearly all of them, are looked up and checked without a QString.
        std::string element;
        if (dump && asciiElementName(fieldName, element)) {
            pugi::xml_node field = children->find(element);
            const bool created = !field;
            if (!created || validAsciiName(element)) {
                if (created) {
                    field = dump.append_child(element.c_str());
                    children->add(element, field);
                }
                putAttribute(field, "TYPE", qint64(type), created);
                putAttribute(field, "TEXT", txtn, created);
                putText(field, mapping);
                dump.append_move(field);
                return true;
            }
        }
    }
    const QString element = elementName(fieldName);
    try {
        if (!dump)
            throw QorxError::runtime(err::ObjectNotSet);
        pugi::xml_node field =
            children ? children->find(elementNameUtf8(fieldName)) : dump.child(utf8(element).constData());
        const bool created = !field;
        if (created) {
            if (!xml::isValidName(element))
                throw QorxError(err::InvalidCall, QString(),
                                QStringLiteral("Invalid element name: ") + element);
            field = dump.append_child(utf8(element).constData());
            if (children)
                children->add(elementNameUtf8(fieldName), field);
        }
        if (!createAttributeForNode(field, QStringLiteral("TYPE"), QString::number(type))) {
            if (created)
                dump.remove_child(field); // a new element stays out of the document
            return false;
        }
        createAttributeForNode(field, QStringLiteral("TEXT"), txtn);
        xml::setText(field, mapping);
        dump.append_move(field);
        return true;
    } catch (const QorxError& e) {
        setError(e.number(),
                 e.description() + QStringLiteral(": Error Creating DumpFieldMapping node for Dump NO") +
                     xml::name(dump) + QStringLiteral(" and field ") + element,
                 QStringLiteral("CreateFieldNode"));
        return false;
    }
}

bool XmlBuilder::createTableNode(OrderedDictionary& fields, const QString& tableName, bool source)
{
    std::vector<TableField> split;
    split.reserve(size_t(fields.count()));
    for (const OrderedDictionary::Entry& entry : fields.entries()) {
        const QStringList v = splitFieldItem(entry.second);
        TableField field{entry.first, {}};
        for (int n = 0; n < 13; ++n)
            field.values[size_t(n)] = v[n];
        split.push_back(std::move(field));
    }
    return createTableNode(split, tableName, source);
}

namespace {

// How many elements a field has (one per index of an array) and the slot of its first.
struct FieldSlots
{
    qint32 count, first;
};

FieldSlots fieldSlots(const std::array<QString, 13>& v)
{
    double depth = 0, slot = 0;
    const bool counted = numericValue(v[1], depth) && v[1] != QLatin1String("0");
    const qint32 count = counted ? vb::CLng(depth) : 1;
    const qint32 first = numericValue(v[0], slot) ? vb::CLng(slot) : throw QorxError::runtime(err::TypeMismatch);
    return {count, first};
}

QString fieldElementName(const QString& name, qint32 count, qint32 index)
{
    return count == 1 ? name : name + QStringLiteral("__") + QString::number(index);
}

} // namespace

bool XmlBuilder::writtenTableFits(const std::vector<TableField>& fields, const QString& tableName, bool source,
                                  std::vector<std::string>& names) const
{
    const int group = writtenRootChild(source ? QStringLiteral("SRCTAB") : QStringLiteral("TARTAB"));
    if (group >= 0 && size_t(group) + 1 != m_written->rootChildren.size())
        return false;
    std::string element;
    if (!asciiElementName(tableName, element) || !validAsciiName(element) ||
        (group >= 0 && m_written->open[1].children.contains(element)))
        return false;
    // Every field element new and plain, up to where the build would stop; their names in order.
    names.reserve(fields.size());
    bool stops = false;
    try {
        for (auto field = fields.begin(); field != fields.end() && !stops; ++field) {
            const FieldSlots span = fieldSlots(field->values);
            for (qint32 index = 1; index <= span.count && !stops; ++index) {
                if (!(span.count == 1 ? asciiElementName(field->name, element)
                                      : asciiElementName(fieldElementName(field->name, span.count, index), element)))
                    return false;
                stops = !validAsciiName(element);
                if (!stops)
                    names.push_back(element);
            }
        }
    } catch (const QorxError&) {
    }
    std::vector<const std::string*> sorted;
    sorted.reserve(names.size());
    for (const std::string& name : names)
        sorted.push_back(&name);
    std::sort(sorted.begin(), sorted.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    return std::adjacent_find(sorted.begin(), sorted.end(), [](const std::string* a, const std::string* b) {
               return *a == *b;
           }) == sorted.end();
}

bool XmlBuilder::writeField(const std::string& element)
{
    if (!validAsciiName(element)) {
        const QString shown = QString::fromLatin1(element);
        setError(err::InvalidCall,
                 QStringLiteral("Invalid element name: ") + shown + QStringLiteral(" in Creating SubNode ") + shown,
                 QStringLiteral("Create Subnode"));
        return false;
    }
    writeElement(2, element);
    return true;
}

bool XmlBuilder::createTableNode(const std::vector<TableField>& fields, const QString& tableName, bool source)
{
    try {
        const QString groupName = source ? QStringLiteral("SRCTAB") : QStringLiteral("TARTAB");
        std::vector<std::string> names; // of the field elements the text is written with
        const bool written = m_written && writtenTableFits(fields, tableName, source, names);
        size_t nextName = 0;
        pugi::xml_node group, table;
        if (written) {
            writeRootChild(groupName, QString(), false, false);
            std::string table;
            asciiElementName(tableName, table);
            writeElement(1, table);
        } else {
            group = createNode(groupName, QString(), false, false);
            table = group ? createSubNode(group, tableName) : pugi::xml_node();
            if (!group || !table)
                return false;
        }
        ChildIndex children(table);
        for (const TableField& entry : fields) {
            const std::array<QString, 13>& v = entry.values;
            const FieldSlots span = fieldSlots(v);
            const QString& type = v[3];
            for (qint32 index = 1; index <= span.count; ++index) {
                bool created = false;
                pugi::xml_node field;
                if (written && nextName < names.size()) {
                    writeElement(2, names[nextName++]);
                } else {
                    const QString name = fieldElementName(entry.name, span.count, index);
                    if (written ? !(asciiElementName(name, m_utf8) && writeField(m_utf8))
                                : !(field = createSubNode(table, children, name, created)))
                        throw QorxError::runtime(err::ObjectNotSet);
                }
                const qint64 slot = qint64(span.first) + index - 1;
                // The slot's digits, as writeAttribute and putAttribute write a whole number.
                char digits[24];
                const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, slot);
                char16_t slotText[24];
                std::copy(digits, end.ptr, slotText);
                AttributeText attributes[11];
                size_t count = 0;
                attributes[count++] = attributeText("No", QStringView(slotText, end.ptr - digits));
                attributes[count++] = attributeText("DEP", v[1]);
                attributes[count++] = attributeText("MAN", v[2]);
                attributes[count++] = attributeText("TYPE", type);
                attributes[count++] = attributeText("FNo", v[8]);
                attributes[count++] = attributeText("DSCA", v[9]);
                switch (type.size() == 1 ? type.front().unicode() : 0) {
                case u'B':
                case u'I':
                case u'L':
                    attributes[count++] = attributeText("DIGB", v[6]);
                    break;
                case u'F':
                case u'D':
                    attributes[count++] = attributeText("DIGA", v[7]);
                    attributes[count++] = attributeText("DIGB", v[6]);
                    break;
                case u'S':
                case u'M':
                case u'E':
                case u'P':
                    attributes[count++] = attributeText("LENG", v[4]);
                    break;
                default:
                    break;
                }
                attributes[count++] = attributeText("ADJU", v[10]);
                attributes[count++] = attributeText("DOMAIN", v[11]);
                attributes[count++] = attributeText("CASE", v[12]);
                if (written) {
                    if (!appendPlainAttributes(m_written->text, attributes, count)) {
                        writeAttribute("No", slot);
                        for (size_t n = 1; n < count; ++n)
                            writeAttribute(attributes[n].name, attributes[n].value);
                    }
                } else {
                    putAttribute(field, "No", slot, created);
                    for (size_t n = 1; n < count; ++n)
                        putAttribute(field, attributes[n].name, attributes[n].value, created);
                }
            }
        }
        return true;
    } catch (const QorxError& e) {
        setError(e.number(),
                 e.description() + QStringLiteral(" : Error Creating field Node for table ") + tableName,
                 QStringLiteral("CreateTableFIeldNode"));
        return false;
    }
}

bool XmlBuilder::createTargetTablesNode(const QString& targetTable)
{
    if (m_written) {
        const int group = writtenRootChild(QStringLiteral("MSCRIPT"));
        std::string element;
        if ((group < 0 || size_t(group) + 1 == m_written->rootChildren.size()) &&
            asciiElementName(targetTable, element) && validAsciiName(element) &&
            (group < 0 || !m_written->open[1].children.contains(element))) {
            writeRootChild(QStringLiteral("MSCRIPT"), QString(), false, false);
            writeElement(1, element);
            return true;
        }
    }
    pugi::xml_node group = createNode(QStringLiteral("MSCRIPT"), QString(), false, false);
    pugi::xml_node table = group ? createSubNode(group, targetTable) : pugi::xml_node();
    if (!table) {
        setError(1924, QStringLiteral("Error Setting Target Table Node"),
                 QStringLiteral("Create TargetTableNodes"));
        return false;
    }
    return true;
}

} // namespace qorx::mo
