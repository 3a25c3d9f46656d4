#pragma once

// The profile import behind clsImport: validation of an export folder, the keys of its profiles
// and the load, each public operation all or nothing in one transaction on the host's
// connection.

#include "db/Database.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace qorx::db {
class Connection;
}

namespace qorx::impexp {

class KeyMap;
struct ImportLog;
struct ProfileKey;
struct ProfileLine;

// The component's properties, which the operations read and write.
struct ImportProperties
{
    qint16 profiletoOverwrite = 0;
    bool createUpdateProfile = false;
    QString parentProfileforImport;
    qint16 depthofParentProfileforImport = 0;
    QString lastModifiedUser;
    bool overWriteProfile = false;
    QString path;
    // Kept for hosts that set them; the dictionaries load on the import's own connection.
    QString databaseServer;
    QString databaseName;
    QString databaseUser;
    QString databasePassword;
    QString oldVrcDetails;
    QString newVrcDetails;
    QString applications;
    bool scmEnabled = false;
    QString rollBackInfo;
    QString zelkDataPath;
};

// What an operation that returned False left in ErrorNumber and ErrorDescription.
struct ImportError
{
    qint16 number = 0;
    QString description;
};

// What an import tells while it runs: each file of the folder it stored, and each application
// the folder brings. Nothing of it is committed before the operation returns True.
struct ImportProgress
{
    enum class Kind {
        // A file of the folder: `name` is the file, `rows` the rows stored from it.
        File,
        // An application: `name` is its code; `loaded` when its dictionary came from the folder
        // (`rows` in all of its files), else the repository's was kept.
        Application,
    };
    Kind kind = Kind::File;
    QString name;
    qint64 rows = 0;
    bool loaded = false;
};
using ImportProgressObserver = std::function<void(const ImportProgress&)>;

class ProfileImporter
{
public:
    // `connection` may be null (a host that never set DataConnection): the operation then fails at
    // its first statement with error 91 ("... not set: DataConnection") and changes nothing.
    ProfileImporter(db::Connection* connection, ImportProperties& properties);

    void setProgressObserver(ImportProgressObserver observer) { m_progress = std::move(observer); }

    // Each is one call of the component's operation: True, or False with `error` set and every
    // change of the repository undone.
    bool validateAndImport(ImportError& error);
    bool importProfile(ImportError& error);
    bool loadToMap150(ImportError& error);

private:
    void validate();
    void overwrite(const ProfileLine& line, const ImportLog& log, ProfileKey& newKey);
    // ImportProfile's work; returns the RollBackInfo entries of what it added.
    QString importAll();
    QString createProfiles(const KeyMap& keys);
    // Keeps the dictionary loaders of `code` out until the call's transaction ends, and with
    // Exclusive (before its dictionary is deleted or loaded) other imports that bring it too.
    // Raises 70 when one of them has it, or when a loader that did not finish left its rows to
    // be undone (the loader's recovery does that).
    void claimApplication(const QString& code, db::LockMode mode);
    void fileLoaded(const QString& file, qint64 rows);
    db::Connection& db();

    db::Connection* m_connection;
    ImportProperties& m_p;
    ImportProgressObserver m_progress;
    QHash<QString, db::LockMode> m_claimed;
};

} // namespace qorx::impexp
