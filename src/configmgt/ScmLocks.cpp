/*
 * Turns profiles, table codes and function names into text keys and locks those keys on the
 * caller's connection.
 */
#include "ScmLocks.h"

#include "RepositoryKeys.h"

namespace qorx::scm {

void lockProfile(db::Connection& db, qint16 profile, db::LockMode mode)
{
    db.lock(schema::profileLockKey(profile), mode);
}

void lockComponents(db::Connection& db, qint16 profile, const QList<TableCode>& codes)
{
    QStringList keys;
    for (const TableCode& c : codes)
        keys << schema::componentLockKey(profile, c.pac, c.mod, c.flno);
    // Sorting first also puts equal keys side by side.
    keys.sort();
    keys.removeDuplicates();
    for (const QString& key : keys)
        db.lock(key);
}

void lockFunction(db::Connection& db, qint16 profile, const QString& name)
{
    // The name enters the key as given, so callers must spell it alike to meet on one lock.
    db.lock(QStringLiteral("function|%1|").arg(profile) + name);
}

} // namespace qorx::scm
