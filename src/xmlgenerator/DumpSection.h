#pragma once

#include "GeneratorContext.h"

#include <QString>

#include <vector>

namespace qorx::xmlgen {

struct GeneratorContext;
struct CDumpInfo;
struct CFieldInfo;
struct ObjectKey;
struct DumpRuleFinder;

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
    // The same appended to `out`.
    void appendFieldWithRule(const CFieldInfo& f, const CDumpInfo& r, const QString& code,
                             const QString& targetAppl, const QString& sourceAppl, QString& out);
    // The element of a field without a rule in a dump.
    static QString fieldWithoutRule(const CFieldInfo& f);
    static void appendFieldWithoutRule(const CFieldInfo& f, QString& out);
    // The same with the element name made in `nameBuffer`, kept from field to field.
    static void appendFieldWithoutRule(const CFieldInfo& f, QString& out, QString& nameBuffer);
    // "rate(12)" gives RATE-12.
    static QString elementName(const QString& fieldName);
    // Whether what the last build wrote is surely well-formed as it stands: every name, value and
    // text it put into its tags keeps them so. False leaves it to a check of the whole text.
    bool surelyWellFormed() const { return m_surelyWellFormed; }

private:
    // Each appends the field's element to `out`, `name` being its element name and `nameSure`
    // whether that surely keeps the tags well-formed.
    // `look` is what one look through the rule's text told of it.
    void appendRuleElement(const CFieldInfo& f, const CDumpInfo& r, quint8 look, const QString& name, bool nameSure,
                           const QString& code, const QString& targetAppl, const QString& sourceAppl, QString& out);
    void textExpression(const CFieldInfo& f, const CDumpInfo& r, quint8 look, const QString& name, bool nameSure,
                        const QString& targetAppl, const QString& sourceAppl, QString& out);
    void otherExpression(const CFieldInfo& f, const CDumpInfo& r, quint8 look, const QString& name, bool nameSure,
                         const QString& targetAppl, const QString& sourceAppl, QString& out);
    static void appendNoRuleElement(const CFieldInfo& f, const QString& name, QString& out);
    // The same for the field at the place of `name`, from the element kept there when it fits.
    void appendKeptNoRuleElement(const CFieldInfo& f, GeneratorContext::DumpElementName& name, QString& out);
    // The element names of the document's fields, each made again where its place held another.
    void refreshElementNames();
    // The elements of dump `n` (its number's text `number`, its place among the document's dumps
    // `dumpPlace`): the ones kept for the place as a whole when every field still gives the element
    // kept for it there, else each field's, kept for the place when each of them is kept.
    void appendDumpElements(DumpRuleFinder& rules, qint64 n, const QString& number, size_t dumpPlace,
                            const QString& targetAppl, const QString& sourceAppl, QString& out);
    bool keptDumpFits(DumpRuleFinder& rules, const GeneratorContext::DumpBody& body, qint64 n,
                      const QString& number, size_t dumpPlace, const QString& targetAppl,
                      const QString& sourceAppl);
    // Each field's element; `pieces` (when given) told what each field gave. True when each
    // element written is the one kept at its place.
    bool appendEachElement(DumpRuleFinder& rules, qint64 n, const QString& number, size_t dumpPlace,
                           const QString& targetAppl, const QString& sourceAppl, std::vector<quint8>* pieces,
                           QString& out);
    // appendRuleElement for the field at the place of `name` in the dump at `dumpPlace`, from the
    // element kept there when it was made from the same rule, row, applications and code. True
    // when the element written is the one kept there.
    bool appendKeptRuleElement(const CFieldInfo& f, const CDumpInfo& r, quint8 look,
                               GeneratorContext::DumpElementName& name, size_t dumpPlace, const QString& code,
                               const QString& targetAppl, const QString& sourceAppl, QString& out);

    GeneratorContext& m_ctx;
    // The element name of the field being written, kept from field to field.
    QString m_name;
    bool m_surelyWellFormed = true;
    // Whether the element being made may be kept: false once it read an enum constant or went
    // through the rewrite of declared variables, answers its key does not hold.
    bool m_keepable = true;
};

} // namespace qorx::xmlgen
