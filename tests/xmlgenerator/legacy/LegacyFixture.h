#pragma once

#include "GeneratorFixture.h"
#include "LegacyContext.h"

namespace qorx::xmlgen::legacy::test {

using xmlgen::test::Backend;
using xmlgen::test::BackendTest;
using xmlgen::test::RepositoryRows;

// The 15-character application codes the run passes to every section.
inline const QString SourceAppl = QStringLiteral("LEG            ");
inline const QString TargetAppl = QStringLiteral("ERP            ");

// A legacy source application "LEG": the database table cust (fields name S, id$ L), the flat file
// cust.txt (name S, id$ L) and the flat file orders.csv (ono L, cust S, odat T); the tables are
// described in zqlgy140/141 (cust in DSN "LEGDSN" as user "leg" with password "p&w").
RepositoryRows legacySourceRows();
void addLegacyField(RepositoryRows& rows, const QString& appl, const QString& mod, const QString& flno,
                    int seqn, const QString& flna, const QString& dtyp, const QVariant& spos = {},
                    const QVariant& epos = {});

// A legacy context over a repository, a memory log and a temporary output folder.
struct LegacyHarness
{
    explicit LegacyHarness(std::shared_ptr<XmlRepository> repository);
    explicit LegacyHarness(RepositoryRows rows = legacySourceRows());

    QString log() const { return logStream->text(); }
    QString file(const QString& relative) const;

    qorx::test::TempDir temp;
    std::unique_ptr<TextStream> logStream;
    std::shared_ptr<XmlRepository> repository;
    LegacyContext ctx;
};

// Every run of blanks as one blank (the format's tables show texts so).
QString singleBlanks(const QString& text);

} // namespace qorx::xmlgen::legacy::test
