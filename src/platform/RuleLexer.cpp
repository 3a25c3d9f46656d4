/*
 * Cuts rule and query text into tokens that cover it without gaps, and offers the searches and
 * rewrites built on them. The lexer walks the text once from left to right, and the Syntax given
 * decides what counts as a comment, literal or continuation. Its one piece of changing state says
 * whether it stands inside an SQL select, where apostrophes read differently. The token helpers
 * then match keywords across spacing and continued lines, while the run functions separate
 * literals from code so that edits reach only the code.
 */
#include "RuleLexer.h"

namespace qorx::lex {

namespace {

const QLatin1StringView EntityQuote("&quot;");
const QLatin1StringView Mark("@@@");

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

bool isDigit(QChar c)
{
    // ASCII digits only: other Unicode digits may stand inside a name but do not start a number.
    return c >= u'0' && c <= u'9';
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Reads one text in one pass. It keeps only a view of the text and a reference to the syntax, so
// both must outlive it.
class Lexer
{
public:
    Lexer(QStringView text, const Syntax& syntax) : t(text), n(text.size()), s(syntax) {}

    Tokens run()
    {
        Tokens tokens;
        tokens.reserve(size_t(n / 3 + 4));
        qsizetype i = 0;
        while (i < n) {
            Token token = next(i);
            // The state changes after the word itself is read, so it affects the tokens that
            // follow. `tokens` does not hold the current token yet, which lets opensStatement()
            // look back from its end.
            if (s.sqlSelects && token.kind == TokenKind::Name) {
                const QStringView word = token.in(t);
                if (inSql && isSelectBlockKeyword(word))
                    inSql = false;
                else if (!inSql && opensStatement(tokens, token))
                    inSql = true;
            }
            // Progress rests on every token having at least one character; an empty one would loop
            // forever.
            i = token.end();
            tokens.push_back(token);
        }
        return tokens;
    }

private:
    Token make(TokenKind kind, qsizetype from, qsizetype to, bool open = false) const
    {
        Token token;
        token.kind = kind;
        token.open = open;
        token.start = from;
        token.size = to - from;
        return token;
    }

    qsizetype lineEnd(qsizetype from) const
    {
        while (from < n && !isBreak(t[from]))
            ++from;
        return from;
    }

    // The length of a double quote at `i`, written as such or as its entity; 0 when none.
    qsizetype quoteAt(qsizetype i) const
    {
        // Callers probe just past a closing quote, which may be the end of the text. The length
        // returned, 1 or 6, is how far they must advance.
        if (i >= n)
            return 0;
        if (t[i] == u'"')
            return 1;
        if (s.entityQuotes && t[i] == u'&' && t.mid(i).startsWith(EntityQuote))
            return EntityQuote.size();
        return 0;
    }

    // Whether "_" at `i` stands last on its line.
    bool continuationAt(qsizetype i) const
    {
        if (!s.continuations || t[i] != u'_')
            return false;
        // Blanks may follow the sign, and the end of the text counts as a line end. In "_x" the
        // sign is part of a name instead.
        qsizetype k = i + 1;
        while (k < n && isBlank(t[k]))
            ++k;
        return k == n || isBreak(t[k]);
    }

    Token quoted(qsizetype i, qsizetype q) const
    {
        // A doubled quote inside the literal belongs to it; the literal ends with its line.
        qsizetype k = i + q;
        // For "a""b" with its quotes, the pair in the middle is stepped over as one and the token
        // is 6 characters long. Without a closing quote it stops before the line end and is marked
        // open.
        while (k < n && !isBreak(t[k])) {
            if (const qsizetype close = quoteAt(k)) {
                if (const qsizetype again = quoteAt(k + close)) {
                    k += close + again;
                    continue;
                }
                return make(TokenKind::String, i, k + close);
            }
            ++k;
        }
        return make(TokenKind::String, i, k, true);
    }

    // An apostrophe literal on one line, or -1 when its line holds no partner.
    qsizetype sqlLiteralEnd(qsizetype i) const
    {
        // For 'it''s' the doubled apostrophe is skipped and the result is 7, the position just
        // after the closing one.
        qsizetype k = i + 1;
        while (k < n && !isBreak(t[k])) {
            if (t[k] == u'\'') {
                if (k + 1 < n && t[k + 1] == u'\'') {
                    k += 2;
                    continue;
                }
                return k + 1;
            }
            ++k;
        }
        return -1;
    }

    Token apostrophe(qsizetype i) const
    {
        // Inside a select, legacy rule text first tries to pair the apostrophe, and only one
        // without a partner starts a comment. Outside a select it is a comment at once, even if
        // another follows on the line.
        Apostrophe mode = s.apostrophe;
        if (mode == Apostrophe::Comment && inSql)
            mode = Apostrophe::SqlOrComment;
        switch (mode) {
        case Apostrophe::Symbol:
            return make(TokenKind::Symbol, i, i + 1);
        case Apostrophe::Comment:
            return make(TokenKind::Comment, i, lineEnd(i));
        case Apostrophe::SqlLiteral:
        case Apostrophe::SqlOrComment:
            break;
        }
        if (const qsizetype end = sqlLiteralEnd(i); end >= 0)
            return make(TokenKind::SqlString, i, end);
        if (mode == Apostrophe::SqlOrComment)
            return make(TokenKind::Comment, i, lineEnd(i));
        return make(TokenKind::Symbol, i, i + 1);
    }

    Token number(qsizetype i) const
    {
        qsizetype k = i;
        while (k < n && isDigit(t[k]))
            ++k;
        // The point needs a digit after it, so "1." is the number 1 and then a symbol. Text such
        // as ".5" enters here with no digits read yet.
        if (k + 1 < n && t[k] == u'.' && isDigit(t[k + 1])) {
            ++k;
            while (k < n && isDigit(t[k]))
                ++k;
        }
        // The exponent is taken only when a digit follows: "1E-7" is one number, but "1E-x"
        // becomes the name "1E", the symbol "-" and the name "x".
        if (k < n && (t[k] == u'E' || t[k] == u'e')) {
            qsizetype e = k + 1;
            if (e < n && (t[e] == u'+' || t[e] == u'-'))
                ++e;
            if (e < n && isDigit(t[e])) {
                k = e;
                while (k < n && isDigit(t[k]))
                    ++k;
            }
        }
        // Digits that a name goes on from ("1abc") are no number.
        if (k < n && isNamePart(t[k]) && t[i] != u'.')
            return name(i);
        // Text that starts with a point stays a number even before a letter: ".5x" gives ".5" and
        // then the name "x".
        return make(TokenKind::Number, i, k);
    }

    Token name(qsizetype i) const
    {
        // A point joins two parts only between name characters, so "cust." leaves the point out.
        // It cannot come first, so a call on a point would return an empty token; number() avoids
        // that call for text such as ".5x".
        qsizetype k = i;
        while (k < n) {
            if (isNamePart(t[k]))
                ++k;
            else if (t[k] == u'.' && k + 1 < n && isNamePart(t[k + 1]) && k > i)
                ++k;
            else
                break;
        }
        return make(TokenKind::Name, i, k);
    }

    Token next(qsizetype i) const
    {
        // The order of the tests matters. Literals come before comment signs, so a "|" inside a
        // string starts no comment, and continuations come before names, because "_" may also
        // start a name.
        const QChar c = t[i];
        if (isBlank(c)) {
            qsizetype k = i + 1;
            while (k < n && isBlank(t[k]))
                ++k;
            return make(TokenKind::Blank, i, k);
        }
        if (c == u'\r')
            return make(TokenKind::LineEnd, i, i + 1 < n && t[i + 1] == u'\n' ? i + 2 : i + 1);
        if (c == u'\n')
            return make(TokenKind::LineEnd, i, i + 1);
        if (const qsizetype q = quoteAt(i))
            return quoted(i, q);
        if (s.markedLiterals && c == u'@' && t.mid(i).startsWith(Mark)) {
            // The search stops at the line end. Marks without a partner on the line fall through,
            // and each "@" becomes a symbol.
            const qsizetype close = t.first(lineEnd(i)).indexOf(Mark, i + Mark.size());
            if (close >= 0)
                return make(TokenKind::MarkedString, i, close + Mark.size());
        }
        if (!s.commentSign.isNull() && c == s.commentSign)
            return make(TokenKind::Comment, i, lineEnd(i));
        if (c == u'\'')
            return apostrophe(i);
        if (continuationAt(i))
            return make(TokenKind::Continuation, i, i + 1);
        if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(t[i + 1])))
            return number(i);
        if (isNameStart(c))
            return name(i);
        return make(TokenKind::Symbol, i, i + 1);
    }

    // The name that follows `from` past blanks and continued lines, or an empty view.
    QStringView nameAfter(qsizetype from) const
    {
        // This reads characters, since the tokens ahead do not exist yet. A line end without a
        // continuation stops it and gives an empty view.
        qsizetype k = from;
        while (k < n) {
            if (isBlank(t[k])) {
                ++k;
            } else if (continuationAt(k)) {
                k = lineEnd(k);
                if (k < n && t[k] == u'\r')
                    ++k;
                if (k < n && t[k] == u'\n')
                    ++k;
            } else {
                break;
            }
        }
        if (k >= n || !isNameStart(t[k]))
            return {};
        return name(k).in(t);
    }

    bool opensStatement(const Tokens& before, const Token& token) const
    {
        // "End Select" and "Select Case" open no SQL, also when a continued line separates their
        // words. The same rule is written over finished tokens in opensSqlSelect(), so a change to
        // one belongs in both.
        if (!isWord(t, token, QLatin1StringView("select")))
            return false;
        const qsizetype previous = previousSignificant(before, qsizetype(before.size()));
        if (previous >= 0 && isWord(t, before[size_t(previous)], QLatin1StringView("end")))
            return false;
        return nameAfter(token.end()).compare(QLatin1StringView("case"), Qt::CaseInsensitive) != 0;
    }

    QStringView t;
    qsizetype n;
    const Syntax& s;
    bool inSql = false;
};

} // namespace

Tokens tokenize(QStringView text, const Syntax& syntax)
{
    return Lexer(text, syntax).run();
}

qsizetype nextSignificant(const Tokens& tokens, qsizetype i)
{
    const qsizetype n = qsizetype(tokens.size());
    while (i < n) {
        const TokenKind kind = tokens[size_t(i)].kind;
        // Only a line end that belongs to a continuation is skipped; a plain one is returned as
        // significant.
        if (kind == TokenKind::Continuation) {
            // The line end after it (past any blanks) continues the line.
            ++i;
            while (i < n && tokens[size_t(i)].kind == TokenKind::Blank)
                ++i;
            if (i < n && tokens[size_t(i)].kind == TokenKind::LineEnd)
                ++i;
            continue;
        }
        if (kind != TokenKind::Blank)
            return i;
        ++i;
    }
    return n;
}

qsizetype previousSignificant(const Tokens& tokens, qsizetype i)
{
    // For End, blank, "_", line end, Select, a search back from Select finds the line end and then
    // its continuation, jumps there, passes the blank and returns End. A plain line end is
    // returned, so an "End" on the line above does not count.
    for (--i; i >= 0; --i) {
        const TokenKind kind = tokens[size_t(i)].kind;
        if (isSpacing(kind))
            continue;
        if (kind == TokenKind::LineEnd) {
            // A line end that a continuation (and blanks) stands before continues its line.
            qsizetype k = i - 1;
            while (k >= 0 && tokens[size_t(k)].kind == TokenKind::Blank)
                --k;
            if (k >= 0 && tokens[size_t(k)].kind == TokenKind::Continuation) {
                i = k;
                continue;
            }
        }
        return i;
    }
    return -1;
}

bool isWord(QStringView text, const Token& token, QLatin1StringView word)
{
    // The token's size is compared first, which rules out most names without comparing letters.
    return token.kind == TokenKind::Name && token.size == word.size() &&
           token.in(text).compare(word, Qt::CaseInsensitive) == 0;
}

qsizetype matchWords(QStringView text, const Tokens& tokens, qsizetype i,
                     std::initializer_list<QLatin1StringView> words)
{
    // The first word must stand exactly at `i`; spacing is skipped only before the later ones. An
    // empty word list gives -1.
    qsizetype at = -1;
    for (const QLatin1StringView word : words) {
        if (at >= 0)
            i = nextSignificant(tokens, at + 1);
        if (i >= qsizetype(tokens.size()) || !isWord(text, tokens[size_t(i)], word))
            return -1;
        at = i;
    }
    return at;
}

bool isSelectBlockKeyword(QStringView word)
{
    for (const char* keyword : {"selectdo", "selectempty", "selecteos", "selecterror", "endselect"})
        if (word.compare(QLatin1StringView(keyword), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool opensSqlSelect(QStringView text, const Tokens& tokens, qsizetype i)
{
    // `i` must be a valid index, as it is not checked here.
    if (!isWord(text, tokens[size_t(i)], QLatin1StringView("select")))
        return false;
    const qsizetype previous = previousSignificant(tokens, i);
    if (previous >= 0 && isWord(text, tokens[size_t(previous)], QLatin1StringView("end")))
        return false;
    return matchWords(text, tokens, i, {QLatin1StringView("select"), QLatin1StringView("case")}) < 0;
}

Runs literalRuns(QStringView text, const Syntax& syntax)
{
    Runs runs;
    qsizetype code = 0; // where the code run in hand begins
    for (const Token& token : tokenize(text, syntax)) {
        if (!isLiteral(token.kind))
            continue;
        // Literals that touch get no empty code run between them. The text a = "x" & b gives three
        // runs: code up to the quote, the literal with its quotes, and the code after it.
        if (token.start > code)
            runs.push_back({text.mid(code, token.start - code).toString(), false});
        runs.push_back({token.in(text).toString(), true, token.open});
        code = token.end();
    }
    // An empty text still yields one empty code run, so the result has at least one element.
    if (code < text.size() || runs.empty())
        runs.push_back({text.mid(code).toString(), false});
    return runs;
}

QString joined(const Runs& runs)
{
    // The total size is added up first so that the string is allocated once.
    qsizetype size = 0;
    for (const Run& run : runs)
        size += run.text.size();
    QString out;
    out.reserve(size);
    for (const Run& run : runs)
        out += run.text;
    return out;
}

void replaceInCode(Runs& runs, QStringView from, QStringView to)
{
    // Each run is searched alone, so a `from` whose characters lie on both sides of a literal is
    // not found.
    for (Run& run : runs)
        if (!run.literal)
            run.text.replace(from.toString(), to.toString());
}

bool codeContains(const Runs& runs, QStringView what)
{
    for (const Run& run : runs)
        if (!run.literal && run.text.contains(what))
            return true;
    return false;
}

void trimRuns(Runs& runs)
{
    // Only the space character is trimmed, not TABs or line ends. A run emptied by the trim stays
    // in the list and the trim goes on to its neighbour, until text remains or a literal is
    // reached.
    for (auto run = runs.begin(); run != runs.end() && !run->literal; ++run) {
        qsizetype from = 0;
        while (from < run->text.size() && run->text[from] == QLatin1Char(' '))
            ++from;
        run->text.remove(0, from);
        if (!run->text.isEmpty())
            break;
    }
    // The same from the back; a text of blanks alone is already empty by now.
    for (auto run = runs.rbegin(); run != runs.rend() && !run->literal; ++run) {
        qsizetype to = run->text.size();
        while (to > 0 && run->text[to - 1] == QLatin1Char(' '))
            --to;
        run->text.truncate(to);
        if (!run->text.isEmpty())
            break;
    }
}

QStringList splitAtWord(const QString& text, const Syntax& syntax, QLatin1StringView word)
{
    QStringList pieces;
    qsizetype from = 0;
    for (const Token& token : tokenize(text, syntax)) {
        // Literals and comments are tokens of other kinds and cannot match. A dotted name such as
        // "union.x" is a single token, so it is not cut at "union" either.
        if (!isWord(text, token, word))
            continue;
        pieces << text.mid(from, token.start - from);
        from = token.end();
    }
    // The rest is added even when empty, so n keywords give n + 1 pieces: "a union b" cut at
    // "union" gives "a " and " b", blanks kept.
    pieces << text.mid(from);
    return pieces;
}

} // namespace qorx::lex
