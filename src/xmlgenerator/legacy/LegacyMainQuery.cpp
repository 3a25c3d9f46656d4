/*
 * Turns the stored query parts of one mapping object into XML text, one element per source table
 * with a child per part. build walks the rows once and compares each with the package, module and
 * name it holds, so the rows of one source table must arrive next to each other to share an
 * element. Parts of the modules TBL and FIL are translated first, the others are only escaped. The
 * split conditions that LegacySplit files in the context are read here, so they must be in place
 * before build runs.
 */
#include "LegacyMainQuery.h"

#include "LegacyContext.h"
#include "LegacyValueRewriter.h"
#include "MainQuerySection.h"
#include "RuleTranslation.h"
#include "Vb.h"
#include "XmlRepository.h"

namespace qorx::xmlgen::legacy {

namespace {
QString elementName(const QString& name)
{
    return name.toUpper().replace(QLatin1Char('.'), QLatin1Char('_'));
}
} // namespace

bool LegacyMainQuery::build(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                            QString& out)
{
    out.clear();
    return guarded(m_ctx, Handler::Standard, [&] {
        const std::vector<Record> rows = m_ctx.legacyQueryParts(key);
        if (rows.empty())
            return true;
        // Blank values at the compared widths mean that no element is open yet, so the first row
        // opens one without closing another.
        QString pac = QStringLiteral("  "), mod = QStringLiteral("   "), name;
        QString text;
        LegacyValueRewriter rewriter(m_ctx);
        RuleTranslation translation(m_ctx);
        for (const Record& row : rows) {
            // Package and module are held at their widths and rows compared at the same widths.
            const QString rowPac = fixedWidth(xmlgen::text(row, "scpac"), 2);
            const QString rowMod = fixedWidth(xmlgen::text(row, "scmod"), 3);
            const QString rowName = xmlgen::text(row, "sflno");
            const bool first = vb::Trim(mod).isEmpty() || vb::Trim(pac).isEmpty() || vb::Trim(name).isEmpty();
            if (first || rowPac != pac || rowMod != mod || rowName != name) {
                if (!first)
                    text += QStringLiteral("</") + elementName(name) + QLatin1Char('>');
                pac = rowPac;
                mod = rowMod;
                name = rowName;
                text += QLatin1Char('<') + elementName(name) + QLatin1Char('>');
            }
            // A NULL part reads as an empty one.
            const QString icod = xmlgen::text(row, "icod");
            const QString letter = icod.toUpper();
            const QString part = xmlgen::text(row, "qury");
            const QString module = mod.toUpper();
            text += QLatin1Char('<') + letter + QLatin1Char('>');
            if (module == QLatin1String("TBL") || module == QLatin1String("FIL")) {
                QString translated;
                if (icod != QLatin1String("S")) {
                    QString replaced;
                    // Empty and default values are replaced first because the translation takes
                    // the replaced text; a failure of either step ends the build.
                    if (!rewriter.replaceEmptyDefaultTarget(sourceAppl, targetAppl, part, replaced) ||
                        !translation.translateRuleText(replaced, sourceAppl, translated))
                        throw QorxError::runtime(125, QStringLiteral("Construct_MainQuery_Tag"));
                } else {
                    // Conditions are filed under the upper-case table name, so orders is looked up
                    // as ORDERS.
                    const QString condition = m_ctx.splitConditions.value(name.toUpper());
                    const QString statement =
                        condition.isEmpty()
                            ? part
                            : MainQuerySection::mergeCondition(normaliseSelectText(part), condition);
                    if (!translation.translateSelectText(statement, sourceAppl, translated))
                        throw QorxError::runtime(125, QStringLiteral("Construct_MainQuery_Tag"));
                }
                // Escaping comes last, so that the translation works on plain comparison
                // operators.
                text += escapeXml(translated);
            } else {
                text += escapeXml(part);
            }
            text += QStringLiteral("</") + letter + QLatin1Char('>');
        }
        text += QStringLiteral("</") + elementName(name) + QLatin1Char('>');
        // Assigned only when all rows are done; a failure on the way leaves the text cleared
        // above.
        out = text;
        return true;
    });
}

} // namespace qorx::xmlgen::legacy
