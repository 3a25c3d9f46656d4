#pragma once

// Where deliverables (component and command libraries, "libNAME.so") are found. Inline, so that a
// host can find a library before it loads any library of its own: `qorx --help` loads nothing
// beyond Qt Core.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace qorx {

// $QORX_LIB_PATH, then the program's ../lib and its own folder.
inline QStringList libraryFolders()
{
    QStringList folders;
    const QString fromEnv = qEnvironmentVariable("QORX_LIB_PATH");
    if (!fromEnv.isEmpty())
        folders << fromEnv.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Before the application object exists (a host choosing which one to create) the program's
    // folder comes from the kernel, as Qt takes it.
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!appDir.isEmpty())
        folders << QDir(appDir).absoluteFilePath(QStringLiteral("../lib")) << appDir;
    return folders;
}

// The file "libDELIVERABLE.so" in a folder; empty when the folder holds none.
inline QString deliverableFile(const QString& folder, const QString& deliverable)
{
    const QString fileName = QStringLiteral("lib") + deliverable + QStringLiteral(".so");
    const QDir dir(folder);
    const QString exact = dir.absoluteFilePath(fileName);
    if (QFileInfo(exact).isFile())
        return exact;
    // Deliverable names keep their letters, but a folder may hold them in other case; the folder
    // is only listed then, since a program's own folder may hold many files.
    QString path;
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            path = dir.absoluteFilePath(entry);
    return path;
}

// The deliverable's file in the first library folder that holds it; empty when none does.
inline QString findDeliverable(const QString& deliverable)
{
    for (const QString& folder : libraryFolders()) {
        const QString path = deliverableFile(folder, deliverable);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

} // namespace qorx
