#pragma once

// The per-thread current-error record of the component platform: the number, source and
// description of the last error left on the calling thread. A component fills it where its
// contract leaves a failure there instead of in its own error properties; a host clears it before
// a call and reads it after a False result. Each thread has its own record.

#include <QString>

namespace qorx {

class QorxError;

struct CurrentError
{
    long number = 0;
    QString source;
    QString description;

    bool isSet() const { return number != 0; }

    // The calling thread's record.
    static CurrentError get();
    static void set(long number, const QString& source, const QString& description);
    static void set(const QorxError& error);
    static void clear();
};

} // namespace qorx
