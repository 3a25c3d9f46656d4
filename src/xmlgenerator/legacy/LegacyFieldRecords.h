#pragma once

#include <QString>

namespace qorx::xmlgen::legacy {

struct LegacyContext;

// The values a field record carries for the dump builder: the empty value (replaces empty() and
// stands for a field without a rule), the default value (replaces default()) and the length.
struct LegacyFieldValues
{
    QString emptyValue;
    QString defaultValue;
    qint32 length = 0;
};

// The values of a field by its type letter (compared in upper case) and initial value. A string
// field (S, M) needs a numeric length, capped at 5000; for other types an empty length counts as
// 0. Throws QorxError 13 for a length that is not a number.
LegacyFieldValues legacyFieldValues(const QString& type, const QString& lengthText,
                                    const QString& initialValue);

// legacyFieldValues with its last result kept: the fields of one domain (its type and length) mostly
// share their initial value too. Only a result is kept, never an error.
class LegacyFieldValuesMemo
{
public:
    const LegacyFieldValues& values(const QString& type, const QString& lengthText,
                                    const QString& initialValue);

private:
    bool m_known = false;
    QString m_type, m_length, m_initial;
    LegacyFieldValues m_values;
};

// Store_Field_Details_in_Dictionary: one record per field, or one per element name(1) ...
// name(depth) of an array field, in the context's field records under table code + record name.
// A failure is recorded and logged with the record it concerns; records added before it stay and
// the caller goes on.
void storeLegacyFieldDetails(LegacyContext& ctx, qint32 depth, const QString& fieldName,
                             const QString& domain, const QString& initialValue, const QString& type,
                             const QString& lengthText, const QString& align, const QString& fieldCase,
                             const QString& tableCode, LegacyFieldValuesMemo* memo = nullptr);

} // namespace qorx::xmlgen::legacy
