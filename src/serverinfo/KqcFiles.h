#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace qorx::serverinfo {

class KqcSettings;

// The client configuration object "Tarvo.Configuration", created by class name and bound late.
class ConfigurationObject
{
public:
    ConfigurationObject();
    ~ConfigurationObject();
    bool load(const QString& path);
    bool save(const QString& path);
    bool remove(const QString& path);
    void set(const char* property, const QVariant& value);
    QString text(const char* property);

private:
    std::unique_ptr<QObject> m_object;
};

// Create, modify and delete a client configuration file from a settings string. Each throws the
// failure that the class records in Error.
void createConfiguration(const QString& settings);
void modifyConfiguration(const QString& settings);
void deleteConfiguration(const QString& settings);

// The file a new configuration is derived from: the first ".kqc" file or "empty.txt" of
// <root>/Lib/User, by name; empty when there is none. Throws when the folder cannot be read.
QString templateFile(const QString& root);

} // namespace qorx::serverinfo
