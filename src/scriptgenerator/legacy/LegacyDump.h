#pragma once

#include "LegacyState.h"

#include <utility>
#include <vector>

namespace qorx::scriptgen::legacy {

// The code of one "dump" statement: the record text built field by field from DUMP-n, and its
// hand-over by the driver (the table's record object, or a data-file line with or without the
// composed index keys), followed by the cancel check.
class LegacyDump
{
public:
    explicit LegacyDump(LegacyState& state) : m_state(state) {}

    // `out` is set; error 216 when the document has no DUMP-n, 217 for an unknown conversion
    // code of a get_code rule.
    bool ProcessDump(qint32 number, const QString& kind, QString& out);

private:
    // The key fields of one table: each field's name in upper case and the name that holds its
    // key part, sorted by field name.
    using KeyFields = std::vector<std::pair<QString, QString>>;
    KeyFields keyFieldsOf(const QString& tableUpper) const;
    QString hashCode(const QString& table, const FieldIndex& fields, const KeyFields& keyFields,
                     const QString& field, const QString& value, const QString& indent);
    QString keyList(const QString& table, const QString& separator, const QString& indent) const;

    LegacyState& m_state;
};

} // namespace qorx::scriptgen::legacy
