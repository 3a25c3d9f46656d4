// What generate-xml may clear and write (never the repository, the log it writes, or the folder the
// user stands in, however the paths are spelled), the options it takes, and the exit code of a run
// that wrote nothing.

#include "Commands.h"
#include "GeneratorFixture.h"
#include "HostRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::xmlgen::test;

namespace {

using qorx::test::HostRun;
using qorx::test::runQorx;

// Runs the command against a repository filled with sample rows, then checks the exit code, the
// words on standard error and what is left on disk. SetUp records the repository file and the
// current folder, generate builds the command line, and expectRepositoryUntouched compares against
// that record after a run.
class GenerateXmlGuards : public ::testing::Test
{
protected:
    void SetUp() override
    {
        insertRows(repo.connection(), sampleRows());
        // The canonical path has its links resolved, so the tests can offer the same place under
        // another spelling.
        m_repoFile = QFileInfo(repo.folder() + "/repo.db").canonicalFilePath();
        // Taken after the rows are inserted, or the insert itself could count as a change.
        m_size = QFileInfo(m_repoFile).size();
        m_here = QDir::currentPath();
    }
    // The current folder belongs to the whole process, so it is put back even when a test fails
    // while standing elsewhere.
    void TearDown() override { QDir::setCurrent(m_here); }
    HostRun generate(const QString& out, const QStringList& more)
    {
        return runQorx(QStringList{"generate-xml", "--repo", repo.connectionString(), "--profile", "1",
                                   "--out", out, "--objects", "tdcus001"} +
                       more);
    }
    // On Unix an open connection can still read a file that was removed, so the path and size are
    // checked as well as the rows.
    void expectRepositoryUntouched()
    {
        EXPECT_TRUE(QFileInfo::exists(m_repoFile));
        EXPECT_EQ(QFileInfo(m_repoFile).size(), m_size);
        EXPECT_EQ(repo.connection().scalar("select count(*) from zqmap100").toLongLong() > 0, true);
    }

    qorx::test::TestRepository repo;
    qorx::test::TempDir temp;
    QString m_repoFile, m_here;
    qint64 m_size = 0;
};

TEST_F(GenerateXmlGuards, ClearRefusesAFolderThatHoldsWhatMustStay)
{
    const QString folder = QFileInfo(m_repoFile).path();
    // A neighbour of the database shows whether a refused run deleted anything else from the
    // folder.
    writeLatin1File(folder + "/beside.txt", "kept");
    QDir().mkpath(temp.file("work/sub"));
    QFile::link(folder, temp.file("link-to-repository-folder"));
    const struct
    {
        // An empty cwd leaves the current folder alone; holds is the reason the refusal must give.
        const char* name;
        QString out;
        QStringList more;
        QString cwd;
        const char* holds;
    } cases[] = {
        {"the repository's folder", folder, {}, {}, "the repository"},
        {"its parent", QFileInfo(folder).path(), {}, {}, "the repository"},
        {"through a link", temp.file("link-to-repository-folder"), {}, {}, "the repository"},
        {"the current folder as '.'", ".", {}, temp.file("work"), "the current folder"},
        {"a parent of the current folder",
         temp.file("work"),
         {},
         temp.file("work/sub"),
         "the current folder"},
        {"the log file's folder",
         temp.file("work/sub"),
         {"--log", temp.file("work/sub/run.log")},
         {},
         "the log file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.cwd.isEmpty())
            QDir::setCurrent(c.cwd);
        const HostRun r = generate(c.out, QStringList{"--clear"} + c.more);
        // Put back before the next row: left in work/sub by the fifth row, the sixth would clear
        // its own current folder, and the refusal might not be about the log file.
        QDir::setCurrent(m_here);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains("Refusing to clear") && r.err.contains(c.holds)) << r.err.toStdString();
        expectRepositoryUntouched();
        EXPECT_TRUE(QFileInfo::exists(folder + "/beside.txt"));
        EXPECT_TRUE(QFileInfo(temp.file("work/sub")).isDir());
    }
    // A folder of its own is cleared.
    QDir().mkpath(temp.file("xml"));
    // The upper-case extension would survive a clear that matched only ".xml" as written.
    writeLatin1File(temp.file("xml/old.XML"), "old");
    const HostRun ok = generate(temp.file("xml"), {"--clear"});
    EXPECT_EQ(ok.rc, 0) << ok.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(temp.file("xml/old.XML")));
}

TEST_F(GenerateXmlGuards, TheLogIsNeverWrittenOverADatabase)
{
    QDir().mkpath(temp.file("xml"));
    QFile::link(m_repoFile, temp.file("repo-link.db"));
    const auto other = db::Connection::open(temp.file("other.db"), db::OpenMode::CreateIfMissing);
    other->exec("create table t (a integer)");
    // The repository by its own path, the same file through a link, and a database that has
    // nothing to do with the run.
    for (const QString& log : {m_repoFile, temp.file("repo-link.db"), temp.file("other.db")}) {
        SCOPED_TRACE(log.toStdString());
        // Without --clear, a refusal here can only concern the log.
        const HostRun r = generate(temp.file("xml"), {"--log", log});
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains("Refusing to write")) << r.err.toStdString();
        expectRepositoryUntouched();
    }
    EXPECT_EQ(other->scalar("select count(*) from t").toLongLong(), 0);
}

TEST_F(GenerateXmlGuards, OptionsOutsideTheirRangeAreRefused)
{
    QDir().mkpath(temp.file("xml"));
    // -1 and 6 lie just outside the two ends of 0 to 5, 99 lies far outside, and x is no number.
    for (const char* option : {"99", "-1", "6", "x"}) {
        SCOPED_TRACE(option);
        const HostRun r = generate(temp.file("xml"), {"--option", option});
        // A bad option value exits with 2, while the refusals in the tests above exit with 1.
        EXPECT_EQ(r.rc, 2);
        EXPECT_TRUE(r.err.contains("--option needs a number from 0 to 5")) << r.err.toStdString();
    }
}

// A run whose every document failed did not do its work, whatever the summary counts.
TEST_F(GenerateXmlGuards, ARunThatWritesNoneOfItsDocumentsFails)
{
    QDir().mkpath(temp.file("xml"));
    // Every header row gets the status, so both runs below see the same data and only the option
    // decides whether a document is written.
    repo.connection().exec("update zqmap120 set stat = ?", {"E"});
    const HostRun none = generate(temp.file("xml"), {"--option", "4"});
    EXPECT_EQ(none.rc, 1) << none.out.toStdString();
    EXPECT_TRUE(none.err.contains("1 object(s) were not written")) << none.err.toStdString();
    const HostRun all = generate(temp.file("xml"), {"--option", "5"});
    EXPECT_EQ(all.rc, 0) << all.err.toStdString();
}

} // namespace
