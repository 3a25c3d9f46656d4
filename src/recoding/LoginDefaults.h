#pragma once

// Start-up and login of the recoding utility: the defaults from the registry, the operating-system
// account of the person running it, the checks of the login window's OK and the repository
// connection string built from what was typed.

#include "RecodingSession.h"

#include <QString>

#include <optional>

namespace qorx {
class RegistryReader;
}

namespace qorx::recoding {

inline const QString kRegistryKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvo\\Zelk\\Zelk2.0");
inline const QString kRegistryMessage =
    QStringLiteral("Unable to Obtain Information from Registry..! Installation Not Properly Done");
// The login window's message title; the two blanks are the system's own.
inline const QString kLoginTitle = QStringLiteral("Recoding  Utility");
inline const QString kServerEmpty = QStringLiteral("Server Name Cannot Be Empty");
inline const QString kUserEmpty = QStringLiteral("User Name Cannot Be Empty");

class LoginDefaults
{
public:
    // Reads the values Server, Database and User (and the optional Provider) of the utility's
    // key into RegServer, RegDatabase, RegUser (RegProvider). All three are read before any is
    // tested; false when any of them is missing.
    static bool ReadRegistryDefaults(const RegistryReader& registry, RecodingSession& session);

    // The operating-system account running the program, whole.
    static QString WindowsUser();

    // OK of the login window: the message of the first check that fails (server first, then user;
    // nothing of what comes after a failed check is stored), or nothing once LoginServer,
    // LoginUser, LoginPassword and RepositoryConnString are stored. Texts are kept as typed.
    static std::optional<QString> acceptLogin(RecodingSession& session, const QString& server,
                                              const QString& database, const QString& user,
                                              const QString& password);

    // "Provider=<provider>;Data Source=<server>;Initial Catalog=<database>;User ID=<user>;
    // Password=<password>;" (PostgreSQL when `provider` is empty). Each value goes in as typed,
    // except that one holding ";" or starting with a quote is put between double quotes, so that
    // no typed text can end its value early and add a key of its own.
    static QString connectionString(const QString& provider, const QString& server, const QString& database,
                                    const QString& user, const QString& password);
};

} // namespace qorx::recoding
