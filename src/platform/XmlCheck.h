#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace qorx {

// The verdict of a well-formedness check: the root element's name, or the first fault and where
// it sits (lines and columns from 1).
struct XmlCheckResult
{
    bool wellFormed = false;
    QString root;
    QString message;
    qint64 line = 0;
    qint64 column = 0;
};

// Strict XML 1.0 well-formedness, the test a text must pass before it is loaded or stored:
// exactly one root element, nothing but white space, comments and processing instructions
// outside it, every "&" opening one of the five predefined entities, a character reference or an
// entity the document declares. A reference that only an external DTD could resolve fails too:
// its text cannot be known. The DOM (pugixml) is lenient and is no such check.
XmlCheckResult checkXml(const QString& text);
bool isWellFormedXml(const QString& text);

// Cheap answers for the generators' own documents, which are checked one by one on every run:
// true only where the text is surely well-formed (elements, attributes, text and the five
// predefined entities, ASCII names); false where it cannot tell, and then the strict check above
// decides. The second takes single-byte (Latin-1) bytes as they stand.
bool surelyWellFormedXml(QStringView text);
// The same for the text between a start and an end tag of one element.
bool surelyWellFormedXmlContent(QStringView text);
bool surelyWellFormedLatin1Xml(QByteArrayView bytes);
// For a document built around pieces in a frame that is well-formed by itself: true only where
// the piece surely keeps it so, false where the whole text is to be checked. A name of an element
// or attribute; a text between tags as it stands; a value between double quotes as it stands; a
// text between tags once "&", "<" and ">" are written as entities.
bool surelyXmlName(QStringView name);
bool surelyPlainXmlText(QStringView text);
bool surelyPlainXmlValue(QStringView value);
bool surelyPlainOnceEscaped(QStringView text);

// A file's bytes: a byte-order mark or an XML declaration decides the encoding; without either
// they are read in `undeclared`, UTF-8 as XML has it (the generators' documents, single-byte
// text without a declaration, need "ISO-8859-1"). Bytes that are not valid in that encoding, or
// an encoding that is not known, make the document not well-formed, with the place of the first
// such byte: a parser that trusts the declaration would refuse it.
XmlCheckResult checkXmlDocument(const QByteArray& bytes, const char* undeclared = "UTF-8");

// The text of a document read from a file: in the encoding its byte-order mark or its XML
// declaration names, else in `fallback` (an encoding name such as "UTF-8"). False, with `error`
// saying why, when the encoding is not known or the bytes are not valid in it: no character is
// ever replaced by another.
bool decodeXmlDocument(const QByteArray& bytes, const char* fallback, QString& text, QString& error);
// The bytes of a document's text in the encoding its XML declaration names, else (or when that
// encoding cannot hold the text) UTF-8: decodeXmlDocument's bytes again.
QByteArray encodeXmlDocument(const QString& text);

} // namespace qorx
