/*
 * Checks, end to end, that get.code lookups in legacy mapping texts produce the right values in
 * the finished data files. A case first rewrites mapping rows in the repository through SQL, then
 * the host commands turn those rows into a document, the document into a script and the script
 * into a data file, of which one column is compared. The fixtures share one temporary folder and
 * one repository, so cases in a loop follow each other on the same rows and files, and each must
 * overwrite or delete what the last one left. The error test stops at script generation and looks
 * at the exit code and the error text instead.
 */
#include "HostRun.h"
#include "LegacyTestSupport.h"
#include "SampleFiles.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy::test;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

// QStringLiteral works on a literal at compile time, so QORX_SAMPLES_DIR must expand to a quoted
// string.
const QString Samples = QStringLiteral(QORX_SAMPLES_DIR);

// The sample legacy profile in a repository of either engine: the sample ERP dictionary, the
// legacy database imported, the profile's objects. Each test gives a field a rule, writes the
// documents, generates the scripts and runs them into data files.
class LookupRoad : public qorx::test::RepositoryTest
{
protected:
    // The order matters: the dictionary is loaded and the source imported before demo.sql adds the
    // profile's objects, which the tests then edit.
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be asked for here before the repository is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        qorx::test::copyFolder(Samples + QStringLiteral("/dictionary/erp6"),
                               temp.file(QStringLiteral("erp6")));
        const HostRun dictionary =
            runQorx({"load-dictionary", "--repo", repoString(), "--application", "ERP6", "--folder",
                     temp.file(QStringLiteral("erp6")), "--description", "ERP 6"});
        ASSERT_EQ(dictionary.rc, 0) << dictionary.err.toStdString();
        // legacy.db does not exist yet in the fresh temporary folder, hence CreateIfMissing. It
        // must be filled before import-source is pointed at it below.
        qorx::test::execSampleFile(*qorx::db::Connection::open(source, qorx::db::OpenMode::CreateIfMissing),
                                   Samples + QStringLiteral("/legacy/source.sql"));
        const HostRun imported = runQorx({"import-source", "--repo", repoString(), "--application", "LEGACY",
                                          "--source", source, "--all", "--files", temp.path()});
        ASSERT_EQ(imported.rc, 0) << imported.err.toStdString();
        qorx::test::execSampleFile(connection(), Samples + QStringLiteral("/legacyxml/demo.sql"));
        // The same folder receives the generated documents and is given to run-script as its data
        // folder, so the prices file that the sample item body migrates has to lie here.
        QDir().mkpath(xml);
        QFile::copy(Samples + QStringLiteral("/legacy/item_prices.csv"),
                    QDir(xml).filePath(QStringLiteral("item_prices.csv")));
    }

    // Rewrites an existing mapping row. A type of 0 goes with a text that is a single expression,
    // 1 with statements that assign the var. field themselves. The text is bound as a parameter,
    // so its quotes and line breaks need no escaping. When no row matches the object and field,
    // the update changes nothing and raises no failure here.
    void rule(const QString& object, const QString& field, const QString& text, int type)
    {
        connection().exec(
            QStringLiteral("update zqmap140 set mrul = ?, type = ? where tflno = ? and fdnm = ?"),
            {text, type, object, field});
    }
    // Writes the object's document, its script under SQLL2 and runs it: the column of every line
    // of the table's data file.
    QStringList column(const QString& object, const QString& table, int column)
    {
        const HostRun written = runQorx({"generate-legacy-xml", "--repo", repoString(), "--profile", "2",
                                         "--objects", object, "--out", xml});
        // ASSERT_EQ needs a function returning void, so the exit codes are checked with EXPECT_EQ.
        // After a failed step the later ones still run, and the test is marked as failed all the
        // same.
        EXPECT_EQ(written.rc, 0) << written.err.toStdString();
        const HostRun generated =
            runQorx({"generate-legacy-scripts", "--xml", xml, "--out", temp.file(QStringLiteral("scripts")),
                     "--driver", "SQLL2", "--separator", ";"});
        EXPECT_EQ(generated.rc, 0) << generated.err.toStdString();
        const QString data = temp.file(QStringLiteral("run/") + table + QStringLiteral(".dat"));
        // The cases of a test write to the same file name. Without this removal, a run that
        // produced nothing would leave the previous case's lines to be read as its own.
        QFile::remove(data);
        const HostRun run = runQorx({"run-script", temp.file(QStringLiteral("scripts/") + table + ".vbs"),
                                     "--data", xml, "--out", temp.file(QStringLiteral("run"))});
        EXPECT_EQ(run.rc, 0) << run.out.toStdString() << run.err.toStdString();
        QStringList values;
        // With no data file the list is empty, which the caller's comparison reports as a
        // mismatch.
        if (!QFile::exists(data))
            return values;
        // Lines end in CR LF, so the split leaves an empty piece after the last one, which
        // SkipEmptyParts drops. Columns count from 0: in "a;b;c" column 1 is "b". The semicolon
        // must agree with the --separator passed above, and a value containing one would shift the
        // columns after it.
        for (const QString& line :
             qorx::readLatin1File(data).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            values << line.section(QLatin1Char(';'), column, column);
        return values;
    }

    qorx::test::TempDir temp;
    // Members are initialised in the order of declaration, and both paths are built from temp, so
    // temp must stay above them.
    const QString source = temp.file(QStringLiteral("legacy.db"));
    const QString xml = temp.file(QStringLiteral("xml"));
};

// A lookup is computed where it stands, for every record, in a condition as in an expression:
// the items are BOLT-M8-40, NUT-M8 and DRILL-HSS-8, all of unit PCS, which the conversion code
// UNIT gives as pcs (and KG as kg). The description field (column 1) shows what the rule made.
TEST_P(LookupRoad, ALookupIsComputedWhereItStands)
{
    // The loop cases tell a lookup made on every pass from one made once. In DoWhile, u is KG at
    // first, so "kg" is appended and u becomes PCS; the next test gives pcs and ends the loop with
    // a single "kg", where a value fixed before the loop would give five. In LoopUntil the first
    // pass sees kg and the second pcs, so n is 2 rather than 5. NestedInAnElseIf feeds one answer
    // to the next lookup: PCS gives pcs, UCase makes it PCS, and that gives pcs again.
    const struct
    {
        const char* name;
        QString rule;
        // Passed on to rule(): 0 for the cases that are a bare expression, 1 for those that assign
        // var.tcibd001_dsca.
        int type;
        // One value for each item, in the order bolt, nut, drill. The case with \xff uses
        // QStringLiteral on both sides, since a plain narrow literal would be read as UTF-8, where
        // that byte is invalid; as U+00FF it fits Latin-1, the encoding in which the data file is
        // read back.
        QStringList values;
    } cases[] = {
        {"ElseIf",
         "If items.item_no = \"NUT-M8\" Then\r\nvar.tcibd001_dsca = \"nut\"\r\n"
         "ElseIf get.code(\"UNIT\", items.unit) = \"pcs\" Then\r\nvar.tcibd001_dsca = \"piece\"\r\n"
         "Else\r\nvar.tcibd001_dsca = \"other\"\r\nEnd If",
         1,
         {"piece", "nut", "piece"}},
        {"DoWhile",
         "n = 0\r\nu = \"KG\"\r\nvar.tcibd001_dsca = \"\"\r\n"
         "Do While get.code(\"UNIT\", u) <> \"pcs\" And n < 5\r\n"
         "var.tcibd001_dsca = var.tcibd001_dsca & get.code(\"UNIT\", u)\r\nu = items.unit\r\nn = n + "
         "1\r\nLoop",
         1,
         {"kg", "kg", "kg"}},
        {"LoopUntil",
         "n = 0\r\nu = \"KG\"\r\nDo\r\nn = n + 1\r\nIf n > 1 Then\r\nu = items.unit\r\nEnd If\r\n"
         "Loop Until get.code(\"UNIT\", u) = \"pcs\" Or n > 4\r\nvar.tcibd001_dsca = n",
         1,
         {"2", "2", "2"}},
        {"Case",
         "Select Case items.unit\r\nCase \"KG\"\r\nvar.tcibd001_dsca = \"heavy\"\r\n"
         "Case UCase(get.code(\"UNIT\", items.unit))\r\nvar.tcibd001_dsca = \"piece\"\r\nEnd Select",
         1,
         {"piece", "piece", "piece"}},
        {"NestedInAnElseIf",
         "If items.item_no = \"NUT-M8\" Then\r\nvar.tcibd001_dsca = \"nut\"\r\n"
         "ElseIf get.code(\"UNIT\", UCase(get.code(\"UNIT\", items.unit))) = \"pcs\" Then\r\n"
         "var.tcibd001_dsca = \"piece\"\r\nEnd If",
         1,
         {"piece", "nut", "piece"}},
        {"TwoLookupsAndADoubledQuote",
         "items.item_no & get.code(\"UNIT\", items.unit) & get.code(\"UNIT\", \"KG\") & \" \"\"q\"\"\"",
         0,
         {"BOLT-M8-40pcskg \"q\"", "NUT-M8pcskg \"q\"", "DRILL-HSS-8pcskg \"q\""}},
        {"LiteralsAfterALookup",
         QStringLiteral("var.tcibd001_dsca = get.code(\"UNIT\", items.unit) & \"\t|&<'\xff\"\"\""), 1,
         QStringList(3, QStringLiteral("pcs\t|&<'\xff\""))},
        {"LiteralsHoldingTheShorthands",
         "var.tcibd001_dsca = \"empty() default() target(x)\" & get.code(\"UNIT\", items.unit)", 1,
         QStringList(3, QStringLiteral("empty() default() target(x)pcs"))},
        {"AnExpressionEndingInAComment",
         "items.description ' the text",
         0,
         {"Hex bolt M8 x 40, zinc", "Hex nut M8, zinc", "HSS drill bit 8 mm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rule(QStringLiteral("001"), QStringLiteral("dsca"), c.rule, c.type);
        // Both lists are joined into one std::string, so that a failure prints readable text with
        // all records side by side.
        EXPECT_EQ(column(QStringLiteral("tcibd001"), QStringLiteral("tcibd001"), 1)
                      .join(QLatin1Char('|'))
                      .toStdString(),
                  c.values.join(QLatin1Char('|')).toStdString());
    }
}

// An element of an array field given a lookup (the customers' credit limit crlm(1), by the code
// GRP of their country): each record gets its element, the country without a pair the empty
// value.
TEST_P(LookupRoad, ALookupOfAnArrayElementGivesEachRecordItsElement)
{
    auto& c = connection();
    // GBR and NLD get a pair; the third customer's country has none, which accounts for the empty
    // last value expected below.
    c.exec(QStringLiteral("insert into zqlgy115 (code, dsca, ival, oval) values (?, ?, ?, ?), (?, ?, ?, ?)"),
           {"GRP", "Group", "GBR", "uk", "GRP", "Group", "NLD", "nl"});
    // Values of the seven leading columns, mprf to tflno, shared by the three inserts that follow.
    // Their column lists must begin with these seven in this order, because the remaining values
    // are appended to the key.
    const QVariantList key = {2, "B61U", "a7", "lgcy", "tc", "com", "010"};
    c.exec(
        QStringLiteral("insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, "
                       "vari, stbl, comt, isms) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        key + QVariantList{"migrate customers", "V", "demo", "", "customers", "Customers", 0});
    // The object needs two rows for its customers query: S holds the select itself, D the body run
    // for its records.
    for (const auto& [icod, qury] : {std::pair{"S", "select * from customers"}, std::pair{"D", "dump 1"}})
        c.exec(
            QStringLiteral("insert into zqmap130 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, "
                           "sflno, icod, qury) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            key + QVariantList{"zq", "tbl", "customers", icod, qury});
    // The same lookup as an expression and inside a condition. Both are held to the same result,
    // so the GBR and NLD customers have to pass the blocked = 0 test for the second rule to give
    // uk and nl.
    const struct
    {
        const char* rule;
        int type;
    } rules[] = {
        {"get.code(\"GRP\", customers.country)", 0},
        {"If customers.blocked = 0 Then\r\nvar.tccom010_crlm(1) = get.code(\"GRP\", customers.country)\r\n"
         "Else\r\nvar.tccom010_crlm(1) = \"\"\r\nEnd If",
         1},
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(r.rule);
        // The rows are inserted anew for each rule, unlike in rule(), which updates rows that are
        // already there. Those of the previous round have to go first.
        c.exec(QStringLiteral("delete from zqmap140 where tflno = ?"), {"010"});
        // The braced list needs both tuples to be of one type, which is why both texts are made
        // QString.
        for (const auto& [field, text, type] : {std::tuple{"cuno", QStringLiteral("customers.cust_no"), 0},
                                                std::tuple{"crlm(1)", QString::fromLatin1(r.rule), r.type}})
            c.exec(QStringLiteral(
                       "insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, "
                       "mrul, type, stat) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   key + QVariantList{1, field, text, type, "A"});
        // Column 4 is the fifth field of the line. The third record's value is empty but its line
        // is not, as it still holds the customer number and separators, so column() does not skip
        // it.
        EXPECT_EQ(column(QStringLiteral("tccom010"), QStringLiteral("tccom010"), 4),
                  (QStringList{"uk", "nl", ""}));
    }
}

// The texts of the sample item object (001) around its rules, as the sample profile stores them.
const QString SamplePrecondition = QStringLiteral("migrate items");
const QString SampleBody = QStringLiteral("nPrice = empty()\r\nvarstr_item = items.item_no\r\n"
                                          "migrate item_prices.csv\r\ndump 1");
// The included name is the fnam whose definition write() replaces, so a case that changes the
// library text reaches the item object through this line. A case with its own variables has to
// repeat the include to keep LatestPrice.
const QString SampleVariables = QStringLiteral("Dim nPrice\r\nDim varstr_item\r\n#include <latestprice>");
const QString SampleLibrary = QStringLiteral(
    "table item_prices.csv\r\nFunction LatestPrice(p)\r\n\tLatestPrice = CDbl(p)\r\nEnd Function");

// The texts of the item object that a case writes; a null text keeps the sample's.
struct ObjectTexts
{
    // Designated initialisers must follow the order of declaration, so moving a member here means
    // reordering the cases that name it. Null and "" differ: an empty string is written as an
    // empty text.
    const char* precondition = nullptr;
    const char* body = nullptr; // the items' row body (the main query's selectdo part)
    const char* variables = nullptr;
    // When this is null, write() leaves the object without any function row.
    const char* function = nullptr;
    const char* library = nullptr; // the included library function's definition
    const char* rule = nullptr;    // the description's expression rule
};

// Extends the fixture from a field's rule to the other texts of the item object, which write()
// sets together. The tests of the base fixture are not repeated for this class, since TEST_P binds
// each test to the fixture it names.
class LookupOutsideRulesRoad : public LookupRoad
{
protected:
    void SetUp() override
    {
        LookupRoad::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A second code, whose answer differs from item to item (by the first three letters of the
        // item, as a code's value holds no "-"): the drill has no pair.
        connection().exec(
            QStringLiteral("insert into zqlgy115 (code, dsca, ival, oval) values (?, ?, ?, ?), (?, ?, ?, ?)"),
            {"KIND", "Kind", "BOL", "bolt", "KIND", "Kind", "NUT", "nut"});
    }

    // Writes all the texts each time, with the sample's in place of those not given, so a case
    // does not inherit a text from the case before it and the order of the cases does not matter.
    void write(const ObjectTexts& t)
    {
        auto& c = connection();
        auto text = [](const char* given, const QString& sample) {
            return given ? QString::fromLatin1(given) : sample;
        };
        // These values fill the trailing placeholders of the statements below, so the new texts
        // are put in front of them.
        const QVariantList key = {"tc", "ibd", "001"};
        c.exec(QStringLiteral(
                   "update zqmap120 set prtx = ?, vari = ? where tcpac = ? and tcmod = ? and tflno = ?"),
               QVariantList{text(t.precondition, SamplePrecondition), text(t.variables, SampleVariables)} +
                   key);
        // Limited to the D row of items: the query's select and the rows of other sources, such as
        // the prices file, stay as they are.
        c.exec(QStringLiteral("update zqmap130 set qury = ? where tcpac = ? and tcmod = ? and tflno = ? and "
                              "sflno = 'items' and icod = 'D'"),
               QVariantList{text(t.body, SampleBody)} + key);
        // Deleted even when no function is given, otherwise the function of an earlier case would
        // still be put into the script.
        c.exec(QStringLiteral("delete from zqmap160 where tcpac = ? and tcmod = ? and tflno = ?"), key);
        if (t.function)
            c.exec(QStringLiteral("insert into zqmap160 (mprf, vers, rele, cust, tcpac, tcmod, tflno, func) "
                                  "values (2, 'B61U', 'a7', 'lgcy', ?, ?, ?, ?)"),
                   key + QVariantList{QString::fromLatin1(t.function)});
        // Library functions are stored apart from the object and found by name, so this row has no
        // object key to match.
        c.exec(QStringLiteral("update zqlib100 set fdef = ? where fnam = 'latestprice'"),
               {text(t.library, SampleLibrary)});
        // The type is fixed at 0, so a case's rule must be an expression. Statements belong in the
        // other texts, which leave their result in a variable or function that the rule names.
        rule(QStringLiteral("001"), QStringLiteral("dsca"), text(t.rule, QStringLiteral("items.description")),
             0);
    }
};

// A lookup outside the rules (in the pre-condition, a main query's row body, a select's row
// body, the variables, the object's or an included library's function) is computed where it
// stands, for every record: the items BOLT-M8-40, NUT-M8 and DRILL-HSS-8 are all of unit PCS;
// KIND gives bolt, nut and no pair. The description (column 1) shows what the texts made. Codes
// used in several places have one function in the script, which the script check would refuse
// twice.
TEST_P(LookupOutsideRulesRoad, ALookupIsComputedWhereItStands)
{
    // KIND is asked with the first three letters: BOL gives bolt, NUT gives nut, DRI nothing. In
    // the function case the loop runs while the answer is not nut and n is below 2, so the bolt
    // and the drill collect "kg" twice after the "-", giving "-kgkg", and the nut never enters it,
    // giving "-". In EveryPlaceAtOnce the drill's label pcs, then kg, pcs, an empty kind and pcs
    // make "pcskgpcspcs", one part fewer than the bolt's "pcskgpcsboltpcs".
    const struct
    {
        const char* name;
        ObjectTexts texts;
        QStringList values;
    } cases[] = {
        {"ARowBodysElseIf",
         {.body = "nPrice = empty()\r\nIf items.item_no = \"NUT-M8\" Then\r\nvLabel = \"nut\"\r\n"
                  "ElseIf get.code(\"KIND\", Left(items.item_no, 3)) = \"bolt\" Then\r\nvLabel = \"B\"\r\n"
                  "Else\r\nvLabel = get.code(\"UNIT\", items.unit)\r\nEnd If\r\n"
                  "varstr_item = items.item_no\r\nmigrate item_prices.csv\r\ndump 1",
          .rule = "vLabel"},
         {"B", "nut", "pcs"}},
        {"ALoopConditionInAFunction",
         {.function = "Function Label(i)\r\nl = \"-\"\r\nn = 0\r\n"
                      "Do While get.code(\"KIND\", i) <> \"nut\" And n < 2\r\n"
                      "l = l & get.code(\"UNIT\", \"KG\")\r\nn = n + 1\r\nLoop\r\nLabel = l\r\nEnd Function",
          .rule = "Label(Left(items.item_no, 3))"},
         {"-kgkg", "-", "-kgkg"}},
        {"AnIncludedLibraryFunctionAndTheRule",
         {.library = "table item_prices.csv\r\nFunction LatestPrice(p)\r\n\tLatestPrice = CDbl(p)\r\n"
                     "End Function\r\nFunction UnitOf(u)\r\n\tUnitOf = UCase(get.code(\"UNIT\", u))\r\n"
                     "End Function",
          .rule = "UnitOf(items.unit) & get.code(\"UNIT\", \"KG\")"},
         {"PCSkg", "PCSkg", "PCSkg"}},
        {"ThePrecondition",
         {.precondition = "vKg = get.code(\"UNIT\", \"KG\")\r\n"
                          "If get.code(\"UNIT\", \"PCS\") = \"pcs\" Then\r\nmigrate items\r\nEnd If",
          .rule = "vKg"},
         {"kg", "kg", "kg"}},
        {"TheVariables",
         {.variables = "Dim nPrice\r\nDim varstr_item\r\n#include <latestprice>\r\nDim vKg\r\n"
                       "vKg = get.code(\"UNIT\", \"KG\")",
          .rule = "vKg"},
         {"kg", "kg", "kg"}},
        {"ASelectsRowBodyInThePrecondition",
         {.precondition = "select * from items selectdo\r\n"
                          "If get.code(\"KIND\", Left(items.item_no, 3)) = \"nut\" Then\r\n"
                          "vLabel = \"N\"\r\nElse\r\nvLabel = get.code(\"UNIT\", items.unit)\r\nEnd If\r\n"
                          "dump 1\r\nendselect",
          .rule = "vLabel"},
         {"pcs", "N", "pcs"}},
        {"EveryPlaceAtOnce",
         {.precondition = "vKg = get.code(\"UNIT\", \"KG\")\r\nmigrate items",
          .body = "nPrice = empty()\r\n"
                  "If get.code(\"KIND\", Left(items.item_no, 3)) = \"nut\" Then\r\n"
                  "vLabel = \"N\"\r\nElse\r\nvLabel = get.code(\"UNIT\", items.unit)\r\nEnd If\r\n"
                  "varstr_item = items.item_no\r\nmigrate item_prices.csv\r\ndump 1",
          .variables = "Dim nPrice\r\nDim varstr_item\r\n#include <latestprice>\r\nDim vPcs\r\n"
                       "vPcs = get.code(\"UNIT\", \"PCS\")",
          .function = "Function Kind(i)\r\nKind = get.code(\"KIND\", i)\r\nEnd Function",
          .rule = "vLabel & vKg & vPcs & Kind(Left(items.item_no, 3)) & get.code(\"UNIT\", items.unit)"},
         {"pcskgpcsboltpcs", "Nkgpcsnutpcs", "pcskgpcspcs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the texts that the previous case changed before putting in this one's.
        write(c.texts);
        EXPECT_EQ(column(QStringLiteral("tcibd001"), QStringLiteral("tcibd001"), 1)
                      .join(QLatin1Char('|'))
                      .toStdString(),
                  c.values.join(QLatin1Char('|')).toStdString());
    }
}

// An unknown code outside the rules stops the object's script with error 217, naming where the
// lookup stands, and the command ends with 1.
TEST_P(LookupOutsideRulesRoad, AnUnknownCodeIsError217)
{
    // The function F is not called by any text of its case, and the error is expected
    // nevertheless: the lookup is refused while the script is generated, not when it runs.
    const struct
    {
        const char* name;
        ObjectTexts texts;
        // The part of the error output that tells the places apart; the sentence about the missing
        // code is the same for all four cases.
        const char* place;
    } cases[] = {
        {"ThePrecondition",
         {.precondition = "If get.code(\"NOSUCH\", \"KG\") = \"kg\" Then\r\nmigrate items\r\nEnd If"},
         "ERROR in ProcessPreconditionTag :217"},
        {"ARowBody",
         {.body = "x = get.code(\"NOSUCH\", items.unit)\r\nvarstr_item = items.item_no\r\ndump 1"},
         "ERROR in ProcessMigrateTag :217"},
        {"AFunction",
         {.function = "Function F(u)\r\nF = get.code(\"NOSUCH\", u)\r\nEnd Function"},
         "ERROR in ProcessFunctionTag :217"},
        {"TheVariables",
         {.variables =
              "Dim nPrice\r\nDim varstr_item\r\n#include <latestprice>\r\nx = get.code(\"NOSUCH\", 1)"},
         "Hint : Variables :"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.texts);
        const HostRun written = runQorx({"generate-legacy-xml", "--repo", repoString(), "--profile", "2",
                                         "--objects", "tcibd001", "--out", xml});
        // Writing the document succeeds even with the unknown code, which is not reported until
        // the scripts are generated. ASSERT_EQ works here because a test body returns void, and it
        // ends the whole test, leaving the remaining cases unrun.
        ASSERT_EQ(written.rc, 0) << written.err.toStdString();
        // No --separator is given, as this test reads no data file.
        const HostRun generated = runQorx({"generate-legacy-scripts", "--xml", xml, "--out",
                                           temp.file(QStringLiteral("scripts")), "--driver", "SQLL2"});
        // Not fatal, so the two message checks still run and show the error output if the exit
        // code is wrong.
        EXPECT_EQ(generated.rc, 1);
        EXPECT_TRUE(generated.err.contains(QLatin1String(c.place))) << generated.err.toStdString();
        EXPECT_TRUE(generated.err.contains(
            QLatin1String("Conversion code NOSUCH not present in Conversion code XML. Cannot proceed.")))
            << generated.err.toStdString();
    }
}

// A TEST_P runs only for fixtures that are instantiated, and the derived fixture is a suite of its
// own, so each needs its line here.
QORX_INSTANTIATE_REPOSITORY_TEST(LookupRoad);
QORX_INSTANTIATE_REPOSITORY_TEST(LookupOutsideRulesRoad);

} // namespace
