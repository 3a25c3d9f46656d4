/*
 * Stops a generated script that the script runner's check refuses. The check's first diagnostic
 * gives a line number, and from that line a search upward through the script's own comments and
 * headers finds the rule to name in the thrown error. A script without diagnostics passes
 * silently.
 */
#include "LegacyRunnerCheck.h"

#include "QorxError.h"
#include "ScriptRunner.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace qorx::scriptgen::legacy {

namespace {

// The rule of the document that a script line was written from: the field whose value a record
// line hands on, else the field, function or sub whose code the line lies in, found by the
// nearest comment or header above it.
QString ruleOfLine(const QStringList& lines, int line, const QString& object)
{
    static const QRegularExpression column(QStringLiteral(R"re(RecordColumnValue\(.*, "([^"]*)"\))re"));
    static const QRegularExpression field(
        QStringLiteral(R"(^\s*'(?:For Field - |\s*FOR FIELD \*\*\* )(\S+))"));
    // Anchored at the line start, so "End Sub" and "call x" are not taken for headers.
    static const QRegularExpression procedure(QStringLiteral(R"(^\s*(Sub|Function)\s+(\w+))"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression variables(QStringLiteral(R"(\*\s+Declared Variables\s+\*)"));
    static const QRegularExpression variablesEnd(QStringLiteral(R"(^\s*' \*+\s*$)"));
    const int at = std::clamp(line - 1, 0, int(lines.size()) - 1);
    // Tested on the complaint's own line only, before the walk: RecordColumnValue(x, "QTY") names
    // QTY whatever comment stands above.
    if (const QRegularExpressionMatch m = column.match(lines.value(at)); m.hasMatch())
        return QStringLiteral("the rule of field ") + m.captured(1);
    bool afterVariables = false;
    for (int k = at; k >= 0; --k) {
        const QString& text = lines[k];
        afterVariables = afterVariables || variablesEnd.match(text).hasMatch();
        if (const QRegularExpressionMatch m = field.match(text); m.hasMatch())
            return QStringLiteral("the rule of field ") + m.captured(1);
        // Walking upward, the closing star row is met before the heading only if the line lies
        // below the variables block; the heading then no longer applies.
        if (!afterVariables && variables.match(text).hasMatch())
            return QStringLiteral("the variables");
        if (const QRegularExpressionMatch m = procedure.match(text); m.hasMatch()) {
            if (m.captured(2).compare(object + QStringLiteral("_dump"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("the pre-condition or a main query");
            return m.captured(1).toLower() + QLatin1Char(' ') + m.captured(2);
        }
    }
    // Reached for lines above the first procedure, such as the declarations at the head.
    return QStringLiteral("the script's frame");
}

} // namespace

void checkWithRunner(const QString& script, const QString& object, const QString& fileName)
{
    const std::vector<script::Diagnostic> errors = script::checkScriptText(script);
    if (errors.empty())
        return;
    const script::Diagnostic& first = errors.front();
    const QStringList lines = script.split(QLatin1Char('\n'));
    // value() gives an empty text for an index out of range.
    const QString code = lines.value(first.pos.line - 1).trimmed();
    throw QorxError(219, QStringLiteral("Script Generation"),
                    QStringLiteral("The script of ") + object + QStringLiteral(" would not run: ") +
                        first.format(fileName) + QStringLiteral(", in ") +
                        ruleOfLine(lines, first.pos.line, object.toLower()) + QStringLiteral(": ") + code);
}

} // namespace qorx::scriptgen::legacy
