// qorx run-script end to end: scripts assembled from the generator's fixed texts, run over the
// sample legacy database (SQLite and PostgreSQL) and the sample flat file.

#include "Clock.h"
#include "HostRun.h"
#include "LegacyScripts.h"
#include "QtPrinters.h"
#include "StatementFaults.h"
#include "TempDir.h"
#include "TerminalRun.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

using namespace qorx;
using qorx::script::test::buildLegacyScript;
using qorx::script::test::LegacyScriptSpec;
using qorx::test::runQorx;

const QString kSamples = QStringLiteral(QORX_SAMPLES_DIR);
const QString kNow = QStringLiteral("3/5/2004 7:08:09 AM");

// The sample legacy database; PostgreSQL gets the types it knows for the same columns.
void loadLegacySource(db::Connection& c)
{
    QString sql = readLatin1File(kSamples + QStringLiteral("/legacy/source.sql"));
    if (c.engine() == db::Engine::PostgreSQL)
        sql.replace(QStringLiteral("DOUBLE,"), QStringLiteral("DOUBLE PRECISION,"))
            .replace(QStringLiteral("BLOB"), QStringLiteral("BYTEA"))
            .replace(QStringLiteral("BOOLEAN"), QStringLiteral("SMALLINT"));
    QStringList statements;
    for (QString statement : sql.split(QLatin1Char(';'))) {
        QStringList lines;
        for (const QString& l : statement.split(QLatin1Char('\n')))
            if (!l.trimmed().startsWith(QLatin1String("--")))
                lines << l;
        statement = lines.join(QLatin1Char('\n')).trimmed();
        if (!statement.isEmpty())
            c.exec(statement);
    }
}

QString padded(const QString& s, int n)
{
    return s.trimmed().leftJustified(n, QLatin1Char(' '), true);
}

// The customers conversion: five fields as the legacy XML generator wraps string, date and
// number fields.
LegacyScriptSpec customersSpec(int driver)
{
    LegacyScriptSpec spec;
    spec.driver = driver;
    spec.source.fromPart = QStringLiteral("customers");
    spec.source.columns = {QStringLiteral("customers.cust_no as customers_cust_no"),
                           QStringLiteral("customers.name as customers_name"),
                           QStringLiteral("customers.city as customers_city"),
                           QStringLiteral("customers.created_on as customers_created_on"),
                           QStringLiteral("customers.credit_limit as customers_credit_limit")};
    spec.fieldRules = {QStringLiteral("ObjCnv.CheckEmpty(ObjCnv.Left_Align(customers_cust_no,6))"),
                       QStringLiteral("ObjCnv.CheckEmpty(ObjCnv.Left_Align(Ucase(customers_name),35))"),
                       QStringLiteral("ObjCnv.CheckEmpty(ObjCnv.Left_Align(customers_city,30))"),
                       QStringLiteral("ObjCnv.to_date(customers_created_on)"),
                       QStringLiteral("customers_credit_limit")};
    return spec;
}

// The record of a customer as the five fields give it, each followed by the separator.
QString customerRecord(const QString& no, const QString& name, const QString& city, const QString& date, const QString& credit)
{
    return padded(no, 6) + QLatin1Char('|') + padded(name.toUpper(), 35) + QLatin1Char('|') + padded(city, 30) +
           QLatin1Char('|') + date + QStringLiteral(" 00:00:00|") + credit + QLatin1Char('|');
}

const QStringList kCustomerRecords = {
    customerRecord(QStringLiteral("C00010"), QStringLiteral("Meridian Tools Ltd"), QStringLiteral("Leeds"),
                   QStringLiteral("1998-03-02"), QStringLiteral("25000")),
    customerRecord(QStringLiteral("C00020"), QStringLiteral("Van Dijk Bouwmaterialen"), QStringLiteral("Zwolle"),
                   QStringLiteral("1999-11-15"), QStringLiteral("12000")),
    customerRecord(QStringLiteral("C00030"), QStringLiteral("Nordlicht Handel GmbH"), QStringLiteral("Kiel"),
                   QStringLiteral("2001-06-30"), QStringLiteral("0")),
};

QString readText(const QString& path)
{
    return QFileInfo(path).isFile() ? readLatin1File(path) : QStringLiteral("<missing>");
}

class RunFixture
{
protected:
    qorx::test::TempDir m_dir;

    RunFixture() { Clock::setFixed(QDateTime(QDate(2004, 3, 5), QTime(7, 8, 9))); }
    ~RunFixture() { Clock::reset(); }

    QString path(const QString& name) const { return m_dir.file(name); }

    QString writeScript(const QString& name, const QString& text)
    {
        writeLatin1File(path(name), text);
        return path(name);
    }

    // An SQLite copy of the sample legacy database.
    QString sqliteSource()
    {
        const QString file = path(QStringLiteral("legacy.db"));
        if (!QFileInfo::exists(file)) {
            auto c = db::Connection::open(file, db::OpenMode::CreateIfMissing);
            loadLegacySource(*c);
        }
        return file;
    }

    QString dataFile(const QString& table = QStringLiteral("tccom010")) const
    {
        return readText(path(table + QStringLiteral(".dat")));
    }
};

// ---------------------------------------------------------------------------------------------
// Database sources on both engines

class SourceRunTest : public qorx::test::RepositoryTest, protected RunFixture
{
protected:
    bool initialiseRepository() const override { return false; }

    // The DSN, login and password the source import stores for this database.
    void pointAtSource(LegacyScriptSpec& spec)
    {
        loadLegacySource(connection());
        const db::ConnectionInfo info = db::ConnectionInfo::parse(repoString());
        if (engine() == db::Engine::SQLite) {
            spec.source.dsn = info.dataSource;
        } else {
            spec.source.dsn = info.dataSource + QLatin1Char('/') + info.initialCatalog;
            spec.source.login = info.userId;
            spec.source.password = info.password;
        }
    }

    // The source as the run's lookup application; its LookupApplication.txt.
    QString lookupOnSource(LegacyScriptSpec& spec)
    {
        pointAtSource(spec);
        writeLatin1File(path(QStringLiteral("LookupApplication.txt")),
                        spec.source.dsn + QStringLiteral("\r\n") + spec.source.login +
                            QStringLiteral("\r\n") + spec.source.password + QStringLiteral("\r\n"));
        return path(QStringLiteral("LookupApplication.txt"));
    }
};

TEST_P(SourceRunTest, L2DriverWritesTheRecordsAndTheLog)
{
    LegacyScriptSpec spec = customersSpec(8);
    pointAtSource(spec);
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));

    const auto r = runQorx({QStringLiteral("run-script"), script});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    QStringList lines;
    for (const QString& record : kCustomerRecords)
        lines << record + QStringLiteral("0|0\r\n");
    EXPECT_EQ(dataFile(), lines.join(QString()));
    EXPECT_EQ(readText(path(QStringLiteral("tccom010.log"))),
              QStringLiteral("Start Execution \t") + kNow + QStringLiteral("\r\nEND Execution \t") + kNow + QStringLiteral("\r\n"));
    EXPECT_EQ(readText(path(QStringLiteral("tccom010.bad"))), QString());
    EXPECT_TRUE(r.out.contains(QStringLiteral("tccom010.dat: 3 line(s)"))) << r.out.toStdString();
}

TEST_P(SourceRunTest, OtherL2DriversEndTheLineWithAFurtherSeparator)
{
    LegacyScriptSpec spec = customersSpec(2); // OracleL2
    pointAtSource(spec);
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));
    ASSERT_EQ(runQorx({QStringLiteral("run-script"), script}).rc, 0);
    EXPECT_TRUE(dataFile().startsWith(kCustomerRecords[0] + QStringLiteral("0|0|\r\n"))) << dataFile().toStdString();
}

TEST_P(SourceRunTest, AMissingTableRaisesInTheScriptWhichLogsIt)
{
    LegacyScriptSpec spec = customersSpec(8);
    pointAtSource(spec);
    spec.source.fromPart = QStringLiteral("clients");
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));
    const auto r = runQorx({QStringLiteral("run-script"), script});
    EXPECT_EQ(r.rc, 1);
    const QString log = readText(path(QStringLiteral("tccom010.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: -2147467259 - "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("clients"))) << log.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Error: "))) << r.out.toStdString();
}

// A line break in a source value would split its record over two lines of the data file: the run
// stops at that record, naming it, and the records before it stay, one line each. (The last
// customer is changed: PostgreSQL gives an updated row last.)
TEST_P(SourceRunTest, ALineBreakInASourceValueStopsTheRunAtItsRecord)
{
    LegacyScriptSpec spec = customersSpec(8);
    pointAtSource(spec);
    connection().exec(QStringLiteral("update customers set city = ? where cust_no = ?"),
                      {QStringLiteral("Kiel\r\nDE"), QStringLiteral("C00030")});
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));

    const auto r = runQorx({QStringLiteral("run-script"), script});
    EXPECT_EQ(r.rc, 1) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("A line break would split record 3 of tccom010.dat: C00030|")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("|Kiel<CR><LF>DE "))) << r.err.toStdString();
    EXPECT_EQ(dataFile(), kCustomerRecords[0] + QStringLiteral("0|0\r\n") + kCustomerRecords[1] +
                              QStringLiteral("0|0\r\n"));
}

// A source is opened read-only: no statement a script sends through it writes the source or any
// file. Each row's statements run in order; the last one must be refused.
TEST_P(SourceRunTest, ASourceConnectionRefusesEveryWritingStatement)
{
    LegacyScriptSpec spec;
    pointAtSource(spec);
    const QString copy = path(QStringLiteral("copy.db"));
    const QString other = path(QStringLiteral("other.db"));
    db::Connection::open(other, db::OpenMode::CreateIfMissing)->exec(QStringLiteral("create table t (a text)"));
    const QString insert = QStringLiteral("insert into customers (cust_no, name) values ('X0001', 'n')");
    struct Case
    {
        const char* name;
        QStringList statements;
    };
    std::vector<Case> cases = {{"Insert", {insert}},
                               {"InsertThroughAQuery", {QStringLiteral("with n as (") + insert + QStringLiteral(" returning 1) select * from n")}}};
    if (engine() == db::Engine::SQLite) {
        cases.push_back({"VacuumInto", {QStringLiteral("vacuum into '%1'").arg(copy)}});
        cases.push_back({"Attach", {QStringLiteral("attach database '%1' as other").arg(other)}});
        cases.push_back({"Detach", {QStringLiteral("detach database main")}});
        cases.push_back({"CreateTempTable", {QStringLiteral("create temp table x (a)")}});
    } else {
        // The session's default is read-only, but a query may change a default for the next
        // transaction: the source's one read-only transaction must hold.
        cases.push_back({"ReadWriteDefaultRestored",
                         {QStringLiteral("select set_config('default_transaction_read_only', 'off', false)"), insert}});
        cases.push_back({"ReadWriteTransactionRestored",
                         {QStringLiteral("select set_config('transaction_read_only', 'off', false)"), insert}});
    }
    for (const Case& c : cases) {
        QString text = QStringLiteral("Sub t()\r\n\tSet cn = CreateObject(\"ADODB.Connection\")\r\n\tcn.Open \"%1\", \"%2\", \"%3\"\r\n")
                           .arg(spec.source.dsn, spec.source.login, spec.source.password);
        for (int i = 0; i < c.statements.size(); ++i) {
            if (i + 1 < c.statements.size())
                text += QStringLiteral("\tOn Error Resume Next\r\n");
            else
                text += QStringLiteral("\tOn Error GoTo 0\r\n");
            text += QStringLiteral("\tSet rs = cn.Execute(\"%1\")\r\n").arg(c.statements[i]);
        }
        text += QStringLiteral("End Sub\r\n");
        const QString script = writeScript(QStringLiteral("t.vbs"), text);
        const auto r = runQorx({QStringLiteral("run-script"), script});
        EXPECT_EQ(r.rc, 1) << c.name << ": " << r.out.toStdString() << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(copy)) << c.name;
        EXPECT_EQ(connection().scalar(QStringLiteral("select count(*) from customers where cust_no = 'X0001'")).toInt(), 0)
            << c.name;
        EXPECT_TRUE(connection().tableExists(QStringLiteral("customers"))) << c.name;
        QFile::remove(copy);
    }
}

// Date-time texts as a database keeps them (a fraction of a second, a "T", a zone) are read as the
// dates they are: the same rows give the same data file on both engines, where PostgreSQL hands
// them over as dates. A zone gives the instant in UTC; a date's text is the nearest second.
struct StampRow
{
    const char* at;    // TIMESTAMP
    const char* atz;   // TIMESTAMP WITH TIME ZONE
    const char* clock; // TIME
    const char* record;
};

const StampRow kStampRows[] = {
    {"2040-12-31 23:59:59.700", "2040-12-31 23:59:59.700+01:00", "13:45:10.6",
     "1/1/2041|2041-01-01 00:00:00|12/31/2040 11:00:00 PM|1:45:11 PM|"},
    {"2040-12-31T08:15:30", "2040-12-31T08:15:30.25Z", "08:15:30.25",
     "12/31/2040 8:15:30 AM|2040-12-31 08:15:30|12/31/2040 8:15:30 AM|8:15:30 AM|"},
    {"2041-02-28T23:59:59.999", "2041-03-01 01:29:59.6+02:30", "00:00:00.4",
     "3/1/2041|2041-03-01 00:00:00|2/28/2041 11:00:00 PM|12:00:00 AM|"},
    {"2040-06-15 12:00:00.49", "2040-12-31 22:00:00-03:00", "23:59:59.7",
     "6/15/2040 12:00:00 PM|2040-06-15 12:00:00|1/1/2041 1:00:00 AM|12/31/1899|"},
};

void loadStamps(db::Connection& c)
{
    c.exec(QStringLiteral(
        "create table stamps (no integer, at timestamp, atz timestamp with time zone, clock time)"));
    int no = 0;
    for (const StampRow& row : kStampRows)
        c.exec(QStringLiteral("insert into stamps values (%1, '%2', '%3', '%4')")
                   .arg(++no)
                   .arg(QLatin1String(row.at), QLatin1String(row.atz), QLatin1String(row.clock)));
}

LegacyScriptSpec stampsSpec()
{
    LegacyScriptSpec spec;
    spec.source.fromPart = QStringLiteral("stamps");
    spec.source.columns = {QStringLiteral("stamps.at as stamps_at"),
                           QStringLiteral("stamps.atz as stamps_atz"),
                           QStringLiteral("stamps.clock as stamps_clock")};
    spec.fieldRules = {QStringLiteral("stamps_at"), QStringLiteral("ObjCnv.to_date(stamps_at)"),
                       QStringLiteral("stamps_atz"), QStringLiteral("stamps_clock")};
    return spec;
}

TEST_P(SourceRunTest, DateTimeTextsOfTheSourceAreReadAsDates)
{
    // PostgreSQL gives a timestamp with time zone in its session's zone, which the client's
    // environment may set.
    const QByteArray zone = qgetenv("PGTZ");
    const bool hadZone = qEnvironmentVariableIsSet("PGTZ");
    qputenv("PGTZ", "UTC");
    const auto restoreZone = qScopeGuard([&] { hadZone ? qputenv("PGTZ", zone) : qunsetenv("PGTZ"); });
    LegacyScriptSpec spec = stampsSpec();
    pointAtSource(spec);
    loadStamps(connection());
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));
    const auto r = runQorx({QStringLiteral("run-script"), script});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    QString expected;
    for (const StampRow& row : kStampRows)
        expected += QLatin1String(row.record) + QStringLiteral("0|0\r\n");
    const QString data = dataFile();
    EXPECT_EQ(data, expected);

    // The same rows in an SQLite file give the same file.
    const QString file = path(QStringLiteral("stamps.db"));
    loadStamps(*db::Connection::open(file, db::OpenMode::CreateIfMissing));
    LegacyScriptSpec onSqlite = stampsSpec();
    onSqlite.source.dsn = file;
    writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(onSqlite));
    QFile::remove(path(QStringLiteral("tccom010.dat")));
    ASSERT_EQ(runQorx({QStringLiteral("run-script"), script}).rc, 0);
    EXPECT_EQ(dataFile(), data);
}

// The run reads its lookup application in one snapshot: rows another session writes there
// during the run do not show, and a lookup asked again gives the answer it gave. A lookup that
// fails still fails each time it is asked, and the run.
TEST_P(SourceRunTest, TheRunSeesOneSnapshotOfItsLookupApplication)
{
    LegacyScriptSpec spec;
    pointAtSource(spec);
    db::Connection& c = connection();
    if (engine() == db::Engine::SQLite)
        c.exec(QStringLiteral("pragma journal_mode=wal")); // so that a writer need not wait for the run
    c.exec(QStringLiteral("drop table if exists rates"));
    c.exec(QStringLiteral("create table rates (code varchar(3), rate integer)"));
    c.exec(QStringLiteral("insert into rates values ('A', 1)"));
    writeLatin1File(path(QStringLiteral("LookupApplication.txt")),
                    spec.source.dsn + QStringLiteral("\r\n") + spec.source.login + QStringLiteral("\r\n") +
                        spec.source.password + QStringLiteral("\r\n"));
    const QString flag = path(QStringLiteral("written"));
    const QString script = writeScript(
        QStringLiteral("t.vbs"),
        QStringLiteral("Sub t()\r\n"
                       " Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
                       " ObjLog.WriteLine \"A \" & ObjLF.GetValue(\"rates\", \"rate\", \"code = 'A'\")\r\n"
                       " Do While Not fso.FileExists(\"%1\")\r\n"
                       " Loop\r\n"
                       " ObjLog.WriteLine \"A \" & ObjLF.GetValue(\"rates\", \"rate\", \"code = 'A'\")\r\n"
                       " ObjLog.WriteLine \"B \" & IsEmpty(ObjLF.GetValue(\"rates\", \"rate\", \"code = 'B'\"))\r\n"
                       " ObjLog.WriteLine \"count \" & ObjLF.GetCount(\"rates\")\r\n"
                       " On Error Resume Next\r\n"
                       " x = ObjLF.GetValue(\"rates\", \"nosuch\")\r\n"
                       " ObjLog.WriteLine \"failed \" & (Err.Number <> 0)\r\n"
                       " Err.Clear\r\n"
                       " x = ObjLF.GetValue(\"rates\", \"nosuch\")\r\n"
                       " ObjLog.WriteLine \"failed \" & (Err.Number <> 0)\r\n"
                       " On Error GoTo 0\r\n"
                       " x = ObjLF.GetValue(\"rates\", \"nosuch\")\r\n"
                       " ObjLog.WriteLine \"not reached\"\r\n"
                       "End Sub\r\n")
            .arg(flag));
    const QString log = path(QStringLiteral("t.log"));
    std::atomic<bool> ended = false;
    test::HostRun r{};
    std::thread run([&] {
        r = runQorx({QStringLiteral("run-script"), script, QStringLiteral("--lookup"),
                     path(QStringLiteral("LookupApplication.txt")), QStringLiteral("--log"), log});
        ended = true;
    });
    // Written once the run has made its first lookup.
    while (!ended && !readText(log).contains(QStringLiteral("A ")))
        QThread::msleep(5);
    c.exec(QStringLiteral("update rates set rate = 2 where code = 'A'"));
    c.exec(QStringLiteral("insert into rates values ('B', 3)"));
    writeLatin1File(flag, QString());
    run.join();
    EXPECT_EQ(r.rc, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(readText(log), QStringLiteral("A 1\r\nA 1\r\nB True\r\ncount 1\r\nfailed True\r\nfailed True\r\n"));
}

// A lookup reads its column as a recordset does: a date-time text of a column SQLite keeps
// declared as a date is the date-time it writes, as PostgreSQL's timestamp of the same rows is, so
// both engines give the same data file (to the nearest second: 23:59:59.600 is the next day).
TEST_P(SourceRunTest, ALookupOfADateColumnGivesTheSameDataFileOnBothEngines)
{
    LegacyScriptSpec spec;
    const QString lookup = lookupOnSource(spec);
    db::Connection& c = connection();
    c.exec(QStringLiteral("create table price_dates (code varchar(3), valid %1)")
               .arg(engine() == db::Engine::SQLite ? QStringLiteral("date") : QStringLiteral("timestamp")));
    c.exec(QStringLiteral("insert into price_dates values (?, ?), (?, ?)"),
           {QStringLiteral("A"), QStringLiteral("2024-02-29 23:59:59.600"), QStringLiteral("B"),
            QStringLiteral("2003-01-01")});
    const QString script = writeScript(
        QStringLiteral("t.vbs"),
        QStringLiteral("'TargetTables:t1\r\nSub t()\r\n"
                       " a = ObjLF.GetValue(\"price_dates\", \"valid\", \"code = 'A'\")\r\n"
                       " Objt1DatFile.WriteLine a & \"|\" & ObjCnv.to_date(a) & \"|\" & "
                       "ObjLF.GetValue(\"price_dates\", \"valid\", \"code = 'B'\")\r\n"
                       " Objt1DatFile.WriteLine ObjLF.GetMax(\"price_dates\", \"valid\") & \"|\" & "
                       "ObjLF.GetMin(\"price_dates\", \"valid\")\r\n"
                       "End Sub\r\n"));
    const auto r = runQorx({QStringLiteral("run-script"), script, QStringLiteral("--lookup"), lookup});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(dataFile(QStringLiteral("t1")),
              QStringLiteral("3/1/2024|2024-03-01 00:00:00|1/1/2003\r\n3/1/2024|1/1/2003\r\n"));
}

// A lookup asked again in a run is answered as it was the first time: a NULL is Null, and no row
// Empty, each time.
TEST_P(SourceRunTest, ALookupAskedTwiceGivesNullOrEmptyBothTimes)
{
    LegacyScriptSpec spec;
    const QString lookup = lookupOnSource(spec);
    connection().exec(QStringLiteral("create table rates (code varchar(3), rate integer)"));
    connection().exec(QStringLiteral("insert into rates values ('N', null), ('A', 1)"));
    const QString ask = QStringLiteral("ObjLF.GetValue(\"rates\", \"rate\", \"code = '%1'\")");
    const QString script = writeScript(
        QStringLiteral("t.vbs"),
        QStringLiteral("Sub t()\r\n For i = 1 To 2\r\n"
                       "  ObjLog.WriteLine IsNull(%1) & \" \" & IsEmpty(%2) & \" \" & %3\r\n"
                       " Next\r\nEnd Sub\r\n")
            .arg(ask.arg(QLatin1Char('N')), ask.arg(QLatin1Char('X')), ask.arg(QLatin1Char('A'))));
    const auto r = runQorx({QStringLiteral("run-script"), script, QStringLiteral("--lookup"), lookup});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(readText(path(QStringLiteral("t.log"))), QStringLiteral("True True 1\r\nTrue True 1\r\n"));
}

QORX_INSTANTIATE_REPOSITORY_TEST(SourceRunTest);

// ---------------------------------------------------------------------------------------------
// Flat files, the target loader, cancel and split

class RunScriptTest : public ::testing::Test, protected RunFixture
{
protected:
    LegacyScriptSpec sqliteCustomers(int driver)
    {
        LegacyScriptSpec spec = customersSpec(driver);
        spec.source.dsn = sqliteSource();
        return spec;
    }
};

TEST_F(RunScriptTest, FlatFileIsReadThroughItsSchemaAndSkipsItsLeadingLines)
{
    const QString data = path(QStringLiteral("data"));
    QDir().mkpath(data);
    QFile::copy(kSamples + QStringLiteral("/legacy/item_prices.csv"), data + QStringLiteral("/item_prices.csv"));
    writeLatin1File(data + QStringLiteral("/Schema.ini"),
                    QStringLiteral("[item_prices.csv]\r\nFormat=CSVDelimited\r\nColNameHeader=False\r\nCharacterSet=ANSI\r\n"
                                   "Col1 = item_prices_item_no Text width  255\r\nCol2 = item_prices_valid_from Datetime width  255\r\n"
                                   "Col3 = item_prices_price Double width  255\r\nCol4 = item_prices_currency Text width  255\r\n\r\n"));
    LegacyScriptSpec spec;
    spec.table = QStringLiteral("tdipu010");
    spec.source.flatFile = true;
    spec.source.dataFolder = data;
    spec.source.skip = 1;
    spec.source.fromPart = QStringLiteral("[item_prices#csv]");
    spec.source.columns = {QStringLiteral("item_prices_item_no"), QStringLiteral("item_prices_valid_from"),
                           QStringLiteral("item_prices_price"), QStringLiteral("item_prices_currency")};
    spec.fieldRules = {QStringLiteral("ObjCnv.CheckEmpty(ObjCnv.Left_Align(item_prices_item_no,16))"),
                       QStringLiteral("ObjCnv.to_date(item_prices_valid_from)"), QStringLiteral("item_prices_price"),
                       QStringLiteral("ObjCnv.CheckEmpty(ObjCnv.Left_Align(item_prices_currency,3))")};
    const QString script = writeScript(QStringLiteral("tdipu010.vbs"), buildLegacyScript(spec));

    const auto r = runQorx({QStringLiteral("run-script"), script});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    auto line = [](const char* item, const char* date, const char* price) {
        return padded(QString::fromLatin1(item), 16) + QLatin1Char('|') + QString::fromLatin1(date) +
               QStringLiteral(" 00:00:00|") + QString::fromLatin1(price) + QStringLiteral("|EUR|0|0\r\n");
    };
    EXPECT_EQ(dataFile(QStringLiteral("tdipu010")), line("BOLT-M8-40", "2004-01-01", "0.19") +
                                                         line("NUT-M8", "2003-01-01", "0.05") +
                                                         line("DRILL-HSS-8", "2003-01-01", "3.95") +
                                                         line("DRILL-HSS-8", "2003-07-01", "4.1"));
}

TEST_F(RunScriptTest, NumbersWithAnExponentInAFieldRuleAreDoubles)
{
    LegacyScriptSpec spec = sqliteCustomers(8);
    spec.fieldRules = {QStringLiteral("ObjCnv.CheckEmpty(ObjCnv.Left_Align(customers_cust_no,6))"),
                       QStringLiteral("customers_credit_limit * 1.5E-3"),
                       QStringLiteral("customers_credit_limit / 1E3 + 2e+1")};
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));

    const auto r = runQorx({QStringLiteral("run-script"), script});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(dataFile(), QStringLiteral("C00010|37.5|45|0|0\r\nC00020|18|32|0|0\r\nC00030|0|20|0|0\r\n"));
}

// A date's text is its nearest second, carried into the minute, hour and day; a date outside
// the years 100 to 9999 fails the run with an overflow.
struct DateTextCase
{
    const char* expression;
    const char* text; // nullptr: the run fails with an overflow
};

const DateTextCase kDateTexts[] = {
    {"CDate(\"2/29/2024\") + 1/7", "2/29/2024 3:25:43 AM"},
    {"CDate(\"2/29/2024\") + 0.9999999", "3/1/2024"},
    {"CDate(\"12/31/2040 11:59:59 PM\") + 0.7 / 86400", "1/1/2041"},
    {"CDate(\"12/31/2040 11:59:58 PM\") + 0.4 / 86400", "12/31/2040 11:59:58 PM"},
    // Serials whose fraction a double does not hold exactly.
    {"CDate(36526.7)", "1/1/2000 4:48:00 PM"},
    {"CDate(1.99999999)", "1/1/1900"},
    {"CDate(-1.99999999)", "12/28/1899"},
    {"CDate(.5E1)", "1/4/1900"},
    {"CDate(\".5E1\")", "1/4/1900"},
    {"CDbl(CDate(\"1/1/100\"))", "-657434"},
    {"CDate(2958465) + 0.9999884", "12/31/9999 11:59:59 PM"},
    {"CDate(2958466)", nullptr},
    {"CDate(2958465) + 0.99999999", nullptr},
    {"CDate(\"12/31/9999\") + 1", nullptr},
    {"CDate(1E10)", nullptr},
    {"CDate(-700000)", nullptr},
    {"CDate(\"1/1/100\") - 1", nullptr},
    {"UCase(\"stra\xDF\xE9\")", "STRA\xDF\xC9"},
};

TEST_F(RunScriptTest, ADateIsWrittenToTheNearestSecondWithinItsYears)
{
    for (const DateTextCase& c : kDateTexts) {
        SCOPED_TRACE(c.expression);
        const QString script = writeScript(
            QStringLiteral("t.vbs"), QStringLiteral("Sub t()\r\n\tObjLog.WriteLine CStr(%1)\r\nEnd Sub\r\n")
                                         .arg(QString::fromLatin1(c.expression)));
        QFile::remove(path(QStringLiteral("t.log")));
        const auto r = runQorx({QStringLiteral("run-script"), script});
        if (c.text) {
            EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
            EXPECT_EQ(readText(path(QStringLiteral("t.log"))),
                      QString::fromLatin1(c.text) + QStringLiteral("\r\n"));
        } else {
            EXPECT_EQ(r.rc, 1) << r.out.toStdString();
            EXPECT_TRUE(r.out.contains(QStringLiteral("Error: Overflow"))) << r.out.toStdString();
            EXPECT_EQ(readText(path(QStringLiteral("t.log"))), QString());
        }
    }
}

// UCase and LCase change a letter only into a letter of the data file's character set: one whose
// capital lies outside Latin-1 stays as it is, and is written as itself, never as "?".
TEST_F(RunScriptTest, ACaseChangeWritesOnlyCharactersOfTheDataFile)
{
    const struct
    {
        const char* expression;
        QByteArray bytes;
    } cases[] = {
        {"UCase(Chr(255))", QByteArray("\xFF")},
        {"UCase(\"m\" & Chr(181) & \"m\")", QByteArray("M\xB5M")},
        {"UCase(\"stra\" & Chr(223) & Chr(233) & Chr(255) & \"x\")", QByteArray("STRA\xDF\xC9\xFFX")},
        {"LCase(Chr(192) & Chr(222) & \"A\")", QByteArray("\xE0\xFE"
                                                          "a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const QString script = writeScript(
            QStringLiteral("t.vbs"), QStringLiteral("'TargetTables:t1\r\nSub t()\r\n\tObjt1DatFile.WriteLine "
                                                    "%1\r\nEnd Sub\r\n")
                                         .arg(QString::fromLatin1(c.expression)));
        const auto r = runQorx({QStringLiteral("run-script"), script});
        ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        QFile data(path(QStringLiteral("t1.dat")));
        ASSERT_TRUE(data.open(QIODevice::ReadOnly));
        EXPECT_EQ(data.readAll(), c.bytes + QByteArrayLiteral("\r\n"));
    }
}

// Two objects per table of the script's first line are bound by name: a run over 120,000
// tables ends in seconds, where a search of the names per table would take a quarter of an hour.
TEST_F(RunScriptTest, ALongTableListIsBoundInTimeLinearInItsLength)
{
    constexpr int kTables = 120000;
    QString text = QStringLiteral("'TargetTables:");
    for (int i = 0; i < kTables; ++i)
        text += (i ? QStringLiteral(",t") : QStringLiteral("t")) + QString::number(i) + QStringLiteral(".x");
    text += QStringLiteral("\r\nSub Main()\r\n\tObjt0_xDatFile.WriteLine \"first\"\r\n"
                           "\tObjt%1_xDatFile.WriteLine \"last\"\r\nEnd Sub\r\n")
                .arg(kTables - 1);
    const QString script = writeScript(QStringLiteral("many.vbs"), text);

    const auto r = runQorx({QStringLiteral("run-script"), script});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(dataFile(QStringLiteral("t0_x")), QStringLiteral("first\r\n"));
    EXPECT_EQ(dataFile(QStringLiteral("t%1_x").arg(kTables - 1)), QStringLiteral("last\r\n"));
    EXPECT_EQ(dataFile(QStringLiteral("t1_x")), QStringLiteral("<missing>"));
}

// A text that grows by a piece of itself is appended to, not copied each round: 5,000,000 rounds
// end in seconds, where copying the text (of up to 10 MB) each round would take the better part of
// an hour.
TEST_F(RunScriptTest, ATextGrowingByAPieceOfItselfGrowsInTimeLinearInItsRounds)
{
    const QString script = writeScript(QStringLiteral("grow.vbs"),
                                       QStringLiteral("'TargetTables:t1\r\nSub t()\r\n s = \"ab\"\r\n"
                                                      " For i = 1 To 5000000\r\n  s = s & Mid(s, i, 1)\r\n Next\r\n"
                                                      " Objt1DatFile.WriteLine Len(s) & \"|\" & Right(s, 8)\r\n"
                                                      "End Sub\r\n"));
    const auto r = runQorx({QStringLiteral("run-script"), script});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    // Each round appends the character i of the text: "ab" grows as "abab...", so its end is "abababab".
    EXPECT_EQ(dataFile(QStringLiteral("t1")), QStringLiteral("5000002|abababab\r\n"));
}

// A text that grows at its front is not copied each round either: 5,000,000 rounds end in seconds,
// where copying the text each round would take hours (100,000 rounds took 8 s).
struct PrependCase
{
    const char* name;
    const char* statement;
    const char* line; // the data file's line: the text's length and its first eight characters
};

class PrependTest : public ::testing::TestWithParam<PrependCase>, protected RunFixture
{
};

TEST_P(PrependTest, ATextGrowingAtItsFrontGrowsInTimeLinearInItsRounds)
{
    const PrependCase& c = GetParam();
    const QString script = writeScript(QStringLiteral("grow.vbs"),
                                       QStringLiteral("'TargetTables:t1\r\nSub t()\r\n s = \"ab\"\r\n"
                                                      " For i = 1 To 5000000\r\n  %1\r\n Next\r\n"
                                                      " Objt1DatFile.WriteLine Len(s) & \"|\" & Left(s, 8)\r\n"
                                                      "End Sub\r\n")
                                           .arg(QString::fromLatin1(c.statement)));
    const auto r = runQorx({QStringLiteral("run-script"), script});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(dataFile(QStringLiteral("t1")), QString::fromLatin1(c.line) + QStringLiteral("\r\n"));
}

const PrependCase kPrepends[] = {
    {"AConstantInFront", "s = \"x\" & s", "5000002|xxxxxxxx"},
    // Each round puts the character i of the text in front: "ab" grows as "aab", "aaab" ...
    {"APieceOfItselfInFront", "s = Mid(s, i, 1) & s", "5000002|aaaaaaaa"},
    {"ARoundNumberInFront", "s = (i Mod 10) & s", "5000002|09876543"},
};

INSTANTIATE_TEST_SUITE_P(Rounds, PrependTest, ::testing::ValuesIn(kPrepends),
                         [](const ::testing::TestParamInfo<PrependCase>& i) { return std::string(i.param.name); });

// Lines the script skips (NSKP) are never type-checked; a value not of its type on a line that
// is read stops the run naming file, line, column and value.
struct SkippedLineCase
{
    const char* name;
    const char* head; // lines in front of the sample's five
    const char* tail; // lines after them
    int skip;
    int rc;
    const char* expected; // a part of the run's output
};

class SkippedLineTest : public ::testing::TestWithParam<SkippedLineCase>, protected RunFixture
{
};

TEST_P(SkippedLineTest, OnlyTheLinesReadAreTypeChecked)
{
    const SkippedLineCase& c = GetParam();
    const QString data = path(QStringLiteral("data"));
    QDir().mkpath(data);
    writeLatin1File(data + QStringLiteral("/item_prices.csv"), QString::fromLatin1(c.head) +
                                                                   readLatin1File(kSamples + QStringLiteral("/legacy/item_prices.csv")) +
                                                                   QString::fromLatin1(c.tail));
    writeLatin1File(data + QStringLiteral("/Schema.ini"),
                    QStringLiteral("[item_prices.csv]\r\nFormat=CSVDelimited\r\nColNameHeader=False\r\nCharacterSet=ANSI\r\n"
                                   "Col1 = item_prices_item_no Text width  255\r\nCol2 = item_prices_valid_from Datetime width  255\r\n"
                                   "Col3 = item_prices_price Double width  255\r\nCol4 = item_prices_currency Text width  255\r\n\r\n"));
    LegacyScriptSpec spec;
    spec.table = QStringLiteral("tdipu010");
    spec.source.flatFile = true;
    spec.source.dataFolder = data;
    spec.source.skip = c.skip;
    spec.source.fromPart = QStringLiteral("[item_prices#csv]");
    spec.source.columns = {QStringLiteral("item_prices_item_no"), QStringLiteral("item_prices_valid_from"),
                           QStringLiteral("item_prices_price"), QStringLiteral("item_prices_currency")};
    spec.fieldRules = {QStringLiteral("item_prices_item_no"), QStringLiteral("ObjCnv.to_date(item_prices_valid_from)"),
                       QStringLiteral("item_prices_price"), QStringLiteral("item_prices_currency")};
    const QString script = writeScript(QStringLiteral("tdipu010.vbs"), buildLegacyScript(spec));

    const auto r = runQorx({QStringLiteral("run-script"), script});
    EXPECT_EQ(r.rc, c.rc) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromLatin1(c.expected))) << r.out.toStdString();
}

const SkippedLineCase kSkippedLines[] = {
    {"ATitleLineSkippedByNskpIsNeverParsed", "item_no,valid_from,price,currency\r\n", "", 1, 0,
     "tdipu010.dat: 5 line(s)"},
    {"TwoSkippedLinesOneWithTooManyFields", "Price list,2004,all items,EUR,x\r\nitem_no,valid_from,price,currency\r\n", "", 2,
     0, "tdipu010.dat: 5 line(s)"},
    {"ATitleLineThatIsReadStillFails", "item_no,valid_from,price,currency\r\n", "", 0, 1,
     "Error: item_prices.csv line 1, column 2 (item_prices_valid_from): 'valid_from' is not a Datetime value"},
    {"ABadValueOnALineReadAfterTheSkippedOnes", "item_no,valid_from,price,currency\r\n", "NUT-M10,2004-01-01,n/a,EUR\r\n", 1,
     1, "Error: item_prices.csv line 7, column 3 (item_prices_price): 'n/a' is not a Double value"},
};

INSTANTIATE_TEST_SUITE_P(FlatFile, SkippedLineTest, ::testing::ValuesIn(kSkippedLines),
                         [](const ::testing::TestParamInfo<SkippedLineCase>& i) { return std::string(i.param.name); });

// The text driver's tables live in a database of the runner's own; the script's statements only
// read it, so neither its switch nor a copy of it is in their reach.
TEST_F(RunScriptTest, TheTextDriversStatementsCannotWriteAFile)
{
    writeLatin1File(path(QStringLiteral("Schema.ini")), QStringLiteral("[a.csv]\r\nFormat=CSVDelimited\r\nCol1=a_x Text\r\n"));
    writeLatin1File(path(QStringLiteral("a.csv")), QStringLiteral("x\r\n"));
    const QString copy = path(QStringLiteral("copy.db"));
    const QString script = writeScript(
        QStringLiteral("t.vbs"),
        QStringLiteral("Sub t()\r\n\tSet cn = CreateObject(\"ADODB.Connection\")\r\n"
                       "\tcn.Open \"Driver={Microsoft Text Driver (*.txt; *.csv)};Dbq=%1;\"\r\n"
                       "\tSet rs = cn.Execute(\"select * from [a#csv]\")\r\n\tOn Error Resume Next\r\n"
                       "\tSet rs = cn.Execute(\"pragma query_only = off\")\r\n\tOn Error GoTo 0\r\n"
                       "\tSet rs = cn.Execute(\"vacuum into '%2'\")\r\nEnd Sub\r\n")
            .arg(m_dir.path(), copy));
    const auto r = runQorx({QStringLiteral("run-script"), script});
    EXPECT_EQ(r.rc, 1) << r.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(RunScriptTest, AMissingFlatFileRaisesInTheScript)
{
    LegacyScriptSpec spec;
    spec.source.flatFile = true;
    spec.source.dataFolder = m_dir.path();
    spec.source.fromPart = QStringLiteral("[nowhere#csv]");
    spec.source.columns = {QStringLiteral("nowhere_a")};
    spec.fieldRules = {QStringLiteral("nowhere_a")};
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));
    const auto r = runQorx({QStringLiteral("run-script"), script});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(readText(path(QStringLiteral("tccom010.log"))).contains(QStringLiteral("'nowhere.csv' does not exist")))
        << readText(path(QStringLiteral("tccom010.log"))).toStdString();
}

// The target loader on both engines: the target is the test's database.
class TargetRunTest : public qorx::test::RepositoryTest, protected RunFixture
{
protected:
    bool initialiseRepository() const override { return false; }

    QString target()
    {
        connection().exec(QStringLiteral("drop table if exists tccom010"));
        connection().exec(QStringLiteral("create table tccom010 (cust_no varchar(6) primary key, name varchar(35), "
                                         "city varchar(30), created varchar(19), credit numeric check (credit > 0))"));
        return repoString();
    }

    QStringList targetRows()
    {
        auto c = db::Connection::open(repoString());
        QStringList rows;
        auto q = c->query(QStringLiteral("select cust_no from tccom010 order by cust_no"));
        while (q.next())
            rows << q.value(0).toString();
        return rows;
    }

    LegacyScriptSpec sqliteCustomers()
    {
        LegacyScriptSpec spec = customersSpec(0);
        spec.source.dsn = sqliteSource();
        return spec;
    }
};

TEST_P(TargetRunTest, RecordsGoToTheTargetAndARefusedOneToTheBadFile)
{
    LegacyScriptSpec spec = sqliteCustomers();
    spec.commitRate = 1;
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));
    const auto r = runQorx({QStringLiteral("run-script"), script, QStringLiteral("--target"), target()});
    // A run that rejected records did not do all it was asked: exit 3, its count last, never
    // "Completed without error".
    ASSERT_EQ(r.rc, 3) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Completed with rejections: 1 record(s) rejected; see the bad file\n")))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Completed without error")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("1 record(s) rejected"))) << r.err.toStdString();
    EXPECT_EQ(targetRows(), (QStringList{QStringLiteral("C00010"), QStringLiteral("C00020")}));
    // C00030 has no credit: the target refuses it.
    EXPECT_EQ(readText(path(QStringLiteral("tccom010.bad"))), kCustomerRecords[2] + QStringLiteral("\r\n"));
    EXPECT_EQ(readText(path(QStringLiteral("tccom010.log"))),
              QStringLiteral("Start Execution \t") + kNow + QStringLiteral("\r\nERROR: -2147467259 -  Tarvo KVD Error.\r\n") +
                  QStringLiteral("END Execution \t") + kNow + QStringLiteral("\r\n"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("tccom010: 2 record(s) added, 1 rejected"))) << r.out.toStdString();
}

// The third record fails while it is built (1 / credit 0): what was committed before stays,
// what was pending goes. Commits come every CommitRate + 1 records.
TEST_P(TargetRunTest, ARaisedErrorRollsBackTheRecordsNotYetCommitted)
{
    for (const auto& [rate, kept] : std::vector<std::pair<int, QStringList>>{
             {1, {QStringLiteral("C00010"), QStringLiteral("C00020")}}, {5, {}}}) {
        LegacyScriptSpec spec = sqliteCustomers();
        spec.commitRate = rate;
        spec.fieldRules[4] = QStringLiteral("customers_credit_limit / customers_credit_limit");
        const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));
        const auto r = runQorx({QStringLiteral("run-script"), script, QStringLiteral("--target"), target()});
        EXPECT_EQ(r.rc, 1) << rate;
        EXPECT_EQ(targetRows(), kept) << rate;
        EXPECT_TRUE(r.out.contains(QStringLiteral("Error: Division by zero"))) << r.out.toStdString();
    }
}

// A statement that fails anywhere in a run (sources, the target's catalogue, savepoints, inserts,
// the commit) either sends its record to the bad file or ends the run with nothing of it in the
// target: a record is never lost, and never both in the target and in the bad file.
TEST_P(TargetRunTest, AFailingStatementNeitherLosesNorDoublesARecord)
{
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(sqliteCustomers()));
    const QString db = target();
    const QStringList all = {QStringLiteral("C00010"), QStringLiteral("C00020"), QStringLiteral("C00030")};
    quint64 statements = 0;
    {
        test::StatementFaults count;
        count.coverNewConnections();
        // C00030 is refused by the target: the run ends with one rejection.
        ASSERT_EQ(runQorx({QStringLiteral("run-script"), script, QStringLiteral("--target"), db}).rc, 3);
        statements = count.count();
    }
    for (quint64 k = 1; k <= statements; ++k) {
        connection().exec(QStringLiteral("delete from tccom010"));
        int rc = 0;
        {
            test::StatementFaults fault(k);
            fault.coverNewConnections();
            rc = runQorx({QStringLiteral("run-script"), script, QStringLiteral("--target"), db}).rc;
        }
        const QStringList inTarget = targetRows();
        QStringList bad;
        for (const QString& line : readText(path(QStringLiteral("tccom010.bad"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            bad << line.left(6);
        // 3: the run went through with records in the bad file; 1: it stopped.
        ASSERT_TRUE(rc == 0 || rc == 1 || rc == 3) << "statement " << k << ": " << rc;
        if (rc == 1) {
            EXPECT_EQ(inTarget, QStringList()) << "statement " << k;
            continue;
        }
        QStringList both = inTarget + bad;
        both.sort();
        EXPECT_EQ(both, all) << "statement " << k;
    }
}

// The target is checked for every table of the script's first line before the first record:
// a missing one (used by the script or not) stops the run naming it, with nothing written.
TEST_P(TargetRunTest, ATargetWithoutATableOfTheScriptStopsBeforeTheFirstRecord)
{
    for (const auto& [tables, missing] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("tccom010,tccom011"), QStringLiteral("tccom011")},
             {QStringLiteral("tccom011,tccom010"), QStringLiteral("tccom011")}}) {
        const QString db = target();
        connection().exec(QStringLiteral("drop table if exists tccom011"));
        QString text = buildLegacyScript(sqliteCustomers());
        text.replace(QStringLiteral("'TargetTables:tccom010"), QStringLiteral("'TargetTables:") + tables);
        const QString script = writeScript(QStringLiteral("tccom010.vbs"), text);
        QFile::remove(path(QStringLiteral("tccom010.log")));
        QFile::remove(path(QStringLiteral("tccom010.bad")));

        const auto r = runQorx({QStringLiteral("run-script"), script, QStringLiteral("--target"), db});
        EXPECT_EQ(r.rc, 1) << tables.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("The target has no table ") + missing)) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Completed"))) << r.out.toStdString();
        EXPECT_EQ(targetRows(), QStringList()) << tables.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tccom010.log")))) << tables.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tccom010.bad")))) << tables.toStdString();
    }
}

// A lookup application that is the run's own target is read afresh at each lookup: it sees the
// records the run committed there (and on SQLite the run's commits are not held up by its reads).
// It is the same database however the two name it: a hard link to the file, or the server under
// another name of its host.
TEST_P(TargetRunTest, ALookupInTheTargetSeesTheRecordsTheRunCommitted)
{
    const QString db = target();
    QStringList spellings = {db};
    if (engine() == db::Engine::SQLite) {
        const QString link = path(QStringLiteral("same.db"));
        ASSERT_EQ(::link(QFile::encodeName(db::ConnectionInfo::parse(db).dataSource).constData(),
                         QFile::encodeName(link).constData()),
                  0);
        spellings << link;
    } else {
        db::ConnectionInfo other = db::ConnectionInfo::parse(db);
        const QString host = other.host();
        const QString renamed = host == QLatin1String("127.0.0.1")   ? QStringLiteral("localhost")
                                : host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1")
                                                                     : QString();
        if (renamed.isEmpty())
            GTEST_SKIP() << "the server's host " << host.toStdString() << " has no second name known here";
        other.dataSource = renamed + QLatin1Char(':') + QString::number(other.port());
        spellings << other.toString();
    }
    const QString script = writeScript(
        QStringLiteral("t.vbs"),
        QStringLiteral("'TargetTables:tccom010\r\n"
                       "Sub t()\r\n"
                       " For i = 1 To 3\r\n"
                       "  ObjLog.WriteLine \"count \" & ObjLF.GetCount(\"tccom010\")\r\n"
                       "  x = Objtccom010Tarvo.AddRecord(\"C\" & i & \"|n|c|2004-01-01|5|\", Asc(\"|\"))\r\n"
                       "  x = Objtccom010Tarvo.ExecDbCmd(1)\r\n"
                       " Next\r\n"
                       " ObjLog.WriteLine \"count \" & ObjLF.GetCount(\"tccom010\")\r\n"
                       "End Sub\r\n"));
    for (const QString& lookup : spellings) {
        SCOPED_TRACE(db::maskPasswords(lookup).toStdString());
        connection().exec(QStringLiteral("delete from tccom010"));
        QFile::remove(path(QStringLiteral("t.log")));
        writeLatin1File(path(QStringLiteral("LookupApplication.txt")),
                        lookup + QStringLiteral("\r\n\r\n\r\n"));
        const auto r = runQorx({QStringLiteral("run-script"), script, QStringLiteral("--target"), db,
                                QStringLiteral("--lookup"), path(QStringLiteral("LookupApplication.txt"))});
        EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(readText(path(QStringLiteral("t.log"))),
                  QStringLiteral("count 0\r\ncount 1\r\ncount 2\r\ncount 3\r\n"));
        EXPECT_EQ(targetRows(),
                  (QStringList{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")}));
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(TargetRunTest);

TEST_F(RunScriptTest, AMissingTargetFileIsReportedAsTheTargetNotAsARepository)
{
    LegacyScriptSpec spec = sqliteCustomers(0);
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));
    const QString missing = path(QStringLiteral("nowhere.db"));
    const auto r = runQorx({QStringLiteral("run-script"), script, QStringLiteral("--target"), missing});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("The target database '%1' does not exist").arg(missing))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("repository"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tccom010.bad"))));
}

TEST_F(RunScriptTest, ACancelFileStopsTheRunAfterThe101stRecord)
{
    const QString source = path(QStringLiteral("many.db"));
    {
        auto c = db::Connection::open(source, db::OpenMode::CreateIfMissing);
        c->exec(QStringLiteral("create table customers (cust_no text, name text, city text, created_on date, credit_limit numeric)"));
        db::Transaction tx(*c);
        for (int i = 0; i < 250; ++i)
            c->exec(QStringLiteral("insert into customers values (?, ?, ?, ?, ?)"),
                    {QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("n"), QStringLiteral("c"),
                     QStringLiteral("2001-01-01"), 1});
        tx.commit();
    }
    LegacyScriptSpec spec = customersSpec(8);
    spec.source.dsn = source;
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));
    const QString cancel = path(QStringLiteral("stop.cancel"));
    writeLatin1File(cancel, QString());

    const auto r = runQorx({QStringLiteral("run-script"), script, QStringLiteral("--cancel"), cancel});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(dataFile().count(QStringLiteral("\r\n")), 101);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Error: Execution of Batch Cancelled\n"))) << r.out.toStdString();
    EXPECT_TRUE(readText(path(QStringLiteral("tccom010.log"))).contains(QStringLiteral("ERROR: 665 - Execution of Batch Cancelled")));
}

TEST_F(RunScriptTest, WithoutTheCancelFileAllRecordsAreWrittenAndTheDefaultCancelFileIsPrinted)
{
    LegacyScriptSpec spec = sqliteCustomers(8);
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));
    const auto r = runQorx({QStringLiteral("run-script"), script});
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Cancel file: ") + qEnvironmentVariable("QORX_TEMP") +
                               QStringLiteral("/tccom010.cancel")))
        << r.out.toStdString();
}

// On a terminal the run shows how far it is, on one line rewritten in place that ends with the
// records read and written; anywhere else nothing is added. What the run prints on standard
// output and writes is the same either way.
TEST_F(RunScriptTest, ShowsHowFarItIsOnATerminalOnly)
{
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(sqliteCustomers(8)));
    struct Case
    {
        const char* name;
        bool terminal;
        QByteArray err;
    };
    const Case cases[] = {
        {"Terminal", true, "\rqorx run-script: 3 record(s) read, 3 written\n"},
        {"Pipe", false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const test::TerminalRun r = test::runQorxProgram({QStringLiteral("run-script"), script}, k.terminal);
        EXPECT_EQ(r.rc, 0) << r.terminal.toStdString();
        EXPECT_EQ(QString::fromUtf8(r.out),
                  QStringLiteral("Cancel file: ") + qEnvironmentVariable("QORX_TEMP") +
                      QStringLiteral("/tccom010.cancel\nData file ") + path(QStringLiteral("tccom010.dat")) +
                      QStringLiteral(": 3 line(s)\nBad lines: 0 (") + path(QStringLiteral("tccom010.bad")) +
                      QStringLiteral(")\nLog: ") + path(QStringLiteral("tccom010.log")) +
                      QStringLiteral("\nCompleted without error\n"));
        if (k.terminal) {
            EXPECT_TRUE(r.terminal.startsWith("\rqorx run-script: ")) << r.terminal.toStdString();
            EXPECT_TRUE(r.terminal.endsWith(k.err)) << r.terminal.toStdString();
        } else {
            EXPECT_EQ(r.terminal, k.err);
        }
        EXPECT_EQ(dataFile(), kCustomerRecords.join(QStringLiteral("0|0\r\n")) + QStringLiteral("0|0\r\n"));
    }
}

class SplitRunTest : public RunScriptTest
{
protected:
    QString script()
    {
        LegacyScriptSpec spec = sqliteCustomers(8);
        spec.beforeMigrate = script::test::splitRangeBlock(QStringLiteral("customers"), QStringLiteral("cust_no"));
        spec.source.where = script::test::splitWherePart(QStringLiteral("customers"), QStringLiteral("cust_no"));
        spec.functions = script::test::splitFunctions();
        return writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));
    }

    QString splitFile(const QString& from, const QString& to)
    {
        const QString file = path(QStringLiteral("splitinfo.xml"));
        writeLatin1File(file, QStringLiteral("<conversionobjects>\r\n\r\n<conversionobject>\r\n\t<name>tccom010</name>\r\n"
                                             "\r\n\t\t<sourcetables>\r\n\r\n<sourcetable>\r\n\r\n<name>customers</name>\r\n"
                                             "\r\n\r\n<fields>\r\n\r\n<field>\r\n\r\n<name>cust_no</name>\r\n\r\n<from>%1</from>"
                                             "\r\n\r\n<to>%2</to>\r\n\r\n</field>\r\n\r\n</fields>\r\n\r\n</sourcetable>"
                                             "\r\n\r\n\t\t</sourcetables>\r\n\r\n</conversionobject>\r\n</conversionobjects>\r\n")
                                  .arg(from, to));
        return file;
    }
};

TEST_F(SplitRunTest, TheSplitFileLimitsTheRowsToItsRange)
{
    const auto r = runQorx({QStringLiteral("run-script"), script(), QStringLiteral("--split"),
                            splitFile(QStringLiteral("C00010"), QStringLiteral("C00030"))});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(dataFile(), kCustomerRecords[1] + QStringLiteral("0|0\r\n") + kCustomerRecords[2] + QStringLiteral("0|0\r\n"));
}

TEST_F(SplitRunTest, AMissingRangeStopsTheRun)
{
    for (const QString& split : {splitFile(QString(), QStringLiteral("C00030")), QString()}) {
        QStringList args = {QStringLiteral("run-script"), script()};
        if (!split.isEmpty())
            args << QStringLiteral("--split") << split;
        const auto r = runQorx(args);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.out.contains(QStringLiteral("Error: From Range Not found for table customers\n"))) << r.out.toStdString();
        EXPECT_EQ(dataFile(), QStringLiteral("<missing>"));
    }
}

// ---------------------------------------------------------------------------------------------
// Refusals: nothing is touched

struct RefusalCase
{
    const char* name;
    const char* script;  // the text of t.vbs; null: no script file
    const char* options; // blank-separated; {dir} stands for the test folder
    const char* message; // a part of what standard error says
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase>, protected RunFixture
{
};

TEST_P(RefusalTest, ExitsWithTwoAndTouchesNothing)
{
    const RefusalCase& c = GetParam();
    QStringList args = {QStringLiteral("run-script"), path(QStringLiteral("t.vbs"))};
    if (c.script)
        writeScript(QStringLiteral("t.vbs"), QString::fromLatin1(c.script));
    for (const QString& o : QString::fromLatin1(c.options).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        args << QString(o).replace(QStringLiteral("{dir}"), m_dir.path());
    const auto r = runQorx(args);
    EXPECT_EQ(r.rc, 2);
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("t.log"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("t.bad"))));
}

const RefusalCase kRefusals[] = {
    {"SyntaxErrorsAreAllListed", "Sub t()\n x = (1\n While y\nEnd Sub\n", "",
     "t.vbs:2:8: expected ')'\n"},
    {"UnsupportedConstruct", "Sub t()\nEnd Sub\nClass C\n", "", "t.vbs:3:1: 'Class' is not supported"},
    {"MissingScript", nullptr, "", "cannot read the script"},
    {"OptionWithoutValue", "Sub t()\nEnd Sub\n", "--log", "--log needs a value"},
    {"AddRecordWithoutTarget", "'TargetTables:a.b\nSub t()\n x = Obja_bTarvo.AddRecord(\"1|\", 124)\nEnd Sub\n", "",
     "give --target"},
    {"LookupWithoutLookupFile", "Sub t()\n x = ObjLF.GetValue(\"t\", \"c\")\nEnd Sub\n", "", "give --lookup"},
    {"UnreadableSplitFile", "Sub t()\nEnd Sub\n", "--split {dir}/none.xml", "none.xml"},
    {"SplitFileThatIsNoXml", "Sub t()\nEnd Sub\n", "--split {dir}/t.vbs", "is not XML"},
    {"UnreadableLookupFile", "Sub t()\n x = ObjLF.GetCount(\"t\")\nEnd Sub\n", "--lookup {dir}/none.txt", "none.txt"},
    {"NoSubToRun", "x = 1\n", "", "has no Sub to run"},
    {"UnknownEntry", "Sub t()\nEnd Sub\n", "--entry nope", "no Sub 'nope'"},
    {"TargetDbOutOfRange", "Sub t()\nEnd Sub\n", "--target-db 9", "--target-db takes 0 to 5"},
};

INSTANTIATE_TEST_SUITE_P(Input, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// A data file holds one record per line: a second record holding a line break is refused, named
// as closely as the script's column checks allow, and nothing of it is written. The DB2 form of
// a byte frames its character between two characters 255, a line feed too: the loader reads it as
// the byte. Only a column whose check wraps the DB2 conversion itself holds such a frame; the same
// characters anywhere else come from a value and are refused as any line break is.
struct DataLineCase
{
    const char* name;
    const char* record; // the script's expression of the second record
    int rc;
    const char* expected; // the run's error, or the data file's second line
};

void PrintTo(const DataLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class DataLineTest : public ::testing::TestWithParam<DataLineCase>, protected RunFixture
{
};

TEST_P(DataLineTest, ARecordIsOneLineOfItsDataFile)
{
    const DataLineCase& c = GetParam();
    const QString script = writeScript(
        QStringLiteral("t.vbs"),
        QStringLiteral(
            "'TargetTables:t1\r\nSub t()\r\n\tObjt1DatFile.WriteLine \"first\"\r\n"
            "\tObjt1DatFile.WriteLine %1\r\nEnd Sub\r\n"
            "Function RecordColumnValue(varValue, strSeparator, strColumn)\r\n"
            "\tIf InStr(1, varValue & \"\", strSeparator) > 0 Then\r\n"
            "\t\tErr.Raise 999,, \"The value of \" & strColumn & \" holds the column separator \" & "
            "strSeparator & \": \" & varValue\r\n"
            "\tEnd If\r\n\tRecordColumnValue = varValue\r\nEnd Function\r\n")
            .arg(QString::fromLatin1(c.record)));
    const auto r = runQorx({QStringLiteral("run-script"), script});
    EXPECT_EQ(r.rc, c.rc) << r.out.toStdString() << r.err.toStdString();
    if (c.rc == 0) {
        EXPECT_EQ(dataFile(QStringLiteral("t1")),
                  QStringLiteral("first\r\n") + QString::fromLatin1(c.expected) + QStringLiteral("\r\n"));
        return;
    }
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.expected))) << r.err.toStdString();
    EXPECT_EQ(dataFile(QStringLiteral("t1")), QStringLiteral("first\r\n"));
}

const DataLineCase kDataLines[] = {
    {"AFieldTheColumnChecksNameIsNamed",
     "RecordColumnValue(\"a\", \";\", \"t1.f\") & \";\" & RecordColumnValue(\"x\" & vbCrLf & \"y\", \";\", "
     "\"t1.g\") & \";\"",
     1, "The value of t1.g holds a line break, which would split record 2 of t1.dat: x<CR><LF>y"},
    {"ALineFeedAlone", "RecordColumnValue(\"x\" & vbLf & \"y\", \";\", \"t1.f\") & \";\"", 1,
     "The value of t1.f holds a line break, which would split record 2 of t1.dat: x<LF>y"},
    {"ACarriageReturnAlone", "RecordColumnValue(\"x\" & vbCr, \";\", \"t1.f\") & \";\"", 1,
     "The value of t1.f holds a line break, which would split record 2 of t1.dat: x<CR>"},
    {"AColumnAfterTheNamedOnesIsNumbered",
     "RecordColumnValue(\"a\", \";\", \"t1.f\") & \";k\" & vbLf & \";\"", 1,
     "Column 2 holds a line break, which would split record 2 of t1.dat: k<LF>"},
    {"WithoutColumnChecksTheRecordIsShown", "\"a;\" & vbCrLf & \"b\"", 1,
     "A line break would split record 2 of t1.dat: a;<CR><LF>b"},
    // A line of any length is looked through to its end, whatever stands before the fault.
    {"ALineBreakFarIntoALongRecord", "\"abcdefghijklmnopqrstuvwxyz0123456789\" & vbCr & \"abcdefghij\"", 1,
     "A line break would split record 2 of t1.dat: abcdefghijklmnopqrstuvwxyz0123456789<CR>abcdefghij"},
    {"ALineBreakEndingALongRecord", "\"abcdefghijklmnopqrstuvwxyz0123456789abc\" & vbLf", 1,
     "A line break would split record 2 of t1.dat: abcdefghijklmnopqrstuvwxyz0123456789abc<LF>"},
    {"ALineBreakEndingARecordOfThirtyTwoCharacters", "\"abcdefghijklmnopqrstuvwxyz01234\" & vbLf", 1,
     "A line break would split record 2 of t1.dat: abcdefghijklmnopqrstuvwxyz01234<LF>"},
    {"TabsInALongRecordAreWritten", "\"a\" & vbTab & \"bcdefghijklmnopqrstuvwxyz0123456789\" & vbTab & \"z\"", 0,
     "a\tbcdefghijklmnopqrstuvwxyz0123456789\tz"},
    {"TwoCharactersInTheFrameAreNoByte", "Chr(255) & vbCrLf & Chr(255)", 1,
     "A line break would split record 2 of t1.dat: \xFF<CR><LF>\xFF"},
    {"TheDb2FormOfByteTen", "RecordColumnValue(ObjCnv.to_byte_DB2(10), \";\", \"t1.f\") & \";\"", 0,
     "\xFF\n\xFF;"},
    {"TheDb2FormOfEnumerationThirteen",
     "RecordColumnValue(ObjCnv.to_enum_db2(13), \";\", \"t1.f\") & \";\" & "
     "RecordColumnValue(ObjCnv.TO_ENUM_DB2(10), \";\", \"t1.g\") & \";\"",
     0, "\xFF\r\xFF;\xFF\n\xFF;"},
    {"AFrameInAColumnNoCheckNamesIsAValues", "ObjCnv.to_enum_db2(13) & \";\" & ObjCnv.to_enum_db2(10)", 1,
     "A line break would split record 2 of t1.dat: \xFF<CR>\xFF;\xFF<LF>\xFF"},
    {"AFramedLineFeedInsideAValueIsRefused",
     "RecordColumnValue(\"a\" & Chr(255) & vbLf & Chr(255) & \"b\", \";\", \"t1.f\") & \";\"", 1,
     "The value of t1.f holds a line break, which would split record 2 of t1.dat: a\xFF<LF>\xFF" "b"},
    {"AValueThatIsAFrameAloneIsStillAValue",
     "RecordColumnValue(Chr(255) & vbCr & Chr(255), \";\", \"t1.f\") & \";\"", 1,
     "The value of t1.f holds a line break, which would split record 2 of t1.dat: \xFF<CR>\xFF"},
    {"TextJoinedToAConversionsFrameIsNoFrame",
     "RecordColumnValue(ObjCnv.to_byte_DB2(10) & Chr(255) & vbLf & Chr(255), \";\", \"t1.f\") & \";\"", 1,
     "The value of t1.f holds a line break, which would split record 2 of t1.dat: \xFF<LF>\xFF\xFF<LF>\xFF"},
    {"AFrameAfterTheCheckedColumnsIsAValues",
     "RecordColumnValue(ObjCnv.to_byte_DB2(10), \";\", \"t1.f\") & \";\" & Chr(255) & vbLf & Chr(255)", 1,
     "Column 2 holds a line break, which would split record 2 of t1.dat: \xFF<LF>\xFF"},
};

INSTANTIATE_TEST_SUITE_P(Records, DataLineTest, ::testing::ValuesIn(kDataLines),
                         [](const ::testing::TestParamInfo<DataLineCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(RunScriptTest, CheckOnlyParsesAndWritesNothing)
{
    LegacyScriptSpec spec = sqliteCustomers(0);
    spec.beforeMigrate = script::test::splitRangeBlock(QStringLiteral("customers"), QStringLiteral("cust_no"));
    spec.functions = script::test::splitFunctions();
    const QString script = writeScript(QStringLiteral("tccom010.vbs"), buildLegacyScript(spec));
    const auto r = runQorx({QStringLiteral("run-script"), script, QStringLiteral("--check"), QStringLiteral("--target"),
                            path(QStringLiteral("t.db"))});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("no errors")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tccom010.log"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("t.db"))));
}

} // namespace
