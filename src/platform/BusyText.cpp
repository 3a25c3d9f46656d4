/*
 * Words the lock-timeout message, giving the wait in seconds.
 */
#include "BusyText.h"

namespace qorx {

QString secondsText(int milliseconds)
{
    // 1000 ms gives exactly "1", hence the singular; 1500 gives "1.5 seconds".
    const QString n = QString::number(milliseconds / 1000.0, 'g', 10);
    return n + (n == QLatin1String("1") ? QStringLiteral(" second") : QStringLiteral(" seconds"));
}

QString busySentence(const QString& what, const QString& holder, int waitedMs)
{
    // Filled in one pass, so a "%2" inside `what` stays literal.
    return QStringLiteral(
               "%1 is busy: %2, and the wait for it ran out after %3. Try again once that program has "
               "finished, or let commands wait longer with QORX_LOCK_TIMEOUT=SECONDS")
        .arg(what, holder, secondsText(waitedMs));
}

} // namespace qorx
