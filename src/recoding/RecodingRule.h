#pragma once

// The rule text the recoding utility proposes in place of a field rule: the rule's value passed
// through a GetCode lookup with the chosen conversion code (wrapped in val for numeric domains),
// and the dictionary look-ups that give the builder a domain's type and length.

#include "RecodingSession.h"

#include <QString>

#include <optional>

namespace qorx::db {
class Connection;
}

namespace qorx::recoding {

class RecodingRule
{
public:
    // Exactly "D", "I", "F" and "L" are numeric.
    static bool isNumericType(const QString& domainType);

    // The proposed rule for a field key, its current rule, rule type (0: an expression, else a
    // statement block) and domain type, with the conversion code and domain length. A rule that
    // already mentions GetCode, in any letter case, comes back unchanged. An expression's trailing
    // comment follows the lookup's closing parenthesis.
    static QString applygetcode(const QString& i_strFieldName, const QString& i_strRule, qint16 i_inttype,
                                const QString& i_strdatatype, const QString& conversionCode,
                                qint32 domainLength);

    // The same for a profile whose sources are legacy tables and files, in the spelling of legacy
    // rules, which their generators turn into a lookup of the conversion code: the lookup
    // "get.code" with the code and the value, without the length and the val of a target-ERP rule
    // (the lookup gives the code's own text, and a length or a closing val would become part of
    // the value looked up). A rule that already mentions get.code, or GetCode, comes back
    // unchanged.
    static QString legacyGetcode(const QString& fieldName, const QString& rule, qint16 type,
                                 const QString& conversionCode);

    // The length of a string domain (types M, S, m, s) of the profile's target application: the
    // first row's leng, 0 when there is none. Throws QorxError 94 for a NULL length.
    static qint32 GetDomainLength(db::Connection& db, qint16 profile, const DomainEntry& domain);

    // The domain's type in the application, from its first row; nothing when it has none.
    static std::optional<QString> domainType(db::Connection& db, const QString& application,
                                             const DomainEntry& domain);
};

} // namespace qorx::recoding
