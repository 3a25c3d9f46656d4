#include "QueryParser.h"

#include "QorxError.h"
#include "RuleLexer.h"
#include "Vb.h"

namespace qorx::mo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kParserSource = QStringLiteral("Query Parser");

// Scan states; 10 to 20 map onto the parts in the order of QueryParser::Part.
constexpr int kBefore = 0;
constexpr int kSelect = 10;
constexpr int kFrom = 11;
constexpr int kWhere = 12;
constexpr int kGroup = 13;
constexpr int kHaving = 14;
constexpr int kOrder = 15;
constexpr int kAsSet = 16;
constexpr int kDo = 17;
constexpr int kEos = 18;
constexpr int kEmpty = 19;
constexpr int kErr = 20;

bool isLineBreakChar(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0);
}

QString errorText(const QString& prefix, long number, const QString& separator, const QString& description)
{
    return prefix + QString::number(number) + separator + description;
}

// The text cut at its literals, the line-break rules and the marker already applied: the first
// steps of the normalisation, which no literal takes part in (a literal holds no line break).
lex::Runs cutWithBreaks(const QString& text, const lex::Syntax& syntax)
{
    lex::Runs runs = lex::literalRuns(QString(text + QLatin1Char(' ') + kCrLf), syntax);
    lex::replaceInCode(runs, u"\t", u" \t ");
    lex::replaceInCode(runs, u"\n", u"!~!");
    lex::replaceInCode(runs, u"\r", u"!~!");
    while (lex::codeContains(runs, u"!~!!~!"))
        lex::replaceInCode(runs, u"!~!!~!", u"!~!");
    lex::replaceInCode(runs, u"!~!", u" \r\n ");
    return runs;
}

// One code run of the forward pass: `prev` is the last character the pass examined before it.
QString forwardCode(const QString& s, QChar& prev)
{
    QString out;
    out.reserve(s.size() * 2);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('"')) {
            // A quote no literal begins with (one inside a comment of legacy text) still keeps the
            // text up to its partner or the end of its line as it is.
            out += c;
            ++i;
            while (i < n) {
                const QChar d = s[i];
                out += d;
                ++i;
                if (d == QLatin1Char('"'))
                    break;
                if (d == QLatin1Char('\r') && i < n && s[i] == QLatin1Char('\n'))
                    break;
            }
            prev = out.back();
            continue;
        }
        if (c == QLatin1Char('|') || c == QLatin1Char('\t')) {
            out += QLatin1Char(' ');
            out += c;
            out += QLatin1Char(' ');
            prev = c;
            ++i;
            continue;
        }
        if (c == QLatin1Char(' ')) {
            // A run of blanks becomes one; the character that ends the run is taken as it is,
            // which is why an operator right after a blank gets no blank before it.
            qsizetype j = i + 1;
            while (j < n && s[j] == QLatin1Char(' '))
                ++j;
            out += QLatin1Char(' ');
            if (j < n) {
                out += s[j];
                prev = s[j];
                i = j + 1;
            } else {
                prev = QLatin1Char(' ');
                i = j;
            }
            continue;
        }
        if (QueryParser::isOperatorChar(c) && !QueryParser::isOperatorChar(prev))
            out += QLatin1Char(' ');
        out += c;
        prev = c;
        ++i;
    }
    return out;
}

// Literals are copied as they stand; a blank run that a literal ends leaves the literal whole.
void forwardPass(lex::Runs& runs)
{
    QChar prev = QLatin1Char(' ');
    for (lex::Run& run : runs) {
        if (run.literal) {
            prev = run.text.back();
            continue;
        }
        run.text = forwardCode(run.text, prev);
    }
}

// From the last character down to the second: an operator that no operator follows gets a blank
// after it, and the character to its left is passed over. Literals are passed over whole.
void backwardPass(lex::Runs& runs)
{
    QChar right = QLatin1Char(' ');
    bool passOver = false;
    qsizetype base = 0;
    for (const lex::Run& run : runs)
        base += run.text.size();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        base -= run->text.size();
        if (run->literal) {
            passOver = false;
            right = run->text.front();
            continue;
        }
        QString& s = run->text;
        qsizetype i = s.size() - 1;
        if (passOver && i >= 0) {
            --i;
            passOver = false;
        }
        while (i >= 0 && base + i >= 1) {
            const QChar c = s[i];
            if (c == QLatin1Char('"')) {
                qsizetype j = i - 1;
                while (j >= 0 && s[j] != QLatin1Char('"') &&
                       !(s[j] == QLatin1Char('\r') && j + 1 < s.size() && s[j + 1] == QLatin1Char('\n')))
                    --j;
                if (j < 0)
                    return;
                right = c;
                i = j - 1; // the character reached is passed over
                continue;
            }
            if (QueryParser::isOperatorChar(c) && !QueryParser::isOperatorChar(right)) {
                s.insert(i + 1, QLatin1Char(' '));
                right = c;
                passOver = i == 0;
                i -= 2; // the character to its left is passed over
                continue;
            }
            right = c;
            --i;
        }
    }
}

// The runs up to the last line break of their text.
void cutAtLastBreak(lex::Runs& runs)
{
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        if (run->literal)
            continue;
        const qsizetype at = run->text.lastIndexOf(kCrLf);
        if (at < 0)
            continue;
        run->text.truncate(at);
        runs.erase(run.base(), runs.end());
        return;
    }
}

// The words of a normalised text: split at every blank outside a literal, so a literal is part of
// one word whatever it holds (a blank, a keyword, a comment sign).
QStringList wordsOf(const lex::Runs& runs)
{
    QStringList words{QString()};
    for (const lex::Run& run : runs) {
        if (run.literal) {
            words.back() += run.text;
            continue;
        }
        qsizetype from = 0;
        for (qsizetype i = 0; i < run.text.size(); ++i) {
            if (run.text[i] != QLatin1Char(' '))
                continue;
            words.back() += QStringView(run.text).mid(from, i - from);
            words.append(QString());
            from = i + 1;
        }
        words.back() += QStringView(run.text).mid(from);
    }
    return words;
}

} // namespace

bool QueryParser::isOperatorChar(QChar c)
{
    static const QString ops = QStringLiteral("=!#><&*+-/?\\");
    return ops.contains(c);
}

lex::Runs QueryParser::normalisedRuns(const QString& text, const lex::Syntax& syntax)
{
    lex::Runs runs = cutWithBreaks(text, syntax);
    forwardPass(runs);
    backwardPass(runs);

    lex::replaceInCode(runs, u". *", u".*");
    while (lex::codeContains(runs, u"\r\n "))
        lex::replaceInCode(runs, u"\r\n ", kCrLf);
    while (lex::codeContains(runs, u"\r\n\r\n")) {
        lex::replaceInCode(runs, u"\r\n\r\n", kCrLf);
        lex::trimRuns(runs);
    }
    lex::replaceInCode(runs, kCrLf, u" \r\n ");
    cutAtLastBreak(runs);
    return runs;
}

QString QueryParser::normalise(const QString& text, const lex::Syntax& syntax)
{
    return lex::joined(normalisedRuns(text, syntax));
}

QString QueryParser::trimLineBreaks(const QString& text)
{
    QString t = vb::Trim(text);
    qsizetype a = 0;
    while (a < t.size() && isLineBreakChar(t[a]))
        ++a;
    if (a == t.size())
        return {};
    t = t.mid(a);
    if (vb::Trim(t).isEmpty())
        return {};
    qsizetype b = t.size();
    while (b > 0 && isLineBreakChar(t[b - 1]))
        --b;
    return t.left(b);
}

void QueryParser::resetParts()
{
    for (QString& p : m_parts)
        p.clear();
    m_beforeSelect.clear();
    m_tables.clear();
    m_keywordTokens.clear();
    m_keywords.clear();
    m_keywordsPlaced = false;
}

QString& QueryParser::partRef(int state)
{
    if (state >= kSelect && state <= kErr)
        return m_parts[state - kSelect];
    return m_parts[static_cast<int>(Part::End)];
}

bool QueryParser::parseQuery(const QString& query)
{
    resetParts();
    if (query.isEmpty())
        return false;
    try {
        try {
            m_runs = normalisedRuns(query, *m_syntax);
            m_normalised = lex::joined(m_runs);
        } catch (const QorxError& e) {
            m_errorMessages = errorText(QStringLiteral("Format_String:"), e.number(), QStringLiteral("- "),
                                        e.description());
            return false;
        }
        m_tokens = wordsOf(m_runs);
        scanTokens();
        placeKeywords(query);
        return true;
    } catch (const QorxError& e) {
        m_errorMessages =
            errorText(QStringLiteral("ParseQuery: "), e.number(), QStringLiteral("-"), e.description());
    } catch (const std::exception& e) {
        m_errorMessages = errorText(QStringLiteral("ParseQuery: "), err::InvalidCall, QStringLiteral("-"),
                                    QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void QueryParser::scanTokens()
{
    QString pending;
    int state = kBefore;
    int nesting = 0;
    bool subSelect = false;
    bool stopped = false;
    const qsizetype n = m_tokens.size();
    qsizetype i = 0;

    auto append = [&](const QString& token) { pending += token + QLatin1Char(' '); };
    auto store = [&](int st) {
        partRef(st) = pending;
        pending.clear();
    };
    auto add = [&](int st) {
        partRef(st) += pending;
        pending.clear();
    };
    // Skips up to and including the next token that is `word`; the words in between go nowhere.
    auto skipPast = [&](const QString& word, long number, const char* description) {
        for (++i; i < n; ++i) {
            if (vb::Trim(m_tokens[i]).toLower() == word)
                return;
        }
        throw QorxError(number, kParserSource, QString::fromLatin1(description));
    };

    for (i = 0; i < n; ++i) {
        const QString& token = m_tokens[i];
        const QString word = vb::Trim(token).toLower();

        if (word == QLatin1String("select")) {
            if (nesting == 0 && state == kBefore) {
                nesting = 1;
                state = kSelect;
                m_keywordTokens << i;
                m_beforeSelect = vb::Trim(pending);
                pending.clear();
            } else if (state >= kDo && !subSelect) {
                ++nesting;
            }
            pending += QStringLiteral("select ");
            continue;
        }
        if (word == QLatin1String("|")) {
            // A comment runs to the end of its line; no keyword inside it counts.
            append(token);
            while (i + 1 < n) {
                ++i;
                append(m_tokens[i]);
                if (m_tokens[i] == kCrLf)
                    break;
            }
            continue;
        }
        if (word == QLatin1String("endselect")) {
            if (nesting != 1)
                append(token);
            if (!pending.isEmpty()) {
                if (state >= kSelect && state <= kErr)
                    add(state);
                pending.clear();
            }
            --nesting;
            if (nesting == 0) {
                m_keywordTokens << i;
                stopped = true;
                break;
            }
            subSelect = false;
            continue;
        }

        if (nesting != 1) {
            append(token);
            if (word == QLatin1String("where"))
                subSelect = true;
            else if (word == QLatin1String("group") || word == QLatin1String("having") ||
                     word == QLatin1String("order") || word == QLatin1String("as") ||
                     word == QLatin1String("selectdo") || word == QLatin1String("selecteos") ||
                     word == QLatin1String("selectempty") || word == QLatin1String("selecterror"))
                subSelect = false;
            continue;
        }

        if (word == QLatin1String("from")) {
            if (state == kSelect) {
                partRef(kSelect) = vb::Trim(pending);
                pending.clear();
                state = kFrom;
            } else {
                append(token);
            }
        } else if (word == QLatin1String("where")) {
            if (state == kSelect || state == kFrom)
                store(state);
            else
                append(token);
            state = kWhere;
        } else if (word == QLatin1String("group")) {
            if (state >= kSelect && state <= kWhere)
                store(state);
            else
                append(token);
            state = kGroup;
            skipPast(QStringLiteral("by"), 111, "Syntax ERROR near As GROUP BY clause of the Select Query.");
            subSelect = false;
        } else if (word == QLatin1String("having")) {
            if (state >= kSelect && state <= kGroup)
                store(state);
            else
                append(token);
            state = kHaving;
            subSelect = false;
        } else if (word == QLatin1String("order")) {
            if (state >= kSelect && state <= kHaving)
                store(state);
            else
                append(token);
            state = kOrder;
            skipPast(QStringLiteral("by"), 112, "Syntax ERROR near ORDER BY clause of the Select Query.");
            subSelect = false;
        } else if (word == QLatin1String("as")) {
            // "as" in the select list or the from clause is an alias, not the as-set clause.
            if (state >= kWhere && state <= kOrder)
                store(state);
            else
                append(token);
            if (state != kSelect && state != kFrom) {
                state = kAsSet;
                skipPast(QStringLiteral("with"), 113,
                         "Syntax ERROR near AS SET WITH clause of the Select Query.");
            }
            subSelect = false;
        } else if (word == QLatin1String("selectdo")) {
            m_keywordTokens << i;
            if (state >= kSelect && state <= kAsSet)
                store(state);
            else
                pending += token;
            state = kDo;
            subSelect = false;
        } else if (word == QLatin1String("selecteos") || word == QLatin1String("selectempty") ||
                   word == QLatin1String("selecterror")) {
            m_keywordTokens << i;
            const int next = word == QLatin1String("selecteos")     ? kEos
                             : word == QLatin1String("selectempty") ? kEmpty
                                                                    : kErr;
            if (!pending.isEmpty()) {
                if (state >= kSelect && state <= kAsSet)
                    store(state);
                else if (state >= kDo && state < next)
                    add(state);
                else
                    append(token);
            }
            state = next;
            subSelect = false;
        } else {
            append(token);
        }
    }

    if (stopped) {
        QString& end = m_parts[static_cast<int>(Part::End)];
        for (++i; i < n; ++i)
            end += m_tokens[i] + QLatin1Char(' ');
    } else if (!pending.isEmpty()) {
        add(state);
    }
}

// The normalisation only adds, drops and moves blanks, tabs and line breaks; every other character
// keeps its order. So the n-th such character of the normalised text is the n-th of the query, and
// a token made of them is found back where it was written. Where that does not hold (a query that
// holds the normaliser's own line-break marker), no keyword is placed.
void QueryParser::placeKeywords(const QString& query)
{
    if (m_keywordTokens.isEmpty()) {
        m_keywordsPlaced = true;
        return;
    }
    auto isLayout = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    QList<qsizetype> written; // offset in the query of each character that is not layout
    for (qsizetype i = 0; i < query.size(); ++i)
        if (!isLayout(query[i]))
            written << i;
    qsizetype same = 0;
    for (QChar c : m_normalised) {
        if (isLayout(c))
            continue;
        if (same == written.size() || query[written[same]] != c)
            return;
        ++same;
    }
    if (same != written.size())
        return;

    QList<Keyword> placed;
    qsizetype ordinal = 0; // characters that are not layout before the current token
    qsizetype next = 0;
    for (qsizetype t = 0; t < m_tokens.size() && next < m_keywordTokens.size(); ++t) {
        const QString& token = m_tokens[t];
        if (t == m_keywordTokens[next]) {
            if (token.isEmpty() || ordinal + token.size() > written.size())
                return;
            const qsizetype start = written[ordinal];
            const qsizetype end = written[ordinal + token.size() - 1] + 1;
            if (end - start != token.size() || query.mid(start, token.size()) != token)
                return;
            placed << Keyword{token, start, end};
            ++next;
        }
        for (QChar c : token)
            if (!isLayout(c))
                ++ordinal;
    }
    if (next == m_keywordTokens.size()) {
        m_keywords = placed;
        m_keywordsPlaced = true;
    }
}

QString QueryParser::part(Part p)
{
    QString& stored = m_parts[static_cast<int>(p)];
    if (p == Part::AsSet)
        return asSetPart();
    if (!vb::Trim(stored).isEmpty())
        stored = trimLineBreaks(stored);
    return stored;
}

QString QueryParser::stringBeforeSelect()
{
    if (!vb::Trim(m_beforeSelect).isEmpty())
        m_beforeSelect = trimLineBreaks(m_beforeSelect);
    return m_beforeSelect;
}

QString QueryParser::asSetPart() const
{
    const QString& stored = m_parts[static_cast<int>(Part::AsSet)];
    if (stored.isEmpty())
        return {};
    const qsizetype at = stored.indexOf(QStringLiteral("rows"));
    return at < 0 ? QString() : stored.left(at);
}

QString QueryParser::allTables()
{
    try {
        collectTables();
    } catch (const QorxError& e) {
        m_errorMessages =
            errorText(QStringLiteral("GetAllusedtables:"), e.number(), QStringLiteral("-"), e.description());
    }
    return m_tables;
}

void QueryParser::collectTables()
{
    static const QStringList closers = {
        QStringLiteral("where"),     QStringLiteral("group"),       QStringLiteral("having"),
        QStringLiteral("order"),     QStringLiteral("as"),          QStringLiteral("selectdo"),
        QStringLiteral("selecteos"), QStringLiteral("selectempty"), QStringLiteral("selecterror"),
        QStringLiteral("endselect"),
    };
    // The stored text keeps these changes, as later reads rely on finding the same codes again.
    lex::replaceInCode(m_runs, u",", u" , ");
    lex::replaceInCode(m_runs, kCrLf, u" \r\n ");
    m_normalised = lex::joined(m_runs);

    bool inFrom = false;
    QString current;
    QString collected;
    for (const QString& w : wordsOf(m_runs)) {
        const QString word = vb::Trim(w).toLower();
        if (word == QLatin1String("from")) {
            inFrom = true;
        } else if (closers.contains(word)) {
            if (inFrom) {
                collected += QStringLiteral(" , ") + current;
                current.clear();
            }
            inFrom = false;
        } else if (inFrom) {
            if (w != QLatin1String("\r") && w != QLatin1String("\n") && w != kCrLf &&
                w != QString(QChar(0)) && w != QLatin1String("\t"))
                current += QLatin1Char(' ') + w;
        }
    }

    QString lists = normalise(collected, *m_syntax);
    lists.chop(2);
    for (const QString& piece : lists.split(QLatin1Char(','))) {
        const QString code = vb::Trim(piece).left(8);
        if (!code.isEmpty() && !m_tables.contains(code))
            m_tables += code + QLatin1Char(';');
    }
    if (m_tables.endsWith(QLatin1Char(';')))
        m_tables.chop(1);
}

} // namespace qorx::mo
