/*
 * Checks and changes user accounts for a host that sees a bool result and two error properties.
 * The invokable methods need a connection set beforehand, run their SQL through UserAccounts and
 * their passwords through PasswordCipher, and turn a QorxError into false. UpdateUserPassword goes
 * through ValidateUser first, so a password is replaced only after the old one has matched.
 */
#include "QorxUserDetails.h"

#include "ComponentRegistry.h"
#include "PasswordCipher.h"
#include "QorxError.h"
#include "UserAccounts.h"
#include "db/ConnectionProperty.h"
#include "db/Database.h"

namespace qorx::usermgt {

QORX_REGISTER_COMPONENT("Qorx20UserMgt.QorxUserDetails", QorxUserDetails);

namespace {

const QString LoginFailed = QStringLiteral("Login Failed !Incorrect Password Entered,Check Your Password.");
const QString UnknownUser = QStringLiteral("Login Failed !Unknown User Name,Check Your User Name.");
const QString IncorrectOldPassword = QStringLiteral("Incorrect Old Password! Please Try Again.");

} // namespace

QorxUserDetails::QorxUserDetails(QObject* parent) : QObject(parent) {}

QorxUserDetails::~QorxUserDetails() = default;

void QorxUserDetails::setOpenConnection(const QVariant& connection)
{
    // No error handling of its own: a failure reaches the host.
    m_connection = db::connectionFromProperty(connection, QStringLiteral("OpenConnection"));
}

// Fills the same member as the OpenConnection property, without the conversion from a QVariant.
void QorxUserDetails::setConnection(std::shared_ptr<db::Connection> connection)
{
    m_connection = std::move(connection);
}

// The public methods call this inside their try blocks, so a host that set no connection gets
// false and the error properties, not an exception.
db::Connection& QorxUserDetails::connection() const
{
    if (!m_connection)
        throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("OpenConnection"));
    return *m_connection;
}

// Only failures write these members. A success leaves the values of an earlier failure in place,
// so the bool result has to be read first.
void QorxUserDetails::setError(long number, const QString& description)
{
    m_errorNumber = static_cast<double>(number);
    m_errDescription = description;
}

// A cipher is built for each call, so the configured key is fetched anew and a bad key setting
// throws from here.
QString QorxUserDetails::CryptPassword(const QString& text, bool encipher) const
{
    return PasswordCipher().CryptPassword(text, encipher);
}

bool QorxUserDetails::EncryptPasswordSafe(const QString& text, QString& result) const
{
    return PasswordCipher().EncryptPasswordSafe(text, result);
}

bool QorxUserDetails::UpdateUserData(const QString& i_StrUsrName, const QString& i_StrFullName,
                                     int i_IntDefProf, const QString& i_StrDefPack,
                                     const QString& i_StrDefModu, const QString& i_StrEdtPath)
{
    try {
        // The range check comes before any SQL: 40000 is above 32767, the 16-bit limit, and fails
        // here.
        const qint16 profile = toInt16(i_IntDefProf, QStringLiteral("UpdateUserData"));
        UserAccounts accounts(connection());
        if (!accounts.profileExists(profile))
            throw QorxError(err::InvalidCall, QStringLiteral("UpdateUserData"),
                            QStringLiteral("The migration profile %1 does not exist").arg(profile));
        // False means that the update matched no row, which is reported as an unknown user.
        if (!accounts.updateUserData(i_StrUsrName, i_StrFullName, profile, i_StrDefPack, i_StrDefModu,
                                     i_StrEdtPath))
            throw QorxError(err::InvalidCall, QStringLiteral("UpdateUserData"),
                            QStringLiteral("The user %1 does not exist").arg(i_StrUsrName));
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description());
        return false;
    }
}

bool QorxUserDetails::ValidateUser(const QString& i_StrUserName, const QString& i_StrPasswrod)
{
    try {
        const std::optional<QString> stored = UserAccounts(connection()).storedPassword(i_StrUserName);
        // A name without a row used to pass with an empty password; it is refused instead.
        if (!stored) {
            // A refusal sets the description alone; ErrorNumber is written only by setError.
            m_errDescription = UnknownUser;
            return false;
        }
        // Exact comparison: letter case counts.
        if (CryptPassword(*stored, false) == i_StrPasswrod)
            return true;
        m_errDescription = LoginFailed;
        return false;
    } catch (const QorxError& e) {
        setError(e.number(), e.description());
        return false;
    }
}

bool QorxUserDetails::UpdateUserPassword(const QString& i_StrUserName, const QString& i_StrOldPassword,
                                         const QString& i_StrPassword)
{
    // ValidateUser catches its own QorxErrors, so it can stand outside the try. Whatever
    // description it left is replaced by the old-password text.
    if (!ValidateUser(i_StrUserName, i_StrOldPassword)) {
        m_errDescription = IncorrectOldPassword;
        return false;
    }
    try {
        // Enciphering comes before the update, so a failure there, such as a new password of 128
        // characters, leaves the stored one unchanged.
        QString enciphered;
        if (EncryptPasswordSafe(i_StrPassword, enciphered))
            UserAccounts(connection()).setPassword(i_StrUserName, enciphered);
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description());
        return false;
    }
}

} // namespace qorx::usermgt
