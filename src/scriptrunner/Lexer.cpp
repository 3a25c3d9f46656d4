/*
 * Turns a script's text into tokens in one pass from left to right: run calls step until the text
 * is used up, and readString, readNumber and readOperator each take over from the character step
 * stopped at. The members m_i, m_line and m_lineStart move together and give each token its place.
 * An error is not thrown but collected: fail drops the logical line's tokens and skips to the line
 * end, where reading goes on. Keywords come out as plain names, which isReserved and isUnsupported
 * tell apart afterwards.
 */
#include "Lexer.h"

#include <QtNumeric>

#include <array>

namespace qorx::script {

namespace {

// Scripts are single-byte text: the letters of Latin-1 (é, ß, ...) make names as the plain
// letters do.
bool isLetter(QChar c)
{
    const char16_t u = c.unicode();
    // The isLetter test keeps out signs such as × and ÷ that lie among the Latin-1 letters; a
    // letter from 0x100 up ends in readOperator as not supported.
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= 0xAA && u < 0x100 && c.isLetter());
}

// QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= '0' && u <= '9';
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Good for one run, which moves the result out; the text is only referred to and has to outlive
// the object.
class Lexer
{
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    LexResult run()
    {
        while (m_i < m_text.size())
            step();
        // Pushed even when the text already ends with a line end, so that the last statement
        // always has a Newline behind it. An empty text gives Newline and End.
        push(TokenKind::Newline, QString(), here());
        push(TokenKind::End, QString(), here());
        return std::move(m_result);
    }

private:
    const QString& m_text;
    qsizetype m_i = 0;
    int m_line = 1;
    qsizetype m_lineStart = 0;
    // Set by blanks and by a joined line, handed to the next token by push and then reset.
    bool m_space = false;
    // Where the logical line's tokens begin. A line joined by "_" does not move it, so fail drops
    // the tokens of the lines before the join too.
    size_t m_lineFirstToken = 0;
    LexResult m_result;

    // Columns count from 1, and a TAB is one column: with m_i at 12 and m_lineStart at 10 the
    // column is 3.
    SourcePos here() const { return SourcePos{m_line, int(m_i - m_lineStart) + 1}; }
    // Past the end this gives the null character, which is no digit, letter or operator, so
    // looking ahead needs no check of the length.
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text.at(i) : QChar(); }

    void push(TokenKind kind, QString text, SourcePos pos)
    {
        m_result.tokens.push_back(Token{kind, std::move(text), pos, m_space});
        m_space = false;
    }

    // Expects m_i on a line end. CR LF counts as one line, a lone CR or LF as one each.
    void newLine()
    {
        if (at(m_i) == QLatin1Char('\r') && at(m_i + 1) == QLatin1Char('\n'))
            ++m_i;
        ++m_i;
        ++m_line;
        m_lineStart = m_i;
    }

    // Stops on the line end, not behind it: step still has to make the Newline, after a comment as
    // after an error.
    void skipToLineEnd()
    {
        while (m_i < m_text.size() && !isLineEnd(m_text.at(m_i)))
            ++m_i;
    }

    // Reports an error and drops what the logical line has produced so far.
    void fail(SourcePos pos, const QString& message)
    {
        m_result.errors.push_back(Diagnostic{pos, message});
        m_result.tokens.resize(m_lineFirstToken);
        skipToLineEnd();
    }

    void step()
    {
        const QChar c = m_text.at(m_i);
        const SourcePos pos = here();
        if (isBlank(c)) {
            ++m_i;
            m_space = true;
            return;
        }
        if (isLineEnd(c)) {
            // The token goes in before m_lineFirstToken is set, so an error in the next line
            // cannot drop it.
            push(TokenKind::Newline, QString(), pos);
            newLine();
            m_lineFirstToken = m_result.tokens.size();
            return;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('|')) {
            skipToLineEnd();
            return;
        }
        if (c == QLatin1Char('"')) {
            readString(pos);
            return;
        }
        // A number may begin with its decimal point (".5", ".5E1").
        if (isDigit(c) || (c == QLatin1Char('.') && isDigit(at(m_i + 1)))) {
            readNumber(pos);
            return;
        }
        if (isLetter(c)) {
            const qsizetype start = m_i;
            while (m_i < m_text.size() && (isLetter(m_text.at(m_i)) || isDigit(m_text.at(m_i)) ||
                                           m_text.at(m_i) == QLatin1Char('_')))
                ++m_i;
            push(TokenKind::Name, m_text.mid(start, m_i - start), pos);
            return;
        }
        // Only a "_" outside a name gets here: in "a_" it belongs to the name, so joining lines
        // needs a blank before it there.
        if (c == QLatin1Char('_')) {
            qsizetype j = m_i + 1;
            while (j < m_text.size() && isBlank(m_text.at(j)))
                ++j;
            if (j >= m_text.size() || isLineEnd(m_text.at(j))) {
                // No Newline is pushed, which is what makes the two lines one. The join counts as
                // white space, as a blank would.
                m_i = j;
                if (m_i < m_text.size())
                    newLine();
                m_space = true;
                return;
            }
            fail(pos, QStringLiteral("'_' continues a line only at its end"));
            return;
        }
        readOperator(c, pos);
    }

    void readString(SourcePos pos)
    {
        QString value;
        ++m_i;
        for (;;) {
            if (m_i >= m_text.size() || isLineEnd(m_text.at(m_i))) {
                fail(pos, QStringLiteral("unterminated string"));
                return;
            }
            const QChar c = m_text.at(m_i++);
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one: "a""b" gives a"b. In "" the second quote has no
                // third behind it and closes an empty string.
                if (at(m_i) == QLatin1Char('"')) {
                    value += c;
                    ++m_i;
                    continue;
                }
                break;
            }
            value += c;
        }
        push(TokenKind::String, value, pos);
    }

    void readNumber(SourcePos pos)
    {
        const qsizetype start = m_i;
        while (isDigit(at(m_i)))
            ++m_i;
        TokenKind kind = TokenKind::Integer;
        // The point belongs to the number only with a digit behind it: "1.x" gives Integer, Dot
        // and Name.
        if (at(m_i) == QLatin1Char('.') && isDigit(at(m_i + 1))) {
            kind = TokenKind::Decimal;
            ++m_i;
            while (isDigit(at(m_i)))
                ++m_i;
        }
        // An exponent makes a Double whatever the digits before it ("1E3", "1.5e-2").
        if (at(m_i) == QLatin1Char('E') || at(m_i) == QLatin1Char('e')) {
            // Looks ahead with j and moves m_i only once a digit is found. In "1E+" m_i stays on
            // the E, and the check below reports '1E'.
            qsizetype j = m_i + 1;
            if (at(j) == QLatin1Char('+') || at(j) == QLatin1Char('-'))
                ++j;
            if (isDigit(at(j))) {
                kind = TokenKind::Decimal;
                m_i = j;
                while (isDigit(at(m_i)))
                    ++m_i;
            }
        }
        if (isLetter(at(m_i)) || at(m_i) == QLatin1Char('_')) {
            fail(pos, QStringLiteral("'%1' is not a number").arg(m_text.mid(start, m_i - start + 1)));
            return;
        }
        QString digits = m_text.mid(start, m_i - start);
        // Only decimals are checked, so "1E400" is refused here; an Integer goes out as digits of
        // whatever length.
        if (kind == TokenKind::Decimal && qIsInf(digits.toDouble())) {
            fail(pos, QStringLiteral("'%1' is too large a number").arg(digits));
            return;
        }
        push(kind, std::move(digits), pos);
    }

    void readOperator(QChar c, SourcePos pos)
    {
        auto one = [&](TokenKind k) {
            ++m_i;
            push(k, QString(c), pos);
        };
        switch (c.unicode()) {
        case ':': return one(TokenKind::Colon);
        case ',': return one(TokenKind::Comma);
        case '.': return one(TokenKind::Dot);
        case '(': return one(TokenKind::LParen);
        case ')': return one(TokenKind::RParen);
        case '&': return one(TokenKind::Ampersand);
        case '+': return one(TokenKind::Plus);
        case '-': return one(TokenKind::Minus);
        case '*': return one(TokenKind::Star);
        case '/': return one(TokenKind::Slash);
        case '\\': return one(TokenKind::Backslash);
        case '=': return one(TokenKind::Equal);
        // The two-character operators are tried first. They must stand together: "< >" gives Less
        // and Greater.
        case '<':
            if (at(m_i + 1) == QLatin1Char('>')) {
                m_i += 2;
                return push(TokenKind::NotEqual, QStringLiteral("<>"), pos);
            }
            if (at(m_i + 1) == QLatin1Char('=')) {
                m_i += 2;
                return push(TokenKind::LessEqual, QStringLiteral("<="), pos);
            }
            return one(TokenKind::Less);
        case '>':
            if (at(m_i + 1) == QLatin1Char('=')) {
                m_i += 2;
                return push(TokenKind::GreaterEqual, QStringLiteral(">="), pos);
            }
            return one(TokenKind::Greater);
        default: break;
        }
        // A control character is shown by its code, a BEL as \x07, since it could not be read in
        // the message.
        const QString shown = c.unicode() < 32 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                               : QString(c);
        // m_i still stands on the character; the skip in fail moves past it, without which run
        // would never end.
        fail(pos, QStringLiteral("'%1' is not supported").arg(shown));
    }
};

} // namespace

namespace {

// Words that are never names.
constexpr std::array kReserved = {
    "and",     "byref", "byval",    "call",   "case",  "class",   "const",  "dim",    "do",   "each",
    "else",    "elseif", "empty",   "end",    "erase", "exit",    "false",  "for",    "function",
    "goto",    "if",    "is",       "let",    "loop",  "mod",     "new",    "next",   "not",  "nothing",
    "null",    "on",    "option",   "or",     "preserve", "private", "property", "public", "randomize",
    "redim",   "rem",   "resume",   "select", "set",   "stop",    "sub",    "then",   "to",   "true",
    "until",   "wend",  "while",    "with",   "xor"};

// Statements of the full language that the runner does not offer.
constexpr std::array kUnsupported = {"class",    "const",     "erase", "option", "private", "public",
                                     "property", "randomize", "redim", "stop",   "while",   "wend",
                                     "goto",     "let",       "rem",   "resume", "new",     "execute",
                                     "executeglobal", "gosub", "return", "each"};

} // namespace

bool isReserved(const Token& t)
{
    if (t.kind != TokenKind::Name)
        return false;
    for (const char* w : kReserved)
        if (t.is(w))
            return true;
    return false;
}

// Looks at the word alone, not at its place: "while" is listed although Do While is offered, and
// so is "resume", so the caller has to know where the word stands. Words such as "execute" are
// here but not reserved.
bool isUnsupported(const Token& t)
{
    for (const char* w : kUnsupported)
        if (t.is(w))
            return true;
    return false;
}

LexResult tokenize(const QString& text)
{
    return Lexer(text).run();
}

} // namespace qorx::script
