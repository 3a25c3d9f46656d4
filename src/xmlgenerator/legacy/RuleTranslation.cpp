/*
 * Turns legacy rule and select text into XML-escaped text, in which dotted names take underscores
 * and stars become field lists. The text is first spaced, so that later steps find words at blanks
 * and step over literals by their recorded spans. Rule text is walked once from left to right; a
 * select statement in it is cut out up to its closing keyword and translated on its own. That
 * translation collects the from list before anything else, because stars and field references
 * depend on it. Successful translations are kept in the shared context and looked up before the
 * work is done again.
 */
#include "RuleTranslation.h"

#include "LegacyContext.h"
#include "RuleSpacing.h"
#include "RuleText.h"
#include "SelectWords.h"
#include "Vb.h"
#include "XmlRepository.h"

#include <algorithm>

namespace qorx::xmlgen::legacy {

namespace {

const QChar Blank = QLatin1Char(' ');

QString underscored(const QString& token)
{
    return QString(token).replace(QLatin1Char('.'), QLatin1Char('_'));
}

QString fieldName(const QString& token)
{
    // Points become underscores and dollars go: "kunde.na$me" gives "kunde_name".
    return underscored(token).remove(QLatin1Char('$'));
}

// `underscored` (or `fieldName` when `dropDollars`) of a token, appended to `out`.
void appendUnderscored(QString& out, QStringView token, bool dropDollars)
{
    const qsizetype at = out.size();
    // The result is at most as long as the token, so the space is taken once and the characters
    // are written straight into it.
    out.resize(at + token.size());
    QChar* w = out.data() + at;
    for (const QChar c : token) {
        if (c == QLatin1Char('$') && dropDollars)
            continue;
        *w++ = c == QLatin1Char('.') ? QLatin1Char('_') : c;
    }
    // Dropped dollars leave unused characters at the end. Without the cut they would stay in the
    // text: "a.b$" reserves 4 characters and writes 3.
    out.truncate(w - out.constData());
}

bool endsFromList(const QString& lower)
{
    // The comparison is exact, so the caller has to pass the word in lower case.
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
        // A row without "seqn" counts as 0 and so comes before the rows with positive numbers.
        const QVariant* seqn = rows[i].find(QLatin1StringView("seqn"));
        order.emplace_back(seqn ? seqn->toLongLong() : 0, i);
    }
    const auto bySeqn = [](const std::pair<qint64, size_t>& a, const std::pair<qint64, size_t>& b) {
        return a.first < b.first;
    };
    if (std::is_sorted(order.begin(), order.end(), bySeqn))
        return rows;
    // Only pairs of number and index are sorted, not the records. Numbers 30, 10, 20 give the
    // index order 1, 2, 0. The sort is stable, so rows with equal numbers stay in the order of
    // `names` and of the repository.
    std::stable_sort(order.begin(), order.end(), bySeqn);
    std::vector<Record> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once in `order`, so no record is moved from twice.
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

QString normaliseLegacyText(const QString& text)
{
    return escapeXml(spaceRuleText(text).text);
}

QString normaliseSelectText(const QString& statement)
{
    return spaceSelectText(statement, false).text;
}

// One entry per field, such as "S.T.A$B  as S_T_AB" for table "S.T" and field "A$B". The column
// reference keeps the name as the dictionary has it; in the alias, the field loses its dollars and
// the table only its points. The " as " in the entry is also what stops aliasSelectList from
// adding a second alias.
QStringList RuleTranslation::tableFields(const QString& appl, const QString& table)
{
    QStringList out;
    for (const Record& r : exactRows(m_ctx.repo(), appl, {table}))
        out << table + QLatin1Char('.') + text(r, "flna") + QStringLiteral("  as ") + underscored(table) +
                   QLatin1Char('_') + QString(text(r, "flna")).remove(QLatin1Char('$'));
    return out;
}

// `file` with its extension finds the rows, `name` only forms the prefix: file "orders.txt" with
// name "orders" and field "qty$" gives "orders_qty".
QStringList RuleTranslation::fileFields(const QString& appl, const QString& file, const QString& name)
{
    QStringList out;
    for (const Record& r : exactRows(m_ctx.repo(), appl, {file}))
        out << name + QLatin1Char('_') + QString(text(r, "flna")).remove(QLatin1Char('$'));
    return out;
}

// Takes the rows just as the repository returns them for the name, without the exact comparison
// and the sorting by number that tableFields gets from exactRows.
QStringList RuleTranslation::tableFieldsAnyCase(const QString& appl, const QString& table)
{
    QStringList out;
    for (const Record& r : m_ctx.repo().legacyFields(appl, table))
        out << table + QLatin1Char('.') + text(r, "flna") + QStringLiteral("  as ") + underscored(table) +
                   QLatin1Char('_') + QString(text(r, "flna")).remove(QLatin1Char('$'));
    return out;
}

// The name comes without an extension, so both are tried. If both files have rows, these are
// merged into one order by number, with ".txt" first where numbers are equal.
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

// Looks up a translation by its text and accepts it only if the application and the declared
// variables are the same too, since the result depends on both. The pointer leads into the map and
// holds only until that entry is replaced or the map is cleared, so callers copy the translation
// at once.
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

// The key is the text alone: the same text under another application or with other declared
// variables replaces the earlier entry.
void keep(const LegacyContext& ctx, LegacyContext::KeptTranslations& kept, const QString& text,
          const QString& appl, const QString& declared, const QString& translation)
{
    if (!ctx.keepTranslations || text.size() > MaxKeptLength)
        return;
    // A full map is emptied as a whole instead of dropping single entries. This bounds the memory
    // and costs no more than translating some texts again.
    if (kept.size() >= MaxKept)
        kept.clear();
    kept.insert_or_assign(text, LegacyContext::KeptTranslation{appl, declared, translation});
}

} // namespace

// Only a successful translation is kept. When `rule` throws, `out` has not been assigned yet, the
// error goes to the context and the next call with the same text tries again.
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
    // Select translation does not read the declared variables, so an empty text stands in their
    // place here and in the matching call of `keep`.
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

namespace {

// Whether a word can be written as it stands into an escaped text.
bool needsNoEscape(QStringView word)
{
    // These characters send the word through appendEscapedXml. A character that the escaping
    // changes must be in this test, or appendRuleWord would write it raw.
    for (const QChar c : word)
        if (c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"'))
            return false;
    return true;
}

// A word of rule text outside its literals, rewritten when it holds a point (a variable, the
// conversion-code call, a declared name, a number or a field reference), escaped.
void appendRuleWord(QString& out, QStringView word, const QString& declared)
{
    if (!word.contains(QLatin1Char('.'))) {
        appendEscapedXml(out, word);
        return;
    }
    // A view as a text: nothing is copied unless it changes.
    const QString whole = QString::fromRawData(word.constData(), word.size());
    const QString lower = whole.toLower();
    // Decides whether dollars survive: "var.x$" becomes "var_x$", while the plain field
    // "kunde.na$me" becomes "kunde_name". The declared names are searched for the lower-cased word
    // with case respected, so they match only where they are in lower case themselves.
    const bool keepDollars = lower.startsWith(QLatin1String("var.")) ||
                             lower.startsWith(QLatin1String("get.code")) || declared.contains(lower);
    // A number such as "12.5" has to keep its point, so it is written before any underscore is
    // set.
    if (!keepDollars && vb::IsNumeric(whole)) {
        appendEscapedXml(out, word);
        return;
    }
    if (needsNoEscape(word)) {
        appendUnderscored(out, word, !keepDollars);
        return;
    }
    QString rewritten;
    appendUnderscored(rewritten, word, !keepDollars);
    appendEscapedXml(out, rewritten);
}

// The next place at or after `from` in a list of places, or `none`.
qsizetype nextOf(const std::vector<qsizetype>& places, size_t& cursor, qsizetype from, qsizetype none)
{
    // The cursor only moves forward, so `from` must not go back between calls. Places inside a
    // stretch that the caller has already consumed are passed over here.
    while (cursor < places.size() && places[cursor] < from)
        ++cursor;
    return cursor < places.size() ? places[cursor] : none;
}

} // namespace

QString RuleTranslation::rule(const QString& text, const QString& sourceAppl)
{
    const SpacedRuleText spaced = spaceRuleText(text);
    const QStringView t(spaced.text);
    const qsizetype n = t.size();
    const QString& declared = m_ctx.declaredVariablesText;
    QString out;
    out.reserve(n + n / 4 + 16);
    // The translation is the spaced text, word by word: each word outside literals rewritten, each
    // literal as written, each select statement translated as one.
    size_t literal = 0, select = 0, selectEnd = 0;
    bool closingBlank = true;
    qsizetype i = 0;
    while (i < n) {
        // At the top of each round, `literal` must name the first literal that starts at or after
        // `i`. Every branch that steps over literals has to advance it; with a stale one,
        // `nextLiteral` would lie before `i` and later literals would be read as words.
        const qsizetype nextLiteral = literal < spaced.literals.size() ? spaced.literals[literal].start : n;
        const qsizetype nextSelect = nextOf(spaced.selects, select, i, n);
        if (nextLiteral == i) {
            const LiteralText::Span& span = spaced.literals[literal++];
            appendEscapedXml(out, t.sliced(span.start, span.end - span.start));
            i = span.end;
        } else if (nextSelect == i) {
            // The statement runs from here to the next closing keyword, which is not part of it.
            // Without such a keyword its end is unknown, so the whole rule fails.
            const qsizetype keyword = nextOf(spaced.selectEnds, selectEnd, i, -1);
            if (keyword < 0)
                throw QorxError(
                    err::SubscriptOutOfRange, QStringLiteral("Translate_Rule_Text"),
                    runtimeErrorText(err::SubscriptOutOfRange) +
                        QStringLiteral(": a select statement in the rule text is not followed by "
                                       "selectdo, selectempty, selecteos, selecterror or endselect"));
            QString translated;
            // The failure has already been dealt with in translateSelectText. The exception here
            // ends the rule around it as well, so no half-translated text is returned.
            if (!translateSelectText(t.sliced(i, keyword - i).toString(), sourceAppl, translated))
                throw QorxError::runtime(125, QStringLiteral("Translate_Rule_Text"));
            out += translated;
            out += Blank;
            // The keyword's word as written. It takes no blank of its own: the empty word after
            // it, where its line ends, brings one; a word on its line gets one here.
            qsizetype wordEnd = keyword;
            while (wordEnd < n && t[wordEnd] != Blank) {
                // The cursor still stands at the literals of the statement just translated; those
                // are passed over first. A literal that touches the keyword is then jumped as a
                // whole, because a blank inside it does not end the word.
                while (literal < spaced.literals.size() && spaced.literals[literal].start < wordEnd)
                    ++literal;
                if (literal < spaced.literals.size() && spaced.literals[literal].start == wordEnd)
                    wordEnd = spaced.literals[literal++].end;
                else
                    ++wordEnd;
            }
            while (literal < spaced.literals.size() && spaced.literals[literal].start < wordEnd)
                ++literal;
            appendEscapedXml(out, t.sliced(keyword, wordEnd - keyword));
            // The blank at `wordEnd` is skipped by the step to wordEnd + 1, so exactly one has to
            // come from elsewhere. In "selectdo x" it is added here, before "x"; where two blanks
            // follow the keyword, the loop writes the second. If the text ends with the keyword
            // itself, no blank is added at all.
            if (wordEnd >= n)
                closingBlank = false;
            else if (wordEnd + 1 < n && t[wordEnd + 1] != Blank)
                out += Blank;
            i = wordEnd + 1;
        } else if (t[i] == Blank) {
            out += Blank;
            ++i;
        } else {
            // A word also ends where a literal or a select statement begins, even without a blank,
            // so that the next round starts exactly on it. Starting `stop` at i + 1 makes sure
            // that the loop advances.
            const qsizetype limit = std::min(nextLiteral, nextSelect);
            qsizetype stop = i + 1;
            while (stop < limit && t[stop] != Blank)
                ++stop;
            appendRuleWord(out, t.sliced(i, stop - i), declared);
            i = stop;
        }
    }
    if (closingBlank)
        out += Blank;
    return out;
}

namespace {

// The from list of a select statement: the tables or files named after its "from". A flat file's
// word becomes its bracketed name for the text driver, a line end or a tab a blank.
struct FromList
{
    QString text;
    bool files = false;
    std::vector<QString> replaced; // per word; null where the word stays
};

// Walks the words with a switch that "from" turns on and the words of endsFromList turn off.
// `replaced` has one entry per word, so its index matches that of `words`.
FromList fromListOf(const LiteralText& spaced, const std::vector<SelectWord>& words)
{
    FromList list;
    list.replaced.resize(words.size());
    bool inFrom = false;
    QString tables, files;
    for (size_t k = 0; k < words.size(); ++k) {
        const QString word = words[k].in(spaced).toString();
        // A word with a literal is not tested as a keyword, line end or file name; inside the from
        // list it counts as part of a table name.
        if (words[k].hasLiteral()) {
            if (inFrom)
                tables += vb::Trim(word);
            continue;
        }
        const QString lower = word.toLower();
        if (endsFromList(lower)) {
            inFrom = false;
        } else if (lower == QLatin1String("from")) {
            // Line ends and tabs do not turn the switch off, so a from list may run over several
            // lines.
            inFrom = true;
        } else if (word == CrLf || word == QString(Tab) || word == QLatin1String("\r") ||
                   word == QLatin1String("\n")) {
            list.replaced[k] = Blank;
        } else if (inFrom) {
            if (word.contains(QLatin1String(".txt")) || word.contains(QLatin1String(".csv"))) {
                // "orders.txt" becomes "[orders#txt]" in the statement. File names get their own
                // comma in `files`, since the commas of the statement are collected in `tables`.
                list.replaced[k] = QLatin1Char('[') +
                                   QString(word).replace(QLatin1Char('.'), QLatin1Char('#')) +
                                   QLatin1Char(']');
                files += list.replaced[k] + QLatin1Char(',');
            } else {
                // Table names are joined without a separator because the commas between them
                // arrive as words of their own: "a", "," and "b" give "a,b".
                tables += vb::Trim(word);
            }
        }
    }
    list.files = files.contains(QLatin1String("#txt")) || files.contains(QLatin1String("#csv"));
    // One file is enough to make this a statement on files; the tables are then left out of
    // `text`. The next line restores the plain names, so "[orders#txt]," ends as "orders.txt,".
    list.text = list.files ? files : tables;
    list.text.remove(QLatin1Char('[')).remove(QLatin1Char(']')).replace(QLatin1Char('#'), QLatin1Char('.'));
    return list;
}

// A word of a select statement without a star: each of its parts outside literals that holds a
// point is a number, a variable or a field reference; its literals stay as written.
void appendSelectWord(LiteralText& out, const LiteralText& spaced, const SelectWord& word,
                      const FromList& from)
{
    forEachPiece(spaced, word.start, word.end, [&](QStringView piece, const LiteralText::Span* literal) {
        if (literal) {
            out.appendLiteral(piece, literal->kind);
            return;
        }
        // The part before the first point decides. With "kunde" in the from list, "kunde.name"
        // stays a column reference; for a file, "orders.qty" becomes "orders_qty". A name that the
        // from list does not contain is treated like a variable and loses its dollars too, as does
        // a word that starts with "var.".
        const QString token = piece.toString();
        if (!token.contains(QLatin1Char('.')) || vb::IsNumeric(token))
            out.append(token);
        else if (token.toLower().startsWith(QLatin1String("var.")))
            out.append(fieldName(token));
        else if (from.text.contains(token.left(token.indexOf(QLatin1Char('.')))))
            out.append(from.files ? underscored(token) : token);
        else
            out.append(fieldName(token));
    });
}

} // namespace

QString RuleTranslation::select(const QString& statement, const QString& appl)
{
    const LiteralText spaced = spaceSelectText(statement, true);
    const std::vector<SelectWord> words = selectWords(spaced);
    const FromList from = fromListOf(spaced, words);

    LiteralText out;
    out.text.reserve(spaced.text.size() * 2);
    for (size_t k = 0; k < words.size(); ++k) {
        const SelectWord& word = words[k];
        const QStringView text = word.in(spaced);
        // Null means that the word is still to be translated. This test comes first so that file
        // names and line ends do not reach the branches below.
        if (!from.replaced[k].isNull()) {
            out.append(from.replaced[k]);
        } else if (text.startsWith(QLatin1Char('*'))) {
            QStringList all;
            for (const QString& entry : from.text.split(QLatin1Char(','))) {
                const QString e = vb::Trim(entry);
                // The list of files ends with a comma, so the split gives an empty last entry.
                if (e.isEmpty())
                    continue;
                all << (from.files ? fileFields(appl, e, e.left(e.indexOf(QLatin1Char('.'))))
                                   : tableFields(appl, e));
            }
            out.append(all.join(QLatin1Char(',')));
        } else if (hasStar(spaced, word)) {
            // The position counts from the start of the spaced text, not of the word. For "a.*"
            // the name before the point, "a", selects the fields.
            const qsizetype star = pointStar(spaced, word);
            if (star < 0)
                throw QorxError(
                    err::InvalidCall, QStringLiteral("Translate_Select_Text"),
                    runtimeErrorText(err::InvalidCall) + QStringLiteral(": \"") + shownWord(spaced, word) +
                        QStringLiteral("\" in a select statement is neither * nor a name followed by .*"));
            const QString x = spaced.text.mid(word.start, star - word.start);
            out.append((from.files ? fileFieldsOfName(appl, x) : tableFieldsAnyCase(appl, x))
                           .join(QLatin1Char(',')));
        } else {
            appendSelectWord(out, spaced, word, from);
        }
        // Each word gets its blank back, an empty word between two blanks included.
        // aliasSelectList relies on this, as it finds "select" and "from" only between blanks or
        // at the ends of the text.
        out.append(Blank);
    }
    QString escaped;
    escaped.reserve(out.text.size() + out.text.size() / 4);
    // Columns of files are already written as plain names such as "orders_qty"; only table
    // statements need aliases. Escaping comes last, so the search for words and commas works on
    // unescaped text.
    appendEscapedText(escaped, from.files ? out : aliasSelectList(out), true);
    return escaped;
}

} // namespace qorx::xmlgen::legacy
