#pragma once

#include "RuleLexer.h"
#include "Vb.h"

#include <QString>

#include <functional>

namespace qorx::xmlgen {

struct GeneratorContext;

// The source-domain values a rule's field reference brings along.
struct SourceDomain
{
    QString fieldCase, align, type;
    qint16 length = 0;
};

// The scan both generators make for target(domain.constant): each reference whose "(" follows the
// keyword after blanks and tabs only, with a ")" behind it, becomes `constant` of its "(...)" text
// when that is not blank, and the search goes on behind the value (a value is data, not more text
// to rewrite). The first search ignores letter case; `later` is the case rule of the searches after
// it, where the two generators differ and the documents each writes depend on it. With `literals`
// a keyword inside a literal of that syntax is text and stays.
QString rewriteTargets(QString text, vb::Compare later,
                       const std::function<QString(const QString&)>& constant,
                       const lex::Syntax* literals = nullptr);

// The statement an empty() or default() found at `p` (from 1) stands in: from the start of its line
// to the line feed or the first "|" after `p`. `compact` is the statement before its own "|" with
// blanks, tabs and line breaks taken out; `comment` the rest of it from that "|". With `literals`
// a "|" or "=" inside a literal of that syntax is text, and literals keep their blanks.
struct StatementAround
{
    qint64 start = 0; // from 1
    qint64 end = 0;   // the line feed, the "|" or one past the text
    QString compact;
    QString comment;
    qsizetype equals = -1; // the first "=" of `compact` (outside literals), -1 when none

    // `text` with the statement replaced by "variable = value" and its comment, on a line of its own.
    QString assigned(const QString& text, const QString& variable, const QString& value) const;
};
StatementAround statementAround(const QString& text, qint64 p, const lex::Syntax* literals = nullptr);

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
    // The rewrite itself, made for each text the run has not rewritten before.
    bool rewrite(const QString& sourceAppl, const QString& targetAppl, const QString& text, QString& result);
    // Replace_Empty_Default; `emptyMode` true for empty(), false for default().
    bool replaceEmptyDefault(const QString& appl, const QString& text, bool emptyMode, QString& result);
    // Get_EmptyValuesForVariables; throws 999 for an undeclared variable.
    bool emptyValueForVariable(const QString& appl, const QString& variable, QString& value);

    GeneratorContext& m_ctx;
};

} // namespace qorx::xmlgen
