#pragma once

// The connection property of a component (OpenConnection, ActiveConnection): the host hands over
// its open connection, or, when it can only pass texts (the command line's invoke), a connection
// string that is opened once on the host's behalf.

#include "db/Database.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<qorx::db::Connection>)

namespace qorx::db {

// The connection a property value stands for: a std::shared_ptr<Connection> as given, or a
// connection string opened here (its failure raises). Anything else raises 13 (type mismatch)
// naming the property.
std::shared_ptr<Connection> connectionFromProperty(const QVariant& value, const QString& property);

} // namespace qorx::db
