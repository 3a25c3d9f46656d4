#include "ParserInternal.h"

namespace qorx::script::detail {

// Arguments separated by commas; any may be left out. With `closing`, up to ")".
std::vector<ExprPtr> Parser::parseArguments(bool closing)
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
ExprPtr Parser::parseChain(size_t* lastGroup, size_t stopAt)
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

ExprPtr Parser::parsePostfix(ExprPtr e, size_t* lastGroup, size_t stopAt)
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

// Expressions, lowest precedence first: Xor, Or, And, Not, comparisons, &, + -, Mod, \, * /,
// unary minus. Read with a stack of operators rather than a function per level, so that a chain
// of any length ("a & b & c ...", "- - - x") costs no depth: a chain becomes a left-leaning tree
// (or a run of unary nodes), which every later walk follows in a loop. What does nest, an
// operand that lower operators wait for, counts against the bound.
ExprPtr Parser::parseExpression()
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

const std::vector<std::vector<Parser::LevelOp>>& Parser::levels()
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

const Parser::LevelOp* Parser::matchOp(size_t level) const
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

ExprPtr Parser::parsePrimary()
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

} // namespace qorx::script::detail
