#pragma once

#include <QString>

namespace qorx::xmlgen {

struct GeneratorContext;
struct ObjectKey;

// One element per source table with its select text and its blocks, the split condition merged
// into the select text when the split was prepared for the object.
class MainQuerySection
{
public:
    explicit MainQuerySection(GeneratorContext& ctx) : m_ctx(ctx) {}

    // Construct_MainQuery_Tag; the out text is appended to only on success.
    bool build(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl, QString& out);

    // Merges condition C into a normalised select text Q (which ends with a blank).
    static QString mergeCondition(const QString& normalised, const QString& condition);

private:
    GeneratorContext& m_ctx;
};

} // namespace qorx::xmlgen
