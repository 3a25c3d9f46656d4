/*
 * Fills the session with start-up defaults from the registry and, once the typed login passes its
 * checks, with the login and its connection string. ReadRegistryDefaults comes first, because
 * acceptLogin takes the provider from RegProvider and an empty one turns into PostgreSQL.
 */
#include "LoginDefaults.h"

#include "RegistryReader.h"
#include "Vb.h"
#include "db/Database.h"

#include <pwd.h>
#include <unistd.h>

namespace qorx::recoding {

namespace {

// A missing value leaves `into` as it was, so whatever the session held before stays in place.
bool readValue(const RegistryReader& registry, const QString& name, QString& into)
{
    const QVariant value = registry.value(kRegistryKey, name);
    if (!value.isValid())
        return false;
    into = value.toString();
    return true;
}

// The parser reads a value as quoted when its first character after blanks is a quote.
QString connectionValue(const QString& typed)
{
    // The blanks are dropped for the test alone; the text is passed on with them.
    const QString start = vb::LTrim(typed);
    if (typed.contains(QLatin1Char(';')) || start.startsWith(QLatin1Char('"')) ||
        start.startsWith(QLatin1Char('\'')))
        return db::quotedConnectionValue(typed);
    return typed;
}

} // namespace

bool LoginDefaults::ReadRegistryDefaults(const RegistryReader& registry, RecodingSession& session)
{
    // Each result goes into its own variable because reads joined by && would stop at the first
    // missing value and leave the later fields unread.
    const bool server = readValue(registry, QStringLiteral("Server"), session.RegServer);
    const bool database = readValue(registry, QStringLiteral("Database"), session.RegDatabase);
    const bool user = readValue(registry, QStringLiteral("User"), session.RegUser);
    readValue(registry, QStringLiteral("Provider"), session.RegProvider);
    return server && database && user;
}

QString LoginDefaults::WindowsUser()
{
    // Looks up the effective user id, which can differ from the id that started the program; the
    // USER variable serves when the account has no entry or no name.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

std::optional<QString> LoginDefaults::acceptLogin(RecodingSession& session, const QString& server,
                                                  const QString& database, const QString& user,
                                                  const QString& password)
{
    if (vb::Trim(server).isEmpty())
        return kServerEmpty;
    // Stored before the user check, so a login refused for its user name still leaves the new
    // server in the session, beside the earlier user, password and connection string.
    session.LoginServer = server;
    if (vb::Trim(user).isEmpty())
        return kUserEmpty;
    session.LoginUser = user;
    session.LoginPassword = password;
    session.RepositoryConnString = connectionString(session.RegProvider, server, database, user, password);
    return std::nullopt;
}

QString LoginDefaults::connectionString(const QString& provider, const QString& server,
                                        const QString& database, const QString& user, const QString& password)
{
    return QStringLiteral("Provider=") + (provider.isEmpty() ? QStringLiteral("PostgreSQL") : provider) +
           QStringLiteral(";Data Source=") + connectionValue(server) + QStringLiteral(";Initial Catalog=") +
           connectionValue(database) + QStringLiteral(";User ID=") + connectionValue(user) +
           QStringLiteral(";Password=") + connectionValue(password) + QStringLiteral(";");
}

} // namespace qorx::recoding
