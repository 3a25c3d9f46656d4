// The legacy comparison on both engines: table and field lines laid out as documented, the file
// definitions of flat files, the run it numbers, refreshes and stops, and its run under the driver.

#include "DdcTestSupport.h"

#include "Clock.h"
#include "CompareDDC.h"
#include "CompareLegyDD.h"
#include "RepositoryFixture.h"
#include "StatementFaults.h"
#include "TestRepository.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::ddc;
using namespace qorx::test::ddc;
using qorx::test::fixture::insertRow;

namespace {

const QVariant Null;
const QString L1 = QStringLiteral("L1");
const QString L2 = QStringLiteral("L2");
const QString kGeneralDate = QStringLiteral("3/7/2024 9:05:00 PM");

// Database tables: one on both sides with fields of every kind, one only in the source, one only
// in the target without fields, and one whose name differs from another only in letter case.
void addLegacyTables(db::Connection& c)
{
    // appl, cpac, cmod, flno, dsca, sour, logn, pswd
    insertRow(c, "zqlgy140", {L1, "zq", "tbl", "CUSTOMER", "CUSTOMER", "DSN1", "u", "p"});
    insertRow(c, "zqlgy140", {L1, "zq", "tbl", "ORDERS", "ORDERS", "DSN1", "u", "p"});
    insertRow(c, "zqlgy140", {L2, "zq", "tbl", "CUSTOMER", "CUSTOMER", "DSN2", "v", "q"});
    insertRow(c, "zqlgy140", {L2, "zq", "tbl", "ITEMS", "ITEMS", "DSN2", "v", "q"});
    insertRow(c, "zqlgy140", {L2, "zq", "tbl", "customer", "customer", "DSN2", "v", "q"});
    // appl, cpac, cmod, flno, seqn, flna, dsca, dtyp, nrdl, spos, epos
    insertRow(c, "zqlgy150", {L1, "zq", "tbl", "CUSTOMER", 1, "CUSTNO", "Customer", "S", 0, 3, 10});
    insertRow(c, "zqlgy150", {L1, "zq", "tbl", "CUSTOMER", 2, "NAME", "Name", "S", 0, 0, 40});
    insertRow(c, "zqlgy150", {L1, "zq", "tbl", "CUSTOMER", 3, "BALANCE", "Balance", "D", 2, 0, Null});
    insertRow(c, "zqlgy150", {L1, "zq", "tbl", "CUSTOMER", Null, "OPENED", Null, "T", 0, 0, Null});
    insertRow(c, "zqlgy150", {L1, "zq", "tbl", "CUSTOMER", 9, Null, Null, "S", 0, 0, Null});
    insertRow(c, "zqlgy150", {L2, "zq", "tbl", "CUSTOMER", 1, "CUSTNO", "Customer", "S", 0, 7, 10});
    insertRow(c, "zqlgy150", {L2, "zq", "tbl", "CUSTOMER", 2, "NAME", "name", "S", 0, 0, 40});
    insertRow(c, "zqlgy150", {L2, "zq", "tbl", "CUSTOMER", 5, "BALANCE", "Balance", "D", 2, 0, 99});
    insertRow(c, "zqlgy150", {L2, "zq", "tbl", "CUSTOMER", 4, "OPENED", Null, "T", 0, 0, Null});
    insertRow(c, "zqlgy150", {L2, "zq", "tbl", "CUSTOMER", 6, "ZIP", "Zip", "S", 0, 0, 5});
    insertRow(c, "zqlgy150", {L1, "zq", "tbl", "ORDERS", 1, "ORDERNO", Null, "L"});
    insertRow(c, "zqlgy150", {L2, "zq", "tbl", "customer", 1, "id", "Id", "I", 0, 0, Null});
}

// Flat files: one equal on both sides (with a skip count beyond 16 bits), one whose first two
// values differ only in where one ends and the next begins, one only in each application.
void addLegacyFiles(db::Connection& c, const QString& source, const QString& target)
{
    // appl, cpac, cmod, flno, dsca, ftyp, sepr, fixd, tqul, tcol, cnul, nskp, rsep
    for (const QString& appl : {source, target})
        insertRow(c, "zqlgy141", {appl, "zq", "fil", "a.txt", "Orders", "D", ",", 0, "\"", 1, 0, 40000});
    insertRow(c, "zqlgy141", {source, "zq", "fil", "b.txt", "Bx", "D", ",", 0, "\"", 1, 0, 1});
    insertRow(c, "zqlgy141", {target, "zq", "fil", "b.txt", "B", "xD", ",", 0, "\"", 1, 0, 1});
    insertRow(c, "zqlgy141", {source, "zq", "fil", "c.txt", "C", "D", ";", 0, Null, 0, 0, 0});
    insertRow(c, "zqlgy141", {target, "zq", "fil", "d.txt"});
    for (const QString& appl : {source, target})
        insertRow(c, "zqlgy150", {appl, "zq", "fil", "a.txt", 1, "ORDERNO", "Order", "L", 0, 1, Null});
}

class Legacy : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped())
            return;
        Clock::setFixed(fixedTime());
        m_root = repo().folder() + QStringLiteral("/legacy");
        QDir().mkpath(m_root);
    }
    void TearDown() override
    {
        Clock::reset();
        RepositoryTest::TearDown();
    }

    std::unique_ptr<CompareLegyDD> worker(double run = 0, const QString& source = L1,
                                          const QString& target = L2)
    {
        auto w = std::make_unique<CompareLegyDD>();
        w->setConnection(db::Connection::open(repoString()));
        w->setRunNumber(run);
        w->setSourceApplication(source);
        w->setTargetApplication(target);
        w->setFilesPath(m_root);
        w->setSeparator(QStringLiteral("|"));
        const BulkCopySettings b = bulkCopyFor(repoString());
        w->setDatabaseName(b.databaseName);
        w->setDatabaseServerName(b.serverName);
        w->setDatabaseUserName(b.userName);
        w->setDatabasePassword(b.password);
        return w;
    }

    QString header(double run)
    {
        db::Rows rows = connection().query(
            "select spln, tpln, sdat, stat, fdno, edat from zqddc100 where runn = ?", {run});
        QStringList out;
        while (rows.next()) {
            QStringList v;
            for (int i = 0; i < rows.columnCount(); ++i)
                v << (rows.isNull(i) ? QString() : rows.value(i).toString());
            out << v.join('|');
        }
        return out.join('\n');
    }

    QString at(const QString& text) const { return text + kTimeStamp; }

    QString m_root;
};

TEST_P(Legacy, TablesAndFieldsFollowTheirLayout)
{
    addLegacyTables(connection());
    auto w = worker();
    ASSERT_TRUE(w->CompareTables()) << w->getErrorDescription().toStdString();
    EXPECT_EQ(w->runNumber(), 1);
    const QString folder = m_root + "/1-L1-L2";
    EXPECT_EQ(fileLines(folder + "/ZQLDC140.dat"), QStringList({"1|C|zq|tbl|CUSTOMER", "1|N|zq|tbl|ITEMS",
                                                                "1|R|zq|tbl|ORDERS", "1|N|zq|tbl|customer"}));
    EXPECT_EQ(fileLines(folder + "/ZQLDC150.dat"),
              QStringList({bar({"1", "R", "zq", "tbl", "CUSTOMER", "", "9", "0", " ", " ", "S", " ", "0", "0",
                                "0", "0", "0", "0"}),
                           bar({"1", "C", "zq", "tbl", "CUSTOMER", "BALANCE", "3", "5", "Balance", "Balance",
                                "D", "D", "2", "2", "0", "0", "0", "0"}),
                           bar({"1", "U", "zq", "tbl", "CUSTOMER", "CUSTNO", "1", "1", "Customer", "Customer",
                                "S", "S", "0", "0", "0", "0", "10", "10"}),
                           bar({"1", "C", "zq", "tbl", "CUSTOMER", "NAME", "2", "2", "Name", "name", "S", "S",
                                "0", "0", "0", "0", "40", "40"}),
                           bar({"1", "U", "zq", "tbl", "CUSTOMER", "OPENED", "", "4", "", "", "T", "T", "0",
                                "0", "0", "0", "0", "0"}),
                           bar({"1", "N", "zq", "tbl", "CUSTOMER", "ZIP", "0", "6", " ", "Zip", " ", "S", "0",
                                "0", "0", "0", "0", "5"}),
                           bar({"1", "R", "zq", "tbl", "ORDERS", "ORDERNO", "1", "0", " ", " ", "L", " ", "0",
                                "0", "0", "0", "0", "0"}),
                           bar({"1", "N", "zq", "tbl", "customer", "id", "0", "1", " ", "Id", " ", "I", "0",
                                "0", "0", "0", "0", "0"})}));
    EXPECT_EQ(
        fileLines(folder + "/DDCLOG.txt"),
        QStringList({"New RUN Number Created !\t" + kTimeStamp, "DDC Process Started ", at("Date:"),
                     at("Compare Tables Started "),
                     at("Field Comparisoin for table :zqtblCUSTOMER  started ! "),
                     at("Field Comparisoin for table :zqtblCUSTOMER ended ! "),
                     "End of Comparison for table : zqtblCUSTOMER\t" + kTimeStamp,
                     "No Field info for table :zqtblITEMS\t" + kTimeStamp,
                     "End of Comparison for table : zqtblITEMS\t" + kTimeStamp,
                     at("Writing Field info for table :zqtblORDERS Started! "),
                     at("Writing Field info for table :zqtblORDERS ended ! "),
                     "End of Comparison for table : zqtblORDERS\t" + kTimeStamp,
                     at("Writing Field info for table :zqtblcustomer Started! "),
                     at("Writing Field info for table :zqtblcustomer ended ! "),
                     "End of Comparison for table : zqtblcustomer\t" + kTimeStamp,
                     "End of Comparison for All tables !\t" + kTimeStamp,
                     "Started Uploading Tables :- \tZQLDC150", "Started Uploading Tables :- \tZQLDC140"}));
    EXPECT_EQ(header(1), "L1|L2|" + kTimeStamp + "|S|0|" + kGeneralDate);
    EXPECT_EQ(resultRows(connection(), "zqldc140", 1).size(), 4);
    EXPECT_EQ(resultRows(connection(), "zqldc150", 1).size(), 8);
}

TEST_P(Legacy, IgnoredFieldNumbersLeaveTheLineButNotTheVerdict)
{
    addLegacyTables(connection());
    auto w = worker();
    w->setIgnoreFldNum(1);
    ASSERT_TRUE(w->CompareTables());
    EXPECT_TRUE(fileLines(m_root + "/1-L1-L2/ZQLDC150.dat")
                    .contains(bar({"1", "U", "zq", "tbl", "CUSTOMER", "BALANCE", "3", "5", "Balance",
                                   "Balance", "D", "D", "2", "2", "0", "0", "0", "0"})));
}

TEST_P(Legacy, FileDefinitionsAreComparedValueByValue)
{
    addLegacyFiles(connection(), L1, L2);
    auto w = worker();
    ASSERT_TRUE(w->CompareTables()) << w->getErrorDescription().toStdString();
    const QString folder = m_root + "/1-L1-L2";
    EXPECT_EQ(fileLines(folder + "/ZQLDC141.dat"),
              QStringList(
                  {bar({"1", "U",  "zq", "fil", "a.txt", "Orders", "Orders", "D",     "D",     ",", ",", "0",
                        "0", "\"", "\"", "1",   "1",     "0",      "0",      "40000", "40000", " ", " "}),
                   bar({"1", "C",  "zq", "fil", "b.txt", "Bx", "B", "D", "xD", ",", ",", "0",
                        "0", "\"", "\"", "1",   "1",     "0",  "0", "1", "1",  " ", " "}),
                   bar({"1", "R", "zq", "fil", "c.txt", "C", " ", "D", " ", ";", " ", "0",
                        "0", " ", " ",  "0",   "0",     "0", "0", "0", "0", " ", " "}),
                   bar({"1", "N", "zq", "fil", "d.txt", " ", " ", " ", " ", " ", " ", "0",
                        "0", " ", " ",  "0",   "0",     "0", "0", "0", "0", " ", " "})}));
    EXPECT_EQ(fileLines(folder + "/ZQLDC150.dat"),
              QStringList({bar({"1", "U", "zq", "fil", "a.txt", "ORDERNO", "1", "1", "Order", "Order", "L",
                                "L", "0", "0", "1", "1", "0", "0"})}));
    EXPECT_EQ(
        fileLines(folder + "/DDCFilLOG.txt"),
        QStringList({"New RUN Number Created !\t" + kTimeStamp, "DDC Process Started ", at("Date:"),
                     at("Compare Tables Started "), at("Field Comparisoin for table :zqfila.txt  started ! "),
                     at("Field Comparisoin for table :zqfila.txt ended ! "),
                     "End of Comparison for table : zqfila.txt\t" + kTimeStamp,
                     at("Field Comparisoin for table :zqfilb.txt  started ! "),
                     at("Field Comparisoin for table :zqfilb.txt ended ! "),
                     "End of Comparison for table : zqfilb.txt\t" + kTimeStamp,
                     "End of Comparison for table : zqfilc.txt\t" + kTimeStamp,
                     "End of Comparison for table : zqfild.txt\t" + kTimeStamp,
                     "End of Comparison for All tables !\t" + kTimeStamp,
                     "Started Uploading Tables :- \tZQLDC141", "Started Uploading Tables :- \tZQLDC150"}));
    EXPECT_FALSE(QFile::exists(folder + "/ZQLDC140.dat"));
    EXPECT_EQ(header(1), "L1|L2|" + kTimeStamp + "|S|0|" + kGeneralDate);
}

TEST_P(Legacy, NewNumbersFollowTheLargestRoundedAndARepeatedRunIsRefreshed)
{
    addLegacyFiles(connection(), L1, L2);
    for (const auto& [run, pair] : {std::pair{3.1, "X"}, std::pair{7.6, "Y"}})
        insertRow(connection(), "zqddc100", {run, pair, pair, kTimeStamp, "S", 0});
    auto first = worker();
    ASSERT_TRUE(first->CompareTables());
    EXPECT_EQ(first->runNumber(), 9);
    EXPECT_EQ(resultRows(connection(), "zqldc141", 9).size(), 4);

    auto again = worker(9);
    ASSERT_TRUE(again->CompareTables()) << again->getErrorDescription().toStdString();
    EXPECT_EQ(again->runNumber(), 9);
    EXPECT_EQ(fileLines(m_root + "/9-L1-L2/DDCFilLOG.txt").value(0),
              "Information updated for existing Run Number :- 9\t" + kTimeStamp);
    // The file definitions of the earlier run went with its other rows.
    EXPECT_EQ(resultRows(connection(), "zqldc141", 9).size(), 4);
    EXPECT_EQ(resultRows(connection(), "zqldc150", 9).size(), 1);
    EXPECT_EQ(header(9), "L1|L2|" + kGeneralDate + "|S|0|" + kGeneralDate);
}

TEST_P(Legacy, ARejectedLoadStopsTheRun)
{
    addLegacyTables(connection());
    connection().exec("update zqlgy150 set dsca = 'Na|me' where appl = 'L2' and flna = 'NAME'");
    auto w = worker();
    EXPECT_FALSE(w->CompareTables());
    const QStringList log = fileLines(m_root + "/1-L1-L2/DDCLOG.txt");
    EXPECT_EQ(log.mid(log.size() - 4), QStringList({"Started Uploading Tables :- \tZQLDC150",
                                                    "Errors: In Uploading files. No/Description\t0/",
                                                    "RUN status changed to ERROR!\t" + kTimeStamp,
                                                    "\tErrors: In Compare Tables . No/Description0/"}));
    EXPECT_EQ(header(1), "L1|L2|" + kTimeStamp + "|E|0|" + kTimeStamp);
    EXPECT_EQ(resultRows(connection(), "zqldc150", 1), QStringList());
    EXPECT_EQ(resultRows(connection(), "zqldc140", 1), QStringList());
}

TEST_P(Legacy, UnderTheDriverTheRunFolderHoldsTheLegacyFolder)
{
    addLegacyTables(connection());
    CompareDDC d;
    d.setConnection(db::Connection::open(repoString()));
    d.setSourceApplication(L1);
    d.setTargetApplication(L2);
    d.setFilesPath(m_root);
    d.setSeparator(QStringLiteral("|"));
    d.setIgnoreFldNum(1);
    const BulkCopySettings b = bulkCopyFor(repoString());
    d.setDatabaseName(b.databaseName);
    d.setDatabaseServerName(b.serverName);
    d.setDatabaseUserName(b.userName);
    d.setDatabasePassword(b.password);
    ASSERT_TRUE(d.CompareLgcyDD(QStringLiteral("No"))) << d.getErrorDescription().toStdString();
    const QString run = m_root + "/DDCRuns/1-L1-L2";
    EXPECT_EQ(fileLines(run + "/LogFileDDC.txt"),
              QStringList({"DDC Process Started ", at("Date:"), at("Compare Tables Started "),
                           at("Compare Tables ended Successfully ")}));
    QStringList files = QDir(run + "/1-L1-L2").entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, QStringList({"DDCLOG.txt", "Upload_ZQLDC140Err.TXT", "Upload_ZQLDC150Err.TXT",
                                  "ZQLDC140.dat", "ZQLDC150.dat"}));
    // The legacy comparison found the driver's header row (with its field-number setting) and
    // refreshed it; the driver ended it.
    EXPECT_EQ(fileLines(run + "/1-L1-L2/DDCLOG.txt").value(0),
              "Information updated for existing Run Number :- 1\t" + kTimeStamp);
    EXPECT_EQ(header(1), "L1|L2|" + kGeneralDate + "|S|1|" + kTimeStamp);
    EXPECT_EQ(resultRows(connection(), "zqldc140", 1).size(), 4);
}

TEST_P(Legacy, AnySeparatorAndTheOracleTerminatorReachTheLines)
{
    addLegacyTables(connection());
    auto w = worker();
    w->setSeparator(QStringLiteral("~|~"));
    w->setDatabaseType(QStringLiteral("ORACLE"));
    ASSERT_TRUE(w->CompareTables()) << w->getErrorDescription().toStdString();
    const QString folder = m_root + "/1-L1-L2";
    EXPECT_EQ(fileLines(folder + "/ZQLDC140.dat").value(2), "1~|~R~|~zq~|~tbl~|~ORDERS|");
    EXPECT_EQ(fileLines(folder + "/ZQLDC150.dat").value(6),
              "1~|~R~|~zq~|~tbl~|~ORDERS~|~ORDERNO~|~1~|~0~|~ ~|~ ~|~L~|~ ~|~0~|~0~|~0~|~0~|~0~|~0|");
    EXPECT_TRUE(
        resultRows(connection(), "zqldc150", 1).contains("R|zq|tbl|ORDERS|ORDERNO|1|0| | |L| |0|0|0|0|0|0"));
}

TEST_P(Legacy, AFailedRefreshKeepsTheRunsRows)
{
    addLegacyTables(connection());
    const QStringList tables{"zqldc140", "zqldc141", "zqldc150", "zqldc151"};
    const auto earlierRun = [this] {
        for (const char* t : {"zqddc100", "zqldc140", "zqldc141", "zqldc150", "zqldc151"})
            connection().exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        insertRow(connection(), "zqddc100", {1, L1, L2, kTimeStamp, "S", 0});
        insertRow(connection(), "zqldc140", {1, "U", "zq", "tbl", "CUSTOMER"});
        insertRow(connection(), "zqldc141", {1, "U", "zq", "fil", "a.txt"});
        insertRow(connection(), "zqldc150", {1, "U", "zq", "tbl", "CUSTOMER", "NAME"});
        insertRow(connection(), "zqldc151", {1, "U", "zq", "tbl", "CUSTOMER", "NAME"});
    };
    earlierRun();
    const QStringList before = test::tableRows(connection(), tables);
    QStringList statements;
    {
        auto w = worker(1);
        test::StatementFaults count;
        count.cover(*w->comparison().settings().connection);
        ASSERT_TRUE(w->CompareTables()) << w->getErrorDescription().toStdString();
        statements = count.statements();
    }
    qsizetype first = 0;
    while (first < statements.size() && !statements[first].startsWith("delete from zqldc151"))
        ++first;
    ASSERT_LT(first, statements.size());
    qsizetype commit = first;
    while (commit < statements.size() && !statements[commit].startsWith("COMMIT", Qt::CaseInsensitive))
        ++commit;
    ASSERT_LT(commit, statements.size());
    // From the transaction's BEGIN to its COMMIT.
    for (qsizetype k = first; k <= commit + 1; ++k) {
        SCOPED_TRACE(k);
        earlierRun();
        auto w = worker(1);
        test::StatementFaults fault{static_cast<quint64>(k)};
        fault.cover(*w->comparison().settings().connection);
        EXPECT_FALSE(w->CompareTables());
        EXPECT_EQ(test::tableRows(connection(), tables), before);
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(Legacy);

} // namespace
