#pragma once

// The property functions over WorkerSettings that every comparison component shows its host.
// Each component still declares its own Q_PROPERTY lines (which properties it has and their
// types); these are the functions they name.

#include "WorkerSettings.h"
#include "db/ConnectionProperty.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace qorx::ddc {

// `Component` gives this base (a friend) settings() and lastError().
template <class Component> class SettingsProperties
{
public:
    void setActiveConnection(const QVariant& connection)
    {
        s().connection = db::connectionFromProperty(connection, QStringLiteral("ActiveConnection"));
    }
    void setConnection(std::shared_ptr<db::Connection> connection) { s().connection = std::move(connection); }
    double runNumber() const { return s().runNumber; }
    void setRunNumber(double v) { s().runNumber = v; }
    QString sourceApplication() const { return s().sourceApplication; }
    void setSourceApplication(const QString& v) { s().sourceApplication = v; }
    QString targetApplication() const { return s().targetApplication; }
    void setTargetApplication(const QString& v) { s().targetApplication = v; }
    QString separator() const { return s().separator; }
    void setSeparator(const QString& v) { s().separator = v; }
    QString filesPath() const { return s().filesPath; }
    void setFilesPath(const QString& v) { s().filesPath = v; }
    int getErrorNumber() const { return component().lastError().number; }
    QString getErrorDescription() const { return component().lastError().description; }
    QString databaseServerName() const { return s().bulkCopy.serverName; }
    void setDatabaseServerName(const QString& v) { s().bulkCopy.serverName = v; }
    QString databaseUserName() const { return s().bulkCopy.userName; }
    void setDatabaseUserName(const QString& v) { s().bulkCopy.userName = v; }
    void setDatabasePassword(const QString& v) { s().bulkCopy.password = v; }
    QString databaseName() const { return s().bulkCopy.databaseName; }
    void setDatabaseName(const QString& v) { s().bulkCopy.databaseName = v; }

protected:
    WorkerSettings& s() { return static_cast<Component&>(*this).settings(); }
    const WorkerSettings& s() const { return component().settings(); }
    // The readers of write-only properties: reading gives nothing.
    QVariant writeOnly() const { return {}; }
    QString writeOnlyText() const { return {}; }

private:
    const Component& component() const { return static_cast<const Component&>(*this); }
};

} // namespace qorx::ddc
