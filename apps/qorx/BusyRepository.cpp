#include "BusyRepository.h"

#include "db/Database.h"

namespace qorx::host {

void reportBusyRepository(const QString& command, const db::BusyWatch& watch, Io& io)
{
    if (!watch.busy())
        return;
    const QString waited = QString::number(watch.waitedMs() / 1000.0, 'g', 10);
    io.err << "qorx " << command << ": the repository is busy: " << watch.holder()
           << ", and the wait for it ran out after " << waited
           << (waited == QLatin1String("1") ? " second" : " seconds")
           << ". Try again once that program has finished, or let commands wait longer with "
              "QORX_LOCK_TIMEOUT=SECONDS (see docs/repository.md)\n";
}

} // namespace qorx::host
