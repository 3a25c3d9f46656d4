#pragma once

#include <QString>

namespace qorx::xmlgen::legacy {

struct LegacyContext;

// The shorthands of legacy rule text: target(constant) for an enumeration constant of the target
// application's dictionary, and statements that assign empty() or default() to a declared variable
// (its empty value from the object's variables text).
class LegacyValueRewriter
{
public:
    explicit LegacyValueRewriter(LegacyContext& ctx) : m_ctx(ctx) {}

    // Replace_Empty_Default_Target: True with the text in `result`; False with an empty result
    // after the error was recorded and logged.
    bool replaceEmptyDefaultTarget(const QString& sourceAppl, const QString& targetAppl, const QString& text,
                                   QString& result);
    // Replace_Target alone (expression rules).
    bool replaceTarget(const QString& sourceAppl, const QString& targetAppl, const QString& text,
                       QString& result);
    // Replace_Empty_Default; `emptyMode` true for empty(), false for default().
    bool replaceEmptyDefault(const QString& sourceAppl, const QString& text, bool emptyMode, QString& result);

    // Get_EmptyValuesForVariables: "0" for a variable whose first declaration line has six words or
    // more and no double quote in the sixth, else a quoted blank. Throws 999 for an undeclared one.
    QString emptyValueForVariable(const QString& variable) const;

private:
    QString targets(const QString& targetAppl, QString text);
    QString emptyDefault(const QString& text, bool emptyMode);

    LegacyContext& m_ctx;
    QString m_current; // the text as far as a rewrite had got, for the handlers' hints
};

} // namespace qorx::xmlgen::legacy
