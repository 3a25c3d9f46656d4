/*
 * Brings a host's export settings into the form a run needs and passes them on to the classes that
 * do the work. GenerateXMLFile hands the settings and the shared context to a GenerationRun, while
 * the text operations build a short-lived ValueRewriter or SplitCode over the same context. Apart
 * from the row size, these go through withRepository, which turns an escaping error into the
 * context's error text. The variants for calls by name wrap the typed ones and return just the
 * text.
 */
#include "ClsXMLGenerator.h"

#include "ComponentRegistry.h"
#include "RowSize.h"
#include "SplitCode.h"
#include "SqlXmlRepository.h"
#include "TextStream.h"
#include "ValueRewriter.h"
#include "Vb.h"

namespace qorx::xmlgen {

QORX_REGISTER_COMPONENT("Qorx20XMLGenerator.ClsXMLGenerator", ClsXMLGenerator);

namespace {

// Cuts as well as pads: with width 3, "abcd" becomes "abc", and "a" becomes "a" with two blanks
// after it.
QString fixedWidth(const QString& s, int width)
{
    return s.left(width).leftJustified(width, QLatin1Char(' '));
}

// "7" becomes "0007" and then "007". A longer value keeps its last three characters, "1234" giving
// "234", and an empty one gives "000", not the blanks the constructor starts with.
QString tableNumber(const QString& value)
{
    return vb::Right(QStringLiteral("000") + value.toLower(), 3);
}

QString runErrorText(const QorxError& e)
{
    return QString::number(e.number()) + QLatin1Char('-') + e.description();
}

} // namespace

ClsXMLGenerator::ClsXMLGenerator(QObject* parent) : QObject(parent)
{
    // Has to come before any other call: setLogStream and runWithRepository go through the linked
    // pointer, which is null until here.
    linkContext(m_ctx);
    const QString blanks3(3, QLatin1Char(' ')), blanks2(2, QLatin1Char(' '));
    m_settings.range = TableRange{blanks2, blanks2, blanks3, blanks3, blanks3, blanks3};
}

ClsXMLGenerator::~ClsXMLGenerator()
{
    m_ctx.fieldDetails.clear();
}

void ClsXMLGenerator::setPackageFrom(const QString& value) { m_settings.range.fromPac = fixedWidth(value.toLower(), 2); }
void ClsXMLGenerator::setModuleFrom(const QString& value) { m_settings.range.fromMod = fixedWidth(value.toLower(), 3); }
void ClsXMLGenerator::setTableFrom(const QString& value) { m_settings.range.fromTbl = tableNumber(value); }
void ClsXMLGenerator::setPackageTo(const QString& value) { m_settings.range.toPac = fixedWidth(value.toLower(), 2); }
void ClsXMLGenerator::setModuleTo(const QString& value) { m_settings.range.toMod = fixedWidth(value.toLower(), 3); }
void ClsXMLGenerator::setTableTo(const QString& value) { m_settings.range.toTbl = tableNumber(value); }

void ClsXMLGenerator::setGenerationOption(int value)
{
    // An unknown value is stored all the same: after ONLY_MAINTAINED, a 9 makes the option 9 while
    // the list stays 'M'.
    m_settings.generationOption = value;
    switch (value) {
    case ONLY_DEFAULT_GENERATED: m_settings.statusList = QStringLiteral("'G'"); break;
    case ONLY_MAINTAINED: m_settings.statusList = QStringLiteral("'M'"); break;
    case ONLY_VERIFIED: m_settings.statusList = QStringLiteral("'V'"); break;
    case GENERATED_AND_VERIFIED: m_settings.statusList = QStringLiteral("'V','G'"); break;
    case GENERATED_VERIFIED_MAINTAINED:
    case All: m_settings.statusList = QStringLiteral("'V','G','M','E','X','D'"); break;
    default: break; // the list stays as it was
    }
}

// Works on the path the context holds now, so XMLPath has to be set first. The trimmed path is
// written back even for false, and a failure shows in the error text alone.
void ClsXMLGenerator::setClearXmlDirectory(bool value)
{
    try {
        recreateXmlFolder(m_ctx.xmlPath, value);
    } catch (const QorxError& e) {
        m_ctx.errorDescription = runErrorText(e);
    }
}

bool ClsXMLGenerator::withRepository(const std::function<bool()>& operation)
{
    return runWithRepository(operation, runErrorText);
}

bool ClsXMLGenerator::GenerateXMLFile()
{
    // The run stands outside the lambda so that its counters can be read afterwards, whether it
    // succeeded or not.
    GenerationRun run(m_ctx, m_settings);
    const bool ok = withRepository([&] { return run.run(); });
    m_counts = run.counts();
    m_noOfXMLGenerated = static_cast<qint32>(m_counts.objects);
    return ok;
}

bool ClsXMLGenerator::replaceEmptyDefaultTarget(const QString& sourceAppl, const QString& targetAppl,
                                                const QString& text, QString& result)
{
    // Emptied before the repository is opened, so that a failure there does not leave the caller's
    // earlier text looking like a result.
    result.clear();
    return withRepository([&] { return ValueRewriter(m_ctx).replaceEmptyDefaultTarget(sourceAppl, targetAppl, text, result); });
}

// The result is not emptied here: when the operation is never reached, it keeps what the caller
// passed in.
bool ClsXMLGenerator::addSplitQueriesToPrecondition(const QString& sourceAppl, const QString& text,
                                                    const QString& targetTable, QString& result)
{
    return withRepository([&] { return SplitCode(m_ctx).addSplitQueries(sourceAppl, text, targetTable, result); });
}

QString ClsXMLGenerator::getSplitFields(const QString& sourceAppl, const QString& targetTable,
                                        const QString& sourceTable, QString& storedList)
{
    QString fields;
    // The lambda reports success once splitFields returns; if it throws, the fields stay empty and
    // the error text says why.
    withRepository([&] {
        fields = SplitCode(m_ctx).splitFields(sourceAppl, targetTable, sourceTable, storedList);
        return true;
    });
    return fields;
}

qint32 ClsXMLGenerator::rowSizeofTable(const QString& appl, const QString& table)
{
    // The temporary shared pointer keeps the repository alive until the end of this statement. No
    // withRepository stands around it, so errors reach the caller.
    return rowSizeOfTable(*repositoryForReads(), appl, table);
}

QString ClsXMLGenerator::Replace_Empty_Default_Target(const QString& StrSrcAppl, const QString& StrTrgAppl,
                                                      const QString& StrString)
{
    QString result;
    replaceEmptyDefaultTarget(StrSrcAppl, StrTrgAppl, StrString, result);
    return result;
}

QString ClsXMLGenerator::AddSplitQueries_to_Precondition(const QString& StrSrcAppl, const QString& InString,
                                                         const QString& strTgtTable)
{
    QString result;
    addSplitQueriesToPrecondition(StrSrcAppl, InString, strTgtTable, result);
    return result;
}

QString ClsXMLGenerator::get_split_fields(const QString& StrSrcAppl, const QString& strTgtTable,
                                          const QString& StrSrcTable)
{
    QString stored;
    return getSplitFields(StrSrcAppl, strTgtTable, StrSrcTable, stored);
}

int ClsXMLGenerator::RowSizeofTable(const QString& i_StrAppl, const QString& i_StrTable)
{
    try {
        return rowSizeofTable(i_StrAppl, i_StrTable);
    } catch (...) {
        // The host's call fails with the error; by name that is the error text and 0.
        m_ctx.errorDescription = runErrorText(asQorxError(std::current_exception()));
        return 0;
    }
}

} // namespace qorx::xmlgen
