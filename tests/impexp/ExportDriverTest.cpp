// The export driver: what it refuses before anything is made, the folder it writes into, and
// what a second export into the same folder or by the same instance does.

#include "ExportFolderReader.h"
#include "ExportTestSupport.h"
#include "FileSystem.h"
#include "QtPrinters.h"
#include "TextStream.h"

#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::test;

namespace {

// Every file below a folder with its bytes, to show that nothing changed.
QStringList snapshot(const QString& folder)
{
    // One line per entry: relative path, equals sign, bytes. Folders carry no bytes, so that a
    // newly made empty folder still shows.
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out << QDir(folder).relativeFilePath(path) + QLatin1Char('=') +
                   (QFileInfo(path).isDir() ? QString() : readBytes(path));
    }
    out.sort();
    return out;
}

class ExportDriver : public ExportTest
{
protected:
    // The driver reads the profile first; `other` deletes it before the export's own read.
    void deleteTheProfileBeforeItsSecondRead(db::Connection& other, int& reads)
    {
        // The hook runs ahead of the statement it is given, so the delete lands just before the
        // second read. The count goes up only for matching statements, and the test for exactly 2
        // makes the delete happen once. `other` and `reads` are held by reference: the hook has to
        // be cleared before they go out of scope.
        shared().setStatementHook([&other, &reads](const QString& sql) {
            if (sql.contains(QStringLiteral("from zqmap100 where mprf")) && ++reads == 2)
                other.exec(QStringLiteral("delete from zqmap100 where mprf = 12"));
        });
    }
};

// One thing wrong with an otherwise valid export: `arrange` runs after the good values are set and
// overrides one of them.
struct Refusal
{
    const char* name;
    std::function<void(ExportDriver&, impexp::clsExport&)> arrange;
    int number;
    QString description;
};

TEST_P(ExportDriver, RefusalsMakeNothingAndWriteNoLog)
{
    const QString missing = m_temp.file(QStringLiteral("no/such/root"));
    // A 16-bit number runs from -32768 to 32767, so 70000 and -40000 are both out of range. They
    // come back as 999 with the cause in the text, while a missing root and an unknown profile
    // have numbers of their own.
    const Refusal cases[] = {
        {"MissingRoot", [&](ExportDriver&, impexp::clsExport& e) { e.setPath(missing); }, 1,
         "Error : Path Not Found " + missing},
        {"UnknownProfile", [](ExportDriver&, impexp::clsExport& e) { e.setMigrationProfileTobeExported(99); },
         2, "Error : Migration Profile Not found PROFILE NUMBER = 99"},
        {"ProfileBeyond16Bits",
         [](ExportDriver&, impexp::clsExport& e) { e.setMigrationProfileTobeExported(70000); }, 999,
         "UnSpecified Error: --ExportMigrationProfiles-- 6   Overflow: MigrationProfileTobeExported 70000 is "
         "not a "
         "16-bit profile number"},
        {"NewNumberBeyond16Bits", [](ExportDriver&, impexp::clsExport& e) { e.setNewProfileNumber(-40000); },
         999,
         "UnSpecified Error: --ExportMigrationProfiles-- 6   Overflow: NewProfileNumber -40000 is not a "
         "16-bit "
         "profile number"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken of the whole temporary folder, where `missing` lies too, so that making that path
        // would show.
        const QStringList before = snapshot(m_temp.path());
        impexp::clsExport e;
        e.setConnection(m_shared);
        e.setPath(m_root);
        e.setMigrationProfileTobeExported(exportfixture::CustomerProfile);
        c.arrange(*this, e);
        EXPECT_FALSE(e.ExportMigrationProfiles());
        EXPECT_EQ(e.errorNumber(), c.number);
        EXPECT_EQ(e.errorDescription(), c.description);
        EXPECT_EQ(snapshot(m_temp.path()), before);
    }
}

TEST_P(ExportDriver, ApplicationCodesThatLeaveTheFolderAreRefusedBeforeAnythingIsMade)
{
    for (const char* code : {"", ".", "..", "../LEG", "LE\\G"}) {
        SCOPED_TRACE(code);
        // The changed code is not committed here; the export sees it because it runs on the same
        // connection.
        db::Transaction tx(shared());
        shared().exec(QStringLiteral("update zqmap100 set sapp = ? where mprf = 12"),
                      {QString::fromLatin1(code)});
        const QStringList before = snapshot(m_temp.path());
        const ExportRun run = runExport({.single = true});
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.errorNumber, 999);
        EXPECT_EQ(
            run.errorDescription,
            QStringLiteral("UnSpecified Error: --ExportMigrationProfiles-- 5   Invalid procedure call or "
                           "argument: the application code \"%1\" cannot be part of a file or folder name")
                .arg(QLatin1String(code)));
        EXPECT_EQ(snapshot(m_temp.path()), before);
    }
}

TEST_P(ExportDriver, AParentsApplicationCodeCannotNameAFileOutsideTheFolder)
{
    // Profile 11 travels with 12 when the export is not single. The row in zqddi100 gives the bad
    // code something for the writer of that table to export, and the error text names that writer.
    shared().exec(QStringLiteral("update zqmap100 set sapp = '../LEG' where mprf = 11"));
    shared().exec(QStringLiteral("insert into zqddi100 (appl, dsca, extn) values ('../LEG', 'Escape', 1)"));
    const ExportRun run = runExport({.single = false});
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.errorDescription,
              QStringLiteral("UnSpecified Error: --Zqddi100--5   Invalid procedure call or "
                             "argument: the application code \"../LEG\" cannot be part of a "
                             "file or folder name"));
    // Joined to the export folder, ../LEG would name LEG.dat one level up, in ExportedRules, which
    // is where folderOf points.
    EXPECT_FALSE(QFileInfo::exists(folderOf("LEG.dat")));
    // This refusal comes after work has begun, so unlike the ones above a log exists; it lists the
    // two codes dealt with before the bad one.
    EXPECT_EQ(readExportLog(run.folder).applications, (QStringList{"LEG", "ERPA"}));
}

TEST_P(ExportDriver, ExistingFolderWithoutOverWriteIsLeftAsItWas)
{
    ASSERT_TRUE(runExport({.single = true}).ok);
    const QStringList before = snapshot(m_root);
    // Revisions are not part of the folder name, so this export aims at 12-LEG-ERPA-S again
    // although its content would differ.
    const ExportRun again = runExport({.single = true, .revisions = false});
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.errorNumber, 3);
    EXPECT_EQ(again.errorDescription,
              QStringLiteral(
                  "Error : Migration Profile Already Exported\r\nSuggession : Set Overwrite Option to True"));
    EXPECT_EQ(snapshot(m_root), before);
}

TEST_P(ExportDriver, OverWriteReplacesWhatItWritesAndListsOnlyThat)
{
    ASSERT_TRUE(runExport({.single = true, .revisions = true}).ok);
    const QString folder = folderOf("12-LEG-ERPA-S");
    // Planted in a file that the second export writes too, to show that it is replaced and not
    // appended to or kept.
    writeLatin1File(QDir(folder).filePath(QStringLiteral("Zqmap120.dat")), QStringLiteral("stale"));

    const ExportRun again = runExport({.single = true, .revisions = false, .overWrite = true});
    ASSERT_TRUE(again.ok) << again.errorDescription.toStdString();
    const ExportLog log = readExportLog(folder);
    EXPECT_EQ(log.revisions, QStringLiteral("0"));
    EXPECT_FALSE(log.files.contains(QStringLiteral("Zqmap110.dat")));
    // The revision files of the first export stay, unlisted; the import loads listed files only.
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Zqmap110.dat"))));
    EXPECT_TRUE(readBytes(QDir(folder).filePath(QStringLiteral("Zqmap120.dat")))
                    .startsWith(QStringLiteral("MO\r\n")));
}

TEST_P(ExportDriver, EmptyPathExportsBelowTheExportRoot)
{
    impexp::clsExport e;
    e.setConnection(m_shared);
    e.setMigrationProfileTobeExported(exportfixture::BaseProfile);
    e.setExportToSingleProfile(true);
    // A path that was set and does not exist is refused, as MissingRoot shows; the default root is
    // made when absent. It must be absent here for the test to show that.
    ASSERT_FALSE(QFileInfo::exists(paths::exportRoot()));
    ASSERT_TRUE(e.ExportMigrationProfiles()) << e.errorDescription().toStdString();
    EXPECT_EQ(e.path(), QDir(paths::exportRoot()).filePath(QStringLiteral("ExportedRules/10-ERPA-ERPA-S")));
    EXPECT_EQ(readExportLog(e.path()).status, QStringLiteral("SUCCESS"));
}

TEST_P(ExportDriver, ASecondExportOfTheSameInstanceStartsAfreshFromTheRoot)
{
    impexp::clsExport e;
    e.setConnection(m_shared);
    e.setPath(m_root);
    e.setMigrationProfileTobeExported(exportfixture::BaseProfile);
    e.setExportToSingleProfile(true);
    ASSERT_TRUE(e.ExportMigrationProfiles());
    // After the first export path() holds 10-ERPA-ERPA-S, no longer the root. The second has to go
    // back to m_root, or its folder would end up inside the first one's.
    e.setExportToSingleProfile(false);
    ASSERT_TRUE(e.ExportMigrationProfiles()) << e.errorDescription().toStdString();
    EXPECT_EQ(e.path(), folderOf("10-ERPA-ERPA-M"));
    const ExportLog log = readExportLog(e.path());
    // A file list kept from the first export would give 2 here.
    EXPECT_EQ(log.files.count(QStringLiteral("Zqmap100.dat")), 1);
    // A profile whose two applications are one code lists it once per writer that wrote for it.
    EXPECT_EQ(log.applications, (QStringList{"ERPA", "ERPA"}));
    EXPECT_EQ(log.newProfile, QStringLiteral("0"));
}

TEST_P(ExportDriver, ASuccessClearsTheErrorOfAnEarlierExport)
{
    impexp::clsExport e;
    e.setConnection(m_shared);
    e.setPath(m_root);
    e.setMigrationProfileTobeExported(99);
    ASSERT_FALSE(e.ExportMigrationProfiles());
    e.setMigrationProfileTobeExported(exportfixture::BaseProfile);
    ASSERT_TRUE(e.ExportMigrationProfiles());
    EXPECT_EQ(e.errorNumber(), 0);
    EXPECT_EQ(e.errorDescription(), QString());
}

TEST_P(ExportDriver, AProfileDeletedAfterTheDriverFoundItStillTravelsWhole)
{
    // The driver found the profile; another user deletes it before the single export reads it.
    // The export reads one snapshot, which still holds the profile.
    int reads = 0;
    auto other = db::Connection::open(repoString());
    deleteTheProfileBeforeItsSecondRead(*other, reads);
    const ExportRun run = runExport({.single = true});
    // Cleared ahead of the first ASSERT after the run, which could leave the test early while the
    // hook still refers to `reads` and `other`.
    shared().setStatementHook({});
    // Without a second read nothing would have been deleted, and a whole export would prove
    // nothing.
    ASSERT_EQ(reads, 2);
    EXPECT_TRUE(run.ok) << run.errorDescription.toStdString();
    EXPECT_TRUE(readBytes(QDir(run.folder).filePath(QStringLiteral("Zqmap100.dat"))).startsWith(QStringLiteral("12")));
    // Read through the other connection: the delete did take place, so the profile in the files
    // came from the snapshot.
    EXPECT_EQ(other->scalar(QStringLiteral("select count(*) from zqmap100 where mprf = 12")).toInt(), 0);
}

TEST_P(ExportDriver, AProfileGoneBeforeItsRowIsReadLeavesEmptyProfileFiles)
{
    // A host that keeps a transaction of its own open reads with that transaction's isolation. On
    // PostgreSQL (read committed) a profile deleted after the driver found it is gone for the
    // second read; on SQLite a transaction reads one snapshot, so it cannot go.
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "an SQLite transaction reads one snapshot";
    int reads = 0;
    auto other = db::Connection::open(repoString());
    deleteTheProfileBeforeItsSecondRead(*other, reads);
    // Opened by the test before the export, so that both reads fall in the host's transaction and
    // follow its isolation, not that of a snapshot of the export's own.
    shared().begin();
    const ExportRun run = runExport({.single = true});
    EXPECT_TRUE(shared().inTransaction()); // the host's transaction is the host's to end
    shared().rollback();
    shared().setStatementHook({});
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.errorNumber, 104);
    EXPECT_EQ(run.errorDescription,
              QStringLiteral("Error : Zqmap100 - More than One profile Existing for the Same Profile No"));
    EXPECT_EQ(readBytes(QDir(run.folder).filePath(QStringLiteral("Zqmap100.dat"))), QString());
    EXPECT_EQ(readBytes(QDir(run.folder).filePath(QStringLiteral("Zqmap101.dat"))), QString());
}

TEST_P(ExportDriver, TheFolderAndItsFilesAreTheOwnersAlone)
{
    // An earlier folder open to everyone is closed too: it carries plain legacy passwords.
    const QString folder = folderOf("12-LEG-ERPA-M");
    QDir().mkpath(folder);
    // The hex digits are owner, user, group and other: 0x7755 lets group and others read and
    // enter. The export then needs overWrite, since the folder is already there.
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
    ASSERT_TRUE(runExport({.overWrite = true}).ok);
    // The mask 0x7777 keeps the permission bits of all four, and 0x7700 is to remain. Qt reports
    // the owner's rights and the current user's apart, and the test owns the folder, so both sets
    // are expected.
    EXPECT_EQ(QFileInfo(folder).permissions() & QFileDevice::Permissions(0x7777),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
        SCOPED_TRACE(f.fileName().toStdString());
        // The same without the execute bit: 0x6600, for the log as for the data files.
        EXPECT_EQ(f.permissions() & QFileDevice::Permissions(0x7777),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser);
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(ExportDriver);

} // namespace
