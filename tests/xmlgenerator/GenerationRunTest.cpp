/*
 * Runs ClsXMLGenerator over small sets of repository rows and checks its return value, log text,
 * counts and written files. A test builds its rows, GenerationRunOn::run stores them in the
 * backend under test and wraps a generator in a GeneratorRun, and the test then picks objects by
 * range or by list before calling GenerateXMLFile. The small string functions build the expected
 * log line by line and share the time in Stamp, which must agree with the clock that GeneratorRun
 * fixes. The last two tests hand over a repository directly and run the generator twice, changing
 * the database in between.
 */
#include "ClsXMLGenerator.h"
#include "GeneratorFixture.h"
#include "SqlXmlRepository.h"
#include "db/Database.h"

#include "Clock.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::xmlgen;
using namespace qorx::xmlgen::test;

namespace {

// This is the moment set in GeneratorRun's constructor, as the log prints it: month first, a
// 12-hour clock and no leading zero on the hour. If one of the two changes, the other must follow,
// or the comparisons of whole logs fail.
const QString Stamp = QStringLiteral("12/14/2026 9:05:07 AM");

// A generator over the rows, writing into its own folder and log, with the clock fixed.
struct GeneratorRun
{
    // The log is an in-memory stream, so text() can return it whole after a run. With an empty
    // connection string the generator gets the repository object itself; with any other string it
    // gets only that string, and the repository argument is not used.
    explicit GeneratorRun(std::shared_ptr<XmlRepository> repository, const QString& connectionString = {})
        : log(TextStream::memory())
    {
        // The clock is global state, so the fixed time holds for everything in the process until
        // the destructor resets it. Two GeneratorRun objects alive together would share it, and
        // the first one destroyed would end it for both.
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
        if (connectionString.isEmpty())
            generator.setRepository(std::move(repository));
        else
            generator.setConnectionString(connectionString);
        // Profile 1 is the one that sampleRows fills with the mapping of tdcus001; profile 2 is
        // its parent. Tests that move rows to profile 2 rely on the run starting here.
        generator.setMigrationProfile(1);
        generator.setLogStream(log.get());
        generator.setXmlPath(temp.path());
    }
    ~GeneratorRun() { Clock::reset(); }

    // Sets both ends of the range, each as package, module and table number. The ends are
    // inclusive, and the number may be given without zeros: "1" to "3" in td/cus selects tdcus001,
    // tdcus002 and tdcus003.
    void range(const QString& fromPac, const QString& fromMod, const QString& fromTbl, const QString& toPac,
               const QString& toMod, const QString& toTbl)
    {
        generator.setPackageFrom(fromPac);
        generator.setModuleFrom(fromMod);
        generator.setTableFrom(fromTbl);
        generator.setPackageTo(toPac);
        generator.setModuleTo(toMod);
        generator.setTableTo(toTbl);
    }
    QString text() const { return log->text(); }
    bool exists(const QString& relative) const { return QFile::exists(QDir(temp.path()).filePath(relative)); }

    // The folder and the log are declared before the generator, and members are destroyed in
    // reverse order, so both outlive the generator that holds the path and the raw log pointer.
    qorx::test::TempDir temp;
    std::unique_ptr<TextStream> log;
    ClsXMLGenerator generator;
};

// Expected first line for an object; n is its position in the run, counted from 1. The number is
// filled in before the code is appended, so a percent sign in a code could not be taken for a
// placeholder.
QString started(int n, const QString& code)
{
    return QStringLiteral("(%1.)\t").arg(n) + Stamp + QStringLiteral("\tStarted exporting the Conversion Object: ") +
           code + QStringLiteral(" as XML File.\r\n");
}

QString completed(const QString& code)
{
    return QStringLiteral("\t") + Stamp + QStringLiteral("\tCompleted exporting Mapping object: ") + code +
           QStringLiteral(" as XML SUCCESSFULLY.\r\n\r\n");
}

// Expected text for a table without a mapping header. It carries no time and ends in three line
// breaks, where completed() ends in two.
QString warning(const QString& code)
{
    return QStringLiteral("\t\tWARNING:- No Mappings maintained for the table :") + code + QStringLiteral("\r\n\r\n\r\n");
}

// Expected closing block of a run that got through its objects. The counts come as text and in the
// order of the lines: written, part of an M-script, without mappings, errors, total. The first
// rule is 132 dashes long and the other two are 133; the comparison is exact, so the difference
// matters.
QString summary(const char* written, const char* mscript, const char* without, const char* errors, const char* total)
{
    return QString(132, QLatin1Char('-')) + QStringLiteral("\r\n") +
           QStringLiteral("\t\tTotal No. Of Mapping Objects for which XML Generation was successful  =  ") +
           QLatin1String(written) + QStringLiteral("\r\n") +
           QStringLiteral("\t\tTotal No. Of Mapping Objects that are Part of M-SCRIPT                =  ") +
           QLatin1String(mscript) + QStringLiteral("\r\n") +
           QStringLiteral("\t\tTotal No. Of Mapping Objects that Doesn't Have Mappings               =  ") +
           QLatin1String(without) + QStringLiteral("\r\n") +
           QStringLiteral("\t\tTotal No. Of Mapping Objects that had ERRORS while XML GENERATAION    =  ") +
           QLatin1String(errors) + QStringLiteral("\r\n") + QString(133, QLatin1Char('-')) + QStringLiteral("\r\n") +
           QStringLiteral("\t\t                                                       TOTAL          =  ") +
           QLatin1String(total) + QStringLiteral("\r\n") + QString(133, QLatin1Char('-')) + QStringLiteral("\r\n");
}

// Gives one table for each outcome: tdcus001 has a full mapping from sampleRows, tdcus002 has a
// header with status X and no rules, and tdcus003 is in the dictionary but has no header at all.
RepositoryRows threeTables()
{
    RepositoryRows rows = sampleRows();
    addPlainTable(rows, QStringLiteral("tapp"), QStringLiteral("tdcus002"));
    addPlainTable(rows, QStringLiteral("tapp"), QStringLiteral("tdcus003"));
    addHeader(rows, 1, QStringLiteral("v001"), QStringLiteral("01"), QStringLiteral("cust"), QStringLiteral("tdcus002"),
              QStringLiteral("X"));
    return rows;
}

class GenerationRunOn : public BackendTest
{
protected:
    std::unique_ptr<GeneratorRun> run(const RepositoryRows& rows)
    {
        // The rows must be stored before the generator runs, because on a database it reads them
        // through the connection string. In the memory case that string is empty, which makes
        // GeneratorRun use the repository instead.
        auto repository = repositoryWith(rows);
        return std::make_unique<GeneratorRun>(repository, connectionString());
    }
};

TEST_P(GenerationRunOn, WrittenExpiredAndMissingTablesLogAndSummary)
{
    auto r = run(threeTables());
    r->generator.setGenerationOption(All);
    r->range(QStringLiteral("td"), QStringLiteral("cus"), QStringLiteral("1"), QStringLiteral("td"),
             QStringLiteral("cus"), QStringLiteral("3"));
    ASSERT_TRUE(r->generator.GenerateXMLFile()) << r->generator.errorDescription().toStdString();
    // The whole log is compared, so the order of the objects and each line break count. The
    // expired tdcus002 is counted under errors and tdcus003 under objects without mappings, which
    // with one written gives 1 + 0 + 1 + 1 = 3.
    EXPECT_EQ(r->text(), started(1, QStringLiteral("tdcus001")) + completed(QStringLiteral("tdcus001")) +
                             started(2, QStringLiteral("tdcus002")) +
                             QStringLiteral("\tConversion Object tdcus002 in Profile No. 1 V-R-C  - v001-01-cust "
                                            "Skipped as STATUS is ** EXPIRE**\r\n") +
                             started(3, QStringLiteral("tdcus003")) + warning(QStringLiteral("tdcus003")) +
                             summary("1", "0", "1", "1", "3"));
    EXPECT_EQ(r->generator.noOfXMLGenerated(), 2);
    EXPECT_EQ(r->generator.listOfXMLGenerated(), QStringLiteral("tdcus001,"));
    EXPECT_TRUE(r->exists(QStringLiteral("tdcus/xtdcus0010.XML")));
}

TEST_P(GenerationRunOn, ListModeQuotesTheCodesAndTakesOnlyDictionaryTables)
{
    auto r = run(threeTables());
    r->generator.setSelectedObjects(QStringLiteral("tdcus001,tdcus003,zzzzz999, tdcus002"));
    ASSERT_TRUE(r->generator.GenerateXMLFile());
    // Each entry is quoted as it was typed, so the blank before tdcus002 stays inside its quotes.
    // That entry then matches no table, and zzzzz999 is not in the dictionary, which leaves
    // tdcus001 and tdcus003 as the two tables counted below.
    EXPECT_EQ(r->generator.selectedObjects(), QStringLiteral("'tdcus001','tdcus003','zzzzz999',' tdcus002'"));
    EXPECT_EQ(r->generator.lastCounts().tables, 2);
    EXPECT_EQ(r->generator.listOfXMLGenerated(), QStringLiteral("tdcus001,"));
}

// A list longer than an "or" chain or an "in" list may be on SQLite (about a thousand terms).
TEST_P(GenerationRunOn, AListOfAnyLengthIsRead)
{
    auto r = run(threeTables());
    QStringList codes;
    // The filler codes run from zz000000 to zz002999. They have the eight characters of a real
    // code but match no table.
    for (int i = 0; i < 3000; ++i)
        codes << QStringLiteral("zz%1").arg(i, 6, 10, QLatin1Char('0'));
    // One real code sits in the middle of the list and another stands twice at its end, so a list
    // cut short or read only in part would lose a table. The 3003 entries must still count as two
    // tables, since the repeated tdcus001 is taken once.
    codes.insert(1500, QStringLiteral("tdcus003"));
    codes << QStringLiteral("tdcus001") << QStringLiteral("tdcus001");
    r->generator.setSelectedObjects(codes.join(QLatin1Char(',')));
    ASSERT_TRUE(r->generator.GenerateXMLFile()) << r->generator.errorDescription().toStdString();
    EXPECT_EQ(r->generator.lastCounts().tables, 2);
    EXPECT_EQ(r->generator.listOfXMLGenerated(), QStringLiteral("tdcus001,"));
}

TEST_P(GenerationRunOn, HeaderOfTheParentProfileIsWrittenWithItsKey)
{
    RepositoryRows rows = sampleRows();
    // Moves the header of tdcus001 to the key of profile 2, v000-00-root. Profile 1 names that
    // same key as its parent, so the header can be reached only by climbing one step.
    for (Record& row : rows.tables[QStringLiteral("zqmap120")]) {
        row[QStringLiteral("mprf")] = 2;
        row[QStringLiteral("vers")] = QStringLiteral("v000");
        row[QStringLiteral("rele")] = QStringLiteral("00");
        row[QStringLiteral("cust")] = QStringLiteral("root");
    }
    // The query parts, the rules and the functions move along with the header. They can then be
    // found only under the key where the header was found, not under the key of profile 1.
    for (const char* table : {"zqmap130", "zqmap140", "zqmap160"})
        for (Record& row : rows.tables[QLatin1String(table)]) {
            row[QStringLiteral("mprf")] = 2;
            row[QStringLiteral("vers")] = QStringLiteral("v000");
            row[QStringLiteral("rele")] = QStringLiteral("00");
            row[QStringLiteral("cust")] = QStringLiteral("root");
        }
    auto r = run(rows);
    r->generator.setSelectedObjects(QStringLiteral("tdcus001"));
    ASSERT_TRUE(r->generator.GenerateXMLFile());
    EXPECT_EQ(r->generator.listOfXMLGenerated(), QStringLiteral("tdcus001,"));
    // The parent's rows make the same document as the profile's own rows would.
    QFile f(QDir(r->temp.path()).filePath(QStringLiteral("tdcus/xtdcus0010.XML")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Comparing the full bytes also shows that nothing of the parent's key gets into the document.
    EXPECT_EQ(f.readAll().toStdString(), sampleDocument().toStdString());
}

TEST_P(GenerationRunOn, WithoutTraversalOnlyTheOwnProfileIsSearched)
{
    RepositoryRows rows = sampleRows();
    // Only the header needs to move here, since the search must end without one and the rules are
    // then of no use. With traversal off, profile 1 has no header for tdcus001, so the run reports
    // a warning and counts it as without mappings.
    for (Record& row : rows.tables[QStringLiteral("zqmap120")])
        row[QStringLiteral("mprf")] = 2;
    auto r = run(rows);
    r->generator.setSelectedObjects(QStringLiteral("tdcus001"));
    r->generator.setTraverse(false);
    ASSERT_TRUE(r->generator.GenerateXMLFile());
    EXPECT_EQ(r->text(), started(1, QStringLiteral("tdcus001")) + warning(QStringLiteral("tdcus001")) +
                             summary("0", "0", "1", "0", "1"));
}

TEST_P(GenerationRunOn, CycleOfParentProfilesEndsTheRun)
{
    RepositoryRows rows = threeTables();
    // Profile 2's parent is profile 1 again.
    for (Record& row : rows.tables[QStringLiteral("zqmap100")])
        if (row.value(QStringLiteral("mprf")).toInt() == 2) {
            // Makes the chain run from profile 1 to profile 2 and back to profile 1. In sampleRows
            // the parent of profile 2 is none-00-none, which matches no profile and so ends the
            // chain.
            row[QStringLiteral("verf")] = QStringLiteral("v001");
            row[QStringLiteral("relf")] = QStringLiteral("01");
            row[QStringLiteral("cusf")] = QStringLiteral("cust");
        }
    auto r = run(rows);
    // tdcus003 has no header in either profile, so the search has to follow the chain and meets
    // the cycle.
    r->generator.setSelectedObjects(QStringLiteral("tdcus003"));
    EXPECT_FALSE(r->generator.GenerateXMLFile());
    const QString error = QStringLiteral("125-The parent V-R-C v001-01-cust of Migration Profile No. 2 leads back to "
                                         "Migration Profile No. 1: the chain of parent profiles has a cycle.");
    EXPECT_EQ(r->generator.errorDescription(), error);
    // A cycle ends the whole run: GenerateXMLFile returns false and the log stops after the
    // message, without a summary. An error in a single object, as in the test for error 991, lets
    // the run finish and return true.
    EXPECT_EQ(r->text(), started(1, QStringLiteral("tdcus003")) + error + QStringLiteral("\r\n"));
}


// An M-script over tdord001 (its base) and tdord002, both children of the base.
RepositoryRows mscriptRows()
{
    RepositoryRows rows = sampleRows();
    const QString v = QStringLiteral("v001"), r = QStringLiteral("01"), c = QStringLiteral("cust");
    // Each code gets a dictionary entry, a header marked as M-script and a structure row naming
    // tdord001 as base, so the base is listed as its own child as well.
    for (const char* child : {"tdord001", "tdord002"}) {
        const QString code = QString::fromLatin1(child);
        addPlainTable(rows, QStringLiteral("tapp"), code);
        addHeader(rows, 1, v, r, c, code, QStringLiteral("V"), QStringLiteral("migrate tsrcx010"), 1);
        rows.add(QStringLiteral("zqmap170"), {{"mprf", 1}, {"vers", v}, {"rele", r}, {"cust", c},
                                              {"bpac", QStringLiteral("td")}, {"bmod", QStringLiteral("ord")},
                                              {"bflno", QStringLiteral("001")}, {"cpac", code.mid(0, 2)},
                                              {"cmod", code.mid(2, 3)}, {"cflno", code.mid(5, 3)}});
        // Both tables map the same field in dump 1, but tdord001 takes the constant "A" and
        // tdord002 the source column tsrcx010.cuno. The different values show which DUMP-1 block
        // belongs to which table.
        rows.add(QStringLiteral("zqmap140"),
                 {{"mprf", 1}, {"vers", v}, {"rele", r}, {"cust", c}, {"tcpac", code.mid(0, 2)},
                  {"tcmod", code.mid(2, 3)}, {"tflno", code.mid(5, 3)}, {"dnum", 1}, {"fdnm", QStringLiteral("name")},
                  {"mrul", code.endsWith(QLatin1String("1")) ? QStringLiteral("\"A\"") : QStringLiteral("tsrcx010.cuno")},
                  {"type", 0}, {"stat", QStringLiteral("A")}});
    }
    // Only the base has a query part. The document therefore holds a single select block, and the
    // dumps of both tables follow it.
    rows.add(QStringLiteral("zqmap130"),
             {{"mprf", 1}, {"vers", v}, {"rele", r}, {"cust", c}, {"tcpac", QStringLiteral("td")},
              {"tcmod", QStringLiteral("ord")}, {"tflno", QStringLiteral("001")}, {"scpac", QStringLiteral("ts")},
              {"scmod", QStringLiteral("rcx")}, {"sflno", QStringLiteral("010")}, {"icod", QStringLiteral("S")},
              {"qury", QStringLiteral("select tsrcx010.* from tsrcx010")}});
    return rows;
}

QByteArray mscriptDocument()
{
    // One text serves for both tables, because addPlainTable gives them the same field on domain
    // tdckey, a string of length 20 in sampleRows.
    const QByteArray name = " <NAME DOMA = \"tdckey\" COMB = \"N\" CHLD = \"\"  TYPE = \"S\" LENG = \"20\" BDEC = \"\" "
                            "ADEC  = \"\"  >  </NAME> \r\n";
    return QByteArray("<TDORD001 TYPE =\"M\" TARGETTABLES = \"tdord001,tdord002\">\r\n"
                      " <INFO>\r\n"
                      "<TDORD001>\r\n<TFLD>") + name + "</TFLD><IND></IND></TDORD001>\r\n"
           "<TDORD002>\r\n<TFLD>" + name + "</TFLD><IND></IND></TDORD002>\r\n"
           "<INCLUDE></INCLUDE> <VAR>long var.n\r\r\n</VAR>"
           "<SRCFIELD>tsrcx010.cuno , tsrcx010.stat , tsrcx010.amt , </SRCFIELD>"
           "<SRCINDEX> <tsrcx010._index1> tsrcx010.cuno ,  </tsrcx010._index1></SRCINDEX>"
           "<SOURCETABLES>tsrcx010</SOURCETABLES>"
           " </INFO>\r\n"
           "<PRE-CONDITIONS>\r\nmigrate tsrcx010\r\n</PRE-CONDITIONS>\r\n"
           "<tsrcx010>\r\n\r\nselect tsrcx010.* from tsrcx010\r\nEndSelect\r\n\r\n</tsrcx010>\r\n"
           "<DUMP-1 TARGET=\"tdord001\">\r\n"
           "<NAME TYPE = \"0\"><VALUE>(\"A\")=&amp;quot;&amp;quot; ? empty.string(1;20):\"A\"</VALUE></NAME>\r\n"
           "</DUMP-1>\r\n\r\n"
           "<DUMP-1 TARGET=\"tdord002\">\r\n"
           "<NAME TYPE = \"0\"><VALUE>tsrcx010.cuno</VALUE></NAME>\r\n"
           "</DUMP-1>\r\n\r\n"
           "</TDORD001>";
}

TEST_P(GenerationRunOn, MScriptWritesOneDocumentForItsTwoTargetTables)
{
    auto r = run(mscriptRows());
    r->range(QStringLiteral("td"), QStringLiteral("ord"), QStringLiteral("1"), QStringLiteral("td"),
             QStringLiteral("ord"), QStringLiteral("2"));
    ASSERT_TRUE(r->generator.GenerateXMLFile()) << r->text().toStdString();
    // The base comes first and writes the document for both tables, so tdord002 is only logged as
    // skipped. The summary counts it on the M-script line and not as an error: 1 written + 1 part
    // = 2.
    EXPECT_EQ(r->text(), started(1, QStringLiteral("tdord001")) + completed(QStringLiteral("tdord001")) +
                             started(2, QStringLiteral("tdord002")) + QStringLiteral("\t") + Stamp +
                             QStringLiteral("\tSkipped Mapping object: tdord002 as it is a part of an M-script. \r\n\r\n") +
                             summary("1", "1", "0", "0", "2"));
    // The list names both target tables and then the base once more, with a comma after each
    // entry. Code that splits it has to expect a repeated code and an empty last part.
    EXPECT_EQ(r->generator.listOfXMLGenerated(), QStringLiteral("tdord001,tdord002,tdord001,"));
    QFile f(QDir(r->temp.path()).filePath(QStringLiteral("tdord/xtdord0010.XML")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray actual = f.readAll();
    EXPECT_EQ(actual.toStdString(), mscriptDocument().toStdString());
}

TEST_P(GenerationRunOn, MScriptChildOutsideItsStructureFailsWith991)
{
    RepositoryRows rows = mscriptRows();
    // Without structure rows tdord002 is still marked as M-script in its header, but nothing links
    // it to a base.
    rows.rows(QStringLiteral("zqmap170")).clear();
    auto r = run(rows);
    r->generator.setSelectedObjects(QStringLiteral("tdord002"));
    // The run itself succeeds although its one object failed. The failure shows in
    // errorDescription() and in the error count, so a caller cannot rely on the return value
    // alone.
    ASSERT_TRUE(r->generator.GenerateXMLFile());
    EXPECT_EQ(r->generator.errorDescription(),
              QStringLiteral("\t\tERROR: 991:No Parent M-Script Defined for child M-script tdord002"));
    EXPECT_EQ(r->generator.lastCounts().errors, 1);
}

// A host may keep one repository for several runs: the second run reads the rows as they are
// then, not as the first run found them (a field added, a domain's length changed).
TEST_P(GenerationRunOn, ARepositoryKeptForTwoRunsGivesTheSecondRunTheRowsOfItsTime)
{
    // The change between the runs is made in SQL, and the memory backend has no database to
    // change.
    if (GetParam() == Backend::Memory)
        GTEST_SKIP() << "the rows of a database repository";
    // Called only to fill the database; the repository it returns is dropped. The generator gets
    // the one made on the next line and, as no connection string is passed, uses that same object
    // for both runs.
    repositoryWith(sampleRows());
    auto repository = std::make_shared<SqlXmlRepository>(connectionString());
    GeneratorRun g(repository);
    g.range(QStringLiteral("td"), QStringLiteral("cus"), QStringLiteral("001"), QStringLiteral("td"),
            QStringLiteral("cus"), QStringLiteral("001"));
    ASSERT_TRUE(g.generator.GenerateXMLFile()) << g.generator.errorDescription().toStdString();
    const QString path = QDir(g.temp.path()).filePath(QStringLiteral("tdcus/xtdcus0010.XML"));
    // Opens the file anew at each call, because the second run writes to the same path. A file
    // that cannot be opened reads as empty text.
    auto read = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    // This check would pass for a missing file too; the next one, which needs the CUNO line,
    // proves that the first run wrote the document.
    ASSERT_FALSE(read().contains(QStringLiteral("<ADDED ")));
    ASSERT_TRUE(read().contains(
        QStringLiteral(" <CUNO DOMA = \"tdcuno\" COMB = \"N\" CHLD = \"\"  TYPE = \"S\" LENG = \"10\"")));
    const auto change = db::Connection::open(connectionString());
    // The new field uses domain tdcuno, the same as cuno. The update below changes that domain
    // from length 10 to 12, so both fields must show 12 after the second run: one for the added
    // row, one for the changed row.
    change->exec(
        QStringLiteral("insert into zqddi150 (appl, cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand) "
                       "values ('tapp', 'td', 'cus', '001', 'added', 99, 'N', 'tdcuno', 0, 'N')"));
    change->exec(QStringLiteral(
        "update zqddi220 set leng = 12 where appl = 'tapp' and cpac = 'td' and cdom = 'cuno'"));
    ASSERT_TRUE(g.generator.GenerateXMLFile()) << g.generator.errorDescription().toStdString();
    EXPECT_TRUE(read().contains(
        QStringLiteral(" <ADDED DOMA = \"tdcuno\" COMB = \"N\" CHLD = \"\"  TYPE = \"S\" LENG = \"12\"")));
    EXPECT_TRUE(read().contains(
        QStringLiteral(" <CUNO DOMA = \"tdcuno\" COMB = \"N\" CHLD = \"\"  TYPE = \"S\" LENG = \"12\"")));
}

// What a source field's domain gave is kept from document to document within a run, never into
// the next run: a source domain changed between two runs changes the second run's documents.
TEST_P(GenerationRunOn, ASourceDomainChangedBetweenTwoRunsReachesTheSecondRunsDocument)
{
    if (GetParam() == Backend::Memory)
        GTEST_SKIP() << "the rows of a database repository";
    repositoryWith(sampleRows());
    auto repository = std::make_shared<SqlXmlRepository>(connectionString());
    GeneratorRun g(repository);
    g.range(QStringLiteral("td"), QStringLiteral("cus"), QStringLiteral("001"), QStringLiteral("td"),
            QStringLiteral("cus"), QStringLiteral("001"));
    ASSERT_TRUE(g.generator.GenerateXMLFile()) << g.generator.errorDescription().toStdString();
    const QString path = QDir(g.temp.path()).filePath(QStringLiteral("tdcus/xtdcus0010.XML"));
    auto read = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    // Rules out a missing or empty document first, since the check for the absent toupper$ would
    // pass on empty text.
    ASSERT_FALSE(read().isEmpty());
    ASSERT_FALSE(read().contains(QStringLiteral("toupper$(tsrcx010.cuno)")));
    const auto change = db::Connection::open(connectionString());
    // Changes conv only for the source domain tscuno, from U to L, while the target domain tdcuno
    // keeps U. The first rule of tdcus001 copies tsrcx010.cuno into cuno, and once the two domains
    // differ its value must be wrapped in toupper$.
    change->exec(
        QStringLiteral("update zqddi220 set conv = 'L' where appl = 'sapp' and cpac = 'ts' and cdom = "
                       "'cuno'"));
    ASSERT_TRUE(g.generator.GenerateXMLFile()) << g.generator.errorDescription().toStdString();
    EXPECT_TRUE(read().contains(QStringLiteral("toupper$(tsrcx010.cuno)")));
}

QORX_INSTANTIATE_BACKEND_TEST(GenerationRunOn);

} // namespace
