/*
 * Builds the mapping-object XML in one of two forms: as growing text while elements are only
 * appended, and as a pugixml tree once an operation has to search or change what is there. The
 * root name must be set first, because that starts the text. Operations that add a child of the
 * root try the text first and, when it declines, go through createNode, which works on the tree.
 * Code that throws on the way is caught inside the operation, which adds to the shared error
 * record and returns false or an empty node.
 */
#include "XmlBuilder.h"

#include "MoXml.h"
#include "Vb.h"
#include "XmlBuilderInternal.h"

#include <charconv>
#include <string>

namespace qorx::mo {

using detail::append;
using detail::utf8;
using detail::validAsciiName;

namespace {

// UTF-8 of a text as a C string carries it (up to a NUL); most texts are ASCII and are copied
// without an intermediate array.
void utf8Into(QStringView text, std::string& out)
{
    // Sized for one byte per UTF-16 unit, which is exact as long as the text is ASCII; the other
    // two exits set the size again.
    out.resize(size_t(text.size()));
    char* const bytes = out.data();
    const char16_t* const units = text.utf16();
    for (qsizetype n = 0; n < text.size(); ++n) {
        const char16_t u = units[n];
        if (u == 0) {
            out.resize(size_t(n));
            return;
        }
        // The first unit from 0x80 up drops the bytes copied so far and converts the whole text
        // again, because one unit may now need several bytes and surrogate pairs must be read
        // together.
        if (u >= 0x80) {
            const QByteArray utf8 = text.toUtf8();
            out.assign(utf8.constData()); // up to a NUL, as the element's set_value takes it
            return;
        }
        bytes[n] = char(u);
    }
}

} // namespace

bool numericValue(const QString& text, double& value)
{
    // Nine digits reach at most 999999999, which fits a qint32, so the sum below cannot overflow.
    // Signs, decimal points, blanks, longer numbers and the empty text are left to the vb
    // functions.
    if (!text.isEmpty() && text.size() <= 9) {
        qint32 whole = 0;
        bool digits = true;
        for (const QChar c : text) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                digits = false;
                break;
            }
            // "407" runs 4, 40, 407; leading zeros add nothing, so "007" gives 7.
            whole = whole * 10 + (c.unicode() - '0');
        }
        if (digits) {
            value = whole;
            return true;
        }
    }
    // On false, value is left as the caller had it.
    if (!vb::IsNumeric(text))
        return false;
    value = vb::Val(text);
    return true;
}

QStringList splitFieldItem(const QString& item)
{
    // Surplus commas are taken to belong to the tenth value, the description. With 15 pieces, the
    // first 9 stay, pieces 10 to 12 are joined again by commas and the last 3 follow, which makes
    // 13.
    QStringList values = item.split(QLatin1Char(','));
    if (values.size() > 13) {
        QStringList fixed = values.mid(0, 9);
        fixed << values.mid(9, values.size() - 12).join(QLatin1Char(','));
        fixed << values.mid(values.size() - 3);
        values = fixed;
    }
    // Short items are filled with null strings, so callers can index all 13 values without
    // checking the size.
    while (values.size() < 13)
        values << QString();
    return values;
}

XmlBuilder::~XmlBuilder() = default;

pugi::xml_document* XmlBuilder::document() const
{
    // Asking for the tree turns any text written so far into it, even though the method is const;
    // use xmlText when only the text is wanted.
    materialize();
    return m_document.get();
}

QString XmlBuilder::xmlText() const
{
    // Reads the text form directly, so that looking at the result does not force a tree to be
    // built.
    if (m_written)
        return writtenText();
    return m_document ? xml::serialise(*m_document) : QString();
}

void XmlBuilder::setMappingObject(const QString& name)
{
    // Stored before the name is checked, so a refused name stays here. As no document was started,
    // the next call with a valid name still creates one.
    m_root = name;
    if (m_document || m_written)
        return;
    try {
        if (!xml::isValidName(name))
            throw QorxError(err::InvalidCall, QStringLiteral("MappingObject"),
                            QStringLiteral("Invalid element name: ") + name);
        // Filled in a local object and handed over as the last step, so m_written never holds a
        // half-made root.
        auto written = std::make_unique<Written>();
        written->rootName = name;
        // A read's document is some thousands of characters: grown a few times at most.
        written->text.reserve(8192);
        // The start tag is left without its ">", since attributes or content may still follow.
        written->text.push_back(u'<');
        append(written->text, name);
        Written::Element& root = written->open.emplace_back();
        // The name starts at offset 1, right after the "<".
        root.nameFrom = 1;
        root.nameSize = name.size();
        m_written = std::move(written);
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("MappingObject"));
    }
}

void XmlBuilder::setError(long number, const QString& description, const QString& source)
{
    // The record takes the source before the description, the reverse of this method's order. Both
    // are strings, so the compiler would not notice a swap.
    m_errors.add(number, source, description);
}

void XmlBuilder::requireDocument() const
{
    // Must come before the test: a document that exists only as text leaves m_document null until
    // it is turned into a tree.
    materialize();
    if (!m_document)
        throw QorxError::runtime(err::ObjectNotSet);
}

pugi::xml_node XmlBuilder::root() const
{
    materialize();
    return m_document ? m_document->document_element() : pugi::xml_node();
}

QString XmlBuilder::elementName(const QString& name) const
{
    return m_options.upperCaseNames ? name.toUpper() : name;
}

bool XmlBuilder::asciiElementName(QStringView name, std::string& out) const
{
    // The whole name is checked before out is touched, so a refused name leaves the caller's
    // string unchanged.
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

XmlBuilder::ChildIndex::ChildIndex(pugi::xml_node parent)
{
    // Takes in the elements present now and skips text nodes. An element appended later has to be
    // reported through add, or find will miss it and a second one of that name gets created.
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            m_nodes.try_emplace(std::string(child.name()), child);
}

pugi::xml_node XmlBuilder::ChildIndex::find(const std::string& name) const
{
    const auto found = m_nodes.find(name);
    return found == m_nodes.end() ? pugi::xml_node() : found->second;
}

// With alwaysNew a new element is appended even if one of that name exists. Otherwise the existing
// one is returned, and its text is overwritten only when replaceText is set.
pugi::xml_node XmlBuilder::createNode(const QString& name, const QString& text, bool alwaysNew,
                                      bool replaceText)
{
    try {
        requireDocument();
        pugi::xml_node found = xml::rootChild(*m_document, m_root, name);
        if (!found || alwaysNew) {
            if (!xml::isValidName(name))
                throw QorxError(err::InvalidCall, QString(), QStringLiteral("Invalid element name: ") + name);
            // Appended to the actual root element, whereas the search above goes by m_root, which
            // a later setMappingObject call may have changed.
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
        // Moving an element that was found again keeps the children in the order of their last
        // use.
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
    // Plain ASCII names are put in capitals byte by byte; other names take the slower way through
    // QString, whose case rules cover all of Unicode.
    const bool ascii = asciiElementName(name, element);
    if (!ascii)
        element = elementNameUtf8(name);
    if (pugi::xml_node child = children.find(element)) {
        // The move relinks the same node within its parent, so the handle held in the index stays
        // valid.
        parent.append_move(child);
        return child;
    }
    // Only new names are checked, since one found in the index is already an element of the tree.
    // This path records the error directly instead of throwing and catching it.
    if (ascii ? !validAsciiName(element) : !xml::isValidName(elementName(name))) {
        const QString shown = elementName(name);
        setError(err::InvalidCall,
                 QStringLiteral("Invalid element name: ") + shown + QStringLiteral(" in Creating SubNode ") +
                     shown,
                 QStringLiteral("Create Subnode"));
        return {};
    }
    pugi::xml_node child = parent.append_child(element.c_str());
    // Keeps the index in step with the tree, so the same name is found the next time.
    children.add(element, child);
    created = true;
    return child;
}

void XmlBuilder::putAttribute(pugi::xml_node element, const char* name, QStringView value, bool created)
{
    // The buffer is overwritten by each value; this works because set_value copies the bytes into
    // the document.
    utf8Into(value, m_utf8);
    putAttribute(element, name, m_utf8.data(), m_utf8.size(), created);
}

void XmlBuilder::putAttribute(pugi::xml_node element, const char* name, qint64 value, bool created)
{
    // The longest qint64, -9223372036854775808, takes 20 characters, so the conversion always fits
    // and its error code needs no check.
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    putAttribute(element, name, digits, size_t(end.ptr - digits), created);
}

void XmlBuilder::putAttribute(pugi::xml_node element, const char* name, const char* value, size_t size,
                              bool created)
{
    // With created set, the caller must give each attribute name only once per element, because a
    // repeated name would be appended a second time.
    pugi::xml_attribute a = created ? pugi::xml_attribute() : element.attribute(name);
    if (!a)
        a = element.append_attribute(name);
    a.set_value(value, size);
}

void XmlBuilder::putText(pugi::xml_node element, const QString& text)
{
    // Removes child elements as well as text. An empty text then leaves the element without any
    // child, not with an empty text node.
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
        // An attribute already present is given the new value, so a repeated call does not add a
        // duplicate.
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
        // PREC may be one written earlier and found again, so its TEXT attribute can already exist
        // and has to be looked up.
        writeAttribute("TEXT", txtn, true);
        return true;
    }
    // Reached when the text form could not take the element; nothing was written then, so
    // createNode starts from an unchanged document.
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
    // createNode runs only if the text form declines. A second call replaces the text of the one
    // VAR element.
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
    // Each call adds another QUERY element. Being new, it has no attributes yet, so ST and TEXT
    // are written without a lookup.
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
    // Reuses the number already in the error record, so the added entry keeps the cause;
    // ObjectNotSet stands in when nothing was recorded.
    setError(m_errors.isEmpty() ? err::ObjectNotSet : m_errors.number(),
             QStringLiteral("Error Creating Main Query Node"), QStringLiteral("Create Main Query Node"));
    return false;
}

} // namespace qorx::mo
