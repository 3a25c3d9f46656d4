#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>

// Text helpers of the conversion-object document: escaping, the operator spacing of main-query
// text, and the quote-aware rewrites of rule text. All positions are 1-based, as in the stored
// formats they mirror.
namespace qorx::xmlgen {

inline constexpr QChar Tab = QLatin1Char('\t');
inline const QString CrLf = QStringLiteral("\r\n");

// "&", then "<", then ">": one level of escaping.
QString escapeText(const QString& text);
// As escapeText, plus the double quote (include lines).
QString escapeWithQuotes(const QString& text);

// The operator characters around which main-query text gets its blanks.
bool isOperatorChar(QChar c);

// Spacing, line and escaping normalisation of a select text before a split condition is merged
// into it; the result is escaped once and ends with a blank. Throws QorxError 124 for a double
// quote without its partner on the first line.
QString normaliseRuleText(const QString& text);

// A table code of 8 characters, ".", a field name: more than 9 characters, a point at 9 and a
// number in characters 6 to 8.
bool isFieldReference(const QString& text);

// Blanks are removed only outside double-quoted literals: a literal is data and keeps its
// spelling. An unterminated literal runs to the end of the text.
QString removeBlanksOutsideQuotes(const QString& text);
// Replaces `find` (without regard to case) outside double-quoted literals; count -1 means all.
QString replaceOutsideQuotes(const QString& text, const QString& find, const QString& with, int count = -1);
// 1-based position of `find` (without regard to case) outside literals, 0 when absent.
qint64 findOutsideQuotes(const QString& text, const QString& find);

bool containsNoCase(const QString& text, const QString& find);
// text.indexOf(find, from, Qt::CaseInsensitive) for an ASCII `find`: over ASCII text, as rules
// and blocks mostly are, letters are compared without the library's general case folding.
qsizetype indexOfNoCase(const QString& text, QLatin1StringView find, qsizetype from = 0);

// Appends the pieces to `out` with one change of its size: a document is written from many short
// pieces, and each append of its own costs more than the characters it copies.
void appendAll(QString& out, std::initializer_list<QStringView> pieces);

// text.toUpper(): names, codes and type letters are ASCII, upper-cased here by hand; any other
// text goes through the library's general case mapping.
QString upperCase(const QString& text);
// The same into `buffer` (its room kept from one call to the next).
void upperCaseInto(QString& buffer, const QString& text);
// text.toUpper() == upper for an ASCII `upper`, without making the upper-cased copy.
bool upperIs(const QString& text, QLatin1StringView upper);
// True for an empty text too: what may stand between a keyword and its parenthesis.
bool onlyBlanksAndTabs(const QString& text);
// Whether the text is empty once its blanks are trimmed, without a trimmed copy.
bool onlyBlanks(QStringView text);

// The error number as the generator's messages write it: a blank before a number of zero or more.
QString errorNumberText(long number);

// True when the text is one well-formed XML element (with optional surrounding blanks), by the
// strict check of a conforming XML reader: a bare "&" or an undeclared entity fails.
bool isValidXml(const QString& text);

} // namespace qorx::xmlgen
