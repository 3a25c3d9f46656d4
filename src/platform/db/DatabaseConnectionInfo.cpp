#include "DatabaseInternal.h"

namespace qorx::db {

namespace {

// Splits "a=1;b='x;y'" into key/value pairs. Values may be quoted with ' or " so that they can
// hold a ';'; a doubled quote inside a quoted value stands for one quote.
QList<QPair<QString, QString>> splitPairs(const QString& text)
{
    QList<QPair<QString, QString>> pairs;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int eq = text.indexOf(QLatin1Char('='), i);
        const int semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            const QString rest = text.mid(i, semi < 0 ? -1 : semi - i).trimmed();
            if (!rest.isEmpty())
                fail(QStringLiteral("Malformed connection string: '%1' is not a key=value pair").arg(rest));
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        if (key.isEmpty())
            fail(QStringLiteral("Malformed connection string: a value has no key"));
        int j = eq + 1;
        while (j < n && text.at(j) == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n && (text.at(j) == QLatin1Char('\'') || text.at(j) == QLatin1Char('"'))) {
            const QChar quote = text.at(j++);
            bool closed = false;
            while (j < n) {
                if (text.at(j) == quote) {
                    if (j + 1 < n && text.at(j + 1) == quote) {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    closed = true;
                    break;
                }
                value += text.at(j++);
            }
            if (!closed)
                fail(QStringLiteral("Malformed connection string: the value of '%1' has no closing quote").arg(key));
            const int next = text.indexOf(QLatin1Char(';'), j);
            if (!text.mid(j, next < 0 ? -1 : next - j).trimmed().isEmpty())
                fail(QStringLiteral("Malformed connection string: text after the quoted value of '%1'").arg(key));
            i = next < 0 ? n : next + 1;
        } else {
            const int next = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, next < 0 ? -1 : next - j).trimmed();
            i = next < 0 ? n : next + 1;
        }
        pairs.append({key, value});
    }
    return pairs;
}

QString quoteIfNeeded(const QString& value)
{
    if (!value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('\'')) &&
        !value.startsWith(QLatin1Char('"')) && value.trimmed() == value)
        return value;
    return quotedConnectionValue(value);
}

Engine engineOfProvider(const QString& provider)
{
    const QString p = provider.trimmed().toLower();
    if (p == QLatin1String("sqlite") || p == QLatin1String("qsqlite") || p == QLatin1String("sqlite3"))
        return Engine::SQLite;
    if (p == QLatin1String("postgresql") || p == QLatin1String("postgres") || p == QLatin1String("pgsql") ||
        p == QLatin1String("qpsql"))
        return Engine::PostgreSQL;
    fail(QStringLiteral("Unknown provider '%1': use Provider=SQLite or Provider=PostgreSQL").arg(provider));
}

} // namespace

QString quotedConnectionValue(const QString& value)
{
    QString q = value;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// ---------------------------------------------------------------------------------------------
// ConnectionInfo

// "host", "host:port" or, as SQL Server writes it, "host,port".
static int portSeparator(const QString& ds)
{
    const qsizetype comma = ds.lastIndexOf(QLatin1Char(','));
    if (comma > 0)
        return int(comma);
    if (ds.startsWith(QLatin1Char('[')))
        return ds.contains(QLatin1String("]:")) ? int(ds.indexOf(QLatin1String("]:")) + 1) : -1;
    const qsizetype colon = ds.lastIndexOf(QLatin1Char(':'));
    return colon > 0 && ds.count(QLatin1Char(':')) == 1 ? int(colon) : -1;
}

QString ConnectionInfo::host() const
{
    const QString ds = dataSource.trimmed();
    const int sep = portSeparator(ds);
    QString h = sep > 0 ? ds.left(sep) : ds;
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    return h.isEmpty() ? QStringLiteral("localhost") : h;
}

int ConnectionInfo::port() const
{
    const QString explicitPort = keys.value(QStringLiteral("port"));
    if (!explicitPort.isEmpty()) {
        bool ok = false;
        const int p = explicitPort.toInt(&ok);
        if (ok)
            return p;
    }
    const QString ds = dataSource.trimmed();
    const int sep = portSeparator(ds);
    if (sep > 0) {
        bool ok = false;
        const int p = ds.mid(sep + 1).trimmed().toInt(&ok);
        if (ok)
            return p;
    }
    return 5432;
}

ConnectionInfo ConnectionInfo::parse(const QString& connectionString)
{
    const QString text = connectionString.trimmed();
    if (text.isEmpty())
        fail(QStringLiteral("The connection string is empty"));
    ConnectionInfo info;
    if (!text.contains(QLatin1Char('='))) {
        info.engine = Engine::SQLite;
        info.provider = QStringLiteral("SQLite");
        info.dataSource = text;
        info.keys.insert(QStringLiteral("provider"), info.provider);
        info.keys.insert(QStringLiteral("data source"), text);
        return info;
    }
    for (const auto& [key, value] : splitPairs(text))
        info.keys.insert(key.toLower(), value);

    auto pick = [&](std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const auto it = info.keys.constFind(QLatin1String(n));
            if (it != info.keys.constEnd())
                return it.value();
        }
        return QString();
    };
    info.provider = pick({"provider", "driver"});
    info.engine = info.provider.isEmpty() ? Engine::SQLite : engineOfProvider(info.provider);
    if (info.provider.isEmpty())
        info.provider = QStringLiteral("SQLite");
    info.dataSource = pick({"data source", "server", "host", "datasource"});
    info.initialCatalog = pick({"initial catalog", "database", "dbname"});
    info.userId = pick({"user id", "uid", "user", "username"});
    info.password = pick({"password", "pwd"});
    if (info.dataSource.isEmpty() && info.engine == Engine::SQLite)
        fail(QStringLiteral("The connection string names no Data Source (the SQLite file)"));
    if (info.engine == Engine::PostgreSQL && info.initialCatalog.isEmpty())
        fail(QStringLiteral("The connection string names no Initial Catalog (the PostgreSQL database)"));
    return info;
}

QString ConnectionInfo::withDefaultPassword(const QString& connectionString, const QString& password)
{
    if (password.isEmpty() || !connectionString.contains(QLatin1Char('=')))
        return connectionString;
    const ConnectionInfo info = parse(connectionString);
    if (info.keys.contains(QStringLiteral("password")) || info.keys.contains(QStringLiteral("pwd")))
        return connectionString;
    QString text = connectionString.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text + QStringLiteral(";Password=") + quoteIfNeeded(password);
}

QString ConnectionInfo::toString() const
{
    QStringList parts;
    parts << QStringLiteral("Provider=") + (engine == Engine::SQLite ? QStringLiteral("SQLite")
                                                                     : QStringLiteral("PostgreSQL"));
    parts << QStringLiteral("Data Source=") + quoteIfNeeded(dataSource);
    if (!initialCatalog.isEmpty())
        parts << QStringLiteral("Initial Catalog=") + quoteIfNeeded(initialCatalog);
    if (!userId.isEmpty())
        parts << QStringLiteral("User ID=") + quoteIfNeeded(userId);
    if (!password.isEmpty())
        parts << QStringLiteral("Password=") + quoteIfNeeded(password);
    if (keys.contains(QStringLiteral("port")))
        parts << QStringLiteral("Port=") + keys.value(QStringLiteral("port"));
    return parts.join(QLatin1Char(';'));
}

QString ConnectionInfo::redacted() const
{
    ConnectionInfo copy = *this;
    if (!copy.password.isEmpty())
        copy.password = QStringLiteral("****");
    return copy.toString();
}

} // namespace qorx::db
