#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <vector>

// The one reader of rule and query text. Rule texts of mapping objects (legacy script language and
// target-ERP 3GL), the select statements inside them and the main queries are read into tokens
// here, and every step that rewrites such a text (normalising its spacing, translating field
// names, turning a lookup into a call, splitting a query into clauses) works on these tokens.
//
// The tokens cover the text without a gap: their texts joined give the text back byte for byte.
// A literal is one token, so a rewrite that copies literal tokens as they stand can never change
// a literal's bytes, whatever characters (operators, comment signs, TABs, quotes) it holds.
namespace qorx::lex {

enum class TokenKind : quint8 {
    Blank,        // a run of blanks and TABs
    LineEnd,      // CR LF, LF or CR
    Continuation, // "_" standing last on its line (blanks may follow it): the line goes on below
    Comment,      // from the comment sign to the end of its line, the line end not included
    String,       // a double-quoted literal; a doubled quote inside belongs to it
    SqlString,    // an SQL literal between apostrophes on one line; a doubled apostrophe belongs to it
    MarkedString, // "@@@...@@@": a double-quoted literal of a select as the legacy documents write it
    Name,         // letters, digits, "_" and "$", parts joined by "." (cust.name$, get.code, Left.Align)
    Number,       // 12, 1.5, .5, 1E-7: an exponent's sign belongs to the number
    Symbol,       // any other single character: operators, parentheses, commas
};

struct Token
{
    TokenKind kind = TokenKind::Symbol;
    // A literal that its line (or the text) ends before its closing quote.
    bool open = false;
    qsizetype start = 0;
    qsizetype size = 0;

    qsizetype end() const { return start + size; }
    QStringView in(QStringView text) const { return text.mid(start, size); }
};

// How the apostrophe reads.
enum class Apostrophe : quint8 {
    Symbol,         // a character like any other (target-ERP 3GL)
    Comment,        // starts a comment, except in the select statements of legacy rule text
    SqlLiteral,     // two on one line enclose an SQL literal; one without a partner is a symbol
    SqlOrComment,   // two on one line enclose an SQL literal; one without a partner starts a comment
};

struct Syntax
{
    // The sign that starts a comment running to the end of its line; a null character for none.
    QChar commentSign;
    Apostrophe apostrophe = Apostrophe::Symbol;
    // Legacy rule text: between a "select" that opens an SQL statement and the keyword that opens
    // its first block ("selectdo", "selectempty", "selecteos", "selecterror", "endselect") the text
    // is SQL, where apostrophes read as `SqlOrComment`. "Select Case" and "End Select" open none.
    bool sqlSelects = false;
    // "&quot;" reads as a double quote (texts that still carry the entity).
    bool entityQuotes = false;
    // "@@@...@@@" on one line is a literal (the select statements of legacy documents).
    bool markedLiterals = false;
    // "_" last on a line continues the line.
    bool continuations = false;
};

// Rule text of a legacy mapping object, as stored and edited.
inline constexpr Syntax LegacyRuleSyntax{QChar(), Apostrophe::Comment, true, false, false, true};
// The same, as the legacy XML generator reads it: the entity of a double quote still quotes.
inline constexpr Syntax LegacyStoredRuleSyntax{QChar(), Apostrophe::Comment, true, true, false, true};
// Rule text of a legacy conversion-object document, as the legacy script generator reads it: the
// select statements' double-quoted literals are written between "@@@" marks.
inline constexpr Syntax LegacyDocumentSyntax{QChar(), Apostrophe::Comment, true, false, true, true};
// A select statement of a legacy source (a main query or the SQL part of a rule).
inline constexpr Syntax LegacySqlSyntax{QChar(), Apostrophe::SqlOrComment, false, true, false, false};
// Rule text in the target ERP's 3GL: "|" starts a comment.
inline constexpr Syntax TargetRuleSyntax{QChar(u'|'), Apostrophe::Symbol, false, false, false, false};
// A main query as the saver splits it: "|" starts a comment, apostrophes pair into SQL literals.
inline constexpr Syntax QuerySyntax{QChar(u'|'), Apostrophe::SqlLiteral, false, false, false, false};

using Tokens = std::vector<Token>;

Tokens tokenize(QStringView text, const Syntax& syntax);

inline bool isLiteral(TokenKind kind)
{
    return kind == TokenKind::String || kind == TokenKind::SqlString || kind == TokenKind::MarkedString;
}

// Blanks, TABs and a continuation with the line end after it: what may stand between the two
// words of a keyword without ending the statement.
inline bool isSpacing(TokenKind kind)
{
    return kind == TokenKind::Blank || kind == TokenKind::Continuation;
}

// The index of the first token from `i` on that is not spacing (a line end after a continuation
// is spacing too); `tokens.size()` when none.
qsizetype nextSignificant(const Tokens& tokens, qsizetype i);
// The index of the last token before `i` that is not spacing; -1 when none.
qsizetype previousSignificant(const Tokens& tokens, qsizetype i);

// Whether the token is the name `word`, in any letter case.
bool isWord(QStringView text, const Token& token, QLatin1StringView word);

// When the tokens from `i` on are the words given, in any letter case, with only spacing between
// them ("Select<TAB>Case", "End _ CR LF Select"), the index of the last one; otherwise -1.
qsizetype matchWords(QStringView text, const Tokens& tokens, qsizetype i,
                     std::initializer_list<QLatin1StringView> words);

// A keyword that ends the query of a select block and opens one of its blocks, in any letter case.
bool isSelectBlockKeyword(QStringView word);

// Whether the name token at `i` is a "select" that opens an SQL statement: not the "Select" of
// "Select Case" or of "End Select".
bool opensSqlSelect(QStringView text, const Tokens& tokens, qsizetype i);

// A main query as its normalisations read it: double-quoted strings and apostrophe pairs on a
// line are literals wherever they stand. Comments are left to the clause scan, which knows one by
// a word of its own; a literal inside a comment is copied as it stands all the same.
inline constexpr Syntax QueryTextSyntax{QChar(), Apostrophe::SqlLiteral, false, false, false, false};

// A text cut at its literals: each literal token is a run of its own, and the text between two
// literals is one run. A rewrite that works on characters (spacing, line ends) changes the code
// runs and copies the literal runs, so that no literal can lose or gain a byte; a text without
// literals is one code run, rewritten as a whole.
struct Run
{
    QString text;
    bool literal = false;
    bool open = false; // a literal that its line ends before its closing quote
};
using Runs = std::vector<Run>;

Runs literalRuns(QStringView text, const Syntax& syntax);
QString joined(const Runs& runs);
// Every `from` in the code runs becomes `to`; a match never runs into a literal.
void replaceInCode(Runs& runs, QStringView from, QStringView to);
bool codeContains(const Runs& runs, QStringView what);
// Blanks trimmed at both ends of the whole text; a literal at an end stops the trim.
void trimRuns(Runs& runs);

// The text cut at each statement keyword `word` (a name of its own, in any letter case, outside
// literals and comments): the pieces between, without the keyword, the first before it.
QStringList splitAtWord(const QString& text, const Syntax& syntax, QLatin1StringView word);

} // namespace qorx::lex
