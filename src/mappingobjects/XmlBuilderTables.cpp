// The table elements: the source and target tables with their fields, and the M-script's tables.

#include "XmlBuilder.h"

#include "Vb.h"
#include "XmlBuilderInternal.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace qorx::mo {

using detail::validAsciiName;

namespace {

// Whether appendKept (XmlBuilderText.cpp) appends the value as it stands.
bool isPlain(QStringView value)
{
    const char16_t* const units = value.utf16();
    for (qsizetype n = 0; n < value.size(); ++n) {
        const char16_t c = units[n];
        // Must stay the same test as in appendKept: whatever passes here is copied with no
        // escaping at all.
        if (c < 0x20 || c >= 0x80 || c == u'"' || c == u'&' || c == u'<' || c == u'>')
            return false;
    }
    return true;
}

// Holds only views, so the name and the characters of the value must outlive it.
struct AttributeText
{
    const char* name;
    size_t nameSize;
    QStringView value;
};

// Takes a string literal and gets its length from the array size, less the closing NUL.
template <size_t N>
AttributeText attributeText(const char (&name)[N], QStringView value)
{
    return {name, N - 1, value};
}

// The attributes of a start tag still open, all at once: the text grows once for the lot. False,
// and nothing written, unless every value is plain (the others are escaped one by one).
bool appendPlainAttributes(std::u16string& out, const AttributeText* attributes, size_t count)
{
    // The first pass measures and tests, the second writes. Nothing is appended before all values
    // have passed, so the caller can start over with writeAttribute.
    size_t size = 0;
    for (size_t n = 0; n < count; ++n) {
        if (!isPlain(attributes[n].value))
            return false;
        // The 4 covers the blank, the equals sign and two quotes: No with value 12 takes 2 + 4 + 2
        // = 8 characters. The sum must be exact, as the second pass writes through a bare pointer.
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

// How many elements a field has (one per index of an array) and the slot of its first.
struct FieldSlots
{
    qint32 count, first;
};

// Reads the count from v[1] and the first slot from v[0]. A count that is "0" or not numeric means
// a single element, while a slot that is not numeric is a type mismatch and ends the table.
FieldSlots fieldSlots(const std::array<QString, 13>& v)
{
    double depth = 0, slot = 0;
    const bool counted = numericValue(v[1], depth) && v[1] != QLatin1String("0");
    const qint32 count = counted ? vb::CLng(depth) : 1;
    const qint32 first = numericValue(v[0], slot) ? vb::CLng(slot) : throw QorxError::runtime(err::TypeMismatch);
    return {count, first};
}

// A single element keeps the plain name; with a count of 3, ITEM becomes ITEM__1, ITEM__2 and
// ITEM__3.
QString fieldElementName(const QString& name, qint32 count, qint32 index)
{
    return count == 1 ? name : name + QStringLiteral("__") + QString::number(index);
}

} // namespace

// Splits each entry into its 13 values for the overload below. The index is not checked, so
// splitFieldItem has to deliver at least 13 parts. Unlike the dumps, the dictionary is left
// filled.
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

// A dry run that decides, before a character is written, whether the whole table can be appended
// as text. It needs a group that is new or last, a table name new in that group, and field names
// that are ASCII and distinct. On success `names` holds the field elements in writing order.
bool XmlBuilder::writtenTableFits(const std::vector<TableField>& fields, const QString& tableName, bool source,
                                  std::vector<std::string>& names) const
{
    const int group = writtenRootChild(source ? QStringLiteral("SRCTAB") : QStringLiteral("TARTAB"));
    // An earlier group is already closed in the text and can take no more tables.
    if (group >= 0 && size_t(group) + 1 != m_written->rootChildren.size())
        return false;
    std::string element;
    if (!asciiElementName(tableName, element) || !validAsciiName(element) ||
        (group >= 0 && m_written->open[1].children.contains(element)))
        return false;
    // Every field element new and plain, up to where the build would stop; their names in order.
    names.reserve(fields.size());
    // An invalid name does not rule out the text: the build would fail at that same field, so only
    // the names before it have to fit. A type mismatch from fieldSlots ends the loop likewise, and
    // createTableNode raises it again when it gets there.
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
    // Pointers are sorted, not the names, because createTableNode uses them up in their original
    // order.
    std::vector<const std::string*> sorted;
    sorted.reserve(names.size());
    for (const std::string& name : names)
        sorted.push_back(&name);
    std::sort(sorted.begin(), sorted.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    // Equal names send the table to the tree, since the text cannot return to an earlier element.
    // This can happen across fields: ITEM with a count of 2 yields ITEM__1, which clashes with a
    // field itself called ITEM__1.
    return std::adjacent_find(sorted.begin(), sorted.end(), [](const std::string* a, const std::string* b) {
               return *a == *b;
           }) == sorted.end();
}

// Reached from createTableNode once the checked names have run out, which is where the dry run met
// an invalid name; its main work there is to set the error.
bool XmlBuilder::writeField(const std::string& element)
{
    if (!validAsciiName(element)) {
        const QString shown = QString::fromLatin1(element);
        setError(err::InvalidCall,
                 QStringLiteral("Invalid element name: ") + shown + QStringLiteral(" in Creating SubNode ") + shown,
                 QStringLiteral("Create Subnode"));
        return false;
    }
    // Parent 2 is the table: the root is at 0 in the open elements and the group at 1.
    writeElement(2, element);
    return true;
}

// Builds a table with one element per field, or per index of an array field, by one loop for both
// text and tree. The choice is made once at the start and holds for the whole table. A failure
// part way returns false and leaves the elements made so far.
bool XmlBuilder::createTableNode(const std::vector<TableField>& fields, const QString& tableName, bool source)
{
    try {
        const QString groupName = source ? QStringLiteral("SRCTAB") : QStringLiteral("TARTAB");
        std::vector<std::string> names; // of the field elements the text is written with
        const bool written = m_written && writtenTableFits(fields, tableName, source, names);
        size_t nextName = 0;
        pugi::xml_node group, table;
        if (written) {
            // The result needs no check: writtenTableFits has made sure that the group is either
            // absent or the last root child.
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
                // Names from the dry run are used without being built or checked again. In the
                // text, the other branch is met only at the name where the dry run stopped.
                if (written && nextName < names.size()) {
                    writeElement(2, names[nextName++]);
                } else {
                    const QString name = fieldElementName(entry.name, span.count, index);
                    if (written ? !(asciiElementName(name, m_utf8) && writeField(m_utf8))
                                : !(field = createSubNode(table, children, name, created)))
                        throw QorxError::runtime(err::ObjectNotSet);
                }
                // Array elements take consecutive slots: first slot 10 and count 3 give 10, 11 and
                // 12. The sum is made in 64 bits so that a large first slot cannot overflow.
                const qint64 slot = qint64(span.first) + index - 1;
                // The slot's digits, as writeAttribute and putAttribute write a whole number.
                char digits[24];
                const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, slot);
                char16_t slotText[24];
                std::copy(digits, end.ptr, slotText);
                // Room for the longest case, F or D: six common attributes, two for digits and
                // three at the end. Another attribute needs a larger array.
                AttributeText attributes[11];
                size_t count = 0;
                attributes[count++] = attributeText("No", QStringView(slotText, end.ptr - digits));
                attributes[count++] = attributeText("DEP", v[1]);
                attributes[count++] = attributeText("MAN", v[2]);
                attributes[count++] = attributeText("TYPE", type);
                attributes[count++] = attributeText("FNo", v[8]);
                attributes[count++] = attributeText("DSCA", v[9]);
                // Only a type of exactly one character selects size attributes; an empty or longer
                // one counts as 0 and gets none.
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
                    // One value that needs escaping, such as "A&B", sends the whole set through
                    // writeAttribute. Nothing has been appended by then, so no attribute appears
                    // twice.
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

// Adds an empty element for the table under MSCRIPT. It is appended as text if MSCRIPT is absent
// or last and the name is valid and new there; other cases, a repeated or invalid name among them,
// are left to the tree.
bool XmlBuilder::createTargetTablesNode(const QString& targetTable)
{
    if (m_written) {
        const int group = writtenRootChild(QStringLiteral("MSCRIPT"));
        std::string element;
        if ((group < 0 || size_t(group) + 1 == m_written->rootChildren.size()) &&
            asciiElementName(targetTable, element) && validAsciiName(element) &&
            (group < 0 || !m_written->open[1].children.contains(element))) {
            writeRootChild(QStringLiteral("MSCRIPT"), QString(), false, false);
            // Closes the table element before it, if there is one, and leaves this one open until
            // the next write.
            writeElement(1, element);
            return true;
        }
    }
    pugi::xml_node group = createNode(QStringLiteral("MSCRIPT"), QString(), false, false);
    pugi::xml_node table = group ? createSubNode(group, targetTable) : pugi::xml_node();
    if (!table) {
        // Whichever of the two steps failed, it is reported as the same error 1924.
        setError(1924, QStringLiteral("Error Setting Target Table Node"),
                 QStringLiteral("Create TargetTableNodes"));
        return false;
    }
    return true;
}

} // namespace qorx::mo
