#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace qorx::db {
class Connection;
}

namespace qorx::usermgt {

// The rows of zqusr100 as the user accounts see them. Names and passwords are kept whole, never
// cut to 30 characters (a cut would let a long password validate by its first characters only):
// what is written is what is compared.
class UserAccounts
{
public:
    explicit UserAccounts(db::Connection& connection) : m_connection(connection) {}

    // Writes the user's full name, working profile, default package and module and editor path;
    // false, with nothing written, for a name without a row.
    bool updateUserData(const QString& user, const QString& fullName, qint16 profile, const QString& package,
                        const QString& module, const QString& editor);

    // What a user's row holds besides the password; nothing when the user has no row.
    struct Record
    {
        QString fullName;
        std::optional<qint32> profile; // the working profile, when set
        QString package;
        QString module;
        QString editor;
    };
    std::optional<Record> record(const QString& user);

    // Whether the migration profile has its row in zqmap100.
    bool profileExists(qint32 profile);

    // The enciphered password of the user; nothing when the user has no row. Throws QorxError 94
    // when the row's password is NULL.
    std::optional<QString> storedPassword(const QString& user);

    // Replaces the user's enciphered password.
    void setPassword(const QString& user, const QString& enciphered);

    // Creates a user row; the rows are otherwise made by the database administrator. Throws
    // QorxError when the user exists already.
    void addUser(const QString& user, const QString& fullName, qint32 profile, const QString& editor,
                 const QString& enciphered);

    bool exists(const QString& user);

    // The user's editor command (edtr); empty when none is set or the user has no row.
    QString editorOf(const QString& user);

    // The user's working profile (defa); nothing when it is not set or the user has no row.
    std::optional<qint32> workingProfileOf(const QString& user);

private:
    db::Connection& m_connection;
};

// The varbinary key of a user name; throws QorxError 5 for a character outside Latin-1, which no
// stored name can hold.
QByteArray userKey(const QString& user);

} // namespace qorx::usermgt
