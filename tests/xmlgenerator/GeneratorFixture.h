#pragma once

#include "GeneratorContext.h"
#include "MemoryRepository.h"
#include "TempDir.h"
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

// A generator context over a memory repository, a memory log and a temporary output folder.
struct GeneratorHarness
{
    explicit GeneratorHarness(RepositoryRows rows = sampleRows());

    QString log() const { return logStream->text(); }
    QString file(const QString& relative) const;

    qorx::test::TempDir temp;
    std::unique_ptr<TextStream> logStream;
    std::shared_ptr<MemoryRepository> repository;
    GeneratorContext ctx;
};

ObjectKey key(qint64 mprf, const QString& vers, const QString& rele, const QString& cust, const QString& code);

} // namespace qorx::xmlgen::test

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
