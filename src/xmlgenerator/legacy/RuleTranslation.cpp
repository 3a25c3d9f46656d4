#include "RuleTranslation.h"

#include "LegacyContext.h"
#include "OperatorSpacing.h"
#include "RuleText.h"
#include "SelectLiterals.h"
#include "Vb.h"
#include "XmlRepository.h"

#include <QVarLengthArray>

#include <algorithm>

namespace qorx::xmlgen::legacy {

namespace {

const QString Quot = QStringLiteral("&quot;");
const QChar Blank = QLatin1Char(' ');
const QChar DoubleQuote = QLatin1Char('"');

QString underscored(const QString& token)
{
    return QString(token).replace(QLatin1Char('.'), QLatin1Char('_'));
}

QString fieldName(const QString& token)
{
    return underscored(token).remove(QLatin1Char('$'));
}

// `underscored` (or `fieldName` when `dropDollars`) of a token, appended to `out`.
void appendUnderscored(QString& out, QStringView token, bool dropDollars)
{
    const qsizetype at = out.size();
    out.resize(at + token.size());
    QChar* w = out.data() + at;
    for (const QChar c : token) {
        if (c == QLatin1Char('$') && dropDollars)
            continue;
        *w++ = c == QLatin1Char('.') ? QLatin1Char('_') : c;
    }
    out.truncate(w - out.constData());
}

bool isSelectEnd(const QString& lower)
{
    return lower == QLatin1String("selectdo") || lower == QLatin1String("selectempty") ||
           lower == QLatin1String("selecteos") || lower == QLatin1String("selecterror") ||
           lower == QLatin1String("endselect");
}

bool endsFromList(const QString& lower)
{
    return lower == QLatin1String("select") || lower == QLatin1String("where") ||
           lower == QLatin1String("group") || lower == QLatin1String("order") ||
           lower == QLatin1String("selectdo") || lower == QLatin1String("selectempty") ||
           lower == QLatin1String("selecterror") || lower == QLatin1String("endselect");
}

// The rows of a name whose flno is exactly one of `names`, in seqn order.
std::vector<Record> exactRows(XmlRepository& repo, const QString& appl, const QStringList& names)
{
    std::vector<Record> rows;
    for (const QString& name : names)
        for (const Record& r : repo.legacyFields(appl, name))
            if (text(r, "flno") == name)
                rows.push_back(r);
    // Each row's number is read once; rows that come in order (the usual) are not moved.
    std::vector<std::pair<qint64, size_t>> order;
    order.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const QVariant* seqn = rows[i].find(QLatin1StringView("seqn"));
        order.emplace_back(seqn ? seqn->toLongLong() : 0, i);
    }
    const auto bySeqn = [](const std::pair<qint64, size_t>& a, const std::pair<qint64, size_t>& b) {
        return a.first < b.first;
    };
    if (std::is_sorted(order.begin(), order.end(), bySeqn))
        return rows;
    std::stable_sort(order.begin(), order.end(), bySeqn);
    std::vector<Record> sorted;
    sorted.reserve(rows.size());
    for (const auto& [seqn, i] : order)
        sorted.push_back(std::move(rows[i]));
    return sorted;
}

} // namespace

bool isLegacyOperatorChar(QChar c)
{
    switch (c.unicode()) {
    case '=':
    case '!':
    case '#':
    case '>':
    case '<':
    case '*':
    case '+':
    case '(':
    case ')':
    case '-':
    case '/':
    case ':':
    case '?':
    case '\\':
    case ',':
        return true;
    default:
        return false;
    }
}

namespace {

// "|" and TAB get a blank on each side outside string literals; inside one they are data and stay
// as written. A literal opens and closes with a double quote, written as such or as its entity,
// and ends with its line.
QString padBarsAndTabsOutsideLiterals(const QString& t)
{
    QString out;
    out.reserve(t.size() + t.size() / 8);
    bool literal = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == DoubleQuote || (c == QLatin1Char('&') && QStringView(t).mid(i).startsWith(Quot)))
            literal = !literal;
        else if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            literal = false;
        if ((c == QLatin1Char('|') || c == Tab) && !literal) {
            out += Blank;
            out += c;
            out += Blank;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

namespace {
// Rule texts are short and most replacements find nothing: the search alone is cheaper than
// the replacement's set-up.
void replaceFound(QString& t, const QString& before, const QString& after)
{
    if (t.contains(before))
        t.replace(before, after);
}
} // namespace

namespace {

bool isBreak(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

// Each run of line-break characters becomes one marked break (" CR LF "). The result's length
// is counted first so that it is written through a pointer into one allocation.
QString joinBreakRuns(const QString& t)
{
    const char16_t* in = reinterpret_cast<const char16_t*>(t.constData());
    const qsizetype n = t.size();
    qsizetype size = 0;
    for (qsizetype i = 0; i < n;) {
        if (!isBreak(in[i])) {
            ++size;
            ++i;
            continue;
        }
        while (i < n && isBreak(in[i]))
            ++i;
        size += 4;
    }
    QString joined(size, Qt::Uninitialized);
    char16_t* w = reinterpret_cast<char16_t*>(joined.data());
    for (qsizetype i = 0; i < n;) {
        if (!isBreak(in[i])) {
            *w++ = in[i++];
            continue;
        }
        while (i < n && isBreak(in[i]))
            ++i;
        *w++ = u' ';
        *w++ = u'\r';
        *w++ = u'\n';
        *w++ = u' ';
    }
    return joined;
}

// Every CR LF gets one blank on each side, whether or not one followed it.
QString spaceBreaks(const QString& t)
{
    const char16_t* in = reinterpret_cast<const char16_t*>(t.constData());
    const qsizetype n = t.size();
    QString spaced(n * 2, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(spaced.data());
    char16_t* w = begin;
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] == u'\r' && i + 1 < n && in[i + 1] == u'\n') {
            *w++ = u' ';
            *w++ = u'\r';
            *w++ = u'\n';
            *w++ = u' ';
            ++i;
            if (i + 1 < n && in[i + 1] == u' ')
                ++i;
        } else {
            *w++ = in[i];
        }
    }
    spaced.truncate(w - begin);
    return spaced;
}

} // namespace

namespace {

// The usual rule text: no marker, entity, bar or tab, and its double quotes in pairs. For it the
// passes below come to this: each run of line breaks one marked break (" CR LF "), every
// operator character outside literals gets a blank on the side where its neighbour is no
// operator, every CR LF one more blank in front, and the four characters their entities. With
// the quotes in pairs, the forward pass's literals are the backward pass's, and the neighbours
// the two passes look at are the text's own. Written in two passes instead of seven.
bool isPlainRuleText(const QString& text)
{
    qsizetype quotes = 0;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'!':
        case u'&':
        case u'|':
        case u'\t':
            return false;
        case u'"':
            ++quotes;
            break;
        default:
            break;
        }
    }
    return quotes % 2 == 0;
}

QString normalisePlainRuleText(const QString& text)
{
    // The framed text with its break runs joined: " " + text + CR LF + " " + CR LF.
    QString joined((text.size() + 6) * 4, Qt::Uninitialized);
    char16_t* const joinedBegin = reinterpret_cast<char16_t*>(joined.data());
    char16_t* j = joinedBegin;
    bool inRun = false;
    auto feed = [&j, &inRun](char16_t c) {
        if (!isBreak(c)) {
            inRun = false;
            *j++ = c;
        } else if (!inRun) {
            inRun = true;
            *j++ = u' ';
            *j++ = u'\r';
            *j++ = u'\n';
            *j++ = u' ';
        }
    };
    feed(u' ');
    for (const QChar c : text)
        feed(c.unicode());
    for (const char16_t c : {u'\r', u'\n', u' ', u'\r', u'\n'})
        feed(c);
    const qsizetype n = j - joinedBegin;
    const char16_t* in = joinedBegin;

    QString out(n * 8, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* w = begin;
    auto put = [&w](char16_t c) {
        switch (c) {
        case u'<':
            for (const char16_t e : u"&lt;")
                if (e)
                    *w++ = e;
            break;
        case u'>':
            for (const char16_t e : u"&gt;")
                if (e)
                    *w++ = e;
            break;
        case u'"':
            for (const char16_t e : u"&quot;")
                if (e)
                    *w++ = e;
            break;
        default:
            *w++ = c;
            break;
        }
    };
    auto isOperator = [in, n](qsizetype i) { return i >= 0 && i < n && isLegacyOperatorChar(QChar(in[i])); };
    bool literal = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c == u'"') {
            literal = !literal;
        } else if (!literal && isOperator(i)) {
            if (!isOperator(i - 1))
                *w++ = u' ';
            put(c);
            if (!isOperator(i + 1))
                *w++ = u' ';
            continue;
        } else if (c == u'\r') {
            *w++ = u' ';
        }
        put(c);
    }
    out.truncate(w - begin - 3);
    // The room was reserved for the worst case; a long text gives back what it did not use.
    if (out.capacity() > 4096 && out.capacity() > 2 * out.size())
        out.squeeze();
    if (out.contains(QStringLiteral(". *"))) {
        replaceFound(out, QStringLiteral(". *,"), QStringLiteral(".* ,"));
        out.replace(QStringLiteral(". *"), QStringLiteral(".*"));
    }
    return out;
}

} // namespace

namespace {

QString normaliseWithSignsHidden(const QString& text);

} // namespace

QString normaliseLegacyText(const QString& text)
{
    QString t = normaliseWithSignsHidden(hideExponentSigns(text));
    restoreExponentSigns(t);
    return t;
}

namespace {

QString normaliseWithSignsHidden(const QString& text)
{
    if (isPlainRuleText(text))
        return normalisePlainRuleText(text);
    QString t(text.size() + 6, Qt::Uninitialized);
    {
        QChar* w = t.data();
        *w++ = Blank;
        w = std::copy(text.cbegin(), text.cend(), w);
        for (const char16_t c : u"\r\n \r\n")
            if (c)
                *w++ = c;
    }
    // Without a bar or a tab the padding pass would copy the text unchanged.
    if (t.contains(QLatin1Char('|')) || t.contains(Tab))
        t = padBarsAndTabsOutsideLiterals(t);
    if (!t.contains(QLatin1Char('!')) && !t.contains(QLatin1Char('&'))) {
        // Without a marker or an entity in the text, each run of line-break characters becomes
        // one marked break: the same text in one pass.
        t = joinBreakRuns(t);
    } else {
        t.replace(QLatin1Char('\n'), QStringLiteral("!~!"));
        t.replace(QLatin1Char('\r'), QStringLiteral("!~!"));
        if (t.contains(QLatin1Char('&'))) {
            replaceFound(t, QStringLiteral("&quot;"), QStringLiteral("\""));
            replaceFound(t, QStringLiteral("&amp;"), QStringLiteral("&"));
            replaceFound(t, QStringLiteral("&lt;"), QStringLiteral("<"));
            replaceFound(t, QStringLiteral("&gt;"), QStringLiteral(">"));
        }
        while (t.contains(QStringLiteral("!~!!~!")))
            t.replace(QStringLiteral("!~!!~!"), QStringLiteral("!~!"));
        t.replace(QStringLiteral("!~!"), QStringLiteral(" \r\n "));
    }
    t = spaceBreaks(blankAfterOperatorRuns(blankBeforeOperatorRuns(t, isLegacyOperatorChar), isLegacyOperatorChar));
    t.chop(3);
    if (t.contains(QStringLiteral(". *"))) {
        replaceFound(t, QStringLiteral(". *,"), QStringLiteral(".* ,"));
        t.replace(QStringLiteral(". *"), QStringLiteral(".*"));
    }
    return escapeXml(t);
}

} // namespace

QStringList RuleTranslation::tableFields(const QString& appl, const QString& table)
{
    QStringList out;
    for (const Record& r : exactRows(m_ctx.repo(), appl, {table}))
        out << table + QLatin1Char('.') + text(r, "flna") + QStringLiteral("  as ") + underscored(table) +
                   QLatin1Char('_') + QString(text(r, "flna")).remove(QLatin1Char('$'));
    return out;
}

QStringList RuleTranslation::fileFields(const QString& appl, const QString& file, const QString& name)
{
    QStringList out;
    for (const Record& r : exactRows(m_ctx.repo(), appl, {file}))
        out << name + QLatin1Char('_') + QString(text(r, "flna")).remove(QLatin1Char('$'));
    return out;
}

QStringList RuleTranslation::tableFieldsAnyCase(const QString& appl, const QString& table)
{
    QStringList out;
    for (const Record& r : m_ctx.repo().legacyFields(appl, table))
        out << table + QLatin1Char('.') + text(r, "flna") + QStringLiteral("  as ") + underscored(table) +
                   QLatin1Char('_') + QString(text(r, "flna")).remove(QLatin1Char('$'));
    return out;
}

QStringList RuleTranslation::fileFieldsOfName(const QString& appl, const QString& name)
{
    QStringList out;
    for (const Record& r :
         exactRows(m_ctx.repo(), appl, {name + QStringLiteral(".txt"), name + QStringLiteral(".csv")}))
        out << name + QLatin1Char('_') + QString(text(r, "flna")).remove(QLatin1Char('$'));
    return out;
}

namespace {

// A run keeps translations of texts up to this length, and up to this many of each kind.
constexpr qsizetype MaxKeptLength = 1024;
constexpr size_t MaxKept = 1024;

const LegacyContext::KeptTranslation* keptFor(const LegacyContext& ctx,
                                              const LegacyContext::KeptTranslations& kept,
                                              const QString& text, const QString& appl,
                                              const QString& declared)
{
    if (!ctx.keepTranslations || text.size() > MaxKeptLength)
        return nullptr;
    const auto it = kept.find(QStringView(text));
    if (it == kept.end() || it->second.appl != appl || it->second.declared != declared)
        return nullptr;
    return &it->second;
}

void keep(const LegacyContext& ctx, LegacyContext::KeptTranslations& kept, const QString& text,
          const QString& appl, const QString& declared, const QString& translation)
{
    if (!ctx.keepTranslations || text.size() > MaxKeptLength)
        return;
    if (kept.size() >= MaxKept)
        kept.clear();
    kept.insert_or_assign(text, LegacyContext::KeptTranslation{appl, declared, translation});
}

} // namespace

namespace {

const RuleTextSyntax RuleSyntax{&isLegacyOperatorChar, true, false};

// A literal as the normalisation leaves the rest of the text: the four entities decoded, then
// escaped once.
QString escapedLiteral(QString literal)
{
    replaceFound(literal, QStringLiteral("&quot;"), QStringLiteral("\""));
    replaceFound(literal, QStringLiteral("&amp;"), QStringLiteral("&"));
    replaceFound(literal, QStringLiteral("&lt;"), QStringLiteral("<"));
    replaceFound(literal, QStringLiteral("&gt;"), QStringLiteral(">"));
    return escapeXml(literal);
}

} // namespace

bool RuleTranslation::translateRuleText(const QString& text, const QString& sourceAppl, QString& out)
{
    const QString& declared = m_ctx.declaredVariablesText;
    if (const LegacyContext::KeptTranslation* kept =
            keptFor(m_ctx, m_ctx.keptRuleTranslations, text, sourceAppl, declared)) {
        out = kept->translation;
        return true;
    }
    // The standard handler, as `guarded` runs it, without a function object per rule.
    try {
        out = rule(text, sourceAppl);
    } catch (...) {
        m_ctx.failWith(Handler::Standard, asQorxError(std::current_exception()));
        return false;
    }
    keep(m_ctx, m_ctx.keptRuleTranslations, text, sourceAppl, declared, out);
    return true;
}

bool RuleTranslation::translateSelectText(const QString& statement, const QString& sourceAppl, QString& out)
{
    if (const LegacyContext::KeptTranslation* kept =
            keptFor(m_ctx, m_ctx.keptSelectTranslations, statement, sourceAppl, QString())) {
        out = kept->translation;
        return true;
    }
    if (!guarded(m_ctx, Handler::Standard, [&] {
            out = select(statement, sourceAppl);
            return true;
        }))
        return false;
    keep(m_ctx, m_ctx.keptSelectTranslations, statement, sourceAppl, QString(), out);
    return true;
}

QString RuleTranslation::rule(const QString& text, const QString& sourceAppl)
{
    // The SQL literals of the select statements in the text are data: hidden from the
    // normalisation and the rewriting of names, and back as written (escaped as the rest) once
    // the text is translated. A text that already holds the mark keeps everything in view. A
    // hidden literal is longer than the literal, so a text of the same length hid none.
    const QString hidden =
        text.contains(QChar(HiddenLiteralMark)) ? text : hideSelectLiterals(text, RuleSyntax);
    const bool hides = hidden.size() != text.size();
    // The tokens are views into the normalised text: most pass unchanged, and only those that
    // change or are looked at closely are copied.
    const QString normalised = normaliseLegacyText(hidden);
    // Split at every blank, empty tokens kept; a rule's tokens fit on the stack.
    QVarLengthArray<QStringView, 128> tokens;
    {
        const QStringView all(normalised);
        qsizetype from = 0;
        for (qsizetype at = 0; at < all.size(); ++at) {
            if (all[at] == Blank) {
                tokens.append(all.sliced(from, at - from));
                from = at + 1;
            }
        }
        tokens.append(all.sliced(from));
    }
    const qsizetype n = tokens.size();
    const QString& declared = m_ctx.declaredVariablesText;
    // A token as a text over the normalised text's characters: nothing is copied unless it changes.
    auto viewed = [](QStringView token) { return QString::fromRawData(token.constData(), token.size()); };
    auto lowered = [&](qsizetype k) { return viewed(tokens[k]).toLower(); };
    auto quotesIn = [](QStringView token) { return token.contains(QLatin1Char('&')) ? token.count(Quot) : 0; };
    QString out;
    // The translation is about as long as the normalised text.
    out.reserve(normalised.size() + normalised.size() / 4 + 16);
    auto pass = [&out](QStringView token) { out += token + Blank; };
    // A token that opens a quoted string: it and the tokens up to the one that closes it pass
    // unchanged.
    auto passQuoted = [&](qsizetype& k) {
        pass(tokens[k]);
        for (++k; k < n; ++k) {
            pass(tokens[k]);
            if (tokens[k].contains(Quot)) {
                ++k;
                return;
            }
        }
    };
    qsizetype k = 0;
    while (k < n) {
        const QStringView token = tokens[k];
        if (token.contains(QLatin1Char('.'))) {
            const qsizetype quotes = quotesIn(token);
            if (quotes == 1) {
                passQuoted(k);
                continue;
            }
            const QString whole = viewed(token);
            const QString lower = whole.toLower();
            if (quotes >= 2)
                out += whole;
            else if (lower.startsWith(QLatin1String("var.")) || lower.startsWith(QLatin1String("get.code")) ||
                     declared.contains(lower))
                appendUnderscored(out, token, false);
            else if (vb::IsNumeric(whole))
                out += whole;
            else
                appendUnderscored(out, token, true);
            out += Blank;
            ++k;
            continue;
        }
        // Only a token of six characters can lower-case to the keyword.
        if (token.size() == 6 && lowered(k) == QLatin1String("select") &&
            (k + 1 >= n || lowered(k + 1) != QLatin1String("case")) &&
            (k == 0 || lowered(k - 1) != QLatin1String("end"))) {
            qsizetype end = k + 1;
            while (end < n && !isSelectEnd(lowered(end)))
                ++end;
            if (end >= n)
                throw QorxError(
                    err::SubscriptOutOfRange, QStringLiteral("Translate_Rule_Text"),
                    runtimeErrorText(err::SubscriptOutOfRange) +
                        QStringLiteral(": a select statement in the rule text is not followed by "
                                       "selectdo, selectempty, selecteos, selecterror or endselect"));
            QString statement;
            for (qsizetype s = k; s < end; ++s) {
                statement += tokens[s];
                statement += Blank;
            }
            QString translated;
            if (!translateSelectText(statement, sourceAppl, translated))
                throw QorxError::runtime(125, QStringLiteral("Translate_Rule_Text"));
            out += translated;
            out += Blank;
            out += tokens[end];
            // The keyword takes no blank of its own: the empty token after it, where its line
            // ends, brings one. A word on its line gets one here, or it would be glued to it.
            if (end + 1 < n && !tokens[end + 1].isEmpty())
                out += Blank;
            k = end + 1;
            continue;
        }
        if (quotesIn(token) == 1) {
            passQuoted(k);
            continue;
        }
        pass(token);
        ++k;
    }
    return hides ? restoreHiddenLiterals(out, escapedLiteral) : out;
}

namespace {

// An SQL literal of a select statement, between two apostrophes on one line, is data: it is kept
// from the spacing of operators and from the rewriting of names behind a private character and
// its number, and comes back as written (escaped as the rest of the statement). An apostrophe
// without a partner on its line, or inside a double-quoted literal, is left where it is.
constexpr char16_t SqlLiteralMark = u'\uE002';

QString hideSqlLiterals(const QString& text, QStringList& literals)
{
    if (!text.contains(QLatin1Char('\'')) || text.contains(QChar(SqlLiteralMark)))
        return text;
    QString out;
    out.reserve(text.size());
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == DoubleQuote || (c == QLatin1Char('&') && QStringView(text).mid(i).startsWith(Quot))) {
            quoted = !quoted;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            quoted = false;
        } else if (c == QLatin1Char('\'') && !quoted) {
            qsizetype close = i + 1;
            while (close < text.size() && text[close] != QLatin1Char('\'') &&
                   text[close] != QLatin1Char('\r') && text[close] != QLatin1Char('\n'))
                ++close;
            if (close < text.size() && text[close] == QLatin1Char('\'')) {
                out += QChar(SqlLiteralMark) + QString::number(literals.size()) + QChar(SqlLiteralMark);
                literals << text.mid(i, close - i + 1);
                i = close;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// What is left of an apostrophe once the literals are hidden starts a comment, which runs to the
// end of its line. The translation joins the lines of a statement into one, so a comment kept
// there would take in the rest of the statement (a from list, a clause, the block keyword of a
// select in rule text) where the script generator reads it: it goes here, its line break stays.
QString dropSqlComments(const QString& text)
{
    if (!text.contains(QLatin1Char('\'')))
        return text;
    QString out;
    out.reserve(text.size());
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == DoubleQuote || (c == QLatin1Char('&') && QStringView(text).mid(i).startsWith(Quot))) {
            quoted = !quoted;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            quoted = false;
        } else if (c == QLatin1Char('\'') && !quoted) {
            while (i + 1 < text.size() && text[i + 1] != QLatin1Char('\r') &&
                   text[i + 1] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        out += c;
    }
    return out;
}

// The literals back in place of their marks, with the entities decoded and the text escaped as
// the normalisation does with the rest.
QString restoreSqlLiterals(QString text, const QStringList& literals)
{
    for (qsizetype k = literals.size() - 1; k >= 0; --k)
        text.replace(QChar(SqlLiteralMark) + QString::number(k) + QChar(SqlLiteralMark),
                     escapedLiteral(literals[k]));
    return text;
}

} // namespace

QString normaliseSelectText(const QString& statement)
{
    QStringList literals;
    return restoreSqlLiterals(normaliseLegacyText(hideSqlLiterals(statement, literals)), literals);
}

QString RuleTranslation::select(const QString& statement, const QString& appl)
{
    QStringList literals;
    QString t = normaliseLegacyText(dropSqlComments(hideSqlLiterals(statement, literals)));
    if (t.contains(Quot))
        t.replace(Quot, QStringLiteral("@@@"));
    // A text without a quoted or an SQL literal is its own single piece.
    QString marked = t;
    if (marked.contains(QStringLiteral("@@@"))) {
        QStringList pieces = marked.split(QStringLiteral("@@@"));
        for (qsizetype p = 1; p < pieces.size(); p += 2)
            pieces[p].replace(QLatin1Char('.'), QStringLiteral("~~~"));
        marked = pieces.join(QStringLiteral("@@@"));
    }
    QStringList tokens = marked.split(Blank);

    bool inFrom = false;
    QString tables, files;
    for (QString& token : tokens) {
        const QString lower = token.toLower();
        if (endsFromList(lower)) {
            inFrom = false;
        } else if (lower == QLatin1String("from")) {
            inFrom = true;
        } else if (token == CrLf || token == QString(Tab) || token == QLatin1String("\r") ||
                   token == QLatin1String("\n")) {
            token = Blank;
        } else if (inFrom) {
            if (token.contains(QLatin1String(".txt")) || token.contains(QLatin1String(".csv"))) {
                token = QLatin1Char('[') + QString(token).replace(QLatin1Char('.'), QLatin1Char('#')) +
                        QLatin1Char(']');
                files += token + QLatin1Char(',');
            } else {
                tables += vb::Trim(token);
            }
        }
    }
    const bool fileMode = files.contains(QLatin1String("#txt")) || files.contains(QLatin1String("#csv"));
    QString fromList = fileMode ? files : tables;
    fromList.remove(QLatin1Char('[')).remove(QLatin1Char(']')).replace(QLatin1Char('#'), QLatin1Char('.'));

    QString out;
    out.reserve(t.size() * 2);
    for (const QString& token : tokens) {
        if (token.startsWith(QLatin1Char('*'))) {
            QStringList all;
            for (const QString& entry : fromList.split(QLatin1Char(','))) {
                const QString e = vb::Trim(entry);
                if (e.isEmpty())
                    continue;
                all << (fileMode ? fileFields(appl, e, e.left(e.indexOf(QLatin1Char('.'))))
                                 : tableFields(appl, e));
            }
            out += all.join(QLatin1Char(','));
        } else if (token.contains(QLatin1Char('*'))) {
            const qsizetype star = token.indexOf(QLatin1String(".*"));
            if (star < 0)
                throw QorxError(
                    err::InvalidCall, QStringLiteral("Translate_Select_Text"),
                    runtimeErrorText(err::InvalidCall) + QStringLiteral(": \"") + token +
                        QStringLiteral("\" in a select statement is neither * nor a name followed by .*"));
            const QString x = token.left(star);
            out +=
                (fileMode ? fileFieldsOfName(appl, x) : tableFieldsAnyCase(appl, x)).join(QLatin1Char(','));
        } else if (token.contains(QLatin1Char('.'))) {
            // Only a qualified name's dot gives way; a number keeps its decimal point.
            if (vb::IsNumeric(token))
                out += token;
            else if (token.toLower().startsWith(QLatin1String("var.")))
                out += fieldName(token);
            else if (fromList.contains(token.left(token.indexOf(QLatin1Char('.')))))
                out += fileMode ? underscored(token) : token;
            else
                out += fieldName(token);
        } else {
            out += token;
        }
        out += Blank;
    }

    if (!fileMode) {
        const QString padded = QStringLiteral(" ") + out + QStringLiteral(" ");
        const QString lower = padded.toLower();
        const qsizetype s = lower.indexOf(QLatin1String(" select ")) + 1;
        const qsizetype f = lower.indexOf(QLatin1String(" from ")) + 1;
        if (f == 0 || f - s - 8 < 0)
            throw QorxError(
                err::InvalidCall, QStringLiteral("Translate_Select_Text"),
                runtimeErrorText(err::InvalidCall) +
                    QStringLiteral(": the select statement has no \"from\" after its \"select\""));
        QString list = padded.mid(s + 7, f - s - 8);
        list.replace(CrLf, QStringLiteral(" ")).replace(Tab, Blank);
        QStringList items = list.split(QLatin1Char(','));
        for (QString& item : items) {
            const QString l = item.toLower();
            if (!l.contains(QLatin1String(" as ")) && !l.contains(QLatin1String("var.")))
                item = item + QStringLiteral(" as ") + underscored(item);
        }
        out = QStringLiteral("select ") + items.join(QLatin1Char(',')) + Blank + out.mid(f - 1);
    }
    out.replace(QStringLiteral("~~~"), QStringLiteral("."));
    return restoreSqlLiterals(out, literals);
}

} // namespace qorx::xmlgen::legacy
