#include "DataSources.h"

#include "QorxError.h"
#include "db/Database.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace qorx::script {

std::shared_ptr<db::Connection> openDataSource(const QString& dsn, const QString& login, const QString& password)
{
    const QString name = dsn.trimmed();
    db::ConnectionInfo info;
    if (name.contains(QLatin1Char('='))) {
        info = db::ConnectionInfo::parse(name);
        if (!login.isEmpty())
            info.userId = login;
        if (!password.isEmpty())
            info.password = password;
    } else if (!name.isEmpty() && QFileInfo(name).isFile()) {
        info = db::ConnectionInfo::parse(name);
    } else {
        static const QRegularExpression server(QStringLiteral(R"(^([^/\s]+)/([^/\s]+)$)"));
        const QRegularExpressionMatch m = server.match(name);
        if (!m.hasMatch())
            throw QorxError(db::DatabaseError, QStringLiteral("Data source"),
                            QStringLiteral("Data source name '%1' not found: it is neither a connection string, "
                                           "an existing SQLite file nor host[:port]/database")
                                .arg(name));
        info.engine = db::Engine::PostgreSQL;
        info.provider = QStringLiteral("PostgreSQL");
        info.dataSource = m.captured(1);
        info.initialCatalog = m.captured(2);
        info.userId = login;
        info.password = password;
    }
    return db::Connection::openReadOnly(info);
}

} // namespace qorx::script
