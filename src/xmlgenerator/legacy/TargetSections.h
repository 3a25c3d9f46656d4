#pragma once

#include <QString>

namespace qorx::xmlgen::legacy {

struct LegacyContext;

// The TFLD and IND elements of a target table inside INFO, from the target-ERP dictionary or, for
// a legacy target application, the legacy dictionary; every field is also recorded for the dump
// builder. The application is the 15-character target application.
class TargetSections
{
public:
    explicit TargetSections(LegacyContext& ctx) : m_ctx(ctx) {}

    // Construct_TFLD_Tag (Construct_Legacy_TFLD_Tag for a legacy target); `out` is replaced.
    bool tfld(const QString& appl, const QString& pac, const QString& mod, const QString& tbl, QString& out);
    // Construct_Index_Tag; `out` is replaced.
    bool ind(const QString& appl, const QString& pac, const QString& mod, const QString& tbl, QString& out);

private:
    bool legacyTfld(const QString& appl, const QString& pac, const QString& mod, const QString& tbl,
                    QString& out);

    LegacyContext& m_ctx;
};

} // namespace qorx::xmlgen::legacy
