#pragma once

// The connection property of a component (`OpenConnection`, `DataConnection`,
// `ActiveConnection`): the host hands over its open connection, which the component uses but
// never closes, or, from hosts that can only pass texts (the command line's invoke), a connection
// string that the component opens once on the host's behalf.

#include "db/Database.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<qorx::db::Connection>)

namespace qorx::db {

// The connection a property value stands for. Throws QorxError 13 naming the property when the
// value is neither form; opening a connection string throws as Connection::open does.
std::shared_ptr<Connection> connectionFromProperty(const QVariant& value, const QString& property);

} // namespace qorx::db
