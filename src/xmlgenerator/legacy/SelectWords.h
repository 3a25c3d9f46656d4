#pragma once

#include "RuleSpacing.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

// The words of a select statement in its canonical spacing, as the translation of the statement
// reads them: the text between two blanks, where a literal is part of the word it stands in and
// its blanks, operators, points and stars belong to the literal alone.
namespace qorx::xmlgen::legacy {

struct SelectWord
{
    qsizetype start = 0;
    qsizetype end = 0;
    size_t firstLiteral = 0; // the literals of the word: [firstLiteral, endLiteral)
    size_t endLiteral = 0;

    bool hasLiteral() const { return endLiteral > firstLiteral; }
    QStringView in(const LiteralText& t) const { return QStringView(t.text).sliced(start, end - start); }
};

std::vector<SelectWord> selectWords(const LiteralText& t);

// Calls `piece(view, literal)` for the code between the literals of [from, to) and for each
// literal in it (`literal` null for code), in order.
template <class Piece> void forEachPiece(const LiteralText& t, qsizetype from, qsizetype to, Piece piece)
{
    const QStringView text(t.text);
    qsizetype at = from;
    for (const LiteralText::Span& span : t.literals) {
        if (span.end <= from || span.start < at)
            continue;
        if (span.start >= to)
            break;
        if (span.start > at)
            piece(text.sliced(at, span.start - at), nullptr);
        const qsizetype end = std::min(span.end, to);
        piece(text.sliced(span.start, end - span.start), &span);
        at = end;
    }
    if (at < to)
        piece(text.sliced(at, to - at), nullptr);
}

// Whether the word holds a star outside its SQL literals (a star inside a double-quoted string
// counts, as the statement cannot be read with it).
bool hasStar(const LiteralText& t, const SelectWord& word);
// Where ".*" stands in the word outside its literals, or -1.
qsizetype pointStar(const LiteralText& t, const SelectWord& word);
// The word as an error message shows it: escaped, a double-quoted string between "@@@".
QString shownWord(const LiteralText& t, const SelectWord& word);

// The translated statement with every item of its select list aliased (database tables): the
// text from the first word "select" to the first word "from". Throws when the statement has no
// "from" after its "select".
LiteralText aliasSelectList(const LiteralText& translated);

// The text escaped as the documents write it; with `quoteMarks` the quotes of its double-quoted
// strings become "@@@".
void appendEscapedText(QString& out, const LiteralText& t, bool quoteMarks);

} // namespace qorx::xmlgen::legacy
