#include "LegacyText.h"

#include "LegacyStatements.h"
#include "LookupRule.h"
#include "QorxError.h"
#include "RuleLexer.h"
#include "Vb.h"

#include <algorithm>

namespace qorx::scriptgen::legacy {

namespace {

using lex::Token;
using lex::TokenKind;

// A text while Format_String works on it, with the stretches that its spacing steps pass whole:
// the literals, and the numbers, whose exponent sign ("1E-7") is no operator.
struct SpacedText
{
    QString text;
    std::vector<std::pair<qsizetype, qsizetype>> whole; // [start, end), in order

    void append(QStringView piece, bool isWhole)
    {
        if (isWhole)
            whole.emplace_back(text.size(), text.size() + piece.size());
        text += piece;
    }
};

// The text with its comments gone, every "|" between blanks and every run of line ends one
// word " CR LF " (after a comment the blank before it goes with the comment), without its
// last character, a blank.
SpacedText withoutComments(const QString& text)
{
    const lex::Tokens tokens = lex::tokenize(text, lex::LegacyDocumentSyntax);
    const qsizetype n = qsizetype(tokens.size());
    SpacedText out;
    out.text.reserve(text.size() + text.size() / 8 + 8);
    bool afterComment = false;
    for (qsizetype k = 0; k < n; ++k) {
        const Token& token = tokens[size_t(k)];
        const QStringView piece = token.in(text);
        switch (token.kind) {
        case TokenKind::LineEnd:
            while (k + 1 < n && tokens[size_t(k + 1)].kind == TokenKind::LineEnd)
                ++k;
            out.text += afterComment ? QStringLiteral("\r\n ") : QStringLiteral(" \r\n ");
            afterComment = false;
            break;
        case TokenKind::Comment:
            afterComment = true;
            break;
        case TokenKind::String:
        case TokenKind::SqlString:
        case TokenKind::MarkedString:
        case TokenKind::Number:
            out.append(piece, true);
            break;
        case TokenKind::Symbol:
            out.append(piece == QLatin1String("|") ? QStringView(u" | ") : piece, false);
            break;
        default:
            out.append(piece, false);
            break;
        }
    }
    out.text.chop(1);
    return out;
}

// Which positions of the text lie in a stretch passed whole.
std::vector<bool> wholeMask(const SpacedText& t)
{
    std::vector<bool> mask(size_t(t.text.size()), false);
    for (const auto& [from, to] : t.whole)
        std::fill(mask.begin() + from, mask.begin() + to, true);
    return mask;
}

// Whether position `i` holds an operator character outside the stretches passed whole.
bool operatorAt(const SpacedText& t, const std::vector<bool>& inWhole, qsizetype i)
{
    return i >= 0 && i < t.text.size() && !inWhole[size_t(i)] && LegacyText::isOperator(t.text[i]);
}

// A "#" that is a run of operators of its own gets no blanks: it stands in the names of
// flat-file tables.
bool loneHash(const SpacedText& t, const std::vector<bool>& inWhole, qsizetype i)
{
    return t.text[i] == QLatin1Char('#') && !operatorAt(t, inWhole, i - 1) && !operatorAt(t, inWhole, i + 1);
}

// A blank in front of every run of operator characters, the first character of the text
// included and its last not looked at; none between a period and a "*" (a select list's t.*).
SpacedText blankBeforeRuns(const SpacedText& t)
{
    const qsizetype n = t.text.size();
    const std::vector<bool> inWhole = wholeMask(t);
    SpacedText out;
    out.text.reserve(2 * n);
    size_t w = 0;
    QChar previous = QLatin1Char(' ');
    for (qsizetype i = 0; i < n; ++i) {
        if (w < t.whole.size() && t.whole[w].first == i) {
            out.append(QStringView(t.text).mid(i, t.whole[w].second - i), true);
            previous = QLatin1Char('"');
            i = t.whole[w].second - 1;
            ++w;
            continue;
        }
        const QChar c = t.text[i];
        if (i < n - 1 && LegacyText::isOperator(c) && !LegacyText::isOperator(previous) &&
            !loneHash(t, inWhole, i) && !(c == QLatin1Char('*') && previous == QLatin1Char('.')))
            out.text += QLatin1Char(' ');
        out.text += c;
        previous = c;
    }
    return out;
}

// A blank after every run of operator characters, walking backwards; the first character of
// the text is not looked at.
QString blankAfterRuns(const SpacedText& t)
{
    const qsizetype n = t.text.size();
    const std::vector<bool> inWhole = wholeMask(t);
    QString reversed;
    reversed.reserve(2 * n);
    qsizetype w = qsizetype(t.whole.size()) - 1;
    QChar following = QLatin1Char(' ');
    qsizetype i = n - 1;
    while (i >= 1) {
        if (w >= 0 && t.whole[size_t(w)].second - 1 == i) {
            for (qsizetype k = i; k >= t.whole[size_t(w)].first; --k)
                reversed += t.text[k];
            following = QLatin1Char('"');
            i = t.whole[size_t(w)].first - 1;
            --w;
            continue;
        }
        const QChar c = t.text[i];
        if (LegacyText::isOperator(c) && !LegacyText::isOperator(following) && !loneHash(t, inWhole, i))
            reversed += QLatin1Char(' ');
        reversed += c;
        following = c;
        --i;
    }
    if (i == 0)
        reversed += t.text[0];
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

// Whether the words of `text` include a name that `pick` takes.
template <class Pick> bool anyName(const QString& text, Pick pick)
{
    const lex::Tokens tokens = lex::tokenize(text, lex::LegacyDocumentSyntax);
    for (qsizetype k = 0; k < qsizetype(tokens.size()); ++k)
        if (tokens[size_t(k)].kind == TokenKind::Name && pick(tokens, k))
            return true;
    return false;
}

QString lower(const QString& word)
{
    return word.toLower();
}

} // namespace

bool LegacyText::isOperator(QChar c)
{
    switch (c.unicode()) {
    case '=':
    case '!':
    case '#':
    case '>':
    case '<':
    case '&':
    case '*':
    case '+':
    case '-':
    case '/':
    case ':':
    case '?':
    case '\\':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

QString LegacyText::normalise(const QString& text)
{
    return dropEmptyLines(blankAfterRuns(blankBeforeRuns(withoutComments(text + CRLF))));
}

bool LegacyText::Format_String(const QString& text, QString& normalised)
{
    try {
        normalised = normalise(text);
        return true;
    } catch (const QorxError& e) {
        m_state.ErrorMessage = errorText(QStringLiteral("ERROR in Format_String :"), e) + CRLF +
                               QStringLiteral("Hint : Text : ") + text;
        m_state.logLine(errorText(QStringLiteral("ERROR: "), e));
        return false;
    }
}

RuleWords LegacyText::words(const QString& normalised)
{
    const lex::Tokens tokens = lex::tokenize(normalised, lex::LegacyDocumentSyntax);
    RuleWords out;
    RuleWord current;
    // A literal left open at its line's end is no word of its own: its blanks part words.
    auto split = [&](QStringView piece) {
        for (const QChar c : piece) {
            if (c == QLatin1Char(' ')) {
                out.push_back(std::move(current));
                current = RuleWord();
            } else {
                current.text += c;
                current.opensSelect = false;
            }
        }
    };
    for (qsizetype k = 0; k < qsizetype(tokens.size()); ++k) {
        const Token& token = tokens[size_t(k)];
        const QStringView piece = token.in(normalised);
        if (token.kind == TokenKind::Blank || (lex::isLiteral(token.kind) && token.open)) {
            split(piece);
            continue;
        }
        current.opensSelect = current.text.isEmpty() && token.kind == TokenKind::Name &&
                              lex::opensSqlSelect(normalised, tokens, k);
        current.text += piece;
    }
    out.push_back(std::move(current));
    return out;
}

bool LegacyText::namesStatement(const QString& text)
{
    return anyName(text, [&text](const lex::Tokens& tokens, qsizetype k) {
        const Token& token = tokens[size_t(k)];
        return lex::isWord(text, token, QLatin1StringView("migrate")) ||
               lex::isWord(text, token, QLatin1StringView("dump")) ||
               lex::isWord(text, token, QLatin1StringView("select"));
    });
}

bool LegacyText::opensSelect(const QString& text)
{
    return anyName(text, [&text](const lex::Tokens& tokens, qsizetype k) {
        return lex::opensSqlSelect(text, tokens, k);
    });
}

bool LegacyText::ProcessFunctionTag(const pugi::xml_node& function, QString& script)
{
    QString t = vb::Trim(XmlUnescape(elementText(function)));
    script.clear();
    if (t.isEmpty())
        return true;
    auto failed = [&](const QorxError& e) -> QString {
        return errorText(QStringLiteral("ERROR in ProcessFunctionTag :"), e) + CRLF +
               QStringLiteral("Hint : function :") + t;
    };
    // A function's lookups, those of the library functions included, are calls as a rule's are.
    if (!m_state.handled(
            [&] {
                t = withLookupCalls(m_state, t);
                return true;
            },
            failed))
        return false;
    QString f;
    if (!Format_String(QStringLiteral(" \r\n ") + t + QStringLiteral(" \r\n "), f))
        return false;
    if (!namesStatement(f)) {
        script = t;
        return true;
    }
    return m_state.handled(
        [&] {
            const RuleWords words = LegacyText::words(f);
            const qsizetype last = qsizetype(words.size()) - 1;
            auto word = [&](qsizetype i) -> const QString& {
                if (i > last)
                    throw QorxError(err::SubscriptOutOfRange, LibrarySource,
                                    runtimeErrorText(err::SubscriptOutOfRange) +
                                        QStringLiteral(": a sub or function has no end"));
                return words[size_t(i)].text;
            };
            for (qsizetype i = 0; i <= last; ++i) {
                const QString w = lower(word(i));
                if (w != QLatin1String("sub") && w != QLatin1String("function")) {
                    script += word(i) + QLatin1Char(' ');
                    continue;
                }
                const bool isSub = w == QLatin1String("sub");
                // The header, up to its line break, which also opens the body.
                while (word(i) != CRLF) {
                    script += word(i) + QLatin1Char(' ');
                    ++i;
                }
                script += CRLF + QLatin1Char(' ');
                QString body;
                while (!(lower(word(i)) == QLatin1String("end") && lower(word(i + 1)) == w)) {
                    body += word(i) + QLatin1Char(' ');
                    ++i;
                }
                if (namesStatement(body)) {
                    QString code;
                    if (!LegacyStatements(m_state).Process_Migrate_Dump_keywords(
                            body, isSub ? SubKind : FunctionKind, code))
                        return false;
                    script += code;
                } else {
                    script += body;
                }
                script += CRLF + (isSub ? QStringLiteral("End Sub") : QStringLiteral("End Function"));
                ++i; // the "sub" or "function" of the closing pair
            }
            return true;
        },
        failed);
}

} // namespace qorx::scriptgen::legacy
