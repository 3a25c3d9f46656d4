/*
 * Holds repository rows for tests and serves them through the XmlRepository interface, so that
 * code written against the interface runs without a database. A test chains add() calls to fill a
 * RepositoryRows and gives it to a MemoryRepository, which keeps its own copy. Afterwards data()
 * changes the rows and failReads() switches the simulated connection failure on or off; both take
 * effect with the next query.
 */
#pragma once

#include "XmlRepository.h"

#include <QHash>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace qorx::xmlgen::test {

// Repository rows by table name, as a test sets them up; the same rows can be inserted into a
// real repository (RepositoryRows::insertInto in the database tests).
struct RepositoryRows
{
    // The order within a list matters: a single-row query without a sort returns the first match.
    QHash<QString, std::vector<Record>> tables;

    // Appends one row and returns the object itself, so that calls can be chained.
    RepositoryRows& add(const QString& table, std::initializer_list<std::pair<const char*, QVariant>> columns);
    // Gives the list itself, so a test can change or remove rows in place. Asking for an unknown
    // table creates an empty list for it.
    std::vector<Record>& rows(const QString& table) { return tables[table]; }
};

// An in-memory repository over RepositoryRows with the selection rules of the statements.
class MemoryRepository : public XmlRepository
{
public:
    // The rows are taken by value, so later changes to the test's own RepositoryRows do not arrive
    // here; use data() for those.
    explicit MemoryRepository(RepositoryRows rows) : m_rows(std::move(rows)) {}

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

    // Makes every later read fail as a broken connection would.
    void failReads(bool fail) { m_fail = fail; }
    // The live rows, not a copy.
    RepositoryRows& data() { return m_rows; }

private:
    // The one place that reads m_rows for a query. A new query should go through it too, or
    // failReads() would have no effect on it.
    std::vector<Record> where(const QString& table, const std::function<bool(const Record&)>& pred,
                              const QStringList& orderBy = {});
    // Throws a QorxError while m_fail is set and does nothing otherwise.
    void check() const;

    RepositoryRows m_rows;
    std::vector<Record> m_rules; // the rules last asked for
    bool m_fail = false;
    // The latest result for each key, held only so that a reference can be returned. Each kind of
    // list has its own key prefix, and a new kind needs one that is not yet used.
    QHash<QString, std::vector<Record>> m_cache;
};

} // namespace qorx::xmlgen::test
