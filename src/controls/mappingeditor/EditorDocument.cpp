/*
 * Holds one mapping-object XML tree in memory and offers small steps to parse, search, change and
 * serialise it. Lookups build an absolute path from the target table and run it through getNode,
 * while additions hang new elements under root(). The two only meet when the target table equals
 * the root element's name, so setTargetTable belongs with every load. Returned nodes are pugixml
 * handles into the shared tree: writing through one changes the document, and a new load
 * invalidates them. Failed selections leave their trace in the first-error record and otherwise
 * look like missing elements.
 */
#include "EditorDocument.h"

#include "MoXml.h"
#include "QorxError.h"
#include "Vb.h"

namespace qorx::mapeditor {

namespace {

const QString InvalidXml = QStringLiteral("The Loaded XML was not a Valid XML. Please refresh");
const QString GetNodeError = QStringLiteral("Error Getting Node (GetNode)");

// pugixml takes char pointers. The array returned here is mostly a temporary, so its constData()
// may be used only within the same full expression.
QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

QorxError objectNotSet(const QString& source)
{
    return QorxError::runtime(err::ObjectNotSet, source);
}

} // namespace

EditorDocument::EditorDocument() = default;

bool EditorDocument::load(const QString& xmlText)
{
    m_document.reset();
    QString reason;
    if (!mo::xml::parse(m_document, xmlText, &reason)) {
        // Drops whatever a failed parse may have left in the tree, so isEmpty() holds after a
        // false return.
        m_document.reset();
        recordError(1, InvalidXml, 1, InvalidXml);
        return false;
    }
    return true;
}

QString EditorDocument::serialise() const
{
    return mo::xml::serialise(m_document);
}

QString EditorDocument::serialiseWithout(const QStringList& sourceTables,
                                         const std::function<bool(const pugi::xml_node&)>& leaveOutDump) const
{
    pugi::xml_document copy;
    // An xml_document has no copy constructor; reset with a source makes a deep copy. Removals
    // below therefore never touch the document being edited.
    copy.reset(m_document);
    pugi::xml_node first = copy.first_child();
    // Only direct children of the first node are candidates. If that node is no element, the copy
    // is written out whole.
    if (first.type() == pugi::node_element) {
        for (pugi::xml_node child = first.first_child(); child;) {
            // The sibling is fetched first because remove_child destroys the node and its links.
            const pugi::xml_node next = child.next_sibling();
            const QString name = QString::fromUtf8(child.name());
            // ST is compared exactly, including case and blanks, and the callback is asked about
            // DUMP elements only.
            if ((name == QLatin1String("QUERY") &&
                 sourceTables.contains(getNodeAttribute(child, QStringLiteral("ST")))) ||
                (name == QLatin1String("DUMP") && leaveOutDump(child)))
                first.remove_child(child);
            child = next;
        }
    }
    return mo::xml::serialise(copy);
}

void EditorDocument::setTargetTable(const QString& name)
{
    // The cut comes first because leftJustified does not shorten by default: "ABCDEFGHIJ" becomes
    // "ABCDEFGH", and "ABC" gets five blanks.
    m_target = name.left(8).leftJustified(8, QLatin1Char(' '));
}

pugi::xml_node EditorDocument::root() const
{
    // An empty document, or one whose first node is no element, gives a null node. addChildElement
    // passes that null on instead of failing.
    const pugi::xml_node first = m_document.first_child();
    return first.type() == pugi::node_element ? first : pugi::xml_node();
}

// --- access -------------------------------------------------------------------------------------

pugi::xml_node EditorDocument::getNode(const QString& path, const QString& attributeName,
                                       const QString& attributeValue)
{
    try {
        // A blank inside a step (a padded target table) makes no name: the selection fails.
        if (path.contains(QLatin1Char(' ')) || path.contains(QLatin1Char('\t')))
            throw pugi::xpath_exception(pugi::xpath_parse_result());
        QString expression = path;
        pugi::xpath_variable_set variables;
        if (!attributeName.isEmpty()) {
            // Only the attribute's name enters the expression, as in /ABCDEFGH/QUERY[@ST=$value],
            // so it must be a plain XPath name. Without a name no condition is added.
            expression += QStringLiteral("[@") + attributeName + QStringLiteral("=$value]");
            // The variable must be declared before the query is compiled, since pugixml rejects an
            // expression that uses an unknown one. The set also has to outlive the evaluation.
            variables.add("value", pugi::xpath_type_string);
            variables.set("value", utf8(attributeValue).constData());
        }
        const pugi::xpath_query query(utf8(expression).constData(), &variables);
        if (!query.result())
            throw pugi::xpath_exception(query.result());
        // Several matches give the first in document order. No match gives a null node and records
        // nothing; only a path that cannot be evaluated counts as an error.
        return query.evaluate_node(m_document).node();
    } catch (const pugi::xpath_exception&) {
        // A zero first number makes recordError take the second pair, 2001 and its text.
        recordError(0, {}, 2001, GetNodeError);
        return {};
    }
}

QString EditorDocument::getNodeText(const QString& path, const QString& attributeName, const QString& attributeValue)
{
    const pugi::xml_node node = getNode(path, attributeName, attributeValue);
    // A missing element and one without text both read as empty here; use getNode where the
    // difference matters.
    return node ? text(node) : QString();
}

QString EditorDocument::getNodeAttribute(const pugi::xml_node& element, const QString& name)
{
    return element ? mo::xml::attribute(element, name) : QString();
}

bool EditorDocument::setNodeAttribute(pugi::xml_node element, const QString& name, const QString& value)
{
    if (!element)
        return false;
    // An existing attribute is overwritten and only a missing one appended, so repeated calls do
    // not pile up duplicates.
    pugi::xml_attribute a = element.attribute(utf8(name).constData());
    if (!a)
        a = element.append_attribute(utf8(name).constData());
    a.set_value(utf8(value).constData());
    return true;
}

pugi::xml_node EditorDocument::addChildElement(pugi::xml_node parent, const QString& name,
                                               const QString& attributeName, const QString& attributeValue)
{
    // The parent is tested before the name, so a bad name under a null parent returns null rather
    // than throwing.
    if (!parent)
        return {};
    if (!mo::xml::isValidName(name))
        throw QorxError(err::InvalidCall, QStringLiteral("AddChildElement"),
                        QStringLiteral("This name may not be used for an element: '%1'").arg(name));
    // Nothing looks for an existing child of that name. Callers that want a single element have to
    // search first, as setVariablesText does.
    pugi::xml_node child = parent.append_child(utf8(name).constData());
    if (!attributeName.isEmpty())
        setNodeAttribute(child, attributeName, attributeValue);
    return child;
}

QString EditorDocument::text(const pugi::xml_node& element)
{
    return mo::xml::text(element);
}

void EditorDocument::setText(pugi::xml_node element, const QString& text)
{
    // Unlike setNodeAttribute, which answers a null element with false, this throws, so a text
    // cannot get lost unnoticed.
    if (!element)
        throw objectNotSet(QStringLiteral("SetText"));
    mo::xml::setText(element, text);
}

QString EditorDocument::unescapeText(const QString& text)
{
    QString s = text;
    s = vb::Replace(s, QStringLiteral("&lt;"), QStringLiteral("<"), 1, -1, vb::Compare::Text);
    s = vb::Replace(s, QStringLiteral("&gt;"), QStringLiteral(">"), 1, -1, vb::Compare::Text);
    // Replaced after &lt; and &gt;, so an escaped "&amp;lt;" comes out as "&lt;" and not as "<".
    s = vb::Replace(s, QStringLiteral("&amp;"), QStringLiteral("&"), 1, -1, vb::Compare::Text);
    s = vb::Replace(s, QStringLiteral("&quot;"), QStringLiteral("\""), 1, -1, vb::Compare::Text);
    // Stored texts keep their CR LF pairs; only a line feed standing alone becomes a pair, so that
    // a text read, shown and stored again does not gain a carriage return on every round.
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The look back is into the input, not the output: "a\nb\r\nc" becomes "a\r\nb\r\nc".
        // Testing i == 0 first keeps a leading line feed from reading before the start.
        if (s.at(i) == QLatin1Char('\n') && (i == 0 || s.at(i - 1) != QLatin1Char('\r')))
            out += QLatin1Char('\r');
        out += s.at(i);
    }
    return out;
}

QString EditorDocument::getElementName(const QString& fieldName)
{
    if (!fieldName.contains(QLatin1Char('(')))
        return fieldName;
    QString s = fieldName;
    // Parentheses are not allowed in XML element names, hence the substitute spelling for indexed
    // fields.
    s.replace(QLatin1Char('('), QStringLiteral("__"));
    s.remove(QLatin1Char(')'));
    return s;
}

QString EditorDocument::getDomainTypeName(const pugi::xml_node& field, QString& length)
{
    const QString type = getNodeAttribute(field, QStringLiteral("TYPE"));
    const QString digb = getNodeAttribute(field, QStringLiteral("DIGB"));
    const QString diga = getNodeAttribute(field, QStringLiteral("DIGA"));
    const QString leng = getNodeAttribute(field, QStringLiteral("LENG"));
    struct Type
    {
        const char* code;
        const char* name;
        // Tells which attribute, or which fixed value, supplies the length for the type.
        enum { Digits, DigitsAndDecimals, Length, Date, Utc, Text } length;
    };
    static const Type types[] = {
        {"B", "Byte", Type::Digits},        {"I", "Integer", Type::Digits},
        {"L", "Long", Type::Digits},        {"F", "Float", Type::DigitsAndDecimals},
        {"D", "Double", Type::DigitsAndDecimals}, {"S", "String", Type::Length},
        {"M", "Multi-Byte String", Type::Length}, {"E", "Enumerated", Type::Length},
        {"P", "Set", Type::Length},         {"T", "Date", Type::Date},
        {"K", "UTC", Type::Utc},            {"U", "Text", Type::Text},
    };
    // Codes match by exact case. For an unknown code the loop runs out, the name returned is empty
    // and the caller's length stays as it was.
    for (const Type& t : types) {
        if (type != QLatin1String(t.code))
            continue;
        switch (t.length) {
        case Type::Digits:
            length = digb;
            break;
        case Type::DigitsAndDecimals:
            // DIGB "8" and DIGA "2" give "8,2".
            length = digb + QLatin1Char(',') + diga;
            break;
        case Type::Length:
            length = leng;
            break;
        case Type::Date:
            length = QStringLiteral("10");
            break;
        case Type::Utc:
            length = QStringLiteral("15");
            break;
        case Type::Text:
            // Cleared so that a length left from an earlier field is not shown for this one.
            length.clear();
            break;
        }
        return QString::fromLatin1(t.name);
    }
    return {};
}

QString EditorDocument::getPrecText()
{
    return getNodeText(path(QStringLiteral("PREC")));
}

QString EditorDocument::getSourceTablesText()
{
    return getNodeText(path(QStringLiteral("SRCTBL")));
}

QString EditorDocument::getVariablesText()
{
    return getNodeText(path(QStringLiteral("VAR")));
}

QString EditorDocument::getFunctionsText()
{
    return getNodeText(path(QStringLiteral("FUNCTIONS")));
}

bool EditorDocument::setVariablesText(const QString& value)
{
    // The element is created on first use. With an empty document both the search and the creation
    // give null, and setText then throws to the caller.
    pugi::xml_node node = getNode(path(QStringLiteral("VAR")));
    if (!node)
        node = addChildElement(root(), QStringLiteral("VAR"));
    setText(node, value);
    return true;
}

bool EditorDocument::setFunctionsText(const QString& value)
{
    pugi::xml_node node = getNode(path(QStringLiteral("FUNCTIONS")));
    if (!node)
        node = addChildElement(root(), QStringLiteral("FUNCTIONS"));
    setText(node, value);
    return true;
}

QString EditorDocument::getQueryText(const QString& sourceTable)
{
    return getNodeText(path(QStringLiteral("QUERY")), QStringLiteral("ST"), sourceTable);
}

bool EditorDocument::setQueryText(const QString& sourceTable, const QString& value)
{
    // An empty text is refused before the search, so it neither creates a QUERY nor clears a
    // stored one.
    if (value.isEmpty())
        return false;
    try {
        pugi::xml_node node = getNode(path(QStringLiteral("QUERY")), QStringLiteral("ST"), sourceTable);
        if (!node)
            node = addChildElement(root(), QStringLiteral("QUERY"), QStringLiteral("ST"), sourceTable);
        setText(node, value);
        return true;
    } catch (const QorxError& e) {
        // Errors from adding or writing end here as a recorded error and false, whereas
        // setVariablesText and setFunctionsText let them through.
        recordError(e.number(), e.description() + QStringLiteral(" in Saving Query"), 0, {});
        return false;
    }
}

// --- dumps --------------------------------------------------------------------------------------

pugi::xml_node EditorDocument::getDumpNode(qint16 dump)
{
    // No is compared as text with the plain decimal form: dump 5 finds No="5" but not No="05".
    return getNode(path(QStringLiteral("DUMP")), QStringLiteral("No"), QString::number(dump));
}

QString EditorDocument::getDumpFieldText(qint16 dump, const QString& elementName)
{
    const pugi::xml_node node = getDumpNode(dump);
    if (node)
        return text(node.child(utf8(elementName.toUpper()).constData()));
    // Reading has a side effect: a positive dump number without an element gets an empty DUMP, so
    // later reads and writes find one.
    if (dump > 0)
        addChildElement(root(), QStringLiteral("DUMP"), QStringLiteral("No"), QString::number(dump));
    return {};
}

pugi::xml_node EditorDocument::createDumpNode(qint16 dump, const QString& comment)
{
    // Adds without searching; callers check getDumpNode first, or a second DUMP with the same
    // number arises.
    pugi::xml_node node = addChildElement(root(), QStringLiteral("DUMP"), QStringLiteral("No"), QString::number(dump));
    if (!node)
        throw objectNotSet(QStringLiteral("CreateDumpNode"));
    setNodeAttribute(node, QStringLiteral("TXT"), comment);
    return node;
}

QString EditorDocument::getDumpTargetTable(qint16 dump)
{
    const pugi::xml_node node = getDumpNode(dump);
    QString table;
    if (node) {
        table = getNodeAttribute(node, QStringLiteral("TT"));
        // A dump without a target table gets the document's own written into TT, so this read can
        // change the document. A missing dump yields the same name but writes nothing.
        if (table.isEmpty())
            setNodeAttribute(node, QStringLiteral("TT"), m_target);
    }
    return table.isEmpty() ? m_target : table;
}

pugi::xml_node EditorDocument::getTargetTableNode(qint16 dump, const QString& shownDump)
{
    // Without M-scripts all dumps share one target table, so both arguments are ignored.
    if (!m_mscript)
        return getNode(path(QStringLiteral("TARTAB/")) + m_target.toUpper());
    qint16 number = dump;
    // Text such as "05" gives 5. Text that is no number gives 0, which leads to the document's own
    // target table below.
    if (number == 0)
        number = shownDump.isEmpty() ? dumpNumbers.value(0) : qint16(shownDump.toInt());
    const QString table = number != 0 ? getDumpTargetTable(number) : m_target;
    if (table.isEmpty())
        return {};
    return getNode(path(QStringLiteral("TARTAB/")) + table.toUpper());
}

bool EditorDocument::checkMscripts()
{
    // Only reports whether the element is there; the flag behind mscript() is not changed.
    return bool(getNode(path(QStringLiteral("MSCRIPT"))));
}

// The type picks the element that receives the number: "P" the pre-condition, "M" the query of
// table key1, "D" the field key2 in dump key1. Elements that do not exist are skipped, except a
// dump's field, which is added. With "D", "5", "AMNT(2)" and 120, the element AMNT__2 in dump 5
// gets TEXT="120".
void EditorDocument::setTextNumber(const QString& type, qint32 number, const QString& key1, const QString& key2)
{
    const QString value = QString::number(number);
    if (type == QLatin1String("P"))
        setNodeAttribute(getNode(path(QStringLiteral("PREC"))), QStringLiteral("TEXT"), value);
    if (type == QLatin1String("M") && !vb::Trim(key1).isEmpty())
        setNodeAttribute(getNode(path(QStringLiteral("QUERY")), QStringLiteral("ST"), key1), QStringLiteral("TEXT"),
                         value);
    if (type == QLatin1String("D") && vb::IsNumeric(key1)) {
        const qint16 dump = vb::CInt(vb::Trim(key1).toDouble());
        pugi::xml_node node = getDumpNode(dump);
        if (!node)
            return;
        const QString element = getElementName(key2).toUpper();
        pugi::xml_node field = node.child(utf8(element).constData());
        if (!field)
            field = addChildElement(node, element);
        setNodeAttribute(field, QStringLiteral("TEXT"), value);
    }
}

void EditorDocument::recordError(long number, const QString& text, qint16 ownNumber, const QString& ownText)
{
    // The number doubles as the "already recorded" mark, so later errors are dropped and the first
    // cause survives.
    if (m_firstError.number != 0)
        return;
    if (number != 0)
        m_firstError = {qint16(number), text};
    else
        m_firstError = {ownNumber, ownText};
}

} // namespace qorx::mapeditor
