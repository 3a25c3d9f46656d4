#include "HostRun.h"
#include "LegacyTestSupport.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy::test;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

const QString Samples = QStringLiteral(QORX_SAMPLES_DIR);

// The statements of a sample SQL file (they hold no ";" in literals). The samples write a line
// break as SQLite's char(13, 10); PostgreSQL spells it chr.
void execFile(qorx::db::Connection& c, const QString& path, qorx::db::Engine engine)
{
    QString text = qorx::readLatin1File(path);
    if (engine == qorx::db::Engine::PostgreSQL)
        text.replace(QStringLiteral("char(13, 10)"), QStringLiteral("chr(13) || chr(10)"))
            .replace(QStringLiteral("char(9)"), QStringLiteral("chr(9)"));
    for (QString statement : text.split(QLatin1Char(';'))) {
        QStringList lines;
        for (const QString& l : statement.split(QLatin1Char('\n')))
            if (!l.trimmed().startsWith(QLatin1String("--")))
                lines << l;
        statement = lines.join(QLatin1Char('\n')).trimmed();
        if (!statement.isEmpty())
            c.exec(statement);
    }
}

// The sample legacy profile in a repository of either engine: the sample ERP dictionary, the
// legacy database imported, the profile's objects. Each test gives a field a rule, writes the
// documents, generates the scripts and runs them into data files.
class LookupRoad : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDirIterator files(Samples + QStringLiteral("/dictionary/erp6"), QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString copy =
                temp.file(QStringLiteral("erp6/") +
                          QDir(Samples + QStringLiteral("/dictionary/erp6")).relativeFilePath(file));
            QDir().mkpath(QFileInfo(copy).absolutePath());
            QFile::copy(file, copy);
        }
        const HostRun dictionary =
            runQorx({"load-dictionary", "--repo", repoString(), "--application", "ERP6", "--folder",
                     temp.file(QStringLiteral("erp6")), "--description", "ERP 6"});
        ASSERT_EQ(dictionary.rc, 0) << dictionary.err.toStdString();
        execFile(*qorx::db::Connection::open(source, qorx::db::OpenMode::CreateIfMissing),
                 Samples + QStringLiteral("/legacy/source.sql"), qorx::db::Engine::SQLite);
        const HostRun imported = runQorx({"import-source", "--repo", repoString(), "--application", "LEGACY",
                                          "--source", source, "--all", "--files", temp.path()});
        ASSERT_EQ(imported.rc, 0) << imported.err.toStdString();
        execFile(connection(), Samples + QStringLiteral("/legacyxml/demo.sql"), engine());
        QDir().mkpath(xml);
        QFile::copy(Samples + QStringLiteral("/legacy/item_prices.csv"),
                    QDir(xml).filePath(QStringLiteral("item_prices.csv")));
    }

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
        EXPECT_EQ(written.rc, 0) << written.err.toStdString();
        const HostRun generated =
            runQorx({"generate-legacy-scripts", "--xml", xml, "--out", temp.file(QStringLiteral("scripts")),
                     "--driver", "SQLL2", "--separator", ";"});
        EXPECT_EQ(generated.rc, 0) << generated.err.toStdString();
        const QString data = temp.file(QStringLiteral("run/") + table + QStringLiteral(".dat"));
        QFile::remove(data);
        const HostRun run = runQorx({"run-script", temp.file(QStringLiteral("scripts/") + table + ".vbs"),
                                     "--data", xml, "--out", temp.file(QStringLiteral("run"))});
        EXPECT_EQ(run.rc, 0) << run.out.toStdString() << run.err.toStdString();
        QStringList values;
        for (const QString& line :
             qorx::readLatin1File(data).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            values << line.section(QLatin1Char(';'), column, column);
        return values;
    }

    qorx::test::TempDir temp;
    const QString source = temp.file(QStringLiteral("legacy.db"));
    const QString xml = temp.file(QStringLiteral("xml"));
};

// A lookup is computed where it stands, for every record, in a condition as in an expression:
// the items are BOLT-M8-40, NUT-M8 and DRILL-HSS-8, all of unit PCS, which the conversion code
// UNIT gives as pcs (and KG as kg). The description field (column 1) shows what the rule made.
TEST_P(LookupRoad, ALookupIsComputedWhereItStands)
{
    const struct
    {
        const char* name;
        QString rule;
        int type;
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
        {"AnExpressionEndingInAComment",
         "items.description ' the text",
         0,
         {"Hex bolt M8 x 40, zinc", "Hex nut M8, zinc", "HSS drill bit 8 mm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rule(QStringLiteral("001"), QStringLiteral("dsca"), c.rule, c.type);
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
    c.exec(QStringLiteral("insert into zqlgy115 (code, dsca, ival, oval) values (?, ?, ?, ?), (?, ?, ?, ?)"),
           {"GRP", "Group", "GBR", "uk", "GRP", "Group", "NLD", "nl"});
    const QVariantList key = {2, "B61U", "a7", "lgcy", "tc", "com", "010"};
    c.exec(
        QStringLiteral("insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, "
                       "vari, stbl, comt, isms) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        key + QVariantList{"migrate customers", "V", "demo", "", "customers", "Customers", 0});
    for (const auto& [icod, qury] : {std::pair{"S", "select * from customers"}, std::pair{"D", "dump 1"}})
        c.exec(
            QStringLiteral("insert into zqmap130 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, "
                           "sflno, icod, qury) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            key + QVariantList{"zq", "tbl", "customers", icod, qury});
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
        c.exec(QStringLiteral("delete from zqmap140 where tflno = ?"), {"010"});
        for (const auto& [field, text, type] : {std::tuple{"cuno", QStringLiteral("customers.cust_no"), 0},
                                                std::tuple{"crlm(1)", QString::fromLatin1(r.rule), r.type}})
            c.exec(QStringLiteral(
                       "insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, "
                       "mrul, type, stat) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   key + QVariantList{1, field, text, type, "A"});
        EXPECT_EQ(column(QStringLiteral("tccom010"), QStringLiteral("tccom010"), 4),
                  (QStringList{"uk", "nl", ""}));
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(LookupRoad);

} // namespace
