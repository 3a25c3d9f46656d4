#pragma once

#include <QString>

namespace qorx::xmlgen {
struct CDumpInfo;
struct CFieldInfo;
struct ObjectKey;
} // namespace qorx::xmlgen

namespace qorx::xmlgen::legacy {

struct LegacyContext;

// The DUMP-n elements of a target table, the FUNCTION element of an object and the connection
// elements of a legacy source table.
class LegacyDumpSection
{
public:
    explicit LegacyDumpSection(LegacyContext& ctx) : m_ctx(ctx) {}

    // Construct_Dump_Tag: every field record of the table in every dump, its rule rewritten into
    // script text or its empty value. `key` is where the object was found; `out` is replaced.
    bool dumps(const ObjectKey& key, const QString& targetAppl, const QString& sourceAppl, QString& out);
    // Construct_Function_Tag: the object's functions after the included ones; nothing when there
    // are none and no split. `out` is replaced.
    bool functions(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl, QString& out);
    // Construct_Connection_Tags: DSN, LOGN and PSWD of a legacy table (name compared without
    // regard to case); False when the legacy dictionary has no such table or the read failed.
    bool connectionTags(const QString& appl, const QString& pac, const QString& mod, const QString& name,
                        QString& out);

    // The element of a field with a rule of the dump, and of one without.
    static QString ruleElement(const CFieldInfo& field, const CDumpInfo& rule, const QString& pac,
                               const QString& mod, const QString& tbl);
    static QString emptyElement(const CFieldInfo& field);

private:
    LegacyContext& m_ctx;
};

} // namespace qorx::xmlgen::legacy
