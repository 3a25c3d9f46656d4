/*
 * Turns tokens into statement nodes by recursive descent. parseStatement picks a parser by the
 * first word, and block statements pass through parseBlockStatement, which checks the nesting
 * bound first. The parsers share the read position m_i, so each must be entered on its statement's
 * first token. note records a message and carries on, while error and expected do not come back to
 * the line after them. Block parsers read their first line inside header, then the body, then the
 * closing words; a header that was not read to its end can leave fields of the node null.
 */
#include "ParserInternal.h"

namespace qorx::script::detail {

StmtPtr Parser::parseStatement()
{
    const Token& t = peek();
    // A leading dot, as in ".p = 1", names a member of the enclosing With object, so a statement
    // may begin without a name. Whether there is such a With is checked by the resolver.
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
    // These words get messages of their own, so they have to be tested before the general checks
    // below.
    if (t.is("sub") || t.is("function"))
        error(t, QStringLiteral("a procedure cannot be defined inside another"));
    if (t.is("end"))
        error(t, QStringLiteral("'End' is not supported"));
    if (isUnsupported(t))
        error(t, QStringLiteral("'%1' is not supported").arg(t.text));
    if (isReserved(t))
        error(t, QStringLiteral("unexpected '%1'").arg(t.text));
    // Assignment and call look alike until the whole chain of names, members and groups has been
    // read, so one parser handles both.
    return parseCallOrAssign();
}

StmtPtr Parser::parseBlockStatement()
{
    const Token& t = peek();
    // The statement's own level and its header's expression must fit.
    if (m_depth + 2 > kMaxNesting) {
        // With a bound of N, a statement is accepted at depth N - 2 and refused at N - 1. The
        // message is recorded with note, not error, because the position must still move past the
        // block before the failure is thrown.
        note(t, nestingTooDeep());
        skipTooDeepStatement();
        throw Failure{};
    }
    // A local object, so the level lasts until the chosen parser returns or throws.
    Nest nest(*this, t);
    if (t.is("if"))
        return parseIf();
    if (t.is("select"))
        return parseSelect();
    if (t.is("do"))
        return parseDo();
    if (t.is("for"))
        return parseFor();
    // parseStatement sends only five words here, so With is what remains.
    return parseWith();
}

// Passes over a block statement nested too deep together with every block inside it, so that
// its lines report nothing further and its end is not taken as stray. Blocks are told by the
// first words of their lines. Stops before the end of the procedure or script when the block
// is never closed, and at the last token of the statement otherwise.
void Parser::skipTooDeepStatement()
{
    // Blocks are counted, not matched by kind. For, If ... Then, End If, Next gives 1, 2, 1, 0 and
    // stops on the line of Next.
    int open = 0;
    for (;;) {
        if (opensBlockHere())
            ++open;
        else if (closesBlockHere())
            --open;
        // A one-line If opens nothing, so the count is still 0 on the first pass and the position
        // does not move.
        if (open <= 0)
            return;
        skipLine();
        // Kept from before the separators are skipped, so that going back leaves the line end in
        // front of "End Sub" for the caller to find.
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

// For an If, looks at the token just before the line end: "If a Then" ends in Then and opens a
// block, "If a Then b = 1" ends in 1 and does not. The scan starts one past the If, so k - 1 is a
// valid index.
bool Parser::opensBlockHere() const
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

// Else, ElseIf and Case neither open nor close a block, so they leave the count in
// skipTooDeepStatement alone.
bool Parser::closesBlockHere() const
{
    const Token& t = peek();
    if (t.is("loop") || t.is("next"))
        return true;
    return t.is("end") && (peek(1).is("if") || peek(1).is("select") || peek(1).is("with"));
}

// Reads a comma-separated list such as "Dim a, b(10)". Array bounds must be literal whole numbers,
// so nothing in a Dim needs evaluating.
StmtPtr Parser::parseDim()
{
    auto dim = std::make_unique<DimStmt>(next().pos);
    for (;;) {
        DimStmt::Item item;
        // Taken in a statement of its own: the order in which call arguments are evaluated is not
        // fixed, and expectName moves past the name.
        const SourcePos pos = peek().pos;
        item.name = std::make_unique<NameExpr>(expectName(), pos);
        if (atKind(TokenKind::LParen)) {
            next();
            if (!atKind(TokenKind::Integer))
                error(peek(), QStringLiteral("an array needs a whole number as its upper bound"));
            bool ok = false;
            item.upperBound = next().text.toInt(&ok);
            // toInt clears ok for digits that do not fit an int. A bound of 10000000 still passes,
            // 10000001 does not.
            if (!ok || item.upperBound > 10000000)
                error(peek(), QStringLiteral("the array is too large"));
            // Tested before the closing parenthesis is demanded, so "Dim a(2, 3)" gets this
            // message and not one about a missing ")".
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

// Builds the same node as a plain assignment; the flag true is what tells Set apart.
StmtPtr Parser::parseSet()
{
    const SourcePos pos = next().pos;
    ExprPtr target = parseChain();
    checkTarget(*target);
    expectKind(TokenKind::Equal, "=");
    return std::make_unique<AssignStmt>(std::move(target), parseExpression(), true, pos);
}

// Judges only the shape of the target. Call is allowed because "a(i)" is parsed as a call; whether
// the name can take a value is decided by the resolver.
void Parser::checkTarget(const Expr& target)
{
    if (target.kind == ExprKind::Name || target.kind == ExprKind::Member || target.kind == ExprKind::Call)
        return;
    error(peek(), QStringLiteral("cannot assign to this expression"));
}

// Unwraps the outermost call of the chain, so "Call p(1, 2)" becomes callee p with two arguments,
// passed on without the ParenExpr that parseCallOrAssign adds. "Call f(1)(2)" is refused because
// its callee is itself a call.
StmtPtr Parser::parseCall()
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
    // Catches "Call p 1", where the arguments lack parentheses.
    if (!atStatementEnd())
        expected(QStringLiteral("'(' around the arguments of 'Call'"));
    return std::make_unique<CallStmt>(std::move(chain), std::vector<ExprPtr>{}, pos);
}

// "x = e", "obj.p = e", "a(i) = e", "p", "p args", "obj.m args", "obj.m (arg)", "p(arg)".
StmtPtr Parser::parseCallOrAssign()
{
    const SourcePos pos = peek().pos;
    // Remembered so that the chain can be read a second time from here.
    const size_t start = m_i;
    // Index of the token that begins the chain's last group in parentheses. 0 means none, since a
    // group cannot be the first token of a chain.
    size_t lastGroup = 0;
    ExprPtr chain = parseChain(&lastGroup);
    // Only an "=" directly after the chain assigns. In "p a = 1" the chain is just p, so "a = 1"
    // is read as an argument.
    if (atKind(TokenKind::Equal)) {
        checkTarget(*chain);
        next();
        return std::make_unique<AssignStmt>(std::move(chain), parseExpression(), false, pos);
    }
    // Else ends the statement too, as in the one-line "If a Then p Else q".
    if (atStatementEnd() || peek().is("else")) {
        if (chain->kind == ExprKind::Call) {
            auto* call = static_cast<CallExpr*>(chain.get());
            // "p(1)" and "p()" are accepted, "p(1, 2)" is not; with Call in front the latter is
            // fine.
            if (call->args.size() > 1)
                error(m_toks[lastGroup], QStringLiteral("cannot use parentheses when calling a Sub"));
            if (call->callee->kind != ExprKind::Name && call->callee->kind != ExprKind::Member)
                error(m_toks[start], QStringLiteral("expected a procedure call"));
            // "p(x)" passes (x), a value.
            std::vector<ExprPtr> args;
            // An omitted argument is a null entry and stays null, so the argument count and
            // positions are kept.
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
        // For "obj.m (a), b" the first reading took "(a)" as the call's arguments and stopped at
        // the comma. The second stops before that group, leaving obj.m as the callee and "(a), b"
        // for parseArguments.
        m_i = start;
        chain = parseChain(nullptr, lastGroup);
    }
    if (chain->kind != ExprKind::Name && chain->kind != ExprKind::Member)
        error(m_toks[start], QStringLiteral("expected a procedure call"));
    std::vector<ExprPtr> args = parseArguments(false);
    return std::make_unique<CallStmt>(std::move(chain), std::move(args), pos);
}

// Handles both forms: a one-line If returns as soon as its line is read, and a block If goes on to
// its ElseIf and Else parts and needs End If.
StmtPtr Parser::parseIf()
{
    auto stmt = std::make_unique<IfStmt>(next().pos);
    IfStmt::Branch first;
    bool oneLine = false;
    header([&] {
        first.condition = parseExpression();
        expectWord("then", "Then");
        // Set before the body is read, because it decides afterwards whether End If is looked for.
        // A colon after Then also makes the If one-line.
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
    // Else is taken once and last, so a further Else or ElseIf runs into the demand for End If.
    if (peek().is("else")) {
        next();
        stmt->elseBody = parseBlock();
    }
    closeBlock("end", "if", "End If");
    return stmt;
}

// The statements of a one-line If, separated by ":", up to Else or the end of the line.
Block Parser::parseOneLineBody()
{
    Block body;
    for (;;) {
        // Skipping colons here allows empty statements, as in "p : : q".
        if (atKind(TokenKind::Colon)) {
            next();
            continue;
        }
        // May return an empty body. In "If a Then If b Then p Else q" the inner If reaches Else
        // first, so q belongs to it.
        if (atKind(TokenKind::Newline) || atKind(TokenKind::End) || peek().is("else"))
            return body;
        body.push_back(parseStatement());
        if (!atStatementEnd() && !peek().is("else"))
            expected(QStringLiteral("end of statement"));
    }
}

// Reads the subject, then Case parts until something else turns up, which must be End Select.
// "Case 1, 2" gives one case with two labels.
StmtPtr Parser::parseSelect()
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
            // Recorded with note so that the remaining cases are still read; the later Else body
            // replaces the earlier one.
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

// Consumes While or Until if present and leaves the condition to the caller. Without either word
// nothing is consumed.
DoStmt::Test Parser::loopTest(bool before)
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

// Accepts a test at Do or at Loop, or none at all, but not both.
StmtPtr Parser::parseDo()
{
    auto stmt = std::make_unique<DoStmt>(next().pos);
    header([&] {
        stmt->test = loopTest(true);
        if (stmt->test != DoStmt::Test::None)
            stmt->condition = parseExpression();
    });
    stmt->body = parseBlock();
    if (!peek().is("loop")) {
        // The unexpected token is not consumed, so the caller can still make sense of it.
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

// Reads "For i = a To b", an optional Step, the body and Next with an optional counter name.
StmtPtr Parser::parseFor()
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
    // Else can follow Next inside a one-line If, so it is not taken for a counter name.
    if (peek().kind == TokenKind::Name && !peek().is("else")) {
        const Token& n = next();
        // counter is null when the header failed early, and then there is nothing to compare. Case
        // is ignored, so "Next I" closes "For i".
        if (stmt->counter && n.text.compare(stmt->counter->name, Qt::CaseInsensitive) != 0)
            error(n, QStringLiteral("'Next %1' does not close 'For %2'").arg(n.text, stmt->counter->name));
    }
    return stmt;
}

StmtPtr Parser::parseWith()
{
    auto stmt = std::make_unique<WithStmt>(next().pos);
    header([&] { stmt->object = parseExpression(); });
    stmt->body = parseBlock();
    closeBlock("end", "with", "End With");
    return stmt;
}

// Checks the word only; whether the Exit sits in a matching loop or procedure is left to the
// resolver.
StmtPtr Parser::parseExit()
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

// The node's flag is true for Resume Next and false for GoTo 0.
StmtPtr Parser::parseOnError()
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
        // Compares the text, so only the single digit 0 passes and "00" is refused.
        if (!atKind(TokenKind::Integer) || peek().text != QLatin1String("0"))
            error(peek(), QStringLiteral("only 'On Error GoTo 0' is supported"));
        next();
        return std::make_unique<OnErrorStmt>(false, pos);
    }
    expected(QStringLiteral("'Resume Next' or 'GoTo 0'"));
}

} // namespace qorx::script::detail
