#pragma once

#include "OrderedDictionary.h"
#include "QorxError.h"

#include <QString>

#include <array>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qorx::mo {

// Builds the mapping-object XML one kind of element per operation, as the reader asks for it.
// No operation throws: each records its failure in the error record and answers False, an empty
// text or no element. Table and field element names are written in capitals unless the build
// keeps names as they are (legacy tables and files carry names of any case).
class XmlBuilder
{
public:
    struct Options
    {
        bool upperCaseNames = true;
    };

    // One rule of the dump dictionary, its key already taken apart.
    struct DumpRule
    {
        QString number, field, rule, type, txtn, table;
    };
    // One entry of the field dictionary: the field name and its 13 values in item order.
    struct TableField
    {
        QString name;
        std::array<QString, 13> values;
    };

    XmlBuilder() = default;
    explicit XmlBuilder(Options options) : m_options(options) {}
    virtual ~XmlBuilder();

    // Null until the root name is first set.
    pugi::xml_document* document() const;
    // The document as text; empty while there is none.
    QString xmlText() const;

    QString mappingObject() const { return m_root; }
    // The first call creates the document with a root of that name; later calls change only the
    // name that finds search under.
    void setMappingObject(const QString& name);

    bool createPreCondition(const QString& preCondition, const QString& txtn);
    bool createVariablesNode(const QString& variables);
    bool createSourceTablesNode(const QString& sourceTables);
    bool createMainQueryNode(const QString& mainQuery, const QString& sourceTable, const QString& txtn);
    QString getFieldName(const QString& input);
    // Dump dictionary: key "dnum~^~fdnm~^~type~^~txtn~^~table", item the rule. Emptied on success.
    bool createDumpNodes(OrderedDictionary& dumps);
    // The same from rules read apart: no key is joined only to be split again.
    bool createDumpNodes(const std::vector<DumpRule>& rules);
    bool createFunctionsNode(const QString& functions);
    bool createFieldNode(pugi::xml_node dump, const QString& fieldName, const QString& mapping, int type,
                         const QString& txtn);
    // Field dictionary: key the field name, item 13 values joined by "," (first slot, dept, mand,
    // type, leng, lene, digb, diga, fdno, dsca, adju, cdom, conv).
    bool createTableNode(OrderedDictionary& fields, const QString& tableName, bool source);
    // The same from fields read apart: no item is joined only to be split again.
    bool createTableNode(const std::vector<TableField>& fields, const QString& tableName, bool source);
    bool createTargetTablesNode(const QString& targetTable);

    void setError(long number, const QString& description, const QString& source = {});
    const ErrorRecord& errors() const { return m_errors; }

protected:
    // The element children of one parent by name (the first of each name, as pugi's child() finds
    // it), so that a table of many fields or a dump of many rules is not searched from its start
    // for every element added to it.
    class ChildIndex
    {
    public:
        explicit ChildIndex(pugi::xml_node parent);
        pugi::xml_node find(const std::string& name) const;
        void add(const std::string& name, pugi::xml_node node) { m_nodes.try_emplace(name, node); }

    private:
        std::unordered_map<std::string, pugi::xml_node> m_nodes;
    };

    // Finds or creates a child of the root; none on failure (recorded).
    pugi::xml_node createNode(const QString& name, const QString& text, bool alwaysNew, bool replaceText);
    // Finds or creates a child by name and moves it to the end of its parent; none on failure.
    pugi::xml_node createSubNode(pugi::xml_node parent, const QString& name);
    // The same, finding the child through the parent's index; `created` tells a new element.
    pugi::xml_node createSubNode(pugi::xml_node parent, ChildIndex& children, const QString& name,
                                 bool& created);
    // Sets an attribute; on an element just created it is appended without a search.
    void putAttribute(pugi::xml_node element, const char* name, QStringView value, bool created);
    // A whole number written in decimal, as QString::number writes it.
    void putAttribute(pugi::xml_node element, const char* name, qint64 value, bool created);
    // UTF-8 of `size` bytes without a NUL.
    void putAttribute(pugi::xml_node element, const char* name, const char* value, size_t size, bool created);
    // xml::setText through the kept UTF-8 buffer.
    void putText(pugi::xml_node element, const QString& text);
    bool createAttributeForNode(pugi::xml_node element, const QString& name, const QString& value);
    // The DUMP elements by their number and the field elements of each, for one dump dictionary.
    struct DumpIndex
    {
        bool searched = false; // the root carries the object's name, so dumps are looked up
        std::unordered_map<QString, pugi::xml_node> dumps;
        std::unordered_map<pugi::xml_node_struct*, ChildIndex> fields;
    };
    bool createDumpFieldNodes(const QString& dumpNumber, const QString& fieldElement, const QString& rule,
                              const QString& type, const QString& txtn, const QString& table,
                              DumpIndex& index);
    bool createFieldNode(pugi::xml_node dump, ChildIndex* children, const QString& fieldName,
                         const QString& mapping, int type, const QString& txtn);
    // The UTF-8 element name of a table or field name; false (and `out` untouched) unless the
    // name is plain ASCII without NUL, the only case where this short way gives the same name.
    bool asciiElementName(QStringView name, std::string& out) const;
    // The UTF-8 name as a C string carries it (up to a NUL), for names that are not plain ASCII.
    std::string elementNameUtf8(const QString& name) const;
    // Element names of tables and fields, by the build's rule on case.
    QString elementName(const QString& name) const;
    pugi::xml_node root() const;
    void requireDocument() const;

    Options m_options;
    // UTF-8 of the name or value being written, kept to spare an allocation per value.
    std::string m_utf8;
    // The tree, once an operation needed one (see Written).
    mutable std::unique_ptr<pugi::xml_document> m_document;
    QString m_root;
    ErrorRecord m_errors;

private:
    // A read adds every element after the ones before it: while each operation only appends, the
    // document is kept as the text the tree would be written as, and no tree is built only to be
    // written out. The first operation that would find or change an element no longer open at
    // the end (a name given twice, a second dump of an earlier number ...) first turns the text
    // into the tree, which serves from then on; so does every operation this text cannot answer.
    // Names of an element's children. They mostly come in ascending order (rules and fields are
    // read sorted): while they do, a new name is told from the last one alone, and no set is
    // built for names that are never looked up.
    class ChildNames
    {
    public:
        bool contains(const std::string& name) const;
        void insert(const std::string& name);

    private:
        std::vector<std::string> m_names; // as added
        bool m_ascending = true;          // each greater than the one before
        mutable std::unordered_set<std::string> m_set; // all of them, once the order broke
        mutable bool m_setBuilt = false;
    };
    struct Written
    {
        struct Attribute
        {
            const char* name;
            qsizetype from, to; // its value's place in the text
        };
        struct Element
        {
            qsizetype nameFrom = 0, nameSize = 0; // its name in its start tag
            // Its start tag is closed: it holds text or children. Until then the text ends with
            // its start tag, attributes can still be added and its own text waits in `content`.
            bool started = false;
            QString content;
            // The names of its children, kept for the root's last child: later rules of a dump and
            // later tables of a group are added to it, and a name met again is found.
            ChildNames children;
        };
        struct RootChild
        {
            QString name;
            QString number; // the No of a DUMP
        };
        QString rootName;
        std::u16string text;
        std::vector<Element> open; // the root, its last child, that one's last child ...
        std::vector<RootChild> rootChildren;
        // The attributes of the last element written with `mayExist`, while its start tag is open.
        std::vector<Attribute> attributes;
        // The dump the rule before found or made, and its number as the rule gave it.
        int lastDump = -1;
        QString lastDumpNumber;
    };
    mutable std::unique_ptr<Written> m_written;

    // Builds the tree from the text written so far.
    void materialize() const;
    QString writtenText() const;
    // The index of the root child a find by that name gives, or -1.
    int writtenRootChild(const QString& name, const QString& number = QString(), bool dump = false) const;
    // The root child as createNode gives it, when that is the last one; false (nothing done) when
    // the text cannot give it.
    bool writeRootChild(const QString& name, const QString& text, bool alwaysNew, bool replaceText);
    void writeRootElement(const QString& name);
    void writeElement(size_t parent, const std::string& asciiName);
    void openWritten(size_t parent);
    void writeAttribute(const char* name, qint64 value);
    void startWritten(Written::Element& element);
    void closeWritten();
    // An attribute of the last element, its start tag still open. Unless `mayExist`, the caller
    // knows the element has no attribute of that name yet, and none is looked up later.
    void writeAttribute(const char* name, QStringView value, bool mayExist = false);
    bool writtenTableFits(const std::vector<TableField>& fields, const QString& tableName, bool source,
                          std::vector<std::string>& names) const;
    bool writeDumpField(const std::string& element, const QString& rule, int type, const QString& txtn);
    bool writeField(const std::string& element);
};

// vb::IsNumeric and vb::Val of a text at once: false when it is not numeric. A text of up to nine
// decimal digits alone, as whole numbers read from the repository are, needs no conversion.
bool numericValue(const QString& text, double& value);

// Splits a field dictionary item into its 13 values; a description holding commas is kept whole
// by taking the three values after it from the end.
QStringList splitFieldItem(const QString& item);

} // namespace qorx::mo
