#pragma once

#include <QString>

namespace qorx::xmlgen {

struct GeneratorContext;
struct CDumpInfo;
struct CFieldInfo;
struct ObjectKey;

// The DUMP- elements of one target table: every field of the field-details dictionary that
// belongs to the table, per dump number, with its rule rewritten into target-ERP 3GL.
class DumpSection
{
public:
    explicit DumpSection(GeneratorContext& ctx) : m_ctx(ctx) {}

    // Construct_Dump_Tag. The out text is appended to only on success.
    bool build(const ObjectKey& key, const QString& targetAppl, const QString& sourceAppl, QString& out);

    // The element of a field with a rule (the start tag, the value and the end tag).
    QString fieldWithRule(const CFieldInfo& f, const CDumpInfo& r, const QString& code, const QString& targetAppl,
                          const QString& sourceAppl);
    // The element of a field without a rule in a dump.
    static QString fieldWithoutRule(const CFieldInfo& f);
    static void appendFieldWithoutRule(const CFieldInfo& f, QString& out);
    // "rate(12)" gives RATE-12.
    static QString elementName(const QString& fieldName);

private:
    QString textExpression(const CFieldInfo& f, const CDumpInfo& r, const QString& name, const QString& targetAppl,
                           const QString& sourceAppl);
    QString otherExpression(const CFieldInfo& f, const CDumpInfo& r, const QString& name, const QString& targetAppl,
                            const QString& sourceAppl);

    GeneratorContext& m_ctx;
};

} // namespace qorx::xmlgen
