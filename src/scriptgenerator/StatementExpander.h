#pragma once

#include "ScriptGenTypes.h"

namespace qorx::scriptgen {

// Turns the pre-condition, main-query and function texts into script code: unescaping,
// indentation, select-star replacement and the expansion of the migrate and dump keywords.
class StatementExpander
{
public:
    explicit StatementExpander(GeneratorState& state) : m_state(state) {}

    void ProcessPreconditionTag(const pugi::xml_node& node, QString& code, bool& ok);
    void ProcessFunctionTag(const pugi::xml_node& node, QString& code, bool& ok);
    void ProcessMainQuery(const QString& name, QString& code, bool& ok);
    void ExpandMigrateDumpKeywords(const QString& text, QString& result, bool& ok);

private:
    enum class Keyword { Migrate, Dump };
    // One pass over the text for one keyword; false when an expansion failed.
    bool expandPass(const QString& text, Keyword keyword, QString& result);
    QString replaceSelectStarIfWanted(const QString& text);

    GeneratorState& m_state;
};

} // namespace qorx::scriptgen
