// The host's dictionary commands on the samples: exit codes, progress on standard error, and the
// messages a user sees.

#include "MissingTool.h"
#include "QtPrinters.h"

#include "Commands.h"
#include "HostRun.h"
#include "TestRepository.h"
#include "TextStream.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qorx;

namespace {

using qorx::test::HostRun;
using qorx::test::runQorx;

// Copies a folder tree; the loader writes its bulk-load files into the folder it reads.
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    // Leaving out "." and ".." keeps the recursion from entering the folder itself or climbing to
    // its parent.
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isDir())
            copyTree(fi.filePath(), to + "/" + fi.fileName());
        else
            QFile::copy(fi.filePath(), to + "/" + fi.fileName());
    }
}

// QStringLiteral needs a literal, so the macro has to expand to a quoted path. The load tests work
// on copies of this folder, since they change files or compare the folder afterwards.
const QString kSamples = QStringLiteral(QORX_SAMPLES_DIR);

// Each TEST_P body runs once for each repository parameter. The commands go through runQorx, while
// connection() reads the tables directly, so a test checks what was stored and not only what the
// command printed.
class DictionaryCommands : public test::RepositoryTest
{
};

TEST_P(DictionaryCommands, LoadDictionaryOfTheSampleShowsProgressAndRefusesASecondLoad)
{
    const QString folder = repo().folder() + "/erp6";
    copyTree(kSamples + "/dictionary/erp6", folder);
    // Lists hidden files too, so that a leftover dot file would show up. The iterator promises no
    // order, hence the sort before two lists are compared.
    const auto filesIn = [&folder] {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    };
    // Taken after the copy and before the first load, so it holds the sample files alone.
    const QStringList dictionaryFiles = filesIn();
    const QStringList args{"load-dictionary", "--repo", repoString(), "--application", "ERP6", "--folder", folder};
    const HostRun first = runQorx(args);
    ASSERT_EQ(first.rc, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, "Loaded dictionary ERP6: 20 tables, 90 fields, 7 child fields, 26 indexes, 19 domains, "
                         "12 constants\n");
    // One of twelve is 8.33 percent, shown as 8%.
    EXPECT_TRUE(first.err.contains("load-dictionary: 1/12 sub-folders read (8%)\n"));
    // endsWith also demands that a successful load writes nothing to standard error after the last
    // progress line.
    EXPECT_TRUE(first.err.endsWith("load-dictionary: 12/12 sub-folders read (100%)\n"));
    EXPECT_EQ(connection().scalar("select count(*) from zqddi150 where appl = ?", {"ERP6"}).toLongLong(), 90);

    // Same arguments again without --overwrite: the application now exists, so the command must
    // fail with exit code 1.
    const HostRun second = runQorx(args);
    EXPECT_EQ(second.rc, 1);
    EXPECT_TRUE(second.err.contains("Error : Application already Exists")) << second.err.toStdString();
    EXPECT_EQ(runQorx(args + QStringList{"--overwrite"}).rc, 0);
    // The folder read is left as it was: the bulk-load files go under the temporary folder.
    EXPECT_EQ(filesIn(), dictionaryFiles);
}

// The table-definition format has no end marker: "S" lines are skipped wherever they stand, so a
// file may end with any keyword line, and its last record still counts.
TEST_P(DictionaryCommands, TableFilesThatEndWithAKeywordLineLoad)
{
    const QString folder = repo().folder() + "/erp6";
    copyTree(kSamples + "/dictionary/erp6", folder);
    // Counts the rewritten files, so the test cannot pass when the filters below match nothing.
    int stripped = 0;
    for (const QFileInfo& sub : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Sub-folders whose names end in .pd are left as they are.
        if (sub.fileName().endsWith(".pd", Qt::CaseInsensitive))
            continue;
        for (const QFileInfo& fi : QDir(sub.filePath()).entryInfoList(QDir::Files)) {
            // Picks files by the length of their names: dtccom000 has nine characters. Names
            // ending in .old are passed over.
            if (fi.fileName().size() != 9 || fi.fileName().endsWith(".old", Qt::CaseInsensitive))
                continue;
            QByteArray text = readLatin1File(fi.filePath()).toLatin1();
            // Each pass removes one whole line of three bytes, so a file ending in two "S" lines
            // loses both and then ends with the line before them. Latin-1 maps each byte to one
            // character, so the rest of the file survives the round trip unchanged.
            while (text.endsWith("S\r\n"))
                text.chop(3);
            ASSERT_FALSE(text.endsWith("S\r\n"));
            writeLatin1File(fi.filePath(), QString::fromLatin1(text));
            ++stripped;
        }
    }
    ASSERT_GT(stripped, 10);
    // Makes sure that this file now ends with a KEYF line, the case that the query for pt01 below
    // depends on.
    ASSERT_TRUE(readLatin1File(folder + "/tccom/dtccom000").endsWith("x:KEYF:tccom000.comp\r\n"));

    const QStringList args{"load-dictionary", "--repo", repoString(), "--application", "ERP6", "--folder", folder};
    const HostRun r = runQorx(args);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // The same totals as for the untouched sample: stripping the "S" lines must lose no record.
    EXPECT_EQ(r.out, "Loaded dictionary ERP6: 20 tables, 90 fields, 7 child fields, 26 indexes, 19 domains, "
                     "12 constants\n");
    // The index whose KEYF line ends the file has its key part.
    EXPECT_EQ(connection()
                  .scalar("select pt01 from zqddi200 where appl = ? and cpac = ? and cmod = ? and flno = ? and indn = 1",
                          {"ERP6", "tc", "com", "000"})
                  .toString(),
              "comp");

    // What the format calls unreadable stays refused, and the loaded dictionary stays whole.
    struct Case
    {
        const char* name;
        QString content;
        QString message;
    } cases[] = {
        {"empty file", "", "dtccom000 is empty"},
        {"bare CR line ends", "F\rx:NAME:tccom000.comp\r", "dtccom000 does not end its lines with line feeds"},
        {"line without a colon", "F\r\nx:NAME:tccom000.comp\r\nno colon\r\n", "9 -- Subscript out of range"},
    };
    // Each case replaces the content of the same file in turn, so one load sees one kind of
    // damage.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLatin1File(folder + "/tccom/dtccom000", c.content);
        const HostRun bad = runQorx(args + QStringList{"--overwrite"});
        EXPECT_EQ(bad.rc, 1);
        EXPECT_TRUE(bad.err.contains(c.message)) << bad.err.toStdString();
        // Run after --overwrite was refused: still 90 fields means the failed load did not cost
        // the application its earlier rows.
        EXPECT_EQ(connection().scalar("select count(*) from zqddi150 where appl = ?", {"ERP6"}).toLongLong(), 90);
    }
}

// The same table-definition file in a second sub-folder would store every field and index of the
// table twice; the load is refused naming both files, and neither a new nor an overwritten
// dictionary changes.
TEST_P(DictionaryCommands, ATableDefinedTwiceIsRefusedNamingBothFiles)
{
    const QString folder = repo().folder() + "/erp6";
    copyTree(kSamples + "/dictionary/erp6", folder);
    const QStringList args{"load-dictionary", "--repo", repoString(), "--application", "ERP6", "--folder", folder};
    const QString first = folder + "/tdsls/dtdsls040";
    const QString second = folder + "/zdsls/dtdsls040";
    // A second sub-folder holding a file of the same name is enough to define tdsls040 twice.
    QDir().mkpath(folder + "/zdsls");
    ASSERT_TRUE(QFile::copy(first, second));
    // The table name is put into the text because a placeholder can bind only values, not
    // identifiers.
    const auto rowsOf = [&](const char* table) {
        return connection()
            .scalar(QStringLiteral("select count(*) from %1 where appl = ?").arg(table), {"ERP6"})
            .toLongLong();
    };
    // The message gives the two paths in a fixed order, the file under tdsls before the one under
    // zdsls.
    const QString expected =
        "Error : Unable to Load the DD of Table - tdsls040\r\n457 -- The table tdsls040 is "
        "defined twice: in " +
        first + " and in " + second;

    // No dictionary is stored yet, so the refused load must leave all four tables without a row
    // for ERP6.
    const HostRun fresh = runQorx(args);
    EXPECT_EQ(fresh.rc, 1);
    EXPECT_TRUE(fresh.err.contains(expected)) << fresh.err.toStdString();
    for (const char* table : {"zqddi100", "zqddi140", "zqddi150", "zqddi200"})
        EXPECT_EQ(rowsOf(table), 0) << table;

    // Without the duplicate the load succeeds and gives the overwrite something to preserve. The
    // removal also clears the way for the copy below, as QFile::copy fails when its target exists.
    ASSERT_TRUE(QFile::remove(second));
    ASSERT_EQ(runQorx(args).rc, 0);
    ASSERT_TRUE(QFile::copy(first, second));
    const HostRun over = runQorx(args + QStringList{"--overwrite"});
    EXPECT_EQ(over.rc, 1);
    EXPECT_TRUE(over.err.contains(expected)) << over.err.toStdString();
    // These are the totals of the good load: 20 tables, 90 fields and 26 indexes.
    EXPECT_EQ(rowsOf("zqddi140"), 20);
    EXPECT_EQ(rowsOf("zqddi150"), 90);
    EXPECT_EQ(rowsOf("zqddi200"), 26);
}

TEST_P(DictionaryCommands, ImportSourceOfTheSampleDatabase)
{
    // The source database is built by the sqlite3 program, so the test is skipped where it cannot
    // be found.
    if (QStandardPaths::findExecutable("sqlite3").isEmpty())
        QORX_SKIP_WITHOUT_TOOL() << "the sqlite3 program is not installed";
    const QString source = repo().folder() + "/legacy.db";
    QProcess sqlite;
    // The script arrives on standard input, and the program runs it against the file named as its
    // argument.
    sqlite.setStandardInputFile(kSamples + "/legacy/source.sql");
    sqlite.start("sqlite3", {source});
    // False when the program does not start or runs longer than 30 seconds, which keeps a hanging
    // process from blocking the tests.
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    ASSERT_EQ(sqlite.exitCode(), 0);

    const HostRun all = runQorx({"import-source", "--repo", repoString(), "--application", "LEGACY", "--source",
                                 source, "--all", "--files", repo().folder()});
    ASSERT_EQ(all.rc, 0) << all.err.toStdString();
    // Only the start of the output is compared, so more lines may follow the list of tables.
    EXPECT_TRUE(all.out.startsWith("Imported 5 table(s) into legacy application LEGACY: customers, item_prices, "
                                   "items, order_lines, orders\n"));
    EXPECT_EQ(connection().scalar("select count(*) from zqlgy150 where appl = ? and flno = ?", {"LEGACY", "customers"})
                  .toLongLong(),
              8);

    // One table that exists and one that does not: the import must fail as a whole and not go
    // ahead with customers alone.
    const HostRun missing = runQorx({"import-source", "--repo", repoString(), "--application", "LEGACY", "--source",
                                     source, "--tables", "customers,nosuch", "--files", repo().folder()});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_TRUE(missing.err.contains("The table nosuch was not found in the source database")) << missing.err.toStdString();
    // The failed import left the earlier one in place.
    EXPECT_EQ(connection().scalar("select count(*) from zqlgy150 where appl = ? and flno = ?", {"LEGACY", "customers"})
                  .toLongLong(),
              8);
}

// The legacy scripts reach the source from wherever they run: a source named relative to the
// current folder is stored as the whole path.
TEST_P(DictionaryCommands, ImportSourceStoresARelativeSourceAsItsWholePath)
{
    const QString source = repo().folder() + "/legacy.db";
    // An initialised repository serves as the source here, which supplies a table zqmap100 without
    // the sqlite3 program.
    ASSERT_EQ(runQorx({"init", "--repo", source}).rc, 0);
    // The current folder belongs to the whole process, so it is remembered and put back for the
    // tests that follow.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(repo().folder()));
    const HostRun r = runQorx({"import-source", "--repo", repoString(), "--application", "LEG", "--source",
                               "legacy.db", "--tables", "zqmap100", "--files", repo().folder()});
    // Restored before the assertion on the exit code, which would leave the function early and
    // skip it.
    QDir::setCurrent(before);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(connection().scalar("select sour from zqlgy140 where appl = ?", {"LEG"}).toString(),
              QFileInfo(source).absoluteFilePath());
}

TEST_P(DictionaryCommands, ImportSourceFromAMissingFileSaysWhatToGive)
{
    const QString missing = repo().folder() + "/nosuch.db";
    const HostRun r = runQorx({"import-source", "--repo", repoString(), "--application", "LEG", "--source", missing,
                               "--tables", "t", "--files", repo().folder()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("the source database '" + missing + "' does not exist")) << r.err.toStdString();
    // Advice about creating a repository would mislead here, since the missing file is the source.
    EXPECT_FALSE(r.err.contains("creates a repository")) << r.err.toStdString();
}

// Restores an environment variable when dropped.
class EnvironmentVariable
{
public:
    // Only records the present state and changes nothing. qgetenv returns an empty array both for
    // an unset variable and for an empty one, so m_had is needed to tell them apart.
    explicit EnvironmentVariable(const char* name) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {}
    ~EnvironmentVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    void set(const QString& value) { qputenv(m_name, value.toLocal8Bit()); }

private:
    // Holds the pointer and not a copy, so the name must outlive the object; string literals do.
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

// Connection strings on the command line without their passwords, which `ps` would show: the
// repository's from QORX_REPO_PASSWORD or libpq's PGPASSWORD (the bulk-copy program finds it too),
// the source's from QORX_SOURCE_PASSWORD, the source itself from QORX_SOURCE.
TEST_P(DictionaryCommands, PasswordsComeFromTheEnvironmentInsteadOfTheCommandLine)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "an SQLite file has no password";
    // Parses the connection string, keeps the password aside and writes the string again without
    // it, so that each run below can get it from the environment only.
    db::ConnectionInfo info = db::ConnectionInfo::parse(repoString());
    const QString password = info.password;
    info.password.clear();
    const QString withoutPassword = info.toString() + ";Pooling=false";
    const QString folder = repo().folder() + "/erp6";
    copyTree(kSamples + "/dictionary/erp6", folder);
    // --overwrite is needed because the same application is loaded more than once below; without
    // it the second successful load would be refused.
    const QStringList load{"load-dictionary", "--repo", withoutPassword, "--application", "ERP6", "--folder", folder,
                           "--overwrite"};
    // These guards stand in the outer scope, so whatever is set through them lasts until the test
    // ends and is then undone.
    EnvironmentVariable repoPassword("QORX_REPO_PASSWORD"), pgPassword("PGPASSWORD"), pgPassFile("PGPASSFILE");
    // Turns libpq away from the user's own password file, which could otherwise supply a password
    // and let the next run succeed.
    pgPassFile.set(repo().folder() + "/no-pgpass");
    {
        const HostRun none = runQorx(load);
        EXPECT_EQ(none.rc, 1);
        EXPECT_TRUE(none.err.contains("password")) << none.err.toStdString();
        // The message must name the variable to set, not merely report that the login failed.
        EXPECT_TRUE(none.err.contains("set $QORX_REPO_PASSWORD")) << none.err.toStdString();
    }
    for (const char* variable : {"QORX_REPO_PASSWORD", "PGPASSWORD"}) {
        SCOPED_TRACE(variable);
        // Dropped at the end of each pass, so the password set through QORX_REPO_PASSWORD is gone
        // again when PGPASSWORD is tried.
        EnvironmentVariable v(variable);
        v.set(password);
        const HostRun r = runQorx(load);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    }
    // Two loads have succeeded by now; 90 and not 180 shows that the second replaced the first.
    EXPECT_EQ(connection().scalar("select count(*) from zqddi150 where appl = ?", {"ERP6"}).toLongLong(), 90);

    repoPassword.set(password);
    EnvironmentVariable source("QORX_SOURCE"), sourcePassword("QORX_SOURCE_PASSWORD");
    // The repository's own database doubles as the source, so the table zqmap100 is there to
    // import.
    source.set(withoutPassword);
    sourcePassword.set(password);
    // There is no --source among the arguments: the connection string and its password both have
    // to come from the environment.
    const HostRun imported = runQorx({"import-source", "--repo", withoutPassword, "--application", "LEG",
                                      "--tables", "zqmap100", "--files", repo().folder()});
    ASSERT_EQ(imported.rc, 0) << imported.err.toStdString();
    EXPECT_EQ(connection().scalar("select pswd from zqlgy140 where appl = ?", {"LEG"}).toString(), password);
}

// Supplies the parameters for the TEST_P bodies above. The tests below need no repository fixture
// and use suite names of their own, because GoogleTest does not let one suite mix plain and
// fixture tests.
QORX_INSTANTIATE_REPOSITORY_TEST(DictionaryCommands);

// The import deletes its application folder: never one that holds the repository or the source.
TEST(DictionaryCommandsFiles, ImportSourceKeepsTheDatabasesOutOfItsApplicationFolder)
{
    QTemporaryDir dir;
    // With --files set to "files" and the application LEG, this is the folder the import would
    // clear.
    const QString appFolder = dir.filePath("files/Applications/LEG");
    QDir().mkpath(appFolder);
    const QString repo = appFolder + "/repo.db";
    ASSERT_EQ(runQorx({"init", "--repo", repo}).rc, 0);
    // The source lies outside the application folder, so only the repository can cause the
    // refusal.
    const QString source = dir.filePath("source.db");
    ASSERT_EQ(runQorx({"init", "--repo", source}).rc, 0);
    const HostRun r = runQorx({"import-source", "--repo", repo, "--application", "LEG", "--source", source,
                               "--tables", "zqmap100", "--files", dir.filePath("files")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("Refusing to clear") && r.err.contains("the repository")) << r.err.toStdString();
    // The message alone is not enough: the repository file must still be there after the refusal.
    EXPECT_TRUE(QFileInfo::exists(repo));
}

TEST(DictionaryCommandsUsage, MissingOptionsAreUsageErrors)
{
    // Covers missing options, a stray argument, an option without its value, --all together with
    // --tables, and --recover without a name or combined with options it does not go with.
    const QStringList cases[] = {{"load-dictionary"},
                                 {"load-dictionary", "--application", "A"},
                                 {"load-dictionary", "--application", "A", "--folder", "/x", "stray"},
                                 {"import-source", "--application", "A", "--source", "x.db"},
                                 {"import-source", "--application", "A", "--source", "x.db", "--all", "--tables", "t"},
                                 {"import-source", "--application"},
                                 {"load-dictionary", "--recover", "A", "--folder", "/x"},
                                 {"load-dictionary", "--recover"},
                                 {"import-source", "--recover", "A", "--all"}};
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // Exit code 2 marks a wrong command line, as distinct from 1 for a command that was
        // understood but failed.
        EXPECT_EQ(runQorx(args).rc, 2);
    }
    // Asking for help succeeds even though the required options are absent.
    EXPECT_EQ(runQorx({"load-dictionary", "--help"}).rc, 0);
    EXPECT_EQ(runQorx({"import-source", "--help"}).rc, 0);
}

} // namespace
