#pragma once

#include <QString>

namespace qorx::xmlgen {

struct GeneratorContext;

// The code, declarations and range conditions that split a conversion over several run-time
// processes, from the split definitions of a target table.
class SplitCode
{
public:
    explicit SplitCode(GeneratorContext& ctx) : m_ctx(ctx) {}

    // AddSplitQueries_to_Precondition: True with the new pre-condition text in `result` (left
    // unchanged on failure). Replaces the split declarations text and adds split conditions.
    bool addSplitQueries(const QString& sourceAppl, const QString& precondition, const QString& targetCode,
                         QString& result);

    // get_split_fields: the expanded field list, empty without a definition; `storedList`
    // receives flst as stored.
    QString splitFields(const QString& sourceAppl, const QString& targetCode, const QString& sourceCode,
                        QString& storedList);

    struct RangeCode
    {
        QString declarations, block, condition;
    };
    // Build_Split_Range_Code for one source table.
    RangeCode buildRangeCode(const QString& appl, const QString& targetCode, const QString& sourceCode,
                             const QString& expandedList, const QString& storedList);

    static bool isIndexReference(const QString& text);
    static qint16 indexNumber(const QString& text);

    // The dictionary routines the split information of the server integration shares:
    // get_index_key_fields, get_combined_child_fields, is_combined_field.
    QString indexKeyFields(const QString& appl, const QString& tableCode, qint16 index);
    QString combinedChildFields(const QString& appl, const QString& tableCode, const QString& field);
    bool isCombinedField(const QString& appl, const QString& tableCode, const QString& field);

private:
    GeneratorContext& m_ctx;
};

} // namespace qorx::xmlgen
