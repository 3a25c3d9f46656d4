#pragma once

// The six phases of a comparison run of two target-ERP dictionaries. Each phase reads one
// dictionary table of both applications in key order, merges the two into one result line per
// object (R only in the source, N only in the target, U or C when both have it) and bulk-loads
// its result file into its result table. Later phases judge an object by what earlier phases of
// the same run loaded: an enumerated domain by its constants, a field by its domain and child
// fields, a table by its fields and indexes.

#include "WorkerSettings.h"

#include <QString>

#include <array>
#include <memory>

namespace qorx::ddc {

enum class PhaseKind { Enum, Domain, ChildField, Field, Index, Table };
inline constexpr int PhaseKindCount = 6;

// "zqddc230" ... "zqddc140": the result table of a phase; its file is the name and ".dat".
QString resultTable(PhaseKind kind);

class DictionaryPhases
{
public:
    // The worker that runs the phases; its name stands in some failure lines.
    enum class Worker { Domains, Tables };

    DictionaryPhases(const WorkerSettings& settings, ErrorState& error, Worker worker);
    ~DictionaryPhases();
    DictionaryPhases(const DictionaryPhases&) = delete;
    DictionaryPhases& operator=(const DictionaryPhases&) = delete;

    // The phase's result file in the run folder, emptied and open for writing.
    bool prepare(PhaseKind kind);
    // Merges both applications' rows into the result file. On failure the lines written so far
    // stay in the file and the file is not loaded.
    bool compare(PhaseKind kind);
    // Closes the result file and loads it into the result table.
    bool upload(PhaseKind kind);

private:
    struct Merge;
    bool failPhase(const QString& text, long number, const QString& description, bool record);

    const WorkerSettings& m_settings;
    ErrorState& m_error;
    Worker m_worker;
    std::array<std::unique_ptr<TextStream>, PhaseKindCount> m_streams;
};

} // namespace qorx::ddc
