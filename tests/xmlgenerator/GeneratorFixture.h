#pragma once

#include "GeneratorContext.h"
#include "MemoryRepository.h"
#include "TempDir.h"
#include "TestRepository.h"
#include "TextStream.h"

#include <memory>

namespace qorx::xmlgen::test {

// The rows of a small profile: profile 1 (target application "tapp", source "sapp", VRC
// v001-01-cust, parent VRC v000-00-root), its parent profile 2, the target table tdcus001 with a
// plain, an array, a combined and a mandatory enumeration field, the source table tsrcx010 and
// one mapping object on tdcus001 with two dumps, a main query, a function and variables.
RepositoryRows sampleRows();

// Adds the header row of a mapping object (object key + columns).
void addHeader(RepositoryRows& rows, qint64 mprf, const QString& vers, const QString& rele, const QString& cust,
               const QString& code, const QString& stat, const QString& prtx = QStringLiteral("migrate tsrcx010"),
               const QVariant& isms = 0, const QString& stbl = QStringLiteral("tsrcx010"));
// Adds a dictionary table (zqddi140) with one plain string field, so that it can be generated.
void addPlainTable(RepositoryRows& rows, const QString& appl, const QString& code);

// Inserts the rows into the repository tables, every value bound.
void insertRows(db::Connection& connection, const RepositoryRows& rows);

// A generator context over a repository, a memory log and a temporary output folder.
struct GeneratorHarness
{
    // Over a memory repository.
    explicit GeneratorHarness(RepositoryRows rows = sampleRows());
    // Over any repository.
    explicit GeneratorHarness(std::shared_ptr<XmlRepository> repository);

    QString log() const { return logStream->text(); }
    QString file(const QString& relative) const;
    MemoryRepository& memory() const { return *memoryRepository; }

    qorx::test::TempDir temp;
    std::unique_ptr<TextStream> logStream;
    std::shared_ptr<XmlRepository> repository;
    MemoryRepository* memoryRepository = nullptr;
    GeneratorContext ctx;
};

// Where a test's rows live: in memory, or in a fresh SQLite or PostgreSQL repository (skipped
// when QORX_TEST_PG is unset).
enum class Backend { Memory, SQLite, PostgreSQL };

class BackendTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override;
    // A repository over the rows in the backend of the test.
    std::shared_ptr<XmlRepository> repositoryWith(const RepositoryRows& rows);
    // The connection string of the database repository (empty for memory).
    QString connectionString() const;

    std::unique_ptr<qorx::test::TestRepository> m_database;
};

std::string backendName(const ::testing::TestParamInfo<Backend>& info);

#define QORX_INSTANTIATE_BACKEND_TEST(Suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                                     \
                             ::testing::Values(qorx::xmlgen::test::Backend::Memory,                               \
                                               qorx::xmlgen::test::Backend::SQLite,                               \
                                               qorx::xmlgen::test::Backend::PostgreSQL),                          \
                             qorx::xmlgen::test::backendName)

// The document of the sample object (tdcus001), assembled from the format's literals.
QByteArray sampleDocument();

// The document a run wrote for `code` under `folder`, empty when there is none.
QByteArray documentIn(const QString& folder, const QString& code);

ObjectKey key(qint64 mprf, const QString& vers, const QString& rele, const QString& cust, const QString& code);

} // namespace qorx::xmlgen::test

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
