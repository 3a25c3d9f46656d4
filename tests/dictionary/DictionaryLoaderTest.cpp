// Loading a run-time dictionary folder into the repository on both engines, through the
// bulk-copy program: rows compared one by one with lines assembled from the documented column
// orders, reloads, and failures that must leave the repository as it was.

#include "QtPrinters.h"

#include "Clock.h"
#include "ComponentRegistry.h"
#include "QorxError.h"
#include "StatementFaults.h"
#include "DictionaryLoader.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "clsIDDLoader.h"
#include "db/BulkLoader.h"
#include "db/RunLock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::dict;

namespace {

// Creates the folders above the file and ends every line with CR LF, the last one too. An empty
// list still gives one line end, so a file of no bytes has to be written directly.
void put(const QString& path, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(path).path());
    writeLatin1File(path, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// A small dictionary: two tables in two package-module folders, one domain folder, files that are
// not read, a refcnt field, a combined field, a default with colons and an enumerated domain.
void writeFixture(const QString& dir, const QString& defaultOfNama = QStringLiteral("n/a: none"))
{
    // Overwrites these files but removes no others, so a test that adds a file must delete it
    // before the next load. The refcnt field stands third and is skipped but counted, which gives
    // cuno, nama and keyc the numbers 1, 2 and 4.
    put(dir + "/tccom/dtccom001",
        {"R", "x:VERS:6", "F", "x:NAME:tccom001.cuno", "x:DOMA:tccuno", "x:FILL:1", "F", "x:NAME:tccom001.nama",
         "x:DEFA:" + defaultOfNama, "F", "x:NAME:tccom001.refcnt", "F", "x:NAME:tccom001.keyc", "x:DBAS:0",
         "x:CHIL:tccom001.cuno    tccom001.nama", "A", "I", "x:IDNO:1", "x:ACTI:1", "x:DUPL:0",
         "x:KEYF:tccom001.cuno", "S"});
    // Nine characters like a table file, but with the ending .old. Its text has no colon and would
    // fail the load if it were read.
    put(dir + "/tccom/dtcco.old", {"not read"});
    put(dir + "/tdsls/dtdsls040",
        {"F", "x:NAME:tdsls040.orno", "x:DEPT:2", "x:REFR:tccom001", "x:REFM:1", "S"});
    // The lines start with tc: where the table files have x:, and the keyword after the first
    // colon is what counts. BSET:2 announces the two constant lines that follow.
    put(dir + "/dtc.pd/dtc.pd",
        {"D", "tc:NAME:tccuno", "tc:TYPE:s", "tc:CLEN:6", "tc:CONV:upper", "D", "tc:NAME:tcyesno", "tc:TYPE:E",
         "tc:BSET:2", "X001yes~Yes", "X002no~No"});
    put(dir + "/README", {"files directly in the folder are not read"});
}

// Expected lines, assembled by hand from the column orders; a database row joined the same way
// (empty values for nulls) reads the same.
const QStringList kHeader{"APP|Sample ERP|03/07/2005 02:05:09 PM|erpserver|/erp/dd|1"};
// One table for each package-module folder; the domain folder adds none.
const QStringList kTables{"APP|tc|com|001", "APP|td|sls|040"};
// The separator at the end of a field line counts as a fourteenth, empty column, so a row joined
// from the database ends in the same way.
const QStringList kFields{"APP|tc|com|001|cuno|1|N|tccuno|0|Y||||", "APP|tc|com|001|nama|2|N||0|N|n/a: none|||",
                          "APP|tc|com|001|keyc|4|Y||0|N||||", "APP|td|sls|040|orno|1|N||2|N||tccom001|1|"};
// The first child keeps the blanks that fill its 17-character entry, "cuno" and four spaces after
// the prefix is cut off. The last entry has no padding in the file and so has none here.
const QStringList kChildren{"APP|tc|com|001|keyc|1|cuno    ", "APP|tc|com|001|keyc|2|nama"};
// Seven values and the first key part, then 23 separators for the key parts that are not used: 31
// values in all.
const QString kIndex = QStringLiteral("APP|tc|com|001|1|Y|N|cuno") + QString(23, QLatin1Char('|'));
const QStringList kDomains{"APP|tc|cuno|S|6|0|||UPPER|||0||0|0", "APP|tc|yesno|E|2|0||||||0||0|0"};
const QStringList kConstants{"APP|tc|yesno|yes|001|Yes", "APP|tc|yesno|no|002|No"};

// Puts expected lines into the order that rowsOf gives, so the constants above can stay in file
// order for the comparison with the bulk files.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// Our own table names only.
QStringList rowsOf(db::Connection& c, DdTable t, const QString& appl)
{
    // Joins each row of one application in column order, with nulls as empty texts. The query has
    // no order of its own, so the result is sorted here to make it comparable. The table name is
    // put into the text because a name cannot be a bound parameter.
    QStringList out;
    db::Rows rows = c.query("select * from " + ddTableName(t) + " where appl = ?", {appl});
    while (rows.next()) {
        QStringList values;
        for (int i = 0; i < rows.columnCount(); ++i)
            values << (rows.isNull(i) ? QString() : rows.value(i).toString());
        out << values.join("|");
    }
    out.sort();
    return out;
}

// Counts, over all dictionary tables, the rows whose application code begins with "~". A
// replacement keeps the old rows under such a code, so anything above zero after a load means that
// it did not finish or undo its work.
qint64 parkedRows(db::Connection& c)
{
    qint64 n = 0;
    for (int t = 0; t < DdTableCount; ++t)
        n += c.scalar("select count(*) from " + ddTableName(ddTableAt(t)) + " where appl like ?", {"~%"}).toLongLong();
    return n;
}

// Each test gets a repository from the base class and a freshly written dictionary folder in it.
// Tests make their loaders with loader() and look at the outcome through connection(), which is
// separate from the loader's own.
class DictionaryLoad : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // A skip in the base class only ends the base class's SetUp, so it has to be looked at
        // here before the repository is used.
        if (IsSkipped())
            return;
        // The header row holds the time of the load: 14:05:09 on this clock is the 02:05:09 PM in
        // kHeader. With the time fixed, loading the same folder again gives the same header.
        Clock::setFixed(QDateTime(QDate(2005, 3, 7), QTime(14, 5, 9)));
        m_folder = repo().folder() + "/dd";
        writeFixture(m_folder);
    }
    void TearDown() override
    {
        // The fixed time is global state and would otherwise reach the tests that run after this
        // one. TearDown also runs for a skipped test.
        Clock::reset();
        RepositoryTest::TearDown();
    }

    // Gives a new loader on a new connection, set up for application APP and the folder m_folder.
    // Source folder, application and bulk-copy runner can still be changed before load() is
    // called.
    std::unique_ptr<DictionaryLoader> loader(bool overWrite = false, const QString& type = "SQL SERVER")
    {
        auto l = std::make_unique<DictionaryLoader>();
        DictionaryLoadSettings& s = l->settings();
        // Server, database, user and password for the bulk copies come from the same text as the
        // connection, so both write to one repository.
        const db::BcpTarget target = db::bcpTargetFor(repoString(), "|");
        s.application = "APP";
        s.description = "Sample ERP";
        s.remoteServer = "erpserver";
        s.remoteDirectory = "/erp/dd";
        s.sourceDirectory = m_folder;
        s.dataBaseType = type;
        s.dataBaseName = target.database;
        s.dataBaseServer = target.server;
        s.dataBaseUserName = target.user;
        s.password = target.password;
        s.overWrite = overWrite;
        l->setConnection(db::Connection::open(repoString()));
        return l;
    }

    // Checks that APP holds exactly the fixture and that no rows are parked. An identical reload
    // gives the same rows because the clock is fixed, so callers check the result of load() as
    // well.
    void expectFixtureLoaded()
    {
        EXPECT_EQ(rowsOf(connection(), DdTable::Header, "APP"), kHeader);
        EXPECT_EQ(rowsOf(connection(), DdTable::Tables, "APP"), sorted(kTables));
        EXPECT_EQ(rowsOf(connection(), DdTable::Fields, "APP"), sorted(kFields));
        EXPECT_EQ(rowsOf(connection(), DdTable::Children, "APP"), sorted(kChildren));
        EXPECT_EQ(rowsOf(connection(), DdTable::Indexes, "APP"), QStringList{kIndex});
        EXPECT_EQ(rowsOf(connection(), DdTable::Domains, "APP"), sorted(kDomains));
        EXPECT_EQ(rowsOf(connection(), DdTable::Constants, "APP"), sorted(kConstants));
        EXPECT_EQ(parkedRows(connection()), 0);
    }

    // The dictionary folder of the test, which loader() takes as source when it is called.
    QString m_folder;
};

TEST_P(DictionaryLoad, FullLoadArrivesRowByRowAndFilesAreByteExact)
{
    auto l = loader();
    ASSERT_TRUE(l->load()) << l->error().toStdString();
    expectFixtureLoaded();
    // The status is a percentage of the subfolders read, so it ends at 100.
    EXPECT_EQ(l->status(), 100);

    const auto fileText = [&](const char* table) {
        // The bulk files are still there after a successful load. The file is opened without text
        // mode, so the CR LF line ends are compared as they were written.
        QFile f(DictionaryLoader::bulkFolderFor(m_folder) + "/" + table + ".dat");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << table;
        return f.readAll();
    };
    // Every line of a bulk file ends with CR LF, the last one too, and the text is Latin-1.
    const auto crlf = [](const QStringList& lines) { return (lines.join("\r\n") + "\r\n").toLatin1(); };
    EXPECT_EQ(fileText("zqddi100"), crlf(kHeader));
    EXPECT_EQ(fileText("zqddi140"), crlf(kTables));
    // File order is the folder walk's: fields as they stand in their file, refcnt skipped.
    EXPECT_EQ(fileText("zqddi150"), crlf(kFields));
    EXPECT_EQ(fileText("zqddi160"), crlf(kChildren));
    EXPECT_EQ(fileText("zqddi200"), crlf({kIndex}));
    EXPECT_EQ(fileText("zqddi220"), crlf(kDomains));
    EXPECT_EQ(fileText("zqddi230"), crlf(kConstants));
}

// Without the overwrite option an application that already has a dictionary is refused, and the
// rows of the first load must all still be there.
TEST_P(DictionaryLoad, ReloadWithoutOverwriteIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(loader()->load());
    auto again = loader(false);
    EXPECT_FALSE(again->load());
    EXPECT_EQ(again->error(), QStringLiteral("Error : Application already Exists\r\n"
                                             "Suggession: Check Overwrite Option to Rewrite the DD"));
    expectFixtureLoaded();
}

TEST_P(DictionaryLoad, ReloadWithOverwriteReplacesTheWholeDictionary)
{
    ASSERT_TRUE(loader()->load());
    // Another application's dictionary is never touched.
    connection().exec("insert into zqddi140 (appl, cpac, cmod, flno) values (?, ?, ?, ?)", {"OTHER", "tc", "com", "001"});
    // Takes table tdsls040 and its one field out of the source. A replacement that merely added
    // rows would leave them in the repository; after a true one, one table and three of the four
    // fields remain.
    QDir(m_folder + "/tdsls").removeRecursively();
    auto again = loader(true);
    ASSERT_TRUE(again->load()) << again->error().toStdString();
    EXPECT_EQ(rowsOf(connection(), DdTable::Tables, "APP"), QStringList{"APP|tc|com|001"});
    EXPECT_EQ(rowsOf(connection(), DdTable::Fields, "APP").size(), 3);
    EXPECT_EQ(rowsOf(connection(), DdTable::Tables, "OTHER"), QStringList{"OTHER|tc|com|001"});
    EXPECT_EQ(parkedRows(connection()), 0);
}

// Error carries the loader's own text only; what the bulk-copy program said goes to the log.
TEST_P(DictionaryLoad, FailuresDuringAReplacementLeaveTheOldDictionary)
{
    ASSERT_TRUE(loader()->load());
    // Each case breaks the replacement in its own way: by a bulk copy that reports failure, by a
    // file that is rejected, and by rows that do not arrive. The number after DDI in the error
    // names the table where the load stopped.
    struct Case
    {
        const char* name;
        QString failingTable;   // the bulk copy that fails, or none
        QString defaultOfNama;  // "|" inside a value splits it into two: the file is rejected
        QString type;
        QString expectedError;
        QString expectedLog;    // a part of the log
    } cases[] = {
        {"bulk copy of zqddi160 fails", "zqddi160", "n/a: none", "SQL SERVER",
         "Error : 999 -- UnSpecified Error DDI160 -- Application Not Loaded",
         "The bulk copy of zqddi160 failed: injected failure"},
        {"a value holding the separator", "", "a|b", "SQL SERVER",
         "Error : 999 -- UnSpecified Error DDI150 -- Application Not Loaded", "The bulk copy of zqddi150 failed: "},
        {"a database type that does not load", "", "n/a: none", "SYBASE",
         "Error : 999 -- UnSpecified Error DDI100 -- Application Not Loaded",
         "zqddi100: 0 of the 1 rows written for APP arrived"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case because the default value is part of the file. The old value
        // "n/a: none" must still be in the repository after a|b failed to load.
        writeFixture(m_folder, c.defaultOfNama);
        auto again = loader(true, c.type);
        const QString failing = c.failingTable;
        // Stands in for one table's bulk copy and passes the others on to the real program, so the
        // loader meets the failure in the middle of real work.
        again->setBulkCopyRunner([failing](const db::BcpTarget& t, const QString& table, const QString& folder,
                                           const QString& errorFile) {
            if (table == failing)
                return db::BcpOutcome{false, 1, "injected failure"};
            return db::runBulkCopy(t, table, folder, errorFile);
        });
        QStringList log;
        again->setLogObserver([&log](const QString& line) { log << line; });
        EXPECT_FALSE(again->load());
        EXPECT_EQ(again->error(), c.expectedError);
        EXPECT_TRUE(log.join("\n").contains(c.expectedLog)) << log.join("\n").toStdString();
        // Also shows that the cases do not affect each other, since the next one starts from the
        // rows checked here.
        expectFixtureLoaded();
    }
}

// Here there is no old dictionary to bring back. Whatever the other bulk copies brought in must be
// gone again, so that the application does not seem to exist.
TEST_P(DictionaryLoad, AFailedFirstLoadLeavesNoRows)
{
    auto l = loader();
    l->setBulkCopyRunner([](const db::BcpTarget& t, const QString& table, const QString& folder,
                                       const QString& errorFile) {
        if (table == "zqddi220")
            return db::BcpOutcome{false, 1, "injected failure"};
        return db::runBulkCopy(t, table, folder, errorFile);
    });
    EXPECT_FALSE(l->load());
    // Only the beginning is compared; the text may go on after it.
    EXPECT_TRUE(l->error().startsWith("Error : 999 -- UnSpecified Error DDI220 -- Application Not Loaded"));
    for (int t = 0; t < DdTableCount; ++t)
        EXPECT_TRUE(rowsOf(connection(), ddTableAt(t), "APP").isEmpty()) << ddTableName(ddTableAt(t)).toStdString();
}

// The repository is SQLite or PostgreSQL: a type that names another engine is a misconfiguration,
// refused before a file is written or a row deleted, even when asked to overwrite.
TEST_P(DictionaryLoad, TypesOfOtherEnginesAreRefusedBeforeAnythingChanges)
{
    ASSERT_TRUE(loader()->load());
    for (const char* type : {"ORACLE", "oracle", "DB2", "Informix"}) {
        SCOPED_TRACE(type);
        // The first load left its bulk files behind. They are removed so that a file found after
        // the refused load can only have come from that load.
        for (int t = 0; t < DdTableCount; ++t)
            QFile::remove(DictionaryLoader::bulkFolderFor(m_folder) + "/" + ddTableName(ddTableAt(t)) + ".dat");
        auto l = loader(true, type);
        EXPECT_FALSE(l->load());
        // The type is quoted as it was given, so "oracle" stays in small letters although it is
        // refused just like "ORACLE".
        EXPECT_TRUE(l->error().startsWith(QStringLiteral("Error : DataBaseType \"") + type + "\""))
            << l->error().toStdString();
        expectFixtureLoaded();
        for (int t = 0; t < DdTableCount; ++t)
            EXPECT_FALSE(QFile::exists(DictionaryLoader::bulkFolderFor(m_folder) + "/" + ddTableName(ddTableAt(t)) + ".dat"));
    }
}

// Errors found while reading must come up before the old rows are touched, so each case asks for
// an overwrite and still expects the first dictionary unchanged.
TEST_P(DictionaryLoad, ReaderAndFolderFailuresTouchNothing)
{
    ASSERT_TRUE(loader()->load());
    struct Case
    {
        const char* name;
        // Damages the dictionary folder it is given; cases that use another source folder leave it
        // alone.
        std::function<void(const QString& dir)> spoil;
        QString folder;
        QString expectedError;
    } cases[] = {
        {"missing folder", [](const QString&) {}, "/nonexistent/dd", "Error : --LoadToDB-- SourcePath Not found /nonexistent/dd"},
        {"root folder", [](const QString&) {}, "/", "Error opening DD folder."},
        {"empty line in a table file",
         [](const QString& dir) { put(dir + "/tdsls/dtdsls041", {"F", "x:NAME:tdsls041.pono", "", "S"}); }, "",
         "Error : Unable to Load the DD of Table - tdsls041\r\n9 -- Subscript out of range"},
        {"domain folder without its file",
         [](const QString& dir) { QDir().mkpath(dir + "/dtd.pd"); }, "", "Error : Domain File Doesn't Exists"},
        // Files written elsewhere would otherwise load as smaller tables.
        {"empty table file", [](const QString& dir) { writeLatin1File(dir + "/tdsls/dtdsls041", ""); }, "",
         "Error : Unable to Load the DD of Table - tdsls041\r\n62 -- The file " + m_folder + "/tdsls/dtdsls041 is empty"},
        {"table file with CR line ends",
         [](const QString& dir) { writeLatin1File(dir + "/tdsls/dtdsls041", "F\rx:NAME:tdsls041.pono\rS\r"); }, "",
         "Error : Unable to Load the DD of Table - tdsls041\r\n62 -- The file " + m_folder +
             "/tdsls/dtdsls041 does not end its lines with line feeds"},
        {"empty domain file",
         [](const QString& dir) {
             QDir().mkpath(dir + "/dtd.pd");
             // Written directly because put() would add a line end and the file would no longer be
             // empty.
             writeLatin1File(dir + "/dtd.pd/dtd.pd", "");
         },
         "", "Error : Unable to load the Domain Information of Package \r\n62 -- The file " + m_folder + "/dtd.pd/dtd.pd is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the common files first, then the case does its damage on top of them.
        writeFixture(m_folder);
        c.spoil(m_folder);
        auto again = loader(true);
        if (!c.folder.isEmpty())
            again->settings().sourceDirectory = c.folder;
        EXPECT_FALSE(again->load());
        EXPECT_EQ(again->error(), c.expectedError);
        expectFixtureLoaded();
        // writeFixture does not delete the files that a case added, and they would make the next
        // case fail with the wrong error. Removing one that is not there does no harm.
        QDir(m_folder + "/tdsls").remove("dtdsls041");
        QDir(m_folder + "/dtd.pd").removeRecursively();
    }
}

TEST_P(DictionaryLoad, ASecondLoadOfTheSameFolderAtTheSameTimeIsTurnedAway)
{
    // Takes the lock file that a load of this folder uses, as another running load would. The zero
    // means that it does not wait.
    QLockFile running(DictionaryLoader::lockPathFor(m_folder));
    ASSERT_TRUE(running.tryLock(0));
    auto l = loader();
    EXPECT_FALSE(l->load());
    EXPECT_EQ(l->error(), "Error : Either Some Other user is already importing Data Dictionary or Some Other User "
                          "directly Accessing the Run Time Data Dictionary Files at the Folder " + m_folder);
    EXPECT_TRUE(rowsOf(connection(), DdTable::Header, "APP").isEmpty());
    // Once the lock is free the same loader succeeds, so being turned away leaves nothing behind
    // that would block a later try.
    running.unlock();
    EXPECT_TRUE(l->load()) << l->error().toStdString();
}

// A temporary folder that cannot hold the lock file is not another user's load.
TEST_P(DictionaryLoad, AnUnusableTemporaryFolderIsReportedAsSuch)
{
    const QByteArray temp = qgetenv("QORX_TEMP");
    const QString file = repo().folder() + "/not-a-folder";
    // An ordinary file stands where a folder is needed, so nothing can be created below it,
    // whatever rights the user has.
    writeLatin1File(file, "x");
    qputenv("QORX_TEMP", QFile::encodeName(file + "/temp"));
    auto l = loader();
    EXPECT_FALSE(l->load());
    // Set back right after the load, since the variable belongs to the whole process and later
    // tests use it too.
    qputenv("QORX_TEMP", temp);
    EXPECT_TRUE(l->error().contains("The temporary folder " + file + "/temp (QORX_TEMP) cannot be created"))
        << l->error().toStdString();
    EXPECT_TRUE(rowsOf(connection(), DdTable::Header, "APP").isEmpty());
}

TEST_P(DictionaryLoad, FolderWithoutSubFoldersLoadsTheHeaderOnly)
{
    // Leaves an existing but empty source folder, which is valid and still gives a header row,
    // unlike a missing folder. With no subfolders to count, the status stays at 0.
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder);
    put(m_folder + "/dtccom001", {"F", "x:NAME:tccom001.a"}); // files directly in the folder are not read
    auto l = loader();
    ASSERT_TRUE(l->load()) << l->error().toStdString();
    EXPECT_EQ(l->status(), 0);
    EXPECT_EQ(rowsOf(connection(), DdTable::Header, "APP"), kHeader);
    // Starts at 1 because table 0 is the header, checked just above.
    for (int t = 1; t < DdTableCount; ++t)
        EXPECT_TRUE(rowsOf(connection(), ddTableAt(t), "APP").isEmpty()) << ddTableName(ddTableAt(t)).toStdString();
}

TEST_P(DictionaryLoad, ComponentByNameWithLateBinding)
{
    // The host's view: the component is made from its name, and all further access goes by
    // property and method names as text. The connection comes from the DataSource property instead
    // of setConnection.
    std::unique_ptr<QObject> o = ComponentRegistry::instance().create("Qorx20IDDLOADER.clsIDDLoader");
    const db::BcpTarget target = db::bcpTargetFor(repoString(), "|");
    const QList<QPair<QString, QVariant>> props = {
        {"Application", "APP"},        {"Description", "Sample ERP"},        {"RemoteServer", "erpserver"},
        {"RemoteDirectory", "/erp/dd"}, {"SourceDirectory", m_folder},        {"DataSource", repoString()},
        {"DataBaseType", "sql server"}, {"DataBaseName", target.database},    {"DataBaseServer", target.server},
        {"DataBaseUserName", target.user}, {"DBPassword", target.password}};
    for (const auto& p : props)
        late::setProperty(o.get(), p.first, p.second);
    // Never set above, so this is the default separator.
    EXPECT_EQ(late::property(o.get(), "Seperator").toString(), "|");
    // The password can be set but reads back as empty.
    EXPECT_EQ(late::property(o.get(), "DBPassword").toString(), "");
    // The password must not show in the data source either. An empty password is left out because
    // every text contains the empty text and the check would fail.
    if (!target.password.isEmpty()) {
        EXPECT_FALSE(late::property(o.get(), "DataSource").toString().contains(target.password));
    }
    ASSERT_TRUE(late::call(o.get(), "LoadToDB").toBool()) << late::property(o.get(), "Error").toString().toStdString();
    EXPECT_EQ(late::property(o.get(), "Status").toInt(), 100);
    expectFixtureLoaded();
    // OverWrite has not been set yet, so the second call is refused and leaves the error text that
    // is looked at again below.
    EXPECT_FALSE(late::call(o.get(), "LoadToDB").toBool());
    EXPECT_TRUE(late::property(o.get(), "Error").toString().startsWith("Error : Application already Exists"));
    // A later success leaves the earlier failure's text in place, as hosts have always read it.
    late::setProperty(o.get(), "OverWrite", true);
    EXPECT_TRUE(late::call(o.get(), "LoadToDB").toBool());
    EXPECT_TRUE(late::property(o.get(), "Error").toString().startsWith("Error : Application already Exists"));
    expectFixtureLoaded();
}

// The bulk copy as the program does it, but in this process: a connection of its own, which the
// loader's statement hook does not see, as it does not see the program's.
db::BcpOutcome copyHere(const QString& repository, const db::BcpTarget& target, const QString& table,
                        const QString& folder)
{
    // An exception becomes a failed outcome with exit code 1, which is how the loader hears of
    // failures from the program. Thrown on, it would pass through the loader instead of reaching
    // its handling of failed copies.
    try {
        auto c = db::Connection::open(repository);
        db::BulkLoadOptions options;
        options.separator = target.separator;
        options.oracleTerminator = !target.rowTerminator.isEmpty();
        db::bulkLoad(*c, table, db::bulkLoadFilePath(folder, table), options);
        return {true, 0, {}};
    } catch (const QorxError& e) {
        return {false, 1, e.description()};
    }
}

// Whichever statement of a replacement fails, and whichever table's bulk copy fails, the load
// reports failure and every dictionary table holds exactly the rows it held before.
TEST_P(DictionaryLoad, AReplacementThatFailsAnywhereLeavesEveryTableAsItWas)
{
    // Three stages: a replacement without faults counts the statements and notes the copies, the
    // full dictionary is then put back, and finally every statement and every copy fails once.
    // Since each failure must restore the starting rows, each round begins from the same state.
    ASSERT_TRUE(loader()->load());
    connection().exec("insert into zqddi140 (appl, cpac, cmod, flno) values (?, ?, ?, ?)", {"OTHER", "tc", "com", "001"});
    QStringList tables;
    for (int t = 0; t < DdTableCount; ++t)
        tables << ddTableName(ddTableAt(t));
    // Takes in all applications, so the OTHER row and any parked rows are part of the comparison.
    const QStringList before = test::tableRows(connection(), tables);

    const QString repository = repoString();
    QStringList copies;
    // Replaces APP by the dictionary without the tdsls folder, failing statement failAt (from 1)
    // and the bulk copy of failingCopy.
    const auto replace = [&](quint64 failAt, const QString& failingCopy, quint64* statements = nullptr) {
        auto l = loader(true);
        // Statements are counted from 1, so 0 lets all of them through and just counts. Only the
        // loader's own connection is covered; the checks and the copies use others.
        test::StatementFaults faults(failAt);
        faults.cover(*l->connection());
        copies.clear();
        l->setBulkCopyRunner([&](const db::BcpTarget& t, const QString& table, const QString& folder, const QString&) {
            // Noted before the failure is decided, so a failing copy is listed too.
            copies << table;
            if (table == failingCopy)
                return db::BcpOutcome{false, 1, "injected failure"};
            return copyHere(repository, t, table, folder);
        });
        const bool ok = l->load();
        if (statements)
            *statements = faults.count();
        // For failAt 0 the index is -1, and value() then gives an empty text instead of reading
        // outside the list.
        return std::make_pair(ok, faults.statements().value(qsizetype(failAt) - 1));
    };

    // The replacement must differ from the old dictionary, or a wrongly finished one could not be
    // told from one that was undone. The comparison after the counting run makes sure of this.
    QDir(m_folder + "/tdsls").removeRecursively();
    quint64 n = 0;
    ASSERT_TRUE(replace(0, {}, &n).first);
    ASSERT_NE(test::tableRows(connection(), tables), before);
    const QStringList allCopies = copies;
    // One bulk copy per table, so the last loop below covers the failure of each of them.
    ASSERT_EQ(allCopies.size(), DdTableCount);
    writeFixture(m_folder);
    ASSERT_TRUE(loader(true)->load());
    ASSERT_EQ(test::tableRows(connection(), tables), before);

    // The source was made complete again to restore the rows, so the folder is taken out once more
    // for the failing runs.
    QDir(m_folder + "/tdsls").removeRecursively();
    // Run k takes the same path as the counting run up to its statement k, so a number from 1 to n
    // is reached and fails. The statement's text is in the message to show which one left rows
    // changed.
    for (quint64 k = 1; k <= n; ++k) {
        const auto [ok, statement] = replace(k, {});
        EXPECT_FALSE(ok) << "statement " << k << ": " << statement.toStdString();
        EXPECT_EQ(test::tableRows(connection(), tables), before) << "statement " << k << ": " << statement.toStdString();
    }
    for (const QString& table : allCopies) {
        EXPECT_FALSE(replace(0, table).first) << "copy of " << table.toStdString();
        EXPECT_EQ(test::tableRows(connection(), tables), before) << "copy of " << table.toStdString();
    }
}

// A second load of the application, from another folder and with another temporary folder, that
// starts while the first one's bulk copies run, is turned away: the first one's parked rows and
// new rows stay its own, and the result is wholly the first one's.
TEST_P(DictionaryLoad, ASecondLoadOfTheApplicationWhileOneRunsIsTurnedAway)
{
    ASSERT_TRUE(loader()->load());
    // Another folder and another temporary folder mean another lock file, so the two loads do not
    // meet there. Only what the repository knows of the running load can turn the second one away.
    const QString otherFolder = repo().folder() + "/dd2";
    writeFixture(otherFolder, "from the second load");
    QDir(m_folder + "/tdsls").removeRecursively();

    auto first = loader(true);
    std::unique_ptr<DictionaryLoader> second;
    // Starts as true, so the check below cannot pass just because the second load never ran.
    bool secondLoaded = true;
    first->setBulkCopyRunner([&](const db::BcpTarget& t, const QString& table, const QString& folder,
                                 const QString& errorFile) {
        // Starts the second load once, in the middle of the first one's copies, and finishes it
        // before the copy of zqddi150 goes on. The second loader is kept outside so that its error
        // can be read later.
        if (table == "zqddi150" && !second) {
            const QByteArray temp = qgetenv("QORX_TEMP");
            qputenv("QORX_TEMP", QFile::encodeName(repo().folder() + "/othertemp"));
            second = loader(true);
            second->settings().sourceDirectory = otherFolder;
            secondLoaded = second->load();
            // The first load is still running and must find its own temporary folder again.
            qputenv("QORX_TEMP", temp);
        }
        return db::runBulkCopy(t, table, folder, errorFile);
    });
    ASSERT_TRUE(first->load()) << first->error().toStdString();
    // Stops here if the copy never came by, since the checks that follow use the pointer.
    ASSERT_TRUE(second);
    EXPECT_FALSE(secondLoaded);
    EXPECT_EQ(second->error(), "Error : Either Some Other user is already importing Data Dictionary or Some Other User "
                               "directly Accessing the Run Time Data Dictionary Files at the Folder " + otherFolder);
    // The second folder still has tdsls, so a single table and three fields show that none of its
    // rows got in.
    EXPECT_EQ(rowsOf(connection(), DdTable::Tables, "APP"), QStringList{"APP|tc|com|001"});
    EXPECT_EQ(rowsOf(connection(), DdTable::Fields, "APP").size(), 3);
    EXPECT_EQ(parkedRows(connection()), 0);
}

// The process number of a process that has ended: the holder of a run that was killed.
qint64 endedProcess()
{
    QProcess p;
    p.start("true", QStringList{});
    p.waitForStarted();
    // Read between start and end: QProcess gives 0 before the process has started and after it has
    // finished. Waiting for the end also makes sure that the number belongs to no running child.
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

// What a killed replacement leaves (its new rows in part, the old ones parked, its run marked as
// loading, or only some of these when an earlier version was killed) is undone before anything
// else by the next load, whatever that one does, or by a recovery.
TEST_P(DictionaryLoad, WhatAnInterruptedLoadLeftIsUndoneFirst)
{
    // Each case builds the remains of a killed run by hand, lets one loader act on them and checks
    // the rows. The cases differ in which remains there are and in what the next loader is asked
    // to do.
    struct Case
    {
        const char* name;
        bool parked;     // the old dictionary waits under the parking code
        bool runRow;     // the killed run's row says it was loading
        bool overwrite;  // the next load
        QString failingCopy;
        bool nextLoads;  // the next load succeeds
        bool recoverOnly;
    } cases[] = {
        {"next replacement fails too", true, true, true, "zqddi200", false, false},
        {"parked by an earlier version, next replacement fails", true, false, true, "zqddi200", false, false},
        {"next replacement succeeds", true, true, true, {}, true, false},
        {"first load killed, loaded again", false, true, false, {}, true, false},
        {"recovery only", true, true, false, {}, false, true},
    };
    {
        // The inner block ends the run at once. Its row must be gone again, because the cases
        // below expect an empty table of runs.
        db::RunLock first(connection(), "dictionary:OTHER"); // creates the table of runs
        ASSERT_TRUE(first.tryAcquire());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with empty dictionary tables, whatever the one before it loaded.
        for (int t = DdTableCount - 1; t >= 0; --t)
            connection().exec("delete from " + ddTableName(ddTableAt(t)));
        writeFixture(m_folder);
        // Loads the fixture properly and then moves it to the code "~APP", which is where a
        // replacement keeps the old rows while it brings in the new ones.
        if (c.parked) {
            auto old = loader();
            old->setBulkCopyRunner([&](const db::BcpTarget& t, const QString& table, const QString& folder,
                                       const QString&) { return copyHere(repoString(), t, table, folder); });
            ASSERT_TRUE(old->load());
            for (int t = 0; t < DdTableCount; ++t)
                connection().exec("update " + ddTableName(ddTableAt(t)) + " set appl = ? where appl = ?", {"~APP", "APP"});
        }
        // Part of the killed run's new dictionary.
        connection().exec("insert into zqddi100 (appl, dsca) values (?, ?)", {"APP", "half loaded"});
        // Table xx new 001 is not in the fixture, so it would show up in the comparison if the
        // half-loaded rows were kept.
        connection().exec("insert into zqddi140 (appl, cpac, cmod, flno) values (?, ?, ?, ?)", {"APP", "xx", "new", "001"});
        // The row names this computer and a process that has ended, so the next loader can tell
        // that the run is dead and not still at work.
        if (c.runRow)
            connection().exec("insert into qorx_runs (rkey, phase, ownr, host, pid, proc, strt) values (?, ?, ?, ?, ?, ?, ?)",
                              {"dictionary:APP", "loading", "someone", QSysInfo::machineHostName(), endedProcess(),
                               "ended", "2024-01-01T00:00:00Z"});

        // The case of the killed first load does not overwrite. It succeeds only because the
        // half-loaded rows are undone first; otherwise the application would already exist.
        auto next = loader(c.overwrite);
        QStringList log;
        next->setLogObserver([&log](const QString& line) { log << line; });
        const QString failing = c.failingCopy;
        next->setBulkCopyRunner([&](const db::BcpTarget& t, const QString& table, const QString& folder,
                                    const QString&) {
            if (table == failing)
                return db::BcpOutcome{false, 1, "injected failure"};
            return copyHere(repoString(), t, table, folder);
        });
        const bool ok = c.recoverOnly ? next->recover() : next->load();
        // A recovery alone reports success too, while a load that fails after undoing the remains
        // still returns false.
        EXPECT_EQ(ok, c.nextLoads || c.recoverOnly) << next->error().toStdString();
        EXPECT_TRUE(log.join("\n").contains("was undone")) << log.join("\n").toStdString();
        // True even when the load that followed failed: it speaks of the undoing and not of the
        // load.
        EXPECT_EQ(next->recovered(), true);
        // The parked dictionary and the next load both come from the same fixture, so either way
        // the same rows are expected.
        if (c.parked || c.nextLoads) {
            expectFixtureLoaded();
        } else {
            for (int t = 0; t < DdTableCount; ++t)
                EXPECT_TRUE(rowsOf(connection(), ddTableAt(t), "APP").isEmpty());
        }
        // Neither the killed run nor the one that undid it may stay on record. The next case
        // relies on this, as the table is not emptied at its start.
        EXPECT_EQ(connection().scalar("select count(*) from qorx_runs").toLongLong(), 0);
        // Looked at once, nothing is left to undo.
        auto after = loader();
        EXPECT_TRUE(after->recover());
        EXPECT_FALSE(after->recovered());
    }
}

TEST_P(DictionaryLoad, ApplicationCodesThatCannotBeStoredAreRefused)
{
    ASSERT_TRUE(loader()->load());
    // The code must be usable in a Latin-1 file and must not look like a parked one: rows of
    // "~APP" could not be told from the old rows of APP during a replacement.
    const QString cases[][2] = {
        {" ", "Error : The application code is blank"},
        {"", "Error : The application code is blank"},
        {QString::fromUtf8("\u5E94\u7528"), QString::fromUtf8("Error : The application code '\u5E94\u7528' holds characters outside Latin-1")},
        {"~APP", "Error : The application code '~APP' begins with '~', which marks the rows of an application being replaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0].toStdString());
        // Overwriting is allowed here, so the refusal can only come from the code itself.
        auto l = loader(true);
        l->settings().application = c[0];
        EXPECT_FALSE(l->load());
        EXPECT_EQ(l->error(), c[1]);
        expectFixtureLoaded();
        // The check above looks at APP and at codes with "~" only. Counting all header rows shows
        // that nothing was stored under a refused code such as a blank.
        EXPECT_EQ(connection().scalar("select count(*) from zqddi100").toLongLong(), 1);
    }
}

// The tests of this fixture run only through this line, once for each engine.
QORX_INSTANTIATE_REPOSITORY_TEST(DictionaryLoad);

TEST(DictionaryLoaderStatus, PercentOfSubFoldersRoundsHalvesToEven)
{
    // An eighth is 12.5 percent, so every odd k falls on a half: 12.5 gives 12 and 62.5 gives 62,
    // while 37.5 gives 38 and 87.5 gives 88. Rounding halves up would give 13 and 63.
    const int expected[] = {12, 25, 38, 50, 62, 75, 88, 100};
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(DictionaryLoader::statusAfter(k, 8), expected[k - 1]);
    }
}

} // namespace
