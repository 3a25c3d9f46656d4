// A mapping object's own rows, read for that object alone (a run takes those of its batches from
// the batch): header, rules, main-query parts and functions (zqmap120 to zqmap160); its M-script
// links (zqmap170).

#include "SqlXmlRepositoryInternal.h"

namespace qorx::xmlgen {

using detail::KeyWhere;

// Remembers the last row found together with its key values, so an unfiltered call for the same
// key is answered without a statement. A call with statuses always queries, because the remembered
// row may not pass the filter. A key without a row is not remembered and is queried again each
// time.
std::optional<Record> SqlXmlRepository::header(const ObjectKey& key, const QStringList& statuses)
{
    QString sql = QStringLiteral("select stat, prtx, comt, stbl, isms, vari from zqmap120") + KeyWhere;
    QVariantList params = keyParams(key);
    // The key is the table's primary key: the row found under a status filter is the row itself.
    if (statuses.isEmpty() && m_lastHeader && m_lastHeader->first == params)
        return m_lastHeader->second;
    // Copied before the statuses are appended: with two statuses params ends up two values longer
    // than the key, and a later unfiltered call would never compare equal to it.
    const QVariantList keyValues = params;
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

// The reference is to m_rules, which the next call overwrites for whatever key it gets; a caller
// that needs two objects' rules at once must copy the first.
const std::vector<Record>& SqlXmlRepository::rules(const ObjectKey& key)
{
    return m_rules = select(QStringLiteral("select fdnm, mrul, type, dnum from zqmap140") + KeyWhere +
                                QStringLiteral(" order by dnum, ") +
                                db::Dialect::orderByText(connection().engine(), QStringLiteral("fdnm")),
                            keyParams(key));
}

std::vector<Record> SqlXmlRepository::queryParts(const ObjectKey& key)
{
    return select(QStringLiteral("select scpac, scmod, sflno, icod, qury from zqmap130") + KeyWhere +
                      ordered({QStringLiteral("scpac"), QStringLiteral("scmod"), QStringLiteral("sflno"),
                               QStringLiteral("icod")}),
                  keyParams(key));
}

std::optional<Record> SqlXmlRepository::functions(const ObjectKey& key)
{
    return first(QStringLiteral("select func from zqmap160") + KeyWhere, keyParams(key));
}

// Matches the object on the child columns and returns its base's codes, the reverse of
// mscriptChildren; the values of keyParams must come in the order of the seven placeholders.
std::optional<Record> SqlXmlRepository::mscriptBase(const ObjectKey& child)
{
    return first(QStringLiteral("select bpac, bmod, bflno from zqmap170 where mprf = ? and vers = ? and rele = ? and "
                                "cust = ? and cpac = ? and cmod = ? and cflno = ?"),
                 keyParams(child));
}

QStringList SqlXmlRepository::mscriptChildren(const ObjectKey& base)
{
    QStringList codes;
    // Each code is joined without separator or padding, so "ab", "cde" and "100" give "abcde100";
    // a base without children gives an empty list.
    for (const Record& r : select(QStringLiteral("select cpac, cmod, cflno from zqmap170 where mprf = ? and vers = ? "
                                                 "and rele = ? and cust = ? and bpac = ? and bmod = ? and bflno = ?") +
                                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("cflno")}),
                                  keyParams(base)))
        codes << text(r, "cpac") + text(r, "cmod") + text(r, "cflno");
    return codes;
}

} // namespace qorx::xmlgen
