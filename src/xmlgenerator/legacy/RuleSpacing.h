#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// The canonical spacing of legacy rule and select text, made from the tokens of the one lexer of
// rule text: blanks around every run of operator characters, each run of line ends one marked
// break, "|" and TAB between blanks, the entities "&amp;", "&lt;" and "&gt;" read as their
// characters. A literal (a double-quoted string, an SQL string between apostrophes) is one token
// and comes through as written, only its quotes written as such where they were entities; the
// spacing happens outside literals, comments included, as it always has.
namespace qorx::xmlgen::legacy {

// A text with the places of the literals it holds.
struct LiteralText
{
    enum class Kind : quint8 {
        String, // "...": its quotes are the '"' characters inside the span
        Sql,    // '...'
    };
    struct Span
    {
        qsizetype start = 0;
        qsizetype end = 0;
        Kind kind = Kind::String;
    };

    QString text;
    std::vector<Span> literals; // in order, never overlapping

    void append(QStringView code) { text += code; }
    void append(QChar code) { text += code; }
    void appendLiteral(QStringView literal, Kind kind)
    {
        literals.push_back(Span{text.size(), text.size() + literal.size(), kind});
        text += literal;
    }
    // The slice [from, to) of `other`, its literals with it; no literal may cross either end.
    void append(const LiteralText& other, qsizetype from, qsizetype to);
};

// Rule text in its canonical spacing, not yet escaped. Beside the literals it tells where each
// select that opens an SQL statement starts and where each keyword that ends one starts
// ("selectdo", "selectempty", "selecteos", "selecterror", "endselect").
struct SpacedRuleText : LiteralText
{
    std::vector<qsizetype> selects;
    std::vector<qsizetype> selectEnds;
};

// The spacing of rule text as the stored rules are written (the entity of the double quote still
// quotes; apostrophes start comments except in the SQL of a select statement).
SpacedRuleText spaceRuleText(QStringView text);

// The spacing of one select statement (apostrophes pair into SQL literals on their line; one
// without a partner starts a comment). Comments are left out when `dropComments`.
LiteralText spaceSelectText(QStringView statement, bool dropComments);

// A literal of a spaced text escaped as the documents write it; with `quoteMarks` the quotes of
// a double-quoted string become "@@@" (the form of the select statements).
void appendEscapedLiteral(QString& out, QStringView literal, LiteralText::Kind kind, bool quoteMarks);

} // namespace qorx::xmlgen::legacy
