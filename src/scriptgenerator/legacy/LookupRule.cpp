#include "LookupRule.h"

#include "LegacyStatements.h"
#include "QorxError.h"
#include "Vb.h"

#include <QStringList>

#include <optional>

namespace qorx::scriptgen::legacy {

namespace {

const QString ScriptGeneration = QStringLiteral("Script Generation");
const QLatin1String GetCode("get_code");

QorxError badLookup(const QString& detail)
{
    return QorxError(err::InvalidCall, ScriptGeneration,
                     runtimeErrorText(err::InvalidCall) + QStringLiteral(": ") + detail);
}

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

QString trimmedBlanksAndTabs(QStringView text)
{
    while (!text.isEmpty() && isBlankOrTab(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlankOrTab(text.back()))
        text.chop(1);
    return text.toString();
}

bool isBlankText(QStringView text)
{
    for (const QChar c : text)
        if (!isBlankOrTab(c) && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            return false;
    return true;
}

// One get_code call of a line: where its name starts, its opening parenthesis, the comma after
// the conversion code and its closing parenthesis.
struct Call
{
    qsizetype start = -1;
    qsizetype open = -1;
    qsizetype comma = -1;
    qsizetype close = -1;
};

// The last get_code call of a line outside its string literals (a literal runs from a double
// quote to the next one) and its comment, or none. A get_code without a code and a value in
// parentheses cannot be looked up and throws.
std::optional<Call> lastCall(const QString& line)
{
    qsizetype n = line.size();
    Call call;
    bool literal = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (line[i] == QLatin1Char('"'))
            literal = !literal;
        else if (!literal && line[i] == QLatin1Char('\''))
            n = i;
        else if (!literal && QStringView(line).mid(i).startsWith(GetCode) &&
                 (i == 0 || !isNameChar(line[i - 1])) &&
                 (i + GetCode.size() == n || !isNameChar(line[i + GetCode.size()])))
            call.start = i;
    }
    if (call.start < 0)
        return std::nullopt;
    qsizetype i = call.start + GetCode.size();
    while (i < n && isBlankOrTab(line[i]))
        ++i;
    if (i < n && line[i] == QLatin1Char('(')) {
        call.open = i;
        int depth = 0;
        literal = false;
        for (; i < n && call.close < 0; ++i) {
            const QChar c = line[i];
            if (c == QLatin1Char('"'))
                literal = !literal;
            else if (literal)
                continue;
            else if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && --depth == 0)
                call.close = i;
            else if (c == QLatin1Char(',') && depth == 1 && call.comma < 0)
                call.comma = i;
        }
    }
    if (call.comma < 0 || call.close < 0)
        throw badLookup(QStringLiteral("get_code needs a conversion code and a value in parentheses: ") +
                        trimmedBlanksAndTabs(line));
    return call;
}

// Whether `name` is a variable or an element of one ("x", "var_t_f(3)").
bool isAssignable(const QString& name)
{
    qsizetype i = 0;
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == QLatin1Char('_')))
        return false;
    while (i < name.size() && isNameChar(name[i]))
        ++i;
    while (i < name.size() && isBlankOrTab(name[i]))
        ++i;
    if (i == name.size())
        return true;
    if (name[i] != QLatin1Char('(') || !name.endsWith(QLatin1Char(')')))
        return false;
    const QStringView index = QStringView(name).mid(i + 1, name.size() - i - 2);
    return !index.contains(QLatin1Char('(')) && !index.contains(QLatin1Char(')')) &&
           !index.contains(QLatin1Char('=')) && !index.contains(QLatin1Char('"'));
}

// When the line is the lookup alone, the variable it is given to: empty for a line that is the
// call (the field's variable), the line's own for "name = call". None when the lookup is part
// of a larger line.
std::optional<QString> loneTarget(const QString& line, const Call& call)
{
    // What follows the call up to a comment.
    QStringView rest = QStringView(line).mid(call.close + 1);
    bool literal = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == QLatin1Char('"'))
            literal = !literal;
        else if (!literal && rest[i] == QLatin1Char('\''))
            rest.truncate(i);
    }
    if (!isBlankText(rest))
        return std::nullopt;
    const QString prefix = trimmedBlanksAndTabs(QStringView(line).left(call.start));
    if (prefix.isEmpty())
        return QString();
    if (!prefix.endsWith(QLatin1Char('=')))
        return std::nullopt;
    const QString name = trimmedBlanksAndTabs(QStringView(prefix).chopped(1));
    if (!isAssignable(name))
        return std::nullopt;
    return name;
}

QString codeOf(const QString& line, const Call& call)
{
    return vb::Trim(line.mid(call.open + 1, call.comma - call.open - 1)).remove(QLatin1Char('"'));
}

QString subjectOf(const QString& line, const Call& call)
{
    return vb::Trim(line.mid(call.comma + 1, call.close - call.comma - 1));
}

// A line of its own that stands for a lookup's Select Case until the rule's other statements are
// translated. Its character cannot come from a document, whose text is XML.
QString marker(qsizetype k)
{
    return QChar(1) + QStringLiteral("lookup") + QString::number(k) + QChar(1);
}

} // namespace

QString LookupRule::variableTail() const
{
    return ((m_table.startsWith(QLatin1String("zqtbl"))
                 ? m_table.mid(5).replace(QLatin1Char('.'), QLatin1Char('_'))
                 : m_table) +
            QLatin1Char('_') + m_field)
        .toLower();
}

// A value without a pair (a NULL reads as an empty text) gives the variable its empty value, the
// one it has before the first record: the variable lives as long as the script, and without the
// Case Else a record would be written with the code of the record before it.
QString LookupRule::selectCase(const QString& code, const QString& subject, const QString& variable) const
{
    const pugi::xml_node pairs = childElement(m_state.conversionRoot, code);
    if (!pairs)
        throw QorxError(217, ScriptGeneration,
                        QStringLiteral("Conversion code ") + code +
                            QStringLiteral(" not present in Conversion code XML. Cannot proceed."));
    const QString assign =
        QUOTE + QStringLiteral(":") + CRLF + TAB + variable + QStringLiteral(" = ") + QUOTE;
    QString block = QStringLiteral("Select Case ") + subject + CRLF;
    for (const QString& pair : vb::Split(elementText(pairs), QStringLiteral("~|~")))
        block += QStringLiteral("Case ") + QUOTE + quotedValue(pair).replace(QLatin1Char('-'), assign) +
                 QUOTE + CRLF;
    return block + QStringLiteral("Case Else") + CRLF + TAB + variable + QStringLiteral(" = Empty") + CRLF +
           QStringLiteral("End Select");
}

bool LookupRule::translate(const QString& rule, const QString& kind, QString& code) const
{
    // The first line that holds a lookup.
    qsizetype lineStart = 0;
    std::optional<Call> call;
    QString line;
    while (lineStart <= rule.size()) {
        qsizetype end = rule.indexOf(QLatin1Char('\n'), lineStart);
        if (end < 0)
            end = rule.size();
        line = rule.mid(lineStart, end - lineStart);
        call = lastCall(line);
        if (call)
            break;
        lineStart = end + 1;
    }
    if (!call)
        return translateWhole(rule, kind, code);
    const qsizetype lineEnd = lineStart + line.size();
    if (!loneTarget(line, *call) || !isBlankText(QStringView(rule).mid(lineEnd)))
        return translateWhole(rule, kind, code);

    // The lookup alone: the lines in front of it compute what it looks up (a recoded statement
    // rule keeps its own lines) and stay, in front of the Select Case that takes the place of the
    // rest and sets the field's variable.
    QString before;
    if (lineStart > 0 && !isBlankText(QStringView(rule).left(lineStart)) &&
        !LegacyStatements(m_state).Process_Migrate_Dump_keywords(rule.left(lineStart), kind, before))
        return false;
    code = (before.isEmpty() ? QString() : before + CRLF) +
           selectCase(codeOf(line, *call), subjectOf(line, *call), QStringLiteral("var_") + variableTail());
    return true;
}

// Every line of the rule stays. A line's lookups are taken from its last: a lookup inside another
// one's value is thus computed before it.
bool LookupRule::translateWhole(const QString& rule, const QString& kind, QString& code) const
{
    const QString fieldVariable = QStringLiteral("var_") + variableTail();
    const QString own =
        QString(variableTail()).replace(QLatin1Char('('), QLatin1Char('_')).remove(QLatin1Char(')'));
    QStringList lines;
    QStringList blocks;
    for (QString line : rule.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        while (const std::optional<Call> call = lastCall(line)) {
            const QString lookupCode = codeOf(line, *call);
            const QString subject = subjectOf(line, *call);
            QString variable;
            if (const std::optional<QString> target = loneTarget(line, *call)) {
                variable = target->isEmpty() ? fieldVariable : *target;
                line.clear();
            } else {
                variable =
                    QStringLiteral("lookup") + QString::number(blocks.size() + 1) + QLatin1Char('_') + own;
                line.replace(call->start, call->close + 1 - call->start, variable);
            }
            lines << marker(blocks.size());
            blocks << selectCase(lookupCode, subject, variable);
        }
        lines << line;
    }
    QString translated;
    if (!LegacyStatements(m_state).Process_Migrate_Dump_keywords(lines.join(CRLF), kind, translated))
        return false;
    for (qsizetype k = 0; k < blocks.size(); ++k) {
        const QString m = marker(k);
        const qsizetype at = translated.indexOf(m);
        if (at < 0)
            throw badLookup(
                QStringLiteral("a get_code of the rule has no line of its own to be computed on"));
        // The block takes the marker's line, at the line's indentation (its tabs; the blanks
        // are those the words were spaced with).
        const qsizetype lineStart = translated.lastIndexOf(QLatin1Char('\n'), at) + 1;
        qsizetype textStart = lineStart;
        while (textStart < at && isBlankOrTab(translated[textStart]))
            ++textStart;
        const QString indent = translated.mid(lineStart, textStart - lineStart).remove(QLatin1Char(' '));
        qsizetype after = at + m.size();
        while (after < translated.size() && translated[after] == QLatin1Char(' '))
            ++after;
        const bool lineEnds = after == translated.size() || translated[after] == QLatin1Char('\r') ||
                              translated[after] == QLatin1Char('\n');
        QString block = blocks[k];
        block.replace(CRLF, CRLF + indent);
        const bool lineStarts = textStart == at;
        translated.replace(lineStarts ? lineStart : at, after - (lineStarts ? lineStart : at),
                           (lineStarts ? indent : QString(CRLF + indent)) + block +
                               (lineEnds ? QString() : QString(CRLF + indent)));
    }
    code = translated;
    return true;
}

} // namespace qorx::scriptgen::legacy
