/*
 * Keeps ordered key and item pairs, and turns mapping XML into pugixml trees and back. A
 * dictionary holds its entries in a list and their keys in a set, which change together so that
 * lookups and order agree. On the XML side text enters through parse, which accepts a tree only
 * with a single root element, and leaves through serialise. The remaining functions read or change
 * nodes of such a tree and convert between QString and UTF-8 at each call.
 */
#include "MoXml.h"

#include "OrderedDictionary.h"
#include "QorxError.h"

#include <cstring>

namespace qorx::mo {

void OrderedDictionary::add(const QString& key, const QString& item)
{
    // Checked before either container changes, so a refused duplicate leaves the list and the set
    // as they were.
    if (m_keys.contains(key))
        throw QorxError(457, QStringLiteral("Dictionary"),
                        QStringLiteral("This key is already associated with an element of this collection"));
    m_keys.insert(key);
    m_entries.append({key, item});
}

void OrderedDictionary::clear()
{
    m_entries.clear();
    m_keys.clear();
}

} // namespace qorx::mo

namespace qorx::mo::xml {

namespace {

// Collects the document's bytes, a CR already written as its reference: a raw CR would come back
// as LF from any conforming parser; a reference comes back as CR.
class CrProtectingWriter : public pugi::xml_writer
{
public:
    void write(const void* data, size_t size) override
    {
        const char* bytes = static_cast<const char*>(data);
        const char* const end = bytes + size;
        while (bytes < end) {
            // The bytes between CRs are copied in blocks: "a\rb" goes out as "a", "&#13;", "b".
            // Nothing carries over between calls, since a CR is one byte and is never part of a
            // longer UTF-8 sequence.
            const char* cr = static_cast<const char*>(std::memchr(bytes, '\r', size_t(end - bytes)));
            const char* stop = cr ? cr : end;
            out.append(bytes, stop - bytes);
            if (!cr)
                break;
            out.append("&#13;", 5);
            bytes = cr + 1;
        }
    }
    QByteArray out;
};

} // namespace

QString serialise(const pugi::xml_document& document)
{
    CrProtectingWriter writer;
    // The encoding must stay UTF-8, because the writer searches single bytes and the result is
    // decoded as UTF-8.
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromUtf8(writer.out);
}

bool parse(pugi::xml_document& document, const QString& text, QString* reason, QString* where)
{
    const QByteArray bytes = text.toUtf8();
    // Parsed as a fragment so that text outside the root element shows and is refused below.
    const pugi::xml_parse_result result = document.load_buffer(
        bytes.constData(), size_t(bytes.size()),
        pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment, pugi::encoding_utf8);
    if (!result) {
        if (reason)
            *reason = QString::fromUtf8(result.description()) + QStringLiteral(" at offset ") +
                      QString::number(result.offset);
        if (where) {
            // The parser counts bytes of UTF-8; a user counts characters on a line.
            const QString before = QString::fromUtf8(bytes.constData(), qsizetype(result.offset));
            const qsizetype lineStart = before.lastIndexOf(QLatin1Char('\n')) + 1;
            *where = QStringLiteral("line %1, column %2")
                         .arg(before.count(QLatin1Char('\n')) + 1)
                         .arg(before.size() - lineStart + 1);
        }
        return false;
    }
    int roots = 0;
    for (pugi::xml_node n = document.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element)
            ++roots;
        else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            // Two stands for any count that is refused; later elements only raise it, so stray
            // text can't end up as one root.
            if (!QString::fromUtf8(n.value()).trimmed().isEmpty())
                roots = 2; // text outside the root element
        }
    }
    if (roots != 1) {
        if (reason)
            *reason =
                roots == 0 ? QStringLiteral("No root element") : QStringLiteral("More than one root element");
        // A refused document is emptied, so the caller finds no nodes of it; `where` stays
        // untouched on this path.
        document.reset();
        return false;
    }
    return true;
}

QString text(const pugi::xml_node& element)
{
    QString out;
    // Pieces split by another node are joined, but text inside child elements is not included.
    for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            out += QString::fromUtf8(n.value());
    return out;
}

void setText(pugi::xml_node element, const QString& text)
{
    // Child elements go too, not just text.
    while (pugi::xml_node child = element.first_child())
        element.remove_child(child);
    if (!text.isEmpty())
        element.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
}

QString name(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.name());
}

QString attribute(const pugi::xml_node& element, const QString& name, bool* present)
{
    const pugi::xml_attribute a = element.attribute(name.toUtf8().constData());
    if (present)
        *present = bool(a);
    // An absent attribute gives a null string and an empty one an empty string; `present` tells
    // them apart explicitly.
    return a ? QString::fromUtf8(a.value()) : QString();
}

bool isValidName(const QString& name)
{
    if (name.isEmpty())
        return false;
    // Digits, dots and hyphens may follow but not lead: "a-1" passes, "1a" does not.
    auto startChar = [](QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':'); };
    if (!startChar(name[0]))
        return false;
    for (QChar c : name) {
        if (!(startChar(c) || c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-')))
            return false;
    }
    return true;
}

pugi::xml_node rootChild(const pugi::xml_document& document, const QString& rootName, const QString& name)
{
    const pugi::xml_node root = document.document_element();
    if (!root || rootName.isEmpty() || QString::fromUtf8(root.name()) != rootName)
        return {};
    return root.child(name.toUtf8().constData());
}

} // namespace qorx::mo::xml
