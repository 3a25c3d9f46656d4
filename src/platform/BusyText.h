#pragma once

// The words every program uses when its wait for a lock that another program holds runs out, so
// that a user meets one sentence, whatever was busy and wherever it is told.

#include <QString>

namespace qorx {

// "30 seconds", "0.5 seconds", "1 second".
QString secondsText(int milliseconds);

// "<what> is busy: <holder>, and the wait for it ran out after 30 seconds. Try again once that
// program has finished, or let commands wait longer with QORX_LOCK_TIMEOUT=SECONDS"; `holder` says
// who holds the lock ("process 4711 (...) holds its lock").
QString busySentence(const QString& what, const QString& holder, int waitedMs);

} // namespace qorx
