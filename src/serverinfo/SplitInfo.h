#pragma once

#include <QString>

#include <memory>

namespace qorx::db {
class Connection;
}
namespace qorx::xmlgen {
class SqlXmlRepository;
struct GeneratorContext;
class SplitCode;
}

namespace qorx::serverinfo {

// The split information for the compile program: one line per split definition (zqmap300, by
// target and source table) with its split fields expanded through the source application's
// dictionary. Dictionary rows are read once per table and kept for the life of the object.
class SplitInfo
{
public:
    explicit SplitInfo(std::shared_ptr<db::Connection> connection);
    ~SplitInfo();

    // Writes "TARGET,SOURCE,2,FIELDS" lines (Latin-1, CR LF) to `path`. Throws on failure; lines
    // written so far stay.
    void writeFile(qint64 mprf, const QString& path);
    // get_split_fields: the expanded field list of the pair, "" without a definition.
    QString splitFields(const QString& sourceAppl, const QString& targetTable, const QString& sourceTable);

    // get_index_number: the number after the first "INDEX" (any case), 0 when there is none or
    // it is not a number; raises 6 beyond 16 bits.
    static qint16 indexNumber(const QString& entry);

private:
    std::unique_ptr<xmlgen::SqlXmlRepository> m_repo;
    std::unique_ptr<xmlgen::GeneratorContext> m_ctx;
    std::unique_ptr<xmlgen::SplitCode> m_code;
};

} // namespace qorx::serverinfo
