#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qorx::test {

// A temporary folder for one test, removed afterwards; QORX_TEMP and QORX_EXPORT_ROOT point
// into it while it lives so that no test writes to the real folders.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldTemp;
    QByteArray m_oldExport;
};

} // namespace qorx::test
