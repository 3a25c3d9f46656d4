#pragma once

// Private to the Parser*.cpp files, which implement Parser.h between them: statements in
// ParserStatements.cpp, expressions in ParserExpressions.cpp, the rest in Parser.cpp.

#include "Parser.h"

#include "Lexer.h"

namespace qorx::script::detail {

struct Failure
{
};

class Parser
{
public:
    explicit Parser(LexResult lexed) : m_toks(std::move(lexed.tokens)), m_errors(std::move(lexed.errors)) {}

    ParseResult run();

private:
    std::vector<Token> m_toks;
    std::vector<Diagnostic> m_errors;
    size_t m_i = 0;
    int m_procedureDepth = 0;
    // Blocks, expressions in parentheses or argument lists, operators waiting for their right
    // operand and member or call links that enclose what is being read: the depth of the tree
    // and of every later walk of it.
    int m_depth = 0;

    // One level deeper for as long as it lives; past the bound the statement fails.
    class Nest
    {
    public:
        Nest(Parser& p, const Token& at, int levels = 1) : m_p(p), m_levels(levels)
        {
            if (m_p.m_depth + levels > kMaxNesting)
                m_p.error(at, nestingTooDeep());
            m_p.m_depth += levels;
        }
        ~Nest() { m_p.m_depth -= m_levels; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
        void deeper(const Token& at)
        {
            if (m_p.m_depth + 1 > kMaxNesting)
                m_p.error(at, nestingTooDeep());
            ++m_p.m_depth;
            ++m_levels;
        }
        void shallower()
        {
            --m_p.m_depth;
            --m_levels;
        }

    private:
        Parser& m_p;
        int m_levels;
    };

    const Token& peek(size_t ahead = 0) const
    {
        const size_t i = std::min(m_i + ahead, m_toks.size() - 1);
        return m_toks[i];
    }
    const Token& next()
    {
        const Token& t = m_toks[m_i];
        if (m_i + 1 < m_toks.size())
            ++m_i;
        return t;
    }
    bool atKind(TokenKind k) const { return peek().kind == k; }
    bool atStatementEnd() const
    {
        const TokenKind k = peek().kind;
        return k == TokenKind::Newline || k == TokenKind::Colon || k == TokenKind::End;
    }

    [[noreturn]] void error(const Token& at, const QString& message)
    {
        m_errors.push_back(Diagnostic{at.pos, message});
        throw Failure{};
    }
    void note(const Token& at, const QString& message) { m_errors.push_back(Diagnostic{at.pos, message}); }

    QString shown(const Token& t) const
    {
        switch (t.kind) {
        case TokenKind::Newline: return QStringLiteral("end of line");
        case TokenKind::End: return QStringLiteral("end of script");
        case TokenKind::String: return QStringLiteral("a string");
        default: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
        }
    }

    [[noreturn]] void expected(const QString& what)
    {
        error(peek(), QStringLiteral("expected %1").arg(what));
    }

    void expectWord(const char* word, const char* shownAs)
    {
        if (!peek().is(word))
            expected(QStringLiteral("'%1'").arg(QLatin1String(shownAs)));
        next();
    }

    void expectKind(TokenKind k, const char* shownAs)
    {
        if (!atKind(k))
            expected(QStringLiteral("'%1'").arg(QLatin1String(shownAs)));
        next();
    }

    void expectStatementEnd()
    {
        if (!atStatementEnd())
            expected(QStringLiteral("end of statement"));
    }

    void skipSeparators()
    {
        while (atKind(TokenKind::Newline) || atKind(TokenKind::Colon))
            next();
    }

    void skipLine()
    {
        while (!atKind(TokenKind::Newline) && !atKind(TokenKind::End))
            next();
    }

    // Blocks and procedures (Parser.cpp)
    bool isTerminator() const;
    QString terminatorText(const Token& t) const;
    Block parseBlock();
    void closeBlock(const char* first, const char* second, const char* shownAs);

    // A header that fails is reported; the block below it is still read so that its end
    // does not count as stray.
    template <typename F>
    void header(F&& f)
    {
        try {
            f();
            expectStatementEnd();
        } catch (const Failure&) {
            skipLine();
        }
    }

    std::unique_ptr<Procedure> parseProcedure();
    QString expectName();

    // Statements (ParserStatements.cpp)
    StmtPtr parseStatement();
    StmtPtr parseBlockStatement();
    void skipTooDeepStatement();
    bool opensBlockHere() const;
    bool closesBlockHere() const;
    StmtPtr parseDim();
    StmtPtr parseSet();
    void checkTarget(const Expr& target);
    StmtPtr parseCall();
    StmtPtr parseCallOrAssign();
    StmtPtr parseIf();
    Block parseOneLineBody();
    StmtPtr parseSelect();
    DoStmt::Test loopTest(bool before);
    StmtPtr parseDo();
    StmtPtr parseFor();
    StmtPtr parseWith();
    StmtPtr parseExit();
    StmtPtr parseOnError();

    // Expressions (ParserExpressions.cpp)
    std::vector<ExprPtr> parseArguments(bool closing);
    ExprPtr parseChain(size_t* lastGroup = nullptr, size_t stopAt = 0);
    ExprPtr parsePostfix(ExprPtr e, size_t* lastGroup = nullptr, size_t stopAt = 0);
    ExprPtr parseExpression();

    struct LevelOp
    {
        TokenKind kind;
        const char* word;
        BinaryOp op;
    };

    static const std::vector<std::vector<LevelOp>>& levels();

    // Not takes everything above its level as its operand ("Not a = b" is "Not (a = b)").
    static constexpr size_t kNotLevel = 3;

    const LevelOp* matchOp(size_t level) const;
    ExprPtr parsePrimary();
};

} // namespace qorx::script::detail
