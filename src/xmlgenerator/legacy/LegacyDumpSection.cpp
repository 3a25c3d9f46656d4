#include "LegacyDumpSection.h"

#include "DumpSection.h"
#include "FieldDetails.h"
#include "LegacyContext.h"
#include "LegacySplit.h"
#include "LegacyValueRewriter.h"
#include "RuleText.h"
#include "RuleTranslation.h"
#include "Vb.h"
#include "XmlRepository.h"

#include <QHash>

namespace qorx::xmlgen::legacy {

namespace {

// Rule text comes escaped twice: its string literals are delimited by the twice-escaped quote.
const QString Literal = QStringLiteral("&amp;quot;");

// Blanks go only outside literals: a literal is data and keeps its spelling.
QString removeBlanksOutsideLiterals(const QString& text)
{
    if (!text.contains(Literal))
        return QString(text).remove(QLatin1Char(' '));
    QStringList pieces = text.split(Literal);
    for (qsizetype k = 0; k < pieces.size(); k += 2)
        pieces[k].remove(QLatin1Char(' '));
    return pieces.join(Literal);
}

bool containsOutsideLiterals(const QString& text, const QString& find)
{
    if (!text.contains(Literal))
        return text.contains(find, Qt::CaseInsensitive);
    const QStringList pieces = text.split(Literal);
    for (qsizetype k = 0; k < pieces.size(); k += 2)
        if (pieces[k].contains(find, Qt::CaseInsensitive))
            return true;
    return false;
}

// Replaces `find` (any letter case) outside literals; the first occurrence only when `firstOnly`.
QString replaceOutsideLiterals(const QString& text, const QString& find, const QString& with, bool firstOnly)
{
    QStringList pieces = text.split(Literal);
    for (qsizetype k = 0; k < pieces.size(); k += 2) {
        QString& piece = pieces[k];
        qsizetype at = piece.indexOf(find, 0, Qt::CaseInsensitive);
        while (at >= 0) {
            piece.replace(at, find.size(), with);
            if (firstOnly)
                return pieces.join(Literal);
            at = piece.indexOf(find, at + with.size(), Qt::CaseInsensitive);
        }
    }
    return pieces.join(Literal);
}

QString wrap(const char* function, const QString& value)
{
    return QLatin1String(function) + QLatin1Char('(') + value + QLatin1Char(')');
}

// A date or UTC value: wrapped in the conversion call, or, when it already calls it, lower-cased
// and given the object.
QString dateCall(const QString& value, const char* call)
{
    const QString name = QLatin1String(call);
    if (value.toLower().contains(name))
        return value.toLower().replace(name, QStringLiteral("ObjCnv.") + name);
    return QStringLiteral("ObjCnv.") + name + QLatin1Char('(') + value + QLatin1Char(')');
}

// The case and alignment calls of a string field, then the empty check.
QString stringValue(const CFieldInfo& f, QString value, bool withCalls)
{
    if (withCalls) {
        if (f.StrFieldCase == QLatin1String("U"))
            value = wrap("Ucase", value);
        else if (f.StrFieldCase == QLatin1String("L"))
            value = wrap("Lcase", value);
        const QString length = QString::number(f.IntFieldLength);
        if (f.StrFieldAlign == QLatin1String("L"))
            value =
                QStringLiteral("ObjCnv.Left_Align(") + value + QLatin1Char(',') + length + QLatin1Char(')');
        else if (f.StrFieldAlign == QLatin1String("R"))
            value =
                QStringLiteral("ObjCnv.Right_Align(") + value + QLatin1Char(',') + length + QLatin1Char(')');
        else if (f.StrFieldAlign == QLatin1String("C"))
            value =
                QStringLiteral("ObjCnv.Center_Align(") + value + QLatin1Char(',') + length + QLatin1Char(')');
        else
            value = QStringLiteral("Mid(") + value + QStringLiteral(",1,") + length + QLatin1Char(')');
    }
    return wrap("ObjCnv.CheckEmpty", value);
}

bool isString(const QString& type)
{
    return type == QLatin1String("S") || type == QLatin1String("M");
}

QString endTag(const QString& name)
{
    return QStringLiteral("</") + name + QLatin1Char('>') + CrLf;
}

} // namespace

QString LegacyDumpSection::ruleElement(const CFieldInfo& f, const CDumpInfo& r, const QString& pac,
                                       const QString& mod, const QString& tbl)
{
    const QString name = DumpSection::elementName(f.StrFieldName);
    const QString type = f.StrFieldType.toUpper();
    if (r.IntFieldType == 1) {
        const QString variable =
            QString(pac + mod) == QLatin1String("zqtbl")
                ? QString(QStringLiteral("var_") + QString(tbl).replace(QLatin1Char('.'), QLatin1Char('_')) +
                          QLatin1Char('_') + r.StrFieldName)
                : QString(QStringLiteral("var_") + pac + mod + tbl + QLatin1Char('_') + r.StrFieldName);
        QString expression = variable;
        if (type == QLatin1String("K"))
            expression = wrap("ObjCnv.to_utc", variable);
        else if (type == QLatin1String("T"))
            expression = wrap("ObjCnv.to_date", variable);
        else if (isString(type))
            expression = stringValue(f, variable, true);
        return QLatin1Char('<') + name + QStringLiteral(" TYPE = \"1\" TVAR = \"") + expression +
               QStringLiteral("\"> ") + r.StrMapRule + endTag(name);
    }
    QString rule = r.StrMapRule;
    QString compact = removeBlanksOutsideLiterals(rule);
    if (containsOutsideLiterals(compact, QStringLiteral("empty()")) || vb::Trim(rule).isEmpty()) {
        rule = replaceOutsideLiterals(compact, QStringLiteral("empty()"), f.StrInitialValue, true);
        // A blank expression stands for the field's empty value.
        if (rule.isEmpty())
            rule = f.StrInitialValue;
        compact = removeBlanksOutsideLiterals(rule);
    }
    if (containsOutsideLiterals(compact, QStringLiteral("default()")))
        rule = replaceOutsideLiterals(compact, QStringLiteral("default()"), f.StrDefaultValue, false);
    if (type == QLatin1String("K"))
        rule = dateCall(rule, "to_utc");
    else if (type == QLatin1String("T"))
        rule = dateCall(rule, "to_date");
    else if (isString(type))
        rule = stringValue(f, rule, !rule.toLower().contains(QLatin1String("space(")));
    return QLatin1Char('<') + name + QStringLiteral(" TYPE = \"0\">") + rule + endTag(name);
}

QString LegacyDumpSection::emptyElement(const CFieldInfo& f)
{
    const QString name = DumpSection::elementName(f.StrFieldName);
    const QString type = f.StrFieldType.toUpper();
    QString value = f.StrInitialValue;
    if (type == QLatin1String("K"))
        value = dateCall(value, "to_utc");
    else if (type == QLatin1String("T"))
        value = dateCall(value, "to_date");
    else if (isString(type))
        value = stringValue(f, value, false);
    return QLatin1Char('<') + name + QStringLiteral(" TYPE = \"0\">") + value + endTag(name);
}

bool LegacyDumpSection::dumps(const ObjectKey& key, const QString& targetAppl, const QString& sourceAppl,
                              QString& out)
{
    out.clear();
    return guarded(m_ctx, Handler::DumpTag, [&] {
        const QString code = key.pac + key.mod + key.tbl;
        const std::vector<Record> rows = m_ctx.repo().rules(key);
        if (rows.empty())
            throw QorxError(522, QStringLiteral("XMLGeneration:Construct_Dump_tag"),
                            QStringLiteral("Field level Mappings are not maintained for the table:") + code);
        QHash<QString, CDumpInfo> rules;
        QList<qint16> dumpNumbers;
        qint16 last = 0;
        LegacyValueRewriter rewriter(m_ctx);
        RuleTranslation translation(m_ctx);
        for (const Record& row : rows) {
            if (isNull(row, "dnum") || isNull(row, "type"))
                throw QorxError::runtime(94, QStringLiteral("Construct_Dump_Tag"));
            CDumpInfo info;
            info.IntDumpNo = toInt16(row.value(QStringLiteral("dnum")).toLongLong());
            info.IntFieldType = toInt16(row.value(QStringLiteral("type")).toLongLong());
            info.StrFieldName = text(row, "fdnm");
            info.StrTargetTableName = code;
            const QString mrul = text(row, "mrul");
            if (info.IntFieldType != 0 && info.IntFieldType != 1)
                throw QorxError(126, QStringLiteral(" XML Generation "),
                                QStringLiteral("Error in the rules :") + mrul +
                                    QStringLiteral(" (rule type ") + QString::number(info.IntFieldType) +
                                    QStringLiteral(" of the field ") + code + QLatin1Char('.') +
                                    info.StrFieldName + QStringLiteral(" is neither 0 nor 1)"));
            const auto ruleError = [&mrul] {
                return QorxError(126, QStringLiteral(" XML Generation "), QStringLiteral("Error in the rules :") + mrul);
            };
            QString replaced;
            const bool ok = info.IntFieldType == 1
                                ? rewriter.replaceEmptyDefaultTarget(sourceAppl, targetAppl, mrul, replaced)
                                : rewriter.replaceTarget(sourceAppl, targetAppl, mrul, replaced);
            if (!ok)
                throw ruleError();
            QString translated;
            if (!translation.translateRuleText(replaced, sourceAppl, translated))
                throw ruleError();
            if (translated.toLower().contains(QLatin1String("get_code")))
                info.IntFieldType = 1;
            info.StrMapRule = vb::Trim(escapeXml(translated));
            const QString ruleKey = QString::number(info.IntDumpNo) + code + info.StrFieldName;
            if (rules.contains(ruleKey))
                throw QorxError(
                    457, QStringLiteral("Construct_Dump_Tag"),
                    QStringLiteral("This key is already associated with an element of this collection"));
            rules.insert(ruleKey, info);
            if (info.IntDumpNo != last) {
                dumpNumbers << info.IntDumpNo;
                last = info.IntDumpNo;
            }
        }
        // Rules of dump 0 alone still make a dump; next to other dumps they are not written.
        if (dumpNumbers.isEmpty())
            dumpNumbers << 0;
        QString text;
        for (const qint16 n : dumpNumbers) {
            const QString number = QString::number(n);
            text += QStringLiteral("<DUMP-") + number + QStringLiteral(" TARGET=\"") + code +
                    QStringLiteral("\">") + CrLf;
            for (const CFieldInfo& f : m_ctx.fieldDetails.items()) {
                const auto rule = rules.constFind(number + f.StrTableName + f.StrFieldName);
                if (rule != rules.constEnd())
                    text += ruleElement(f, *rule, key.pac, key.mod, key.tbl);
                else if (f.StrTableName == code || f.StrTableName.compare(code, Qt::CaseInsensitive) == 0)
                    text += emptyElement(f);
            }
            text += QStringLiteral("</DUMP-") + number + QLatin1Char('>') + CrLf;
        }
        out = text;
        return true;
    });
}

bool LegacyDumpSection::functions(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                                  QString& out)
{
    out.clear();
    return guarded(m_ctx, Handler::FunctionTag, [&] {
        if (const std::optional<Record> row = m_ctx.repo().functions(key)) {
            const QString func = text(*row, "func");
            if (!func.isEmpty())
                m_ctx.includedFunctionsText += CrLf + func;
        }
        QString& included = m_ctx.includedFunctionsText;
        if (!included.isEmpty()) {
            QString replaced;
            if (!LegacyValueRewriter(m_ctx).replaceEmptyDefaultTarget(sourceAppl, targetAppl, included,
                                                                      replaced))
                throw QorxError(125, QString(), m_ctx.errorDescription);
            QString translated;
            const bool ok = RuleTranslation(m_ctx).translateRuleText(replaced, sourceAppl, translated);
            if (m_ctx.splitProcvms)
                translated += CrLf + fromToRangeSubs();
            if (!ok)
                throw QorxError(125, QString(), m_ctx.errorDescription);
            included = escapeXml(translated);
        } else if (m_ctx.splitProcvms) {
            included = escapeXml(fromToRangeSubs());
        } else {
            return true;
        }
        out = QStringLiteral("<FUNCTION>") + CrLf + included + CrLf + QStringLiteral("</FUNCTION>") + CrLf;
        return true;
    });
}

bool LegacyDumpSection::connectionTags(const QString& appl, const QString& pac, const QString& mod,
                                       const QString& name, QString& out)
{
    out.clear();
    bool found = false;
    const bool ok = guarded(m_ctx, Handler::Standard, [&] {
        for (const Record& row : m_ctx.repo().legacyTableRows(appl, name)) {
            if (text(row, "cpac") != pac || text(row, "cmod") != mod)
                continue;
            if (isNull(row, "sour"))
                throw QorxError::runtime(94, QStringLiteral("Construct_Connection_Tags"));
            out = QStringLiteral("<DSN>") + escapeXml(text(row, "sour")) + QStringLiteral("</DSN>") + CrLf +
                  QStringLiteral("<LOGN>") + escapeXml(text(row, "logn")) + QStringLiteral("</LOGN>") + CrLf +
                  QStringLiteral("<PSWD>") + escapeXml(text(row, "pswd")) + QStringLiteral("</PSWD>") + CrLf;
            found = true;
            break;
        }
        return true;
    });
    return ok && found;
}

} // namespace qorx::xmlgen::legacy
