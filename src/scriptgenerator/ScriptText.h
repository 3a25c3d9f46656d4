#pragma once

#include <QString>

#include <pugixml.hpp>

// Small text and XML helpers shared by the generation steps.
namespace qorx::scriptgen {

inline const QString CRLF = QStringLiteral("\r\n");
inline const QString TAB = QStringLiteral("\t");
inline const QString QUOTE = QStringLiteral("\"");
// Source text of run-time errors raised by this library.
inline const QString LibrarySource = QStringLiteral("Qorx20ScriptGenerator");

// n tab characters; "" when n is 0 or less.
QString Tabs(qint32 n);

// text.toUpper(), without the full case tables for text of plain ASCII: names of tables and
// fields, upper-cased for every field of every dump.
QString upperCase(const QString& text);
// The same for text.toLower(): the words of every statement are compared in lower case.
QString lowerCase(const QString& text);
// out += lowerCase(text), written in place.
void appendLowerCase(QString& out, const QString& text);

// Turns "&lt;", "&gt;", "&quot;" and "&amp;" back into characters, in that order.
QString XmlUnescape(QString text);

// The attribute's value with blanks trimmed and unescaped; "" for a missing node or attribute.
QString GetAttribute(const pugi::xml_node& node, const QString& name);

// The text of an element as generated scripts expect it:
// the texts below the element in document order, joined by `separator`, with surrounding white
// space (blanks, tabs, line breaks) removed. "" for a missing node.
QString elementText(const pugi::xml_node& node, const QString& separator = {});

// The first child element of that name (names compare with regard to case); empty when absent.
pugi::xml_node childElement(const pugi::xml_node& node, const QString& name);
QString elementName(const pugi::xml_node& node);

// Every run of line-break characters becomes one " \r\n ", so that a line break is a word of
// its own once the text is split on blanks, whichever breaks the editor wrote.
QString oneBreakPerRun(QString text);
// Drops the empty lines of text that oneBreakPerRun spread out (trimming blanks while it
// collapses them) and puts the blank back on each side of every line break.
QString dropEmptyLines(QString text);

// Puts a line feed in front of the text and a tab after every line feed.
QString indentLines(const QString& text);

// Digits with an optional sign and one decimal point: the numbers a dump keyword may carry.
bool readsAsNumber(const QString& text);
// Digits only: a whole number of 0 or more, which may become part of a variable name.
bool isWholeNumber(const QString& text);

} // namespace qorx::scriptgen
