/*
 * Turns the split definitions into the list file for the compile program. writeFile takes the
 * source application from the profile, then has splitFields expand each definition's field list
 * through the dictionary. The profile does not filter the definitions; it only supplies that
 * application.
 */
#include "SplitInfo.h"

#include "FileSystem.h"
#include "GeneratorContext.h"
#include "QorxError.h"
#include "ScriptLists.h"
#include "SplitCode.h"
#include "SqlXmlRepository.h"
#include "TextStream.h"
#include "Vb.h"

#include <QFile>
#include <QFileInfo>

namespace qorx::serverinfo {
namespace {

// An empty list takes the item without a comma, so leading empty items vanish, while a later one
// leaves its comma: "a" and "" give "a,".
QString appendListed(const QString& list, const QString& item)
{
    return list.isEmpty() ? item : list + QLatin1Char(',') + item;
}

} // namespace

SplitInfo::SplitInfo(std::shared_ptr<db::Connection> connection)
    : m_repo(std::make_unique<xmlgen::SqlXmlRepository>(std::move(connection))),
      m_ctx(std::make_unique<xmlgen::GeneratorContext>())
{
    // The context borrows the repository, so it is set before SplitCode is built. Members are
    // destroyed in reverse order of declaration, which keeps the repository alive longest.
    m_ctx->repository = m_repo.get();
    m_code = std::make_unique<xmlgen::SplitCode>(*m_ctx);
}

SplitInfo::~SplitInfo() = default;

qint16 SplitInfo::indexNumber(const QString& entry)
{
    const qsizetype at = entry.toUpper().indexOf(QStringLiteral("INDEX"));
    if (at < 0)
        return 0;
    // Skips the five letters of the word: "INDEX12" leaves "12" and gives 12.
    const QString rest = entry.mid(at + 5);
    if (!vb::IsNumeric(rest))
        return 0;
    return vb::CInt(vb::Val(rest));
}

QString SplitInfo::splitFields(const QString& appl, const QString& targetTable, const QString& sourceTable)
{
    const std::optional<xmlgen::Record> row = m_repo->splitDefinition(targetTable, sourceTable);
    if (!row)
        return {};
    QString first;
    for (const QString& entry : xmlgen::text(*row, "flst").split(QLatin1Char(',')))
        first = appendListed(first, xmlgen::SplitCode::isIndexReference(entry)
                                        ? m_code->indexKeyFields(appl, sourceTable, indexNumber(entry))
                                        : entry);
    // A second pass is needed because index keys can be combined fields themselves. If INDEX1
    // stands for orno,cmba and cmba for a,b, then INDEX1,qty becomes orno,cmba,qty and then
    // orno,a,b,qty.
    QString second;
    for (const QString& entry : first.split(QLatin1Char(',')))
        second = appendListed(second, m_code->isCombinedField(appl, sourceTable, entry)
                                          ? m_code->combinedChildFields(appl, sourceTable, entry)
                                          : entry);
    return second;
}

void SplitInfo::writeFile(qint64 mprf, const QString& path)
{
    QString appl;
    if (const std::optional<xmlgen::Record> profile = m_repo->profile(mprf))
        appl = xmlgen::text(*profile, "sapp");
    std::unique_ptr<TextStream> out = TextStream::memory();
    for (const xmlgen::Record& r : m_repo->splitDefinitions()) {
        const QString target = xmlgen::text(r, "ttbl");
        const QString source = xmlgen::text(r, "stbl");
        out->writeLine(target + QLatin1Char(',') + source + QStringLiteral(",2,") + splitFields(appl, target, source));
    }
    // Whole once every line is known: a failed read leaves the earlier file as it was.
    replaceListFile(path, *out);
}

} // namespace qorx::serverinfo
