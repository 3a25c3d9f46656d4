// Importing the tables of a legacy source database (SQLite and PostgreSQL) into the legacy
// dictionary, listing them again, and the failures an import must survive.

#include "QtPrinters.h"

#include "Clock.h"
#include "ComponentRegistry.h"
#include "QorxSourceDbase.h"
#include "SourceCatalog.h"
#include "StatementFaults.h"
#include "TestRepository.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::dict;

namespace {

// Runs legacy table imports end to end against two databases, one standing as the source and one
// as the dictionary repository, and checks what remains in the dictionary rows, the application
// folder and the error properties. Each case builds a component through the fixture's importer(),
// runs the import, then compares the stored rows as sorted, separator-joined text with expected
// lists. Failure cases swap the bulk copy runner or make a chosen repository statement fail, then
// compare the tables with their earlier state. The fixture fixes the clock and creates the source
// tables before a component is built. Plain tests at the end check creation by name and the type,
// caption and table code mappings without the fixture.
QStringList rowsOf(db::Connection& c, const QString& table, const QString& appl)
{
    QStringList out;
    // The table name is pasted into the statement because a placeholder can only stand for a
    // value; callers here pass literal table names. The column order of the joined text is that of
    // the table itself.
    db::Rows rows = c.query("select * from " + table + " where appl = ?", {appl});
    while (rows.next()) {
        // A null and an empty string both become an empty part, so a null length shows as a line
        // that ends in the separator, as in "F|0|0|".
        QStringList values;
        for (int i = 0; i < rows.columnCount(); ++i)
            values << (rows.isNull(i) ? QString() : rows.value(i).toString());
        out << values.join("|");
    }
    // The query has no "order by", so the rows are sorted here to make the comparison independent
    // of the order in which the engine returns them.
    out.sort();
    return out;
}

// Takes its list by value, so the shared expected lists keep their own order. Expected rows must
// go through the same sort as rowsOf, or equal sets of rows would compare as different.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// Kept in source column order, because the data file is compared with it unsorted. The fifth part
// is the column's position, the eighth its type letter and the last its length: CHAR(6) gives S
// and 6, VARCHAR(35) gives S and 35, while NUMERIC(12,2) gives F and no length.
const QStringList kCustomerColumns{
    "LEG|zq|tbl|customers|1|cust_no|cust_no|S|0|0|6", "LEG|zq|tbl|customers|2|name|name|S|0|0|35",
    "LEG|zq|tbl|customers|3|credit_limit|credit_limit|F|0|0|", "LEG|zq|tbl|customers|4|blocked|blocked|B|0|0|",
    "LEG|zq|tbl|customers|5|created_on|created_on|T|0|0|"};
// One list serves both engines, since BLOB on SQLite and BYTEA on PostgreSQL both end up as letter
// U.
const QStringList kItemColumns{"LEG|zq|tbl|items|1|item_no|item_no|S|0|0|16", "LEG|zq|tbl|items|2|weight|weight|D|0|0|",
                               "LEG|zq|tbl|items|3|picture|picture|U|0|0|", "LEG|zq|tbl|items|4|qty|qty|I|0|0|"};
// The source name, user and password parts must match what importer() sets; the last column is
// empty, hence the closing separator.
const QString kCustomerTable = QStringLiteral("LEG|zq|tbl|customers|customers|legacy-orders|olduser|s3cret|");

// Holds two databases of the same engine: the inherited repository, which receives the rows, and
// m_source, which is imported from.
class SourceImport : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before the engine is used to open a second database.
        if (IsSkipped())
            return;
        // Log lines carry the time, so a fixed clock makes them comparable: 14:05:09 on 7 March
        // 2005 is expected as "3/7/2005 2:05:09 PM".
        Clock::setFixed(QDateTime(QDate(2005, 3, 7), QTime(14, 5, 9)));
        m_source = std::make_unique<test::TestRepository>(engine(), false);
        db::Connection& s = m_source->connection();
        s.exec("CREATE TABLE customers (cust_no CHAR(6) NOT NULL, name VARCHAR(35), credit_limit NUMERIC(12,2), "
               "blocked BOOLEAN, created_on DATE)");
        // PostgreSQL has no BLOB type, so the binary column is declared with each engine's own
        // name for it.
        s.exec(QString("CREATE TABLE items (item_no VARCHAR(16), weight REAL, picture %1, qty INTEGER)")
                   .arg(engine() == db::Engine::SQLite ? "BLOB" : "BYTEA"));
        m_files = repo().folder() + "/files";
        // The folder has to exist beforehand: an import into a missing files path is expected to
        // fail with error 1.
        QDir().mkpath(m_files);
    }
    void TearDown() override
    {
        // The fixed time is static state that outlives the test, so it must be undone or later
        // tests would run with it. TearDown also runs after a skipped SetUp; m_source is then
        // empty and resetting it does nothing.
        Clock::reset();
        m_source.reset();
        RepositoryTest::TearDown();
    }

    // Gives a fresh, fully configured component that the caller owns. Tests change single settings
    // afterwards, before they start the import. With type "L" the table code is the name as given;
    // with "B" its last three characters are replaced.
    std::unique_ptr<QorxSourceDbase> importer(const QString& legacyType = "L")
    {
        auto c = std::make_unique<QorxSourceDbase>();
        // The bulk copy gets its own server, database and login, derived from the same repository
        // string as the open connection, so both write to the same tables.
        const db::BcpTarget target = db::bcpTargetFor(repoString(), "|");
        c->setOpenConnection(repoString());
        c->setExtConnection(m_source->connectionString());
        c->setLegacyType(legacyType);
        c->setSourceDsn("legacy-orders");
        c->setUserName("olduser");
        c->setPassword("s3cret");
        c->setApplication("LEG");
        c->setSeparator("|");
        c->setFilesPath(m_files);
        c->setDatabaseName(target.database);
        c->setDatabaseServerName(target.server);
        c->setDatabaseUserName(target.user);
        c->setDatabasePassword(target.password);
        // With this type the lines of the data file end without a closing separator; the Oracle
        // test overrides it to get one.
        c->setDatabaseType("SQL SERVER");
        return c;
    }
    // Fits only imports run with application LEG and the fixture's files path; tests that change
    // either look elsewhere.
    QString appFolder() const { return m_files + "/Applications/LEG"; }

    std::unique_ptr<test::TestRepository> m_source;
    QString m_files;
};

TEST_P(SourceImport, ImportStoresTablesAndColumnsAndLeavesNoPasswordBehind)
{
    {
        auto c = importer();
        ASSERT_TRUE(c->ImportTablesAndFields("customers;items")) << c->errDescription().toStdString();
        EXPECT_EQ(rowsOf(connection(), "zqlgy140", "LEG"),
                  sorted({kCustomerTable, "LEG|zq|tbl|items|items|legacy-orders|olduser|s3cret|"}));
        EXPECT_EQ(rowsOf(connection(), "zqlgy150", "LEG"), sorted(kCustomerColumns + kItemColumns));
        // The zqlgy140 rows include the source password, so their data file must be gone after the
        // import, while the zqlgy150 file, which has no such column, stays.
        EXPECT_FALSE(QFile::exists(appFolder() + "/zqlgy140.dat"));
        QFile columns(appFolder() + "/zqlgy150.dat");
        ASSERT_TRUE(columns.open(QIODevice::ReadOnly));
        // Compared unsorted: tables come in the order asked for, columns in source order, and each
        // line, the last included, ends with CR LF.
        EXPECT_EQ(columns.readAll(), ((kCustomerColumns + kItemColumns).join("\r\n") + "\r\n").toLatin1());
    }
    // The log is complete once the component is released.
    const QString when = QStringLiteral("3/7/2005 2:05:09 PM");
    // The import and the upload each log a start and an end. All four times are equal because the
    // clock stands still.
    EXPECT_EQ(readLatin1File(appFolder() + "/LogFile.txt"),
              "\t'Importing Tables and Fields' started at " + when + "\r\n\t'Importing Tables and Fields' ended at " +
                  when + "\r\n\t'Upload of Tables And Fields' started at " + when +
                  "\r\n\t'Upload of Tables And Fields' ended at " + when + "\r\n");
}

TEST_P(SourceImport, ListsExternalAndImportedTablesAndTheirFields)
{
    auto c = importer();
    c->setExternalOrLocal(true);
    // Tables listed from the source carry the schema on PostgreSQL but not on SQLite. The local
    // list further down shows the names the import was given, so there one expected text fits both
    // engines.
    EXPECT_EQ(c->GetTableDetails(), engine() == db::Engine::SQLite ? "zqtblcustomers!@!zqtblitems!@!"
                                                                   : "zqtblpublic.customers!@!zqtblpublic.items!@!");
    ASSERT_TRUE(c->ImportTablesAndFields("customers;items"));
    c->setExternalOrLocal(false);
    EXPECT_EQ(c->GetTableDetails(), "zqtblcustomers!@!zqtblitems!@!");
    const QString header = "zqtblcustomers!@!* ^*^ ALL ^*^ 1 ^*^ True !@! ";
    // The captions follow from the stored type letters: S gives Single, B gives Byte and T gives
    // Date, while F has no caption, which leaves nothing after credit_limit's mark.
    const QString records = "cust_no^*^Single!@!name^*^Single!@!credit_limit^*^!@!blocked^*^Byte!@!created_on^*^Date!@!";
    EXPECT_EQ(c->GetFieldDetails("customers", false), header + records);
    // A table named twice repeats its field records, but the header appears once.
    EXPECT_EQ(c->GetFieldDetails("customers;customers", false), header + records + records);
    EXPECT_EQ(c->GetFieldDetails("items", false),
              "zqtblitems!@!* ^*^ ALL ^*^ 1 ^*^ True !@! item_no^*^Single!@!weight^*^Double/Float!@!picture^*^Text/String!@!qty^*^Short!@!");
    // An empty table list is not an error: the answer is empty text, not "!Error!".
    EXPECT_EQ(c->GetFieldDetails("", false), "");
}

TEST_P(SourceImport, ReimportIsAllOrNothing)
{
    ASSERT_TRUE(importer()->ImportTablesAndFields("customers"));
    // Makes the source differ from what was imported, so that rows left over from the failed
    // attempt would show up in the comparison.
    m_source->connection().exec("ALTER TABLE customers ADD COLUMN email VARCHAR(60)");

    auto failing = importer();
    failing->importer().setBulkCopyRunner([](const db::BcpTarget& t, const QString& table, const QString& folder,
                                       const QString& errorFile) {
        // Only the copy into zqlgy150 fails; any other table goes through the real bulk copy, so
        // rows may really have been loaded by the time the import has to give up.
        if (table == "zqlgy150")
            return db::BcpOutcome{false, 1, "injected failure"};
        return db::runBulkCopy(t, table, folder, errorFile);
    });
    EXPECT_FALSE(failing->ImportTablesAndFields("customers;items"));
    EXPECT_EQ(failing->errNumber(), 999);
    // The runner's own text is appended to the fixed message after a line break, so the cause
    // stays readable.
    EXPECT_EQ(failing->errDescription(), "UnSpecified Error LGY150 -- Tables Not Loaded\r\ninjected failure");
    // The old state means customers alone: no items row, and below it five columns without email.
    EXPECT_EQ(rowsOf(connection(), "zqlgy140", "LEG"), QStringList{kCustomerTable});
    EXPECT_EQ(rowsOf(connection(), "zqlgy150", "LEG"), sorted(kCustomerColumns));
    EXPECT_FALSE(QFile::exists(appFolder() + "/zqlgy140.dat"));

    // A failed import must not block the next one. This run succeeds and picks up email as column
    // 6 with length 60.
    ASSERT_TRUE(importer()->ImportTablesAndFields("customers"));
    EXPECT_EQ(rowsOf(connection(), "zqlgy150", "LEG"),
              sorted(kCustomerColumns + QStringList{"LEG|zq|tbl|customers|6|email|email|S|0|0|60"}));
    // A leading "~" marks rows of an application while it is being replaced; none may remain once
    // the import is over.
    EXPECT_EQ(connection().scalar("select count(*) from zqlgy150 where appl like ?", {"~%"}).toLongLong(), 0);
}

// Whichever repository statement of a re-import fails, and whichever bulk copy, the import
// reports failure and both legacy tables hold exactly the rows they held before.
TEST_P(SourceImport, AReimportThatFailsAnywhereLeavesBothTablesAsTheyWere)
{
    ASSERT_TRUE(importer()->ImportTablesAndFields("customers"));
    m_source->connection().exec("ALTER TABLE customers ADD COLUMN email VARCHAR(60)");
    const QStringList tables{"zqlgy140", "zqlgy150"};
    const QStringList before = test::tableRows(connection(), tables);

    QStringList copies;
    // Runs one re-import with at most one fault. failAt counts repository statements from 1, and 0
    // lets them all pass; failingCopy names the table whose bulk copy fails, and an empty name
    // matches none. Returns the import's result and the text of the failing statement for the
    // messages.
    const auto reimport = [&](quint64 failAt, const QString& failingCopy, quint64* statements = nullptr) {
        auto c = importer();
        // Declared after the component and so destroyed before it, while the repository it covers
        // still exists.
        test::StatementFaults faults(failAt);
        faults.cover(*c->importer().repository());
        copies.clear();
        c->importer().setBulkCopyRunner([&](const db::BcpTarget& t, const QString& table, const QString& folder,
                                            const QString& errorFile) {
            copies << table;
            if (table == failingCopy)
                return db::BcpOutcome{false, 1, "injected failure"};
            return db::runBulkCopy(t, table, folder, errorFile);
        });
        const bool ok = c->ImportTablesAndFields("customers;items");
        if (statements)
            *statements = faults.count();
        // With failAt 0 the index is -1, and value() answers an out-of-range index with an empty
        // string instead of failing.
        return std::make_pair(ok, faults.statements().value(qsizetype(failAt) - 1));
    };

    quint64 n = 0;
    {
        // A clean run, counted, on a copy of the state that the faulted runs start from.
        ASSERT_TRUE(reimport(0, {}, &n).first);
        // Guards the test itself: if a clean run changed nothing, finding the tables unchanged
        // after a fault would prove nothing.
        ASSERT_NE(test::tableRows(connection(), tables), before);
        const QStringList allCopies = copies;
        // The clean run replaced the rows, so the starting state is built again: both tables
        // emptied, customers imported without email, then the column added once more to the
        // source.
        connection().exec("delete from zqlgy150");
        connection().exec("delete from zqlgy140");
        m_source->connection().exec("ALTER TABLE customers DROP COLUMN email");
        ASSERT_TRUE(importer()->ImportTablesAndFields("customers"));
        m_source->connection().exec("ALTER TABLE customers ADD COLUMN email VARCHAR(60)");
        ASSERT_EQ(test::tableRows(connection(), tables), before);
        copies = allCopies;
    }
    const QStringList allCopies = copies;
    // One bulk copy per legacy table, so the last loop covers both.
    ASSERT_EQ(allCopies.size(), 2);
    // Statements count from 1 up to the clean run's total. Each round relies on the one before
    // having put the tables back; with n = 3 the runs fail at statements 1, 2 and 3, all from the
    // same state.
    for (quint64 k = 1; k <= n; ++k) {
        const auto [ok, statement] = reimport(k, {});
        EXPECT_FALSE(ok) << "statement " << k << ": " << statement.toStdString();
        EXPECT_EQ(test::tableRows(connection(), tables), before) << "statement " << k << ": " << statement.toStdString();
    }
    for (const QString& table : allCopies) {
        EXPECT_FALSE(reimport(0, table).first) << "copy of " << table.toStdString();
        EXPECT_EQ(test::tableRows(connection(), tables), before) << "copy of " << table.toStdString();
    }
}

TEST_P(SourceImport, ImportFailuresReportThroughErrorProperties)
{
    // An empty filesPath keeps the fixture's folder, whereas an empty application is passed on as
    // it is, being a case of its own.
    struct Case
    {
        const char* name;
        QString filesPath;
        QString application;
        QString tables;
        double number;
        QString description;
    } cases[] = {
        {"missing files path", "/nonexistent/files", "LEG", "customers", 1,
         "Path /nonexistent/files does not exists."},
        {"empty application", "", "", "customers", 5, "The application code '' cannot name an application folder"},
        {"application climbing out", "", "../keep", "customers", 5,
         "The application code '../keep' cannot name an application folder"},
        {"application with a separator", "", "a/b", "customers", 5,
         "The application code 'a/b' cannot name an application folder"},
        {"table missing in the source", "", "LEG", "customers;nosuch", -2147467259,
         "The table nosuch was not found in the source database"},
        {"application outside Latin-1", "", QString::fromUtf8("\u5E94"), "customers", 5,
         QString::fromUtf8("The application code '\u5E94' holds characters outside Latin-1")},
        {"application with the parking mark", "", "~LEG", "customers", 5,
         "The application code '~LEG' begins with '~', which marks the rows of an application being replaced"},
    };
    // Folders that a badly joined application code could reach: "Applications/../keep" resolves to
    // this one, and the last part of "a/b" alone would name the other. Both must still exist after
    // the loop.
    QDir().mkpath(m_files + "/keep");
    QDir().mkpath(m_files + "/Applications/b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto imp = importer();
        if (!c.filesPath.isEmpty())
            imp->setFilesPath(c.filesPath);
        imp->setApplication(c.application);
        // The import runs twice on the same component, first directly for its error properties and
        // then through the field list, whose second argument asks for an import.
        EXPECT_FALSE(imp->ImportTablesAndFields(c.tables));
        EXPECT_EQ(imp->errNumber(), c.number);
        EXPECT_EQ(imp->errDescription(), c.description);
        // Asked through the field list, the failed import answers as a failure.
        EXPECT_EQ(imp->GetFieldDetails(c.tables, true), "!Error!");
    }
    EXPECT_TRUE(QDir(m_files + "/keep").exists());
    EXPECT_TRUE(QDir(m_files + "/Applications/b").exists());
    // The case with the missing source table runs under LEG, so this also shows that a failed
    // import leaves neither the file with the password nor a table row.
    EXPECT_FALSE(QFile::exists(appFolder() + "/zqlgy140.dat"));
    EXPECT_TRUE(rowsOf(connection(), "zqlgy140", "LEG").isEmpty());
}

TEST_P(SourceImport, OracleLinesEndWithTheTerminatorAndBusinessTablesGetTheirCode)
{
    auto c = importer("B");
    c->setDatabaseType("ORACLE");
    ASSERT_TRUE(c->ImportTablesAndFields("items")) << c->errDescription().toStdString();
    QFile columns(appFolder() + "/zqlgy150.dat");
    ASSERT_TRUE(columns.open(QIODevice::ReadOnly));
    // Type B replaces the last three characters of the name with 123, so "items" becomes "it123".
    // The Oracle setting adds the separator after the length, giving "16|" before the line break.
    EXPECT_TRUE(columns.readAll().startsWith("LEG|zq|tbl|it123|1|item_no|item_no|S|0|0|16|\r\n"));
    EXPECT_EQ(rowsOf(connection(), "zqlgy140", "LEG"),
              QStringList{"LEG|zq|tbl|it123|it123|legacy-orders|olduser|s3cret|"});
    // The closing separator must not upset the load: the four columns still arrive as four rows.
    EXPECT_EQ(rowsOf(connection(), "zqlgy150", "LEG").size(), 4);
}

TEST_P(SourceImport, SchemaQualifiedItemsAskTheCatalogueForThatSchema)
{
    // Each engine's default schema is named, so the qualified item means the same table as plain
    // "items".
    const QString item = engine() == db::Engine::SQLite ? "main.items" : "public.items";
    auto c = importer();
    ASSERT_TRUE(c->ImportTablesAndFields(item)) << c->errDescription().toStdString();
    // The item is stored as it was asked for, schema included, and its four columns are found
    // under that full name.
    EXPECT_EQ(connection().scalar("select count(*) from zqlgy150 where appl = ? and flno = ?", {"LEG", item}).toLongLong(), 4);
    c->setExternalOrLocal(false);
    EXPECT_EQ(c->GetTableDetails(), "zqtbl" + item + "!@!");
    // The table exists but not in this schema; the import must not fall back to the bare name.
    auto wrongSchema = importer();
    EXPECT_FALSE(wrongSchema->ImportTablesAndFields("nosuchschema.items"));
    EXPECT_EQ(wrongSchema->errDescription(), "The table nosuchschema.items was not found in the source database");
}

// A second import of the application that starts while the first one's bulk copies run is turned
// away before it touches the application folder or a row; the first one's result stands.
TEST_P(SourceImport, ASecondImportOfTheApplicationWhileOneRunsIsTurnedAway)
{
    // Gives the first import rows to replace, so the second one arrives in the middle of a
    // replacement.
    ASSERT_TRUE(importer()->ImportTablesAndFields("customers"));
    auto first = importer();
    std::unique_ptr<QorxSourceDbase> second;
    // Starts as true so that the check below fails if the second import never ran.
    bool secondImported = true;
    first->importer().setBulkCopyRunner([&](const db::BcpTarget& t, const QString& table, const QString& folder,
                                            const QString& errorFile) {
        // The runner is called for each table, but the second import starts only during the first
        // call. It is kept outside the lambda so its error can be read afterwards.
        if (!second) {
            second = importer();
            // A folder of its own shows whether the second import wrote anything. It is created
            // first so that the refusal cannot come from a missing files path.
            second->setFilesPath(repo().folder() + "/otherfiles");
            QDir().mkpath(repo().folder() + "/otherfiles");
            secondImported = second->ImportTablesAndFields("items");
        }
        return db::runBulkCopy(t, table, folder, errorFile);
    });
    ASSERT_TRUE(first->ImportTablesAndFields("customers;items")) << first->errDescription().toStdString();
    ASSERT_TRUE(second);
    EXPECT_FALSE(secondImported);
    EXPECT_EQ(second->errNumber(), 70);
    // Only the beginning is compared; what follows the bracket is left open.
    EXPECT_TRUE(second->errDescription().startsWith("Some Other user is already importing the tables of application LEG ("))
        << second->errDescription().toStdString();
    EXPECT_FALSE(QDir(repo().folder() + "/otherfiles/Applications").exists());
    EXPECT_EQ(rowsOf(connection(), "zqlgy150", "LEG"), sorted(kCustomerColumns + kItemColumns));
    EXPECT_EQ(connection().scalar("select count(*) from zqlgy150 where appl like ?", {"~%"}).toLongLong(), 0);
}

// A table named twice is stored once; a legacy type that gives no table code is refused before
// anything is written, instead of storing rows that no later import finds.
TEST_P(SourceImport, RepeatedTablesAndUnknownLegacyTypes)
{
    auto twice = importer();
    // With true as second argument the field list runs the import and answers "Success" instead of
    // listing fields.
    ASSERT_EQ(twice->GetFieldDetails("customers;items;customers", true), "Success") << twice->errDescription().toStdString();
    EXPECT_EQ(rowsOf(connection(), "zqlgy140", "LEG").size(), 2);
    EXPECT_EQ(rowsOf(connection(), "zqlgy150", "LEG"), sorted(kCustomerColumns + kItemColumns));

    // The lower-case "l" shows that the type is compared with regard to case.
    for (const char* type : {"X", "", "l"}) {
        SCOPED_TRACE(type);
        auto unknown = importer(type);
        EXPECT_FALSE(unknown->ImportTablesAndFields("customers"));
        EXPECT_EQ(unknown->errDescription(), QStringLiteral("The legacy type '") + type + "' is neither L nor B");
        EXPECT_EQ(rowsOf(connection(), "zqlgy140", "LEG").size(), 2);
        // This file comes from the successful import above; its presence shows that the refusal
        // came before the application folder was cleared.
        EXPECT_TRUE(QFile::exists(appFolder() + "/zqlgy150.dat"));
    }
}

// "Applications" planted as a link in a shared files folder: the import refuses to clear the
// application folder through it, and what the link points to stays.
TEST_P(SourceImport, AnApplicationsFolderThatIsALinkIsNotClearedThrough)
{
    const QString victim = repo().folder() + "/victim";
    QDir().mkpath(victim + "/LEG/precious");
    // Through this link, Applications/LEG in the files folder leads to victim/LEG, so clearing the
    // application folder would delete "precious".
    ASSERT_TRUE(QFile::link(victim, m_files + "/Applications"));
    auto c = importer();
    EXPECT_FALSE(c->ImportTablesAndFields("customers"));
    EXPECT_TRUE(c->errDescription().contains("is a link")) << c->errDescription().toStdString();
    EXPECT_TRUE(QDir(victim + "/LEG/precious").exists());
    EXPECT_TRUE(rowsOf(connection(), "zqlgy140", "LEG").isEmpty());
}

QORX_INSTANTIATE_REPOSITORY_TEST(SourceImport);

// Goes through the registry and late-bound properties, as a caller that knows only the component's
// name would. Passwords can be set but read back as empty text.
TEST(SourceDbaseComponent, CreatedByNameKeepsSecretsAndReportsABadConnection)
{
    std::unique_ptr<QObject> o = ComponentRegistry::instance().create("Qorx20SourceDbase.QorxSourceDbase");
    late::setProperty(o.get(), "PrpGetPassword", "s3cret");
    late::setProperty(o.get(), "DatabasePassword", "s3cret");
    EXPECT_EQ(late::property(o.get(), "PrpGetPassword").toString(), "");
    EXPECT_EQ(late::property(o.get(), "DatabasePassword").toString(), "");
    EXPECT_EQ(late::property(o.get(), "Separator").toString(), "");
    // A connection string that cannot be opened is reported through the error properties; the
    // setter itself does not throw.
    late::setProperty(o.get(), "OpenConnection", "Provider=Nothing;Data Source=x");
    EXPECT_NE(late::property(o.get(), "ErrNumber").toDouble(), 0);
    EXPECT_FALSE(late::property(o.get(), "ErrDescription").toString().isEmpty());
    // Without a repository connection the list fails the documented way.
    EXPECT_EQ(late::call(o.get(), "GetTableDetails").toString(), "!Error!");
    EXPECT_EQ(late::call(o.get(), "GetFieldDetails", {"customers", false}).toString(), "!Error!");
}

// Checks two mappings in a row: the declared type becomes a type code for its engine, and that
// code becomes the legacy letter. Upper and lower case count alike, as "smallint" shows, and an
// empty or unknown type such as MONEY falls to U.
TEST(SourceCatalogCodes, ColumnTypesMapOntoTheLegacyLetters)
{
    struct Row
    {
        db::Engine engine;
        const char* declared;
        const char* letter;
    } rows[] = {
        {db::Engine::SQLite, "INTEGER", "I"},      {db::Engine::SQLite, "BIGINT", "I"},
        {db::Engine::SQLite, "smallint", "I"},     {db::Engine::SQLite, "TINYINT", "N"},
        {db::Engine::SQLite, "VARBINARY(8)", "N"}, {db::Engine::SQLite, "BINARY(4)", "N"},
        {db::Engine::SQLite, "BOOLEAN", "B"},      {db::Engine::SQLite, "CHAR(6)", "S"},
        {db::Engine::SQLite, "VARCHAR(35)", "S"},  {db::Engine::SQLite, "TEXT", "S"},
        {db::Engine::SQLite, "NCHAR(2)", "M"},     {db::Engine::SQLite, "NVARCHAR(9)", "M"},
        {db::Engine::SQLite, "TIMESTAMP", "T"},    {db::Engine::SQLite, "DATETIME", "T"},
        {db::Engine::SQLite, "DATE", "T"},         {db::Engine::SQLite, "TIME", "T"},
        {db::Engine::SQLite, "NUMERIC(12,2)", "F"}, {db::Engine::SQLite, "DECIMAL", "F"},
        {db::Engine::SQLite, "DOUBLE", "D"},       {db::Engine::SQLite, "REAL", "D"},
        {db::Engine::SQLite, "FLOAT", "D"},        {db::Engine::SQLite, "BLOB", "U"},
        {db::Engine::SQLite, "", "U"},             {db::Engine::SQLite, "MONEY", "U"},
        {db::Engine::PostgreSQL, "integer", "I"},  {db::Engine::PostgreSQL, "bigint", "I"},
        {db::Engine::PostgreSQL, "smallint", "I"}, {db::Engine::PostgreSQL, "boolean", "B"},
        {db::Engine::PostgreSQL, "character", "S"}, {db::Engine::PostgreSQL, "character varying", "S"},
        {db::Engine::PostgreSQL, "text", "S"},     {db::Engine::PostgreSQL, "date", "T"},
        {db::Engine::PostgreSQL, "timestamp without time zone", "T"},
        {db::Engine::PostgreSQL, "time with time zone", "T"}, {db::Engine::PostgreSQL, "numeric", "F"},
        {db::Engine::PostgreSQL, "double precision", "D"}, {db::Engine::PostgreSQL, "real", "D"},
        {db::Engine::PostgreSQL, "bytea", "U"},    {db::Engine::PostgreSQL, "uuid", "U"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.declared);
        EXPECT_EQ(catalog::importColumnTypeLetter(catalog::dataTypeCode(r.engine, r.declared)), r.letter);
    }
    // A length is read only from a single number in brackets, with spaces allowed. "NUMERIC(12,2)"
    // has two and gives an invalid value, in line with the empty length of credit_limit above.
    EXPECT_EQ(catalog::declaredLength("VARCHAR(35)").toLongLong(), 35);
    EXPECT_EQ(catalog::declaredLength("char( 6 )").toLongLong(), 6);
    EXPECT_FALSE(catalog::declaredLength("NUMERIC(12,2)").isValid());
    EXPECT_FALSE(catalog::declaredLength("TEXT").isValid());
}

TEST(SourceCatalogCodes, CaptionsAndTableCodes)
{
    // N and F are listed with empty captions, which is why a numeric column has none in the field
    // list.
    const char* captions[][2] = {{"L", "Long/Int"}, {"D", "Double/Float"}, {"U", "Text/String"}, {"T", "Date"},
                                 {"A", "Memo"},     {"M", "Bit"},          {"S", "Single"},      {"C", "Currency"},
                                 {"I", "Short"},    {"B", "Byte"},         {"N", ""},            {"F", ""}};
    for (const auto& c : captions)
        EXPECT_EQ(catalog::fieldTypeCaption(c[0]), c[1]) << c[0];

    // L keeps the whole item, schema included; B turns the final "100" of "TTCOM001100" into
    // "123". Other types, a lower-case "b" among them, give an empty code, and the import refuses
    // such types.
    EXPECT_EQ(catalog::tableCodePart("dbo.CUSTOMER", "L"), "dbo.CUSTOMER");
    EXPECT_EQ(catalog::tableCodePart("TTCOM001100", "B"), "TTCOM001123");
    EXPECT_EQ(catalog::tableCodePart("TTCOM001100", "b"), "");
    EXPECT_EQ(catalog::tableCodePart("CUSTOMER", "X"), "");
    QString schema, name;
    catalog::splitItem("dbo.CUSTOMER", schema, name);
    EXPECT_EQ(schema, "dbo");
    EXPECT_EQ(name, "CUSTOMER");
    // The same variables are used again, so the schema has to be overwritten: it goes from "dbo"
    // to empty. A leading dot does not separate a schema, and the whole text stays the name.
    catalog::splitItem(".hidden", schema, name);
    EXPECT_EQ(schema, "");
    EXPECT_EQ(name, ".hidden");
}

} // namespace
