/*
 * Checks how "select table.*" is rewritten into a list of the fields a conversion object really
 * uses. A document is loaded into a generator state, the word list is built from it, and query
 * texts are then replaced using that list. One test calls the list builder directly to pin its
 * line breaks, and the last runs the whole generator with the setting switched on. The word list
 * must be built before a replacement is asked for.
 */
#include "ScriptGenTestSupport.h"
#include "SelectStarReplacer.h"
#include "StepFixture.h"
#include "TestDocuments.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen;
using namespace qorx::scriptgen::test;

namespace {

// The source fields are listed as ordn, lino, pono, cuno, but cuno appears in no dump, index or
// query and must not be selected. The index brings in ordn and pono, and the dumps add lino, which
// gives the order ordn, pono, lino.
const QString SelectXml = QStringLiteral(R"(<ACORD800 TYPE ="F" TARGETTABLES = "acord800">
 <INFO>
<SRCFIELD>acord801.ordn , acord801.lino , acord801.pono , acord801.cuno , </SRCFIELD><SRCINDEX> <acord801._index1> acord801.ordn , acord801.pono ,  </acord801._index1></SRCINDEX><SOURCETABLES>acord801</SOURCETABLES> </INFO>
<PRE-CONDITIONS>
migrate acord801
</PRE-CONDITIONS>
<acord801>
select acord801.*
from acord801
order by acord801._index1
selectdo
dump 1
endselect
</acord801>
<DUMP-1 TARGET="acord800">
<ORDN TYPE = "0"><VALUE>acord801.ordn</VALUE></ORDN>
<LINO TYPE = "0"><VALUE>acord801.lino</VALUE></LINO>
<CNTR TYPE = "0"><VALUE>tacord801.count</VALUE></CNTR>
</DUMP-1>
</ACORD800>)");

class SelectStar : public StepFixture
{
protected:
    // The replacer that builds the word list is a temporary, and each replacement makes another
    // one, so the list has to be carried by the shared state.
    void SetUp() override
    {
        load(SelectXml);
        SelectStarReplacer(state).BuildQueryWordList();
    }
    QString replace(const QString& text)
    {
        // Starts with a text no query can produce, so a call that reports success without writing
        // its output is noticed.
        QString out = QStringLiteral("<unchanged>");
        EXPECT_TRUE(SelectStarReplacer(state).Replace_Select_Star(text, out));
        return out;
    }
};

// The index named in the order-by clause brings its fields first; the fields used in the dump
// follow, each once.
const QString Acord801Fields = QStringLiteral("  acord801.ordn , acord801.pono , acord801.lino  ");

// One query text and its exact rewritten form. The name is free text, as it is merely printed when
// the comparison fails.
struct SelectCase
{
    const char* name;
    QString in;
    QString expected;
};

} // namespace

TEST_F(SelectStar, SelectListsAreReplacedByTheUsedFields)
{
    // A rewritten statement is laid out anew: the tab before select becomes a line break, select
    // is put in lower case, from keeps its own case, and a comment behind the star is dropped. A
    // star with no table, or with a table the document does not use, stays but gets the new layout
    // all the same. A list without a star and a select without a from come back untouched, tabs
    // included.
    const SelectCase cases[] = {
        {"all fields of a used table", QStringLiteral("\n\tselect acord801.*\n\tfrom acord801"),
         QStringLiteral("\n\nselect ") + Acord801Fields + QStringLiteral("\nfrom acord801")},
        {"capitals and a tab after select", QStringLiteral("\n\tSELECT\tacord801.*\n\tFROM acord801"),
         QStringLiteral("\n\nselect ") + Acord801Fields + QStringLiteral("\nFROM acord801")},
        {"comment after the star", QStringLiteral("\n\tselect acord801.* | all of them\n\tfrom acord801"),
         QStringLiteral("\n\nselect ") + Acord801Fields + QStringLiteral("\nfrom acord801")},
        {"star without table", QStringLiteral("\n\tselect *\n\tfrom acord801"),
         QStringLiteral("\n\nselect  * \nfrom acord801")},
        {"table used nowhere", QStringLiteral("\n\tselect acord809.*\n\tfrom acord809"),
         QStringLiteral("\n\nselect  acord809.* \nfrom acord809")},
        {"star and a plain field", QStringLiteral("\n\tselect acord801.*, acord809.x\n\tfrom acord801"),
         QStringLiteral("\n\nselect ") + Acord801Fields + QStringLiteral(", acord809.x \nfrom acord801")},
        {"list without star stays", QStringLiteral("\n\tselect acord801.ordn\n\tfrom acord801"),
         QStringLiteral("\n\tselect acord801.ordn\n\tfrom acord801")},
        {"select without from", QStringLiteral("\n\tselect acord801.*\n\twhere x"),
         QStringLiteral("\n\tselect acord801.*\n\twhere x")},
        {"select at the first character", QStringLiteral("select acord801.* from acord801"),
         QStringLiteral("s\nselect ") + Acord801Fields + QStringLiteral("\nfrom acord801")},
        // Literals keep their blanks and commas; a "select " or "from" inside one is text.
        {"literal in the select list",
         QStringLiteral("\n\tselect \"a, b | c\" , acord801.*\n\tfrom acord801"),
         QStringLiteral("\n\nselect  \"a, b | c\" ,") + Acord801Fields + QStringLiteral("\nfrom acord801")},
        {"select and from inside literals",
         QStringLiteral("\n\tx = \"select \" & \"from\"\n\tselect acord801.*\n\tfrom acord801"),
         QStringLiteral("\n\tx = \"select \" & \"from\"\n\nselect ") + Acord801Fields +
             QStringLiteral("\nfrom acord801")},
        {"two statements",
         QStringLiteral("\n\tselect acord801.*\n\tfrom acord801\n\tselect *\n\tfrom acord809"),
         QStringLiteral("\n\nselect ") + Acord801Fields +
             QStringLiteral("\nfrom acord801\n\nselect  * \nfrom acord809")},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replace(c.in).toStdString(), c.expected.toStdString());
    }
}

// Has no SetUp, unlike the fixture above, because its test computes the document before loading
// it.
class SelectStarFieldList : public StepFixture
{
};

// Builds a document with twelve used fields, enough to need two line breaks in the list.
TEST_F(SelectStarFieldList, TwelveFieldsBreakBeforeTheFifthAndTheTenth)
{
    QString srcField;
    QString dump;
    for (int i = 1; i <= 12; ++i) {
        // Pads the number to two digits, giving f01 to f12, so that no field name is the beginning
        // of another one.
        const QString field = QStringLiteral("acord802.f%1").arg(i, 2, 10, QLatin1Char('0'));
        srcField += field + QStringLiteral(" , ");
        // The first arg call fills both places marked %1, the opening and the closing tag; the
        // second puts the field name in between.
        dump += QStringLiteral("<F%1 TYPE = \"0\">%2</F%1>\n").arg(i).arg(field);
    }
    // There is no index section, so the expected order is simply that of the fields in the dump.
    const QString xml =
        QStringLiteral("<ACORD800 TYPE=\"F\" TARGETTABLES=\"acord800\"><INFO><SRCFIELD>") + srcField +
        QStringLiteral("</SRCFIELD></INFO><PRE-CONDITIONS>x</PRE-CONDITIONS><DUMP-1 TARGET=\"acord800\">") +
        dump + QStringLiteral("</DUMP-1></ACORD800>");
    load(xml);
    SelectStarReplacer replacer(state);
    replacer.BuildQueryWordList();
    QString fields;
    // Starts as false so that the check below proves the call has set it.
    bool ok = false;
    replacer.BuildSelectFieldList(QStringLiteral("acord802.*"), fields, ok);
    EXPECT_TRUE(ok);
    QString expected = QStringLiteral(" ");
    for (int i = 1; i <= 12; ++i) {
        // The break goes before the fifth and tenth field, after the comma of the one before. The
        // lines therefore hold four, five and three fields.
        if (i % 5 == 0)
            expected += CRLF + T + T;
        expected += QStringLiteral(" acord802.f%1 ").arg(i, 2, 10, QLatin1Char('0'));
        if (i < 12)
            expected += QStringLiteral(",");
    }
    // Together with the blank after f12 this makes two at the end, matching the two at the start.
    expected += QStringLiteral(" ");
    EXPECT_EQ(fields.toStdString(), expected.toStdString());
}

// The replacement as it reaches a written script. The query does not order by an index, so the
// fields come in the order the dumps use them.
TEST(SelectStarScript, MainQueriesOfAGeneratedScriptAreReplaced)
{
    GeneratorRun run;
    // Has to be set before generating; the other runs leave the setting alone and keep the star in
    // their queries.
    run.settings().ReplaceSelectStar = true;
    ASSERT_TRUE(run.generate(QStringLiteral("acord400"), OrdinaryXml)) << run.log().toStdString();
    // The ordinary object uses acord401.ordn, acord401.pono and acord401.desc in its dumps.
    EXPECT_TRUE(run.script(QStringLiteral("pdllfacord4000"))
                    .contains(QStringLiteral(
                        "\n\nselect   acord401.ordn , acord401.pono , acord401.desc  \nfrom acord401")))
        << run.script(QStringLiteral("pdllfacord4000")).toStdString();
}
