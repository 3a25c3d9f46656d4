#pragma once

#include "OrderedDictionary.h"
#include "QorxError.h"

#include <QString>

#include <memory>
#include <pugixml.hpp>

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

    XmlBuilder() = default;
    explicit XmlBuilder(Options options) : m_options(options) {}
    virtual ~XmlBuilder() = default;

    // Null until the root name is first set.
    pugi::xml_document* document() const { return m_document.get(); }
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
    bool createFunctionsNode(const QString& functions);
    bool createFieldNode(pugi::xml_node dump, const QString& fieldName, const QString& mapping, int type,
                         const QString& txtn);
    // Field dictionary: key the field name, item 13 values joined by "," (first slot, dept, mand,
    // type, leng, lene, digb, diga, fdno, dsca, adju, cdom, conv).
    bool createTableNode(OrderedDictionary& fields, const QString& tableName, bool source);
    bool createTargetTablesNode(const QString& targetTable);

    void setError(long number, const QString& description, const QString& source = {});
    const ErrorRecord& errors() const { return m_errors; }

protected:
    // Finds or creates a child of the root; none on failure (recorded).
    pugi::xml_node createNode(const QString& name, const QString& text, bool alwaysNew, bool replaceText);
    // Finds or creates a child by name and moves it to the end of its parent; none on failure.
    pugi::xml_node createSubNode(pugi::xml_node parent, const QString& name);
    bool createAttributeForNode(pugi::xml_node element, const QString& name, const QString& value);
    bool createDumpFieldNodes(const QString& dumpNumber, const QString& fieldElement, const QString& rule,
                              const QString& type, const QString& txtn, const QString& table);
    // Element names of tables and fields, by the build's rule on case.
    QString elementName(const QString& name) const;
    pugi::xml_node root() const;
    void requireDocument() const;

    Options m_options;
    std::unique_ptr<pugi::xml_document> m_document;
    QString m_root;
    ErrorRecord m_errors;
};

// Splits a field dictionary item into its 13 values; a description holding commas is kept whole
// by taking the three values after it from the end.
QStringList splitFieldItem(const QString& item);

} // namespace qorx::mo
