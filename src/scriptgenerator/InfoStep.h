#pragma once

#include "QorxError.h"
#include "ScriptGenTypes.h"

namespace qorx::scriptgen {

// The INFO step of a run: the record counters of every target table (counting variant) and
// one index record per index, with the composed-key variables of its fields. Both script
// generators walk the keys the same way; they differ in what the walk tolerates and reports.
class InfoStep
{
public:
    enum class Variant {
        // Library scripts: an unknown key field adds nothing; the key variables are declared.
        TargetErp,
        // Legacy scripts: an unknown key field fails the run and nothing is declared (the script
        // language needs no declarations); index numbers are read as leading numbers; the
        // errors read "ERROR in ProcessInfoNode :" and "ERROR in ProcessIndexFields:".
        Legacy
    };

    explicit InfoStep(GeneratorState& state, Variant variant = Variant::TargetErp)
        : m_state(state), m_variant(variant)
    {
    }

    // Fills the index records; false after a logged error.
    bool ProcessInfoNode(const QString& targetTables);
    // Adds the key variables of the fields in `parts` ("|"-separated) to record k.
    void BuildComposedKey(const pugi::xml_node& tableNode, const QString& parts, qint32 k, bool& ok);

private:
    void addKeyParts(const pugi::xml_node& tableNode, const QString& parts, qint32 k, QStringList& chain);
    qint32 indexNumber(const QString& text, const QString& table) const;
    void reportError(const QString& procedure, const QorxError& e);

    GeneratorState& m_state;
    Variant m_variant;
};

} // namespace qorx::scriptgen
