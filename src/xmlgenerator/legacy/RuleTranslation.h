#pragma once

#include <QString>
#include <QStringList>

namespace qorx::xmlgen::legacy {

struct LegacyContext;

// The 15 operator characters of legacy rule text ("," among them, "&" not).
bool isLegacyOperatorChar(QChar c);

// Normalise_Rule_Text: blanks around every run of operator characters, "|" and TAB between
// blanks, line ends made uniform with blanks around them, the entities decoded and the result
// escaped again, all outside literals: a literal comes through as written. Read on the tokens of
// the rule-text lexer; linear in the length of the text.
QString normaliseLegacyText(const QString& text);
// The same spacing for a select statement, whose SQL literals between apostrophes are literals
// too, not yet escaped: the statement goes on to its translation, which escapes it.
QString normaliseSelectText(const QString& statement);

// Translation of rule and select text into the names of the generated script and the SQL of its
// data access (Translate_Rule_Text, Translate_Select_Text). The results are XML-escaped. Field
// lists come from the legacy dictionary of the source application, read once per table name.
class RuleTranslation
{
public:
    explicit RuleTranslation(LegacyContext& ctx) : m_ctx(ctx) {}

    // True with the translation in `out`; False after the error was recorded and logged.
    bool translateRuleText(const QString& text, const QString& sourceAppl, QString& out);
    bool translateSelectText(const QString& statement, const QString& sourceAppl, QString& out);

    // The field lists of "*" and "x.*" (queries A to D of the format): for a table the column
    // reference and its alias, for a flat file the text driver's column name.
    QStringList tableFields(const QString& sourceAppl, const QString& table);
    QStringList fileFields(const QString& sourceAppl, const QString& file, const QString& name);
    QStringList tableFieldsAnyCase(const QString& sourceAppl, const QString& table);
    QStringList fileFieldsOfName(const QString& sourceAppl, const QString& name);

private:
    QString rule(const QString& text, const QString& sourceAppl);
    QString select(const QString& statement, const QString& sourceAppl);

    LegacyContext& m_ctx;
};

} // namespace qorx::xmlgen::legacy
