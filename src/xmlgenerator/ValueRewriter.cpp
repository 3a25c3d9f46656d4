#include "ValueRewriter.h"

#include "DictionarySections.h"
#include "GeneratorContext.h"
#include "RuleText.h"
#include "Vb.h"
#include "XmlRepository.h"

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

} // namespace

bool ValueRewriter::replaceEmptyDefaultTarget(const QString& sourceAppl, const QString& targetAppl,
                                              const QString& text, QString& result)
{
    result.clear();
    return runGuarded(
        m_ctx,
        [&] {
            QString t = text;
            qint64 p = vb::InStr(t, QStringLiteral("target"), Compare::Text);
            while (p != 0) {
                const qint64 b = vb::InStr(p, t, QStringLiteral("("));
                if (b == 0)
                    break;
                const qint64 e = vb::InStr(p, t, QStringLiteral(")"));
                qint64 next = p + 1;
                if (b >= p + 6 && onlyBlanksAndTabs(t.mid(p + 5, b - p - 6)) && e > b) {
                    const QString answer = enumConstant(targetAppl, t.mid(b - 1, e - b + 1));
                    if (!vb::Trim(answer).isEmpty()) {
                        t = t.left(p - 1) + answer + t.mid(e);
                        // The answer is a value, not more text to rewrite.
                        next = p + std::max<qint64>(1, answer.size());
                    }
                }
                if (p + 6 > t.size() || next > t.size())
                    break;
                p = vb::InStr(next, t, QStringLiteral("target"));
            }
            if (t.contains(QStringLiteral("empty"))) {
                QString r;
                if (!replaceEmptyDefault(sourceAppl, t, true, r))
                    return false;
                t = r;
            }
            if (t.contains(QStringLiteral("default"))) {
                QString r;
                if (!replaceEmptyDefault(sourceAppl, t, false, r))
                    return false;
                t = r;
            }
            result = t;
            return true;
        },
        [](const QorxError& e) { return handlerText("ERROR:in Replace_Empty_Default_Target()  ErrNo.", e); });
}

bool ValueRewriter::replaceEmptyDefault(const QString& appl, const QString& text, bool emptyMode, QString& result)
{
    const QString keyword = emptyMode ? QStringLiteral("empty") : QStringLiteral("default");
    const QString call = keyword + QStringLiteral("()");
    return runGuarded(
        m_ctx,
        [&] {
            QString t = text;
            qint64 p = vb::InStr(t, keyword, Compare::Text);
            while (p != 0) {
                qint64 s = vb::InStrRev(t, QStringLiteral("\n"), p);
                if (s == 0)
                    s = 1;
                const qint64 lf = vb::InStr(p, t, QStringLiteral("\n"));
                // Without a line feed the line runs to the end of the text.
                qint64 e = lf == 0 ? t.size() + 1 : lf;
                const qint64 bar = vb::InStr(p, t, QStringLiteral("|"));
                if (bar != 0 && bar < e)
                    e = bar;
                const QString line = t.mid(s - 1, e - s);
                const qint64 lineBar = vb::InStr(line, QStringLiteral("|"));
                QString statement = lineBar ? line.left(lineBar - 1) : line;
                statement.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(Tab).remove(QLatin1Char(' '));
                if (statement.contains(QLatin1Char('=')) && containsNoCase(statement, call)) {
                    const QString variable = statement.left(statement.indexOf(QLatin1Char('=')));
                    QString value;
                    if (emptyValueForVariable(appl, variable, value)) {
                        QString replacement = variable + QStringLiteral(" = ") + value;
                        if (lineBar)
                            replacement += line.mid(lineBar - 1);
                        t = t.left(s - 1) + QStringLiteral(" \r\n ") + replacement + QStringLiteral(" \r\n ") +
                            t.mid(e - 1);
                    }
                }
                p = p + 1 > t.size() ? 0 : vb::InStr(p + 1, t, keyword, Compare::Text);
            }
            result = t;
            return true;
        },
        [](const QorxError& e) { return handlerText("ERROR:in Replace_Empty_Default()  ErrNo.", e); });
}

bool ValueRewriter::emptyValueForVariable(const QString& appl, const QString& variable, QString& value)
{
    const QorxError notDeclared(999, QStringLiteral("Get_EmptyValuesForVariables"),
                                QStringLiteral(" Variable ") + variable +
                                    QStringLiteral(" Not declared. Please declare the variable in Variable/include "
                                                   "section of Zelk. "));
    if (vb::Trim(m_ctx.varSectionText).isEmpty())
        throw notDeclared;
    QString declaration;
    bool found = false;
    for (const QString& line : m_ctx.varSectionText.split(QLatin1Char('\n'))) {
        if (line.contains(variable)) {
            declaration = line;
            found = true;
            break;
        }
    }
    if (!found)
        throw notDeclared;
    declaration.replace(Tab, QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    declaration.replace(QLatin1Char('\n'), QLatin1Char(' '));
    while (declaration.contains(QStringLiteral("  ")))
        declaration.replace(QStringLiteral("  "), QStringLiteral(" "));
    const QStringList words = vb::Trim(declaration).split(QLatin1Char(' '));
    const bool storage = words.value(0).toLower() == QLatin1String("extern") ||
                         words.value(0).toLower() == QLatin1String("static");
    const qsizetype first = storage ? 1 : 0;
    if (words.size() < first + 2)
        throw QorxError::runtime(err::SubscriptOutOfRange, QStringLiteral("Get_EmptyValuesForVariables"));
    const QString typeWord = words[first].toLower();
    const QString nameWord = words[first + 1];

    if (typeWord == QLatin1String("string")) {
        const qsizetype open = nameWord.indexOf(QLatin1Char('('));
        const qsizetype close = nameWord.indexOf(QLatin1Char(')'));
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
    if (q == 0 || q < p)
        return QStringLiteral("0");
    QString key = text.mid(p, q - p - 1);
    key.remove(QLatin1Char(' '));
    const std::optional<QVariant> value = m_ctx.repo().enumConstant(appl, key);
    if (!value)
        return text + QStringLiteral("| ENUM Constant ") + key + QStringLiteral(" NOT FOUND in the DATA DICTIONARY");
    if (value->isNull())
        return QStringLiteral("0");
    return value->toString();
}

bool ValueRewriter::fieldDomainDetails(const QString& reference, const QString& appl, SourceDomain& out)
{
    return runGuarded(m_ctx, [&] {
        QString ref = vb::Trim(reference);
        ref.remove(CrLf).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(Tab);
        out.fieldCase.clear();
        out.align.clear();
        const std::optional<Record> field = m_ctx.repo().fieldByReference(appl, ref);
        if (!field || isNull(*field, "cdom"))
            return true;
        const std::optional<Record> domain = m_ctx.repo().domain(appl, text(*field, "cdom"));
        if (!domain)
            return true;
        out.fieldCase = text(*domain, "conv").toUpper();
        out.align = text(*domain, "adju").toUpper();
        out.length = isNull(*domain, "leng") ? 0 : toInt16(domain->value(QStringLiteral("leng")).toLongLong());
        out.type = text(*domain, "type").toUpper();
        return true;
    });
}

} // namespace qorx::xmlgen
