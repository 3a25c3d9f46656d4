#pragma once

#include "TextHash.h"
#include "XmlRepository.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace qorx {
class QorxError;
class TextStream;
namespace db {
class Connection;
}
} // namespace qorx

namespace qorx::xmlgen {

struct GeneratorContext;

// Rows kept while the objects that use them are processed: once an object is done and more than
// `limit` entries are held, those that object did not use go. Entries live in nodes, so a
// reference to one stays valid while others are added.
template <typename T>
class ObjectScopedCache
{
public:
    T* find(const QString& key)
    {
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return nullptr;
        it->second.used = m_object;
        return &it->second.value;
    }
    T& insert(const QString& key, T value)
    {
        Entry& e = m_entries[key];
        e.value = std::move(value);
        e.used = m_object;
        return e.value;
    }
    void objectDone(size_t limit)
    {
        if (m_entries.size() > limit)
            std::erase_if(m_entries, [this](const auto& e) { return e.second.used != m_object; });
        ++m_object;
    }

private:
    struct Entry
    {
        T value;
        qint64 used = 0;
    };
    std::unordered_map<QString, Entry, TextHash, std::equal_to<>> m_entries;
    qint64 m_object = 0;
};

// The repository reads of the generator over the data gateway. The connection is opened on the
// first read, so that a failure to open is an error of the operation that needed it. A run reads
// one state of the repository from its first statement to its end (a read-only snapshot), so that
// an object saved meanwhile is written as one save, whole, never rows of two. Dictionary
// rows are fetched once per table (fields, child fields, indexes) and kept while the objects that
// use them are processed; per application (domains) or per domain (enumeration constants) they
// are kept for the life of this object, which is one run.
namespace detail {
struct BatchPlans;
}

class SqlXmlRepository : public XmlRepository
{
public:
    explicit SqlXmlRepository(QString connectionString);
    explicit SqlXmlRepository(std::shared_ptr<db::Connection> connection);
    ~SqlXmlRepository() override;

    void objectDone() override;
    void runStarts() override;
    void runEnds() override;
    // Reads on the run's session, under m_session: from the run's thread, or from a second one
    // while the run's thread waits for the session for its own reads.
    Batch readBatch(const ReadAhead& next) override;
    BatchReading batchReading(const ReadAhead& ahead) override;
    void sendBatchAhead(const ReadAhead& next) override;

    std::optional<Record> profile(qint64 mprf) override;
    std::optional<Record> profileByVrc(const QString& vers, const QString& rele, const QString& cust) override;
    std::optional<Record> developmentVrc(qint64 mprf) override;
    TableCodeList targetTables(const QString& appl, const QStringList& codes) override;
    TableCodeList targetTables(const QString& appl, const TableRange& range) override;
    std::optional<Record> header(const ObjectKey& key, const QStringList& statuses) override;
    const std::vector<Record>& rules(const ObjectKey& key) override;
    std::vector<Record> queryParts(const ObjectKey& key) override;
    std::optional<Record> functions(const ObjectKey& key) override;
    std::optional<Record> mscriptBase(const ObjectKey& child) override;
    QStringList mscriptChildren(const ObjectKey& base) override;
    bool hasSplitDefinition(const QString& targetCode) override;
    std::optional<Record> splitDefinition(const QString& targetCode, const QString& sourceCode) override;
    const std::vector<Record>& fields(const QString& appl, const QString& tableCode) override;
    std::vector<Record> childFields(const QString& appl, const QString& tableCode, const QString& field) override;
    const std::vector<Record>& indexes(const QString& appl, const QString& tableCode) override;
    std::optional<Record> domain(const QString& appl, const QString& domainCode) override;
    std::optional<QVariant> enumConstant(const QString& appl, const QString& key) override;

    QList<qint64> parentProfiles(qint64 mprf) override;
    bool isTargetErpApplication(const QString& appl) override;
    std::optional<Record> applicationConnection(const QString& appl) override;
    TableCodeList legacyTables(const QString& appl, const QStringList& codes) override;
    TableCodeList legacyTables(const QString& appl, const TableRange& range) override;
    const std::vector<Record>& legacyTableRows(const QString& appl, const QString& name) override;
    const std::vector<Record>& legacyFiles(const QString& appl) override;
    const std::vector<Record>& legacyFields(const QString& appl, const QString& name) override;
    std::vector<Record> conversionCodes() override;
    std::optional<qint64> libraryFunctionProfile(const QString& name, const QList<qint64>& profiles) override;
    std::optional<Record> libraryFunction(qint64 mprf, const QString& vers, const QString& rele, const QString& cust,
                                          const QString& name) override;
    std::vector<Record> legacyQueryParts(const ObjectKey& key) override;
    QStringList splitTargets() override;
    std::vector<Record> splitDefinitions(const QString& targetCode) override;

    // Every split definition (zqmap300) by target and source table.
    std::vector<Record> splitDefinitions();

    // Statements sent so far (for the tests that hold the number of statements per document).
    qint64 statementCount() const { return m_statements; }
    // Batches read on a thread other than the one that started the run, so far (for the tests that
    // hold that a run reads aside while it writes).
    qint64 batchesReadAside() const { return m_batchesReadAside; }
    // The batches whose statements went to the engine ahead of their reading.
    qint64 batchesSentAhead() const { return m_batchesSentAhead; }

private:
    db::Connection& connection();
    // The connection for the run's next statement, under m_session: the first statement of a run
    // begins the read of one state of the repository that every later one of the run shares.
    db::Connection& session();
    // Ends the run's read of one state, when this repository began it.
    void endSnapshot();
    // Ends the planning that reading batches aside asked for.
    void endGenericPlans();
    const std::vector<Record>& splitRows(const QString& targetCode);
    std::vector<Record> select(const QString& sql, const QVariantList& params);
    // The first three columns of each row (package, module, table).
    TableCodeList selectCodes(const QString& sql, const QVariantList& params);
    std::optional<Record> first(const QString& sql, const QVariantList& params);
    static QVariantList keyParams(const ObjectKey& key);
    QString ordered(const QStringList& columns);

    QString m_connectionString;
    std::shared_ptr<db::Connection> m_connection;
    qint64 m_statements = 0;

    ObjectScopedCache<std::vector<Record>> m_fields;
    ObjectScopedCache<QHash<QString, std::vector<Record>>> m_children; // table key -> field -> rows
    ObjectScopedCache<std::vector<Record>> m_indexes;
    using DomainRows = std::unordered_map<QString, Record, TextHash, std::equal_to<>>; // domain code -> row
    std::unordered_map<QString, DomainRows, TextHash, std::equal_to<>> m_domains;      // by appl
    QHash<QString, QHash<QString, QVariant>> m_constants;           // appl + domain -> constant -> value
    ObjectScopedCache<std::vector<Record>> m_splits;                // target code -> rows
    ObjectScopedCache<std::vector<Record>> m_legacyTables;          // appl + name -> zqlgy140 rows
    QHash<QString, std::vector<Record>> m_legacyFiles;              // appl -> zqlgy141 rows
    ObjectScopedCache<std::vector<Record>> m_legacyFields;          // appl + name -> zqlgy150 rows
    // The table whose fields were asked for last and where its rows are: a document asks for one
    // source table's fields once per field. Forgotten whenever rows may be dropped or moved.
    QString m_lastFieldsAppl, m_lastFieldsCode;
    const std::vector<Record>* m_lastFields = nullptr;
    // The rows of a batch read on `connection`; `statements` counts the statements sent.
    static Batch readBatchOn(db::Connection& connection, const ReadAhead& next, qint64& statements,
                             detail::BatchPlans& plans);
    // The statements of that batch sent ahead on `connection`, for readBatchOn to take their answers.
    static bool sendBatchAheadOn(db::Connection& connection, const ReadAhead& next, detail::BatchPlans& plans);
    // The texts of the batches' statements and the plan of the batch sent ahead, under m_session.
    std::unique_ptr<detail::BatchPlans> m_plans;
    // Held by whoever sends a statement on the session and reads its rows: the run's thread, or the
    // second thread reading its next batch. The counts of statements and batches are kept under it.
    std::mutex m_session;
    // Whether the session plans the run's statements once, until the run ends.
    bool m_genericPlans = false;
    // Whether the next statement begins the run's snapshot, and whether this repository began the
    // transaction its session is in (a host's own transaction is left as it is, and read in).
    bool m_snapshotWanted = false;
    bool m_ownSnapshot = false;
    qint64 m_batchesReadAside = 0;
    qint64 m_batchesSentAhead = 0;
    // The thread that started the run.
    std::thread::id m_runThread;
    // Profile rows (zqmap100, zqmap105) by the arguments of their read: a run's settings.
    QHash<QString, std::optional<Record>> m_profiles, m_profilesByVrc, m_developmentVrcs;
    // Function-library rows by the arguments of their read: the library is read once per run.
    QHash<QString, std::optional<qint64>> m_functionProfiles;
    QHash<QString, std::optional<Record>> m_libraryFunctions;
    // The rules last read by a statement of their own.
    std::vector<Record> m_rules;
    // The header row last read, by its key: the document reads the header the run found again.
    std::optional<std::pair<QVariantList, Record>> m_lastHeader;
};

// Runs a component's operation with a repository lent to `ctx` for its duration: `repository`
// when the host injected one, else one opened from `connectionString`; ctx.log is set to `log`.
// A failure that escapes the operation's own handler (only a handler that could not write its
// line to the log lets one through) becomes ctx.errorDescription by `describe`, and False.
bool withRepository(GeneratorContext& ctx, std::shared_ptr<XmlRepository> repository,
                    const QString& connectionString, TextStream* log, const std::function<bool()>& operation,
                    const std::function<QString(const QorxError&)>& describe);

} // namespace qorx::xmlgen
