#include "RecodingRule.h"

#include "QorxError.h"
#include "RuleLexer.h"
#include "db/Database.h"

namespace qorx::recoding {

namespace {

const QString kQuote = QStringLiteral("\"");

// A legacy rule as the recoding reads it: the legacy rule language, where an apostrophe starts a
// comment (outside string literals and the SQL of a select statement); a "|" is taken for one
// too, as in the target ERP's rules.
constexpr lex::Syntax LegacyRecodedRuleSyntax{QChar(u'|'), lex::Apostrophe::Comment, true, false, false,
                                              true};

// Where the code of an expression ends: before the comment of its last line and the blanks and
// line breaks in front of it; the whole text when that line has no comment. A comment inside the
// lookup's parentheses would swallow them. Line ends of every kind end a line, and a comment sign
// inside a literal is text.
qsizetype endOfCode(const QString& rule, const lex::Syntax& syntax)
{
    qsizetype comment = -1;
    for (const lex::Token& token : lex::tokenize(rule, syntax)) {
        if (token.kind == lex::TokenKind::LineEnd)
            comment = -1;
        else if (token.kind == lex::TokenKind::Comment && comment < 0)
            comment = token.start;
    }
    if (comment < 0)
        return rule.size();
    while (comment > 0 && rule.at(comment - 1).isSpace())
        --comment;
    return comment;
}

} // namespace

bool RecodingRule::isNumericType(const QString& domainType)
{
    return domainType == QLatin1String("D") || domainType == QLatin1String("I") ||
           domainType == QLatin1String("F") || domainType == QLatin1String("L");
}

QString RecodingRule::applygetcode(const QString& i_strFieldName, const QString& i_strRule, qint16 i_inttype,
                                   const QString& i_strdatatype, const QString& conversionCode,
                                   qint32 domainLength)
{
    if (i_strRule.toLower().contains(QLatin1String("getcode")))
        return i_strRule;
    const bool numeric = isNumericType(i_strdatatype);
    const QString open = numeric ? QStringLiteral("val(GetCode(") : QStringLiteral("GetCode(");
    const QString close = numeric ? QStringLiteral(" ))") : QStringLiteral(" )");
    const QString length = QString::number(domainLength);
    if (i_inttype == 0) {
        const qsizetype code = endOfCode(i_strRule, lex::TargetRuleSyntax);
        return open + kQuote + conversionCode + kQuote + QStringLiteral(" ,") + i_strRule.left(code) +
               QLatin1Char(',') + length + close + i_strRule.mid(code);
    }
    return i_strRule + QStringLiteral("\r\nvar.") + i_strFieldName + QStringLiteral(" = ") + open + kQuote +
           conversionCode + kQuote + QStringLiteral(" , var.") + i_strFieldName + QLatin1Char(',') + length +
           close;
}

QString RecodingRule::legacyGetcode(const QString& fieldName, const QString& rule, qint16 type,
                                    const QString& conversionCode)
{
    const QString lower = rule.toLower();
    if (lower.contains(QLatin1String("get.code")) || lower.contains(QLatin1String("getcode")))
        return rule;
    const QString open =
        QStringLiteral("get.code(") + kQuote + conversionCode + kQuote + QStringLiteral(" ,");
    if (type == 0) {
        const qsizetype code = endOfCode(rule, LegacyRecodedRuleSyntax);
        return open + rule.left(code) + QStringLiteral(" )") + rule.mid(code);
    }
    return rule + QStringLiteral("\r\nvar.") + fieldName + QStringLiteral(" = ") + open +
           QStringLiteral(" var.") + fieldName + QStringLiteral(" )");
}

qint32 RecodingRule::GetDomainLength(db::Connection& db, qint16 profile, const DomainEntry& domain)
{
    db::Rows rows =
        db.query(QStringLiteral(
                     "select leng from zqddi220 where appl = (select tapp from zqmap100 where mprf = ?) and "
                     "cpac = ? and cdom = ? and type in ('M', 'S', 'm', 's') order by type"),
                 {profile, domain.cpac, domain.cdom});
    if (!rows.next())
        return 0;
    if (rows.isNull(0))
        throw QorxError::runtime(err::InvalidUseOfNull, QStringLiteral("GetDomainLength"));
    return toInt32(rows.value(0).toLongLong(), QStringLiteral("GetDomainLength"));
}

std::optional<QString> RecodingRule::domainType(db::Connection& db, const QString& application,
                                                const DomainEntry& domain)
{
    db::Rows rows = db.query(
        QStringLiteral("select type from zqddi220 where appl = ? and cpac = ? and cdom = ? order by type"),
        {application, domain.cpac, domain.cdom});
    if (!rows.next())
        return std::nullopt;
    return rows.isNull(0) ? QString() : rows.value(0).toString();
}

} // namespace qorx::recoding
