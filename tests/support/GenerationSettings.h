#pragma once

// The settings a run over a whole generated profile gives a document generator: the
// conversion-object and the legacy generator have the same properties.

#include <QString>

#include <memory>

namespace qorx::test {

// Profile 1, every table of package "tb" (where the many-object fixtures put their tables), the
// documents and the log's stream as given.
template <typename Generator, typename Repository, typename Log>
void setWholePackageRun(Generator& generator, std::shared_ptr<Repository> repository, Log* log,
                        const QString& folder)
{
    generator.setRepository(std::move(repository));
    generator.setMigrationProfile(1);
    generator.setLogStream(log);
    generator.setXmlPath(folder);
    generator.setPackageFrom(QStringLiteral("tb"));
    generator.setModuleFrom(QStringLiteral("000"));
    generator.setTableFrom(QStringLiteral("000"));
    generator.setPackageTo(QStringLiteral("tb"));
    generator.setModuleTo(QStringLiteral("999"));
    generator.setTableTo(QStringLiteral("999"));
}

} // namespace qorx::test
