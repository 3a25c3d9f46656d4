// A mapping object's own rows, from the batch read ahead when it holds the object, else read for
// that object alone: header, rules, main-query parts and functions (zqmap120 to zqmap160); its
// M-script links (zqmap170).

#include "SqlXmlRepositoryInternal.h"

namespace qorx::xmlgen {

using detail::KeyWhere;
using detail::rowsOf;

std::optional<Record> SqlXmlRepository::header(const ObjectKey& key, const QStringList& statuses)
{
    QString sql = QStringLiteral("select stat, prtx, comt, stbl, isms, vari from zqmap120") + KeyWhere;
    QVariantList params = keyParams(key);
    // The key is the table's primary key: the row found under a status filter is the row itself.
    if (statuses.isEmpty() && m_lastHeader && m_lastHeader->first == params)
        return m_lastHeader->second;
    const QVariantList keyValues = params;
    const QString* table = nullptr;
    if (statuses == (m_ahead ? m_ahead->statuses : QStringList()) && (table = aheadTable(key))) {
        const auto it = m_ahead->headers.find(*table);
        if (it == m_ahead->headers.end())
            return std::nullopt;
        m_lastHeader.emplace(keyValues, it->second);
        return it->second;
    }
    if (!statuses.isEmpty()) {
        QStringList marks;
        for (const QString& s : statuses) {
            marks << QStringLiteral("?");
            params << s;
        }
        sql += QStringLiteral(" and stat in (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    std::optional<Record> row = first(sql, params);
    if (row)
        m_lastHeader.emplace(keyValues, *row);
    return row;
}

const std::vector<Record>& SqlXmlRepository::rules(const ObjectKey& key)
{
    if (const QString* table = aheadTable(key)) {
        static const std::vector<Record> none;
        const auto it = m_ahead->rules.find(*table);
        return it == m_ahead->rules.end() ? none : it->second;
    }
    return m_rules = select(QStringLiteral("select fdnm, mrul, type, dnum from zqmap140") + KeyWhere +
                                QStringLiteral(" order by dnum, ") +
                                db::Dialect::orderByText(connection().engine(), QStringLiteral("fdnm")),
                            keyParams(key));
}

std::vector<Record> SqlXmlRepository::queryParts(const ObjectKey& key)
{
    if (const QString* table = aheadTable(key); table && !m_ahead->legacyParts)
        return rowsOf(m_ahead->parts, *table);
    return select(QStringLiteral("select scpac, scmod, sflno, icod, qury from zqmap130") + KeyWhere +
                      ordered({QStringLiteral("scpac"), QStringLiteral("scmod"), QStringLiteral("sflno"),
                               QStringLiteral("icod")}),
                  keyParams(key));
}

std::optional<Record> SqlXmlRepository::functions(const ObjectKey& key)
{
    if (const QString* table = aheadTable(key)) {
        const auto it = m_ahead->functions.find(*table);
        if (it == m_ahead->functions.end())
            return std::nullopt;
        return it->second;
    }
    return first(QStringLiteral("select func from zqmap160") + KeyWhere, keyParams(key));
}

std::optional<Record> SqlXmlRepository::mscriptBase(const ObjectKey& child)
{
    return first(QStringLiteral("select bpac, bmod, bflno from zqmap170 where mprf = ? and vers = ? and rele = ? and "
                                "cust = ? and cpac = ? and cmod = ? and cflno = ?"),
                 keyParams(child));
}

QStringList SqlXmlRepository::mscriptChildren(const ObjectKey& base)
{
    QStringList codes;
    for (const Record& r : select(QStringLiteral("select cpac, cmod, cflno from zqmap170 where mprf = ? and vers = ? "
                                                 "and rele = ? and cust = ? and bpac = ? and bmod = ? and bflno = ?") +
                                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("cflno")}),
                                  keyParams(base)))
        codes << text(r, "cpac") + text(r, "cmod") + text(r, "cflno");
    return codes;
}

} // namespace qorx::xmlgen
