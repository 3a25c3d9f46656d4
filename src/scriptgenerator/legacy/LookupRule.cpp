#include "LookupRule.h"

#include "LegacyStatements.h"
#include "QorxError.h"
#include "RuleLexer.h"
#include "Vb.h"

#include <optional>
#include <vector>

namespace qorx::scriptgen::legacy {

namespace {

using lex::Token;
using lex::TokenKind;

const QString ScriptGeneration = QStringLiteral("Script Generation");
const QLatin1StringView GetCode("get_code");
// The argument of a lookup function: the value looked up.
const QString Argument = QStringLiteral("CodeValue");

QorxError badLookup(const QString& detail)
{
    return QorxError(err::InvalidCall, ScriptGeneration,
                     runtimeErrorText(err::InvalidCall) + QStringLiteral(": ") + detail);
}

bool isBlankText(QStringView text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
            c != QLatin1Char('\n'))
            return false;
    return true;
}

// The Select Case over the pairs of a conversion code that gives `variable` the code's value of
// `subject`. A value without a pair (a NULL reads as an empty text) gives the variable its empty
// value, the one it has before the first record: the variable lives as long as the script, and
// without the Case Else a record would be written with the code of the record before it.
QString selectCase(const pugi::xml_node& pairs, const QString& subject, const QString& variable)
{
    const QString assign =
        QUOTE + QStringLiteral(":") + CRLF + TAB + variable + QStringLiteral(" = ") + QUOTE;
    QString block = QStringLiteral("Select Case ") + subject + CRLF;
    for (const QString& pair : vb::Split(elementText(pairs), QStringLiteral("~|~")))
        block += QStringLiteral("Case ") + QUOTE + quotedValue(pair).replace(QLatin1Char('-'), assign) +
                 QUOTE + CRLF;
    return block + QStringLiteral("Case Else") + CRLF + TAB + variable + QStringLiteral(" = Empty") + CRLF +
           QStringLiteral("End Select");
}

pugi::xml_node codePairs(const LegacyState& state, const QString& code)
{
    const pugi::xml_node pairs = childElement(state.conversionRoot, code);
    if (!pairs)
        throw QorxError(217, ScriptGeneration,
                        QStringLiteral("Conversion code ") + code +
                            QStringLiteral(" not present in Conversion code XML. Cannot proceed."));
    return pairs;
}

// One get_code call: the token indexes of its name, its opening parenthesis, the comma after the
// conversion code and its closing parenthesis.
struct Call
{
    qsizetype name = -1;
    qsizetype open = -1;
    qsizetype comma = -1;
    qsizetype close = -1;
};

// A rule's text and its tokens, as the document writes rule text.
class RuleText
{
public:
    explicit RuleText(const QString& text)
        : m_text(text), m_tokens(lex::tokenize(text, lex::LegacyDocumentSyntax)),
          m_n(qsizetype(m_tokens.size())), m_inSql(size_t(m_n), false)
    {
        // From a select that opens an SQL statement up to its block keyword the text is the
        // statement the source runs, where a name is the source's, not the script's.
        bool inSql = false;
        for (qsizetype k = 0; k < m_n; ++k) {
            if (token(k).kind != TokenKind::Name)
                continue;
            if (inSql && lex::isSelectBlockKeyword(textOf(k)))
                inSql = false;
            else if (!inSql && lex::opensSqlSelect(m_text, m_tokens, k))
                inSql = true;
            m_inSql[size_t(k)] = inSql;
        }
    }

    qsizetype size() const { return m_n; }
    const Token& token(qsizetype i) const { return m_tokens[size_t(i)]; }
    QStringView textOf(qsizetype i) const { return token(i).in(m_text); }
    // The text from token `from` up to token `to` (the end of the text when `to` is past the last).
    QStringView between(qsizetype from, qsizetype to) const
    {
        const qsizetype begin = from < m_n ? token(from).start : m_text.size();
        const qsizetype end = to < m_n ? token(to).start : m_text.size();
        return QStringView(m_text).mid(begin, end - begin);
    }
    bool isCallName(qsizetype i) const
    {
        return token(i).kind == TokenKind::Name && textOf(i) == GetCode && !m_inSql[size_t(i)];
    }
    bool isSymbol(qsizetype i, char16_t c) const
    {
        return i >= 0 && i < m_n && token(i).kind == TokenKind::Symbol && m_text[token(i).start] == QChar(c);
    }
    bool isWord(qsizetype i, const char* word) const
    {
        return i >= 0 && i < m_n && lex::isWord(m_text, token(i), QLatin1StringView(word));
    }
    bool isLineEnd(qsizetype i) const { return token(i).kind == TokenKind::LineEnd; }
    // The first token of the line of token `i`.
    qsizetype lineStart(qsizetype i) const
    {
        while (i > 0 && !isLineEnd(i - 1))
            --i;
        return i;
    }
    // The line end of the line of token `i`, or the count of tokens on the last line.
    qsizetype lineEnd(qsizetype i) const
    {
        while (i < m_n && !isLineEnd(i))
            ++i;
        return i;
    }
    QString lineOf(qsizetype i) const
    {
        QStringView line = between(lineStart(i), lineEnd(i));
        while (!line.isEmpty() && (line.front() == QLatin1Char(' ') || line.front() == QLatin1Char('\t')))
            line = line.mid(1);
        while (!line.isEmpty() && (line.back() == QLatin1Char(' ') || line.back() == QLatin1Char('\t')))
            line.chop(1);
        return line.toString();
    }

    // The call whose name is token `i`: its parentheses on one line (or lines a continuation
    // joins). One without a code and a value in parentheses cannot be looked up and throws.
    Call call(qsizetype i) const
    {
        Call c;
        c.name = i;
        qsizetype k = lex::nextSignificant(m_tokens, i + 1);
        if (isSymbol(k, u'(')) {
            c.open = k;
            int depth = 0;
            for (; k < m_n; ++k) {
                const TokenKind kind = token(k).kind;
                if (kind == TokenKind::Continuation) {
                    k = lex::nextSignificant(m_tokens, k) - 1;
                    continue;
                }
                if (kind == TokenKind::LineEnd || kind == TokenKind::Comment)
                    break;
                if (isSymbol(k, u'(')) {
                    ++depth;
                } else if (isSymbol(k, u')') && --depth == 0) {
                    c.close = k;
                    break;
                } else if (isSymbol(k, u',') && depth == 1 && c.comma < 0) {
                    c.comma = k;
                }
            }
        }
        if (c.comma < 0 || c.close < 0)
            throw badLookup(QStringLiteral("get_code needs a conversion code and a value in parentheses: ") +
                            lineOf(i));
        return c;
    }
    QString codeOf(const Call& c) const
    {
        return vb::Trim(between(c.open + 1, c.comma).toString()).remove(QLatin1Char('"'));
    }

    // Whether the call stands as a statement of its own: at the start of a line or after "Then",
    // "Else" or ":", and followed by nothing more than a comment, "Else" or ":".
    bool isStatement(const Call& c) const
    {
        const qsizetype before = lex::previousSignificant(m_tokens, c.name);
        const qsizetype after = lex::nextSignificant(m_tokens, c.close + 1);
        const bool starts = before < 0 || isLineEnd(before) || isWord(before, "then") ||
                            isWord(before, "else") || isSymbol(before, u':');
        const bool ends = after >= m_n || isLineEnd(after) || token(after).kind == TokenKind::Comment ||
                          isWord(after, "else") || isSymbol(after, u':');
        return starts && ends;
    }

private:
    const QString& m_text;
    lex::Tokens m_tokens;
    qsizetype m_n;
    std::vector<bool> m_inSql;
};

// Whether the tokens from `from` up to `to` are nothing (the call gives the field's variable its
// value) or a variable given the call: a name of letters, digits and "_" or an element of one
// ("x", "var_t_f(3)", its index without parentheses, "=" or literals), then "=".
bool isNothingOrAssignment(const RuleText& r, qsizetype from, qsizetype to)
{
    std::vector<qsizetype> filled;
    for (qsizetype k = from; k < to; ++k)
        if (r.token(k).kind != TokenKind::Blank)
            filled.push_back(k);
    if (filled.empty())
        return true;
    if (filled.size() < 2 || !r.isSymbol(filled.back(), u'=') || r.token(filled[0]).kind != TokenKind::Name)
        return false;
    const QStringView name = r.textOf(filled[0]);
    if (!(name[0].isLetter() || name[0] == QLatin1Char('_')))
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    if (filled.size() == 2)
        return true;
    if (!r.isSymbol(filled[1], u'(') || !r.isSymbol(filled[filled.size() - 2], u')'))
        return false;
    for (size_t f = 2; f + 2 < filled.size(); ++f) {
        const qsizetype k = filled[f];
        if (r.isSymbol(k, u'(') || r.isSymbol(k, u')') || r.isSymbol(k, u'=') ||
            lex::isLiteral(r.token(k).kind))
            return false;
    }
    return true;
}

// When the rule is the lookup alone, its call: the rule's only lookup, on the rule's last line
// with nothing in front of it but a variable it is given to, and nothing after it but a comment.
std::optional<Call> loneCall(const RuleText& r)
{
    qsizetype first = -1;
    for (qsizetype k = 0; k < r.size(); ++k) {
        if (!r.isCallName(k))
            continue;
        if (first >= 0)
            return std::nullopt;
        first = k;
    }
    if (first < 0)
        return std::nullopt;
    const Call c = r.call(first);
    const qsizetype end = r.lineEnd(first);
    if (c.close >= end)
        return std::nullopt;
    for (qsizetype k = c.close + 1; k < end; ++k)
        if (r.token(k).kind != TokenKind::Blank && r.token(k).kind != TokenKind::Comment)
            return std::nullopt;
    for (qsizetype k = end; k < r.size(); ++k)
        if (r.token(k).kind != TokenKind::Blank && r.token(k).kind != TokenKind::LineEnd)
            return std::nullopt;
    if (!isNothingOrAssignment(r, r.lineStart(first), first))
        return std::nullopt;
    return c;
}

// The tokens from `from` up to `to` with each lookup a call of its code's function; one that
// stands as a statement of its own (only at the top, never as the value of another) gives the
// field's variable its value.
QString rewriteCalls(LegacyState& state, const RuleText& r, qsizetype from, qsizetype to,
                     const QString& variable)
{
    QString out;
    for (qsizetype k = from; k < to; ++k) {
        if (!r.isCallName(k)) {
            out += r.textOf(k);
            continue;
        }
        const Call c = r.call(k);
        const QString function = lookupFunction(state, r.codeOf(c));
        if (!variable.isEmpty() && r.isStatement(c))
            out += variable + QStringLiteral(" = ");
        out += function + QLatin1Char('(') +
               vb::Trim(rewriteCalls(state, r, c.comma + 1, c.close, QString())) + QLatin1Char(')');
        k = c.close;
    }
    return out;
}

} // namespace

QString fieldVariable(const QString& table, const QString& field)
{
    return (QStringLiteral("var_") +
            (table.startsWith(QLatin1String("zqtbl"))
                 ? table.mid(5).replace(QLatin1Char('.'), QLatin1Char('_'))
                 : table) +
            QLatin1Char('_') + field)
        .toLower();
}

void reserveNames(LegacyState& state, const QString& text)
{
    const lex::Tokens tokens = lex::tokenize(text, lex::LegacyDocumentSyntax);
    for (const Token& token : tokens)
        if (token.kind == TokenKind::Name)
            for (const QStringView part : token.in(text).split(QLatin1Char('.')))
                state.takenNames.insert(part.toString().toLower());
}

QString lookupFunction(LegacyState& state, const QString& code)
{
    if (const auto known = state.lookupFunctionNames.constFind(code);
        known != state.lookupFunctionNames.cend())
        return *known;
    const pugi::xml_node pairs = codePairs(state, code);
    // A code may hold characters that no name can, and the script language does not tell letter
    // cases apart: a name already taken gets a number.
    QString base = QStringLiteral("get_code_");
    for (const QChar c : code)
        base += (c.unicode() < 0x80 && c.isLetterOrNumber()) ? c : QChar(QLatin1Char('_'));
    QString name = base;
    for (int k = 2; state.takenNames.contains(name.toLower()); ++k)
        name = base + QLatin1Char('_') + QString::number(k);
    state.takenNames.insert(name.toLower());
    state.lookupFunctionNames.insert(code, name);
    state.lookupFunctions += CRLF + QStringLiteral("Function ") + name + QLatin1Char('(') + Argument +
                             QLatin1Char(')') + CRLF + TAB +
                             selectCase(pairs, Argument, name).replace(CRLF, CRLF + TAB) + CRLF +
                             QStringLiteral("End Function");
    return name;
}

QString withLookupCalls(LegacyState& state, const QString& text)
{
    if (!text.contains(GetCode))
        return text;
    const RuleText r(text);
    return rewriteCalls(state, r, 0, r.size(), QString());
}

bool LookupRule::translate(const QString& rule, const QString& kind, QString& code) const
{
    const RuleText r(rule);
    if (const std::optional<Call> lone = loneCall(r)) {
        // The lines in front of the lookup compute what it looks up (a recoded statement rule
        // keeps its own lines) and stay, in front of the Select Case that takes the place of the
        // lookup's line and sets the field's variable.
        const QString lines = rule.left(r.token(r.lineStart(lone->name)).start);
        QString before;
        if (!isBlankText(lines) &&
            !LegacyStatements(m_state).Process_Migrate_Dump_keywords(lines, kind, before))
            return false;
        code = (before.isEmpty() ? QString() : before + CRLF) +
               selectCase(codePairs(m_state, r.codeOf(*lone)),
                          vb::Trim(r.between(lone->comma + 1, lone->close).toString()),
                          fieldVariable(m_table, m_field));
        return true;
    }
    QString translated;
    if (!LegacyStatements(m_state).Process_Migrate_Dump_keywords(withCalls(rule), kind, translated))
        return false;
    code = translated;
    return true;
}

QString LookupRule::withCalls(const QString& rule) const
{
    const RuleText r(rule);
    return rewriteCalls(m_state, r, 0, r.size(), fieldVariable(m_table, m_field));
}

} // namespace qorx::scriptgen::legacy
