#pragma once

#include <QString>

#include <vector>

namespace qorx {
class RegistryReader;
}

namespace qorx::serverinfo {

// One installed target-ERP environment as the registry names it.
struct Environment
{
    QString name;
    QString root;          // "DXR" of the local-machine key; empty rows are not listed
    QString defaultConfig; // "default" of the current user's Configuration key
};

// The environments under HKEY_LOCAL_MACHINE\Software\Tarvo, by name. Throws 119 when there are none.
std::vector<Environment> readEnvironments(const RegistryReader& registry);

// The version the client program carries: the text after its "FileVersion" marker (and NUL), cut
// to 8 characters, without "&", CR and LF; empty when there is no marker. Throws when the file
// cannot be read.
QString clientVersion(const QString& path);

// The listing fields ("LABEL:value~|~") of the lines of one client configuration file.
QString configurationFields(const QString& path);

// The environment listing (records joined by "~^~", fields "LABEL:value~|~", quotation marks as
// character 1). Throws on failure; `versionError` receives the text of a failed version read,
// which does not fail the listing.
QString environmentListing(const RegistryReader& registry, QString& versionError);

} // namespace qorx::serverinfo
