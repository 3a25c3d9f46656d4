// The two comparison workers on both engines: the result lines of every phase laid out as the
// documented tables give them, the verdicts that hang on earlier phases, the run log, and the
// failures a run must report without loading half a phase.

#include "DdcTestSupport.h"

#include "Clock.h"
#include "CompareDomains.h"
#include "CompareTables.h"
#include "ComponentRegistry.h"
#include "QorxError.h"
#include "RepositoryFixture.h"
#include "RepositorySchema.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "db/ConnectionProperty.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::ddc;
using namespace qorx::test::ddc;
using qorx::test::fixture::insertRow;

namespace {

const QVariant Null;
const QString A1 = QStringLiteral("A1");
const QString B2 = QStringLiteral("B2");

// Two small dictionaries with an object of every kind only in the source, only in the target,
// unchanged and changed.
void addGoldenDictionaries(db::Connection& c)
{
    // appl, cpac, cdom, ctnm, cnst, edes
    insertRow(c, "zqddi230", {A1, "tc", "kitm", "manu", "002", "Manufactured"});
    insertRow(c, "zqddi230", {A1, "tc", "kitm", "purc", "001", "Purchased"});
    insertRow(c, "zqddi230", {A1, "tc", "yesno", "no", "002", "No"});
    insertRow(c, "zqddi230", {B2, "tc", "kitm", "manu", "003", "Manufactured"});
    insertRow(c, "zqddi230", {B2, "tc", "kitm", "purc", "001", "Bought"});
    insertRow(c, "zqddi230", {B2, "tc", "yesno", "yes", "001", "Yes"});
    // Keys joined into one text would pair constant M of domain KL with constant LM of domain K.
    insertRow(c, "zqddi230", {A1, "tc", "KL", "M", "001", "x"});
    insertRow(c, "zqddi230", {B2, "tc", "K", "LM", "001", "x"});

    // appl, cpac, cdom, type, leng, lene, lega, ille, conv, adju, rang, divf, rndm, digb, diga
    const QVariantList amount{"D", 0, 0, Null, Null, "N", "N", Null, 0, Null, 15, 4};
    const QVariantList enumerated{"E", 0, 0, Null, Null, "N", "N", Null, 0, Null, 0, 0};
    insertRow(c, "zqddi220", QVariantList{A1, "tc", "amnt"} + amount);
    insertRow(c, "zqddi220", QVariantList{A1, "tc", "kitm"} + enumerated);
    insertRow(c, "zqddi220",
              QVariantList{A1, "tc", "old", "S", 8, 0, Null, Null, "U", "L", Null, 0, Null, 0, 0});
    insertRow(c, "zqddi220", QVariantList{A1, "tc", "yesno"} + enumerated);
    insertRow(c, "zqddi220",
              QVariantList{A1, "td", "qty", "D", 0, 0, Null, Null, "N", "N", Null, 0, Null, 9, 2});
    insertRow(c, "zqddi220",
              QVariantList{B2, "tc", "amnt", "D", 0, 5, Null, Null, "N", "N", Null, 0, Null, 15, 4});
    insertRow(c, "zqddi220", QVariantList{B2, "tc", "kitm"} + enumerated);
    insertRow(c, "zqddi220", QVariantList{B2, "tc", "yesno"} + enumerated);
    insertRow(c, "zqddi220", QVariantList{B2, "tc", "yesno2"} + enumerated);
    insertRow(c, "zqddi220",
              QVariantList{B2, "td", "qty", "D", 0, 0, Null, Null, "N", "N", Null, 0, Null, 9, 3});

    // appl, cpac, cmod, flno, fdnm, sern, chld
    for (const QString& appl : {A1, B2})
        insertRow(c, "zqddi160", {appl, "tc", "ibd", "001", "citm", 1, "item"});
    insertRow(c, "zqddi160", {A1, "tc", "ibd", "001", "citm", 2, "kitm"});
    insertRow(c, "zqddi160", {B2, "tc", "ibd", "001", "citm", 2, "kitm "});
    insertRow(c, "zqddi160", {A1, "tc", "ibd", "001", "cmb2", 9, "a"});
    insertRow(c, "zqddi160", {A1, "tc", "ibd", "001", "cmb2", 10, "b"});
    insertRow(c, "zqddi160", {B2, "tc", "ibd", "001", "cmb2", 10, "b"});
    insertRow(c, "zqddi160", {B2, "tc", "ibd", "001", "cmb2", 11, "c"});

    // appl, cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, iniv, rffd, refm, dsca
    for (const QString& appl : {A1, B2}) {
        insertRow(c, "zqddi150",
                  {appl, "tc", "com", "001", "cuno", 1, "N", "tcamnt", 0, "Y", Null, Null, Null, "Customer"});
        insertRow(c, "zqddi150", {appl, "tc", "ibd", "001", "citm", 6, "Y", Null, 0, "N"});
        insertRow(c, "zqddi150", {appl, "tc", "ibd", "001", "kitm", 3, "N", "tckitm", 0, "N", "tckitm.purc"});
        insertRow(c, "zqddi150", {appl, "td", "sls", "400", "orno", 1, "N", "tcamnt", 0, "Y"});
    }
    insertRow(c, "zqddi150", {A1, "tc", "ibd", "001", "fnum", 4, "N", "tcamnt", 0, "N"});
    insertRow(c, "zqddi150", {B2, "tc", "ibd", "001", "fnum", 9, "N", "tcamnt", 0, "N"});
    insertRow(c, "zqddi150", {A1, "td", "sls", "401", "oqua", 1, "N", "tdqty", 0, "N", "0"});
    insertRow(c, "zqddi150", {B2, "td", "sls", "402", "pono", 1, "N", Null, 0, "N"});

    // appl, cpac, cmod, flno, indn, acti, dupl, pt01 ...
    for (const QString& appl : {A1, B2})
        insertRow(c, "zqddi200", {appl, "tc", "com", "001", 1, "Y", "N", "cuno"});
    insertRow(c, "zqddi200", {A1, "tc", "ibd", "001", 1, "Y", "N", "item", "kitm", "cdat"});
    insertRow(c, "zqddi200", {B2, "tc", "ibd", "001", 1, "Y", "N", "item", "kitm", "cdt"});
    insertRow(c, "zqddi200", {A1, "td", "sls", "400", 9, "Y", "N", "orno"});
    insertRow(c, "zqddi200", {A1, "td", "sls", "400", 10, "Y", "Y", "orno"});
    insertRow(c, "zqddi200", {B2, "td", "sls", "400", 10, "Y", "Y", "orno"});

    // appl, cpac, cmod, flno
    for (const char* t : {"tccom001", "tcibd001", "tdsls400"})
        for (const QString& appl : {A1, B2})
            insertRow(c, "zqddi140",
                      {appl, QString::fromLatin1(t).left(2), QString::fromLatin1(t).mid(2, 3),
                       QString::fromLatin1(t).mid(5)});
    insertRow(c, "zqddi140", {A1, "td", "sls", "401"});
    insertRow(c, "zqddi140", {B2, "td", "sls", "402"});
}

// The 26 values of an index after its key: acti, dupl and pt01 to pt24, each as a source and a
// target value.
QStringList indexPairs(const QStringList& source, const QStringList& target)
{
    QStringList out;
    for (int i = 0; i < 26; ++i)
        out << source.value(i) << target.value(i);
    return out;
}

class Workers : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped())
            return;
        Clock::setFixed(fixedTime());
        m_folder = repo().folder() + QStringLiteral("/run");
        QDir().mkpath(m_folder);
        m_log = TextStream::memory();
    }
    void TearDown() override
    {
        Clock::reset();
        RepositoryTest::TearDown();
    }

    void configure(ComparisonWorkerComponent& w, const QString& source = A1, const QString& target = B2)
    {
        w.setConnection(shared());
        w.setLogFileStream(m_log.get());
        w.setSourceApplication(source);
        w.setTargetApplication(target);
        w.setIgnoreFldNum(m_ignoreFldNum);
        w.setIgnoreCombFld(m_ignoreCombFld);
        w.setIgnoreRefMode(m_ignoreRefMode);
        w.setRunNumber(m_run);
        w.setFilesPath(m_folder);
        w.setSeparator(m_separator);
        const BulkCopySettings b = bulkCopyFor(repoString());
        w.setDatabaseName(b.databaseName);
        w.setDatabaseServerName(b.serverName);
        w.setDatabaseUserName(b.userName);
        w.setDatabasePassword(b.password);
        w.setDatabaseType(m_databaseType);
    }

    std::shared_ptr<db::Connection> shared()
    {
        if (!m_connection)
            m_connection = db::Connection::open(repoString());
        return m_connection;
    }

    bool runDomains(const QString& source = A1, const QString& target = B2)
    {
        CompareDomains w;
        configure(w, source, target);
        const bool ok = w.DoComparison();
        m_errorNumber = w.getErrorNumber();
        m_errorDescription = w.getErrorDescription();
        return ok;
    }

    bool runTables(const QString& source = A1, const QString& target = B2)
    {
        CompareTables w;
        configure(w, source, target);
        const bool ok = w.DoComparison();
        m_errorNumber = w.getErrorNumber();
        m_errorDescription = w.getErrorDescription();
        return ok;
    }

    QStringList lines(const QString& table) const { return fileLines(m_folder + "/" + table + ".dat"); }
    QStringList log() const { return textLines(m_log->text()); }
    QString at(const QString& text) const { return QLatin1Char('\t') + text + kProgressTime; }

    QString m_folder;
    std::unique_ptr<TextStream> m_log;
    std::shared_ptr<db::Connection> m_connection;
    double m_run = 1;
    QString m_separator = QStringLiteral("|");
    QString m_databaseType = QStringLiteral("SQL SERVER");
    bool m_ignoreFldNum = false;
    bool m_ignoreCombFld = false;
    bool m_ignoreRefMode = false;
    int m_errorNumber = 0;
    QString m_errorDescription;
};

TEST_P(Workers, ResultLinesOfEveryPhaseFollowTheirLayout)
{
    addGoldenDictionaries(connection());
    ASSERT_TRUE(runDomains()) << log().join("\n").toStdString();
    ASSERT_TRUE(runTables()) << log().join("\n").toStdString();

    EXPECT_EQ(
        lines("zqddc230"),
        QStringList({bar({"1", "N", "tc", "K", "LM", "", "001", "", "x"}),
                     bar({"1", "R", "tc", "KL", "M", "001", "", "x", ""}),
                     bar({"1", "C", "tc", "kitm", "manu", "002", "003", "Manufactured", "Manufactured"}),
                     bar({"1", "U", "tc", "kitm", "purc", "001", "001", "Purchased", "Bought"}),
                     bar({"1", "R", "tc", "yesno", "no", "002", "", "No", ""}),
                     bar({"1", "N", "tc", "yesno", "yes", "", "001", "", "Yes"})}));
    EXPECT_EQ(lines("zqddc220"),
              QStringList({bar({"1", "U", "tc", "amnt", "D", "D", "0", "0", "", "",   "",   "",  "N",
                                "N", "N", "N",  "",     "",  "0", "0", "",  "", "15", "15", "4", "4"}),
                           bar({"1", "C", "tc", "kitm", "E", "E", "0", "0", "", "",  "",  "",  "N",
                                "N", "N", "N",  "",     "",  "0", "0", "",  "", "0", "0", "0", "0"}),
                           bar({"1", "R", "tc", "old", "S", "",  "8", "", "", "",  "", "",  "U",
                                "",  "L", "",   "",    "",  "0", "",  "", "", "0", "", "0", ""}),
                           bar({"1", "C", "tc", "yesno", "E", "E", "0", "0", "", "",  "",  "",  "N",
                                "N", "N", "N",  "",      "",  "0", "0", "",  "", "0", "0", "0", "0"}),
                           bar({"1", "N", "tc", "yesno2", "", "E", "",  "0", "", "", "",  "", "",
                                "N", "",  "N",  "",       "", "",  "0", "",  "", "", "0", "", "0"}),
                           bar({"1", "C", "td", "qty", "D", "D", "0", "0", "", "",  "",  "",  "N",
                                "N", "N", "N",  "",    "",  "0", "0", "",  "", "9", "9", "2", "3"})}));
    EXPECT_EQ(lines("zqddc160"),
              QStringList({bar({"1", "U", "tc", "ibd", "001", "citm", "1", "item", "item"}),
                           bar({"1", "C", "tc", "ibd", "001", "citm", "2", "kitm", "kitm "}),
                           bar({"1", "R", "tc", "ibd", "001", "cmb2", "9", "a", ""}),
                           bar({"1", "U", "tc", "ibd", "001", "cmb2", "10", "b", "b"}),
                           bar({"1", "N", "tc", "ibd", "001", "cmb2", "11", "", "c"})}));
    EXPECT_EQ(
        lines("zqddc150"),
        QStringList({bar({"1", "U",      "tc",     "com", "001", "cuno", "",  "", "", "", "1", "1", "N",
                          "N", "tcamnt", "tcamnt", "0",   "0",   "Y",    "Y", "", "", "", "",  "",  ""}),
                     bar({"1", "C", "tc", "ibd", "001", "citm", "",  "", "", "", "6", "6", "Y",
                          "Y", "",  "",   "0",   "0",   "N",    "N", "", "", "", "",  "",  ""}),
                     bar({"1", "C",      "tc",     "ibd", "001", "fnum", "",  "", "", "", "4", "9", "N",
                          "N", "tcamnt", "tcamnt", "0",   "0",   "N",    "N", "", "", "", "",  "",  ""}),
                     bar({"1", "C", "tc",          "ibd",         "001", "kitm",   "",       "",  "",
                          "",  "3", "3",           "N",           "N",   "tckitm", "tckitm", "0", "0",
                          "N", "N", "tckitm.purc", "tckitm.purc", "",    "",       "",       ""}),
                     bar({"1", "U",      "td",     "sls", "400", "orno", "",  "", "", "", "1", "1", "N",
                          "N", "tcamnt", "tcamnt", "0",   "0",   "Y",    "Y", "", "", "", "",  "",  ""}),
                     bar({"1", "R",     "td", "sls", "401", "oqua", "", "",  "", "", "1", "", "N",
                          "",  "tdqty", "",   "0",   "",    "N",    "", "0", "", "", "",  "", ""}),
                     bar({"1", "N", "td", "sls", "402", "pono", "",  "", "", "", "", "1", "",
                          "N", "",  "",   "",    "0",   "",     "N", "", "", "", "", "",  ""})}));
    EXPECT_EQ(
        lines("zqddc200"),
        QStringList({bar(QStringList{"1", "U", "tc", "com", "001", "1"} +
                         indexPairs({"Y", "N", "cuno"}, {"Y", "N", "cuno"})),
                     bar(QStringList{"1", "C", "tc", "ibd", "001", "1"} +
                         indexPairs({"Y", "N", "item", "kitm", "cdat"}, {"Y", "N", "item", "kitm", "cdt"})),
                     bar(QStringList{"1", "R", "td", "sls", "400", "9"} + indexPairs({"Y", "N", "orno"}, {})),
                     bar(QStringList{"1", "U", "td", "sls", "400", "10"} +
                         indexPairs({"Y", "Y", "orno"}, {"Y", "Y", "orno"}))}));
    EXPECT_EQ(lines("zqddc140"), QStringList({"1|U|tc|com|001", "1|C|tc|ibd|001", "1|C|td|sls|400",
                                              "1|R|td|sls|401", "1|N|td|sls|402"}));
    // Each file loaded whole into its table.
    EXPECT_EQ(resultRows(connection(), "zqddc140", 1),
              QStringList({"C|tc|ibd|001", "C|td|sls|400", "N|td|sls|402", "R|td|sls|401", "U|tc|com|001"}));
    EXPECT_EQ(resultRows(connection(), "zqddc200", 1).size(), 4);
    EXPECT_EQ(resultRows(connection(), "zqddc150", 1).size(), 7);
}

TEST_P(Workers, AnySeparatorAndTheOracleTerminatorReachTheLines)
{
    addGoldenDictionaries(connection());
    m_separator = QStringLiteral("~|~");
    m_databaseType = QStringLiteral("ORACLE");
    m_run = 2.1;
    ASSERT_TRUE(runDomains()) << log().join("\n").toStdString();
    ASSERT_TRUE(runTables()) << log().join("\n").toStdString();
    EXPECT_EQ(lines("zqddc230").value(4), QStringLiteral("2.1~|~R~|~tc~|~yesno~|~no~|~002~|~~|~No~|~|"));
    EXPECT_EQ(lines("zqddc140"), QStringList({"2.1~|~U~|~tc~|~com~|~001|", "2.1~|~C~|~tc~|~ibd~|~001|",
                                              "2.1~|~C~|~td~|~sls~|~400|", "2.1~|~R~|~td~|~sls~|~401|",
                                              "2.1~|~N~|~td~|~sls~|~402|"}));
    EXPECT_EQ(resultRows(connection(), "zqddc230", 2.1),
              QStringList({"C|tc|kitm|manu|002|003|Manufactured|Manufactured", "N|tc|K|LM||001||x",
                           "N|tc|yesno|yes||001||Yes", "R|tc|KL|M|001||x|", "R|tc|yesno|no|002||No|",
                           "U|tc|kitm|purc|001|001|Purchased|Bought"}));
}

TEST_P(Workers, ARunLogsEveryStepOfEveryPhase)
{
    test::fixture::addDictionary(connection(), A1);
    test::fixture::addDictionary(connection(), B2);
    ASSERT_TRUE(runDomains());
    ASSERT_TRUE(runTables());
    EXPECT_EQ(log(), QStringList({
                         at("'Modified Enums' checking started at "),
                         at("'Modified Enums' checking ended at "),
                         at("'Upload of Enums' started at "),
                         at("'Upload of Enums' ended at "),
                         at("'Modified Domains' checking started at "),
                         at("'Modified Domains' checking ended at "),
                         at("'Upload of Domains' started at "),
                         at("'Upload of Domains' ended at "),
                         at("Modified 'Child Fields' checking started at "),
                         at("Modified 'Child Fields' checking over at "),
                         at("Upload of 'Child Fields' started at "),
                         at("Upload of 'Child Fields' ended at "),
                         at("'Modified Fields' checking started at "),
                         at("'Modified Fields' checking over at "),
                         at("Upload of 'Fields' started at "),
                         at("Upload of 'Fields' ended at "),
                         at("'Modified Indices' checking started at "),
                         at("'Modified Indices' checking over at "),
                         at("Upload of 'Indices' started at "),
                         at("Upload of 'Indices' ended at "),
                         at("'Modified Tables' checking started at "),
                         at("'Modified Tables' checking endded at "),
                         at("Upload of 'Tables' started at "),
                         at("Upload of 'Tables' ended at "),
                     }));
    // Two equal dictionaries: nothing but U.
    for (const char* t : {"zqddc230", "zqddc220", "zqddc160", "zqddc150", "zqddc200", "zqddc140"})
        for (const QString& row : resultRows(connection(), t, 1))
            EXPECT_TRUE(row.startsWith("U|")) << t << ": " << row.toStdString();
}

// What the verdict of a field or a table hangs on, and what the Ignore flags take away: each case
// changes the fixture's dictionary in the target and runs under its own run number.
struct ChainCase
{
    const char* name;
    const char* change; // an update of the target dictionary
    QVariantList changeValues;
    bool ignoreFldNum;
    bool ignoreCombFld;
    QStringList changedFields; // as cpac|cmod|flno|fdnm
    QStringList changedTables; // as cpac|cmod|flno
};

const ChainCase kChainCases[] = {
    {"ConstantChangesItsDomainItsFieldsAndTheirTable",
     "update zqddi230 set cnst = ? where appl = ? and cdom = ? and ctnm = ?",
     {"009", "B2", "hdst", "closed"},
     false,
     false,
     {"td|sls|400|hdst"},
     {"td|sls|400"}},
    {"FieldNumberCounts",
     "update zqddi150 set fdno = ? where appl = ? and fdnm = ?",
     {7, "B2", "pono"},
     false,
     false,
     {"td|sls|401|pono"},
     {"td|sls|401"}},
    {"FieldNumberIgnored",
     "update zqddi150 set fdno = ? where appl = ? and fdnm = ?",
     {7, "B2", "pono"},
     true,
     false,
     {},
     {}},
    {"ChildFieldChangesItsCombinedField",
     "update zqddi160 set chld = ? where appl = ? and sern = ?",
     {"cdat", "B2", 2},
     false,
     false,
     {"tc|ibd|001|citm"},
     {"tc|ibd|001"}},
    {"ChildFieldsIgnored",
     "update zqddi160 set chld = ? where appl = ? and sern = ?",
     {"cdat", "B2", 2},
     false,
     true,
     {},
     {}},
    {"CombinedFieldCountsForItsTable",
     "update zqddi150 set mand = ? where appl = ? and fdnm = ?",
     {"Y", "B2", "citm"},
     false,
     false,
     {"tc|ibd|001|citm"},
     {"tc|ibd|001"}},
    {"CombinedFieldIgnoredByItsTable",
     "update zqddi150 set mand = ? where appl = ? and fdnm = ?",
     {"Y", "B2", "citm"},
     false,
     true,
     {"tc|ibd|001|citm"},
     {}},
};

QStringList changedKeys(db::Connection& c, const QString& table, double run, int keyColumns)
{
    QStringList out;
    for (const QString& row : resultRows(c, table, run)) {
        const QStringList values = row.split(QLatin1Char('|'));
        if (values.first() != QLatin1String("U"))
            out << QStringList(values.mid(1, keyColumns)).join(QLatin1Char('|'));
    }
    return out;
}

TEST_P(Workers, VerdictsFollowTheDependencyChainAndTheIgnoreFlags)
{
    test::fixture::addDictionary(connection(), A1);
    for (const ChainCase& k : kChainCases) {
        SCOPED_TRACE(k.name);
        for (const char* t :
             {"zqddi230", "zqddi220", "zqddi200", "zqddi160", "zqddi150", "zqddi140", "zqddi100"})
            connection().exec(QStringLiteral("delete from %1 where appl = ?").arg(QLatin1String(t)), {B2});
        test::fixture::addDictionary(connection(), B2);
        connection().exec(QString::fromLatin1(k.change), k.changeValues);
        m_run += 1;
        m_ignoreFldNum = k.ignoreFldNum;
        m_ignoreCombFld = k.ignoreCombFld;
        ASSERT_TRUE(runDomains()) << log().join("\n").toStdString();
        ASSERT_TRUE(runTables()) << log().join("\n").toStdString();
        EXPECT_EQ(changedKeys(connection(), "zqddc150", m_run, 4), k.changedFields);
        EXPECT_EQ(changedKeys(connection(), "zqddc140", m_run, 3), k.changedTables);
    }
}

// A value that holds the separator shifts its line: the load refuses the whole file, names the line
// in its error file, and the worker stops there.
struct RejectedCase
{
    const char* name;
    const char* change;
    bool domainsFail;
    const char* table;
    const char* rejected;  // the value that the error file shows
    QStringList lastLines; // the texts of the last progress lines
};

TEST_P(Workers, ARejectedLoadEndsTheWorkerWithNothingLoaded)
{
    const RejectedCase cases[] = {
        {"ChildFields",
         "update zqddi160 set chld = 'ki|tm' where appl = 'B2' and sern = 2",
         false,
         "zqddc160",
         "ki|tm",
         {"Modified 'Child Fields' checking started at ", "Modified 'Child Fields' checking over at ",
          "Upload of 'Child Fields' started at ", "", "Errors:Upload of 'Child Fields' ended at "}},
        {"Enums",
         "update zqddi230 set edes = 'Clo|sed' where appl = 'B2' and ctnm = 'closed'",
         true,
         "zqddc230",
         "Clo|sed",
         {"'Modified Enums' checking started at ", "'Modified Enums' checking ended at ",
          "'Upload of Enums' started at ", "", "Errors:'Upload of Enums' ended with errors "}},
    };
    test::fixture::addDictionary(connection(), A1);
    for (const RejectedCase& k : cases) {
        SCOPED_TRACE(k.name);
        for (const char* t :
             {"zqddi230", "zqddi220", "zqddi200", "zqddi160", "zqddi150", "zqddi140", "zqddi100"})
            connection().exec(QStringLiteral("delete from %1 where appl = ?").arg(QLatin1String(t)), {B2});
        test::fixture::addDictionary(connection(), B2);
        connection().exec(QString::fromLatin1(k.change));
        m_run += 1;
        m_log = TextStream::memory();
        if (k.domainsFail) {
            EXPECT_FALSE(runDomains());
        } else {
            ASSERT_TRUE(runDomains());
            m_log = TextStream::memory();
            EXPECT_FALSE(runTables());
        }
        QStringList expected;
        for (const QString& text : k.lastLines)
            expected << (text.isEmpty()
                             ? QStringLiteral("\tErrors: In Tables CloseANDUploadFiles . No/Description0/")
                             : at(text));
        EXPECT_EQ(log(), expected);
        EXPECT_EQ(m_errorNumber, 0);
        EXPECT_EQ(m_errorDescription, QString());
        EXPECT_EQ(resultRows(connection(), k.table, m_run), QStringList());
        const QString errors = readLatin1File(m_folder + "/Upload_" + k.table + "Err.TXT");
        EXPECT_TRUE(errors.contains(k.rejected)) << errors.toStdString();
    }
}

TEST_P(Workers, AFailedCountEndsItsPhaseAndKeepsTheCountsError)
{
    test::fixture::addDictionary(connection(), A1);
    test::fixture::addDictionary(connection(), B2);
    ASSERT_TRUE(runDomains());
    connection().exec("alter table zqddc220 rename to zqddc220_gone");
    m_log = TextStream::memory();
    EXPECT_FALSE(runTables());
    const QStringList l = log();
    ASSERT_EQ(l.size(), 8) << l.join("\n").toStdString();
    EXPECT_TRUE(l[5].startsWith(
        failureLine("\tErrors: In Tables checkModifiedDomain. No/Description", db::DatabaseError, {})))
        << l[5].toStdString();
    EXPECT_EQ(l[6], "\tErrors: In Tables UpdateModifiedFields. No/Description0/");
    EXPECT_EQ(l[7], at("Errors:'Modified Fields' checking ended with errors"));
    // The repository's error number in full, not squeezed into 16 bits.
    EXPECT_EQ(m_errorNumber, static_cast<int>(db::DatabaseError));
    EXPECT_TRUE(m_errorDescription.contains("zqddc220")) << m_errorDescription.toStdString();
    EXPECT_EQ(resultRows(connection(), "zqddc150", 1), QStringList());
}

TEST_P(Workers, ApplicationCodesWithApostrophesAreComparedAsGiven)
{
    test::fixture::addDictionary(connection(), "O'A");
    test::fixture::addDictionary(connection(), "O'B");
    ASSERT_TRUE(runDomains("O'A", "O'B"));
    ASSERT_TRUE(runTables("O'A", "O'B"));
    EXPECT_EQ(resultRows(connection(), "zqddc140", 1),
              QStringList({"U|tc|ibd|001", "U|td|sls|400", "U|td|sls|401"}));
}

TEST_P(Workers, WithoutARunLogTheFailureReachesTheCaller)
{
    CompareDomains w;
    configure(w);
    w.setLogFileStream(nullptr);
    try {
        w.DoComparison();
        FAIL() << "no error raised";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::ObjectNotSet);
    }
    EXPECT_EQ(readLatin1File(m_folder + "/zqddc230.dat"), QString());
    EXPECT_FALSE(QFile::exists(m_folder + "/zqddc220.dat"));
}

TEST_P(Workers, ActiveConnectionTakesOnlyAConnection)
{
    std::unique_ptr<QObject> w = ComponentRegistry::instance().create("Qorx20DDC.CompareTables");
    try {
        late::setProperty(w.get(), "ActiveConnection", QVariant(42));
        FAIL() << "a number was taken";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::TypeMismatch);
    }
    EXPECT_NO_THROW(late::setProperty(w.get(), "ActiveConnection", repoString()));
    EXPECT_NO_THROW(late::setProperty(w.get(), "ActiveConnection", QVariant::fromValue(shared())));
}

// Every failing step of a worker logs its own line and the worker's line for the step.
struct StepFailure
{
    const char* name;
    bool tables;        // the table worker; the domain worker ran well before it
    const char* failOn; // the statement that fails; none: the run folder is missing
    QStringList lines;  // the last lines of the log; one ending in "No/Description" is followed by the error
};

TEST_P(Workers, EachFailingStepLogsItsLines)
{
    const StepFailure cases[] = {
        {"EnumsSetup",
         false,
         "",
         {"\tErrors: In Domains CreateRecordSetsANDFiles .No/Description",
          at("Unable to created the 'Enums' related files")}},
        {"ChildFieldsSetup",
         true,
         "",
         {"\tErrors: In Tables CreateRecordSetsANDFiles . No/Description",
          at("Unable to created the 'Child Fields'related files")}},
        {"Enums",
         false,
         "from zqddi230",
         {"\tErrors: In UpdateModifiedEnumSet. No/Description",
          at("Errors:'Modified Enums' checking ended with errors")}},
        {"EnumCount",
         false,
         "from zqddc230",
         {"\tErrors: In checkModifiedEnumSet. No/Description", "\tErrors: In checkModifiedEnumSet",
          at("Errors:'Modified Domains' checking ended with errors")}},
        {"Domains",
         false,
         "from zqddi220",
         {"\tErrors: In Domains UpdateModifiedDomains.No/Description",
          at("Errors:'Modified Domains' checking ended with errors")}},
        {"ChildFields",
         true,
         "from zqddi160",
         {"\tErrors: In Tables checkModifiedChildFields. No/Description",
          at("Errors:Modified 'Child Fields'checking ended with errors")}},
        {"ChildFieldCount",
         true,
         "from zqddc160",
         {"\tErrors: In Tables checkModifiedChildFields. No/Description",
          "\tErrors: In Tables UpdateModifiedFields. No/Description0/",
          at("Errors:'Modified Fields' checking ended with errors")}},
        {"Fields",
         true,
         "from zqddi150",
         {"\tErrors: In Tables UpdateModifiedFields. No/Description",
          at("Errors:'Modified Fields' checking ended with errors")}},
        {"Indices",
         true,
         "from zqddi200",
         {"\tErrors: In Tables UpdateModifiedIndices. No/Description",
          at("Errors:'Modified Indices' checking ended with errors")}},
        {"Tables",
         true,
         "from zqddi140",
         {"\tErrors: In Tables UpdateModifiedTables. No/Description",
          at("Errors:'Modified Tables' checking ended with errors ")}},
        {"FieldCount",
         true,
         "from zqddc150",
         {"\tErrors: In Tables checkModifiedFields. No/Description",
          "\tErrors: In Tables UpdateModifiedTables. No/Description0/",
          at("Errors:'Modified Tables' checking ended with errors ")}},
        {"IndexCount",
         true,
         "from zqddc200",
         {"\tErrors: In Tables checkModifiedIndices. No/Description",
          "\tErrors: In Tables UpdateModifiedTables. No/Description0/",
          at("Errors:'Modified Tables' checking ended with errors ")}},
    };
    test::fixture::addDictionary(connection(), A1);
    test::fixture::addDictionary(connection(), B2);
    const QString folder = m_folder;
    for (const StepFailure& k : cases) {
        SCOPED_TRACE(k.name);
        m_run += 1;
        m_folder = folder;
        shared()->setStatementHook({});
        if (k.tables) {
            ASSERT_TRUE(runDomains());
        }
        m_log = TextStream::memory();
        const QString failOn = QString::fromLatin1(k.failOn);
        if (failOn.isEmpty())
            m_folder = folder + "/missing";
        else
            shared()->setStatementHook([failOn](const QString& sql) {
                if (sql.contains(failOn))
                    throw QorxError(db::DatabaseError, "test", "the statement is refused");
            });
        EXPECT_FALSE(k.tables ? runTables() : runDomains());
        const QStringList l = log();
        ASSERT_GE(l.size(), k.lines.size());
        const QStringList last = l.mid(l.size() - k.lines.size());
        for (int i = 0; i < k.lines.size(); ++i) {
            if (k.lines[i].endsWith("No/Description"))
                EXPECT_TRUE(last[i].startsWith(k.lines[i]) && last[i].size() > k.lines[i].size() + 2)
                    << last[i].toStdString();
            else
                EXPECT_EQ(last[i], k.lines[i]);
        }
        EXPECT_NE(m_errorNumber, 0);
    }
    shared()->setStatementHook({});
}

// The expansion of the fixture's dictionary to ten times its size under an application code:
// nine more copies of every row, the package made unique.
void multiplyDictionary(db::Connection& c, const QString& appl)
{
    for (const char* name : {"zqddi140", "zqddi150", "zqddi160", "zqddi200", "zqddi220", "zqddi230"}) {
        const QStringList columns = schema::findTable(QLatin1String(name))->columnNames();
        QStringList select = columns;
        select[columns.indexOf("cpac")] = "cpac || ?";
        for (int k = 1; k < 10; ++k)
            c.exec(QStringLiteral("insert into %1 (%2) select %3 from %1 where appl = ? and length(cpac) = 2")
                       .arg(QLatin1String(name), columns.join(", "), select.join(", ")),
                   {QString::number(k), appl});
    }
}

TEST_P(Workers, StatementsPerRunDoNotGrowWithTheDictionary)
{
    test::fixture::addDictionary(connection(), A1);
    test::fixture::addDictionary(connection(), B2);
    test::fixture::addDictionary(connection(), "C1");
    test::fixture::addDictionary(connection(), "D2");
    multiplyDictionary(connection(), "C1");
    multiplyDictionary(connection(), "D2");
    ASSERT_EQ(connection().scalar("select count(*) from zqddi150 where appl = 'D2'").toInt(), 130);
    const auto statementsOf = [this](const QString& source, const QString& target) {
        const quint64 before = shared()->statementCount();
        EXPECT_TRUE(runDomains(source, target));
        EXPECT_TRUE(runTables(source, target));
        return shared()->statementCount() - before;
    };
    const quint64 small = statementsOf(A1, B2);
    m_run = 2;
    const quint64 large = statementsOf("C1", "D2");
    EXPECT_EQ(large, small);
    // Per phase: two ordered reads and at most two set reads (the loads run in their own program).
    EXPECT_LE(small, 6u * 4u) << small;
    EXPECT_EQ(resultRows(connection(), "zqddc150", 2).size(), 130);
}

QORX_INSTANTIATE_REPOSITORY_TEST(Workers);

} // namespace
