#include "HostRun.h"
#include "LegacyTestSupport.h"
#include "SampleRoad.h"
#include "QtPrinters.h"
#include "TextStream.h"
#include "db/Database.h"
#include "db/Varbinary.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy::test;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

TEST_F(SampleRoad, TheSampleProfileFromRepositoryToDataFiles)
{
    const HostRun written = documents();
    ASSERT_EQ(written.rc, 0) << written.err.toStdString();
    const HostRun generated = scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2"));
    ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
    EXPECT_TRUE(
        generated.out.endsWith(QStringLiteral("Scripts generated: 2 (tcibd001.vbs, tdsls040.vbs)\n")));

    for (const char* script : {"tcibd001.vbs", "tdsls040.vbs"}) {
        const HostRun r = run(temp.file(QStringLiteral("scripts/") + QString::fromLatin1(script)));
        ASSERT_EQ(r.rc, 0) << script << r.out.toStdString() << r.err.toStdString();
    }
    // Every item once, its number right-aligned in 16 and upper-cased, the unit through the
    // conversion code, its price the last one the price list (read through the text driver)
    // gives it; the two empty columns of the L2 drivers at the end.
    const QStringList items = rows(QStringLiteral("tcibd001"));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].section(QLatin1Char(';'), 0, 0), QStringLiteral("      BOLT-M8-40"));
    EXPECT_EQ(items[0].section(QLatin1Char(';'), 2, 2), QStringLiteral("PCS"));
    const QStringList prices = {items[0].section(QLatin1Char(';'), 6, 6),
                                items[1].section(QLatin1Char(';'), 6, 6),
                                items[2].section(QLatin1Char(';'), 6, 6)};
    EXPECT_EQ(prices, (QStringList{"0.19", "0.05", "4.1"}));
    EXPECT_TRUE(items[0].endsWith(QStringLiteral(";0;0")));
    // Each order, and the lines of each order read in a loop of their own.
    const QStringList orders = rows(QStringLiteral("tdsls040"));
    const QStringList lines = rows(QStringLiteral("tdsls041"));
    ASSERT_EQ(orders.size(), 2);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(orders[1].startsWith(QStringLiteral("   500102;C00020;"))) << orders[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("   500102;1;     DRILL-HSS-8;10;")))
        << lines[2].toStdString();
}

// The split-information file as a user fills it in: the from and to values of each field, in
// the order the file lists the fields.
QString fillRanges(QString text, const QStringList& from, const QStringList& to)
{
    for (const QString& value : from)
        text.replace(text.indexOf(QStringLiteral("<from></from>")), 13,
                     QStringLiteral("<from>") + value + QStringLiteral("</from>"));
    for (const QString& value : to)
        text.replace(text.indexOf(QStringLiteral("<to></to>")), 9,
                     QStringLiteral("<to>") + value + QStringLiteral("</to>"));
    return text;
}

void writeLatin1(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toLatin1());
}

// The orders are split over runs by priority, then order number: the dictionary keeps the two
// fields the other way round, and the range must still read order 500102 alone.
TEST_F(SampleRoad, ASplitRangeOverTwoFieldsGivesEachFieldItsOwnValue)
{
    addSplitOrders(QStringLiteral("priority,order_no"));
    const HostRun written = documents({"--split"}, QStringLiteral("tcmcs002"));
    ASSERT_EQ(written.rc, 0) << written.err.toStdString();
    ASSERT_EQ(scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2")).rc, 0);
    const QString info = qorx::readLatin1File(QDir(xml).filePath(QStringLiteral("splitinfo.xml")));
    ASSERT_LT(info.indexOf(QStringLiteral("<name>priority</name>")),
              info.indexOf(QStringLiteral("<name>order_no</name>")));
    const QString filled = temp.file(QStringLiteral("ranges.xml"));
    writeLatin1(filled, fillRanges(info, {"1", "500101"}, {"2", "500102"}));

    const HostRun r = run(temp.file(QStringLiteral("scripts/tcmcs002.vbs")), {"--split", filled});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList orders = rows(QStringLiteral("tcmcs002"));
    ASSERT_EQ(orders.size(), 1);
    EXPECT_TRUE(orders[0].contains(QStringLiteral(";500102"))) << orders[0].toStdString();
}

// A login or password with markup characters reaches splitinfo.xml escaped, and the runner reads
// the file back.
TEST_F(SampleRoad, SplitInformationWithMarkupInTheCredentialsIsReadBack)
{
    addSplitOrders(QStringLiteral("order_no"));
    sql(QStringLiteral("update zqlgy140 set logn = ?, pswd = ? where flno = ?"),
        {"r&d<1>", "p&w<\"x\">", "orders"});
    const HostRun written = documents({"--split"}, QStringLiteral("tcmcs002"));
    ASSERT_EQ(written.rc, 0) << written.err.toStdString();
    const QString info = qorx::readLatin1File(QDir(xml).filePath(QStringLiteral("splitinfo.xml")));
    EXPECT_TRUE(info.contains(
        QStringLiteral("<logn>r&amp;d&lt;1&gt;</logn> <pswd>p&amp;w&lt;&quot;x&quot;&gt;</pswd>")))
        << info.toStdString();
    ASSERT_EQ(scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2")).rc, 0);
    const QString filled = temp.file(QStringLiteral("ranges.xml"));
    writeLatin1(filled, fillRanges(info, {"0"}, {"500101"}));

    const HostRun r = run(temp.file(QStringLiteral("scripts/tcmcs002.vbs")), {"--split", filled});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList orders = rows(QStringLiteral("tcmcs002"));
    ASSERT_EQ(orders.size(), 1);
    EXPECT_TRUE(orders[0].contains(QStringLiteral(";500101"))) << orders[0].toStdString();
}

// The road of a legacy object as a user walks it: read it, save it unchanged, write its document
// and its scripts and run them under every target driver. The source tables keep their whole names
// through the save (a cut name would make the document read another table); an item whose unit
// has no pair in the conversion code, or no unit at all, gets the field's empty value, not the
// unit of the item before it.
TEST_F(SampleRoad, AnObjectSavedUnchangedRunsUnderEveryDriverAndAUnitWithoutAPairStaysEmpty)
{
    auto legacy = qorx::db::Connection::open(source);
    legacy->exec(QStringLiteral("update items set unit = ? where item_no = ?"), {"BOX", "NUT-M8"});
    legacy->exec(QStringLiteral("update items set unit = null where item_no = ?"), {"DRILL-HSS-8"});
    legacy.reset();
    sql(QStringLiteral("insert into zqusr100 (usrn, name, defa) values (?, ?, ?)"),
        {qorx::db::varbinary::fromText(QStringLiteral("demo")), "Demo", qorx::db::varbinary::fromInt(2)});

    const QStringList object = {"--repo", repo, "--profile", "2", "--object", "tcibd001", "--user", "demo"};
    const HostRun read = runQorx(QStringList{"mo", "read"} + object);
    ASSERT_EQ(read.rc, 0) << read.err.toStdString();
    const QString file = temp.file(QStringLiteral("tcibd001.xml"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(read.out.toUtf8());
    }
    const HostRun saved = runQorx(QStringList{"mo", "save"} + object + QStringList{file});
    ASSERT_EQ(saved.rc, 0) << saved.err.toStdString();
    QStringList sources;
    const auto connection = qorx::db::Connection::open(repo);
    qorx::db::Rows stored = connection->query(
        QStringLiteral("select scmod, sflno from zqmap130 where tflno = ? order by sflno, icod"), {"001"});
    while (stored.next())
        sources << stored.value(0).toString() + QLatin1Char(' ') + stored.value(1).toString();
    EXPECT_EQ(sources, (QStringList{"fil item_prices.csv", "fil item_prices.csv", "tbl items", "tbl items"}));

    const HostRun written = documents({}, QStringLiteral("tcibd001"));
    ASSERT_EQ(written.rc, 0) << written.err.toStdString();
    for (int driver = 0; driver <= 8; ++driver) {
        SCOPED_TRACE(driver);
        const QString out = QStringLiteral("scripts-%1").arg(driver);
        const HostRun generated = scripts(out, QString::number(driver));
        ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
        const QString script = QDir(temp.file(out)).filePath(QStringLiteral("tcibd001.vbs"));
        const HostRun check =
            runQorx({"run-script", script, "--check", "--target", temp.file(QStringLiteral("unused.db"))});
        EXPECT_EQ(check.rc, 0) << check.err.toStdString();
        const QString data = temp.file(QStringLiteral("run-%1").arg(driver));
        QStringList units;
        const HostRun r = runUnder(driver, script, data);
        ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        if (driver == 0) {
            const auto stored = qorx::db::Connection::open(target);
            qorx::db::Rows rows = stored->query(
                QStringLiteral("select cuni from tcibd001 order by rowid"));
            while (rows.next())
                units << rows.value(0).toString();
        } else {
            for (const QString& line : dataLines(QDir(data).filePath(QStringLiteral("tcibd001.dat"))))
                units << line.section(QLatin1Char(';'), 2, 2);
        }
        EXPECT_EQ(units, (QStringList{"PCS", " ", " "}));
    }
}

// An enumerated field in an index of the target table: under the SQL Server and DB2 drivers its
// key is made of what their conversion gives, and every driver's script runs to its end, each L1
// driver giving the item of the active status the same key.
TEST_F(SampleRoad, AnEnumeratedIndexFieldRunsUnderEveryDriver)
{
    sql(QStringLiteral("insert into zqddi200 (appl, cpac, cmod, flno, indn, acti, dupl, pt01) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?)"),
        {"ERP6", "tc", "ibd", "001", 3, "Y", "Y", "stat"});
    const HostRun written = documents({}, QStringLiteral("tcibd001"));
    ASSERT_EQ(written.rc, 0) << written.err.toStdString();
    for (int driver = 0; driver <= 8; ++driver) {
        SCOPED_TRACE(driver);
        const QString out = QStringLiteral("scripts-%1").arg(driver);
        const HostRun generated = scripts(out, QString::number(driver));
        ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
        const QString data = temp.file(QStringLiteral("run-%1").arg(driver));
        const HostRun r =
            runUnder(driver, QDir(temp.file(out)).filePath(QStringLiteral("tcibd001.vbs")), data);
        ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        if (driver % 2 == 0)
            continue;
        const QStringList lines = dataLines(QDir(data).filePath(QStringLiteral("tcibd001.dat")));
        ASSERT_EQ(lines.size(), 3);
        // The last key is the status index's: the status key, then the item's.
        EXPECT_TRUE(lines[0].section(QLatin1Char(';'), -2, -2).startsWith(QStringLiteral("2147483658")))
            << lines[0].toStdString();
    }
}

// A legacy profile's object saved with a field element in capitals (as a target-ERP object is
// written): the legacy build keeps names in their case and the generators find a rule only under
// its field's spelling, so the rule used to be saved under the capitals and the field written with
// its empty value. It is saved under the field's own spelling and its rule reaches the data.
TEST_F(SampleRoad, AFieldElementInCapitalsReachesTheDataOfItsField)
{
    sql(QStringLiteral("insert into zqusr100 (usrn, name, defa) values (?, ?, ?)"),
        {qorx::db::varbinary::fromText(QStringLiteral("demo")), "Demo", qorx::db::varbinary::fromInt(2)});
    const QStringList object = {"--repo", repo, "--profile", "2", "--object", "tcibd001", "--user", "demo"};
    const HostRun read = runQorx(QStringList{"mo", "read"} + object);
    ASSERT_EQ(read.rc, 0) << read.err.toStdString();
    const QString rule = QStringLiteral("<wght TYPE=\"0\" TEXT=\"\">items.weight</wght>");
    ASSERT_TRUE(read.out.contains(rule)) << read.out.toStdString();
    const QString file = temp.file(QStringLiteral("tcibd001.xml"));
    writeLatin1(file, QString(read.out).replace(
                          rule, QStringLiteral("<WGHT TYPE=\"0\" TEXT=\"\">items.weight * 1000</WGHT>")));
    const HostRun saved = runQorx(QStringList{"mo", "save"} + object + QStringList{file});
    ASSERT_EQ(saved.rc, 0) << saved.err.toStdString();
    EXPECT_EQ(saved.err, QString());

    const HostRun written = documents({}, QStringLiteral("tcibd001"));
    ASSERT_EQ(written.rc, 0) << written.err.toStdString();
    ASSERT_EQ(scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2")).rc, 0);
    const HostRun r = run(temp.file(QStringLiteral("scripts/tcibd001.vbs")));
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    QStringList weights;
    for (const QString& line : rows(QStringLiteral("tcibd001")))
        weights << line.section(QLatin1Char(';'), 3, 3);
    EXPECT_EQ(weights, (QStringList{"21", "5", "30"}));
}

// The recoding utility on a legacy profile writes the lookup in the legacy spelling: the
// description (an expression) and the price (a statement, whose own lines compute the value
// looked up) come through the conversion code into the data files.
TEST_F(SampleRoad, RecodedRulesOfALegacyProfileRun)
{
    sql(QStringLiteral("insert into zqlgy115 (code, dsca, ival, oval) values (?, ?, ?, ?), (?, ?, ?, ?)"),
        {"SHORT", "Short texts", "Hex nut M8, zinc", "NUT", "SHORT", "Short texts", "4.1", "DEAR"});
    const HostRun recoded =
        runQorx({"recode", "--repo", repo, "--profile", "2", "--code", "SHORT", "--domains", "tcnama;tcamnt",
                 "--range", "tc", "ibd", "001", "tc", "ibd", "001", "--user", "demo", "--apply"});
    ASSERT_EQ(recoded.rc, 0) << recoded.err.toStdString();
    EXPECT_TRUE(recoded.out.contains(QStringLiteral("get.code(\"SHORT\" ,items.description )")))
        << recoded.out.toStdString();
    EXPECT_FALSE(recoded.out.contains(QStringLiteral("GetCode"))) << recoded.out.toStdString();
    const HostRun written = documents({}, QStringLiteral("tcibd001"));
    ASSERT_EQ(written.rc, 0) << written.err.toStdString();
    const HostRun generated = scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2"));
    ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
    const HostRun r = run(temp.file(QStringLiteral("scripts/tcibd001.vbs")));
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    QStringList descriptions, prices;
    for (const QString& line : rows(QStringLiteral("tcibd001"))) {
        descriptions << line.section(QLatin1Char(';'), 1, 1);
        prices << line.section(QLatin1Char(';'), 6, 6);
    }
    EXPECT_EQ(descriptions, (QStringList{" ", "NUT", " "}));
    EXPECT_EQ(prices, (QStringList{"", "", "DEAR"}));
}

// Every script the samples give, under every target driver, is accepted by the script runner.
TEST_F(SampleRoad, EveryScriptOfTheSamplesPassesTheRunnersCheck)
{
    addSplitOrders(QStringLiteral("priority,order_no"));
    const HostRun written = documents({"--split"}, QStringLiteral("tcibd001,tdsls040,tdsls041,tcmcs002"));
    ASSERT_EQ(written.rc, 0) << written.err.toStdString();
    for (int driver = 0; driver <= 8; ++driver) {
        const QString out = QStringLiteral("scripts-%1").arg(driver);
        const HostRun generated = scripts(out, QString::number(driver));
        ASSERT_EQ(generated.rc, 0) << driver << generated.err.toStdString();
        const QStringList names = QDir(temp.file(out)).entryList({QStringLiteral("*.vbs")});
        EXPECT_EQ(names.size(), 3);
        for (const QString& name : names) {
            const HostRun r = runQorx({"run-script", QDir(temp.file(out)).filePath(name), "--check",
                                       "--target", temp.file(QStringLiteral("unused.db"))});
            EXPECT_EQ(r.rc, 0) << "driver " << driver << " " << name.toStdString() << r.err.toStdString();
        }
    }
}

// A dump or a migrate inside an If on one line: the words after the keyword's argument continue
// the script after the generated code, on a line of their own.
TEST_F(SampleRoad, ADumpFollowedByMoreWordsOnItsLineRuns)
{
    sql(QStringLiteral("update zqmap120 set prtx = ? where tflno = ?"),
        {QStringLiteral("if 1 = 1 then migrate items end if"), "001"});
    sql(QStringLiteral("update zqmap130 set qury = ? where tflno = ? and sflno = ? and icod = ?"),
        {QStringLiteral("varstr_item = items.item_no\r\nmigrate item_prices.csv\r\n"
                        "if items.item_no <> \"NUT-M8\" then dump 1 end if"),
         "001", "items", "D"});
    ASSERT_EQ(documents().rc, 0);
    ASSERT_EQ(scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2")).rc, 0);
    const QString script = temp.file(QStringLiteral("scripts/tcibd001.vbs"));
    EXPECT_FALSE(qorx::readLatin1File(script).contains(QStringLiteral("End ifend if")));
    const HostRun r = run(script);
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList items = rows(QStringLiteral("tcibd001"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0].startsWith(QStringLiteral("      BOLT-M8-40;")));
    EXPECT_TRUE(items[1].startsWith(QStringLiteral("     DRILL-HSS-8;")));
}

// A number with a signed exponent is one number for both generators, in an expression rule and
// in a statement rule: the script runs and gives the values.
TEST_F(SampleRoad, ANumberWithASignedExponentStaysOneNumber)
{
    struct Rule
    {
        const char* field;
        const char* rule;
        int type;
        int column;
        const char* value;
    };
    const Rule rules[] = {
        {"wght", "0.5E-2 * 1E+3", 0, 3, "5"},
        {"cprc", "var.tcibd001_cprc = 1E-7 * 2 * 1.5E+15 + 1e+2", 1, 6, "300000100"},
    };
    for (const Rule& r : rules)
        sql(QStringLiteral("update zqmap140 set mrul = ?, type = ? where tflno = ? and fdnm = ?"),
            {QString::fromLatin1(r.rule), r.type, "001", QString::fromLatin1(r.field)});
    ASSERT_EQ(documents({}, QStringLiteral("tcibd001")).rc, 0);
    ASSERT_EQ(scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2")).rc, 0);
    const HostRun run = this->run(temp.file(QStringLiteral("scripts/tcibd001.vbs")));
    ASSERT_EQ(run.rc, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList items = rows(QStringLiteral("tcibd001"));
    ASSERT_EQ(items.size(), 3);
    for (const Rule& r : rules)
        EXPECT_EQ(items[0].section(QLatin1Char(';'), r.column, r.column), QString::fromLatin1(r.value))
            << r.rule;
}

// A one-line If whose statement is a dump is written as a block that the runner takes: each
// row gives the items the If lets through.
TEST_F(SampleRoad, AOneLineIfAroundADumpRuns)
{
    const struct
    {
        const char* line;
        QStringList items;
    } cases[] = {
        {"if items.item_no <> \"NUT-M8\" then dump 1", {"BOLT-M8-40", "DRILL-HSS-8"}},
        {"If items.item_no = \"NUT-M8\" Then nPrice = 0 Else dump 1", {"BOLT-M8-40", "DRILL-HSS-8"}},
        {"If items.item_no <> \"NUT-M8\" Then If items.item_no <> \"BOLT-M8-40\" Then dump 1",
         {"DRILL-HSS-8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        sql(QStringLiteral("update zqmap130 set qury = ? where tflno = ? and sflno = ? and icod = ?"),
            {QStringLiteral("varstr_item = items.item_no\r\nmigrate item_prices.csv\r\n") +
                 QString::fromLatin1(c.line),
             "001", "items", "D"});
        ASSERT_EQ(documents({}, QStringLiteral("tcibd001")).rc, 0);
        const HostRun generated = scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2"));
        ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
        QFile::remove(temp.file(QStringLiteral("run/tcibd001.dat")));
        const HostRun r = run(temp.file(QStringLiteral("scripts/tcibd001.vbs")));
        ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        QStringList items;
        for (const QString& line : rows(QStringLiteral("tcibd001")))
            items << line.section(QLatin1Char(';'), 0, 0).trimmed();
        EXPECT_EQ(items, c.items);
    }
}

// A script the runner would refuse is not written: the generator fails naming the object, the
// runner's complaint and the rule it came from, and the script of the run before stays.
TEST_F(SampleRoad, AScriptTheRunnerWouldRefuseIsNotWrittenAndNamesItsRule)
{
    ASSERT_EQ(documents({}, QStringLiteral("tcibd001")).rc, 0);
    ASSERT_EQ(scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2")).rc, 0);
    const QString script = temp.file(QStringLiteral("scripts/tcibd001.vbs"));
    const QString before = qorx::readLatin1File(script);
    const struct
    {
        const char* table;
        const char* where;
        const char* text;
        const char* named;
    } cases[] = {
        {"zqmap140", "fdnm = 'cuni'", "GetCode(\"UNIT\" ,items.unit,3 )",
         "in the rule of field tcibd001.cuni"},
        {"zqmap140", "fdnm = 'cprc'", "var.tcibd001_cprc = NoSuchPrice(nPrice)", "in the rule of field CPRC"},
        {"zqmap130", "sflno = 'item_prices.csv' and icod = 'D'", "nPrice = NoSuchPrice(item_prices.price)",
         "in the pre-condition or a main query"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto connection = qorx::db::Connection::open(repo);
        const QString column = QString::fromLatin1(c.table) == QLatin1String("zqmap140")
                                   ? QStringLiteral("mrul")
                                   : QStringLiteral("qury");
        const QVariant kept =
            connection->scalar(QStringLiteral("select %1 from %2 where tflno = '001' and %3")
                                   .arg(column, QString::fromLatin1(c.table), QString::fromLatin1(c.where)));
        connection->exec(QStringLiteral("update %1 set %2 = ? where tflno = '001' and %3")
                             .arg(QString::fromLatin1(c.table), column, QString::fromLatin1(c.where)),
                         {QString::fromLatin1(c.text)});
        ASSERT_EQ(documents({}, QStringLiteral("tcibd001")).rc, 0);
        const HostRun generated = scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2"));
        EXPECT_EQ(generated.rc, 1);
        EXPECT_TRUE(
            generated.err.contains(QStringLiteral("The script of TCIBD001 would not run: tcibd001.vbs:")))
            << generated.err.toStdString();
        EXPECT_TRUE(generated.err.contains(QLatin1String(c.named))) << generated.err.toStdString();
        EXPECT_TRUE(generated.out.contains(QStringLiteral("Scripts generated: 0")))
            << generated.out.toStdString();
        EXPECT_EQ(qorx::readLatin1File(script), before);
        connection->exec(QStringLiteral("update %1 set %2 = ? where tflno = '001' and %3")
                             .arg(QString::fromLatin1(c.table), column, QString::fromLatin1(c.where)),
                         {kept});
    }
}

// A decimal number in the select of the flat file: the text driver gets the number as written,
// so the prices from 4.05 on are left out.
TEST_F(SampleRoad, ADecimalNumberInAFlatFileSelectKeepsItsPoint)
{
    sql(QStringLiteral("update zqmap130 set qury = ? where tflno = ? and sflno = ? and icod = ?"),
        {QStringLiteral("select item_prices.* from item_prices.csv where item_prices.item_no = varstr_item "
                        "and item_prices.price < 4.05"),
         "001", "item_prices.csv", "S"});
    ASSERT_EQ(documents().rc, 0);
    ASSERT_EQ(scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2")).rc, 0);
    const HostRun r = run(temp.file(QStringLiteral("scripts/tcibd001.vbs")));
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList items = rows(QStringLiteral("tcibd001"));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2].section(QLatin1Char(';'), 6, 6), QStringLiteral("3.95")) << items[2].toStdString();
}

// A "|" inside a rule's string literal reaches the data as written.
TEST_F(SampleRoad, ABarInsideARuleLiteralReachesTheDataAsWritten)
{
    sql(QStringLiteral("update zqmap140 set mrul = ? where tflno = ? and fdnm = ?"),
        {QStringLiteral("\"a|b\" & items.unit"), "001", "dsca"});
    ASSERT_EQ(documents().rc, 0);
    ASSERT_EQ(scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2")).rc, 0);
    const HostRun r = run(temp.file(QStringLiteral("scripts/tcibd001.vbs")));
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList items = rows(QStringLiteral("tcibd001"));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].section(QLatin1Char(';'), 1, 1), QStringLiteral("a|bPCS")) << items[0].toStdString();
}

// A tab inside a rule's string literal is data, in an expression rule and in a statement rule: the
// tab the rule replaces is found.
TEST_F(SampleRoad, ATabInsideARuleLiteralReachesTheScriptAsWritten)
{
    const struct
    {
        const char* rule;
        int type;
    } cases[] = {
        {"Replace(items.unit & Chr(9), \"\t\", \"_\")", 0},
        {"var.tcibd001_dsca = Replace(items.unit & Chr(9), \"\t\", \"_\")", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        sql(QStringLiteral("update zqmap140 set mrul = ?, type = ? where tflno = ? and fdnm = ?"),
            {QString::fromLatin1(c.rule), c.type, "001", "dsca"});
        ASSERT_EQ(documents({}, QStringLiteral("tcibd001")).rc, 0);
        const HostRun generated = scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2"));
        ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
        QFile::remove(temp.file(QStringLiteral("run/tcibd001.dat")));
        const HostRun r = run(temp.file(QStringLiteral("scripts/tcibd001.vbs")));
        ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        QStringList descriptions;
        for (const QString& line : rows(QStringLiteral("tcibd001")))
            descriptions << line.section(QLatin1Char(';'), 1, 1);
        EXPECT_EQ(descriptions, (QStringList{"PCS_", "PCS_", "PCS_"}));
    }
}

// A lookup that is part of a rule gives the field the whole rule: the expression around it, the
// lines after it and the other lookups of the rule all reach the data.
TEST_F(SampleRoad, ALookupInsideARuleKeepsTheRestOfTheRule)
{
    const struct
    {
        const char* rule;
        int type;
        QStringList descriptions;
    } cases[] = {
        {"items.item_no & \"#\" & get.code(\"UNIT\", items.unit)",
         0,
         {"BOLT-M8-40#pcs", "NUT-M8#pcs", "DRILL-HSS-8#pcs"}},
        {"var.tcibd001_dsca = items.item_no & \"#\" & get.code(\"UNIT\", items.unit)",
         1,
         {"BOLT-M8-40#pcs", "NUT-M8#pcs", "DRILL-HSS-8#pcs"}},
        {"var.tcibd001_dsca = get.code(\"UNIT\", items.unit)\r\n"
         "var.tcibd001_dsca = items.item_no & \"#\" & var.tcibd001_dsca",
         1,
         {"BOLT-M8-40#pcs", "NUT-M8#pcs", "DRILL-HSS-8#pcs"}},
        {"get.code(\"UNIT\", items.unit) & \"/\" & get.code(\"UNIT\", \"KG\")",
         0,
         {"pcs/kg", "pcs/kg", "pcs/kg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        sql(QStringLiteral("update zqmap140 set mrul = ?, type = ? where tflno = ? and fdnm = ?"),
            {QString::fromLatin1(c.rule), c.type, "001", "dsca"});
        ASSERT_EQ(documents({}, QStringLiteral("tcibd001")).rc, 0);
        const HostRun generated = scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2"));
        ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
        QFile::remove(temp.file(QStringLiteral("run/tcibd001.dat")));
        const HostRun r = run(temp.file(QStringLiteral("scripts/tcibd001.vbs")));
        ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        QStringList descriptions;
        for (const QString& line : rows(QStringLiteral("tcibd001")))
            descriptions << line.section(QLatin1Char(';'), 1, 1);
        EXPECT_EQ(descriptions.join(QLatin1Char(',')).toStdString(),
                  c.descriptions.join(QLatin1Char(',')).toStdString());
    }
}

// A string literal in a main query is data: written between apostrophes, as SQL writes it, or
// between double quotes, as the rules write literals, it reaches the source whole, and only the
// items it lets through are converted. An apostrophe without a partner on its line still starts
// a comment.
TEST_F(SampleRoad, AStringLiteralInAMainQueryReachesTheSourceWhole)
{
    const struct
    {
        const char* query;
        QStringList items;
    } cases[] = {
        {"select * from items where items.item_no <> 'NUT-M8'", {"BOLT-M8-40", "DRILL-HSS-8"}},
        {"select * from items where items.item_no <> \"NUT-M8\"", {"BOLT-M8-40", "DRILL-HSS-8"}},
        {"select * from items where items.description = 'Hex nut M8, zinc'", {"NUT-M8"}},
        {"select * from items where items.item_no <> 'O''Brien' and items.unit = 'PCS'\r\n"
         "and items.item_no <> 'BOLT-M8-40'",
         {"NUT-M8", "DRILL-HSS-8"}},
        {"select * from items where items.item_no <> 'NUT-M8' ' all but the nut",
         {"BOLT-M8-40", "DRILL-HSS-8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        sql(QStringLiteral("update zqmap130 set qury = ? where tflno = ? and sflno = ? and icod = ?"),
            {QString::fromLatin1(c.query), "001", "items", "S"});
        ASSERT_EQ(documents({}, QStringLiteral("tcibd001")).rc, 0);
        const HostRun generated = scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2"));
        ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
        QFile::remove(temp.file(QStringLiteral("run/tcibd001.dat")));
        const HostRun r = run(temp.file(QStringLiteral("scripts/tcibd001.vbs")));
        ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        QStringList items;
        for (const QString& line : rows(QStringLiteral("tcibd001")))
            items << line.section(QLatin1Char(';'), 0, 0).trimmed();
        EXPECT_EQ(items.join(QLatin1Char(',')).toStdString(), c.items.join(QLatin1Char(',')).toStdString());
    }
}

// A select written inside rule text (the pre-condition, the row body of a main query, a statement
// rule, a function) reads its string literals as a main query does: between apostrophes on one
// line, as SQL writes them, with the block keyword on the same line or a later one, or between
// double quotes, as the rules write literals; an apostrophe without a partner on its line still
// starts a comment. Each literal reaches the source whole, so only the rows it lets through give
// records (column 0) or prices (column 6, the price before July 2003 of the record's item).
TEST_F(SampleRoad, AStringLiteralInASelectOfRuleTextReachesTheSourceWhole)
{
    const QString nutless = QStringLiteral("select * from items where items.item_no <> ");
    const QString dumped = QStringLiteral("\r\nselectdo\r\ndump 1\r\nendselect");
    const QString earlier = QStringLiteral("select * from item_prices.csv where item_prices.item_no = "
                                           "varstr_item and item_prices.valid_from < ");
    const QString dumpItem = QStringLiteral("varstr_item = items.item_no\r\ndump 1");
    const QStringList items = {"BOLT-M8-40", "DRILL-HSS-8"};
    const QStringList prices = {"0.18", "0.05", "3.95"};
    const struct
    {
        const char* name;
        QString precondition; // empty: the sample's (migrate items)
        QString body;         // of the items' main query
        QString rule;         // of the price field, a statement rule
        QString function;
        int column;
        QStringList values;
    } cases[] = {
        {"KeywordOnALaterLine", nutless + "'NUT-M8'" + dumped, dumpItem, {}, {}, 0, items},
        {"KeywordOnTheLine", nutless + "'NUT-M8' selectdo dump 1\r\nendselect", dumpItem, {}, {}, 0, items},
        {"DoubleQuoted", nutless + "\"NUT-M8\"" + dumped, dumpItem, {}, {}, 0, items},
        {"ApostrophesInsideLiterals",
         nutless + "\"O'Brien\" and items.description <> 'O''Brien''s nut' and items.item_no <> 'NUT-M8'" +
             dumped,
         dumpItem,
         {},
         {},
         0,
         items},
        {"UnpairedApostropheIsAComment",
         nutless + "'NUT-M8' ' all but the nut" + dumped,
         dumpItem,
         {},
         {},
         0,
         items},
        {"MainQueryBody",
         {},
         "nPrice = 0\r\nvarstr_item = items.item_no\r\n" + earlier +
             "'2003-07-01'\r\nselectdo\r\nnPrice = item_prices.price\r\nendselect\r\ndump 1",
         "var.tcibd001_cprc = nPrice",
         {},
         6,
         prices},
        {"MainQueryBodyDoubleQuoted",
         {},
         "nPrice = 0\r\nvarstr_item = items.item_no\r\n" + earlier +
             "\"2003-07-01\"\r\nselectdo\r\nnPrice = item_prices.price\r\nendselect\r\ndump 1",
         "var.tcibd001_cprc = nPrice",
         {},
         6,
         prices},
        {"StatementRule",
         {},
         dumpItem,
         "var.tcibd001_cprc = 0\r\n" + earlier +
             "'2003-07-01' selectdo\r\nvar.tcibd001_cprc = item_prices.price\r\nendselect",
         {},
         6,
         prices},
        {"Function",
         {},
         dumpItem,
         "var.tcibd001_cprc = FirstPrice(varstr_item)",
         "Function FirstPrice(varstr_p)\r\n\tFirstPrice = 0\r\n\tselect * from item_prices.csv where "
         "item_prices.item_no = varstr_p and item_prices.valid_from < '2003-07-01'\r\n\tselectdo\r\n"
         "\tFirstPrice = item_prices.price\r\n\tendselect\r\nEnd Function",
         6,
         prices},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sql(QStringLiteral("update zqmap120 set prtx = ? where tflno = ?"),
            {c.precondition.isEmpty() ? QStringLiteral("migrate items") : c.precondition, "001"});
        sql(QStringLiteral("update zqmap130 set qury = ? where tflno = ? and sflno = ? and icod = ?"),
            {c.body, "001", "items", "D"});
        sql(QStringLiteral("update zqmap140 set mrul = ? where tflno = ? and fdnm = ?"),
            {c.rule.isEmpty() ? QStringLiteral("var.tcibd001_cprc = 0") : c.rule, "001", "cprc"});
        sql(QStringLiteral("delete from zqmap160 where tflno = ?"), {"001"});
        if (!c.function.isEmpty())
            sql(QStringLiteral("insert into zqmap160 (mprf, vers, rele, cust, tcpac, tcmod, tflno, func) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {2, "B61U", "a7", "lgcy", "tc", "ibd", "001", c.function});
        ASSERT_EQ(documents({}, QStringLiteral("tcibd001")).rc, 0);
        const HostRun generated = scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2"));
        ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
        QFile::remove(temp.file(QStringLiteral("run/tcibd001.dat")));
        const HostRun r = run(temp.file(QStringLiteral("scripts/tcibd001.vbs")));
        ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        QStringList values;
        for (const QString& line : rows(QStringLiteral("tcibd001")))
            values << line.section(QLatin1Char(';'), c.column, c.column).trimmed();
        EXPECT_EQ(values.join(QLatin1Char(',')).toStdString(), c.values.join(QLatin1Char(',')).toStdString());
    }
}

// A comment inside a select ends with its line, as everywhere in rule text, though the statement
// reaches the document on one line: the from list after it, the clauses and the block keyword on
// the lines below it stay in the statement, and a select of all fields lists the fields of every
// table it names.
TEST_F(SampleRoad, ACommentInASelectEndsWithItsLine)
{
    const struct
    {
        const char* name;
        const char* query;        // of the items' main query
        const char* precondition; // empty: the sample's (migrate items)
        QStringList items;
    } cases[] = {
        {"FromListOfAMainQuery",
         "select *\r\nfrom items ' all the items\r\nwhere items.weight > 0.01",
         "",
         {"BOLT-M8-40", "DRILL-HSS-8"}},
        {"FromListOfTwoTables",
         "select * from items, order_lines ' each line of the item\r\n"
         "where items.item_no = order_lines.item_no and order_lines.quantity > 100",
         "",
         {"BOLT-M8-40", "NUT-M8"}},
        {"FromListInRuleText",
         "select * from items",
         "select *\r\nfrom items ' all the items\r\nwhere items.weight > 0.01 selectdo\r\ndump "
         "1\r\nendselect",
         {"BOLT-M8-40", "DRILL-HSS-8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sql(QStringLiteral("update zqmap130 set qury = ? where tflno = ? and sflno = ? and icod = ?"),
            {QString::fromLatin1(c.query), "001", "items", "S"});
        sql(QStringLiteral("update zqmap120 set prtx = ? where tflno = ?"),
            {*c.precondition ? QString::fromLatin1(c.precondition) : QStringLiteral("migrate items"), "001"});
        ASSERT_EQ(documents({}, QStringLiteral("tcibd001")).rc, 0);
        const HostRun generated = scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2"));
        ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
        QFile::remove(temp.file(QStringLiteral("run/tcibd001.dat")));
        const HostRun r = run(temp.file(QStringLiteral("scripts/tcibd001.vbs")));
        ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        QStringList items;
        for (const QString& line : rows(QStringLiteral("tcibd001")))
            items << line.section(QLatin1Char(';'), 0, 0).trimmed();
        EXPECT_EQ(items.join(QLatin1Char(',')).toStdString(), c.items.join(QLatin1Char(',')).toStdString());
    }
}

// A value that holds the column separator itself would shift the later columns of its line: the
// run refuses the record, naming the column, and writes nothing of it.
TEST_F(SampleRoad, AValueHoldingTheSeparatorIsRefusedNamingItsColumn)
{
    sql(QStringLiteral("update zqmap140 set mrul = ? where tflno = ? and fdnm = ?"),
        {QStringLiteral("\"a|b\" & items.unit"), "001", "dsca"});
    ASSERT_EQ(documents().rc, 0);
    ASSERT_EQ(scripts(QStringLiteral("scripts"), QStringLiteral("SQLL2"), QStringLiteral("|")).rc, 0);
    const HostRun r = run(temp.file(QStringLiteral("scripts/tcibd001.vbs")));
    EXPECT_NE(r.rc, 0) << r.out.toStdString();
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("The value of tcibd001.dsca holds the column separator |: a|bPCS")))
        << r.err.toStdString();
    const QString data = temp.file(QStringLiteral("run/tcibd001.dat"));
    if (QFile::exists(data)) {
        EXPECT_FALSE(qorx::readLatin1File(data).contains(QStringLiteral("a|b")))
            << "no shifted line was written";
    }

    // The same through the target loader: nothing reaches the target table.
    ASSERT_EQ(scripts(QStringLiteral("direct"), QStringLiteral("DIRECTTARVO"), QStringLiteral("|")).rc, 0);
    const QString target = temp.file(QStringLiteral("target.db"));
    qorx::db::Connection::open(target, qorx::db::OpenMode::CreateIfMissing)
        ->exec(
            QStringLiteral("create table tcibd001 (item text, dsca text, cuni text, wght real, stat integer, "
                           "cdat text, cprc real)"));
    const HostRun direct = run(temp.file(QStringLiteral("direct/tcibd001.vbs")), {"--target", target});
    EXPECT_NE(direct.rc, 0) << direct.out.toStdString();
    EXPECT_TRUE(
        direct.err.contains(QStringLiteral("The value of tcibd001.dsca holds the column separator |")))
        << direct.err.toStdString();
    EXPECT_EQ(
        qorx::db::Connection::open(target)->scalar(QStringLiteral("select count(*) from tcibd001")).toInt(),
        0);
}

// A line break inside a source value would split its record over two lines of a data file: under
// every file driver the run refuses the record, naming the field and the record, and writes
// nothing of it; the records before it stay, one line each. The target loader takes the value as
// it stands: a column of the target holds a line break.
TEST_F(SampleRoad, ALineBreakInASourceValueIsRefusedByEveryDataFileDriver)
{
    const QString breaks[] = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")};
    ASSERT_EQ(documents({}, QStringLiteral("tcibd001")).rc, 0);
    for (int driver = 0; driver <= 8; ++driver) {
        const QString lineBreak = breaks[driver % 3];
        SCOPED_TRACE(QStringLiteral("driver %1, break %2").arg(driver).arg(lineBreak.size()).toStdString());
        qorx::db::Connection::open(source)->exec(
            QStringLiteral("update items set description = ? where item_no = ?"),
            {QStringLiteral("Hex nut") + lineBreak + QStringLiteral("M8"), "NUT-M8"});
        const QString out = QStringLiteral("scripts-%1").arg(driver);
        const HostRun generated = scripts(out, QString::number(driver));
        ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
        const QString data = temp.file(QStringLiteral("run-%1").arg(driver));
        const HostRun r =
            runUnder(driver, QDir(temp.file(out)).filePath(QStringLiteral("tcibd001.vbs")), data);
        if (driver == 0) {
            ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
            const QString stored = qorx::db::Connection::open(target)
                                       ->scalar(QStringLiteral("select dsca from tcibd001 where item like ?"),
                                                {QStringLiteral("%NUT-M8")})
                                       .toString();
            EXPECT_EQ(stored, QStringLiteral("Hex nut") + lineBreak + QStringLiteral("M8"));
            continue;
        }
        EXPECT_EQ(r.rc, 1) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Completed"))) << r.out.toStdString();
        EXPECT_TRUE(
            r.err.contains(QStringLiteral("The value of tcibd001.dsca holds a line break, which would "
                                          "split record 2 of tcibd001.dat")))
            << r.err.toStdString();
        // The DB2 drivers frame the status byte 10 between two characters 255: a line feed there is
        // the byte's value, not a line end.
        const QStringList written = dataLines(QDir(data).filePath(QStringLiteral("tcibd001.dat")));
        ASSERT_EQ(written.size(), 1) << written.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(written[0].startsWith(QStringLiteral("      BOLT-M8-40;"))) << written[0].toStdString();
    }
}

} // namespace
