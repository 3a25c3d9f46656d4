// The split definitions (zqmap300): the code that splits a conversion over run-time processes.

#include "SqlXmlRepositoryInternal.h"

namespace qorx::xmlgen {

const std::vector<Record>& SqlXmlRepository::splitRows(const QString& targetCode)
{
    // Rows kept from an earlier question about this target are served again, so the look-ups by
    // target code below share one statement while the rows are held.
    if (const std::vector<Record>* rows = m_splits.find(targetCode))
        return *rows;
    return m_splits.insert(targetCode, select(QStringLiteral("select * from zqmap300 where ttbl = ?") +
                                                  ordered({QStringLiteral("stbl")}),
                                              {targetCode}));
}

bool SqlXmlRepository::hasSplitDefinition(const QString& targetCode)
{
    return !splitRows(targetCode).empty();
}

std::optional<Record> SqlXmlRepository::splitDefinition(const QString& targetCode, const QString& sourceCode)
{
    // The source code must match stbl exactly, letter case and blanks included. The first match in
    // stbl order is copied out, so the answer does not depend on the kept rows.
    for (const Record& r : splitRows(targetCode))
        if (text(r, "stbl") == sourceCode)
            return r;
    return std::nullopt;
}

std::vector<Record> SqlXmlRepository::splitDefinitions()
{
    return select(QStringLiteral("select * from zqmap300") + ordered({QStringLiteral("ttbl"), QStringLiteral("stbl")}), {});
}

QStringList SqlXmlRepository::splitTargets()
{
    QStringList targets;
    // Grouping gives each target once: three sources under one ttbl make one entry.
    for (const Record& r : select(QStringLiteral("select ttbl from zqmap300 group by ttbl") +
                                      ordered({QStringLiteral("ttbl")}),
                                  {}))
        targets << text(r, "ttbl");
    return targets;
}

std::vector<Record> SqlXmlRepository::splitDefinitions(const QString& targetCode)
{
    // Returned as a copy, which the caller may change without touching the kept rows.
    return splitRows(targetCode);
}

} // namespace qorx::xmlgen
