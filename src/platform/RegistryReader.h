#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace qorx {

// Read-only access to the registry keys the system reads, kept in an INI file at $QORX_REGISTRY
// (or the file given): each section is a key path such as
// [HKEY_LOCAL_MACHINE\SOFTWARE\Tarvo\Environments\prod], each entry a value. Key paths and value
// names are matched without regard to case, as the registry does.
class RegistryReader
{
public:
    explicit RegistryReader(const QString& iniFile = {});

    bool keyExists(const QString& keyPath) const;
    // The value, or an invalid QVariant when the key or value is missing.
    QVariant value(const QString& keyPath, const QString& valueName) const;
    QStringList subKeys(const QString& keyPath) const;
    QStringList valueNames(const QString& keyPath) const;

    const QString& fileName() const { return m_file; }

private:
    struct Key
    {
        QString path;
        QList<QPair<QString, QString>> values;
    };
    const Key* find(const QString& keyPath) const;
    QString m_file;
    QList<Key> m_keys;
};

} // namespace qorx
