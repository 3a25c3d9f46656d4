#include "XmlBuilder.h"

#include "MoXml.h"
#include "Vb.h"

#include <charconv>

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

QString XmlBuilder::xmlText() const
{
    return m_document ? xml::serialise(*m_document) : QString();
}

void XmlBuilder::setMappingObject(const QString& name)
{
    m_root = name;
    if (m_document)
        return;
    try {
        if (!xml::isValidName(name))
            throw QorxError(err::InvalidCall, QStringLiteral("MappingObject"),
                            QStringLiteral("Invalid element name: ") + name);
        auto document = std::make_unique<pugi::xml_document>();
        document->append_child(utf8(name).constData());
        m_document = std::move(document);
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
    if (!m_document)
        throw QorxError::runtime(err::ObjectNotSet);
}

pugi::xml_node XmlBuilder::root() const
{
    return m_document ? m_document->document_element() : pugi::xml_node();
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
    return bool(createNode(QStringLiteral("VAR"), variables, false, true));
}

bool XmlBuilder::createSourceTablesNode(const QString& sourceTables)
{
    return bool(createNode(QStringLiteral("SRCTBL"), sourceTables, false, true));
}

bool XmlBuilder::createFunctionsNode(const QString& functions)
{
    return bool(createNode(QStringLiteral("FUNCTIONS"), functions, false, true));
}

bool XmlBuilder::createMainQueryNode(const QString& mainQuery, const QString& sourceTable,
                                     const QString& txtn)
{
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

bool XmlBuilder::createTableNode(const std::vector<TableField>& fields, const QString& tableName, bool source)
{
    try {
        pugi::xml_node group =
            createNode(source ? QStringLiteral("SRCTAB") : QStringLiteral("TARTAB"), QString(), false, false);
        pugi::xml_node table = group ? createSubNode(group, tableName) : pugi::xml_node();
        if (!group || !table)
            return false;
        ChildIndex children(table);
        for (const TableField& entry : fields) {
            const std::array<QString, 13>& v = entry.values;
            double depth = 0, slot = 0;
            const bool counted = numericValue(v[1], depth) && v[1] != QLatin1String("0");
            const qint32 count = counted ? vb::CLng(depth) : 1;
            const qint32 firstSlot =
                numericValue(v[0], slot) ? vb::CLng(slot) : throw QorxError::runtime(err::TypeMismatch);
            const QString& type = v[3];
            for (qint32 index = 1; index <= count; ++index) {
                const QString name =
                    count == 1 ? entry.name : entry.name + QStringLiteral("__") + QString::number(index);
                bool created = false;
                pugi::xml_node field = createSubNode(table, children, name, created);
                if (!field)
                    throw QorxError::runtime(err::ObjectNotSet);
                putAttribute(field, "No", qint64(firstSlot) + index - 1, created);
                putAttribute(field, "DEP", v[1], created);
                putAttribute(field, "MAN", v[2], created);
                putAttribute(field, "TYPE", type, created);
                putAttribute(field, "FNo", v[8], created);
                putAttribute(field, "DSCA", v[9], created);
                if (type == QLatin1String("B") || type == QLatin1String("I") || type == QLatin1String("L")) {
                    putAttribute(field, "DIGB", v[6], created);
                } else if (type == QLatin1String("F") || type == QLatin1String("D")) {
                    putAttribute(field, "DIGA", v[7], created);
                    putAttribute(field, "DIGB", v[6], created);
                } else if (type == QLatin1String("S") || type == QLatin1String("M") ||
                           type == QLatin1String("E") || type == QLatin1String("P")) {
                    putAttribute(field, "LENG", v[4], created);
                }
                putAttribute(field, "ADJU", v[10], created);
                putAttribute(field, "DOMAIN", v[11], created);
                putAttribute(field, "CASE", v[12], created);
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
