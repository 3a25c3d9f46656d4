#pragma once

// The last steps of a component's check-in: its header (CheckinZqmap120) and, for a table of an
// M-script, its structure row (CheckInZqmap170). Failures are thrown.

#include "RevisionRows.h"

namespace qorx::scm {

// Carries the development header over to the standard header, decides its status, frees the lock
// (logn emptied), writes the header's revision row ("U" unchanged, "C" changed) and deletes the
// development header. Without a development header the standard header is emptied (revision row
// "C"); without either header nothing is written.
void checkinHeader(db::Connection& db, const Component& component, qint16 revision, const QString& user,
                   const QDateTime& now);

// Moves the structure row in which the component is the child from the development VRC to the
// standard VRC (revision row "U" when the standard VRC had it, "C" when it is added; logn the user
// as given); without a development row the standard row is removed, without either nothing
// happens.
void checkinStructure(db::Connection& db, const Component& component, qint16 revision, const QString& user);

// The status of a header whose status is recomputed: "D" (comment only) when the pre-condition is
// empty and the comment is not, else "M". NULL counts as empty; nothing is trimmed.
QString recomputedStatus(const QVariant& prtx, const QVariant& comt);

} // namespace qorx::scm
