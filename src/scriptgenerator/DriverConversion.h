#pragma once

#include "ScriptGenTypes.h"

namespace qorx::scriptgen {

// Wraps values of byte and enumeration fields in the conversions that the L1 database drivers
// of DB2 and SQL Server need; collects the variables that hold converted constants.
class DriverConversion
{
public:
    explicit DriverConversion(GeneratorState& state) : m_state(state) {}

    // The expression to write for `value` into `field` of target table `table`.
    void ApplyConversion(const QString& table, const QString& field, const QString& value, QString& result,
                         bool& ok);

private:
    QString convert(const QString& value, const QString& kind, QSet<QString>& declared, QString& declarations,
                    QString& conversions);

    GeneratorState& m_state;
};

} // namespace qorx::scriptgen
