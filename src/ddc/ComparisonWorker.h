#pragma once

// The run of one comparison worker: its phases one after the other, each prepared, compared and
// loaded before the next starts, with a progress line in the run log around every step. The first
// failing step ends the run.

#include "DictionaryPhases.h"
#include "WorkerSettings.h"

namespace qorx::ddc {

class ComparisonWorker
{
public:
    using Worker = DictionaryPhases::Worker;

    explicit ComparisonWorker(Worker worker);

    WorkerSettings& settings() { return m_settings; }
    const WorkerSettings& settings() const { return m_settings; }
    const ErrorState& error() const { return m_error; }

    // True when every phase succeeded. A failed step stands in the run log and the error state.
    // Raises when not even the failure can be written (no run log, or a closed one).
    bool doComparison();

private:
    Worker m_worker;
    WorkerSettings m_settings;
    ErrorState m_error;
    DictionaryPhases m_phases;
};

} // namespace qorx::ddc
