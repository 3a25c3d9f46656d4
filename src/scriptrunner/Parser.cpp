#include "Parser.h"

#include "Lexer.h"

#include <array>
#include <limits>

namespace qorx::script {

namespace {

struct Failure
{
};

class Parser
{
public:
    explicit Parser(LexResult lexed) : m_toks(std::move(lexed.tokens)), m_errors(std::move(lexed.errors)) {}

    ParseResult run()
    {
        ParseResult result;
        for (;;) {
            skipSeparators();
            if (peek().kind == TokenKind::End)
                break;
            const Token& t = peek();
            try {
                if (t.is("sub") || t.is("function")) {
                    result.program.procedures.push_back(parseProcedure());
                    continue;
                }
                if (isTerminator()) {
                    const Token& bad = next();
                    error(bad, QStringLiteral("unexpected '%1'").arg(terminatorText(bad)));
                }
                StmtPtr s = parseStatement();
                expectStatementEnd();
                result.program.statements.push_back(std::move(s));
            } catch (const Failure&) {
                skipLine();
            }
        }
        std::stable_sort(m_errors.begin(), m_errors.end(), [](const Diagnostic& a, const Diagnostic& b) {
            return a.pos.line != b.pos.line ? a.pos.line < b.pos.line : a.pos.column < b.pos.column;
        });
        result.errors = std::move(m_errors);
        return result;
    }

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

    // A keyword that ends the block being read: End If/Sub/..., Else, ElseIf, Case, Loop, Next,
    // and Sub or Function (a procedure cannot start inside another).
    bool isTerminator() const
    {
        const Token& t = peek();
        if (t.kind != TokenKind::Name)
            return false;
        if (t.is("else") || t.is("elseif") || t.is("case") || t.is("loop") || t.is("next"))
            return true;
        if (t.is("end")) {
            const Token& n = peek(1);
            return n.is("if") || n.is("sub") || n.is("function") || n.is("select") || n.is("with");
        }
        return m_procedureDepth > 0 && (t.is("sub") || t.is("function"));
    }

    QString terminatorText(const Token& t) const
    {
        if (t.is("end"))
            return QStringLiteral("End ") + peek().text;
        return t.text;
    }

    Block parseBlock()
    {
        Block block;
        for (;;) {
            skipSeparators();
            if (atKind(TokenKind::End) || isTerminator())
                return block;
            try {
                StmtPtr s = parseStatement();
                expectStatementEnd();
                block.push_back(std::move(s));
            } catch (const Failure&) {
                skipLine();
            }
        }
    }

    // Reads the end of a block ("End If"); a missing one is reported and the block ends there.
    void closeBlock(const char* first, const char* second, const char* shownAs)
    {
        if (peek().is(first) && (!second || peek(1).is(second))) {
            next();
            if (second)
                next();
            return;
        }
        note(peek(), QStringLiteral("expected '%1'").arg(QLatin1String(shownAs)));
    }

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

    std::unique_ptr<Procedure> parseProcedure()
    {
        auto proc = std::make_unique<Procedure>();
        const Token& kw = next();
        proc->isFunction = kw.is("function");
        proc->pos = kw.pos;
        const char* endWord = proc->isFunction ? "function" : "sub";
        if (m_procedureDepth > 0)
            error(kw, QStringLiteral("a procedure cannot be defined inside another"));
        header([&] {
            proc->name = expectName();
            if (atKind(TokenKind::LParen)) {
                next();
                if (!atKind(TokenKind::RParen)) {
                    for (;;) {
                        Parameter p;
                        if (peek().is("byval") || peek().is("byref")) {
                            p.byRef = next().is("byref");
                        }
                        p.pos = peek().pos;
                        p.name = expectName();
                        if (atKind(TokenKind::LParen))
                            error(peek(), QStringLiteral("array parameters are not supported"));
                        proc->params.push_back(p);
                        if (!atKind(TokenKind::Comma))
                            break;
                        next();
                    }
                }
                expectKind(TokenKind::RParen, ")");
            }
        });
        ++m_procedureDepth;
        proc->body = parseBlock();
        --m_procedureDepth;
        closeBlock("end", endWord, proc->isFunction ? "End Function" : "End Sub");
        return proc;
    }

    QString expectName()
    {
        const Token& t = peek();
        if (t.kind != TokenKind::Name)
            expected(QStringLiteral("a name"));
        if (isReserved(t))
            error(t, QStringLiteral("'%1' is a keyword, not a name").arg(t.text));
        return next().text;
    }

    StmtPtr parseStatement()
    {
        const Token& t = peek();
        if (t.kind == TokenKind::Dot)
            return parseCallOrAssign();
        if (t.kind != TokenKind::Name)
            expected(QStringLiteral("a statement"));
        if (t.is("dim"))
            return parseDim();
        if (t.is("set"))
            return parseSet();
        if (t.is("call"))
            return parseCall();
        if (t.is("if") || t.is("select") || t.is("do") || t.is("for") || t.is("with"))
            return parseBlockStatement();
        if (t.is("exit"))
            return parseExit();
        if (t.is("on"))
            return parseOnError();
        if (t.is("sub") || t.is("function"))
            error(t, QStringLiteral("a procedure cannot be defined inside another"));
        if (t.is("end"))
            error(t, QStringLiteral("'End' is not supported"));
        if (isUnsupported(t))
            error(t, QStringLiteral("'%1' is not supported").arg(t.text));
        if (isReserved(t))
            error(t, QStringLiteral("unexpected '%1'").arg(t.text));
        return parseCallOrAssign();
    }

    StmtPtr parseBlockStatement()
    {
        const Token& t = peek();
        // The statement's own level and its header's expression must fit.
        if (m_depth + 2 > kMaxNesting) {
            note(t, nestingTooDeep());
            skipTooDeepStatement();
            throw Failure{};
        }
        Nest nest(*this, t);
        if (t.is("if"))
            return parseIf();
        if (t.is("select"))
            return parseSelect();
        if (t.is("do"))
            return parseDo();
        if (t.is("for"))
            return parseFor();
        return parseWith();
    }

    // Passes over a block statement nested too deep together with every block inside it, so that
    // its lines report nothing further and its end is not taken as stray. Blocks are told by the
    // first words of their lines. Stops before the end of the procedure or script when the block
    // is never closed, and at the last token of the statement otherwise.
    void skipTooDeepStatement()
    {
        int open = 0;
        for (;;) {
            if (opensBlockHere())
                ++open;
            else if (closesBlockHere())
                --open;
            if (open <= 0)
                return;
            skipLine();
            const size_t lineEnd = m_i;
            skipSeparators();
            const Token& t = peek();
            if (t.kind == TokenKind::End || t.is("sub") || t.is("function") ||
                (t.is("end") && (peek(1).is("sub") || peek(1).is("function")))) {
                m_i = lineEnd;
                return;
            }
        }
    }

    bool opensBlockHere() const
    {
        const Token& t = peek();
        if (t.is("select") || t.is("do") || t.is("for") || t.is("with"))
            return true;
        if (!t.is("if"))
            return false;
        // A block If ends its line with Then; a one-line If opens nothing.
        for (size_t k = m_i + 1; k < m_toks.size(); ++k)
            if (m_toks[k].kind == TokenKind::Newline || m_toks[k].kind == TokenKind::End)
                return m_toks[k - 1].is("then");
        return false;
    }

    bool closesBlockHere() const
    {
        const Token& t = peek();
        if (t.is("loop") || t.is("next"))
            return true;
        return t.is("end") && (peek(1).is("if") || peek(1).is("select") || peek(1).is("with"));
    }

    StmtPtr parseDim()
    {
        auto dim = std::make_unique<DimStmt>(next().pos);
        for (;;) {
            DimStmt::Item item;
            const SourcePos pos = peek().pos;
            item.name = std::make_unique<NameExpr>(expectName(), pos);
            if (atKind(TokenKind::LParen)) {
                next();
                if (!atKind(TokenKind::Integer))
                    error(peek(), QStringLiteral("an array needs a whole number as its upper bound"));
                bool ok = false;
                item.upperBound = next().text.toInt(&ok);
                if (!ok || item.upperBound > 10000000)
                    error(peek(), QStringLiteral("the array is too large"));
                if (atKind(TokenKind::Comma))
                    error(peek(), QStringLiteral("arrays of more than one dimension are not supported"));
                expectKind(TokenKind::RParen, ")");
            }
            dim->items.push_back(std::move(item));
            if (!atKind(TokenKind::Comma))
                break;
            next();
        }
        return dim;
    }

    StmtPtr parseSet()
    {
        const SourcePos pos = next().pos;
        ExprPtr target = parseChain();
        checkTarget(*target);
        expectKind(TokenKind::Equal, "=");
        return std::make_unique<AssignStmt>(std::move(target), parseExpression(), true, pos);
    }

    void checkTarget(const Expr& target)
    {
        if (target.kind == ExprKind::Name || target.kind == ExprKind::Member || target.kind == ExprKind::Call)
            return;
        error(peek(), QStringLiteral("cannot assign to this expression"));
    }

    StmtPtr parseCall()
    {
        const SourcePos pos = next().pos;
        ExprPtr chain = parseChain();
        if (chain->kind == ExprKind::Call) {
            auto* call = static_cast<CallExpr*>(chain.get());
            if (call->callee->kind == ExprKind::Name || call->callee->kind == ExprKind::Member)
                return std::make_unique<CallStmt>(std::move(call->callee), std::move(call->args), pos);
        }
        if (chain->kind != ExprKind::Name && chain->kind != ExprKind::Member)
            error(peek(), QStringLiteral("expected a procedure name after 'Call'"));
        if (!atStatementEnd())
            expected(QStringLiteral("'(' around the arguments of 'Call'"));
        return std::make_unique<CallStmt>(std::move(chain), std::vector<ExprPtr>{}, pos);
    }

    // "x = e", "obj.p = e", "a(i) = e", "p", "p args", "obj.m args", "obj.m (arg)", "p(arg)".
    StmtPtr parseCallOrAssign()
    {
        const SourcePos pos = peek().pos;
        const size_t start = m_i;
        size_t lastGroup = 0;
        ExprPtr chain = parseChain(&lastGroup);
        if (atKind(TokenKind::Equal)) {
            checkTarget(*chain);
            next();
            return std::make_unique<AssignStmt>(std::move(chain), parseExpression(), false, pos);
        }
        if (atStatementEnd() || peek().is("else")) {
            if (chain->kind == ExprKind::Call) {
                auto* call = static_cast<CallExpr*>(chain.get());
                if (call->args.size() > 1)
                    error(m_toks[lastGroup], QStringLiteral("cannot use parentheses when calling a Sub"));
                if (call->callee->kind != ExprKind::Name && call->callee->kind != ExprKind::Member)
                    error(m_toks[start], QStringLiteral("expected a procedure call"));
                // "p(x)" passes (x), a value.
                std::vector<ExprPtr> args;
                for (ExprPtr& a : call->args)
                    args.push_back(a ? std::make_unique<ParenExpr>(std::move(a), call->pos) : nullptr);
                return std::make_unique<CallStmt>(std::move(call->callee), std::move(args), pos);
            }
            if (chain->kind != ExprKind::Name && chain->kind != ExprKind::Member)
                error(m_toks[start], QStringLiteral("expected a statement"));
            return std::make_unique<CallStmt>(std::move(chain), std::vector<ExprPtr>{}, pos);
        }
        // Arguments without parentheses follow. A group in parentheses that ended the chain
        // belongs to them: "obj.m (a), b".
        if (chain->kind == ExprKind::Call && lastGroup > 0) {
            m_i = start;
            chain = parseChain(nullptr, lastGroup);
        }
        if (chain->kind != ExprKind::Name && chain->kind != ExprKind::Member)
            error(m_toks[start], QStringLiteral("expected a procedure call"));
        std::vector<ExprPtr> args = parseArguments(false);
        return std::make_unique<CallStmt>(std::move(chain), std::move(args), pos);
    }

    // Arguments separated by commas; any may be left out. With `closing`, up to ")".
    std::vector<ExprPtr> parseArguments(bool closing)
    {
        std::vector<ExprPtr> args;
        auto argumentEnds = [&] {
            return atKind(TokenKind::Comma) || (closing ? atKind(TokenKind::RParen) : (atStatementEnd() || peek().is("else")));
        };
        if (closing && atKind(TokenKind::RParen))
            return args;
        for (;;) {
            args.push_back(argumentEnds() ? nullptr : parseExpression());
            if (!atKind(TokenKind::Comma))
                break;
            next();
        }
        return args;
    }

    // A name or ".name" followed by ".member" and "(arguments)" parts. `lastGroup` receives the
    // token index of the "(" of a final argument group; reading stops before the token `stopAt`.
    ExprPtr parseChain(size_t* lastGroup = nullptr, size_t stopAt = 0)
    {
        ExprPtr e;
        const Token& t = peek();
        if (t.kind == TokenKind::Dot) {
            next();
            const Token& n = peek();
            if (n.kind != TokenKind::Name)
                expected(QStringLiteral("a member name after '.'"));
            next();
            e = std::make_unique<MemberExpr>(nullptr, n.text, t.pos);
        } else {
            const SourcePos pos = t.pos;
            e = std::make_unique<NameExpr>(expectName(), pos);
        }
        return parsePostfix(std::move(e), lastGroup, stopAt);
    }

    ExprPtr parsePostfix(ExprPtr e, size_t* lastGroup = nullptr, size_t stopAt = 0)
    {
        // Every link holds the one before it: "a.b(1).c" is as deep as it is long.
        Nest links(*this, peek(), 0);
        for (;;) {
            if (stopAt && m_i == stopAt)
                return e;
            // "obj.m .x" passes the With member .x to obj.m.
            if (atKind(TokenKind::Dot) && !peek().spaceBefore) {
                links.deeper(peek());
                next();
                const Token& n = peek();
                if (n.kind != TokenKind::Name)
                    expected(QStringLiteral("a member name after '.'"));
                next();
                e = std::make_unique<MemberExpr>(std::move(e), n.text, n.pos);
                if (lastGroup)
                    *lastGroup = 0;
            } else if (atKind(TokenKind::LParen)) {
                links.deeper(peek());
                const size_t at = m_i;
                const SourcePos pos = next().pos;
                std::vector<ExprPtr> args = parseArguments(true);
                expectKind(TokenKind::RParen, ")");
                e = std::make_unique<CallExpr>(std::move(e), std::move(args), pos);
                if (lastGroup)
                    *lastGroup = at;
            } else {
                return e;
            }
        }
    }

    StmtPtr parseIf()
    {
        auto stmt = std::make_unique<IfStmt>(next().pos);
        IfStmt::Branch first;
        bool oneLine = false;
        header([&] {
            first.condition = parseExpression();
            expectWord("then", "Then");
            oneLine = !atKind(TokenKind::Newline) && !atKind(TokenKind::End);
            if (oneLine) {
                first.body = parseOneLineBody();
                if (peek().is("else")) {
                    next();
                    stmt->elseBody = parseOneLineBody();
                }
            }
        });
        stmt->branches.push_back(std::move(first));
        if (oneLine)
            return stmt;
        stmt->branches.back().body = parseBlock();
        while (peek().is("elseif")) {
            IfStmt::Branch branch;
            next();
            header([&] {
                branch.condition = parseExpression();
                expectWord("then", "Then");
            });
            branch.body = parseBlock();
            stmt->branches.push_back(std::move(branch));
        }
        if (peek().is("else")) {
            next();
            stmt->elseBody = parseBlock();
        }
        closeBlock("end", "if", "End If");
        return stmt;
    }

    // The statements of a one-line If, separated by ":", up to Else or the end of the line.
    Block parseOneLineBody()
    {
        Block body;
        for (;;) {
            if (atKind(TokenKind::Colon)) {
                next();
                continue;
            }
            if (atKind(TokenKind::Newline) || atKind(TokenKind::End) || peek().is("else"))
                return body;
            body.push_back(parseStatement());
            if (!atStatementEnd() && !peek().is("else"))
                expected(QStringLiteral("end of statement"));
        }
    }

    StmtPtr parseSelect()
    {
        auto stmt = std::make_unique<SelectStmt>(next().pos);
        header([&] {
            expectWord("case", "Case");
            stmt->subject = parseExpression();
        });
        skipSeparators();
        while (peek().is("case")) {
            const Token& caseToken = next();
            if (peek().is("else")) {
                next();
                if (stmt->hasElse)
                    note(caseToken, QStringLiteral("a second 'Case Else'"));
                stmt->hasElse = true;
                stmt->elseBody = parseBlock();
                continue;
            }
            SelectStmt::Case c;
            header([&] {
                for (;;) {
                    c.labels.push_back(parseExpression());
                    if (!atKind(TokenKind::Comma))
                        break;
                    next();
                }
            });
            c.body = parseBlock();
            if (stmt->hasElse)
                note(caseToken, QStringLiteral("'Case' after 'Case Else'"));
            stmt->cases.push_back(std::move(c));
        }
        closeBlock("end", "select", "End Select");
        return stmt;
    }

    DoStmt::Test loopTest(bool before)
    {
        if (peek().is("while")) {
            next();
            return before ? DoStmt::Test::WhileBefore : DoStmt::Test::WhileAfter;
        }
        if (peek().is("until")) {
            next();
            return before ? DoStmt::Test::UntilBefore : DoStmt::Test::UntilAfter;
        }
        return DoStmt::Test::None;
    }

    StmtPtr parseDo()
    {
        auto stmt = std::make_unique<DoStmt>(next().pos);
        header([&] {
            stmt->test = loopTest(true);
            if (stmt->test != DoStmt::Test::None)
                stmt->condition = parseExpression();
        });
        stmt->body = parseBlock();
        if (!peek().is("loop")) {
            note(peek(), QStringLiteral("expected 'Loop'"));
            return stmt;
        }
        const Token& loop = next();
        const DoStmt::Test after = loopTest(false);
        if (after != DoStmt::Test::None) {
            if (stmt->test != DoStmt::Test::None)
                error(loop, QStringLiteral("a loop cannot test both at 'Do' and at 'Loop'"));
            stmt->test = after;
            stmt->condition = parseExpression();
        }
        return stmt;
    }

    StmtPtr parseFor()
    {
        auto stmt = std::make_unique<ForStmt>(next().pos);
        header([&] {
            if (peek().is("each"))
                error(peek(), QStringLiteral("'For Each' is not supported"));
            const SourcePos pos = peek().pos;
            stmt->counter = std::make_unique<NameExpr>(expectName(), pos);
            expectKind(TokenKind::Equal, "=");
            stmt->from = parseExpression();
            expectWord("to", "To");
            stmt->to = parseExpression();
            if (peek().is("step")) {
                next();
                stmt->step = parseExpression();
            }
        });
        stmt->body = parseBlock();
        if (!peek().is("next")) {
            note(peek(), QStringLiteral("expected 'Next'"));
            return stmt;
        }
        next();
        if (peek().kind == TokenKind::Name && !peek().is("else")) {
            const Token& n = next();
            if (stmt->counter && n.text.compare(stmt->counter->name, Qt::CaseInsensitive) != 0)
                error(n, QStringLiteral("'Next %1' does not close 'For %2'").arg(n.text, stmt->counter->name));
        }
        return stmt;
    }

    StmtPtr parseWith()
    {
        auto stmt = std::make_unique<WithStmt>(next().pos);
        header([&] { stmt->object = parseExpression(); });
        stmt->body = parseBlock();
        closeBlock("end", "with", "End With");
        return stmt;
    }

    StmtPtr parseExit()
    {
        const SourcePos pos = next().pos;
        const Token& what = peek();
        ExitKind kind = ExitKind::Sub;
        if (what.is("sub"))
            kind = ExitKind::Sub;
        else if (what.is("function"))
            kind = ExitKind::Function;
        else if (what.is("do"))
            kind = ExitKind::Do;
        else if (what.is("for"))
            kind = ExitKind::For;
        else
            expected(QStringLiteral("'Sub', 'Function', 'Do' or 'For' after 'Exit'"));
        next();
        return std::make_unique<ExitStmt>(kind, pos);
    }

    StmtPtr parseOnError()
    {
        const SourcePos pos = next().pos;
        expectWord("error", "Error");
        if (peek().is("resume")) {
            next();
            expectWord("next", "Next");
            return std::make_unique<OnErrorStmt>(true, pos);
        }
        if (peek().is("goto")) {
            next();
            if (!atKind(TokenKind::Integer) || peek().text != QLatin1String("0"))
                error(peek(), QStringLiteral("only 'On Error GoTo 0' is supported"));
            next();
            return std::make_unique<OnErrorStmt>(false, pos);
        }
        expected(QStringLiteral("'Resume Next' or 'GoTo 0'"));
    }

    // Expressions, lowest precedence first: Xor, Or, And, Not, comparisons, &, + -, Mod, \, * /,
    // unary minus. Read with a stack of operators rather than a function per level, so that a chain
    // of any length ("a & b & c ...", "- - - x") costs no depth: a chain becomes a left-leaning tree
    // (or a run of unary nodes), which every later walk follows in a loop. What does nest, an
    // operand that lower operators wait for, counts against the bound.
    ExprPtr parseExpression()
    {
        Nest nest(*this, peek());
        struct Pending
        {
            size_t level;
            bool unary;
            UnaryOp unaryOp;
            BinaryOp binaryOp;
            SourcePos pos;
        };
        std::vector<ExprPtr> operands;
        std::vector<Pending> pending;
        auto reduce = [&] {
            const Pending op = pending.back();
            pending.pop_back();
            if (op.unary) {
                operands.back() = std::make_unique<UnaryExpr>(op.unaryOp, std::move(operands.back()), op.pos);
                return;
            }
            ExprPtr right = std::move(operands.back());
            operands.pop_back();
            operands.back() = std::make_unique<BinaryExpr>(op.binaryOp, std::move(operands.back()), std::move(right), op.pos);
            nest.shallower();
        };
        for (;;) {
            for (;;) {
                if (peek().is("not")) {
                    pending.push_back({kNotLevel, true, UnaryOp::Not, BinaryOp::And, next().pos});
                } else if (atKind(TokenKind::Minus)) {
                    pending.push_back({levels().size(), true, UnaryOp::Negate, BinaryOp::And, next().pos});
                } else if (atKind(TokenKind::Plus)) {
                    next();
                } else {
                    break;
                }
            }
            operands.push_back(parsePrimary());
            size_t level = 0;
            const LevelOp* op = nullptr;
            for (; level < levels().size() && !op; ++level)
                op = matchOp(level);
            if (!op)
                break;
            --level;
            while (!pending.empty() && pending.back().level >= level)
                reduce();
            nest.deeper(peek());
            pending.push_back({level, false, UnaryOp::Not, op->op, next().pos});
        }
        while (!pending.empty())
            reduce();
        return std::move(operands.back());
    }

    struct LevelOp
    {
        TokenKind kind;
        const char* word;
        BinaryOp op;
    };

    static const std::vector<std::vector<LevelOp>>& levels()
    {
        static const std::vector<std::vector<LevelOp>> table = {
            {{TokenKind::Name, "xor", BinaryOp::Xor}},
            {{TokenKind::Name, "or", BinaryOp::Or}},
            {{TokenKind::Name, "and", BinaryOp::And}},
            {}, // Not
            {{TokenKind::Equal, nullptr, BinaryOp::Equal},
             {TokenKind::NotEqual, nullptr, BinaryOp::NotEqual},
             {TokenKind::Less, nullptr, BinaryOp::Less},
             {TokenKind::Greater, nullptr, BinaryOp::Greater},
             {TokenKind::LessEqual, nullptr, BinaryOp::LessEqual},
             {TokenKind::GreaterEqual, nullptr, BinaryOp::GreaterEqual},
             {TokenKind::Name, "is", BinaryOp::Is}},
            {{TokenKind::Ampersand, nullptr, BinaryOp::Concat}},
            {{TokenKind::Plus, nullptr, BinaryOp::Add}, {TokenKind::Minus, nullptr, BinaryOp::Subtract}},
            {{TokenKind::Name, "mod", BinaryOp::Mod}},
            {{TokenKind::Backslash, nullptr, BinaryOp::IntDivide}},
            {{TokenKind::Star, nullptr, BinaryOp::Multiply}, {TokenKind::Slash, nullptr, BinaryOp::Divide}},
        };
        return table;
    }

    // Not takes everything above its level as its operand ("Not a = b" is "Not (a = b)").
    static constexpr size_t kNotLevel = 3;

    const LevelOp* matchOp(size_t level) const
    {
        const Token& t = peek();
        for (const LevelOp& op : levels()[level]) {
            if (t.kind != op.kind)
                continue;
            if (op.word && !t.is(op.word))
                continue;
            return &op;
        }
        return nullptr;
    }

    ExprPtr parsePrimary()
    {
        const Token& t = peek();
        switch (t.kind) {
        case TokenKind::Integer: {
            next();
            bool ok = false;
            const qint64 n = t.text.toLongLong(&ok);
            if (!ok)
                return std::make_unique<LiteralExpr>(Value(t.text.toDouble()), t.pos);
            return std::make_unique<LiteralExpr>(Value::number(n), t.pos);
        }
        case TokenKind::Decimal:
            next();
            return std::make_unique<LiteralExpr>(Value(t.text.toDouble()), t.pos);
        case TokenKind::String:
            next();
            return std::make_unique<LiteralExpr>(Value(t.text), t.pos);
        case TokenKind::LParen: {
            next();
            ExprPtr inner = parseExpression();
            expectKind(TokenKind::RParen, ")");
            return std::make_unique<ParenExpr>(std::move(inner), t.pos);
        }
        case TokenKind::Dot: return parseChain();
        case TokenKind::Name: break;
        default: expected(QStringLiteral("an expression, found %1").arg(shown(t)));
        }
        if (t.is("true") || t.is("false")) {
            next();
            return std::make_unique<LiteralExpr>(Value(t.is("true")), t.pos);
        }
        if (t.is("empty")) {
            next();
            return std::make_unique<LiteralExpr>(Value(), t.pos);
        }
        if (t.is("null")) {
            next();
            return std::make_unique<LiteralExpr>(Value::null(), t.pos);
        }
        if (t.is("nothing")) {
            next();
            return std::make_unique<LiteralExpr>(Value::nothing(), t.pos);
        }
        if (isUnsupported(t))
            error(t, QStringLiteral("'%1' is not supported").arg(t.text));
        if (isReserved(t))
            expected(QStringLiteral("an expression, found %1").arg(shown(t)));
        return parseChain();
    }
};

} // namespace

QString nestingTooDeep()
{
    return QStringLiteral("nesting too deep (more than %1 levels)").arg(kMaxNesting);
}

ParseResult parse(const QString& text)
{
    return Parser(tokenize(text)).run();
}

} // namespace qorx::script
