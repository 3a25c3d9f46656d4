#pragma once

// Shared by the import tests: a source repository with the export fixture, an export folder
// written from it, and an empty receiving repository on the same engine.

#include "Clock.h"
#include "ExportFixture.h"
#include "RepositorySchema.h"
#include "StatementFaults.h"
#include "TempDir.h"
#include "TestRepository.h"
#include "clsExport.h"
#include "clsImport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <memory>

namespace qorx::test {

inline const QString Sep = QString(QChar(1));

// Every file of a folder with the hash of its bytes, to show that an import wrote nothing there.
inline QMap<QString, QByteArray> folderBytes(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out.insert(QFileInfo(path).fileName(),
                   QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
    }
    return out;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// A copy of a folder's files, to break one of them.
inline QString copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
    return to;
}

// Replaces `from` by `to` in a file of a folder.
inline void editFile(const QString& folder, const QString& name, const QByteArray& from, const QByteArray& to)
{
    const QString path = QDir(folder).filePath(name);
    QByteArray bytes = fileBytes(path);
    if (!bytes.contains(from))
        ADD_FAILURE() << name.toStdString() << " holds no " << from.toStdString();
    writeBytes(path, bytes.replace(from, to));
}

// Every table of the repository, for snapshots before and after a failed import.
inline QStringList allTables()
{
    QStringList names;
    for (const schema::Table& t : schema::tables())
        names << t.name;
    return names;
}

struct ExportOptions
{
    int profile = exportfixture::CustomerProfile;
    bool single = false;
    bool traverse = false;
    bool revisions = true;
    int newNumber = 0;
};

// Exports from `connection` into `root`; the folder, or an empty text when the export failed.
inline QString exportProfile(std::shared_ptr<db::Connection> connection, const QString& root,
                             const ExportOptions& o)
{
    impexp::clsExport e;
    e.setConnection(std::move(connection));
    e.setPath(root);
    e.setMigrationProfileTobeExported(o.profile);
    e.setExportToSingleProfile(o.single);
    e.settraveseparent(o.traverse);
    e.setExportRevisionInformation(o.revisions);
    e.setNewProfileNumber(o.newNumber);
    e.setOverWrite(true);
    if (!e.ExportMigrationProfiles()) {
        ADD_FAILURE() << "export failed: " << e.errorNumber() << " " << e.errorDescription().toStdString();
        return {};
    }
    return e.path();
}

struct ImportRun
{
    bool ok = false;
    int errorNumber = 0;
    QString errorDescription;
    QString oldKeys;
    QString newKeys;
    QString rollBack;
};

inline ImportRun outcome(bool ok, const impexp::clsImport& i)
{
    return {
        ok, i.errorNumber(), i.errorDescription(), i.oldVrcDetails(), i.newVrcDetails(), i.rollBackInfo()};
}

class ImportTest : public RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
        m_source = db::Connection::open(repoString());
        exportfixture::buildExportFixture(*m_source);
        m_target = std::make_unique<TestRepository>(engine());
        m_receiving = db::Connection::open(m_target->connectionString());
        m_root = m_temp.file(QStringLiteral("root"));
        QDir().mkpath(m_root);
    }

    void TearDown() override
    {
        Clock::reset();
        m_receiving.reset();
        m_source.reset();
        m_target.reset();
        RepositoryTest::TearDown();
    }

    QString exportFolder(const ExportOptions& o = {}) { return exportProfile(m_source, m_root, o); }

    // A component on the receiving repository, reading `folder`.
    std::unique_ptr<impexp::clsImport> importer(const QString& folder)
    {
        auto i = std::make_unique<impexp::clsImport>();
        i->setConnection(m_receiving);
        i->setPath(folder);
        i->setLastModifiedUser(QStringLiteral("importer"));
        return i;
    }

    ImportRun validateAndImport(const QString& folder)
    {
        auto i = importer(folder);
        const bool ok = i->ValidateAndImport();
        return outcome(ok, *i);
    }

    db::Connection& receiving() { return *m_receiving; }
    QStringList receivingRows() { return tableRows(*m_receiving, allTables()); }

    TempDir m_temp;
    QString m_root;
    std::shared_ptr<db::Connection> m_source;
    std::unique_ptr<TestRepository> m_target;
    std::shared_ptr<db::Connection> m_receiving;
};

} // namespace qorx::test
