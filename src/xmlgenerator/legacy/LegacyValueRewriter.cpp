/*
 * Rewrites the shorthands of one legacy rule text in a fixed order: target references first, then
 * empty() assignments, then default() assignments, each step reading the text that the step before
 * it produced. A failing step is recorded under its own handler and ends the chain with false.
 * m_current follows the working text because the failure handlers read it for their hint.
 * Positions from vb::InStr count from 1, with 0 for no match, while the token helper counts from
 * 0.
 */
#include "LegacyValueRewriter.h"

#include "LegacyContext.h"
#include "RuleLexer.h"
#include "RuleText.h"
#include "ValueRewriter.h"
#include "Vb.h"

using qorx::vb::Compare;

namespace qorx::xmlgen::legacy {

namespace {

const QString QuotedBlank = QStringLiteral("\" \"");

// Legacy rule text as its empty(), default() and target( steps read it: the stored text, where
// "|" ends a statement's code as well as an apostrophe does.
constexpr lex::Syntax ShorthandSyntax{QChar(u'|'), lex::Apostrophe::Comment, true, true, false, true};

// Whether the character at `at` (from 0) belongs to a literal or a comment.
bool insideLiteralOrComment(const QString& text, qsizetype at)
{
    // Tokens come in text order, so the first one that ends past the position decides; if it
    // starts later, the position lies between tokens and counts as code.
    for (const lex::Token& token : lex::tokenize(text, ShorthandSyntax))
        if (token.end() > at)
            return token.start <= at && (lex::isLiteral(token.kind) || token.kind == lex::TokenKind::Comment);
    return false;
}

} // namespace

bool LegacyValueRewriter::replaceEmptyDefaultTarget(const QString& sourceAppl, const QString& targetAppl,
                                                    const QString& text, QString& result)
{
    // Cleared up front so that a return of false leaves the caller an empty result.
    result.clear();
    m_current = text;
    return guarded(
        m_ctx, Handler::ReplaceAll,
        [&] {
            QString t;
            if (!replaceTarget(sourceAppl, targetAppl, text, t))
                return false;
            m_current = t;
            if (t.contains(QLatin1String("empty"))) {
                QString r;
                if (!replaceEmptyDefault(sourceAppl, t, true, r))
                    return false;
                t = r;
                m_current = t;
            }
            if (t.contains(QLatin1String("default"))) {
                QString r;
                if (!replaceEmptyDefault(sourceAppl, t, false, r))
                    return false;
                t = r;
            }
            result = t;
            return true;
        },
        [&] { return m_current; });
}

bool LegacyValueRewriter::replaceTarget(const QString&, const QString& targetAppl, const QString& text,
                                        QString& result)
{
    result.clear();
    // The handler as `guarded` runs it, without a function object per rule.
    try {
        // With a legacy target application the text passes through unchanged, target references
        // included.
        result = m_ctx.targetIsLegacy ? text : targets(targetAppl, text);
        return true;
    } catch (...) {
        m_ctx.failWith(Handler::ReplaceTarget, asQorxError(std::current_exception()));
        return false;
    }
}

QString LegacyValueRewriter::targets(const QString& targetAppl, QString t)
{
    // The rewrite's own first search, made before its call is set up: most rules name no target.
    if (!t.contains(QLatin1StringView("target"), Qt::CaseInsensitive))
        return t;
    return rewriteTargets(
        std::move(t), Compare::Text,
        [&](const QString& reference) { return ValueRewriter(m_ctx).enumConstant(targetAppl, reference); },
        &ShorthandSyntax);
}

bool LegacyValueRewriter::replaceEmptyDefault(const QString&, const QString& text, bool emptyMode,
                                              QString& result)
{
    m_current = text;
    return guarded(
        m_ctx, Handler::ReplaceEmptyDefault,
        [&] {
            result = emptyDefault(text, emptyMode);
            return true;
        },
        [&] { return m_current; });
}

QString LegacyValueRewriter::emptyDefault(const QString& text, bool emptyMode)
{
    const QString keyword = emptyMode ? QStringLiteral("empty") : QStringLiteral("default");
    const QString call = keyword + QStringLiteral("()");
    QString t = text;
    qint64 p = vb::InStr(t.toLower(), keyword);
    while (p != 0) {
        // A keyword inside a literal or a comment is text, and so is an "=" or a call there.
        if (!insideLiteralOrComment(t, p - 1)) {
            const StatementAround st = statementAround(t, p, &ShorthandSyntax);
            // A statement without an "=" or without the call outside its literals stays as it is,
            // so a variable that merely contains the keyword, as in "emptyCount=1", is left alone.
            if (st.equals >= 0 && findOutsideLiterals(st.compact, call, ShorthandSyntax) != 0) {
                // For the compact statement "x=empty()" equals is 1, so left(1) gives the variable
                // x.
                const QString variable = st.compact.left(st.equals);
                t = st.assigned(t, variable, emptyValueForVariable(variable));
                m_current = t;
            }
        }
        // The search resumes one character further on in the text as it now stands, lowered again
        // because a replacement may have changed it; a start past the end stops the loop.
        p = p + 1 > t.size() ? 0 : vb::InStr(p + 1, t.toLower(), keyword);
    }
    return t;
}

QString LegacyValueRewriter::emptyValueForVariable(const QString& variable) const
{
    const QorxError notDeclared(
        999, QStringLiteral("Get_EmptyValuesForVariables"),
        QStringLiteral(" Variable ") + variable +
            QStringLiteral(" Not declared. Please declare the variable in Variable/include "
                           "section of Zelk. "));
    if (vb::Trim(m_ctx.variablesText).isEmpty())
        throw notDeclared;
    for (QString line : m_ctx.variablesText.split(QLatin1Char('\n'))) {
        if (!line.contains(variable))
            continue;
        // Splitting at LF leaves the CR of a CR LF line end in the line, and tabs may separate
        // words; as blanks, neither sticks to a word.
        line.replace(Tab, QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QStringList words = vb::Trim(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // For "a b c d e 5" the sixth word is 5 and the result is 0; five words, or a double quote
        // in the sixth, give the quoted blank. The size is tested first because words[5] needs six
        // entries.
        return words.size() >= 6 && !words[5].contains(QLatin1Char('"')) ? QStringLiteral("0") : QuotedBlank;
    }
    throw notDeclared;
}

} // namespace qorx::xmlgen::legacy
