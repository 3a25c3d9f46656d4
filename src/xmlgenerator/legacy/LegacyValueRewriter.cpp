#include "LegacyValueRewriter.h"

#include "LegacyContext.h"
#include "RuleText.h"
#include "ValueRewriter.h"
#include "Vb.h"

using qorx::vb::Compare;

namespace qorx::xmlgen::legacy {

namespace {

const QString QuotedBlank = QStringLiteral("\" \"");

} // namespace

bool LegacyValueRewriter::replaceEmptyDefaultTarget(const QString& sourceAppl, const QString& targetAppl,
                                                    const QString& text, QString& result)
{
    result.clear();
    m_current = text;
    return guarded(
        m_ctx, Handler::ReplaceAll,
        [&] {
            QString t;
            if (!replaceTarget(sourceAppl, targetAppl, text, t))
                return false;
            m_current = t;
            if (t.contains(QLatin1String("empty"))) {
                QString r;
                if (!replaceEmptyDefault(sourceAppl, t, true, r))
                    return false;
                t = r;
                m_current = t;
            }
            if (t.contains(QLatin1String("default"))) {
                QString r;
                if (!replaceEmptyDefault(sourceAppl, t, false, r))
                    return false;
                t = r;
            }
            result = t;
            return true;
        },
        [&] { return m_current; });
}

bool LegacyValueRewriter::replaceTarget(const QString&, const QString& targetAppl, const QString& text,
                                        QString& result)
{
    result.clear();
    return guarded(m_ctx, Handler::ReplaceTarget, [&] {
        result = m_ctx.targetIsLegacy ? text : targets(targetAppl, text);
        return true;
    });
}

QString LegacyValueRewriter::targets(const QString& targetAppl, QString t)
{
    const QString keyword = QStringLiteral("target");
    qint64 p = vb::InStr(t, keyword, Compare::Text);
    while (p != 0) {
        qint64 resume = p + 1;
        const qint64 open = vb::InStr(p, t, QStringLiteral("("));
        if (open == 0)
            break;
        const QString between = open > p + 6 ? t.mid(p + 5, open - p - 6) : QString();
        const qint64 close = vb::InStr(p, t, QStringLiteral(")"));
        if (onlyBlanksAndTabs(between) && open >= p + 6 && close > open) {
            const QString answer =
                ValueRewriter(m_ctx).enumConstant(targetAppl, t.mid(open - 1, close - open + 1));
            if (!vb::Trim(answer).isEmpty()) {
                t = t.left(p - 1) + answer + t.mid(close);
                // The value is data: the search goes on behind it, so that a value holding the
                // keyword is not taken for another reference.
                resume = p + std::max<qint64>(1, answer.size());
            }
        }
        if (p + 6 > t.size() || resume > t.size())
            break;
        p = vb::InStr(resume, t, keyword, Compare::Text);
    }
    return t;
}

bool LegacyValueRewriter::replaceEmptyDefault(const QString&, const QString& text, bool emptyMode,
                                              QString& result)
{
    m_current = text;
    return guarded(
        m_ctx, Handler::ReplaceEmptyDefault,
        [&] {
            result = emptyDefault(text, emptyMode);
            return true;
        },
        [&] { return m_current; });
}

QString LegacyValueRewriter::emptyDefault(const QString& text, bool emptyMode)
{
    const QString keyword = emptyMode ? QStringLiteral("empty") : QStringLiteral("default");
    const QString call = keyword + QStringLiteral("()");
    QString t = text;
    qint64 p = vb::InStr(t.toLower(), keyword);
    while (p != 0) {
        qint64 lineStart = vb::InStrRev(t, QStringLiteral("\n"), p);
        if (lineStart == 0)
            lineStart = 1;
        const qint64 lf = vb::InStr(p, t, QStringLiteral("\n"));
        qint64 lineEnd = lf == 0 ? t.size() + 1 : lf;
        const qint64 bar = vb::InStr(p, t, QStringLiteral("|"));
        if (bar != 0 && bar < lineEnd)
            lineEnd = bar;
        const QString line = t.mid(lineStart - 1, lineEnd - lineStart);
        const qint64 lineBar = vb::InStr(line, QStringLiteral("|"));
        const QString statement = lineBar ? line.left(lineBar - 1) : line;
        const QString comment = lineBar ? line.mid(lineBar - 1) : QString();
        QString compact = statement;
        compact.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(Tab).remove(QLatin1Char(' '));
        if (compact.toLower().contains(call) && compact.contains(QLatin1Char('='))) {
            const QString variable = compact.left(compact.indexOf(QLatin1Char('=')));
            const QString value = emptyValueForVariable(variable);
            t = t.left(lineStart - 1) + QStringLiteral(" \r\n ") + variable + QStringLiteral(" = ") + value +
                comment + QStringLiteral(" \r\n ") + t.mid(lineEnd - 1);
            m_current = t;
        }
        p = p + 1 > t.size() ? 0 : vb::InStr(p + 1, t.toLower(), keyword);
    }
    return t;
}

QString LegacyValueRewriter::emptyValueForVariable(const QString& variable) const
{
    const QorxError notDeclared(
        999, QStringLiteral("Get_EmptyValuesForVariables"),
        QStringLiteral(" Variable ") + variable +
            QStringLiteral(" Not declared. Please declare the variable in Variable/include "
                           "section of Zelk. "));
    if (vb::Trim(m_ctx.variablesText).isEmpty())
        throw notDeclared;
    for (QString line : m_ctx.variablesText.split(QLatin1Char('\n'))) {
        if (!line.contains(variable))
            continue;
        line.replace(Tab, QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QStringList words = vb::Trim(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return words.size() >= 6 && !words[5].contains(QLatin1Char('"')) ? QStringLiteral("0") : QuotedBlank;
    }
    throw notDeclared;
}

} // namespace qorx::xmlgen::legacy
