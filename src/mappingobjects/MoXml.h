#pragma once

#include <QString>

#include <pugixml.hpp>

// The mapping-object XML as text: how it is written and read so that a read, save and read again
// gives the same document. Texts keep CR LF pairs and leading blanks: the writer protects every
// CR as a character reference, which a parser does not fold into LF, and the reader keeps an
// element text that consists of blanks only.
namespace qorx::mo::xml {

// The document without declaration or indentation, CRs written as "&#13;".
QString serialise(const pugi::xml_document& document);

// Parses a whole document; false (with a reason) unless it is well-formed with one root element.
// `where`, when given, gets the 1-based line and column the parser stopped at ("line 3, column 7").
bool parse(pugi::xml_document& document, const QString& text, QString* reason = nullptr,
           QString* where = nullptr);

// The text of an element: its character data, directly under it, joined.
QString text(const pugi::xml_node& element);
// Replaces the children of an element by one text (none for an empty text).
void setText(pugi::xml_node element, const QString& text);

QString name(const pugi::xml_node& node);
QString attribute(const pugi::xml_node& element, const QString& name, bool* present = nullptr);

// True for a valid XML element or attribute name.
bool isValidName(const QString& name);

// The child element of the document's root when the root carries `rootName`; none otherwise.
pugi::xml_node rootChild(const pugi::xml_document& document, const QString& rootName, const QString& name);

} // namespace qorx::mo::xml
