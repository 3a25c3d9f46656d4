#pragma once

#include "RuleLexer.h"

#include <QString>
#include <QStringView>

#include <cstring>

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
// into it; the result is escaped once and ends with a blank. Literals (double-quoted strings and
// apostrophe pairs on a line) are copied as they stand. Throws QorxError 124 for a double-quoted
// literal left open on the first line.
QString normaliseRuleText(const QString& text);

// A table code of 8 characters, ".", a field name: more than 9 characters, a point at 9 and a
// number in characters 6 to 8.
bool isFieldReference(const QString& text);

// Blanks are removed only outside literals: a literal is data and keeps its spelling. TABs stay.
QString removeBlanksOutsideLiterals(const QString& text, const lex::Syntax& syntax = lex::TargetRuleSyntax);
// Replaces `find` (without regard to case) where it begins outside a literal; count -1 means all.
QString replaceOutsideLiterals(const QString& text, const QString& find, const QString& with, int count = -1,
                               const lex::Syntax& syntax = lex::TargetRuleSyntax);
// 1-based position of the first `find` (without regard to case) that begins outside a literal, 0
// when there is none.
qint64 findOutsideLiterals(const QString& text, const QString& find,
                           const lex::Syntax& syntax = lex::TargetRuleSyntax);
// The same from the 1-based position `from` on.
qint64 findOutsideLiterals(const QString& text, const QString& find, qint64 from, const lex::Syntax& syntax);
// 0-based position of the comment sign that starts the first comment, -1 when there is none: a
// comment sign inside a literal is text.
qsizetype commentStart(const QString& text, const lex::Syntax& syntax = lex::TargetRuleSyntax);

bool containsNoCase(const QString& text, const QString& find);
// text.indexOf(find, from, Qt::CaseInsensitive) for an ASCII `find`: over ASCII text, as rules
// and blocks mostly are, letters are compared without the library's general case folding.
qsizetype indexOfNoCase(const QString& text, QLatin1StringView find, qsizetype from = 0);

namespace detail {
// grownBy when `out` is shared or short of room: it is given room of its own, at least doubled.
char16_t* grownByMoving(QString& out, qsizetype added);
// Room for `added` more characters at the end of `out` (its size grown by them, its room at least
// doubled when short), and where they go. A document is appended to hundreds of times, mostly
// within the room it has: then its size is moved on in place, with the terminating null QString
// keeps after its characters (its room always holds one more), rather than through the checks of
// an out-of-line QString::resize.
inline char16_t* grownBy(QString& out, qsizetype added)
{
    QString::DataPointer& d = out.data_ptr();
    if (d.needsDetach() || d.freeSpaceAtEnd() < added)
        return grownByMoving(out, added);
    char16_t* to = d.data() + d.size;
    d.size += added;
    to[added] = u'\0';
    return to;
}

inline qsizetype pieceSize(QStringView piece)
{
    return piece.size();
}
template <size_t N> constexpr qsizetype pieceSize(const char16_t (&)[N])
{
    return qsizetype(N - 1);
}

inline void copyPiece(char16_t*& to, QStringView piece)
{
    const qsizetype n = piece.size();
    const char16_t* from = piece.utf16();
    // Most pieces are a few characters: a short one is copied as its two ends, each of a fixed
    // size that the compiler moves in one step, overlapping in the middle; neither a library
    // call nor a step per character.
    if (n > 16) {
        std::memcpy(to, from, size_t(n) * sizeof(char16_t));
    } else if (n >= 8) {
        std::memcpy(to, from, 8 * sizeof(char16_t));
        std::memcpy(to + n - 8, from + n - 8, 8 * sizeof(char16_t));
    } else if (n >= 4) {
        std::memcpy(to, from, 4 * sizeof(char16_t));
        std::memcpy(to + n - 4, from + n - 4, 4 * sizeof(char16_t));
    } else if (n >= 2) {
        std::memcpy(to, from, 2 * sizeof(char16_t));
        std::memcpy(to + n - 2, from + n - 2, 2 * sizeof(char16_t));
    } else if (n == 1) {
        *to = *from;
    }
    to += n;
}
// A literal piece: its length is known where it is written, and so is the copy's.
template <size_t N> inline void copyPiece(char16_t*& to, const char16_t (&piece)[N])
{
    std::memcpy(to, piece, (N - 1) * sizeof(char16_t));
    to += N - 1;
}
} // namespace detail

// Appends the pieces (texts, views and u"" literals) to `out` with one change of its size: a
// document is written from many short pieces, and each append of its own costs more than the
// characters it copies.
template <typename... Pieces> void appendAll(QString& out, const Pieces&... pieces)
{
    char16_t* to = detail::grownBy(out, (detail::pieceSize(pieces) + ...));
    (detail::copyPiece(to, pieces), ...);
}

// text.toUpper(): names, codes and type letters are ASCII, upper-cased here by hand; any other
// text goes through the library's general case mapping.
QString upperCase(const QString& text);
// The same into `buffer` (its room kept from one call to the next).
void upperCaseInto(QString& buffer, const QString& text);
// text.toUpper() == upper for an ASCII `upper`, without making the upper-cased copy.
bool upperIs(const QString& text, QLatin1StringView upper);
// upperIs(flag, letter) for an upper-case ASCII letter: a flag (or type) of one ASCII character is
// told in place, anything else by the general comparison.
inline bool flagIs(const QString& flag, QLatin1StringView letter)
{
    if (flag.size() == 1 && flag.front().unicode() < 0x80)
        return char16_t(flag.front().unicode() & ~0x20) == char16_t(uchar(*letter.data()));
    return upperIs(flag, letter);
}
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
