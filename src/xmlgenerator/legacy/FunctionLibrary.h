#pragma once

#include <QString>

namespace qorx::xmlgen::legacy {

struct LegacyContext;

// The scanner of #include directives and table declarations: keywords are found as whole words
// (any letter case) outside the comments and literals of legacy rule text, read on its tokens.
// Positions are 1-based, 0 meaning "none".
namespace scan {
qint64 findKeyword(qint64 start, const QString& text, const QString& keyword);
// The name in angle brackets at `position`, or the empty text; `end` is where reading stopped.
QString includeName(qint64 position, const QString& text, qint64& end);
// The table or file name at `position` (a full stop belongs to it), or the empty text.
QString tableName(qint64 position, const QString& text, qint64& end);
// Removes from `hit` up to the line break after `from` (the break stays; on the last line the rest).
QString cutDirective(const QString& text, qint64 hit, qint64 from);
} // namespace scan

// The function library (zqlib100) as #include directives reach it.
class FunctionLibrary
{
public:
    explicit FunctionLibrary(LegacyContext& ctx) : m_ctx(ctx) {}

    // Get_Included_Functions: takes the directives out of `variables`, puts the bodies of the
    // named functions into `functions` (CR LF before each) and appends the tables they declare
    // to `sourceTables`. Throws QorxError 1000.
    void includedFunctions(QString& variables, QString& functions, QString& sourceTables);
    // Get_Function_Definition: the body of the function in the highest parent profile that holds
    // it, its table declarations taken out into `tables`. Throws 1000 naming the function.
    QString functionDefinition(const QString& name, QString& tables);
    // Get_Table_Declarations: takes the declarations out of `body` into `tables` (replaced).
    static void tableDeclarations(QString& body, QString& tables);

private:
    QString lookUp(const QString& name, QString& tables);

    LegacyContext& m_ctx;
};

} // namespace qorx::xmlgen::legacy
