#pragma once

// Before the field mapping window lists the rules of the chosen profile, the mapping objects that
// the profile only inherits are copied into it: for every field of the chosen domains in the
// table range, the nearest level of the profile chain that holds the table's object is found,
// and when that level is another profile's, the migration-profile handler copies the object (an
// M-script with its whole group) into the chosen profile.

#include "RecodingSession.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qorx::db {
class Connection;
}

namespace qorx::recoding {

inline const QString kProfileHandlerClass = QStringLiteral("Qorx20HandleMigProf.QorxHandleMigProf");
// The data folder the handler is given; it has no meaning here.
inline const QString kHandlerDataFolder = QStringLiteral("c:\\zelk11\\data");

class MappingObjectLocaliser
{
public:
    using HandlerFactory = std::function<std::unique_ptr<QObject>()>;

    // `connection` is the search window's; the handler works on it too. Without a factory the
    // handler is created by its class name.
    MappingObjectLocaliser(const RecodingSession& session, std::shared_ptr<db::Connection> connection,
                           HandlerFactory factory = {});

    // Creates the handler, then copies what the chosen profile inherits. A copy that the handler
    // reports as failed, or an error, ends the run with QorxError (the handler's reason); copies
    // made before it stay, each having been whole.
    void LocaliseMappingObjects();

    // The field keys of the chosen domains in the range ("tcibd001.dsca"), domain after domain.
    QStringList fieldKeys() const;

private:
    struct Level;
    struct TableRow;
    void localiseKey(QObject& handler, const QString& key);
    bool findObject(const TableRow& table, Level& level) const;
    QString relatedTables(qint16 profile, const TableRow& table) const;
    void copy(QObject& handler, qint16 source, const TableRow& table, const QString& related, bool mscript);

    const RecodingSession& m_session;
    std::shared_ptr<db::Connection> m_connection;
    HandlerFactory m_factory;
};

} // namespace qorx::recoding
