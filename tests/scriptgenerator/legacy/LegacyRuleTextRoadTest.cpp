#include "HostRun.h"
#include "LegacyTestSupport.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy::test;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

// A document of one object over the legacy items table (item number, description, unit), as the
// legacy XML generator writes it: rule texts escaped twice. Its row body (%BODY%) and the rule of
// the description field (%RULE%, a statement rule) come from the test.
const char* const Document = R"X(<TCIBD001 TYPE = "M" TARGETTABLES = "tcibd001">
 <INFO>
 <TCIBD001>
<TFLD> <ITEM DOMA = "tcitem" COMB = "N" CHLD = ""  TYPE = "S" LENG = "16" BDEC = "0" ADEC  = "0"  >  </ITEM>
 <DSCA DOMA = "tcnama" COMB = "N" CHLD = ""  TYPE = "S" LENG = "35" BDEC = "0" ADEC  = "0"  >  </DSCA>
</TFLD><IND> <IND-1 NUMB = "1"  PART = "ITEM" DUPL = "N" ACTI = "Y"  >  </IND-1 >
</IND> </TCIBD001><INCLUDE></INCLUDE><VAR> Dim nText </VAR><SRC_INFO><ITEMS><DSN>%DSN%</DSN>
<LOGN></LOGN>
<PSWD></PSWD>
<SFLD>items_item_no|items_description|items_unit|</SFLD></ITEMS>
</SRC_INFO> </INFO>
<PRE-CONDITIONS> migrate items </PRE-CONDITIONS>
<ITEMS><S>select  items.item_no  as items_item_no,items.description  as items_description,items.unit  as items_unit  from items</S><D>%BODY%</D></ITEMS>
<DUMP-1 TARGET="tcibd001">
<ITEM TYPE = "0">items_item_no</ITEM>
<DSCA TYPE = "1" TVAR = "var_tcibd001_dsca">%RULE%</DSCA>
</DUMP-1>
</TCIBD001>
)X";

// Rule text as the document holds it: its double quotes, ampersands and angle brackets escaped
// twice.
QString inDocument(QString rule)
{
    rule.replace(QLatin1Char('&'), QStringLiteral("&amp;amp;"))
        .replace(QLatin1Char('"'), QStringLiteral("&amp;quot;"))
        .replace(QLatin1Char('<'), QStringLiteral("&amp;lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&amp;gt;"));
    return rule;
}

struct RuleTextCase
{
    const char* name;
    QString body; // the row body of the items
    QString rule; // of the description
    QString value;
};

class RuleTextRoad : public ::testing::TestWithParam<RuleTextCase>
{
protected:
    void SetUp() override
    {
        auto legacy = qorx::db::Connection::open(source, qorx::db::OpenMode::CreateIfMissing);
        legacy->exec(QStringLiteral("create table items (item_no text, description text, unit text)"));
        legacy->exec(QStringLiteral("insert into items values ('BOLT-M8-40', 'Hex bolt', 'PCS'), "
                                    "('NUT-M8', 'Hex nut', 'PCS')"));
    }

    qorx::test::TempDir temp;
    const QString source = temp.file(QStringLiteral("legacy.db"));
    const QString xml = temp.file(QStringLiteral("xml"));
};

// Rule text, a row body or a field's statement rule, is read as tokens: a two-word keyword is
// one whatever blanks, tabs or continued lines stand between its words, and a literal reaches
// the data as written, whatever it holds. The script is generated and run; each item's
// description (column 1) shows what the text made of it.
TEST_P(RuleTextRoad, IsReadAsTokensAndItsLiteralsReachTheData)
{
    const RuleTextCase& c = GetParam();
    writeDocument(QDir(xml).filePath(QStringLiteral("xConversionCodes")),
                  QStringLiteral("<CONVERSION-CODES><SEX>M-1~|~F-2</SEX></CONVERSION-CODES>"));
    writeDocument(QDir(xml).filePath(QStringLiteral("tcibd/xtcibd0010")),
                  QString::fromLatin1(Document)
                      .replace(QStringLiteral("%DSN%"), source)
                      .replace(QStringLiteral("%BODY%"), inDocument(c.body))
                      .replace(QStringLiteral("%RULE%"), inDocument(c.rule)));
    const HostRun generated =
        runQorx({"generate-legacy-scripts", "--xml", xml, "--out", temp.file(QStringLiteral("scripts")),
                 "--driver", "SQLL2", "--separator", ";"});
    ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
    const HostRun run = runQorx({"run-script", temp.file(QStringLiteral("scripts/tcibd001.vbs")), "--out",
                                 temp.file(QStringLiteral("run"))});
    ASSERT_EQ(run.rc, 0) << run.out.toStdString() << run.err.toStdString();
    QStringList values;
    for (const QString& line : qorx::readLatin1File(temp.file(QStringLiteral("run/tcibd001.dat")))
                                   .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        values << line.section(QLatin1Char(';'), 1, 1);
    EXPECT_EQ(values, QStringList(2, c.value));
}

const QString Literal = QStringLiteral("it's a|b  c\td & <e> \"\"q\"\" \xff & O''Brien");
const QString LiteralValue = QStringLiteral("it's a|b  c\td & <e> \"q\" \xff & O''BrienPCS");

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleTextRoad,
    ::testing::Values(
        RuleTextCase{
            "SelectTabCaseInARuleWithApostrophesInItsComment", "dump 1",
            "Select\tCase items_unit ' the unit's 'x'\r\nCase \"PCS\"\r\nvar_tcibd001_dsca = \"p\"\r\n"
            "End\tSelect",
            "p"},
        RuleTextCase{
            "SelectCaseOverAContinuedLine", "dump 1",
            "Select _\r\n  Case items_unit\r\nCase \"PCS\"\r\nvar_tcibd001_dsca = \"p\"\r\nEnd _\r\nSelect",
            "p"},
        RuleTextCase{
            "SelectTabCaseInARowBodyWithApostrophesInItsComment",
            "Select\tCase items_unit ' the unit's 'x'\r\nCase \"PCS\"\r\nnText = \"p\"\r\nEnd Select\r\n"
            "dump 1",
            "var_tcibd001_dsca = nText", "p"},
        RuleTextCase{"LiteralInARowBody", "nText = \"" + Literal + "\" & items_unit\r\ndump 1",
                     "var_tcibd001_dsca = nText", LiteralValue},
        RuleTextCase{"LiteralInARule", "dump 1", "var_tcibd001_dsca = \"" + Literal + "\" & items_unit",
                     LiteralValue},
        RuleTextCase{
            "KeywordsInsideLiterals", "nText = \"x selectdo dump 1 endselect\"\r\ndump 1",
            "If nText <> \"\" Then var_tcibd001_dsca = \"select Case 'a' else\" Else var_tcibd001_dsca = 1",
            "select Case 'a' else"}),
    [](const ::testing::TestParamInfo<RuleTextCase>& info) { return std::string(info.param.name); });

} // namespace
