#pragma once

#include "db/ConnectionProperty.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace qorx::usermgt {

class PasswordCipher;

// The user accounts of the repository: a user's data, the password check and the password
// change, on the connection the host hands over. The component never opens, closes or begins a
// transaction on that connection; the host owns it.
class QorxUserDetails : public QObject
{
    Q_OBJECT
    // The host's open connection: a std::shared_ptr<qorx::db::Connection>, or, for hosts that
    // can only pass texts (the command line's invoke), a connection string that is opened once
    // here on the host's behalf.
    Q_PROPERTY(QVariant OpenConnection READ writeOnly WRITE setOpenConnection)
    Q_PROPERTY(QString ErrDescription READ errDescription)
    Q_PROPERTY(double ErrorNumber READ errorNumber)
public:
    explicit QorxUserDetails(QObject* parent = nullptr);
    ~QorxUserDetails() override;

    void setOpenConnection(const QVariant& connection);
    // OpenConnection is write-only: reading it gives nothing.
    QVariant writeOnly() const { return {}; }
    void setConnection(std::shared_ptr<db::Connection> connection);
    QString errDescription() const { return m_errDescription; }
    double errorNumber() const { return m_errorNumber; }

    // The profile is a 16-bit number: a larger one fails with 6. A user without a row, or a
    // profile that does not exist, fails with 5 and changes nothing: the user would otherwise be
    // told the change was made, or be left with a working profile where nothing can be saved.
    Q_INVOKABLE bool UpdateUserData(const QString& i_StrUsrName, const QString& i_StrFullName,
                                    int i_IntDefProf, const QString& i_StrDefPack,
                                    const QString& i_StrDefModu, const QString& i_StrEdtPath);
    // True when the password is the user's, letter case counting. A user without a row is refused.
    Q_INVOKABLE bool ValidateUser(const QString& i_StrUserName, const QString& i_StrPasswrod);
    Q_INVOKABLE bool UpdateUserPassword(const QString& i_StrUserName, const QString& i_StrOldPassword,
                                        const QString& i_StrPassword);

private:
    QString CryptPassword(const QString& text, bool encipher) const;
    bool EncryptPasswordSafe(const QString& text, QString& result) const;
    db::Connection& connection() const;
    void setError(long number, const QString& description);

    std::shared_ptr<db::Connection> m_connection;
    double m_errorNumber = 0;
    QString m_errDescription;
};

} // namespace qorx::usermgt
