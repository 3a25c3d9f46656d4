#pragma once

#include <QtGlobal>

namespace qorx::test {

// A process that is gone, or a zombie nobody reaps.
bool processGone(qint64 pid);

// The calling thread's number, for threadSleeps.
qint64 currentThread();

// A thread of this process that waits in the kernel (for a lock, a timer, input); false when it
// runs or is gone.
bool threadSleeps(qint64 thread);

} // namespace qorx::test
