// All or nothing: an import that fails at the first insert into any table it writes, or on a
// corrupted copy of any file of the folder, returns False with its number and leaves every table
// as it was and the folder's bytes unchanged.

#include "ExportFolderReader.h"
#include "ImportTestSupport.h"
#include "QtPrinters.h"
#include "RepositoryFixture.h"
#include "db/Varbinary.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace qorx;
using namespace qorx::test;

namespace {

// The folder every case imports: the export fixture's profile set with revisions, written once
// per test from an SQLite source (its files do not depend on the engine).
QString writeFolder(const TempDir& temp)
{
    // The repository is declared before the connection, so the connection reference is dropped
    // first on return. The export reads through a connection of its own, opened on the connection
    // string.
    TestRepository source(db::Engine::SQLite);
    auto c = db::Connection::open(source.connectionString());
    exportfixture::buildExportFixture(*c);
    const QString root = temp.file(QStringLiteral("root"));
    QDir().mkpath(root);
    return exportProfile(c, root, {});
}

// The owners are users of the receiving repository, so that the import grants access too.
void addOwners(db::Connection& c)
{
    // Each row pairs the name in its varbinary form with the plain name, so a user is stored under
    // both.
    for (const char* user : {"admin", "jsmith"})
        fixture::insertRow(c, QStringLiteral("zqusr100"),
                           {db::varbinary::fromText(QLatin1String(user)), QLatin1String(user)});
}

// Makes every insert into `table` fail.
void failInserts(db::Connection& c, const QString& table)
{
    // SQLite takes the failing statement inside the trigger itself. RAISE(ABORT) undoes just the
    // current statement and leaves the transaction open, so rows stored earlier disappear only if
    // the import rolls back.
    if (c.engine() == db::Engine::SQLite) {
        c.exec(QStringLiteral("CREATE TRIGGER qorx_fault BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, "
                              "'injected fault'); END")
                   .arg(table));
        return;
    }
    // PostgreSQL needs a separate trigger function. Both names are fixed and created without a
    // replace clause, so this helper works once per repository; each test has its own.
    c.exec(QStringLiteral("CREATE FUNCTION qorx_fault() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
                          "EXCEPTION 'injected fault'; END $$"));
    // A row trigger fires for rows arriving by COPY as well as by insert, and not for a statement
    // that brings no rows.
    c.exec(QStringLiteral(
               "CREATE TRIGGER qorx_fault BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION qorx_fault()")
               .arg(table));
}

// The operation whose handler reports a failure in a table or file.
QString operationOf(const QString& name)
{
    // Serves table names and file names alike: "Zqmap120.dat" becomes "zqmap120". Dictionary files
    // also carry an application, as in "zqddi100ERPA.dat", which becomes "zqddi100erpa", so those
    // are matched by prefix and the others by exact name.
    const QString n = name.toLower().remove(QStringLiteral(".dat"));
    if (n.startsWith(QLatin1String("zqddi")) ||
        (n.startsWith(QLatin1String("zqlgy1")) && n != QLatin1String("zqlgy115")))
        return QStringLiteral("LoadDDITables");
    if (n == QLatin1String("zqmap101"))
        return QStringLiteral("InsertInMap101");
    if (n == QLatin1String("zqmap105"))
        return QStringLiteral("LoadToMAP105");
    if (n == QLatin1String("zqmap150"))
        return QStringLiteral("LoadToMAP150");
    if (QStringList{"zqmap120", "zqmap130", "zqmap140", "zqmap160", "zqmap170"}.contains(n))
        return QStringLiteral("LoadToMAP120_130_140_160");
    if (QStringList{"zqmap110", "zqmap125", "zqmap135", "zqmap145", "zqmap165", "zqmap175"}.contains(n))
        return QStringLiteral("LoadToMAP110_125_135_145_165");
    // zqmap100, zqusr110, zqlgy115 and the library: ImportProfile's own steps.
    return QStringLiteral("ImportProfile");
}

using Case = std::tuple<db::Engine, const char*>;

// Test names may hold only letters, digits and underscores, so "zqddi100ERPA.dat" on SQLite
// becomes "SQLite_zqddi100ERPA_dat".
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = std::get<0>(info.param) == db::Engine::SQLite ? "SQLite_" : "PostgreSQL_";
    // The cast matters because isalnum is undefined for negative char values.
    for (const char* p = std::get<1>(info.param); *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Gives each case a fresh export folder and a receiving repository on the engine of its parameter.
// The second half of the parameter, a table or a file name, is left to the derived suites.
class ImportFault : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        // Skipping comes before anything is created; it returns from SetUp, and the test body does
        // not run.
        if (std::get<0>(GetParam()) == db::Engine::PostgreSQL && !TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        m_folder = writeFolder(m_temp);
        ASSERT_FALSE(m_folder.isEmpty());
        m_repository = std::make_unique<TestRepository>(std::get<0>(GetParam()));
        m_connection = db::Connection::open(m_repository->connectionString());
        addOwners(*m_connection);
    }

    // Imports `folder` and checks that it failed as `number` under `operation`, changing nothing.
    void expectNothingChanged(const QString& folder, int number, const QString& operation)
    {
        // The snapshot is taken after the fault is in place, so the comparison covers the import
        // alone. Rows are read back through the connection handed to the import, which would also
        // show rows left in a transaction still open on it.
        const QStringList before = tableRows(*m_connection, allTables());
        const auto bytes = folderBytes(folder);
        impexp::clsImport i;
        i.setConnection(m_connection);
        i.setPath(folder);
        EXPECT_FALSE(i.ValidateAndImport());
        EXPECT_EQ(i.errorNumber(), number);
        // The operation is checked only for 899; for other numbers the argument has no effect.
        if (number == 899) {
            EXPECT_TRUE(
                i.errorDescription().startsWith(QStringLiteral("Unspecified Error : --%1-- ").arg(operation)))
                << i.errorDescription().toStdString();
        }
        EXPECT_EQ(i.rollBackInfo(), QString());
        EXPECT_EQ(tableRows(*m_connection, allTables()), before);
        EXPECT_EQ(folderBytes(folder), bytes);
    }

    TempDir m_temp;
    QString m_folder;
    // Members are destroyed in reverse order, so the connection reference goes before its
    // repository.
    std::unique_ptr<TestRepository> m_repository;
    std::shared_ptr<db::Connection> m_connection;
};

// Every table an import of the folder writes.
const char* const WrittenTables[] = {"zqddi100", "zqddi101", "zqddi140", "zqddi150", "zqddi160", "zqddi200",
                                     "zqddi220", "zqddi230", "zqlgy115", "zqlgy140", "zqlgy141", "zqlgy150",
                                     "zqlib100", "zqlib105", "zqmap100", "zqusr110", "zqmap101", "zqmap105",
                                     "zqmap110", "zqmap120", "zqmap125", "zqmap130", "zqmap135", "zqmap140",
                                     "zqmap145", "zqmap150", "zqmap160", "zqmap165", "zqmap170", "zqmap175"};

class ImportTableFault : public ImportFault
{
};

TEST_P(ImportTableFault, TheFirstInsertFailingUndoesTheWholeImport)
{
    const QString table = QLatin1String(std::get<1>(GetParam()));
    // Must follow SetUp, which stores the owners: the trigger is there only for the import's own
    // inserts.
    failInserts(*m_connection, table);
    expectNothingChanged(m_folder, 899, operationOf(table));
}

// Two engines times 30 tables give 60 cases.
INSTANTIATE_TEST_SUITE_P(Tables, ImportTableFault,
                         ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                                            ::testing::ValuesIn(WrittenTables)),
                         caseName);

// Every file of the folder, as ExportMR.log lists it, and the log.
const char* const FolderFiles[] = {
    "ExportMR.log",     "Zqmap100.dat",     "Zqmap101.dat",     "zqddi100ERPA.dat", "zqddi100LEG.dat",
    "zqddi101LEG.dat",  "zqddi140ERPA.dat", "zqddi150ERPA.dat", "zqddi160ERPA.dat", "zqddi200ERPA.dat",
    "zqddi220ERPA.dat", "zqddi230ERPA.dat", "zqlgy140LEG.dat",  "zqlgy141LEG.dat",  "zqlgy150LEG.dat",
    "Zqmap120.dat",     "Zqmap130.dat",     "Zqmap140.dat",     "Zqmap160.dat",     "zqmap170.dat",
    "Zqmap150.dat",     "Zqlgy115.dat",     "Zqlib100.dat",     "Zqlib105.dat",     "Zqmap105.dat",
    "Zqmap110.dat",     "Zqmap125.dat",     "Zqmap135.dat",     "Zqmap145.dat",     "Zqmap165.dat",
    "zqmap175.dat"};

class ImportFileFault : public ImportFault
{
};

// Damages one file in a copy of the folder and expects the number for that kind of damage. The
// last branch removes the final line: for "ab\r\ncdef\r\n" (10 bytes) the search from index 7
// skips the closing line end and finds the one at 2, so 10 - 2 - 2 = 6 bytes go and "ab\r\n"
// stays.
TEST_P(ImportFileFault, ACorruptedFileUndoesTheWholeImport)
{
    const QString name = QLatin1String(std::get<1>(GetParam()));
    const QString folder = copyFolder(m_folder, m_temp.file(QStringLiteral("corrupted")));
    const QString path = QDir(folder).filePath(name);
    QByteArray bytes = fileBytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    // The comparison is case-sensitive: "zqddi100ERPA.dat" counts as flat and "Zqmap120.dat" does
    // not. The two capitalised exceptions are named, and the zqmap17 files are taken out again
    // below.
    const bool flat = name.startsWith(QLatin1String("zq")) || name == QLatin1String("Zqlgy115.dat") ||
                      name == QLatin1String("Zqmap105.dat");
    int number = 899;
    if (name == QLatin1String("ExportMR.log")) {
        bytes.replace("--APPLS--", "--APPL--");
        number = 4;
    } else if (name == QLatin1String("Zqmap100.dat")) {
        // Adds one value too many to the first line. The literal is split because "\x01e" would be
        // read as a single hex escape, swallowing the first letter of "extra".
        bytes.replace(bytes.indexOf("\r\n"), 2,
                      "\x01"
                      "extra\r\n");
        number = 100;
    } else if (name == QLatin1String("Zqmap101.dat")) {
        // The import builds the inheritance rows itself; the file must only be there.
        bytes.clear();
        QFile::remove(path);
        number = 5;
    } else if (flat && !name.startsWith(QLatin1String("zqmap17"))) {
        // A line with too few values.
        bytes += "short\x01line\r\n";
    } else {
        // The last record cut short.
        bytes.chop(bytes.size() - bytes.lastIndexOf("\r\n", bytes.size() - 3) - 2);
    }
    // Number 5 marks the removed file; writing here would create it again, empty.
    if (number != 5)
        writeBytes(path, bytes);
    expectNothingChanged(folder, number, operationOf(name));
}

INSTANTIATE_TEST_SUITE_P(Files, ImportFileFault,
                         ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                                            ::testing::ValuesIn(FolderFiles)),
                         caseName);

class ImportFaultCases : public RepositoryTest
{
};

// Backs the table cases: a trigger on a table that receives no row would never fire. Counts are
// read through another connection than the import's, so they see committed rows only.
TEST_P(ImportFaultCases, ACleanImportWritesEveryTableOfTheCases)
{
    TempDir temp;
    const QString folder = writeFolder(temp);
    addOwners(connection());
    impexp::clsImport i;
    i.setConnection(db::Connection::open(repoString()));
    i.setPath(folder);
    ASSERT_TRUE(i.ValidateAndImport()) << i.errorDescription().toStdString();
    for (const char* table : WrittenTables)
        EXPECT_GT(connection().scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt(),
                  0)
            << table;
}

QORX_INSTANTIATE_REPOSITORY_TEST(ImportFaultCases);

// Keeps the file list complete, so that a new export file cannot go without a corruption case. It
// needs no engine parameter, as the folder is written from SQLite.
TEST(ImportFaultFiles, CoverEveryFileOfTheFolder)
{
    TempDir temp;
    const QString folder = writeFolder(temp);
    QStringList listed = readExportLog(folder).files;
    // The log is added by hand because its own list does not name it.
    listed << QStringLiteral("ExportMR.log");
    QStringList cases;
    for (const char* f : FolderFiles)
        cases << QLatin1String(f);
    listed.sort();
    cases.sort();
    EXPECT_EQ(cases, listed);
    // Comparing the count on disk also catches a file that was written but not listed in the log.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name).size(), listed.size());
}

} // namespace
