#include "SqlDrivers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QPluginLoader>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlDriverPlugin>

#include <memory>

namespace qorx {

namespace {

// The plugin files of the drivers the repository opens, as Qt names them on this platform.
QString pluginFileName(const QString& driver)
{
    if (driver == QLatin1String("QSQLITE"))
        return QStringLiteral("libqsqlite.so");
    if (driver == QLatin1String("QPSQL"))
        return QStringLiteral("libqsqlpsql.so");
    return {};
}

// Creates the driver through the plugin it was found in; the loader stays with it so that the
// plugin is never looked up again.
class PluginDriverCreator final : public QSqlDriverCreatorBase
{
public:
    PluginDriverCreator(std::unique_ptr<QPluginLoader> loader, QSqlDriverPlugin* plugin, QString driver)
        : m_loader(std::move(loader)), m_plugin(plugin), m_driver(std::move(driver))
    {
    }

    QSqlDriver* createObject() const override { return m_plugin->create(m_driver); }

private:
    std::unique_ptr<QPluginLoader> m_loader;
    QSqlDriverPlugin* m_plugin;
    QString m_driver;
};

// Registers the driver from the first plugin folder whose file of that name is a SQL driver
// plugin that names it; false when none is, so that Qt's discovery decides.
bool registerFromPluginFile(const QString& driver)
{
    const QString fileName = pluginFileName(driver);
    if (fileName.isEmpty())
        return false;
    // The folders Qt's discovery lists, in its order: QT_PLUGIN_PATH, Qt's plugin folder, the
    // program's folder.
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QString path = folder + QStringLiteral("/sqldrivers/") + fileName;
        if (!QFileInfo(path).isFile())
            continue;
        auto loader = std::make_unique<QPluginLoader>(path);
        auto* plugin = qobject_cast<QSqlDriverPlugin*>(loader->instance());
        if (!plugin)
            continue;
        const QJsonArray keys = loader->metaData()
                                    .value(QLatin1String("MetaData"))
                                    .toObject()
                                    .value(QLatin1String("Keys"))
                                    .toArray();
        if (!keys.contains(QJsonValue(driver)))
            continue;
        QSqlDatabase::registerSqlDriver(driver, new PluginDriverCreator(std::move(loader), plugin, driver));
        return true;
    }
    return false;
}

} // namespace

bool sqlDriverAvailable(const QString& driver)
{
    static QMutex mutex;
    static QHash<QString, bool> answered;
    const QMutexLocker lock(&mutex);
    const auto known = answered.constFind(driver);
    if (known != answered.constEnd())
        return *known;
    const bool available = registerFromPluginFile(driver) || QSqlDatabase::isDriverAvailable(driver);
    answered.insert(driver, available);
    return available;
}

} // namespace qorx
