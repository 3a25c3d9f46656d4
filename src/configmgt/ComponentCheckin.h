#pragma once

// Checking one component in (Checkin_Component), its first complete revision
// (Create_Initial_Revision) and the removal of a development copy (Remove_Checkout_Copy). Each runs
// on the caller's transaction and throws on failure; in a global operation ("G") each also adds
// its report to `log`, which the caller writes to the SCM log once the transaction has committed.

#include "RevisionRows.h"

#include <QDateTime>

namespace qorx::scm {

// What the log lines of a global operation need besides the rows.
struct LogContext
{
    QStringList* lines = nullptr; // null: no log
    QString lockedBy;             // logn of the component's development header, "" without one
    bool on() const { return lines != nullptr; }
};

struct ComponentCheckin
{
    // The profile, its own VRC as the caller gives it, the development VRC and the table code
    // cut from the caller's text.
    Component component;
    QString user;
    QString rinf;
    QString isid;
    qint16 revision = 0;
    bool mscript = false;
};

// Writes revision `revision` of the component: its zqmap110 row, the deltas of its field rules,
// main-query parts and functions text, its structure row (M-script) and header; the development
// copy is gone afterwards and the lock released.
void checkinComponent(db::Connection& db, const ComponentCheckin& checkin, const QDateTime& now,
                      const LogContext& log);

// Writes revision `revision` as a complete copy ("C") of the component's rows under `source`,
// filed under the component's standard VRC.
void createInitialRevision(db::Connection& db, const Component& component, const Vrc& source,
                           const QString& isid, const QString& user, qint16 revision, const QDateTime& now,
                           const LogContext& log);

// Deletes the component's development rows and header and frees its standard header.
void removeCheckoutCopy(db::Connection& db, const Component& component, const LogContext& log);

} // namespace qorx::scm
