/*
 * Opens the repository connection and cuts table codes and field keys by fixed character
 * positions, without checking their length or form.
 */
#include "RecodingRepository.h"

#include "QorxError.h"
#include "RepositoryKeys.h"
#include "db/Database.h"

#include <QFileInfo>

namespace qorx::recoding {

std::shared_ptr<db::Connection> openRepository(const QString& connectionString)
{
    const db::ConnectionInfo info = db::ConnectionInfo::parse(connectionString);
    // A directory fails this test as well as a missing path.
    if (info.engine == db::Engine::SQLite && !QFileInfo(info.dataSource).isFile())
        throw QorxError(db::DatabaseError, QStringLiteral("qorx::db"),
                        QStringLiteral("The repository file %1 does not exist").arg(info.dataSource));
    return db::Connection::open(info);
}

TableParts TableParts::cut(const QString& tableCode)
{
    // Characters past the eighth are ignored, so a field key can be passed whole: "tcibd001.dsca"
    // gives tc, ibd and 001.
    return {tableCode.mid(0, 2), tableCode.mid(2, 3), tableCode.mid(5, 3)};
}

QVariantList TableParts::bound() const
{
    return {schema::boundCode(pac), schema::boundCode(mod), schema::boundCode(flno)};
}

QString tableCodeOfKey(const QString& fieldKey)
{
    return fieldKey.left(8);
}

QString fieldNameOfKey(const QString& fieldKey)
{
    // Position 8 holds the dot; a key of nine characters or fewer gives an empty name.
    return fieldKey.mid(9);
}

} // namespace qorx::recoding
