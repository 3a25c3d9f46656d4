#pragma once

#include "ScriptGenTypes.h"

namespace qorx::scriptgen {

// The INFO step of a run: the record counters of every target table (counting variant) and
// one index record per index, with the composed-key variables of its fields.
class InfoStep
{
public:
    explicit InfoStep(GeneratorState& state) : m_state(state) {}

    // Fills the index records; false after a logged error.
    bool ProcessInfoNode(const QString& targetTables);
    // Adds the key variables of the fields in `parts` ("|"-separated) to record k.
    void BuildComposedKey(const pugi::xml_node& tableNode, const QString& parts, qint32 k, bool& ok);

private:
    void addKeyParts(const pugi::xml_node& tableNode, const QString& parts, qint32 k, QStringList& chain);
    void reportError(const QString& description);

    GeneratorState& m_state;
};

} // namespace qorx::scriptgen
