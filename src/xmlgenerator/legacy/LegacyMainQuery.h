#pragma once

#include <QString>

namespace qorx::xmlgen {
struct ObjectKey;
}

namespace qorx::xmlgen::legacy {

struct LegacyContext;

// Construct_MainQuery_Tag: one element per source table of the object with one child per stored
// query part (X, S, O, F, E, D), translated for legacy tables and files; a split condition filed
// for the source table is merged into its select statement.
class LegacyMainQuery
{
public:
    explicit LegacyMainQuery(LegacyContext& ctx) : m_ctx(ctx) {}

    // `out` is replaced; True also when the object has no query parts.
    bool build(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl, QString& out);

private:
    LegacyContext& m_ctx;
};

} // namespace qorx::xmlgen::legacy
