/*
 * Holds the SQL for user rows in zqusr100 and the existence check for profiles in zqmap100. Rows
 * are found by the bytes userKey makes of the user name; names, passwords and profile numbers pass
 * through the varbinary helpers, while the other columns are plain text. Passwords arrive and
 * leave enciphered, since no method here calls the cipher. A missing row is an empty optional or
 * false in most lookups, and failures are thrown to the caller.
 */
#include "UserAccounts.h"

#include "QorxError.h"
#include "db/Database.h"
#include "db/Varbinary.h"

namespace qorx::usermgt {
namespace {

namespace vb = db::varbinary;

// An empty text is stored as an empty text, never NULL, so that readers comparing with '' find it.
QVariant text(const QString& s)
{
    // A default-constructed QString is null, while "" is empty but not null; addUser relies on
    // this when it passes text({}).
    return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
}

} // namespace

// Every query by user goes through this key, so reads and writes agree on its form. A name with é
// (code 233) passes, one with € (code 8364) is refused before any SQL runs.
QByteArray userKey(const QString& user)
{
    for (const QChar c : user)
        if (c.unicode() > 0xFF)
            throw QorxError(
                err::InvalidCall, QStringLiteral("UserName"),
                QStringLiteral("Invalid procedure call or argument: the user name holds a character "
                               "outside the single-byte character set"));
    return vb::fromText(user);
}

// The password column is left out on purpose of scope: setPassword alone changes it on an existing
// row.
bool UserAccounts::updateUserData(const QString& user, const QString& fullName, qint16 profile,
                                  const QString& package, const QString& module, const QString& editor)
{
    return m_connection.exec(
               QStringLiteral("update zqusr100 set name = ?, defa = ?, cpac = ?, cmod = ?, edtr = ? "
                              "where usrn = ?"),
               {text(fullName), vb::fromInt(profile), text(package), text(module), text(editor),
                userKey(user)}) > 0;
}

std::optional<UserAccounts::Record> UserAccounts::record(const QString& user)
{
    db::Rows rows = m_connection.query(
        QStringLiteral("select name, defa, cpac, cmod, edtr from zqusr100 where usrn = ?"), {userKey(user)});
    if (!rows.next())
        return std::nullopt;
    // The indexes follow the column order of the select; defa, index 1, is filled in below because
    // it may be missing.
    Record r{rows.text(0), std::nullopt, rows.text(2), rows.text(3), rows.text(4)};
    if (!rows.isNull(1)) {
        const QByteArray defa = vb::bytesOf(rows.value(1));
        // NULL and zero-length bytes both mean no profile, so toInt is reached only with bytes to
        // convert. workingProfileOf keeps the same rule.
        if (!defa.isEmpty())
            r.profile = vb::toInt(defa);
    }
    return r;
}

bool UserAccounts::profileExists(qint32 profile)
{
    return m_connection.scalar(QStringLiteral("select count(*) from zqmap100 where mprf = ?"), {profile})
               .toLongLong() > 0;
}

// Tells two cases apart: no row gives an empty optional, which ValidateUser reports as an unknown
// user, while a row with a NULL password throws.
std::optional<QString> UserAccounts::storedPassword(const QString& user)
{
    db::Rows rows =
        m_connection.query(QStringLiteral("select pswd from zqusr100 where usrn = ?"), {userKey(user)});
    if (!rows.next())
        return std::nullopt;
    if (rows.isNull(0))
        throw QorxError(err::InvalidUseOfNull, QStringLiteral("ValidateUser"),
                        QStringLiteral("Invalid use of Null"));
    return vb::toText(vb::bytesOf(rows.value(0)));
}

// Reports nothing when no row matches, so the caller has to know that the user exists;
// UpdateUserPassword learns it from ValidateUser.
void UserAccounts::setPassword(const QString& user, const QString& enciphered)
{
    m_connection.exec(QStringLiteral("update zqusr100 set pswd = ? where usrn = ?"),
                      {vb::fromText(enciphered), userKey(user)});
}

bool UserAccounts::exists(const QString& user)
{
    return m_connection
               .scalar(QStringLiteral("select count(*) from zqusr100 where usrn = ?"), {userKey(user)})
               .toLongLong() > 0;
}

QString UserAccounts::editorOf(const QString& user)
{
    // A null value turns into an empty text, so the caller cannot tell it from an editor stored as
    // empty.
    return m_connection.scalar(QStringLiteral("select edtr from zqusr100 where usrn = ?"), {userKey(user)}).toString();
}

std::optional<qint32> UserAccounts::workingProfileOf(const QString& user)
{
    const QVariant defa = m_connection.scalar(QStringLiteral("select defa from zqusr100 where usrn = ?"), {userKey(user)});
    if (!defa.isValid() || defa.isNull())
        return std::nullopt;
    const QByteArray bytes = db::varbinary::bytesOf(defa);
    if (bytes.isEmpty())
        return std::nullopt;
    return db::varbinary::toInt(bytes);
}

// The password must be enciphered already, and the profile is stored without asking profileExists,
// so both are up to the caller.
void UserAccounts::addUser(const QString& user, const QString& fullName, qint32 profile,
                           const QString& editor, const QString& enciphered)
{
    if (user.isEmpty())
        throw QorxError(err::InvalidCall, QStringLiteral("AddUser"),
                        QStringLiteral("A user name is required"));
    // This lookup also builds the key, so a name outside Latin-1 fails here, before the insert.
    if (exists(user))
        throw QorxError(err::InvalidCall, QStringLiteral("AddUser"),
                        QStringLiteral("The user %1 exists already").arg(user));
    m_connection.exec(QStringLiteral("insert into zqusr100 (usrn, name, pswd, defa, cpac, cmod, edtr) "
                                     "values (?, ?, ?, ?, ?, ?, ?)"),
                      {userKey(user), text(fullName), vb::fromText(enciphered), vb::fromInt(profile),
                       text({}), text({}), text(editor)});
}

} // namespace qorx::usermgt
