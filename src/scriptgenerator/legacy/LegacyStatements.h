#pragma once

#include "LegacyState.h"
#include "LegacyText.h"

namespace qorx::scriptgen::legacy {

// The statements of the rule language that the script language lacks, "migrate", "dump" and
// select blocks, turned into record loops; and the pre-condition code that drives them.
class LegacyStatements
{
public:
    explicit LegacyStatements(LegacyState& state) : m_state(state) {}

    // The body of the dump sub: the start and end log calls around the translated
    // PRE-CONDITIONS text (error 214 when it is blank), with an error block under DIRECTTARVO.
    bool ProcessPreconditionTag(const pugi::xml_node& preconditions, QString& code);
    // Translates `text` word by word; the result is appended to `out`.
    bool Process_Migrate_Dump_keywords(const QString& text, const QString& kind, QString& out);
    // The loop over the rows of one source table's main query (error 215 when the document
    // lacks its element); `out` is set.
    bool ProcessMigrateTag(const QString& table, const QString& kind, QString& out);
    // Translates the text around one select statement; appended to `out`, `loop` receives the
    // statement's loop name.
    bool ProcessSelectStatement(const QString& text, const QString& kind, QString nullCheck, QString& out,
                                QString& loop);

private:
    bool selectBlock(const RuleWords& words, qsizetype& i, const QString& kind, const QString& indent,
                     QString& out);
    bool translateWords(const QString& text, const QString& kind, QString& nullCheck, const QString& indent,
                        QString& out);

    LegacyState& m_state;
};

} // namespace qorx::scriptgen::legacy
