#include "LegacyText.h"

#include "LegacyStatements.h"
#include "OperatorSpacing.h"
#include "QorxError.h"
#include "SelectLiterals.h"
#include "Vb.h"

#include <QStringList>

#include <algorithm>

namespace qorx::scriptgen::legacy {

namespace {

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// "|" becomes " | " outside literals; a literal of the script language ends with its line.
QString padPipes(const QString& t)
{
    QString out;
    out.reserve(t.size() + t.size() / 8);
    bool literal = false;
    for (const QChar c : t) {
        if (c == QLatin1Char('"'))
            literal = !literal;
        else if (isLineBreak(c))
            literal = false;
        if (c == QLatin1Char('|') && !literal)
            out += QStringLiteral(" | ");
        else
            out += c;
    }
    return out;
}

// An apostrophe outside a literal drops the rest of its line, the line break stays. The last
// character, the blank after the final line break, is not copied.
QString dropComments(const QString& t)
{
    QString out;
    out.reserve(t.size());
    const qsizetype n = t.size();
    bool literal = false;
    for (qsizetype i = 0; i < n - 1; ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('"'))
            literal = !literal;
        else if (isLineBreak(c))
            literal = false;
        if (c != QLatin1Char('\'') || literal) {
            out += c;
            continue;
        }
        const qsizetype lf = t.indexOf(QLatin1Char('\n'), i);
        out += CRLF;
        if (lf < 0)
            break;
        i = lf;
        literal = false;
    }
    return out;
}

QString lower(const QString& word)
{
    return word.toLower();
}

bool holdsRuleStatement(const QString& text)
{
    const QString l = text.toLower();
    return l.contains(QLatin1String("migrate ")) || l.contains(QLatin1String("dump ")) ||
           l.contains(QLatin1String("select "));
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

const RuleTextSyntax LegacyText::Syntax{&LegacyText::isOperator, false, true};

QString LegacyText::normalise(const QString& text)
{
    // The literals of select statements stay whole words through the steps and the statement
    // translation; the recordset code writes them into the query's SQL.
    const QString spread = oneBreakPerRun(padPipes(hideSelectLiterals(text, Syntax) + CRLF));
    QString t = dropEmptyLines(blankAfterOperatorRuns(
        blankBeforeOperatorRuns(hideExponentSigns(dropComments(spread)), &LegacyText::isOperator),
        &LegacyText::isOperator));
    restoreExponentSigns(t);
    t.replace(QStringLiteral(". *"), QStringLiteral(".*"));
    t.replace(QStringLiteral(" # "), QStringLiteral("#"));
    return t;
}

bool LegacyText::Format_String(const QString& text, QString& normalised)
{
    try {
        normalised = normalise(text);
        return true;
    } catch (const QorxError& e) {
        m_state.ErrorMessage = errorText(QStringLiteral("ERROR in Format_String :"), e) + CRLF +
                               QStringLiteral("Hint : Text : ") + literalsAsWritten(text);
        m_state.logLine(errorText(QStringLiteral("ERROR: "), e));
        return false;
    }
}

bool LegacyText::ProcessFunctionTag(const pugi::xml_node& function, QString& script)
{
    const QString t = vb::Trim(XmlUnescape(elementText(function)));
    script.clear();
    if (t.isEmpty())
        return true;
    QString f;
    if (!Format_String(QStringLiteral(" \r\n ") + t + QStringLiteral(" \r\n "), f))
        return false;
    if (!holdsRuleStatement(f)) {
        script = t;
        return true;
    }
    return m_state.handled(
        [&] {
            const QStringList words = f.split(QLatin1Char(' '));
            const qsizetype last = words.size() - 1;
            auto word = [&](qsizetype i) -> const QString& {
                if (i > last)
                    throw QorxError(err::SubscriptOutOfRange, LibrarySource,
                                    runtimeErrorText(err::SubscriptOutOfRange) +
                                        QStringLiteral(": a sub or function has no end"));
                return words[i];
            };
            for (qsizetype i = 0; i <= last; ++i) {
                const QString w = lower(words[i]);
                if (w != QLatin1String("sub") && w != QLatin1String("function")) {
                    script += words[i] + QLatin1Char(' ');
                    continue;
                }
                const bool isSub = w == QLatin1String("sub");
                // The header, up to its line break, which also opens the body.
                while (word(i) != CRLF) {
                    script += words[i] + QLatin1Char(' ');
                    ++i;
                }
                script += CRLF + QLatin1Char(' ');
                QString body;
                while (!(lower(word(i)) == QLatin1String("end") && lower(word(i + 1)) == w)) {
                    body += words[i] + QLatin1Char(' ');
                    ++i;
                }
                if (holdsRuleStatement(body)) {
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
        [&](const QorxError& e) -> QString {
            return errorText(QStringLiteral("ERROR in ProcessFunctionTag :"), e) + CRLF +
                   QStringLiteral("Hint : function :") + t;
        });
}

} // namespace qorx::scriptgen::legacy
