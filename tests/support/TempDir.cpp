/*
 * Redirects two environment variables into a fresh folder and puts the earlier values back on
 * destruction.
 */
#include "TempDir.h"

#include <QDir>

namespace qorx::test {

TempDir::TempDir() : m_oldTemp(qgetenv("QORX_TEMP")), m_oldExport(qgetenv("QORX_EXPORT_ROOT"))
{
    // Only "temp" is created; the export folder is just named.
    QDir(m_dir.path()).mkpath(QStringLiteral("temp"));
    qputenv("QORX_TEMP", m_dir.filePath(QStringLiteral("temp")).toLocal8Bit());
    qputenv("QORX_EXPORT_ROOT", m_dir.filePath(QStringLiteral("ImpExpMR")).toLocal8Bit());
}

TempDir::~TempDir()
{
    auto restore = [](const char* name, const QByteArray& old) {
        // An empty old value, set or not, ends as unset.
        if (old.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, old);
    };
    restore("QORX_TEMP", m_oldTemp);
    restore("QORX_EXPORT_ROOT", m_oldExport);
}

} // namespace qorx::test
