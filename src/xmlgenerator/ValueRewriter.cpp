/*
 * Turns target(...) references into the values of enumeration constants, and statements that
 * assign empty() or default() into assignments of a literal that fits the variable's declared
 * type. The public rewrite looks for the keywords, then for an answer kept in the context, and
 * only then runs the steps: targets first, then empty(), then default(), each on the text the step
 * before left. What a step throws is logged and becomes false. A separate look-up gives the case,
 * alignment, length and type of a field's domain and keeps its answers in the context as well.
 */
#include "ValueRewriter.h"

#include "DictionarySections.h"
#include "GeneratorContext.h"
#include "RuleText.h"
#include "Vb.h"
#include "XmlRepository.h"

#include <QStringTokenizer>

#include <string_view>

using qorx::vb::Compare;

namespace qorx::xmlgen {

namespace {

QString handlerText(const char* fixed, const QorxError& e)
{
    return QStringLiteral("\t\t") + QLatin1String(fixed) + errorNumberText(e.number()) + QLatin1Char(':') +
           e.description();
}

QString stringEmptyValue(const QString& length)
{
    return QStringLiteral("String.Set$(\" \",") + length + QLatin1Char(')');
}

// The handler of a rewrite step, called in place: each document runs several, and a function
// object of their own would cost each an allocation.
template <typename Step>
bool guarded(GeneratorContext& ctx, const char* fixed, Step&& step)
{
    try {
        // An error is logged once where steps are nested: the inner handler turns it into false,
        // and the outer step only passes that false on.
        return step();
    } catch (...) {
        ctx.fail(handlerText(fixed, asQorxError(std::current_exception())), LogWrite::Line);
        return false;
    }
}

// Whether `word` is in the text, by letters as they stand: a plain scan, which costs less than
// the library's general search on the short texts of blocks and rules.
bool containsWord(const QString& text, std::u16string_view word)
{
    // QChar and char16_t are both one 16-bit unit, so the view copies nothing. Case counts, and
    // the word is also found inside a longer one such as "nonempty", so a hit only means that the
    // exact checks are worth making.
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()), size_t(text.size()))
               .find(word) != std::u16string_view::npos;
}

} // namespace

namespace {
// Whether the character at `at` (from 0) belongs to a literal of the syntax.
bool insideLiteral(const QString& text, qsizetype at, const lex::Syntax& syntax)
{
    // The first token that ends behind `at` decides. Its start is checked too, since a character
    // between two tokens belongs to neither.
    for (const lex::Token& token : lex::tokenize(text, syntax))
        if (token.end() > at)
            return lex::isLiteral(token.kind) && token.start <= at;
    return false;
}
} // namespace

QString rewriteTargets(QString t, Compare later, const std::function<QString(const QString&)>& constant,
                       const lex::Syntax* literals)
{
    const QString keyword = QStringLiteral("target");
    // Positions here count from 1 with 0 for "not found", so Qt's index from 0, with -1 for none,
    // is raised by one.
    qint64 p = indexOfNoCase(t, QLatin1StringView("target")) + 1;
    while (p != 0) {
        const qint64 open = vb::InStr(p, t, QStringLiteral("("));
        // Without a "(" from here to the end, no later keyword can start a reference either.
        if (open == 0)
            break;
        const qint64 close = vb::InStr(p, t, QStringLiteral(")"));
        qint64 resume = p + 1;
        // In "x=target (a.b)" p is 3 and open is 10: the one character between keyword and bracket
        // is a blank, so `constant` is given "(a.b)". An answer "7" makes the text "x=7".
        if (open >= p + 6 && onlyBlanksAndTabs(t.mid(p + 5, open - p - 6)) && close > open &&
            !(literals && insideLiteral(t, p - 1, *literals))) {
            const QString answer = constant(t.mid(open - 1, close - open + 1));
            // A blank answer leaves the reference as written, and the search resumes one character
            // further on.
            if (!vb::Trim(answer).isEmpty()) {
                t = t.left(p - 1) + answer + t.mid(close);
                resume = p + std::max<qint64>(1, answer.size());
            }
        }
        // With p + 6 beyond the end at most six characters are left from p, while the shortest
        // reference, "target()", needs eight.
        if (p + 6 > t.size() || resume > t.size())
            break;
        p = vb::InStr(resume, t, keyword, later);
    }
    return t;
}

StatementAround statementAround(const QString& t, qint64 p, const lex::Syntax* literals)
{
    StatementAround st;
    // The start is the line feed itself, not the character behind it, so a rewrite replaces that
    // line feed along with the statement. On the first line it is 1.
    st.start = vb::InStrRev(t, QStringLiteral("\n"), p);
    if (st.start == 0)
        st.start = 1;
    const qint64 lf = vb::InStr(p, t, QStringLiteral("\n"));
    // Without a line feed the line runs to the end of the text.
    st.end = lf == 0 ? t.size() + 1 : lf;
    if (literals) {
        // The comment sign that starts a comment on the line from `p` on.
        const QString rest = t.mid(p - 1, st.end - p);
        // The rest is read as if it began outside a literal, so `p` must not lie inside one;
        // replaceEmptyDefault checks this before it calls.
        if (const qsizetype bar = commentStart(rest, *literals); bar >= 0)
            st.end = p + bar;
        const QString line = t.mid(st.start - 1, st.end - st.start);
        // A sign behind `p` has already cut the line, so one found now stands before `p`, and only
        // then is `comment` filled.
        const qsizetype lineBar = commentStart(line, *literals);
        const QString statement = lineBar >= 0 ? line.left(lineBar) : line;
        for (const lex::Token& token : lex::tokenize(statement, *literals)) {
            const QStringView piece = token.in(statement);
            if (lex::isLiteral(token.kind)) {
                // Literals are taken over whole: a blank or "=" in them must neither vanish nor
                // pass for the assignment.
                st.compact += piece;
                continue;
            }
            for (const QChar c : piece) {
                if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == Tab || c == QLatin1Char(' '))
                    continue;
                // The index is taken before the sign is appended, so it points at the "=" in
                // `compact`: "s = empty ( )" gives "s=empty()" and 1.
                if (c == QLatin1Char('=') && st.equals < 0)
                    st.equals = st.compact.size();
                st.compact += c;
            }
        }
        if (lineBar >= 0)
            st.comment = line.mid(lineBar);
        return st;
    }
    // Without a syntax, the first "|" ends the statement, whether or not it stands in quotes.
    const qint64 bar = vb::InStr(p, t, QStringLiteral("|"));
    if (bar != 0 && bar < st.end)
        st.end = bar;
    const QString line = t.mid(st.start - 1, st.end - st.start);
    const qint64 lineBar = vb::InStr(line, QStringLiteral("|"));
    st.compact = lineBar ? line.left(lineBar - 1) : line;
    st.compact.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(Tab).remove(QLatin1Char(' '));
    st.equals = st.compact.indexOf(QLatin1Char('='));
    if (lineBar)
        st.comment = line.mid(lineBar - 1);
    return st;
}

QString StatementAround::assigned(const QString& text, const QString& variable, const QString& value) const
{
    // For "x=empty()|c" with value 0, start is 1 and end is 10, which gives " \r\n x = 0 \r\n |c":
    // the comment behind the statement moves to a line of its own.
    return text.left(start - 1) + QStringLiteral(" \r\n ") + variable + QStringLiteral(" = ") + value +
           comment + QStringLiteral(" \r\n ") + text.mid(end - 1);
}

bool ValueRewriter::replaceEmptyDefaultTarget(const QString& sourceAppl, const QString& targetAppl,
                                              const QString& text, QString& result)
{
    // `result` must not be the same string as `text`, which would be emptied here before it is
    // read. After a failure it stays empty.
    result.clear();
    // A text without a keyword has nothing to rewrite.
    if (indexOfNoCase(text, QLatin1StringView("target")) < 0 && !containsWord(text, u"empty") &&
        !containsWord(text, u"default")) {
        result = text;
        return true;
    }
    // The key holds the lengths of the applications and the declarations, so that no two keys run
    // into each other.
    QString& key = m_ctx.rewriteKey;
    key.resize(0);
    const QString& declared = m_ctx.varSectionText;
    // Each length is split into its low and high 16 bits, as a character holds no more: 70000
    // becomes 4464 and 1. The length of `text` is not needed, since it is the last piece.
    const char16_t sizes[6] = {char16_t(sourceAppl.size()), char16_t(sourceAppl.size() >> 16),
                               char16_t(targetAppl.size()), char16_t(targetAppl.size() >> 16),
                               char16_t(declared.size()),   char16_t(declared.size() >> 16)};
    appendAll(key, QStringView(sizes, 6), sourceAppl, targetAppl, declared, text);
    if (const auto known = m_ctx.rewrites.find(QStringView(key)); known != m_ctx.rewrites.end()) {
        result = known->second;
        return true;
    }
    const qint64 errorsBefore = m_ctx.errorsLogged;
    // The key lives in the context and is used again below, so nothing called from rewrite() may
    // come back into this method.
    if (!rewrite(sourceAppl, targetAppl, text, result))
        return false;
    // A rewrite that logged an error (a domain not read, say) is made again where it recurs, so
    // that each document reports it.
    if (m_ctx.errorsLogged == errorsBefore) {
        // Size is counted in characters of keys and results. Past the limit everything kept is
        // dropped at once; as the check comes before the addition, the total can exceed the limit
        // by the last entry.
        if (m_ctx.rewrittenSize > GeneratorContext::RewritesKept) {
            m_ctx.rewrites.clear();
            m_ctx.rewrittenSize = 0;
        }
        m_ctx.rewrittenSize += key.size() + result.size();
        m_ctx.rewrites.emplace(key, result);
    }
    return true;
}

bool ValueRewriter::rewrite(const QString& sourceAppl, const QString& targetAppl, const QString& text,
                            QString& result)
{
    return guarded(m_ctx, "ERROR:in Replace_Empty_Default_Target()  ErrNo.", [&] {
        // Constants are looked up in the target application, but the domains of variables in the
        // source application. Later searches are case-sensitive, so in "TARGET(a.b) TARGET(c.d)"
        // only the first reference is looked up.
        QString t = rewriteTargets(
            text, Compare::Binary,
            [&](const QString& reference) { return enumConstant(targetAppl, reference); },
            &lex::TargetRuleSyntax);
        // The step is entered only for the lower-case word, although its own search ignores case:
        // a text with nothing but "EMPTY()" stays as it is.
        if (containsWord(t, u"empty")) {
            QString r;
            if (!replaceEmptyDefault(sourceAppl, t, true, r))
                return false;
            t = r;
        }
        if (containsWord(t, u"default")) {
            QString r;
            if (!replaceEmptyDefault(sourceAppl, t, false, r))
                return false;
            t = r;
        }
        result = t;
        return true;
    });
}

bool ValueRewriter::replaceEmptyDefault(const QString& appl, const QString& text, bool emptyMode, QString& result)
{
    const QLatin1StringView keyword = emptyMode ? QLatin1StringView("empty") : QLatin1StringView("default");
    const QString call = keyword + QStringLiteral("()");
    // An undeclared variable throws out of the loop, so the whole text fails and `result` is not
    // written, even if earlier statements were already rewritten in `t`.
    return guarded(m_ctx, "ERROR:in Replace_Empty_Default()  ErrNo.", [&] {
        QString t = text;
        qint64 p = indexOfNoCase(t, keyword) + 1;
        while (p != 0) {
            // A keyword inside a literal is text, and so is an "=" or a call there.
            if (!insideLiteral(t, p - 1, lex::TargetRuleSyntax)) {
                const StatementAround st = statementAround(t, p, &lex::TargetRuleSyntax);
                // Blanks are gone from `compact`, so "empty ( )" is found as "empty()". A
                // statement without "=", such as a bare call, is left alone.
                if (st.equals >= 0 && findOutsideLiterals(st.compact, call) != 0) {
                    const QString variable = st.compact.left(st.equals);
                    QString value;
                    if (emptyValueForVariable(appl, variable, value))
                        t = st.assigned(t, variable, value);
                }
            }
            // As an index from 0, `p` is the character behind the keyword's first letter. The
            // search therefore moves on even when nothing was rewritten, which ends the loop.
            p = p + 1 > t.size() ? 0 : indexOfNoCase(t, keyword, p) + 1;
        }
        result = t;
        return true;
    });
}

bool ValueRewriter::emptyValueForVariable(const QString& appl, const QString& variable, QString& value)
{
    // Made only when thrown: most variables are declared.
    const auto notDeclared = [&] {
        return QorxError(999, QStringLiteral("Get_EmptyValuesForVariables"),
                         QStringLiteral(" Variable ") + variable +
                             QStringLiteral(" Not declared. Please declare the variable in Variable/include "
                                            "section of Zelk. "));
    };
    if (vb::Trim(m_ctx.varSectionText).isEmpty())
        throw notDeclared();
    QString declaration;
    bool found = false;
    // The lines are looked through in place: only the declaration found is copied.
    for (const QStringView line : QStringTokenizer(m_ctx.varSectionText, u'\n')) {
        // The first line that holds the name decides the type; later lines are not looked at.
        if (line.contains(variable)) {
            declaration = line.toString();
            found = true;
            break;
        }
    }
    if (!found)
        throw notDeclared();
    declaration.replace(Tab, QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    declaration.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Each pass only halves a run of blanks, four to two to one, so it repeats. A run left over
    // would give empty words in the split below.
    while (declaration.contains(QStringLiteral("  ")))
        declaration.replace(QStringLiteral("  "), QStringLiteral(" "));
    const QStringList words = vb::Trim(declaration).split(QLatin1Char(' '));
    const bool storage = words.value(0).toLower() == QLatin1String("extern") ||
                         words.value(0).toLower() == QLatin1String("static");
    // In "extern domain abqty qty" the type is word 1 and the name word is 2, the domain's code;
    // without a storage word they are words 0 and 1. For a string the name word is the variable
    // with its length.
    const qsizetype first = storage ? 1 : 0;
    if (words.size() < first + 2)
        throw QorxError::runtime(err::SubscriptOutOfRange, QStringLiteral("Get_EmptyValuesForVariables"));
    const QString typeWord = words[first].toLower();
    const QString nameWord = words[first + 1];

    if (typeWord == QLatin1String("string")) {
        const qsizetype open = nameWord.indexOf(QLatin1Char('('));
        const qsizetype close = nameWord.indexOf(QLatin1Char(')'));
        // "name(20)" gives String.Set$(" ",20); a string without a ")" is given length 1.
        value = stringEmptyValue(close < 0 ? QStringLiteral("1") : nameWord.mid(open + 1, close - open - 1));
        return true;
    }
    if (typeWord == QLatin1String("long")) {
        value = QStringLiteral("0");
        return true;
    }
    if (typeWord == QLatin1String("double")) {
        value = QStringLiteral("0.0");
        return true;
    }
    if (typeWord == QLatin1String("domain")) {
        DomainDetails d;
        if (!DictionarySections(m_ctx).domainDetails(appl, nameWord, d))
            return false;
        static const QString zero = QStringLiteral("BILPUE");
        // The size check comes first because an empty type, or several letters in a row such as
        // "IL", would also count as contained in the list.
        if (d.type.size() == 1 && zero.contains(d.type))
            value = QStringLiteral("0");
        else if (d.type == QLatin1String("F") || d.type == QLatin1String("D"))
            value = QStringLiteral("0.0");
        else if (d.type == QLatin1String("S") || d.type == QLatin1String("M"))
            value = stringEmptyValue(d.length);
        else if (d.type == QLatin1String("T"))
            value = QStringLiteral("utc(0,0,2)");
        else if (d.type == QLatin1String("K"))
            value = QStringLiteral("utc(0,0)");
        else
            return false; // no empty value defined: the statement keeps its call
        return true;
    }
    return false; // a type without an empty value: the statement keeps its call
}

QString ValueRewriter::enumConstant(const QString& appl, const QString& text)
{
    const qint64 p = vb::InStr(text, QStringLiteral("("));
    const qint64 q = vb::InStr(text, QStringLiteral(")"));
    // A ")" without a "(" is accepted: p is then 0, and "a.b)" gives the key "a.b".
    if (q == 0 || q < p)
        return QStringLiteral("0");
    QString key = text.mid(p, q - p - 1);
    key.remove(QLatin1Char(' '));
    const std::optional<QVariant> value = m_ctx.repo().enumConstant(appl, key);
    // The answer starts a comment with "|", so after rewriteTargets the line reads "(a.b)| ENUM
    // Constant a.b NOT FOUND ..." and the keyword is gone.
    if (!value)
        return text + QStringLiteral("| ENUM Constant ") + key + QStringLiteral(" NOT FOUND in the DATA DICTIONARY");
    if (value->isNull())
        return QStringLiteral("0");
    return value->toString();
}

bool ValueRewriter::fieldDomainDetails(const QString& reference, const QString& appl, SourceDomain& out)
{
    // Answered again as the document's first look-up answered (its rows are the document's own).
    QString& key = m_ctx.sourceDomainKey;
    key.resize(0);
    appendAll(key, appl, u"\x1f", reference);
    if (const auto known = m_ctx.sourceDomains.find(key); known != m_ctx.sourceDomains.end()) {
        // A kept miss repeats what the first look-up did: case and alignment are emptied, while
        // type and length keep whatever the caller had in them.
        if (known->second.found) {
            out = known->second.domain;
        } else {
            out.fieldCase.clear();
            out.align.clear();
        }
        return true;
    }
    bool found = false;
    const bool ok = runGuarded(m_ctx, [&] {
        // Only the look-up uses the tidied reference. The key above holds it as written, so two
        // spellings of one field are kept separately.
        QString ref = vb::Trim(reference);
        ref.remove(CrLf).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(Tab);
        out.fieldCase.clear();
        out.align.clear();
        const std::optional<Record> field = m_ctx.fieldByReference(appl, ref);
        if (!field || isNull(*field, "cdom"))
            return true;
        const std::optional<Record> domain = m_ctx.repo().domain(appl, text(*field, "cdom"));
        if (!domain)
            return true;
        out.fieldCase = upperCase(text(*domain, "conv"));
        out.align = upperCase(text(*domain, "adju"));
        // A NULL length reads as 0.
        out.length = isNull(*domain, "leng") ? 0 : toInt16(domain->value(QStringLiteral("leng")).toLongLong());
        out.type = upperCase(text(*domain, "type"));
        found = true;
        return true;
    });
    // A failure is not kept: each look-up that fails reports itself.
    if (ok)
        m_ctx.sourceDomains.emplace(key,
                                    GeneratorContext::KnownSourceDomain{found, found ? out : SourceDomain()});
    // When false, `out` may already have lost its case and alignment, as they are emptied before
    // the data access that can fail.
    return ok;
}

} // namespace qorx::xmlgen
