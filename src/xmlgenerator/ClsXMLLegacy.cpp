/*
 * Runs the legacy export and its helper operations for a host, each over one shared context.
 * GenerateXMLFile gives context and settings to a LegacyRun, while the other data operations build
 * a LegacyValueRewriter or LegacySplit for a single call. These pass through withRepository, which
 * supplies the repository and turns an escaping error into the error text. Errors caught here are
 * worded by the Standard handler text, so a host reads one format from the folder and repository
 * operations.
 */
#include "ClsXMLLegacy.h"

#include "ComponentRegistry.h"
#include "LegacySplit.h"
#include "LegacyValueRewriter.h"
#include "SqlXmlRepository.h"
#include "TextStream.h"

namespace qorx::xmlgen {

QORX_REGISTER_COMPONENT("Qorx20XMLGenerator.ClsXMLLegacy", ClsXMLLegacy);

ClsXMLLegacy::ClsXMLLegacy(QObject* parent) : QObject(parent)
{
    // The link takes a GeneratorContext, so it shares the part of the legacy context that holds
    // the log and the error text. Until this call the pointer is null and no operation may run.
    linkContext(m_ctx);
}

ClsXMLLegacy::~ClsXMLLegacy() = default;

bool ClsXMLLegacy::setClearXmlDirectory(bool value)
{
    try {
        // Trims the context's path in place even when value is false; only true touches the
        // folder.
        recreateXmlFolder(m_ctx.xmlPath, value);
        return true;
    } catch (const QorxError& e) {
        m_ctx.errorDescription = legacy::handlerText(legacy::Handler::Standard, e);
        return false;
    }
}

bool ClsXMLLegacy::withRepository(const std::function<bool()>& operation)
{
    return runWithRepository(
        operation, [](const QorxError& e) { return legacy::handlerText(legacy::Handler::Standard, e); });
}

bool ClsXMLLegacy::GenerateXMLFile()
{
    // Declared outside the lambda because the counters and the split-information flag are read
    // after the repository operation ends, also when it failed.
    legacy::LegacyRun run(m_ctx, m_settings);
    const bool ok = withRepository([&] { return run.run(); });
    m_counts = run.counts();
    m_splitInfoWritten = run.splitInfoWritten();
    return ok;
}

bool ClsXMLLegacy::replaceEmptyDefaultTarget(const QString& sourceAppl, const QString& targetAppl,
                                             const QString& text, QString& result)
{
    // Cleared first, so that a failure to get a repository cannot pass the caller's old text off
    // as resolved.
    result.clear();
    return withRepository([&] {
        return legacy::LegacyValueRewriter(m_ctx).replaceEmptyDefaultTarget(sourceAppl, targetAppl, text,
                                                                            result);
    });
}

bool ClsXMLLegacy::addSplitQueriesToPrecondition(const QString& sourceAppl, const QString& text,
                                                 const QString& targetTable, QString& result)
{
    return withRepository(
        [&] { return legacy::LegacySplit(m_ctx).addSplitQueries(sourceAppl, text, targetTable, result); });
}

QString ClsXMLLegacy::Replace_Empty_Default_Target(const QString& StrSrcAppl, const QString& StrTrgAppl,
                                                   const QString& StrString)
{
    QString result;
    replaceEmptyDefaultTarget(StrSrcAppl, StrTrgAppl, StrString, result);
    return result;
}

// Takes the profile as an argument and does not look at the MigrationProfile property, so it can
// be called without a run.
bool ClsXMLLegacy::ConstructSplitInfoFile(int IntMprf, const QString& StrSplitInfoFileName)
{
    return withRepository(
        [&] { return legacy::LegacySplit(m_ctx).writeSplitInfo(IntMprf, StrSplitInfoFileName); });
}

QString ClsXMLLegacy::GetConnStr(const QString& i_StrAppl, const QString& i_StrTable)
{
    QString text;
    // The inner true only says that connectionText returned; when it throws, the text stays empty
    // and ErrorDescription is set.
    withRepository([&] {
        text = legacy::LegacySplit(m_ctx).connectionText(i_StrAppl, i_StrTable);
        return true;
    });
    return text;
}

QString ClsXMLLegacy::AddSplitQueries_to_Precondition(const QString& StrSrcAppl, const QString& InString,
                                                      const QString& strTgtTable)
{
    // Starts empty because addSplitQueriesToPrecondition does not clear its result, and an empty
    // text is how a host learns of a failure.
    QString result;
    addSplitQueriesToPrecondition(StrSrcAppl, InString, strTgtTable, result);
    return result;
}

QString ClsXMLLegacy::get_split_fields(const QString& StrSrcAppl, const QString& strTgtTable,
                                       const QString& StrSrcTable)
{
    QString fields;
    withRepository([&] {
        fields = legacy::LegacySplit(m_ctx).splitFields(StrSrcAppl, strTgtTable, StrSrcTable);
        return true;
    });
    return fields;
}

// Needs neither repository nor settings, so it works on a newly made component.
QString ClsXMLLegacy::GetFromToRange()
{
    return legacy::fromToRangeSubs();
}

} // namespace qorx::xmlgen
