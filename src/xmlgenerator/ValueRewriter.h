#pragma once

#include <QString>

namespace qorx::xmlgen {

struct GeneratorContext;

// The source-domain values a rule's field reference brings along.
struct SourceDomain
{
    QString fieldCase, align, type;
    qint16 length = 0;
};

// Rewrites of the target ERP's shorthands in rules, pre-conditions, blocks and functions:
// target(domain.constant), and statements that assign empty() or default() to a declared
// variable.
class ValueRewriter
{
public:
    explicit ValueRewriter(GeneratorContext& ctx) : m_ctx(ctx) {}

    // Replace_Empty_Default_Target: True with the rewritten text in `result` (emptied first).
    bool replaceEmptyDefaultTarget(const QString& sourceAppl, const QString& targetAppl, const QString& text,
                                   QString& result);

    // Get_Enum_Constant: the constant's value for "(domain.constant)"-like text, the text with a
    // not-found comment when the dictionary lacks it, "0" when the text has no ")" or the value is
    // NULL. A failure of the data access is thrown, not hidden behind "0".
    QString enumConstant(const QString& appl, const QString& text);

    // Get_Field_Domain_Details: fills `out` from the domain of a "table.field" reference; a
    // reference the dictionary lacks leaves it as it is.
    bool fieldDomainDetails(const QString& reference, const QString& appl, SourceDomain& out);

private:
    // Replace_Empty_Default; `emptyMode` true for empty(), false for default().
    bool replaceEmptyDefault(const QString& appl, const QString& text, bool emptyMode, QString& result);
    // Get_EmptyValuesForVariables; throws 999 for an undeclared variable.
    bool emptyValueForVariable(const QString& appl, const QString& variable, QString& value);

    GeneratorContext& m_ctx;
};

} // namespace qorx::xmlgen
