/*
 * Turns a property value into a shared connection by looking at its exact type: a connection
 * pointer is returned as it is, even a null one, and a text is opened.
 */
#include "ConnectionProperty.h"

#include "QorxError.h"

namespace qorx::db {

std::shared_ptr<Connection> connectionFromProperty(const QVariant& value, const QString& property)
{
    if (value.metaType() == QMetaType::fromType<std::shared_ptr<Connection>>())
        return value.value<std::shared_ptr<Connection>>();
    if (value.metaType().id() == QMetaType::QString)
        return Connection::open(value.toString());
    throw QorxError(err::TypeMismatch, property,
                    QStringLiteral("Type mismatch: %1 takes an open connection").arg(property));
}

} // namespace qorx::db
