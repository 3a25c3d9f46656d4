#include "DumpSection.h"

#include "DumpRuleLook.h"
#include "FieldDetails.h"
#include "GeneratorContext.h"
#include "RuleText.h"
#include "ValueRewriter.h"
#include "Vb.h"
#include "XmlCheck.h"

#include <QStringBuilder>

#include <array>

// The element of a field with its rule: the rule rewritten into target-ERP 3GL for the field's
// type, case, alignment and source domain.
namespace qorx::xmlgen {

using namespace dumplook;

namespace {

const QString EmptyTest = QStringLiteral("&quot;&quot;");

// Whether escaping leaves the text as it is and the text surely stays plain element text:
// printable ASCII without "&", "<" or ">", as most rule values are. Looked through once here
// rather than once by the escaping and once by the check.
bool plainAsciiText(QStringView text)
{
    // Told by one look-up per character rather than five comparisons.
    static constexpr auto plain = [] {
        std::array<bool, 128> t{};
        for (char16_t u = 0x20; u <= 0x7E; ++u)
            t[u] = u != u'&' && u != u'<' && u != u'>';
        return t;
    }();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || !plain[u])
            return false;
    }
    return true;
}

// A field's element appended: its start tag (with the variable of a statement block when given),
// the escaped value and the end tag. `sure` stays true while the pieces surely keep the section
// well-formed.
void appendFieldElement(QString& out, const QString& name, bool nameSure, qint16 type,
                        const QString& valueText, bool plain, bool& sure,
                        const QString* blockVariable = nullptr)
{
    sure = sure && nameSure && (plain || surelyPlainOnceEscaped(valueText)) &&
           (!blockVariable || surelyPlainXmlValue(*blockVariable));
    // Rule types are single digits as a rule: written without a text of their own.
    char16_t digit[1] = {char16_t(u'0' + type)};
    const QString number = type >= 0 && type <= 9 ? QString() : QString::number(type);
    const QStringView numberText = number.isNull() ? QStringView(digit, 1) : QStringView(number);
    const QString escaped = plain ? QString() : escapeText(valueText);
    const QStringView value = plain ? QStringView(valueText) : QStringView(escaped);
    if (blockVariable)
        appendAll(out, u"<", name, u" TYPE = \"", numberText, u"\" TVAR = \"", *blockVariable, u"\"> <VALUE>",
                  value, u"</VALUE></", name, u">\r\n");
    else
        appendAll(out, u"<", name, u" TYPE = \"", numberText, u"\"><VALUE>", value, u"</VALUE></", name,
                  u">\r\n");
}

void appendFieldElement(QString& out, const QString& name, bool nameSure, qint16 type,
                        const QString& valueText, bool& sure, const QString* blockVariable = nullptr)
{
    appendFieldElement(out, name, nameSure, type, valueText, plainAsciiText(valueText), sure, blockVariable);
}

QString emptyStringTest(const QString& x, qint32 length)
{
    return QStringLiteral("(") + x + QStringLiteral(")=") + EmptyTest + QStringLiteral(" ? empty.string(1;") +
           QString::number(length) + QStringLiteral("):") + x;
}

QString wrapAlign(const QString& align, const QString& x, qint32 length)
{
    return align + QLatin1Char('(') + x + QLatin1Char(',') + QString::number(length) + QLatin1Char(')');
}

// Splits off the comment tail, from the first "|" that stands outside a literal.
void splitComment(QString& rule, QString& tail)
{
    const qsizetype bar = commentStart(rule);
    if (bar >= 0) {
        tail = rule.mid(bar);
        rule = rule.left(bar);
    }
}

// Whether the rule names `word` outside its literals: a literal is data, whatever it spells.
bool holds(const QString& t, const QString& word)
{
    return containsNoCase(t, word) && findOutsideLiterals(t, word) != 0;
}

// The "default()" and "empty()" steps; blanks go only outside literals, and a call inside a
// literal is text. Removing blanks never makes a parenthesis, so a rule without one has neither
// step, and most rules (plain field references) are answered without a copy.
QString replaceDefault(const QString& t, const CFieldInfo& f)
{
    if (!t.contains(QLatin1Char('(')))
        return t;
    const QString compact = removeBlanksOutsideLiterals(t);
    if (!holds(compact, QStringLiteral("default()")))
        return t;
    return replaceOutsideLiterals(compact, QStringLiteral("default()"), f.StrDefaultValue);
}

QString replaceEmpty(const QString& t, const CFieldInfo& f)
{
    if (!t.contains(QLatin1Char('(')) && !vb::Trim(t).isEmpty())
        return t;
    const QString compact = removeBlanksOutsideLiterals(t);
    if (!holds(compact, QStringLiteral("empty()")) && !vb::Trim(t).isEmpty())
        return t;
    return replaceOutsideLiterals(compact, QStringLiteral("empty()"), f.StrInitialValue, 1);
}

} // namespace

void DumpSection::appendRuleElement(const CFieldInfo& f, const CDumpInfo& r, quint8 look, const QString& name,
                                    bool nameSure, const QString& code, const QString& targetAppl,
                                    const QString& sourceAppl, QString& out)
{
    // Rule types other than 0 are statement blocks, as the rule-type code set has it.
    const bool block = r.IntFieldType != 0;
    if (flagIs(f.StrFieldType, QLatin1StringView("S")) || flagIs(f.StrFieldType, QLatin1StringView("M"))) {
        if (!block) {
            textExpression(f, r, look, name, nameSure, targetAppl, sourceAppl, out);
            return;
        }
        QString x = QStringLiteral("var.") + code + QLatin1Char('.') + r.StrFieldName;
        if (isChar(f.StrFieldCase, u'U'))
            x = QStringLiteral("toupper$(") + x + QLatin1Char(')');
        else if (isChar(f.StrFieldCase, u'L'))
            x = QStringLiteral("tolower$(") + x + QLatin1Char(')');
        if (isChar(f.StrFieldAlign, u'L'))
            x = wrapAlign(QStringLiteral("Left.Align"), x, f.IntFieldLength);
        else if (isChar(f.StrFieldAlign, u'R'))
            x = wrapAlign(QStringLiteral("Right.Align"), x, f.IntFieldLength);
        if (isChar(f.StrFieldType, u'M'))
            x = QStringLiteral("to.native(") + x + QLatin1Char(')');
        x = emptyStringTest(x, f.IntFieldLength);
        appendFieldElement(out, name, nameSure, r.IntFieldType, r.StrMapRule, !(look & NotPlain),
                           m_surelyWellFormed, &x);
        return;
    }
    if (!block) {
        otherExpression(f, r, look, name, nameSure, targetAppl, sourceAppl, out);
        return;
    }
    const bool mandUtc = flagIs(f.StrFieldType, QLatin1StringView("K")) && isChar(f.StrMandField, u'Y');
    const QString variable = QStringLiteral("var.") + code + QLatin1Char('.') + r.StrFieldName;
    const QString x = mandUtc ? QStringLiteral("MANDUTC(") + variable + QLatin1Char(')') : variable;
    appendFieldElement(out, name, nameSure, r.IntFieldType, r.StrMapRule, !(look & NotPlain),
                       m_surelyWellFormed, &x);
}

void DumpSection::textExpression(const CFieldInfo& f, const CDumpInfo& r, quint8 look, const QString& name,
                                 bool nameSure, const QString& targetAppl, const QString& sourceAppl,
                                 QString& out)
{
    ValueRewriter rewriter(m_ctx);
    SourceDomain source;
    // Most rules are a plain field reference: without a parenthesis, a literal or a comment, a
    // rule that is not blank has no default(), target() or empty() to rewrite and no comment
    // tail, and is looked through once here rather than by each step.
    const bool plain = !(look & (CallOrComment | Quote));
    QString rule = r.StrMapRule;
    QString tail;
    if (!plain)
        splitComment(rule, tail);
    const QString trimmed = vb::Trim(rule);
    const bool asItStands = plain && !trimmed.isEmpty();
    const bool emptyString = holds(rule, QStringLiteral("empty.string"));
    if ((plain || (!rule.contains(QLatin1Char('"')) && !rule.contains(QLatin1Char('(')))) && !emptyString &&
        !trimmed.isEmpty() && !isChar(trimmed, u'0') && !vb::IsNumeric(rule))
        rewriter.fieldDomainDetails(trimmed, sourceAppl, source);

    QString t = rule;
    if (!asItStands) {
        t = replaceDefault(rule, f);
        const QString compact = t.contains(QLatin1Char('(')) ? removeBlanksOutsideLiterals(t) : QString();
        if (const qint64 p =
                compact.isEmpty() ? 0 : findOutsideLiterals(compact, QStringLiteral("target("))) {
            t = compact;
            const qint64 q = vb::InStr(p, t, QStringLiteral(")"));
            const QString call = q ? t.mid(p - 1, q - p + 1) : t.mid(p - 1);
            t = t.left(p - 1) + rewriter.enumConstant(targetAppl, call) + (q ? t.mid(q) : QString());
            m_keepable = false;
        }
        t = replaceEmpty(t, f);
    }
    const bool reference = isFieldReference(t);
    const QString tt = asItStands ? trimmed : vb::Trim(t);
    if (!isChar(tt, u'0') && !tt.isEmpty() &&
        (asItStands
             ? !emptyString
             : !holds(t, QStringLiteral("String.Set$(\" \"")) && !holds(t, QStringLiteral("empty.string")))) {
        const QString sourceType = upperCase(source.type);
        if (!sourceType.isEmpty() && !isChar(sourceType, u'M') && !isChar(sourceType, u'S'))
            t = QStringLiteral("str$(") + t + QLatin1Char(')');
        if (source.fieldCase != f.StrFieldCase) {
            if (isChar(f.StrFieldCase, u'U') && !holds(t, QStringLiteral("toupper$")))
                t = QStringLiteral("toupper$(") + t + QLatin1Char(')');
            else if (isChar(f.StrFieldCase, u'L') && !holds(t, QStringLiteral("tolower$")))
                t = QStringLiteral("tolower$(") + t + QLatin1Char(')');
        }
        if (source.align != f.StrFieldAlign) {
            if (isChar(f.StrFieldAlign, u'L') && !holds(t, QStringLiteral("Left.Align")))
                t = wrapAlign(QStringLiteral("Left.Align"), t, f.IntFieldLength);
            else if (isChar(f.StrFieldAlign, u'R') && !holds(t, QStringLiteral("Right.Align")))
                t = wrapAlign(QStringLiteral("Right.Align"), t, f.IntFieldLength);
        } else if (isChar(f.StrFieldAlign, u'R') && source.length != 0 && source.length < f.IntFieldLength) {
            t = wrapAlign(QStringLiteral("Right.Align"), t, f.IntFieldLength);
        }
        if (upperIs(f.StrFieldType, QLatin1StringView("M")))
            t = QStringLiteral("to.native(") + t + QLatin1Char(')');
        if (!reference)
            t = emptyStringTest(t, f.IntFieldLength);
    }
    if (!onlyBlanks(tail))
        t += Tab + tail;
    appendFieldElement(out, name, nameSure, r.IntFieldType, t, m_surelyWellFormed);
}

void DumpSection::otherExpression(const CFieldInfo& f, const CDumpInfo& r, quint8 look, const QString& name,
                                  bool nameSure, const QString& targetAppl, const QString& sourceAppl,
                                  QString& out)
{
    const bool typeE = flagIs(f.StrFieldType, QLatin1StringView("E"));
    const bool typeK = flagIs(f.StrFieldType, QLatin1StringView("K"));
    // Most rules are a plain field reference or constant: without a parenthesis, a comment or a
    // mandatory E or K field none of the steps below changes a text that is not blank, which then
    // goes in as it stands.
    const bool mandatory = isChar(f.StrMandField, u'Y');
    if ((!mandatory || (!typeE && !typeK)) && !(look & CallOrComment) && (look & NotBlank)) {
        appendFieldElement(out, name, nameSure, r.IntFieldType, r.StrMapRule, !(look & NotPlain),
                           m_surelyWellFormed);
        return;
    }
    QString t = r.StrMapRule;
    QString tail;
    splitComment(t, tail);
    if (typeE && mandatory && t.size() > 9) {
        if (t.startsWith(QStringLiteral("etol(")) && t.size() >= 14) {
            if (t[13] == QLatin1Char('.') && vb::IsNumeric(t.mid(10, 3)))
                t = t + QStringLiteral("= 0  ? default(): ") + t;
        } else if (isFieldReference(t)) {
            t = QStringLiteral("etol(") + t + QStringLiteral(") = 0 ? default(): etol(") + t +
                QLatin1Char(')');
        }
    }
    t = replaceDefault(t, f);
    if (t.contains(QLatin1Char('(')) && holds(removeBlanksOutsideLiterals(t), QStringLiteral("target("))) {
        QString rewritten;
        ValueRewriter(m_ctx).replaceEmptyDefaultTarget(sourceAppl, targetAppl, removeBlanksOutsideLiterals(t),
                                                       rewritten);
        t = rewritten;
        m_keepable = false;
    }
    t = replaceEmpty(t, f);
    if (typeK && mandatory)
        t = QStringLiteral("MANDUTC(") + vb::Trim(t) + QLatin1Char(')');
    if (!vb::Trim(tail).isEmpty())
        t += Tab + tail;
    appendFieldElement(out, name, nameSure, r.IntFieldType, t, m_surelyWellFormed);
}

} // namespace qorx::xmlgen
