#include "ScriptQueryParser.h"

#include "QorxError.h"
#include "ScriptText.h"
#include "Vb.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace qorx::scriptgen {

namespace {

const QString ParserSource = QStringLiteral("Query Parser");

bool isBlankText(const QString& text)
{
    return vb::Trim(text).isEmpty();
}

QString keyword(const QString& word)
{
    return lowerCase(vb::Trim(word));
}

// A word as the statement parser compares it with its keywords (none longer than 11 letters):
// without its blanks and in lower case, held in place, as every word of every statement is
// compared. A word that cannot be a keyword compares unequal to all of them.
class Keyword
{
public:
    explicit Keyword(QStringView word)
    {
        qsizetype from = 0;
        qsizetype to = word.size();
        while (from < to && word[from] == QLatin1Char(' '))
            ++from;
        while (to > from && word[to - 1] == QLatin1Char(' '))
            --to;
        for (qsizetype i = from; i < to; ++i)
            if (word[i].unicode() >= 0x80) {
                // Letters beyond ASCII are lowered as the full case tables lower them.
                take(word.mid(from, to - from).toString().toLower(), 0, -1);
                return;
            }
        take(word, from, to);
    }
    bool operator==(QLatin1String keyword) const
    {
        return m_size == keyword.size() && std::memcmp(m_text, keyword.data(), size_t(m_size)) == 0;
    }
    bool operator!=(QLatin1String keyword) const { return !(*this == keyword); }

private:
    // Characters `from` to `to` (all of `text` when `to` is -1), lowered where they are ASCII
    // capitals; kept only when they are all ASCII and few enough.
    void take(QStringView text, qsizetype from, qsizetype to)
    {
        if (to < 0)
            to = text.size();
        if (to - from > qsizetype(sizeof m_text))
            return;
        for (qsizetype i = from; i < to; ++i) {
            const char16_t u = text[i].unicode();
            if (u >= 0x80)
                return;
            m_text[i - from] = char(u >= u'A' && u <= u'Z' ? u + (u'a' - u'A') : u);
        }
        m_size = to - from;
    }

    char m_text[11];
    qsizetype m_size = -1;
};

// The passes below write into room made for their longest result and cut it to size at the end:
// each statement of a script passes through all of them, a character at a time.

// The comment pass: an apostrophe drops the rest of its line (a literal does not protect it) and
// the line break stays. The last character, the blank after the final line break, is not copied.
QString dropApostropheComments(const QString& t)
{
    const qsizetype n = t.size();
    // A comment of one character at the end becomes a line break of two.
    QString out(n + 1, Qt::Uninitialized);
    QChar* o = out.data();
    const QChar* in = t.constData();
    for (qsizetype i = 0; i < n - 1; ++i) {
        if (in[i] != QLatin1Char('\'')) {
            *o++ = in[i];
            continue;
        }
        const qsizetype lf = t.indexOf(QLatin1Char('\n'), i);
        *o++ = QLatin1Char('\r');
        *o++ = QLatin1Char('\n');
        if (lf < 0)
            break;
        i = lf;
    }
    out.truncate(o - out.constData());
    return out;
}

bool isCrLfAt(const QString& t, qsizetype i)
{
    return i + 1 < t.size() && t[i] == QLatin1Char('\r') && t[i + 1] == QLatin1Char('\n');
}

// A blank in front of every run of operator characters outside literals; pipes and tabs get a
// blank on each side and two blanks in a row become one.
QString spaceBeforeOperators(const QString& t)
{
    const qsizetype n = t.size();
    // A pipe or a tab becomes three characters, nothing else more than two.
    QString out(n * 3, Qt::Uninitialized);
    QChar* o = out.data();
    const QChar* in = t.constData();
    QChar previous = QLatin1Char(' ');
    qsizetype i = 0;
    while (i < n) {
        const QChar c = in[i];
        if (c == QLatin1Char('"')) {
            *o++ = c;
            qsizetype j = i + 1;
            while (j < n) {
                *o++ = in[j];
                if (in[j] == QLatin1Char('"') || isCrLfAt(t, j))
                    break;
                ++j;
            }
            previous = j < n ? in[j] : c;
            i = j + 1;
        } else if (c == QLatin1Char('|') || c == QLatin1Char('\t')) {
            *o++ = QLatin1Char(' ');
            *o++ = c;
            *o++ = QLatin1Char(' ');
            previous = c;
            ++i;
        } else if (c == QLatin1Char(' ')) {
            if (i + 1 < n && in[i + 1] == QLatin1Char(' '))
                ++i;
            *o++ = c;
            previous = c;
            ++i;
        } else {
            if (ScriptQueryParser::IsQueryOperator(c) && !ScriptQueryParser::IsQueryOperator(previous))
                *o++ = QLatin1Char(' ');
            *o++ = c;
            previous = c;
            ++i;
        }
    }
    out.truncate(o - out.constData());
    return out;
}

// A blank after every run of operator characters outside literals, scanning from the end down
// to the second character. The character in front of an operator that got its blank is passed
// over unexamined; stored scripts were spaced that way, and a regenerated one must match them.
QString spaceAfterOperators(const QString& t)
{
    const qsizetype n = t.size();
    // An operator and the character passed over become three characters out of two.
    QString reversed(n * 2, Qt::Uninitialized);
    QChar* o = reversed.data();
    const QChar* in = t.constData();
    QChar next = QLatin1Char(' ');
    qsizetype i = n - 1;
    while (i >= 1) {
        const QChar c = in[i];
        if (c == QLatin1Char('"')) {
            *o++ = c;
            qsizetype j = i - 1;
            while (j >= 0 && in[j] != QLatin1Char('"') && !isCrLfAt(t, j)) {
                *o++ = in[j];
                --j;
            }
            if (j >= 0) {
                *o++ = in[j];
                next = in[j];
            }
            i = j - 1;
            continue;
        }
        if (ScriptQueryParser::IsQueryOperator(c) && !ScriptQueryParser::IsQueryOperator(next)) {
            *o++ = QLatin1Char(' ');
            *o++ = c;
            next = c;
            if (i - 1 >= 0)
                *o++ = in[i - 1];
            i -= 2;
            continue;
        }
        *o++ = c;
        next = c;
        --i;
    }
    if (i == 0)
        *o++ = in[0];
    reversed.truncate(o - reversed.constData());
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

} // namespace

bool ScriptQueryParser::IsQueryOperator(QChar c)
{
    switch (c.unicode()) {
    case '=':
    case '!':
    case '>':
    case '<':
    case '&':
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case ':':
    case '?':
    case '\\':
        return true;
    default:
        return false;
    }
}

QString ScriptQueryParser::FormatQueryText(const QString& text)
{
    QString t = text + CRLF;
    t.replace(QLatin1Char('|'), QStringLiteral(" | "));
    t = spaceAfterOperators(spaceBeforeOperators(dropApostropheComments(oneBreakPerRun(t))));
    t.replace(QStringLiteral(". *"), QStringLiteral(".*"));
    t = dropEmptyLines(t);
    const qsizetype last = t.lastIndexOf(CRLF);
    return last < 0 ? t : t.left(last);
}

ScriptQueryParser::Part ScriptQueryParser::partOfState(int state)
{
    static const Part parts[] = {SelectList, From, Where,    Group,   Having, Order,
                                 AsSet,      Do,   EndOfSet, OnEmpty, OnError};
    return parts[state - 10];
}

bool ScriptQueryParser::ParseQuery(const QString& query)
{
    for (QString& part : m_parts)
        part.clear();
    m_tables.clear();
    if (query.isEmpty())
        return false;
    try {
        m_formatted = FormatQueryText(query);
        // Views of the formatted text, which stays as it is until the next parse: the words are
        // only compared and copied into the parts.
        const QList<QStringView> words = QStringView(m_formatted).split(QLatin1Char(' '));
        const qsizetype last = words.size() - 1;
        // The words of a part are gathered in b; room for the whole text is made whenever a part
        // begins, so that it does not grow word by word.
        QString b;
        b.reserve(m_formatted.size() + 16);
        int level = 0;
        int state = 0;
        bool inNestedWhere = false;
        qsizetype i = 0;
        bool leftAtEnd = false;

        auto append = [&](QStringView word) {
            b += word;
            b += QLatin1Char(' ');
        };
        auto restart = [&] {
            b = QString();
            b.reserve(m_formatted.size() + 16);
        };
        // A part that got no word is a null text, like a part the query never reached.
        auto gathered = [&] { return b.isEmpty() ? QString() : b; };
        auto setPart = [&](int s) {
            m_parts[partOfState(s)] = gathered();
            restart();
        };
        auto addPart = [&](int s) {
            if (!b.isEmpty())
                m_parts[partOfState(s)] += b;
            restart();
        };
        auto inRange = [](int s, int from, int to) { return s >= from && s <= to; };
        // Drops the words up to and including the next `word`.
        auto skipThrough = [&](QLatin1String word, long number, const char* description) {
            for (++i; i <= last; ++i)
                if (Keyword(words[i]) == word)
                    return;
            throw QorxError(number, ParserSource, QString::fromLatin1(description));
        };
        // A clause keyword of the outer query ends the clause in progress and opens clause
        // `next`; where its clause cannot follow (after a later clause, in a body) the word is
        // also kept as text. In a nested query it is only text: false then.
        auto clauseKeyword = [&](int next) {
            if (level != 1) {
                append(words[i]);
                return false;
            }
            if (inRange(state, 10, next - 1))
                setPart(state);
            else
                append(words[i]);
            state = next;
            return true;
        };
        // A body keyword after "selectdo": the bodies it ends are added to, the clauses set.
        auto bodyKeyword = [&](int lastAdded, int next) {
            if (b.isEmpty()) {
                state = next;
                return;
            }
            if (inRange(state, 10, 16))
                setPart(state);
            else if (inRange(state, 17, lastAdded))
                addPart(state);
            else
                append(words[i]);
            state = next;
        };

        for (; i <= last; ++i) {
            const QStringView word = words[i];
            const Keyword w(word);
            if (w == QLatin1String("select")) {
                if (level == 0 && state == 0) {
                    level = 1;
                    state = 10;
                    m_parts[Before] = gathered();
                    restart();
                } else if (inRange(state, 17, 20) && !inNestedWhere) {
                    ++level;
                }
                b += QStringLiteral(" select ");
            } else if (w == QLatin1String("from")) {
                if (level == 1 && state == 10) {
                    setPart(10);
                    state = 11;
                } else {
                    append(word);
                }
            } else if (w == QLatin1String("where")) {
                if (!clauseKeyword(12))
                    inNestedWhere = true;
            } else if (w == QLatin1String("group")) {
                if (clauseKeyword(13))
                    skipThrough(QLatin1String("by"), 111,
                                "Syntax ERROR near As GROUP BY clause of the Select Query.");
                inNestedWhere = false;
            } else if (w == QLatin1String("having")) {
                clauseKeyword(14);
                inNestedWhere = false;
            } else if (w == QLatin1String("order")) {
                if (clauseKeyword(15))
                    skipThrough(QLatin1String("by"), 112,
                                "Syntax ERROR near ORDER BY clause of the Select Query.");
                inNestedWhere = false;
            } else if (w == QLatin1String("as")) {
                if (i + 1 > last)
                    throw QorxError::runtime(err::SubscriptOutOfRange, ParserSource);
                if (Keyword(words[i + 1]) != QLatin1String("set")) {
                    append(word);
                    continue;
                }
                if (clauseKeyword(16))
                    skipThrough(QLatin1String("with"), 113,
                                "Syntax ERROR near AS SET WITH clause of the Select Query.");
                inNestedWhere = false;
            } else if (w == QLatin1String("selectdo")) {
                clauseKeyword(17);
                inNestedWhere = false;
            } else if (w == QLatin1String("selecteos") || w == QLatin1String("selectempty") ||
                       w == QLatin1String("selecterror")) {
                const int next =
                    w == QLatin1String("selecteos") ? 18 : (w == QLatin1String("selectempty") ? 19 : 20);
                if (level == 1)
                    bodyKeyword(next - 1, next);
                else
                    append(word);
                inNestedWhere = false;
            } else if (w == QLatin1String("endselect")) {
                if (level != 1)
                    append(word);
                if (!b.isEmpty() && inRange(state, 10, 20))
                    addPart(state);
                b.truncate(0);
                --level;
                if (level == 0) {
                    leftAtEnd = true;
                    break;
                }
                inNestedWhere = false;
            } else {
                append(word);
            }
        }
        if (!b.isEmpty()) {
            if (inRange(state, 10, 20))
                addPart(state);
            else
                m_parts[After] = b;
        }
        for (qsizetype j = leftAtEnd ? i + 1 : last + 1; j <= last; ++j) {
            m_parts[After] += words[j];
            m_parts[After] += QLatin1Char(' ');
        }
        return true;
    } catch (const QorxError& e) {
        m_error = QString::number(e.number()) + QLatin1Char('-') + e.description();
        return false;
    }
}

bool ScriptQueryParser::StripComments(QString& part)
{
    // Without a comment there is nothing to cut but the blanks at the ends.
    if (!part.contains(QLatin1Char('|'))) {
        part = vb::Trim(part);
        return true;
    }
    try {
        QString t = part + CRLF;
        QString kept;
        bool found = false;
        qsizetype bar = t.indexOf(QLatin1Char('|'));
        while (bar >= 0) {
            found = true;
            kept += t.left(bar);
            t = t.mid(bar + 1);
            const qsizetype lineEnd = t.indexOf(CRLF);
            if (lineEnd >= 0)
                t = t.mid(lineEnd);
            bar = t.indexOf(QLatin1Char('|'));
        }
        if (found)
            t = kept + t;
        if (t.endsWith(CRLF))
            t.chop(2);
        part = vb::Trim(t);
        return true;
    } catch (const QorxError& e) {
        m_error = QString::number(e.number()) + QStringLiteral("- ") + e.description();
        return false;
    }
}

QString ScriptQueryParser::TrimWhitespace(const QString& text)
{
    auto white = [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
               c == QLatin1Char(' ') || c.unicode() == 0;
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && white(text[begin]))
        ++begin;
    while (end > begin && white(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

namespace {

// The characters after which blanks and tabs go: "(", "{", ":", ";", "!", "#" and "?".
bool opensWithoutBlank(QChar c)
{
    switch (c.unicode()) {
    case '(':
    case '{':
    case ':':
    case ';':
    case '!':
    case '#':
    case '?':
        return true;
    default:
        return false;
    }
}

} // namespace

QString ScriptQueryParser::CompactPartText(const QString& text)
{
    // Positions run from 1 to n + 3; past the end a position reads as a blank, while its raw
    // character is nothing (and so no blank).
    const qsizetype n = text.size();
    const qsizetype limit = n + 3;
    auto at = [&](qsizetype p) { return p <= n ? text[p - 1] : QChar(QLatin1Char(' ')); };
    auto raw = [&](qsizetype p) { return p <= n ? text[p - 1] : QChar(); };
    auto crLfAt = [&](qsizetype p) { return raw(p) == QLatin1Char('\r') && raw(p + 1) == QLatin1Char('\n'); };

    // Every position gives at most one character, but for a line break written in place of an
    // unended comment (two) or a literal's last character written twice, both at the end: the
    // text is written into room for n + 8 characters and cut to its size.
    QString out(n + 8, Qt::Uninitialized);
    QChar* o = out.data();
    auto put = [&o](QChar c) { *o++ = c; };
    qsizetype p = 1;
    while (p <= limit) {
        const QChar c = at(p);
        if (c == QLatin1Char('"')) {
            put(c);
            QChar taken = c;
            qsizetype q = p + 1;
            for (;;) {
                if (q > limit) {
                    put(taken);
                    p = q;
                    break;
                }
                taken = at(q);
                put(taken);
                if (taken == QLatin1Char('"') || crLfAt(q)) {
                    p = q + 1;
                    break;
                }
                ++q;
            }
        } else if (c == QLatin1Char('|')) {
            put(c);
            qsizetype q = p + 1;
            while (q <= limit && !crLfAt(q)) {
                put(at(q));
                ++q;
            }
            put(QLatin1Char('\r'));
            put(QLatin1Char('\n'));
            p = q + 2;
        } else if (opensWithoutBlank(c)) {
            put(c);
            qsizetype q = p + 1;
            while (raw(q) == QLatin1Char(' ') || raw(q) == QLatin1Char('\t'))
                ++q;
            p = q;
        } else if (c == QLatin1Char(' ')) {
            qsizetype q = p + 1;
            while (raw(q) == QLatin1Char(' '))
                ++q;
            if (q > limit)
                break;
            const QChar following = at(q);
            if (q < limit && following != QLatin1Char(')') && following != QLatin1Char(';') &&
                following != QLatin1Char('}'))
                put(QLatin1Char(' '));
            p = q;
        } else {
            put(c);
            ++p;
        }
    }
    out.truncate(o - out.constData());
    return out;
}

bool ScriptQueryParser::stripOrFail(Part part)
{
    return StripComments(m_parts[part]);
}

QString ScriptQueryParser::tidied(Part part, Finish finish)
{
    QString& text = m_parts[part];
    if (isBlankText(text))
        return text;
    if (!stripOrFail(part))
        return {};
    text = TrimWhitespace(text);
    switch (finish) {
    case Finish::Compact:
        return CompactPartText(text);
    case Finish::NoBlanks:
        return QString(text).remove(QLatin1Char(' '));
    case Finish::TrimOnly:
        break;
    }
    return text;
}

QString ScriptQueryParser::rowCount()
{
    QString& text = m_parts[AsSet];
    if (isBlankText(text))
        return {};
    if (!stripOrFail(AsSet))
        return {};
    const qsizetype rows = text.indexOf(QLatin1String("rows"), 0, Qt::CaseInsensitive);
    return rows < 0 ? QString() : text.left(rows);
}

QString ScriptQueryParser::body(Part part)
{
    QString& text = m_parts[part];
    if (isBlankText(text))
        return text;
    text = TrimWhitespace(text);
    return CompactPartText(text);
}

QString ScriptQueryParser::SelectPart()
{
    return tidied(SelectList);
}
QString ScriptQueryParser::SelectFROMPart()
{
    return tidied(From, Finish::NoBlanks);
}
QString ScriptQueryParser::SelectWHEREPart()
{
    return tidied(Where);
}
QString ScriptQueryParser::SelectORDERPart()
{
    return tidied(Order, Finish::TrimOnly);
}
QString ScriptQueryParser::SelectHAVINGPart()
{
    return tidied(Having);
}
QString ScriptQueryParser::SelectGROUPPart()
{
    return tidied(Group);
}
QString ScriptQueryParser::StringBeforeSelect()
{
    return tidied(Before);
}
QString ScriptQueryParser::SelectASSETPart()
{
    return rowCount();
}
QString ScriptQueryParser::SelectDoPart()
{
    return body(Do);
}
QString ScriptQueryParser::SelectEOSPart()
{
    return body(EndOfSet);
}
QString ScriptQueryParser::SelectERRPart()
{
    return body(OnError);
}
QString ScriptQueryParser::SelectEMPPart()
{
    return body(OnEmpty);
}
QString ScriptQueryParser::SelectENDPart()
{
    return body(After);
}

QString ScriptQueryParser::AllTables()
{
    CollectUsedTables();
    return m_tables;
}

bool ScriptQueryParser::CollectUsedTables()
{
    m_tables.clear();
    QString list;
    m_formatted.replace(QLatin1Char(','), QStringLiteral(" , "));
    m_formatted.replace(CRLF, QStringLiteral(" \r\n "));
    static const QStringList ends = {QStringLiteral("where"),       QStringLiteral("group"),
                                     QStringLiteral("having"),      QStringLiteral("order"),
                                     QStringLiteral("as"),          QStringLiteral("selectdo"),
                                     QStringLiteral("selecteos"),   QStringLiteral("selectempty"),
                                     QStringLiteral("selecterror"), QStringLiteral("endselect")};
    int state = 0;
    bool inFrom = false;
    QString current;
    QString gathered;
    for (const QString& word : m_formatted.split(QLatin1Char(' '))) {
        const QString w = keyword(word);
        if (w == QLatin1String("from")) {
            inFrom = true;
            state = 11;
            continue;
        }
        const qsizetype end = ends.indexOf(w);
        if (end >= 0) {
            if (state == 11) {
                gathered += QStringLiteral(" , ") + current;
                current.clear();
                inFrom = false;
            }
            state = 12 + int(end);
        } else if (inFrom && w != QLatin1String("\r") && w != QLatin1String("\n") && w != CRLF &&
                   w != QString(QChar(0)) && w != QLatin1String("\t")) {
            current += QLatin1Char(' ') + word;
        }
    }
    QString formatted = FormatQueryText(gathered);
    if (formatted.size() < 2)
        return false;
    formatted.chop(2);
    for (const QString& piece : vb::Split(formatted, QStringLiteral(","))) {
        const QString name = vb::Left(vb::Trim(piece), 8);
        if (!name.isEmpty() && !list.contains(name))
            list += name + QLatin1Char(';');
    }
    if (list.isEmpty())
        return false;
    list.chop(1);
    m_tables = list;
    return true;
}

} // namespace qorx::scriptgen
