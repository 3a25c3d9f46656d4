// The dump elements: a DUMP for each dump number, under it an element for each field holding its rule.

#include "XmlBuilder.h"

#include "MoXml.h"
#include "Vb.h"
#include "XmlBuilderInternal.h"

#include <string>

namespace qorx::mo {

using detail::utf8;
using detail::validAsciiName;

namespace {

// Separates the parts of a dump key, which stand in the order number, field, type, txtn, table.
// The rule itself is the value stored under that key.
const QString kSep = QStringLiteral("~^~");

// A whole number written as the stored documents have it (16/32-bit conversion of the text).
QString wholeNumber(const QString& text, const QString& source)
{
    // Checked before the conversion so that text which is no number fails the rule with a type
    // mismatch instead of ending up as some No value.
    if (!vb::IsNumeric(text))
        throw QorxError::runtime(err::TypeMismatch, source);
    return QString::number(vb::CLng(vb::Val(text)));
}

} // namespace

// Turns an array reference into a usable element name: "ITEM(3)" becomes "ITEM__3", the form
// fieldElementName gives the elements of an array field. Without a "(" the name comes back
// unchanged.
QString XmlBuilder::getFieldName(const QString& input)
{
    if (!input.contains(QLatin1Char('(')))
        return input;
    QString out = input;
    out.replace(QLatin1Char('('), QStringLiteral("__"));
    out.remove(QLatin1Char(')'));
    return out;
}

// Unpacks the dictionary into rules for the overload below. The dictionary is emptied only once
// every rule has succeeded; after a failure the caller still holds all its entries.
bool XmlBuilder::createDumpNodes(OrderedDictionary& dumps)
{
    std::vector<DumpRule> rules;
    rules.reserve(size_t(dumps.count()));
    for (const OrderedDictionary::Entry& entry : dumps.entries()) {
        const QStringList parts = entry.first.split(kSep);
        // A key with fewer than five parts is accepted: the parts it lacks become empty strings.
        auto at = [&](int i) { return i < parts.size() ? parts[i] : QString(); };
        rules.push_back({at(0), at(1), entry.second, at(2), at(3), at(4)});
    }
    if (!createDumpNodes(rules))
        return false;
    dumps.clear();
    return true;
}

// Stops at the first rule that fails, and what earlier rules added stays in the document. The
// index lives for this one call, so dumps and fields found for one rule are reused for the next.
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

// Adds one rule, creating its DUMP if needed. While the document is still text the rule is
// appended there, provided it fits at the end; otherwise it goes into the tree, where earlier
// elements can be reached and changed.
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
            // Forgotten until the dump is known to be in place: if this rule fails or moves on to
            // the tree, no stale position is left for the next one.
            w.lastDump = -1;
            std::string element;
            // Text grows only at its end, so an existing dump must be the last root child. With
            // dumps 1, 2 and then 1 again, the third rule finds index 0 of two children and takes
            // the tree. The order of the tests matters too: open[1] is this dump only once it is
            // known to be the last one.
            if ((found < 0 || size_t(found) + 1 == m_written->rootChildren.size()) &&
                asciiElementName(fieldElement, element) &&
                (found < 0 || !m_written->open[1].children.contains(element))) {
                if (found < 0) {
                    writeRootElement(QStringLiteral("DUMP"));
                    writeAttribute("No", wholeNumber(dumpNumber, QStringLiteral("DUMP")));
                    // Only the rule that begins a dump supplies TT; later rules of the same dump
                    // leave it alone, here and in the tree.
                    if (!table.isEmpty())
                        writeAttribute("TT", table);
                }
                // The first dump of that number, as a later lookup under this root would find it.
                if (m_root == w.rootName && (found >= 0 || w.rootChildren.back().number == dumpNumber)) {
                    // Number "7" is written as No "7" and its position is kept. Number "07" is
                    // also written as "7", which a lookup of "07" does not match, so nothing is
                    // remembered.
                    w.lastDump = found >= 0 ? found : int(w.rootChildren.size()) - 1;
                    if (w.lastDumpNumber != dumpNumber) // the same for every rule of the dump
                        w.lastDumpNumber = dumpNumber;
                }
                double typeValue = 0;
                // The type is converted after the DUMP exists, as in the tree branch below, so a
                // type that is not numeric leaves the same dump behind either way.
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
            // The existing dumps are scanned once per index; those created later are added by hand
            // below. While this stays false no dump is found, and each rule gets a DUMP of its
            // own.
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
            // The key is read back from the attribute, not taken from dumpNumber, so that the
            // index answers as a fresh scan would. Without a scan there is nothing to keep up to
            // date.
            if (index.searched)
                index.dumps.try_emplace(xml::attribute(dump, QStringLiteral("No")), dump);
        }
        double typeValue = 0;
        const int ruleType = int(vb::CInt(
            numericValue(type, typeValue) ? typeValue : throw QorxError::runtime(err::TypeMismatch)));
        // Keyed by the node itself, so each dump has one field index even when the rules alternate
        // between dumps.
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

// Checks the name before writing anything, since appended text is not taken back. The error is
// worded as createFieldNode words it, with DUMP in place of the node's name.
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
    // The rule waits in the open element and is escaped and appended only when that element is
    // closed, because its start tag is still open for attributes.
    m_written->open.back().content = rule;
    return true;
}

bool XmlBuilder::createFieldNode(pugi::xml_node dump, const QString& fieldName, const QString& mapping,
                                 int type, const QString& txtn)
{
    return createFieldNode(dump, nullptr, fieldName, mapping, type, txtn);
}

// Sets a field's rule, reusing an element of the same name, so the last rule for a field wins.
// With `children` the lookup goes through the index, without it through the dump's own children.
bool XmlBuilder::createFieldNode(pugi::xml_node dump, ChildIndex* children, const QString& fieldName,
                                 const QString& mapping, int type, const QString& txtn)
{
    if (children) {
        // Plain ASCII names, nearly all of them, are looked up and checked without a QString.
        std::string element;
        if (dump && asciiElementName(fieldName, element)) {
            pugi::xml_node field = children->find(element);
            const bool created = !field;
            // An existing element needs no name check. A new one with an invalid name drops
            // through to the slower path, which reports the error.
            if (!created || validAsciiName(element)) {
                if (created) {
                    field = dump.append_child(element.c_str());
                    // Each new field must enter the index, or the next rule for the same name
                    // would append a second element.
                    children->add(element, field);
                }
                putAttribute(field, "TYPE", qint64(type), created);
                putAttribute(field, "TEXT", txtn, created);
                putText(field, mapping);
                // Moves a reused field to the end: rules for A, B and A again leave the order B,
                // A. The text cannot reorder like this, which is why it takes only new fields.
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

} // namespace qorx::mo
