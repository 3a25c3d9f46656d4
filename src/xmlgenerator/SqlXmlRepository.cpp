#include "SqlXmlRepositoryInternal.h"

#include "GeneratorContext.h"
#include "QorxError.h"

namespace qorx::xmlgen {

using detail::code;
using detail::ColumnSlots;
using detail::KeyWhere;
using detail::rowsOf;
using detail::tableKey;
using detail::tableParams;

SqlXmlRepository::SqlXmlRepository(QString connectionString) : m_connectionString(std::move(connectionString)) {}

SqlXmlRepository::SqlXmlRepository(std::shared_ptr<db::Connection> connection) : m_connection(std::move(connection)) {}

SqlXmlRepository::~SqlXmlRepository() = default;

namespace {
// Table entries kept across objects (a source table that many objects read stays read once).
constexpr size_t KeptTables = 32;
} // namespace

void SqlXmlRepository::objectDone()
{
    m_lastFields = nullptr;
    m_fields.objectDone(KeptTables);
    m_children.objectDone(KeptTables);
    m_indexes.objectDone(KeptTables);
    m_splits.objectDone(KeptTables);
    m_legacyTables.objectDone(KeptTables);
    m_legacyFields.objectDone(KeptTables);
    m_lastHeader.reset();
}

void SqlXmlRepository::runStarts()
{
    m_lastFields = nullptr;
    m_fields = {};
    m_children = {};
    m_indexes = {};
    m_domains.clear();
    m_constants.clear();
    m_splits = {};
    m_legacyTables = {};
    m_legacyFiles.clear();
    m_legacyFields = {};
    m_lastAheadAsked = false;
    m_ahead.reset();
    m_profiles.clear();
    m_profilesByVrc.clear();
    m_developmentVrcs.clear();
    m_functionProfiles.clear();
    m_libraryFunctions.clear();
    m_lastHeader.reset();
    m_rules.clear();
}
db::Connection& SqlXmlRepository::connection()
{
    if (!m_connection)
        m_connection = db::Connection::open(m_connectionString);
    return *m_connection;
}

std::vector<Record> SqlXmlRepository::select(const QString& sql, const QVariantList& params)
{
    db::Rows rows = connection().query(sql, params);
    ++m_statements;
    std::vector<Record> out;
    const int columns = rows.columnCount();
    const ColumnSlots layout(rows, 0);
    while (rows.next()) {
        QVariantList values(layout.names.size());
        for (int c = 0; c < columns; ++c) {
            // One read per column: each read of the gateway builds the row's field list anew.
            QVariant v = rows.value(c);
            values[layout.slot[size_t(c)]] = v.isNull() ? QVariant() : std::move(v);
        }
        out.emplace_back(layout.names, std::move(values));
    }
    return out;
}

TableCodeList SqlXmlRepository::selectCodes(const QString& sql, const QVariantList& params)
{
    db::Rows rows = connection().query(sql, params);
    ++m_statements;
    TableCodeList out;
    auto textOf = [&rows](int c) {
        const QVariant v = rows.value(c);
        return v.isNull() ? QString() : v.toString();
    };
    while (rows.next())
        out.push_back(TableCode{textOf(0), textOf(1), textOf(2)});
    out.squeeze();
    return out;
}

std::optional<Record> SqlXmlRepository::first(const QString& sql, const QVariantList& params)
{
    std::vector<Record> rows = select(sql, params);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

QVariantList SqlXmlRepository::keyParams(const ObjectKey& key)
{
    return {key.mprf, code(key.vers), code(key.rele), code(key.cust), code(key.pac), code(key.mod), code(key.tbl)};
}

QString SqlXmlRepository::ordered(const QStringList& columns)
{
    QStringList parts;
    const db::Engine engine = connection().engine();
    for (const QString& c : columns)
        parts << db::Dialect::orderByText(engine, c);
    return QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
}

// Profile rows are a run's settings: each is read once per run.
std::optional<Record> SqlXmlRepository::profile(qint64 mprf)
{
    const QString key = QString::number(mprf);
    const auto it = m_profiles.constFind(key);
    if (it != m_profiles.constEnd())
        return *it;
    std::optional<Record> row = first(QStringLiteral("select * from zqmap100 where mprf = ?"), {mprf});
    m_profiles.insert(key, row);
    return row;
}

std::optional<Record> SqlXmlRepository::profileByVrc(const QString& vers, const QString& rele, const QString& cust)
{
    const QString key = vb::RTrim(vers) + QChar(0x1f) + vb::RTrim(rele) + QChar(0x1f) + vb::RTrim(cust);
    const auto it = m_profilesByVrc.constFind(key);
    if (it != m_profilesByVrc.constEnd())
        return *it;
    std::optional<Record> row =
        first(QStringLiteral("select * from zqmap100 where vers = ? and rele = ? and cust = ? order by mprf"),
              {code(vers), code(rele), code(cust)});
    m_profilesByVrc.insert(key, row);
    return row;
}

std::optional<Record> SqlXmlRepository::developmentVrc(qint64 mprf)
{
    const QString key = QString::number(mprf);
    const auto it = m_developmentVrcs.constFind(key);
    if (it != m_developmentVrcs.constEnd())
        return *it;
    std::optional<Record> row = first(QStringLiteral("select dver, drel, dcus from zqmap105 where mprf = ?") +
                                          ordered({QStringLiteral("vers"), QStringLiteral("rele"), QStringLiteral("cust")}),
                                      {mprf});
    m_developmentVrcs.insert(key, row);
    return row;
}

TableCodeList SqlXmlRepository::targetTables(const QString& appl, const QStringList& codes)
{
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

TableCodeList SqlXmlRepository::targetTables(const QString& appl, const TableRange& r)
{
    return selectCodes(QStringLiteral("select cpac, cmod, flno from zqddi140 where appl = ? and cpac between ? and ? "
                                 "and cmod between ? and ? and flno between ? and ?") +
                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                  {appl, code(r.fromPac), code(r.toPac), code(r.fromMod), code(r.toMod), code(r.fromTbl),
                   code(r.toTbl)});
}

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

const std::vector<Record>& SqlXmlRepository::splitRows(const QString& targetCode)
{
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
    for (const Record& r : splitRows(targetCode))
        if (text(r, "stbl") == sourceCode)
            return r;
    return std::nullopt;
}

std::vector<Record> SqlXmlRepository::splitDefinitions()
{
    return select(QStringLiteral("select * from zqmap300") + ordered({QStringLiteral("ttbl"), QStringLiteral("stbl")}), {});
}

const std::vector<Record>& SqlXmlRepository::fields(const QString& appl, const QString& tableCode)
{
    if (m_lastFields && tableCode == m_lastFieldsCode && appl == m_lastFieldsAppl)
        return *m_lastFields;
    m_lastFieldsAppl = appl;
    m_lastFieldsCode = tableCode;
    m_lastFields = nullptr;
    if (const std::vector<Record>* rows = aheadDictionary(&Ahead::fields, appl, tableCode))
        return *(m_lastFields = rows);
    const QString key = tableKey(appl, tableCode);
    if (const std::vector<Record>* rows = m_fields.find(key))
        return *(m_lastFields = rows);
    return *(m_lastFields = &m_fields.insert(key, select(QStringLiteral("select cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, iniv "
                                                      "from zqddi150 where appl = ? and cpac = ? and "
                                                      "cmod = ? and flno = ? order by fdno"),
                                       tableParams(appl, tableCode))));
}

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
        byField = &m_children.insert(key, std::move(rows));
    }
    return byField->value(field);
}

const std::vector<Record>& SqlXmlRepository::indexes(const QString& appl, const QString& tableCode)
{
    if (const std::vector<Record>* rows = aheadDictionary(&Ahead::indexes, appl, tableCode))
        return *rows;
    const QString key = tableKey(appl, tableCode);
    if (const std::vector<Record>* rows = m_indexes.find(key))
        return *rows;
    return m_indexes.insert(key, select(QStringLiteral("select * from zqddi200 where appl = ? and cpac = ? and "
                                                       "cmod = ? and flno = ? order by indn"),
                                        tableParams(appl, tableCode)));
}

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
    if (dot < 0)
        return std::nullopt;
    const QString domainCode = key.left(dot);
    const QString cacheKey = appl + QChar(0x1f) + domainCode;
    auto it = m_constants.find(cacheKey);
    if (it == m_constants.end()) {
        QHash<QString, QVariant> byName;
        for (const Record& r : select(QStringLiteral("select ctnm, cnst from zqddi230 where appl = ? and cpac = ? and "
                                                     "cdom = ?"),
                                      {code(appl), domainCode.left(2), domainCode.mid(2)}))
            if (!byName.contains(text(r, "ctnm")))
                byName.insert(text(r, "ctnm"), r.value(QStringLiteral("cnst")));
        it = m_constants.insert(cacheKey, byName);
    }
    const auto found = it->constFind(key.mid(dot + 1));
    if (found == it->constEnd())
        return std::nullopt;
    return *found;
}

// Legacy sources.

namespace {
QString nameKey(const QString& appl, const QString& name)
{
    return vb::RTrim(appl) + QChar(0x1f) + name;
}
} // namespace

QList<qint64> SqlXmlRepository::parentProfiles(qint64 mprf)
{
    QList<qint64> parents;
    for (const Record& r : select(QStringLiteral("select pprf from zqmap101 where mprf = ? order by levl"), {mprf}))
        parents << r.value(QStringLiteral("pprf")).toLongLong();
    return parents;
}

bool SqlXmlRepository::isTargetErpApplication(const QString& appl)
{
    return first(QStringLiteral("select appl from zqddi100 where appl = ? and extn = 1"), {code(appl)}).has_value();
}

std::optional<Record> SqlXmlRepository::applicationConnection(const QString& appl)
{
    return first(QStringLiteral("select sour, logn, pswd from zqddi101 where appl = ?"), {code(appl)});
}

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
    if (terms.isEmpty())
        return {};
    return selectCodes(QStringLiteral("select cpac, cmod, flno from zqlgy140 where appl = ? and (") +
                      terms.join(QStringLiteral(" or ")) + QStringLiteral(")") +
                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                  params);
}

TableCodeList SqlXmlRepository::legacyTables(const QString& appl, const TableRange& r)
{
    return selectCodes(QStringLiteral("select cpac, cmod, flno from zqlgy140 where appl = ? and cpac between ? and ? "
                                 "and cmod between ? and ? and flno between ? and ?") +
                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                  {code(appl), code(r.fromPac), code(r.toPac), code(r.fromMod), code(r.toMod), r.fromTbl, r.toTbl});
}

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

std::vector<Record> SqlXmlRepository::conversionCodes()
{
    return select(QStringLiteral("select code, ival, oval from zqlgy115") +
                      ordered({QStringLiteral("code"), QStringLiteral("ival")}),
                  {});
}

std::optional<qint64> SqlXmlRepository::libraryFunctionProfile(const QString& name, const QList<qint64>& profiles)
{
    if (profiles.isEmpty())
        return std::nullopt;
    QString cacheKey = name;
    for (qint64 p : profiles)
        cacheKey += QChar(0x1f) + QString::number(p);
    const auto cached = m_functionProfiles.constFind(cacheKey);
    if (cached != m_functionProfiles.constEnd())
        return *cached;
    QStringList marks;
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
    m_functionProfiles.insert(cacheKey, found);
    return found;
}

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

std::vector<Record> SqlXmlRepository::legacyQueryParts(const ObjectKey& key)
{
    if (const QString* table = aheadTable(key); table && m_ahead->legacyParts)
        return rowsOf(m_ahead->parts, *table);
    return select(QStringLiteral("select scpac, scmod, sflno, icod, qury from zqmap130") + KeyWhere +
                      ordered({QStringLiteral("scpac"), QStringLiteral("scmod"), QStringLiteral("sflno")}) +
                      QStringLiteral(", ") + db::Dialect::orderByText(connection().engine(), QStringLiteral("icod")) +
                      QStringLiteral(" desc"),
                  keyParams(key));
}

QStringList SqlXmlRepository::splitTargets()
{
    QStringList targets;
    for (const Record& r : select(QStringLiteral("select ttbl from zqmap300 group by ttbl") +
                                      ordered({QStringLiteral("ttbl")}),
                                  {}))
        targets << text(r, "ttbl");
    return targets;
}

std::vector<Record> SqlXmlRepository::splitDefinitions(const QString& targetCode)
{
    return splitRows(targetCode);
}

bool withRepository(GeneratorContext& ctx, std::shared_ptr<XmlRepository> repository,
                    const QString& connectionString, TextStream* log, const std::function<bool()>& operation,
                    const std::function<QString(const QorxError&)>& describe)
{
    if (!repository)
        repository = std::make_shared<SqlXmlRepository>(connectionString);
    ctx.repository = repository.get();
    ctx.log = log;
    bool ok = false;
    try {
        ok = operation();
    } catch (...) {
        ctx.errorDescription = describe(asQorxError(std::current_exception()));
        ok = false;
    }
    ctx.repository = nullptr;
    return ok;
}

} // namespace qorx::xmlgen
