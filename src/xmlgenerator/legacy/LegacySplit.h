#pragma once

#include <QString>

namespace qorx::xmlgen::legacy {

struct LegacyContext;

// GetFromToRange: the script subs GetFromToRange and RaiseError that the split code of every
// document calls (a CR LF first, no line end at the end).
QString fromToRangeSubs();

// Splitting a legacy conversion over several runs: the split-information file, the range code in
// front of each "migrate" statement of a split source table and the split conditions that the
// main queries take over.
class LegacySplit
{
public:
    explicit LegacySplit(LegacyContext& ctx) : m_ctx(ctx) {}

    // ConstructSplitInfoFile: writes every target table's split definitions with the connection of
    // each source table of the profile's source application; the file is readable by its owner
    // only (it carries passwords). A failure is recorded and logged; an earlier file stays.
    bool writeSplitInfo(qint64 mprf, const QString& fileName);
    // The text of the file (throws QorxError).
    QString splitInfoText(qint64 mprf);

    // GetConnStr: the connection element of a legacy table, empty when it is not described.
    QString connectionText(const QString& appl, const QString& table);
    // get_split_fields: the split field list of a target and source table, empty without one.
    QString splitFields(const QString& appl, const QString& targetTable, const QString& sourceTable);

    // AddSplitQueries_to_Precondition: True with the text in `result` (unchanged when there is
    // nothing to split); the split conditions go into the context's per-object dictionary.
    bool addSplitQueries(const QString& sourceAppl, const QString& text, const QString& targetTable,
                         QString& result);

    struct RangeCode
    {
        QString block, condition;
    };
    // Build_Split_Range_Code of one source table.
    RangeCode rangeCode(const QString& sourceAppl, const QString& table, const QString& fieldList);

private:
    LegacyContext& m_ctx;
};

} // namespace qorx::xmlgen::legacy
