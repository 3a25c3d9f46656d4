#pragma once

#include "ScriptGenTypes.h"

namespace qorx::scriptgen {

// The code that writes one record of a numbered dump into its target table's data file (and,
// when that write fails, into the error file), with hash keys, counting and the 2 GB split.
class DumpCodeGenerator
{
public:
    explicit DumpCodeGenerator(GeneratorState& state) : m_state(state) {}

    // On true `text` holds the generated code; on false it is left as it was.
    bool ProcessDump(qint32 number, QString& text);

private:
    QString dataFileVariable(const QString& target);
    void appendHashKeyCall(const QString& target, const QString& name, const QString& value, qint32 level,
                           QString& keyCalls);
    QString keyList(const QString& target, qint32 level) const;

    GeneratorState& m_state;
};

} // namespace qorx::scriptgen
