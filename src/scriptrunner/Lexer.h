#pragma once

#include "ScriptError.h"

#include <QString>

#include <vector>

namespace qorx::script {

enum class TokenKind {
    Name,
    Integer,
    Decimal,
    String,
    Newline,
    Colon,
    Comma,
    Dot,
    LParen,
    RParen,
    Ampersand,
    Plus,
    Minus,
    Star,
    Slash,
    Backslash,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    End
};

struct Token
{
    TokenKind kind = TokenKind::End;
    // A name as written, the digits of a number, or the characters of a string literal.
    QString text;
    SourcePos pos;
    // White space stands between this token and the one before ("obj.m (x)" against "obj.m(x)").
    bool spaceBefore = false;

    // A name spelled `word` in any letter case.
    bool is(const char* word) const
    {
        return kind == TokenKind::Name && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
};

struct LexResult
{
    std::vector<Token> tokens; // ends with one End token
    std::vector<Diagnostic> errors;
};

// Splits a script into tokens. Comments start with an apostrophe, or with "|" outside a string
// (the rule language's comment, which the generated code keeps behind statements); "_" at the end
// of a line joins it to the next; blanks and TABs separate tokens. A line with a character the
// language does not know is reported once and left out.
LexResult tokenize(const QString& text);

// A keyword that is never a name ("If", "Dim", "Nothing" ...).
bool isReserved(const Token& t);
// A statement or word of the full language that the runner does not offer ("Class", "ReDim").
bool isUnsupported(const Token& t);

} // namespace qorx::script
