// The statements and their rows, how long kept rows live (a run, an object), the profile rows
// (zqmap100, zqmap105), and the repository lent for a component's operation.

#include "SqlXmlRepositoryInternal.h"

#include "GeneratorContext.h"
#include "QorxError.h"

namespace qorx::xmlgen {

using detail::code;
using detail::ColumnSlots;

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
    // A host that keeps this repository for several runs starts each in a state of its own.
    runEnds();
    m_runThread = std::this_thread::get_id();
    m_snapshotWanted = true;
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
    m_profiles.clear();
    m_profilesByVrc.clear();
    m_developmentVrcs.clear();
    m_functionProfiles.clear();
    m_libraryFunctions.clear();
    m_lastHeader.reset();
    m_rules.clear();
}
void SqlXmlRepository::runEnds()
{
    endGenericPlans();
    m_snapshotWanted = false;
    endSnapshot();
}

db::Connection& SqlXmlRepository::connection()
{
    if (!m_connection)
        m_connection = db::Connection::open(m_connectionString);
    return *m_connection;
}

db::Connection& SqlXmlRepository::session()
{
    db::Connection& c = connection();
    if (m_snapshotWanted) {
        // A run reads its objects' rows over many statements, a batch's rows sent for or read on a
        // second thread while earlier objects' documents are written, and domains, constants, split definitions
        // and legacy rows where a document first needs them: in one state of the repository, an
        // object saved during the run is written whole as one save, and nothing read around it
        // contradicts it.
        m_snapshotWanted = false;
        if (!c.inTransaction()) {
            c.beginSnapshot();
            m_ownSnapshot = true;
        }
    }
    return c;
}

void SqlXmlRepository::endSnapshot()
{
    if (!m_ownSnapshot)
        return;
    m_ownSnapshot = false;
    try {
        std::lock_guard session(m_session);
        m_connection->rollback(); // nothing was written
    } catch (const QorxError&) {
        // The documents are written; a read transaction that cannot end goes with its session.
    }
}

std::vector<Record> SqlXmlRepository::select(const QString& sql, const QVariantList& params)
{
    std::lock_guard lock(m_session);
    db::Rows rows = session().query(sql, params);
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
    std::lock_guard lock(m_session);
    db::Rows rows = session().query(sql, params);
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
    repository->runEnds();
    ctx.repository = nullptr;
    return ok;
}

} // namespace qorx::xmlgen
