// Lookups of qorx run-script whose condition compares a column with one literal: the answers are
// those of the statement with the literal spliced in, whether the run binds the key to a prepared
// statement or reads the lookup table whole, on both engines.

#include "HostRun.h"
#include "QtPrinters.h"
#include "TempDir.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace qorx;
using qorx::test::runQorx;

// What a lookup gave, so that a Null, an Empty, a text and a number of the same digits differ:
// whether it is Null, whether it is Empty, its text, and itself added to itself.
const QString kShown = QStringLiteral("Function Shown(a)\r\n"
                                      " Shown = IsNull(a) & \" \" & IsEmpty(a) & \" \" & a & \" \" & (a + a)\r\n"
                                      "End Function\r\n");

class KeyLookupTest : public qorx::test::RepositoryTest
{
protected:
    bool initialiseRepository() const override { return false; }

    qorx::test::TempDir m_dir;

    QString path(const QString& name) const { return m_dir.file(name); }

    QString readText(const QString& name) const
    {
        return QFileInfo(path(name)).isFile() ? readLatin1File(path(name)) : QStringLiteral("<missing>");
    }

    // The test's database as the run's lookup application; its LookupApplication.txt.
    QString lookupFile()
    {
        const db::ConnectionInfo info = db::ConnectionInfo::parse(repoString());
        const QString text = engine() == db::Engine::SQLite
                                 ? info.dataSource + QStringLiteral("\r\n\r\n\r\n")
                                 : info.dataSource + QLatin1Char('/') + info.initialCatalog + QStringLiteral("\r\n") +
                                       info.userId + QStringLiteral("\r\n") + info.password + QStringLiteral("\r\n");
        writeLatin1File(path(QStringLiteral("LookupApplication.txt")), text);
        return path(QStringLiteral("LookupApplication.txt"));
    }

    // Script lines that ask `count` keys of table and column that no row holds, one after another:
    // enough for the run to read a table of a few rows whole.
    static QString otherKeys(const QString& table, const QString& column, const QString& keyColumn, int count)
    {
        return QStringLiteral(" For i = 1 To %4\r\n"
                              "  x = ObjLF.GetValue(\"%1\", \"%2\", \"%3 = '9000\" & i & \"'\")\r\n"
                              " Next\r\n")
            .arg(table, column, keyColumn)
            .arg(count);
    }
};

struct KeyCase
{
    const char* table;
    const char* column;
    const char* literal; // the right side of "k = ...", as SQL writes it
    const char* sqlite;  // what Shown gives on each engine; null: not asked there
    const char* postgres;
};

// The lookup tables (k the key column) and what each key gives.
const KeyCase kKeyCases[] = {
    // Letter case, trailing blanks, NULL, no row, a key two rows hold, an apostrophe, a letter
    // beyond ASCII, a number kept as text.
    {"lk", "v", "'Ab'", "False False mixed mixedmixed", "False False mixed mixedmixed"},
    {"lk", "v", "'ab'", "False True  0", "False True  0"},
    {"lk", "v", "'B'", "False True  0", "False True  0"},
    {"lk", "v", "'B '", "False False blank blankblank", "False False blank blankblank"},
    {"lk", "v", "'N'", "True False  ", "True False  "},
    {"lk", "v", "'X'", "False True  0", "False True  0"},
    {"lk", "v", "'D'", "False False first firstfirst", "False False first firstfirst"},
    {"lk", "v", "'O''Brien'", "False False apostrophe apostropheapostrophe",
     "False False apostrophe apostropheapostrophe"},
    {"lk", "v", "'M\xfcller'", "False False umlaut umlautumlaut", "False False umlaut umlautumlaut"},
    {"lk", "v", "'M\xdcLLER'", "False True  0", "False True  0"},
    {"lk", "v", "'5'", "False False five fivefive", "False False five fivefive"},
    {"lk", "v", "5", "False False five fivefive", nullptr}, // PostgreSQL compares no text with a number
    {"lk", "v", "'a\\b'", "False False backslash backslashbackslash", "False False backslash backslashbackslash"},
    // The answer read as its column: a date, a whole number.
    {"lk", "d", "'T'", "False False 2/29/2024 90702", "False False 2/29/2024 90702"},
    {"lk", "n", "'I'", "False False 42 84", "False False 42 84"},
    // A fixed-width key: PostgreSQL pads it, SQLite keeps it as written.
    {"lc", "v", "'AB'", "False False padded paddedpadded", "False False padded paddedpadded"},
    {"lc", "v", "'AB '", "False True  0", "False False padded paddedpadded"},
    // A key column without a type (SQLite): a number, a text and a blob are told apart.
    {"ln", "v", "'7'", "False True  0", nullptr},
    {"ln", "v", "7", "False False seven sevenseven", nullptr},
    {"ln", "v", "'8'", "False False eight eighteight", nullptr},
    {"ln", "v", "8", "False True  0", nullptr},
    {"ln", "v", "'A'", "False True  0", nullptr},
    // A key column compared without regard to case.
    {"lnc", "v", "'abc'", "False False nocase nocasenocase", "False False nocase nocasenocase"},
    {"lnc", "v", "'ABC'", "False False nocase nocasenocase", "False False nocase nocasenocase"},
    // A key two rows hold, which the statement finds by an index in another order than the table's
    // (SQLite).
    {"ld", "v", "'D'", "False False second secondsecond", nullptr},
    // A whole-number key column: a text is read as the number it writes.
    {"li", "v", "'42'", "False False answer answeranswer", "False False answer answeranswer"},
    {"li", "v", "42", "False False answer answeranswer", "False False answer answeranswer"},
    {"li", "v", "'042'", "False False answer answeranswer", "False False answer answeranswer"},
};

// Each key is asked with its condition as it stands and within parentheses, which the run always
// sends spliced into the statement, before and after enough other keys were asked for the run to
// read the table whole: all four give what the engine gives for the condition.
TEST_P(KeyLookupTest, AKeyGivesWhatTheStatementWithTheKeySplicedInGives)
{
    db::Connection& c = connection();
    const bool sqlite = engine() == db::Engine::SQLite;
    c.exec(QStringLiteral("create table lk (k varchar(20), v varchar(20), d %1, n integer)")
               .arg(sqlite ? QStringLiteral("date") : QStringLiteral("timestamp")));
    const QString insert = QStringLiteral("insert into lk (k, v, d, n) values (?, ?, ?, ?)");
    const QVariant none;
    for (const auto& [k, v] : std::initializer_list<std::pair<QVariant, QVariant>>{
             {QStringLiteral("Ab"), QStringLiteral("mixed")},
             {QStringLiteral("B "), QStringLiteral("blank")},
             {QStringLiteral("N"), QVariant(QMetaType::fromType<QString>())},
             {QStringLiteral("D"), QStringLiteral("first")},
             {QStringLiteral("D"), QStringLiteral("second")},
             {QStringLiteral("O'Brien"), QStringLiteral("apostrophe")},
             {QStringLiteral("M\u00fcller"), QStringLiteral("umlaut")},
             {sqlite ? QVariant(5) : QVariant(QStringLiteral("5")), QStringLiteral("five")},
             {QStringLiteral("a\\b"), QStringLiteral("backslash")},
             {QStringLiteral("\u20ac"), QStringLiteral("euro")},
             {QStringLiteral("\U0001F600"), QStringLiteral("smile")}})
        c.exec(insert, {k, v, none, none});
    c.exec(insert, {QStringLiteral("T"), QStringLiteral("date"), QStringLiteral("2024-02-29"), none});
    c.exec(insert, {QStringLiteral("I"), QStringLiteral("number"), none, 42});
    c.exec(QStringLiteral("create table lc (k char(3), v varchar(20))"));
    c.exec(QStringLiteral("insert into lc values ('AB', 'padded')"));
    c.exec(QStringLiteral("create table li (k integer, v varchar(20))"));
    c.exec(QStringLiteral("insert into li values (42, 'answer')"));
    if (sqlite) {
        c.exec(QStringLiteral("create table ln (k, v varchar(20))"));
        c.exec(QStringLiteral("insert into ln values (7, 'seven'), ('8', 'eight'), (x'41', 'blob')"));
        c.exec(QStringLiteral("create table lnc (k varchar(10) collate nocase, v varchar(20))"));
        c.exec(QStringLiteral("insert into lnc values ('Abc', 'nocase')"));
        c.exec(QStringLiteral("create table ld (k varchar(10), v varchar(20))"));
        c.exec(QStringLiteral("create index ld_kv on ld (k, v desc)"));
        c.exec(QStringLiteral("insert into ld values ('D', 'first'), ('D', 'second'), ('E', 'other')"));
    } else {
        c.exec(QStringLiteral("create collation nocase (provider = icu, locale = 'und-u-ks-level2', "
                              "deterministic = false)"));
        c.exec(QStringLiteral("create table lnc (k varchar(10) collate nocase, v varchar(20))"));
        c.exec(QStringLiteral("insert into lnc values ('Abc', 'nocase')"));
    }

    QString asks, expected;
    QStringList heads;
    for (const KeyCase& k : kKeyCases) {
        const char* want = sqlite ? k.sqlite : k.postgres;
        if (!want)
            continue;
        const QString condition = QStringLiteral("k = %1").arg(QString::fromLatin1(k.literal).replace(
            QLatin1Char('"'), QStringLiteral("\"\"")));
        const QString ask = QStringLiteral("ObjLF.GetValue(\"%1\", \"%2\", \"%3\")").arg(
            QLatin1String(k.table), QLatin1String(k.column), condition);
        const QString spliced = QStringLiteral("ObjLF.GetValue(\"%1\", \"%2\", \"(%3)\")").arg(
            QLatin1String(k.table), QLatin1String(k.column), condition);
        asks += QStringLiteral(" ObjLog.WriteLine Shown(%1) & \"|\" & Shown(%2)\r\n").arg(ask, spliced);
        expected += QString::fromLatin1(want) + QLatin1Char('|') + QString::fromLatin1(want) + QStringLiteral("\r\n");
        const QString head = QLatin1String(k.table) + QLatin1Char('|') + QLatin1String(k.column);
        if (!heads.contains(head))
            heads << head;
    }
    // Keys beyond Latin-1, which a script gets from a source: three bytes of UTF-8, and a pair of
    // surrogates.
    for (const char* value : {"euro", "smile"}) {
        const QString key = QStringLiteral("\"k = '\" & ObjLF.GetValue(\"lk\", \"k\", \"v = '%1'\") & \"'\"")
                                .arg(QLatin1String(value));
        asks += QStringLiteral(" ObjLog.WriteLine Shown(ObjLF.GetValue(\"lk\", \"v\", %1)) & \"|\" & "
                               "Shown(ObjLF.GetValue(\"lk\", \"v\", \"(\" & %1 & \")\"))\r\n")
                    .arg(key);
        expected += QStringLiteral("False False %1 %1%1|False False %1 %1%1\r\n").arg(QLatin1String(value));
    }
    QString others;
    for (const QString& head : heads)
        others += otherKeys(head.section(QLatin1Char('|'), 0, 0), head.section(QLatin1Char('|'), 1), QStringLiteral("k"),
                            300);
    writeLatin1File(path(QStringLiteral("t.vbs")),
                    kShown + QStringLiteral("Sub t()\r\n") + asks + others + asks + QStringLiteral("End Sub\r\n"));
    const auto r = runQorx({QStringLiteral("run-script"), path(QStringLiteral("t.vbs")), QStringLiteral("--lookup"),
                            lookupFile()});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(readText(QStringLiteral("t.log")), expected + expected);
}

// One table and column looked up by two key columns: each key column gives the row its own key
// names, before and after the run read the table whole for each of them.
TEST_P(KeyLookupTest, OneColumnByTwoKeyColumnsGivesEachKeysOwnRow)
{
    db::Connection& c = connection();
    c.exec(QStringLiteral("create table lp (code varchar(8), alias varchar(8), v varchar(20))"));
    c.exec(QStringLiteral("insert into lp values ('A', 'B', 'coded A'), ('B', 'A', 'coded B')"));
    const QString asks = QStringLiteral(
        " ObjLog.WriteLine ObjLF.GetValue(\"lp\", \"v\", \"code = 'A'\") & \"|\" & "
        "ObjLF.GetValue(\"lp\", \"v\", \"alias = 'A'\") & \"|\" & "
        "ObjLF.GetValue(\"lp\", \"v\", \"code = 'B'\") & \"|\" & "
        "ObjLF.GetValue(\"lp\", \"v\", \"alias = 'B'\")\r\n");
    writeLatin1File(path(QStringLiteral("t.vbs")),
                    QStringLiteral("Sub t()\r\n") + asks +
                        otherKeys(QStringLiteral("lp"), QStringLiteral("v"), QStringLiteral("code"), 300) +
                        otherKeys(QStringLiteral("lp"), QStringLiteral("v"), QStringLiteral("alias"), 300) + asks +
                        QStringLiteral("End Sub\r\n"));
    const auto r = runQorx({QStringLiteral("run-script"), path(QStringLiteral("t.vbs")), QStringLiteral("--lookup"),
                            lookupFile()});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    const QString line = QStringLiteral("coded A|coded B|coded B|coded A\r\n");
    EXPECT_EQ(readText(QStringLiteral("t.log")), line + line);
}

// The same condition asked of two columns and of two tables gives each its own answer, the second
// time from what the run keeps of the first.
TEST_P(KeyLookupTest, TheSameConditionOfTwoColumnsOrTablesGivesEachItsOwnAnswer)
{
    db::Connection& c = connection();
    c.exec(QStringLiteral("create table la (code varchar(8), v varchar(8), w varchar(8))"));
    c.exec(QStringLiteral("insert into la values ('A', 'va', 'wa')"));
    c.exec(QStringLiteral("create table lb (code varchar(8), v varchar(8))"));
    c.exec(QStringLiteral("insert into lb values ('A', 'vb')"));
    writeLatin1File(path(QStringLiteral("t.vbs")),
                    QStringLiteral("Sub t()\r\n For i = 1 To 2\r\n"
                                   "  ObjLog.WriteLine ObjLF.GetValue(\"la\", \"v\", \"code = 'A'\") & \"|\" & "
                                   "ObjLF.GetValue(\"la\", \"w\", \"code = 'A'\") & \"|\" & "
                                   "ObjLF.GetValue(\"lb\", \"v\", \"code = 'A'\") & \"|\" & "
                                   "ObjLF.GetValue(\"la\", \"v\", \"v <> 'x'\") & \"|\" & "
                                   "ObjLF.GetValue(\"lb\", \"v\", \"v <> 'x'\")\r\n Next\r\nEnd Sub\r\n"));
    const auto r = runQorx({QStringLiteral("run-script"), path(QStringLiteral("t.vbs")), QStringLiteral("--lookup"),
                            lookupFile()});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    const QString line = QStringLiteral("va|wa|vb|va|vb\r\n");
    EXPECT_EQ(readText(QStringLiteral("t.log")), line + line);
}

// A table read whole is read within the run's snapshot: rows another session writes after the
// run's first lookup do not show, even where the table is read after them.
TEST_P(KeyLookupTest, ATableReadWholeIsReadWithinTheRunsSnapshot)
{
    db::Connection& c = connection();
    if (engine() == db::Engine::SQLite)
        c.exec(QStringLiteral("pragma journal_mode=wal")); // so that a writer need not wait for the run
    c.exec(QStringLiteral("create table rates (code varchar(8), rate varchar(8))"));
    c.exec(QStringLiteral("insert into rates values ('A', 'one'), ('C', 'three')"));
    const QString flag = path(QStringLiteral("written"));
    writeLatin1File(path(QStringLiteral("t.vbs")),
                    QStringLiteral("Sub t()\r\n"
                                   " Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
                                   " ObjLog.WriteLine \"C \" & ObjLF.GetValue(\"rates\", \"rate\", \"code = 'C'\")\r\n"
                                   " Do While Not fso.FileExists(\"%1\")\r\n"
                                   " Loop\r\n")
                            .arg(flag) +
                        otherKeys(QStringLiteral("rates"), QStringLiteral("rate"), QStringLiteral("code"), 300) +
                        QStringLiteral(" ObjLog.WriteLine \"A \" & ObjLF.GetValue(\"rates\", \"rate\", \"code = 'A'\")\r\n"
                                       " ObjLog.WriteLine \"B \" & IsEmpty(ObjLF.GetValue(\"rates\", \"rate\", "
                                       "\"code = 'B'\"))\r\n"
                                       "End Sub\r\n"));
    const QString log = path(QStringLiteral("t.log"));
    const QString lookup = lookupFile();
    std::atomic<bool> ended = false;
    test::HostRun r{};
    std::thread run([&] {
        r = runQorx({QStringLiteral("run-script"), path(QStringLiteral("t.vbs")), QStringLiteral("--lookup"), lookup,
                     QStringLiteral("--log"), log});
        ended = true;
    });
    // Written once the run has made its first lookup.
    while (!ended && !readText(QStringLiteral("t.log")).contains(QStringLiteral("C ")))
        QThread::msleep(5);
    c.exec(QStringLiteral("update rates set rate = 'changed' where code = 'A'"));
    c.exec(QStringLiteral("insert into rates values ('B', 'two')"));
    writeLatin1File(flag, QString());
    run.join();
    EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(readText(QStringLiteral("t.log")), QStringLiteral("C three\r\nA one\r\nB True\r\n"));
}

// A lookup application that is the run's own target is read afresh at each lookup, also by key
// and after many keys: a key asked before its record was committed, and again after, is found.
TEST_P(KeyLookupTest, AKeyLookupInTheTargetSeesEachRecordTheRunCommitted)
{
    connection().exec(QStringLiteral("create table tccom010 (cust_no varchar(6) primary key, name varchar(35), "
                                     "city varchar(30), created varchar(19), credit numeric)"));
    writeLatin1File(path(QStringLiteral("t.vbs")),
                    QStringLiteral("'TargetTables:tccom010\r\n"
                                   "Sub t()\r\n"
                                   " For i = 1 To 300\r\n"
                                   "  x = Objtccom010Tarvo.AddRecord(\"C\" & i & \"|n\" & i & \"|c|2004-01-01|5|\", Asc(\"|\"))\r\n"
                                   "  x = Objtccom010Tarvo.ExecDbCmd(1)\r\n"
                                   "  If ObjLF.GetValue(\"tccom010\", \"name\", \"cust_no = 'C\" & i & \"'\") = \"n\" & i Then "
                                   "seen = seen + 1\r\n"
                                   "  If IsEmpty(ObjLF.GetValue(\"tccom010\", \"name\", \"cust_no = 'C\" & (i + 1) & \"'\")) Then "
                                   "unseen = unseen + 1\r\n"
                                   " Next\r\n"
                                   " ObjLog.WriteLine \"seen \" & seen & \", not yet \" & unseen\r\n"
                                   "End Sub\r\n"));
    const auto r = runQorx({QStringLiteral("run-script"), path(QStringLiteral("t.vbs")), QStringLiteral("--target"),
                            repoString(), QStringLiteral("--lookup"), lookupFile()});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(readText(QStringLiteral("t.log")), QStringLiteral("seen 300, not yet 300\r\n"));
}

// Sets $QORX_LOOKUP_MEMORY for the life of the object, and puts back what it was.
class LookupMemorySetting
{
public:
    explicit LookupMemorySetting(const QByteArray& value)
        : m_had(qEnvironmentVariableIsSet("QORX_LOOKUP_MEMORY")), m_old(qgetenv("QORX_LOOKUP_MEMORY"))
    {
        qputenv("QORX_LOOKUP_MEMORY", value);
    }
    ~LookupMemorySetting() { m_had ? qputenv("QORX_LOOKUP_MEMORY", m_old) : qunsetenv("QORX_LOOKUP_MEMORY"); }

private:
    bool m_had;
    QByteArray m_old;
};

// A lookup table larger than the memory the run may give it: each key gives what the statement with
// the key spliced in gives, whether its row was among those read or not, on a table of a unique key
// (whose rows read are kept) as on one without (which is not read whole), before and after the run
// weighed reading them, and with no table read whole at all.
TEST_P(KeyLookupTest, ATableAboveTheMemoryBoundGivesEveryAnswer)
{
    db::Connection& c = connection();
    c.exec(QStringLiteral("create table big (code varchar(8) primary key, v varchar(20))"));
    c.exec(QStringLiteral("create table dup (code varchar(8), v varchar(20))"));
    // Letter case, trailing blanks and NULL among the first rows and among the last.
    const std::pair<const char*, const char*> edges[][3] = {
        {{"Ab", nullptr}, {"ab ", "blank"}, {"AB", "upper"}},
        {{"Zq", nullptr}, {"zq ", "late blank"}, {"ZQ", "late upper"}},
    };
    auto fill = [&](const QString& table, const std::pair<const char*, const char*> (&rows)[3]) {
        for (const auto& [k, v] : rows)
            c.exec(QStringLiteral("insert into %1 values (?, ?)").arg(table),
                   {QString::fromLatin1(k), v ? QVariant(QString::fromLatin1(v)) : QVariant(QMetaType::fromType<QString>())});
    };
    for (const QString& table : {QStringLiteral("big"), QStringLiteral("dup")}) {
        fill(table, edges[0]);
        c.exec(QStringLiteral("insert into %1 values ('D', 'first')").arg(table));
        c.exec(engine() == db::Engine::SQLite
                   ? QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < 599) "
                                    "insert into %1 select printf('K%04d', i), 'value ' || i from n")
                         .arg(table)
                   : QStringLiteral("insert into %1 select 'K' || lpad(i::text, 4, '0'), 'value ' || i "
                                    "from generate_series(0, 599) i")
                         .arg(table));
        if (table == QLatin1String("dup"))
            c.exec(QStringLiteral("insert into dup values ('D', 'second')"));
        fill(table, edges[1]);
    }
    const QStringList keys = {QStringLiteral("Ab"), QStringLiteral("ab"), QStringLiteral("ab "), QStringLiteral("AB"),
                              QStringLiteral("D"),  QStringLiteral("Zq"), QStringLiteral("zq"), QStringLiteral("zq "),
                              QStringLiteral("ZQ"), QStringLiteral("K0000"), QStringLiteral("K0599"),
                              QStringLiteral("K0600")};
    const QStringList shown = {QStringLiteral("True False  "), QStringLiteral("False True  0"),
                               QStringLiteral("False False blank blankblank"), QStringLiteral("False False upper upperupper"),
                               QStringLiteral("False False first firstfirst"), QStringLiteral("True False  "),
                               QStringLiteral("False True  0"), QStringLiteral("False False late blank late blanklate blank"),
                               QStringLiteral("False False late upper late upperlate upper"),
                               QStringLiteral("False False value 0 value 0value 0"),
                               QStringLiteral("False False value 599 value 599value 599"), QStringLiteral("False True  0")};
    QString asks, expected;
    for (const QString& table : {QStringLiteral("big"), QStringLiteral("dup")}) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            asks += QStringLiteral(" ObjLog.WriteLine Shown(ObjLF.GetValue(\"%1\", \"v\", \"code = '%2'\"))\r\n")
                        .arg(table, keys[i]);
            expected += shown[i] + QStringLiteral("\r\n");
        }
    }
    // Every row's key, each answer checked.
    QString all;
    for (const QString& table : {QStringLiteral("big"), QStringLiteral("dup")})
        all += QStringLiteral(" For i = 0 To 599\r\n"
                              "  k = \"K\" & Right(\"000\" & i, 4)\r\n"
                              "  If ObjLF.GetValue(\"%1\", \"v\", \"code = '\" & k & \"'\") <> \"value \" & i Then "
                              "ObjLog.WriteLine \"%1 \" & k\r\n"
                              " Next\r\n")
                   .arg(table);
    writeLatin1File(path(QStringLiteral("t.vbs")),
                    kShown + QStringLiteral("Sub t()\r\n") + asks + all +
                        otherKeys(QStringLiteral("big"), QStringLiteral("v"), QStringLiteral("code"), 300) +
                        otherKeys(QStringLiteral("dup"), QStringLiteral("v"), QStringLiteral("code"), 300) + asks + all +
                        asks + QStringLiteral("End Sub\r\n"));
    const QString lookup = lookupFile();
    for (const char* bound : {"16K", "0"}) {
        SCOPED_TRACE(bound);
        const LookupMemorySetting setting(bound);
        const auto r = runQorx({QStringLiteral("run-script"), path(QStringLiteral("t.vbs")), QStringLiteral("--lookup"),
                                lookup});
        ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(readText(QStringLiteral("t.log")), expected + expected + expected);
        QFile::remove(path(QStringLiteral("t.log")));
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(KeyLookupTest);

// A setting of the lookup memory that is not an amount is refused before the run touches anything,
// naming the setting and what it takes.
struct BadMemorySetting
{
    const char* name;
    const char* value;
};

class LookupMemorySettingTest : public ::testing::TestWithParam<BadMemorySetting>
{
protected:
    qorx::test::TempDir m_dir;
};

TEST_P(LookupMemorySettingTest, ABadValueIsRefusedAndNothingRuns)
{
    const BadMemorySetting& c = GetParam();
    writeLatin1File(m_dir.file(QStringLiteral("LookupApplication.txt")), m_dir.file(QStringLiteral("none.db")) + QStringLiteral("\r\n"));
    writeLatin1File(m_dir.file(QStringLiteral("t.vbs")),
                    QStringLiteral("Sub t()\r\n ObjLog.WriteLine ObjLF.GetCount(\"t\")\r\nEnd Sub\r\n"));
    const LookupMemorySetting setting(c.value);
    const auto r = runQorx({QStringLiteral("run-script"), m_dir.file(QStringLiteral("t.vbs")), QStringLiteral("--lookup"),
                            m_dir.file(QStringLiteral("LookupApplication.txt"))});
    EXPECT_EQ(r.rc, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("$QORX_LOOKUP_MEMORY gives how much memory")) &&
                r.err.contains(QStringLiteral("not '%1'").arg(QString::fromLatin1(c.value).trimmed())))
        << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_dir.file(QStringLiteral("t.log"))));
    EXPECT_FALSE(QFileInfo::exists(m_dir.file(QStringLiteral("t.bad"))));
}

const BadMemorySetting kBadMemorySettings[] = {
    {"Words", "lots"},          {"Negative", "-5"},           {"Fraction", "1.5"},
    {"UnknownUnit", "12T"},     {"UnitAlone", "M"},           {"TooManyDigits", "1234567890"},
};

INSTANTIATE_TEST_SUITE_P(Values, LookupMemorySettingTest, ::testing::ValuesIn(kBadMemorySettings),
                         [](const ::testing::TestParamInfo<BadMemorySetting>& i) { return std::string(i.param.name); });

} // namespace
