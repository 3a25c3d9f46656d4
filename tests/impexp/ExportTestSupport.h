/*
 * Gives each export test a freshly filled repository and an export root in a temporary folder,
 * with the clock stopped so that logged times can be compared as text. One connection, m_shared,
 * serves both the export and the queries a test checks it with. runExport turns a set of options
 * into one run of clsExport and hands back its outcome by value, so tests don't touch the
 * component.
 */
#pragma once

// Shared by the export tests: a fixed clock, temporary export root, the fixture and a helper
// that runs one export through the component.

#include "Clock.h"
#include "ExportFixture.h"
#include "TempDir.h"
#include "TestRepository.h"
#include "clsExport.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace qorx::test {

// "3/5/2026   2:07:09 PM": the date and time every log line of these tests shows.
inline const QString LogTime = QStringLiteral("3/5/2026   2:07:09 PM");
inline const QString Sep = QString(QChar(1));

// Lines, each ended by CR LF.
inline QString crlf(const QStringList& lines)
{
    QString out;
    for (const QString& l : lines)
        out += l + QStringLiteral("\r\n");
    return out;
}

// Latin-1 makes one character of each byte, so positions in the string are file offsets. A file
// that can't be opened gives "<missing>", which shows up in a failed comparison.
inline QString readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<missing>");
}

struct ExportRun
{
    bool ok = false;
    int errorNumber = 0;
    QString errorDescription;
    QString folder;
};

class ExportTest : public RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
        // asked for here before the repository is opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
        m_shared = db::Connection::open(repoString());
        exportfixture::buildExportFixture(*m_shared);
        m_root = m_temp.file(QStringLiteral("root"));
        QDir().mkpath(m_root);
    }

    void TearDown() override
    {
        Clock::reset();
        // Lets go of the connection before the base takes the repository down.
        m_shared.reset();
        RepositoryTest::TearDown();
    }

    // Defaults export the customer profile with traverse and revisions on; tests name just the
    // members they change.
    struct Options
    {
        int profile = exportfixture::CustomerProfile;
        bool single = false;
        bool traverse = true;
        bool revisions = true;
        bool overWrite = false;
        int newNumber = 0;
    };

    ExportRun runExport(const Options& o)
    {
        impexp::clsExport e;
        e.setConnection(m_shared);
        e.setPath(m_root);
        e.setMigrationProfileTobeExported(o.profile);
        e.setExportToSingleProfile(o.single);
        e.settraveseparent(o.traverse);
        e.setExportRevisionInformation(o.revisions);
        e.setOverWrite(o.overWrite);
        e.setNewProfileNumber(o.newNumber);
        ExportRun run;
        run.ok = e.ExportMigrationProfiles();
        run.errorNumber = e.errorNumber();
        run.errorDescription = e.errorDescription();
        // Read after the run: path() went in as the export root, and tests look for the log and
        // the data files in what it returns now.
        run.folder = e.path();
        return run;
    }

    QString folderOf(const char* name) const
    {
        return QDir(m_root).filePath(QStringLiteral("ExportedRules/") + QLatin1String(name));
    }

    db::Connection& shared() { return *m_shared; }

    TempDir m_temp;
    QString m_root;
    std::shared_ptr<db::Connection> m_shared;
};

} // namespace qorx::test
