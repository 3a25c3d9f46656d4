#include "RuleSpacing.h"

#include "RuleLexer.h"
#include "RuleTranslation.h"

namespace qorx::xmlgen::legacy {

namespace {

using lex::TokenKind;

const QLatin1StringView EntityQuote("&quot;");

// What follows the apostrophe of a comment: spaced as code is, its double-quoted strings kept.
constexpr lex::Syntax CommentBodySyntax{QChar(), lex::Apostrophe::Symbol, false, true, false, false};

// Writes the canonical spacing of a token sequence. A run of operator characters gets a blank in
// front and one behind, also where one stands already; literals end a run. A run of line ends
// (and of the marker "!~!", which reads as a line end) becomes two blanks, CR LF and a blank.
// A "*" run right after a period keeps to it ("x.*", "x.* ,"), as the names of all fields of a
// table are written.
class Spacer
{
public:
    explicit Spacer(LiteralText& out) : m_out(out), w(out.text) {}

    // Every text begins with a blank.
    void start(qsizetype size)
    {
        w.reserve(size + size / 4 + 16);
        w += QLatin1Char(' ');
    }

    void tokens(QStringView text, const lex::Tokens& tokens, SpacedRuleText* keywords)
    {
        const qsizetype n = qsizetype(tokens.size());
        bool inSql = false;
        for (qsizetype k = 0; k < n;) {
            const lex::Token& token = tokens[size_t(k)];
            if (keywords && token.kind == TokenKind::Name) {
                if (inSql && lex::isSelectBlockKeyword(token.in(text))) {
                    endRun();
                    keywords->selectEnds.push_back(w.size());
                    inSql = false;
                } else if (!inSql && lex::opensSqlSelect(text, tokens, k)) {
                    endRun();
                    keywords->selects.push_back(w.size());
                    inSql = true;
                }
            }
            const qsizetype to = one(text, token);
            ++k;
            while (k < n && tokens[size_t(k)].start < to)
                ++k;
        }
    }

    // The end of the text: its last line ends (unless it ended with a line end), and the blank
    // and line end that frame every text leave three blanks.
    void finish()
    {
        lineEnd();
        w += QStringLiteral("   ");
    }

private:
    // Writes one token (or the entity or marker starting with it); returns where in the text
    // what it wrote ends.
    qsizetype one(QStringView text, const lex::Token& token)
    {
        const QStringView s = token.in(text);
        switch (token.kind) {
        case TokenKind::Blank:
            blanks(s);
            break;
        case TokenKind::LineEnd:
            lineEnd();
            break;
        case TokenKind::Comment: {
            // The comment sign, then what follows it, spaced as code is.
            plain(s.first(1));
            const QStringView body = s.sliced(1);
            tokens(body, lex::tokenize(body, CommentBodySyntax), nullptr);
            break;
        }
        case TokenKind::String:
            literal(s, LiteralText::Kind::String);
            break;
        case TokenKind::SqlString:
        case TokenKind::MarkedString:
            literal(s, LiteralText::Kind::Sql);
            break;
        case TokenKind::Symbol:
            return symbol(text, token.start);
        case TokenKind::Continuation:
        case TokenKind::Name:
        case TokenKind::Number:
            plain(s);
            break;
        }
        return token.end();
    }

    qsizetype symbol(QStringView text, qsizetype at)
    {
        const QStringView rest = text.sliced(at);
        const QChar c = rest.front();
        if (c == QLatin1Char('&')) {
            // The entities as the XML reader would give them, "&amp;lt;" read twice as before.
            if (rest.startsWith(QLatin1StringView("&amp;"))) {
                const QStringView after = rest.sliced(5);
                if (after.startsWith(QLatin1StringView("lt;")) ||
                    after.startsWith(QLatin1StringView("gt;"))) {
                    op(after.front() == QLatin1Char('l') ? QLatin1Char('<') : QLatin1Char('>'));
                    return at + 8;
                }
                plain(QStringView(u"&"));
                return at + 5;
            }
            if (rest.startsWith(QLatin1StringView("&lt;")) || rest.startsWith(QLatin1StringView("&gt;"))) {
                op(rest[1] == QLatin1Char('l') ? QLatin1Char('<') : QLatin1Char('>'));
                return at + 4;
            }
        } else if (c == QLatin1Char('!') && rest.startsWith(QLatin1StringView("!~!"))) {
            lineEnd();
            return at + 3;
        } else if (c == QLatin1Char('|')) {
            plain(QStringView(u" | "));
            return at + 1;
        }
        if (isLegacyOperatorChar(c))
            op(c);
        else
            plain(rest.first(1));
        return at + 1;
    }

    void endRun()
    {
        if (m_inRun) {
            w += QLatin1Char(' ');
            m_inRun = false;
        }
    }

    void op(QChar c)
    {
        if (!m_inRun) {
            m_starAfterPoint = c == QLatin1Char('*') && m_afterPoint;
            if (!m_starAfterPoint)
                w += QLatin1Char(' ');
            m_inRun = true;
            m_runLength = 0;
        } else if (m_starAfterPoint && m_runLength == 1 && c == QLatin1Char(',')) {
            w += QLatin1Char(' ');
        }
        w += c;
        ++m_runLength;
        m_afterPoint = false;
        m_afterLineEnd = false;
    }

    void plain(QStringView s)
    {
        endRun();
        w += s;
        m_afterPoint = s.endsWith(QLatin1Char('.'));
        m_afterLineEnd = false;
    }

    void blanks(QStringView s)
    {
        endRun();
        for (const QChar c : s) {
            if (c == QLatin1Char('\t'))
                w += QStringView(u" \t ");
            else
                w += c;
        }
        m_afterPoint = false;
        m_afterLineEnd = false;
    }

    void lineEnd()
    {
        if (m_afterLineEnd)
            return;
        endRun();
        w += QStringView(u"  \r\n ");
        m_afterPoint = false;
        m_afterLineEnd = true;
    }

    void literal(QStringView s, LiteralText::Kind kind)
    {
        endRun();
        if (kind == LiteralText::Kind::String && s.contains(QLatin1Char('&'))) {
            // The entity of a double quote is a quote of the literal: written as one.
            m_out.appendLiteral(QString(s.toString()).replace(EntityQuote, QStringLiteral("\"")), kind);
        } else {
            m_out.appendLiteral(s, kind);
        }
        m_afterPoint = false;
        m_afterLineEnd = false;
    }

    LiteralText& m_out;
    QString& w;
    bool m_inRun = false;
    bool m_afterPoint = false;
    bool m_afterLineEnd = false;
    bool m_starAfterPoint = false;
    int m_runLength = 0;
};

} // namespace

void LiteralText::append(const LiteralText& other, qsizetype from, qsizetype to)
{
    const qsizetype shift = text.size() - from;
    for (const Span& span : other.literals)
        if (span.start >= from && span.end <= to)
            literals.push_back(Span{span.start + shift, span.end + shift, span.kind});
    text += QStringView(other.text).sliced(from, to - from);
}

SpacedRuleText spaceRuleText(QStringView text)
{
    SpacedRuleText out;
    Spacer spacer(out);
    spacer.start(text.size());
    spacer.tokens(text, lex::tokenize(text, lex::LegacyStoredRuleSyntax), &out);
    spacer.finish();
    return out;
}

LiteralText spaceSelectText(QStringView statement, bool dropComments)
{
    lex::Tokens tokens = lex::tokenize(statement, lex::LegacySqlSyntax);
    if (dropComments)
        std::erase_if(tokens, [](const lex::Token& t) { return t.kind == TokenKind::Comment; });
    LiteralText out;
    Spacer spacer(out);
    spacer.start(statement.size());
    spacer.tokens(statement, tokens, nullptr);
    spacer.finish();
    return out;
}

void appendEscapedLiteral(QString& out, QStringView literal, LiteralText::Kind kind, bool quoteMarks)
{
    for (const QChar c : literal) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1StringView("&amp;");
            break;
        case u'<':
            out += QLatin1StringView("&lt;");
            break;
        case u'>':
            out += QLatin1StringView("&gt;");
            break;
        case u'"':
            out += quoteMarks && kind == LiteralText::Kind::String ? QLatin1StringView("@@@")
                                                                   : QLatin1StringView("&quot;");
            break;
        default:
            out += c;
            break;
        }
    }
}

} // namespace qorx::xmlgen::legacy
