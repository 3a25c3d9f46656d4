/*
 * Turns the token list into a Program by recursive descent, keeping top-level statements and
 * procedures in separate lists. A syntax error is recorded and thrown as a Failure, which the
 * nearest statement loop or procedure header catches, so one pass reports errors from several
 * lines. Blocks stop in front of their end word without taking it, and whoever opened the block
 * then checks it with closeBlock. All methods share one token position, which only moves forward.
 */
#include "ParserInternal.h"

#include <algorithm>

namespace qorx::script {

namespace detail {

ParseResult Parser::run()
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
            // Blocks take their own end words, so one met here is stray. It must be consumed
            // before the error, because terminatorText reads the word after "End" from the new
            // position.
            if (isTerminator()) {
                const Token& bad = next();
                error(bad, QStringLiteral("unexpected '%1'").arg(terminatorText(bad)));
            }
            StmtPtr s = parseStatement();
            expectStatementEnd();
            result.program.statements.push_back(std::move(s));
        } catch (const Failure&) {
            // Stops at the newline, not at a colon: in "x = : y = 1" the second statement is
            // dropped too.
            skipLine();
        }
    }
    // The list began with the lexer's errors, so the parser's later ones have to be merged in by
    // position.
    std::stable_sort(m_errors.begin(), m_errors.end(), [](const Diagnostic& a, const Diagnostic& b) {
        return a.pos.line != b.pos.line ? a.pos.line < b.pos.line : a.pos.column < b.pos.column;
    });
    result.errors = std::move(m_errors);
    return result;
}

// A keyword that ends the block being read: End If/Sub/..., Else, ElseIf, Case, Loop, Next,
// and Sub or Function (a procedure cannot start inside another).
bool Parser::isTerminator() const
{
    const Token& t = peek();
    if (t.kind != TokenKind::Name)
        return false;
    if (t.is("else") || t.is("elseif") || t.is("case") || t.is("loop") || t.is("next"))
        return true;
    // "End" counts only together with its second word; alone it is left to parseStatement.
    if (t.is("end")) {
        const Token& n = peek(1);
        return n.is("if") || n.is("sub") || n.is("function") || n.is("select") || n.is("with");
    }
    return m_procedureDepth > 0 && (t.is("sub") || t.is("function"));
}

QString Parser::terminatorText(const Token& t) const
{
    if (t.is("end"))
        return QStringLiteral("End ") + peek().text;
    return t.text;
}

Block Parser::parseBlock()
{
    Block block;
    for (;;) {
        skipSeparators();
        // The end word stays unread. With "End If" missing before "End Sub", the If reports it and
        // the procedure still finds its own end.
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
void Parser::closeBlock(const char* first, const char* second, const char* shownAs)
{
    if (peek().is(first) && (!second || peek(1).is(second))) {
        next();
        if (second)
            next();
        return;
    }
    // Noted, not thrown, so the block already read is kept and no line is skipped.
    note(peek(), QStringLiteral("expected '%1'").arg(QLatin1String(shownAs)));
}

std::unique_ptr<Procedure> Parser::parseProcedure()
{
    auto proc = std::make_unique<Procedure>();
    const Token& kw = next();
    proc->isFunction = kw.is("function");
    proc->pos = kw.pos;
    const char* endWord = proc->isFunction ? "function" : "sub";
    if (m_procedureDepth > 0)
        error(kw, QStringLiteral("a procedure cannot be defined inside another"));
    // A failure in the name or parameters is caught inside header, so the body and its end are
    // still read.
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
    // Reached even after syntax errors, since parseBlock catches each Failure itself.
    --m_procedureDepth;
    closeBlock("end", endWord, proc->isFunction ? "End Function" : "End Sub");
    return proc;
}

QString Parser::expectName()
{
    const Token& t = peek();
    if (t.kind != TokenKind::Name)
        expected(QStringLiteral("a name"));
    // Checked before the token is consumed, so the error leaves the position at the keyword.
    if (isReserved(t))
        error(t, QStringLiteral("'%1' is a keyword, not a name").arg(t.text));
    return next().text;
}

} // namespace detail

QString nestingTooDeep()
{
    return QStringLiteral("nesting too deep (more than %1 levels)").arg(kMaxNesting);
}

ParseResult parse(const QString& text)
{
    return detail::Parser(tokenize(text)).run();
}

} // namespace qorx::script
