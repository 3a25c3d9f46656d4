#pragma once

#include <QString>
#include <QStringList>

namespace qorx::serverinfo {

// The settings string of one client configuration: its values joined by "~|~" (file name,
// environment, root folder, client version, service, host, DXR, domain, user, password, run-time
// process, command, protocol, port).
class KqcSettings
{
public:
    // Throws 111 for an empty string, 9 when fewer than `needed` fields are given and 5 when the
    // file name (field 0) is not a plain file name, so nothing is touched for a bad string.
    static KqcSettings parse(const QString& settings, int needed = 3);

    QString field(int index) const;
    QString fileName() const { return field(0); }
    QString root() const { return field(2); }
    // root + "/Lib/User/" + file name, the folders found without regard to case.
    QString filePath() const;

private:
    QStringList m_fields;
};

// The folder of an environment's client configuration files: <root>/Lib/User, each level found
// without regard to case; the path as written when a level does not exist.
QString userFolder(const QString& root);
// The client program of an environment: <root>/bin/rq (found without regard to case).
QString clientProgram(const QString& root);

} // namespace qorx::serverinfo
