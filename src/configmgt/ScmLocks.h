#pragma once

// The locks of one operation on a profile's mapping objects or library functions. Every
// operation takes them at the start of its write transaction, in this order: the profile, then
// its components sorted, so that two users never wait for each other in a circle. On SQLite the
// write transaction alone already keeps every other writer out; the locks matter on PostgreSQL.

#include "ScmTypes.h"

#include "db/Database.h"

#include <QList>

namespace qorx::scm {

// Shared for work on some objects of the profile; exclusive for work on all of it (deleting its
// revisions) and for each object of a global operation, whose tables are known only once it runs.
void lockProfile(db::Connection& db, qint16 profile, db::LockMode mode);
// The components' keys in sorted order (a code listed twice is locked once).
void lockComponents(db::Connection& db, qint16 profile, const QList<TableCode>& codes);
void lockFunction(db::Connection& db, qint16 profile, const QString& name);

} // namespace qorx::scm
