#include "XmlBuilder.h"

#include "MoXml.h"
#include "Vb.h"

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

} // namespace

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
    try {
        for (const OrderedDictionary::Entry& entry : dumps.entries()) {
            const QStringList parts = entry.first.split(kSep);
            auto at = [&](int i) { return i < parts.size() ? parts[i] : QString(); };
            if (!createDumpFieldNodes(at(0), getFieldName(at(1)), entry.second, at(2), at(3), at(4)))
                return false;
        }
        dumps.clear();
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("Create Dump Node"));
        dumps.clear();
        return false;
    }
}

bool XmlBuilder::createDumpFieldNodes(const QString& dumpNumber, const QString& fieldElement,
                                      const QString& rule, const QString& type, const QString& txtn,
                                      const QString& table)
{
    try {
        requireDocument();
        pugi::xml_node dump;
        if (m_root == xml::name(root())) {
            for (pugi::xml_node d = root().child("DUMP"); d; d = d.next_sibling("DUMP"))
                if (xml::attribute(d, QStringLiteral("No")) == dumpNumber) {
                    dump = d;
                    break;
                }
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
        }
        const int ruleType =
            int(vb::CInt(vb::IsNumeric(type) ? vb::Val(type) : throw QorxError::runtime(err::TypeMismatch)));
        return createFieldNode(dump, fieldElement, rule, ruleType, txtn);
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
    const QString element = elementName(fieldName);
    try {
        if (!dump)
            throw QorxError::runtime(err::ObjectNotSet);
        pugi::xml_node field = dump.child(utf8(element).constData());
        const bool created = !field;
        if (created) {
            if (!xml::isValidName(element))
                throw QorxError(err::InvalidCall, QString(),
                                QStringLiteral("Invalid element name: ") + element);
            field = dump.append_child(utf8(element).constData());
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
    try {
        pugi::xml_node group =
            createNode(source ? QStringLiteral("SRCTAB") : QStringLiteral("TARTAB"), QString(), false, false);
        pugi::xml_node table = group ? createSubNode(group, tableName) : pugi::xml_node();
        if (!group || !table)
            return false;
        for (const OrderedDictionary::Entry& entry : fields.entries()) {
            const QStringList v = splitFieldItem(entry.second);
            const bool counted = vb::IsNumeric(v[1]) && v[1] != QLatin1String("0");
            const qint32 count = counted ? vb::CLng(vb::Val(v[1])) : 1;
            const qint32 firstSlot =
                vb::IsNumeric(v[0]) ? vb::CLng(vb::Val(v[0])) : throw QorxError::runtime(err::TypeMismatch);
            for (qint32 index = 1; index <= count; ++index) {
                const QString name =
                    count == 1 ? entry.first : entry.first + QStringLiteral("__") + QString::number(index);
                pugi::xml_node field = createSubNode(table, name);
                if (!field)
                    throw QorxError::runtime(err::ObjectNotSet);
                createAttributeForNode(field, QStringLiteral("No"),
                                       QString::number(qint64(firstSlot) + index - 1));
                createAttributeForNode(field, QStringLiteral("DEP"), v[1]);
                createAttributeForNode(field, QStringLiteral("MAN"), v[2]);
                createAttributeForNode(field, QStringLiteral("TYPE"), v[3]);
                createAttributeForNode(field, QStringLiteral("FNo"), v[8]);
                createAttributeForNode(field, QStringLiteral("DSCA"), v[9]);
                const QString type = v[3];
                if (type == QLatin1String("B") || type == QLatin1String("I") || type == QLatin1String("L")) {
                    createAttributeForNode(field, QStringLiteral("DIGB"), v[6]);
                } else if (type == QLatin1String("F") || type == QLatin1String("D")) {
                    createAttributeForNode(field, QStringLiteral("DIGA"), v[7]);
                    createAttributeForNode(field, QStringLiteral("DIGB"), v[6]);
                } else if (type == QLatin1String("S") || type == QLatin1String("M") ||
                           type == QLatin1String("E") || type == QLatin1String("P")) {
                    createAttributeForNode(field, QStringLiteral("LENG"), v[4]);
                }
                createAttributeForNode(field, QStringLiteral("ADJU"), v[10]);
                createAttributeForNode(field, QStringLiteral("DOMAIN"), v[11]);
                createAttributeForNode(field, QStringLiteral("CASE"), v[12]);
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
