// The dictionary's rows: a run's target tables (zqddi140), a table's fields, child fields and
// indexes (zqddi150, zqddi160, zqddi200), domains and enumeration constants (zqddi220, zqddi230).

#include "SqlXmlRepositoryInternal.h"

namespace qorx::xmlgen {

using detail::code;
using detail::tableKey;
using detail::tableParams;

// Gives the codes of the list that exist in zqddi140 for the application. The exists test only
// asks whether a code is in the list, so a code listed twice still gives one table, and one that
// matches no row is dropped silently.
TableCodeList SqlXmlRepository::targetTables(const QString& appl, const QStringList& codes)
{
    // The statement cuts each code at fixed places, 1-2, 3-5 and 6-8, so another length would be
    // cut in the wrong places. "A 12 XYZ" is compared as cpac "A", cmod "12" and flno "XYZ".
    QStringList wanted;
    for (const QString& c : codes)
        if (c.size() == 8) // the concatenated code of a dictionary table has 8 characters
            wanted << c;
    if (wanted.isEmpty())
        return {};
    // The list travels as one bound JSON array, whatever its length; the code is compared part by
    // part, each part without its trailing blanks, and each table comes once.
    return selectCodes(QStringLiteral("select cpac, cmod, flno from zqddi140 t where appl = ? and exists (select 1 from ") +
                      db::Dialect::jsonTexts(connection().engine(), QStringLiteral("j")) +
                      QStringLiteral(" where t.cpac = rtrim(substr(j.value, 1, 2)) and t.cmod = rtrim(substr(j.value, 3, 3)) "
                                     "and t.flno = rtrim(substr(j.value, 6, 3)))") +
                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                  {appl, db::Dialect::jsonArray(wanted)});
}

// Both ends of each range are included, and each part is compared on its own, not the joined code.
// With cpac AA to AA, cmod 100 to 200 and flno 050 to 060, table AA150070 is left out, though its
// joined code sorts between AA100050 and AA200060.
TableCodeList SqlXmlRepository::targetTables(const QString& appl, const TableRange& r)
{
    return selectCodes(QStringLiteral("select cpac, cmod, flno from zqddi140 where appl = ? and cpac between ? and ? "
                                 "and cmod between ? and ? and flno between ? and ?") +
                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                  {appl, code(r.fromPac), code(r.toPac), code(r.fromMod), code(r.toMod), code(r.fromTbl),
                   code(r.toTbl)});
}

const std::vector<Record>& SqlXmlRepository::fields(const QString& appl, const QString& tableCode)
{
    // Repeated calls for one table are answered by comparing the arguments as given, without
    // building the key.
    if (m_lastFields && tableCode == m_lastFieldsCode && appl == m_lastFieldsAppl)
        return *m_lastFields;
    // The pointer is cleared before the lookup: if the select throws, the code and application
    // already name the new table, and a pointer left on the old rows would answer the next call
    // with them.
    m_lastFieldsAppl = appl;
    m_lastFieldsCode = tableCode;
    m_lastFields = nullptr;
    const QString key = tableKey(appl, tableCode);
    if (const std::vector<Record>* rows = m_fields.find(key))
        return *(m_lastFields = rows);
    return *(m_lastFields = &m_fields.insert(key, select(QStringLiteral("select cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, iniv "
                                                      "from zqddi150 where appl = ? and cpac = ? and "
                                                      "cmod = ? and flno = ? order by fdno"),
                                       tableParams(appl, tableCode))));
}

// The first call for a table reads the children of all its fields in one statement and groups them
// by fdnm; later calls only look up the group. Rows are appended as read, so each group stays in
// sern order.
std::vector<Record> SqlXmlRepository::childFields(const QString& appl, const QString& tableCode, const QString& field)
{
    const QString key = tableKey(appl, tableCode);
    const QHash<QString, std::vector<Record>>* byField = m_children.find(key);
    if (!byField) {
        QHash<QString, std::vector<Record>> rows;
        for (Record& r : select(QStringLiteral("select fdnm, chld from zqddi160 where appl = ? and cpac = ? and cmod = ? and "
                                               "flno = ? order by sern"),
                                tableParams(appl, tableCode)))
            rows[text(r, "fdnm")].push_back(std::move(r));
        // A table without child fields is kept as an empty hash, so it is not read again.
        byField = &m_children.insert(key, std::move(rows));
    }
    // The caller gets its own copy of the rows, empty for a field without children.
    return byField->value(field);
}

// An empty result is kept like any other, so a table without indexes is read once.
const std::vector<Record>& SqlXmlRepository::indexes(const QString& appl, const QString& tableCode)
{
    const QString key = tableKey(appl, tableCode);
    if (const std::vector<Record>* rows = m_indexes.find(key))
        return *rows;
    return m_indexes.insert(key, select(QStringLiteral("select * from zqddi200 where appl = ? and cpac = ? and "
                                                       "cmod = ? and flno = ? order by indn"),
                                        tableParams(appl, tableCode)));
}

// The first call for an application reads all its domains; every later one is a lookup in memory.
// The code asked for must be cpac and cdom joined without a separator, as the map's keys are.
std::optional<Record> SqlXmlRepository::domain(const QString& appl, const QString& domainCode)
{
    auto it = m_domains.find(appl);
    if (it == m_domains.end()) {
        DomainRows byCode;
        for (Record& r : select(QStringLiteral("select * from zqddi220 where appl = ?"), {code(appl)})) {
            // The first row wins, as a query reading only its first row.
            byCode.try_emplace(text(r, "cpac") + text(r, "cdom"), std::move(r));
        }
        it = m_domains.emplace(appl, std::move(byCode)).first;
    }
    const auto found = it->second.find(domainCode);
    if (found == it->second.end())
        return std::nullopt;
    return found->second;
}

std::optional<QVariant> SqlXmlRepository::enumConstant(const QString& appl, const QString& key)
{
    // The key is package (2) + domain name, ".", constant name.
    const qsizetype dot = key.indexOf(QLatin1Char('.'), 2);
    // The search for the dot starts after the package's two characters, so a dot among them does
    // not end the domain name. "ABcolor.red.dark" splits at index 7 into package "AB", domain
    // "color" and constant "red.dark".
    if (dot < 0)
        return std::nullopt;
    const QString domainCode = key.left(dot);
    // The separator keeps application and domain apart: without it "A" with "BCx" and "AB" with
    // "Cx" would share an entry.
    const QString cacheKey = appl + QChar(0x1f) + domainCode;
    auto it = m_constants.find(cacheKey);
    if (it == m_constants.end()) {
        QHash<QString, QVariant> byName;
        // All constants of the domain are read at once; where a name comes twice, the first row
        // read counts.
        for (const Record& r : select(QStringLiteral("select ctnm, cnst from zqddi230 where appl = ? and cpac = ? and "
                                                     "cdom = ?"),
                                      {code(appl), domainCode.left(2), domainCode.mid(2)}))
            if (!byName.contains(text(r, "ctnm")))
                byName.insert(text(r, "ctnm"), r.value(QStringLiteral("cnst")));
        it = m_constants.insert(cacheKey, byName);
    }
    const auto found = it->constFind(key.mid(dot + 1));
    // No value means that the domain has no such constant; one stored as NULL is still found.
    if (found == it->constEnd())
        return std::nullopt;
    return *found;
}

} // namespace qorx::xmlgen
