// The legacy generator's reads: parent profiles (zqmap101), target-ERP applications and their
// connections (zqddi100, zqddi101), the legacy sources' tables, files and fields (zqlgy140,
// zqlgy141, zqlgy150), conversion codes (zqlgy115), the function library (zqlib100) and the
// main-query parts in the legacy order.

#include "SqlXmlRepositoryInternal.h"

namespace qorx::xmlgen {

using detail::code;
using detail::KeyWhere;

namespace {
// Only the application is trimmed. The name goes in as spelled, so "Orders" and "ORDERS" have
// separate entries, though the statements using this key compare names without regard to case and
// read the same rows for both.
QString nameKey(const QString& appl, const QString& name)
{
    return vb::RTrim(appl) + QChar(0x1f) + name;
}
} // namespace

// The parents come in levl order, and a profile without any gives an empty list.
QList<qint64> SqlXmlRepository::parentProfiles(qint64 mprf)
{
    QList<qint64> parents;
    for (const Record& r : select(QStringLiteral("select pprf from zqmap101 where mprf = ? order by levl"), {mprf}))
        parents << r.value(QStringLiteral("pprf")).toLongLong();
    return parents;
}

// An application that is not in zqddi100 and one whose extn is not 1 both give false.
bool SqlXmlRepository::isTargetErpApplication(const QString& appl)
{
    return first(QStringLiteral("select appl from zqddi100 where appl = ? and extn = 1"), {code(appl)}).has_value();
}

std::optional<Record> SqlXmlRepository::applicationConnection(const QString& appl)
{
    return first(QStringLiteral("select sour, logn, pswd from zqddi101 where appl = ?"), {code(appl)});
}

// Each code adds one term with three marks, so the statement grows with the list: two codes bind
// seven values, the application and twice three parts. The values must be added in the order of
// their marks.
TableCodeList SqlXmlRepository::legacyTables(const QString& appl, const QStringList& codes)
{
    QStringList terms;
    QVariantList params{code(appl)};
    for (const QString& c : codes) {
        const CodeParts p = splitCode(c);
        if (p.tbl.isEmpty())
            continue; // no table has a code without a name
        terms << QStringLiteral("(cpac = ? and cmod = ? and flno = ?)");
        params << p.pac << p.mod << p.tbl;
    }
    // Without a term the statement would hold empty parentheses, which is no valid SQL.
    if (terms.isEmpty())
        return {};
    // The parentheses around the terms matter: "and" binds tighter than "or", so without them the
    // application would limit the first term only and the others would match tables of any
    // application.
    return selectCodes(QStringLiteral("select cpac, cmod, flno from zqlgy140 where appl = ? and (") +
                      terms.join(QStringLiteral(" or ")) + QStringLiteral(")") +
                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                  params);
}

// As for the target tables, each part has its own range with both ends included. The ends of the
// table name are bound as given, those of package and module without trailing blanks.
TableCodeList SqlXmlRepository::legacyTables(const QString& appl, const TableRange& r)
{
    return selectCodes(QStringLiteral("select cpac, cmod, flno from zqlgy140 where appl = ? and cpac between ? and ? "
                                 "and cmod between ? and ? and flno between ? and ?") +
                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                  {code(appl), code(r.fromPac), code(r.toPac), code(r.fromMod), code(r.toMod), r.fromTbl, r.toTbl});
}

// A name is looked for in every package and module of the application, in any case, so several
// rows can come back; their order by cpac, cmod and flno is what tells a caller which is first.
const std::vector<Record>& SqlXmlRepository::legacyTableRows(const QString& appl, const QString& name)
{
    const QString key = nameKey(appl, name);
    if (const std::vector<Record>* rows = m_legacyTables.find(key))
        return *rows;
    return m_legacyTables.insert(
        key, select(QStringLiteral("select * from zqlgy140 where appl = ? and lower(flno) = lower(?)") +
                        ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                    {code(appl), name}));
}

// The trimmed application serves both as the key and as the bound value, so spellings differing in
// trailing blanks share one entry.
const std::vector<Record>& SqlXmlRepository::legacyFiles(const QString& appl)
{
    const QString key = vb::RTrim(appl);
    auto it = m_legacyFiles.find(key);
    if (it == m_legacyFiles.end())
        it = m_legacyFiles.insert(
            key, select(QStringLiteral("select * from zqlgy141 where appl = ?") +
                            ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                        {key}));
    return *it;
}

// The sequence number leads the order, so where tables of one name stand in two modules their
// fields come interleaved: field 1 of both, then field 2 of both. The name and the module only
// settle equal sequence numbers.
const std::vector<Record>& SqlXmlRepository::legacyFields(const QString& appl, const QString& name)
{
    const QString key = nameKey(appl, name);
    if (const std::vector<Record>* rows = m_legacyFields.find(key))
        return *rows;
    return m_legacyFields.insert(
        key, select(QStringLiteral("select * from zqlgy150 where appl = ? and lower(flno) = lower(?) order by seqn, ") +
                        db::Dialect::orderByText(connection().engine(), QStringLiteral("flno")) +
                        QStringLiteral(", ") + db::Dialect::orderByText(connection().engine(), QStringLiteral("cmod")),
                    {code(appl), name}));
}

// The whole table is read, for no particular application; the rows of one code stand together,
// ordered by ival.
std::vector<Record> SqlXmlRepository::conversionCodes()
{
    return select(QStringLiteral("select code, ival, oval from zqlgy115") +
                      ordered({QStringLiteral("code"), QStringLiteral("ival")}),
                  {});
}

// Of the given profiles that hold the function, the one with the highest number is returned,
// whatever the order of the list: for 3, 12 and 7, with the function in 3 and 7, the result is 7.
std::optional<qint64> SqlXmlRepository::libraryFunctionProfile(const QString& name, const QList<qint64>& profiles)
{
    if (profiles.isEmpty())
        return std::nullopt;
    // The order of the profiles is part of the key, so the same profiles in another order are
    // looked up again, with the same result.
    QString cacheKey = name;
    for (qint64 p : profiles)
        cacheKey += QChar(0x1f) + QString::number(p);
    const auto cached = m_functionProfiles.constFind(cacheKey);
    if (cached != m_functionProfiles.constEnd())
        return *cached;
    QStringList marks;
    // The name is bound first because its mark stands before those of the profile list.
    QVariantList params{name};
    for (qint64 p : profiles) {
        marks << QStringLiteral("?");
        params << p;
    }
    const std::optional<Record> row =
        first(QStringLiteral("select mprf from zqlib100 where lower(fnam) = lower(?) and mprf in (") +
                  marks.join(QStringLiteral(", ")) + QStringLiteral(") order by mprf desc"),
              params);
    const std::optional<qint64> found =
        row ? std::optional<qint64>(row->value(QStringLiteral("mprf")).toLongLong()) : std::nullopt;
    // A function not found is kept too, as an empty value, so the next call does not ask the
    // database again.
    m_functionProfiles.insert(cacheKey, found);
    return found;
}

// Unlike libraryFunctionProfile, this looks in exactly one profile, version, release and customer,
// and gives the function's whole row. Names match in any case, but each spelling is kept
// separately, including one that finds nothing.
std::optional<Record> SqlXmlRepository::libraryFunction(qint64 mprf, const QString& vers, const QString& rele,
                                                        const QString& cust, const QString& name)
{
    const QString cacheKey = QString::number(mprf) + QChar(0x1f) + vb::RTrim(vers) + QChar(0x1f) + vb::RTrim(rele) +
                             QChar(0x1f) + vb::RTrim(cust) + QChar(0x1f) + name;
    const auto cached = m_libraryFunctions.constFind(cacheKey);
    if (cached != m_libraryFunctions.constEnd())
        return *cached;
    std::optional<Record> row = first(QStringLiteral("select * from zqlib100 where mprf = ? and vers = ? and rele = ? "
                                                     "and cust = ? and lower(fnam) = lower(?)"),
                                      {mprf, code(vers), code(rele), code(cust), name});
    m_libraryFunctions.insert(cacheKey, row);
    return row;
}

// The seven marks of KeyWhere are filled by keyParams, whose values must keep that order. Within
// one source table the parts come with icod descending, so "B" stands before "A"; the piece added
// last continues the order list and has to follow it.
std::vector<Record> SqlXmlRepository::legacyQueryParts(const ObjectKey& key)
{
    return select(QStringLiteral("select scpac, scmod, sflno, icod, qury from zqmap130") + KeyWhere +
                      ordered({QStringLiteral("scpac"), QStringLiteral("scmod"), QStringLiteral("sflno")}) +
                      QStringLiteral(", ") + db::Dialect::orderByText(connection().engine(), QStringLiteral("icod")) +
                      QStringLiteral(" desc"),
                  keyParams(key));
}

} // namespace qorx::xmlgen
