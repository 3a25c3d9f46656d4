/*
 * Checks the rule printer by comparing its listings with expected text written out here, line ends
 * and font tags included. The fixture class fills a repository through one connection and hands
 * out configured printers; a test then changes rows or settings, calls GenerateScript and reads
 * the sections back through the getters. The small helpers above the tests build the marked-up
 * fragments from which expected listings are assembled, and several tests walk a table of named
 * cases. Settings and rows must be in place before GenerateScript runs, because the getters return
 * what the last successful run collected.
 */
#include "PrintRows.h"
#include "QtPrinters.h"

#include "QorxPrintMORules.h"
#include "RepositorySchema.h"
#include "StatementFaults.h"
#include "TestRepository.h"

#include "db/Database.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qorx;
using namespace qorx::printrules;
using namespace qorx::test::print;
namespace fixture = qorx::test::fixture;

namespace {

// Expected text spells out both characters, since the comparisons are exact and a bare line feed
// would not match.
const QString CRLF = QStringLiteral("\r\n");

// Tag case matters to the exact comparisons: this colour is written in lower case, while red()
// writes its own with a capital.
QString blue(const char* word)
{
    return QStringLiteral("<font Color=blue>") + QString::fromLatin1(word) + QStringLiteral("</font>");
}

QString red(const char* word)
{
    return QStringLiteral("<font Color=Red>") + QString::fromLatin1(word) + QStringLiteral("</font>");
}

// Adds the text as given, with no escaping. A caller that expects escaped documentation passes it
// already escaped, as in "|*a &lt;b&gt;".
QString teal(const QString& text)
{
    return QStringLiteral("<font Color=teal>") + text + QStringLiteral("</font>");
}

QString heading(const QString& text)
{
    return QStringLiteral("<font style=Background-Color:#dddddd;Color:#000000>") + text +
           QStringLiteral("</font>");
}

QString banner(const char* title)
{
    return QStringLiteral("<font style=Background-Color:#c0c0c0;Color:#000000>") +
           QString::fromLatin1(title) + QStringLiteral("</font>");
}

// The message in place of a source table without main-query rows: a line of its own.
QString noMainQuery(const QString& target, const QString& source)
{
    return QStringLiteral(" No Proper  Main Query maintained for the Target - Source table combination ") +
           target + QStringLiteral(" -- ") + source + CRLF;
}

// The message in place of a dump without rules: a line of its own that names the dump.
QString noRule(const char* dump)
{
    return QStringLiteral("No Rule is maintained for Dump-") + QLatin1String(dump) + QStringLiteral(".") + CRLF;
}

// The fixture's tcibd001: its main query for source tcibd001, without the section's final CRLF.
QString tcibd001Query()
{
    // Begins with the CRLF that precedes a source's heading. The run of bare CRLFs before
    // endselect comes from slots that hold no part, so their number is part of the expected
    // layout.
    return CRLF + heading(QStringLiteral("Migrate tcibd001")) + CRLF + blue("select") + " tcibd001.*" + CRLF +
           blue("from") + " tcibd001" + CRLF + blue("selectdo") + CRLF + "\t \ti = i + 1" + CRLF + CRLF +
           CRLF + CRLF + blue("endselect") + CRLF + "\t message(\"done\")" + CRLF;
}

// The fixture's dump 1 of tcibd001.
QString tcibd001Dump()
{
    // Covers the forms a dump line can take: a field with a rule, a field without one ("Missing
    // rule"), and an array field with a line for each element. The rule of pric(2) spans three
    // lines, and its continuation lines are printed without the field name.
    return heading(QStringLiteral("Dump-1")) + CRLF + "tcibd001.item\ttcibd001.item" + CRLF +
           "tcibd001.dsca\ttcibd001.dsca" + CRLF + "tcibd001.kitm\ttckitm.purchased" + CRLF +
           "tcibd001.cdat\tMissing rule" + CRLF + "tcibd001.pric(1)\ttcibd001.pric(1)" + CRLF +
           "tcibd001.pric(2)\t" + blue("if") + " tcibd001.pric(2) > 0 " + blue("then") + CRLF +
           "\tvar.pric(2) = tcibd001.pric(2)" + CRLF + blue("endif") + CRLF +
           "tcibd001.pric(3)\tMissing rule" + CRLF;
}

// Every row of every repository table, for proving that printing writes nothing.
QStringList everyRow(db::Connection& c)
{
    // The table names come from the schema description, so a table added there is included in the
    // comparison without a change here.
    QStringList tables;
    for (const schema::Table& t : schema::tables())
        tables << t.name;
    return test::tableRows(c, tables);
}

// Gives each test a filled repository and a way to make printers for it. Printers get the
// repository's connection string, not the connection object the tests use to arrange rows.
class PrintTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        test::RepositoryTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        fixture::buildRepositoryFixture(connection());
    }

    // Returns a printer set up for the customer profile's current rows. Tests for another profile,
    // customer, version or revision override these settings before they call GenerateScript.
    std::unique_ptr<PrintMORulesFacade> printer(const QString& code = QStringLiteral("tcibd001"),
                                                Flavour flavour = Flavour::Standard)
    {
        std::unique_ptr<PrintMORulesFacade> p;
        if (flavour == Flavour::Standard)
            p = std::make_unique<QorxPrintMORules>();
        else
            p = std::make_unique<QorxPrintLgyMORules>();
        p->setActiveConnectionString(repoString());
        p->setMigrationProfile(fixture::CustomerProfile);
        p->setVersion(fixture::Version);
        p->setRelease(fixture::Release);
        p->setCustomer(fixture::Customer);
        // The code is cut by position: two characters of package, three of module, and the rest as
        // table. "tcibd001" gives tc, ibd and 001; "zqtblORDERS" gives zq, tbl and ORDERS, so a
        // table name may have any length.
        p->setPackageName(code.mid(0, 2));
        p->setModuleName(code.mid(2, 3));
        p->setTableName(code.mid(5));
        return p;
    }

    // Changes one column of tcibd001's header row.
    void setHeader(const char* column, const QVariant& value)
    {
        // A column name cannot be a bound parameter, so it is put into the statement text, while
        // the value is bound and an empty QVariant stores NULL. The condition names no revision,
        // so stored revisions of this object with the same keys would change too.
        connection().exec(
            QStringLiteral("update zqmap120 set %1 = ? where mprf = 2 and tcpac = 'tc' and tcmod = 'ibd' "
                           "and tflno = '001' and cust = 'CUS1'")
                .arg(QString::fromLatin1(column)),
            {value});
    }
};

// The tests are parameterised with TEST_P and run only for the parameters that such an
// instantiation supplies.
QORX_INSTANTIATE_REPOSITORY_TEST(PrintTest);

// Pins the order of the sections, the banners and the blank lines between them in one exact
// comparison. The other tests mostly look at single sections, so a change to the spacing between
// sections shows up here.
TEST_P(PrintTest, WholeListingOfASmallObject)
{
    // One bar character and 78 asterisks, 79 characters in all.
    const QString bar = QStringLiteral("|") + QString(78, u'*');
    // The query helper leaves out the section's final CRLF, so two follow it here: one ends the
    // section and one separates it from the next banner.
    const QString expected =
        QStringLiteral("<font Color=teal>") + CRLF + bar + CRLF +
        "|***  DLL to dump data for the target table - tcibd001" + CRLF + "|***  Script Type : Library" +
        CRLF + bar + CRLF + "</font>" + CRLF + banner("*************** Variables Section **********") + CRLF +
        CRLF + red("table") + "\tttcibd001\t" + CRLF + CRLF + red("long") + " i\t\t" + CRLF + red("string") +
        " s(10)\t\t" + CRLF + CRLF + banner("*************** PreCondion Section *********") + CRLF +
        blue("migrate") + " tcibd001" + CRLF + blue("dump") + " 1" + CRLF +
        banner("*************** MainQuery Section **********") + CRLF + tcibd001Query() + CRLF + CRLF +
        banner("*************** Dumps Section *************") + CRLF + tcibd001Dump() + CRLF +
        banner("*************** Functions Section **********") + CRLF + blue("function") + " " +
        blue("extern") + " " + blue("long") + " calc()" + CRLF + "{" + CRLF + "\treturn(0)" + CRLF + "}" +
        CRLF;

    auto p = printer();
    ASSERT_TRUE(p->GenerateScript()) << p->errorMessage().toStdString();
    EXPECT_EQ(p->getScripts(), expected);
    EXPECT_EQ(p->getDumps(), tcibd001Dump());
    EXPECT_EQ(p->errorMessage(), QString());
    // A second listing on the same instance holds only that listing.
    ASSERT_TRUE(p->GenerateScript(true));
    EXPECT_EQ(p->getScripts(), expected);
}

// One way to make a listing fail, together with the complete error message it must give.
struct FailureCase
{
    const char* name;
    // Runs after a good listing on the same printer, and may change the repository, the printer's
    // settings or both.
    std::function<void(db::Connection&, PrintMORulesFacade&)> arrange;
    QString expected;
};

// Where a message starts with a number, the text follows it without a separator. The revision
// cases differ in kind: "abc" is no number and gives a type mismatch, 70000 is a number but
// overflows, and "Checkout" is not taken for the keyword "checkout", so it is treated as a number
// that cannot be read.
const FailureCase kFailures[] = {
    {"ProfileMissing", [](db::Connection&, PrintMORulesFacade& p) { p.setMigrationProfile(99); },
     "Profile 99 doesn't exist. "},
    {"DevelopmentVrcMissingWithLowerCaseScme",
     [](db::Connection& c, PrintMORulesFacade& p) {
         // Profile 7 has to exist, or the run would stop with the "doesn't exist" message before
         // it reaches the check on the development VRC. The row stays for the later cases, which
         // use the customer profile and so do not meet it.
         fixture::insertRow(c, "zqmap100",
                            {7, "ERP62", "ERP62", "B61A", "01", "CUS7", {}, {}, {}, "Seven", "y", 1});
         p.setMigrationProfile(7);
     },
     "No Development VRC present for this Profile:7"},
    {"MscriptWithoutParent", [](db::Connection&, PrintMORulesFacade& p) { p.setMscript(true); },
     "This is a M-Script for which parent is unknown"},
    {"RevisionNotANumber", [](db::Connection&, PrintMORulesFacade& p) { p.setRevision("abc"); },
     "13Type mismatch"},
    {"RevisionOutOfRange", [](db::Connection&, PrintMORulesFacade& p) { p.setRevision("70000"); },
     "6Overflow"},
    {"CheckoutInOtherCapitals", [](db::Connection&, PrintMORulesFacade& p) { p.setRevision("Checkout"); },
     "13Type mismatch"},
};

} // namespace

// Instantiated on both engines: each row arranges its failure after a good listing.
TEST_P(PrintTest, FailuresBeforeTheBannerKeepTheEarlierListing)
{
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        // A new printer for each case keeps one case's settings out of the next.
        auto p = printer();
        ASSERT_TRUE(p->GenerateScript());
        const QString earlier = p->getScripts();
        c.arrange(connection(), *p);
        // A failed run must leave the earlier listing untouched: the error is reported through
        // errorMessage and getScripts still returns the previous text.
        EXPECT_FALSE(p->GenerateScript());
        EXPECT_EQ(p->errorMessage(), c.expected);
        EXPECT_EQ(p->getScripts(), earlier);
    }
}

TEST_P(PrintTest, BadConnectionFailsWithTheDatabaseError)
{
    auto p = printer();
    p->setActiveConnectionString(QStringLiteral("Provider=Nowhere;Data Source=x"));
    EXPECT_FALSE(p->GenerateScript());
    // Only the start is compared: the database error number followed directly by the provider
    // message. What comes after that is left open.
    EXPECT_TRUE(
        p->errorMessage().startsWith(QString::number(db::DatabaseError) + QStringLiteral("Unknown provider")))
        << p->errorMessage().toStdString();
}

// Stores three states of one object side by side, namely revision 1, the checked-out copy and the
// current rows, and proves that a listing of one takes nothing from the others.
TEST_P(PrintTest, RevisionCheckoutAndCurrentRowsArePrintedEachAlone)
{
    db::Connection& c = connection();
    const Key current = object(QStringLiteral("tcibd001"));
    header(c, current, "migrate tcibd001\r\ndump 1", "int r", "tcibd001", "Items rev 1", {}, 1);
    queryPart(c, current, "tcibd001", "S", "select a from tcibd001", {}, 1);
    rule(c, current, 1, "item", "1", {}, 1);
    // Stored under revision 2, so the listing of revision 1 must still show dsca as "Missing
    // rule".
    rule(c, current, 1, "dsca", "2", {}, 2);
    function(c, current, "| revision one", 1);
    // The checked-out rows have a key of their own and no revision number. No function text is
    // stored for them, which is why that section is expected to be empty further down.
    const Key dev = checkedOut(QStringLiteral("tcibd001"));
    header(c, dev, "migrate tcibd001\r\ndump 1", "double d", "");
    queryPart(c, dev, "tcibd001", "S", "select dev from tcibd001");
    rule(c, dev, 1, "item", "\"dev\"");

    auto p = printer();
    // Blanks around the number are accepted, so this finds revision 1.
    p->setRevision(QStringLiteral(" 1 "));
    p->setDocs(QStringLiteral("Yes"));
    ASSERT_TRUE(p->GenerateScript()) << p->errorMessage().toStdString();
    // With docs set to "Yes" the header's documentation joins the title block, after a blank line
    // and inside the same teal tag.
    EXPECT_TRUE(p->getScripts().startsWith(teal(CRLF + "|" + QString(78, u'*') + CRLF +
                                                "|***  DLL to dump data for the target table - tcibd001" +
                                                CRLF + "|***  Script Type : Library" + CRLF + "|" +
                                                QString(78, u'*') + CRLF + CRLF + "Items rev 1") +
                                           CRLF + banner("*************** Variables Section **********")));
    EXPECT_EQ(p->getVars(),
              CRLF + red("table") + "\tttcibd001\t" + CRLF + CRLF + red("int") + " r\t\t" + CRLF);
    EXPECT_EQ(p->getMainQry(), CRLF + heading("Migrate tcibd001") + CRLF + blue("select") + " a " +
                                   blue("from") + " tcibd001" + CRLF + CRLF + CRLF + CRLF + CRLF + CRLF +
                                   blue("endselect") + CRLF);
    // Both revision 1 and the checked-out copy hold a rule for item alone, so the same list of
    // missing fields serves both expectations.
    QString missing;
    for (const char* f : {"dsca", "kitm", "cdat", "pric(1)", "pric(2)", "pric(3)"})
        missing += QStringLiteral("tcibd001.") + QString::fromLatin1(f) + "\tMissing rule" + CRLF;
    EXPECT_EQ(p->getDumps(), heading("Dump-1") + CRLF + "tcibd001.item\t1" + CRLF + missing);
    EXPECT_EQ(p->getFuncs(), teal("| revision one"));

    p = printer();
    p->setRevision(QStringLiteral("checkout"));
    ASSERT_TRUE(p->GenerateScript()) << p->errorMessage().toStdString();
    EXPECT_EQ(p->getVars(), CRLF + CRLF + red("double") + " d\t\t" + CRLF);
    EXPECT_EQ(p->getDumps(), heading("Dump-1") + CRLF + "tcibd001.item\t\"dev\"" + CRLF + missing);
    EXPECT_EQ(p->getFuncs(), QString());

    // The rows added above must not show in the current listing, which is still the fixture's own.
    p = printer();
    ASSERT_TRUE(p->GenerateScript());
    EXPECT_EQ(p->getDumps(), tcibd001Dump());

    // "checkout" on a profile without revision control looks under an empty VRC.
    Key standard = object(QStringLiteral("tcibd001"));
    standard.profile = fixture::StandardProfile;
    standard.customer = fixture::StandardCustomer;
    header(c, standard, "dump 1");
    p = printer();
    p->setMigrationProfile(fixture::StandardProfile);
    p->setCustomer(fixture::StandardCustomer);
    ASSERT_TRUE(p->GenerateScript());
    EXPECT_EQ(p->getPreCond(), blue("dump") + " 1");
    p->setRevision(QStringLiteral("checkout"));
    // The lookup finds no header, yet the run succeeds with empty sections; a missing object is
    // not an error.
    ASSERT_TRUE(p->GenerateScript());
    EXPECT_EQ(p->getPreCond(), QString());
    EXPECT_EQ(p->getVars(), CRLF + CRLF);
}

// An M-script is opened by one of its child tables but printed as its parent, and its dumps are
// searched for in all the parent's children.
TEST_P(PrintTest, MscriptPrintsItsParentAndLooksForDumpsInTheChildren)
{
    // A dump number in two child tables: the first table by code is listed.
    rule(connection(), object(QStringLiteral("tdsls401")), 1, "pono", "2");
    // Dump 2 is found in tdsls401, so its lines carry that table's fields although the listing is
    // for tdsls400.
    const QString dump2 = heading("Dump-2") + CRLF + "tdsls401.orno\ttdsls400.orno" + CRLF +
                          "tdsls401.pono\t1" + CRLF + "tdsls401.item\tMissing rule" + CRLF +
                          "tdsls401.oqua\tMissing rule" + CRLF;
    const QString dump1 = heading("Dump-1") + CRLF + "tdsls400.orno\ttdsls400.orno" + CRLF +
                          "tdsls400.odat\ttdsls400.odat" + CRLF + "tdsls400.hdst\tMissing rule" + CRLF;

    auto p = printer(QStringLiteral("tdsls401"));
    p->setMscript(true);
    ASSERT_TRUE(p->GenerateScript()) << p->errorMessage().toStdString();
    EXPECT_TRUE(p->getScripts().contains(
        QStringLiteral("|***  DLL to dump data for the target table - tdsls400\r\n")));
    // The parent counts among its own children. The names come quoted and separated by commas.
    EXPECT_EQ(p->printer().childTableList(), QStringLiteral("'tdsls400','tdsls401'"));
    // Dump 2 is named by the precondition and again by the selectdo part.
    EXPECT_EQ(p->getDumps(), dump1 + dump2 + dump2);

    // As an ordinary object the parent has no dump 2: the message stands in its place only.
    p = printer(QStringLiteral("tdsls400"));
    ASSERT_TRUE(p->GenerateScript());
    EXPECT_EQ(p->getDumps(), dump1 + noRule("2") + noRule("2"));
}

TEST_P(PrintTest, MscriptWithoutChildTablesListsNoRule)
{
    // Runs the dump steps directly instead of through GenerateScript. The order matters: the dump
    // numbers are first collected from the text and then looked up. Both steps return true, since
    // a dump without rules gives a message and not a failure.
    auto p = printer(QStringLiteral("tdsls400"));
    p->setMscript(true);
    EXPECT_TRUE(p->GetDumpTokens(QStringLiteral("dump 1")));
    EXPECT_TRUE(p->RetrieveAndFormatDumps());
    EXPECT_EQ(p->getDumps(), noRule("1"));
}

// Shows how the legacy class differs: table names longer than three characters stay whole in the
// title and the heading, and a migrate behind the comment bar is not collected.
TEST_P(PrintTest, LegacyMscriptParentKeepsItsWholeName)
{
    db::Connection& c = connection();
    Key parent;
    parent.profile = fixture::LegacyProfile;
    parent.customer = fixture::LegacyCustomer;
    parent.package = "zq";
    parent.module = "tbl";
    parent.table = "CUSTOMER";
    for (const char* child : {"CUSTOMER", "ORDERS"})
        fixture::insertRow(c, "zqmap170",
                           {fixture::LegacyProfile, fixture::Version, fixture::Release,
                            fixture::LegacyCustomer, "zq", "tbl", "CUSTOMER", "zq", "tbl", child});
    // The bar starts a comment, so CUSTOMERS must not be looked up. If it were, a "No Proper Main
    // Query" message would appear in the main query section.
    header(c, parent, "migrate CUSTOMER | migrate CUSTOMERS\r\ndump 1");
    // A legacy source table is found by its name alone.
    queryPartBy(c, parent, "xx", "yyy", "CUSTOMER", "S", "select * from CUSTOMER");
    Key orders = parent;
    orders.table = "ORDERS";
    rule(c, orders, 1, "ORDERNO", "CUSTOMER.CUSTNO");

    auto p = printer(QStringLiteral("zqtblORDERS"), Flavour::Legacy);
    p->setMigrationProfile(fixture::LegacyProfile);
    p->setCustomer(fixture::LegacyCustomer);
    p->setMscript(true);
    ASSERT_TRUE(p->GenerateScript()) << p->errorMessage().toStdString();
    EXPECT_TRUE(p->getScripts().contains(QStringLiteral("target table - zqtblCUSTOMER\r\n")));
    // The heading keeps the capitals of the source name, while the query text itself is printed in
    // lower case.
    EXPECT_EQ(p->getMainQry(), CRLF + heading("Migrate CUSTOMER") + CRLF + blue("select") + " * " +
                                   blue("from") + " customer" + CRLF + CRLF + CRLF + CRLF + CRLF + CRLF +
                                   blue("endselect") + CRLF);
    // The rule stored for ORDERS is enough to give a heading instead of the "No Rule" message, but
    // no field line follows it.
    EXPECT_EQ(p->getDumps(), heading("Dump-1") + CRLF);
}

// Sets one precondition text and names the section in which its effect is checked.
struct SectionCase
{
    const char* name;
    // An empty QVariant stores NULL, which gives a message, unlike an empty text.
    QVariant prtx;
    QString docs;
    // Plain function pointer to one of the small getters below, so a row can choose its section.
    QString (*section)(const PrintMORulesFacade&);
    QString expected;
};

QString preCond(const PrintMORulesFacade& p)
{
    return p.getPreCond();
}
QString mainQry(const PrintMORulesFacade& p)
{
    return p.getMainQry();
}
QString dumps(const PrintMORulesFacade& p)
{
    return p.getDumps();
}

// The angle brackets of the stored text are escaped but the ampersand is printed as it is.
const QString kDocBlock = QStringLiteral("<font Color=teal>|*\r\nSizes &lt;10&gt; & more\r\n*|</font>\r\n");

// Precondition texts of tcibd001 and the section they shape; its documentation text is
// "Sizes <10> & more".
const SectionCase kSectionCases[] = {
    {"DocumentationBeforePrecondition", "migrate x\r\ndump 1", "Yes", &preCond,
     kDocBlock + blue("migrate") + " x" + CRLF + blue("dump") + " 1"},
    {"DocsInLowerCasePrintNone", "dump 1", "yes", &preCond, blue("dump") + " 1"},
    {"NullPreconditionGivesMessage", QVariant(), "Yes", &preCond,
     kDocBlock + "No Precondition is present for the Target table: tcibd001"},
    {"EmptyPreconditionListsNoQuery", "", "", &mainQry, ""},
    {"NoMigrateNoQuery", "dump 1", "", &mainQry, ""},
    {"LoneSourceWithoutRowsIsTheMessage", "migrate tcibd009", "", &mainQry,
     noMainQuery("tcibd001", "tcibd009") + CRLF},
    {"SecondSourceWithoutRowsKeepsTheFirst", "migrate tcibd001\r\nmigrate tcibd009", "", &mainQry,
     tcibd001Query() + noMainQuery("tcibd001", "tcibd009") + CRLF},
    {"FirstSourceWithoutRows", "migrate tcibd009\r\nmigrate tcibd001", "", &mainQry,
     noMainQuery("tcibd001", "tcibd009") + tcibd001Query() + CRLF},
    {"SameSourceTwice", "migrate tcibd001 migrate tcibd001", "", &mainQry,
     tcibd001Query() + tcibd001Query() + CRLF},
    {"QuoteInTokenFindsNothing", "migrate tc'bd001 | it's; -- <b> & c", "", &preCond,
     blue("migrate") + " tc'bd001 " + teal("| it's; -- <b> & c")},
    {"QuoteInTokenGivesTheMessage", "migrate tc'bd001", "", &mainQry,
     noMainQuery("tcibd001", "tc'bd001") + CRLF},
    {"LoneDumpWithoutRulesIsTheMessage", "dump 9", "", &dumps, noRule("9")},
    {"SecondDumpWithoutRulesKeepsTheFirst", "dump 1\r\ndump 9", "", &dumps, tcibd001Dump() + noRule("9")},
    {"FirstDumpWithoutRules", "dump 9\r\ndump 1", "", &dumps, noRule("9") + tcibd001Dump()},
    {"TwoDumpsWithoutRulesEachOnALineOfItsOwn", "dump 8\r\ndump 09", "", &dumps, noRule("8") + noRule("9")},
    {"TwoSourcesWithoutRowsEachOnALineOfItsOwn", "migrate tcibd008\r\nmigrate tcibd009", "", &mainQry,
     noMainQuery("tcibd001", "tcibd008") + noMainQuery("tcibd001", "tcibd009") + CRLF},
    {"DumpNumbersAreNumbers", "dump 01\r\ndump 1.0", "", &dumps, tcibd001Dump() + tcibd001Dump()},
};

// Each migrate and dump in the precondition adds its own block, in the order written and repeated
// when named twice. Dump numbers are compared by value: "01" and "1.0" both list dump 1, and "09"
// is reported as 9.
TEST_P(PrintTest, SectionsFollowThePrecondition)
{
    // The documentation is stored for all cases, so whether it is printed depends on docs alone:
    // "Yes" prints it, "yes" and an empty value do not.
    setHeader("txtn", QStringLiteral("Sizes <10> & more"));
    for (const SectionCase& c : kSectionCases) {
        SCOPED_TRACE(c.name);
        setHeader("prtx", c.prtx);
        auto p = printer();
        p->setDocs(c.docs);
        // Sources without rows, dumps without rules and a NULL precondition all count as
        // successful listings.
        ASSERT_TRUE(p->GenerateScript()) << p->errorMessage().toStdString();
        EXPECT_EQ(c.section(*p), c.expected);
    }
}

// Holds the stored declarations and source table list of one case, with the variables section they
// give.
struct VariablesCase
{
    const char* name;
    QVariant vari;
    QVariant stbl;
    QString expected;
};

// Records are separated by ~^~ and fields by ~|~. The section is a CRLF, a line for each table, a
// CRLF, then a line for each declaration, so with neither it is two CRLFs; a directive comes
// before all of these. Table names are split at the comma and not trimmed: "tdsls401, tcibd001"
// keeps the blank and prints "t tcibd001".
const VariablesCase kVariables[] = {
    {"DoubledSeparatorLeavesNoTrace", "int a~^~~^~int b", "",
     CRLF + CRLF + red("int") + " a\t\t" + CRLF + red("int") + " b\t\t" + CRLF},
    {"DirectiveKeepsFieldSeparator", "#include~|~\"lib\"~^~long x", "",
     "\t#include~\t" + teal("|~\"lib\"") + CRLF + CRLF + CRLF + red("long") + " x\t\t" + CRLF},
    {"BlankRunsAndTabsBecomeOneBlank", "string  \t  name(20)", "",
     CRLF + CRLF + red("string") + " name(20)\t\t" + CRLF},
    {"TablesInStoredOrderUntrimmed", "", "tdsls401, tcibd001",
     CRLF + red("table") + "\tttdsls401\t" + CRLF + red("table") + "\tt tcibd001\t" + CRLF + CRLF},
    {"FirstFieldEmpty", "~|~long~|~y", "", CRLF + CRLF + red("long") + "\ty\t\t" + CRLF},
    {"BlankFieldsGiveAnEmptyLine", " ~|~ ~^~long z", "", CRLF + CRLF + CRLF + red("long") + " z\t\t" + CRLF},
    {"BlanksOnlyDeclareNothing", "  \t ", "tcibd001", CRLF + red("table") + "\tttcibd001\t" + CRLF + CRLF},
    {"NullVariAndTables", QVariant(), QVariant(), CRLF + CRLF},
};

TEST_P(PrintTest, VariablesSection)
{
    for (const VariablesCase& c : kVariables) {
        SCOPED_TRACE(c.name);
        setHeader("vari", c.vari);
        setHeader("stbl", c.stbl);
        auto p = printer();
        ASSERT_TRUE(p->GenerateScript()) << p->errorMessage().toStdString();
        EXPECT_EQ(p->getVars(), c.expected);
    }
}

TEST_P(PrintTest, MainQueryPartsInTheirSlots)
{
    db::Connection& c = connection();
    // Removes the fixture's queries so that the sources hold just the parts stored below.
    c.exec(QStringLiteral("delete from zqmap130"));
    const Key items = object(QStringLiteral("tcibd001"));
    setHeader("prtx", QStringLiteral("migrate tcibd001\r\nmigrate tdsls400"));
    // The code letter picks the slot: S is the select text, d goes under selectdo and x after
    // endselect, in either case of letter as far as d and x show. Z has no slot and is left out.
    // The documentation "0" must still be printed, as it is not an empty text.
    queryPart(c, items, "tcibd001", "S", "select x", "0");
    queryPart(c, items, "tcibd001", "d", "y = 1", "a <b>");
    queryPart(c, items, "tcibd001", "Z", "ignored");
    queryPart(c, items, "tdsls400", "S", "select z");
    queryPart(c, items, "tdsls400", "x", "dump 1");
    auto p = printer();
    p->setDocs(QStringLiteral("Yes"));
    ASSERT_TRUE(p->GenerateScript()) << p->errorMessage().toStdString();
    // A part after endselect brings a CRLF of its own. The first source has none, so the next
    // heading follows endselect directly; the second has one, so the section ends with that CRLF
    // and the final one.
    EXPECT_EQ(p->getMainQry(), CRLF + heading("Migrate tcibd001") + CRLF + blue("select") + " x\t" +
                                   teal("|*0") + CRLF + blue("selectdo") + CRLF + "\t y = 1\t" +
                                   teal("|*a &lt;b&gt;") + CRLF + CRLF + CRLF + CRLF + CRLF +
                                   blue("endselect") + CRLF + heading("Migrate tdsls400") + CRLF +
                                   blue("select") + " z" + CRLF + CRLF + CRLF + CRLF + CRLF +
                                   blue("endselect") + CRLF + "\t " + blue("dump") + " 1" + CRLF + CRLF);
    // The dump named in the endselect part is listed.
    EXPECT_EQ(p->getDumps(), tcibd001Dump());

    // A NULL select part (older saves, other tools) lists as an empty one.
    c.exec(QStringLiteral("update zqmap130 set qury = NULL where icod = 'S' and sflno = '001'"));
    ASSERT_TRUE(p->GenerateScript()) << p->errorMessage().toStdString();
    // The documentation of the part is still printed after its tab, although the query text before
    // it is now empty.
    EXPECT_TRUE(p->getMainQry().startsWith(CRLF + heading("Migrate tcibd001") + CRLF + "	" + teal("|*0") + CRLF +
                                           blue("selectdo")));
}

TEST_P(PrintTest, RuleLinesWithDocumentationAndNullRules)
{
    db::Connection& c = connection();
    // A NULL rule is still a rule: the field's line ends after the tab and does not say "Missing
    // rule".
    c.exec(QStringLiteral("update zqmap140 set mrul = NULL where fdnm = 'item'"));
    c.exec(QStringLiteral("update zqmap140 set txtn = ? where fdnm = 'dsca'"),
           {QStringLiteral("Two\r\nlines <x> & y")});
    c.exec(QStringLiteral("update zqmap140 set txtn = '' where fdnm = 'kitm'"));
    // The 2 is the number of elements, so this field gives two lines, stat(1) and stat(2). Only
    // the second gets a rule below.
    fixture::insertRow(c, "zqddi150",
                       {fixture::TargetApplication, "tc", "ibd", "001", "stat", 7, "N", {}, 2, "N"});
    // A field with -1 in that column must not appear in the dump at all, not even as a missing
    // rule.
    fixture::insertRow(c, "zqddi150",
                       {fixture::TargetApplication, "tc", "ibd", "001", "skip", 8, "N", {}, -1, "N"});
    rule(c, object(QStringLiteral("tcibd001")), 1, "stat(2)", "2", "element two");
    const QString withoutDocs = tcibd001Dump().replace(QStringLiteral("tcibd001.item\ttcibd001.item"),
                                                       QStringLiteral("tcibd001.item\t")) +
                                "tcibd001.stat(1)\tMissing rule" + CRLF + "tcibd001.stat(2)\t2" + CRLF;

    auto p = printer();
    p->setDocs(QStringLiteral("yes"));
    ASSERT_TRUE(p->GenerateScript()) << p->errorMessage().toStdString();
    EXPECT_EQ(p->getDumps(), withoutDocs);

    QString withDocs = withoutDocs;
    // Documentation goes on a line of its own below the rule, indented by two tabs, and its inner
    // line breaks get the same indent. The empty text stored for kitm adds no line.
    withDocs.replace(QStringLiteral("tcibd001.dsca\ttcibd001.dsca") + CRLF,
                     QStringLiteral("tcibd001.dsca\ttcibd001.dsca") + CRLF + "\t\t" +
                         teal("|*Two\r\n\t\tlines &lt;x&gt; & y") + CRLF);
    withDocs.replace(QStringLiteral("tcibd001.stat(2)\t2") + CRLF,
                     QStringLiteral("tcibd001.stat(2)\t2") + CRLF + "\t\t" + teal("|*element two") + CRLF);
    p->setDocs(QStringLiteral("Yes"));
    ASSERT_TRUE(p->GenerateScript());
    EXPECT_EQ(p->getDumps(), withDocs);
}

TEST_P(PrintTest, FunctionsSection)
{
    db::Connection& c = connection();
    // This source has no query rows, so neither the precondition nor the main query names a dump
    // and those listed come from the functions text.
    setHeader("prtx", QStringLiteral("migrate tcibd009"));
    c.exec(QStringLiteral("update zqmap160 set func = ?"), {QStringLiteral("X = 1 | Dump 1 here\r\ndump 1")});
    auto p = printer();
    ASSERT_TRUE(p->GenerateScript());
    EXPECT_EQ(p->getFuncs(), "x = 1 " + teal("| dump 1 here") + CRLF + blue("dump") + " 1");
    // The standard class also collects from the comment.
    EXPECT_EQ(p->getDumps(), tcibd001Dump() + tcibd001Dump());

    // With the text gone, the dumps it named must go too, which shows that the collected numbers
    // are not carried into the next run.
    c.exec(QStringLiteral("delete from zqmap160"));
    ASSERT_TRUE(p->GenerateScript());
    EXPECT_EQ(p->getFuncs(), QString());
    EXPECT_EQ(p->getDumps(), QString());

    // A NULL functions text lists as an empty one.
    function(c, object(QStringLiteral("tcibd001")), QVariant());
    ASSERT_TRUE(p->GenerateScript()) << p->errorMessage().toStdString();
    EXPECT_EQ(p->getFuncs(), QString());
}

TEST_P(PrintTest, ObjectWithoutHeaderAndQuotedValues)
{
    // A missing object is no failure; values holding quotes find nothing.
    for (const QString& version : {QStringLiteral("B61A"), QStringLiteral("B61A' or '1'='1")}) {
        // The first version is valid but its object has no header. The second uses an object that
        // does exist, so an empty listing there can only come from the version value matching
        // nothing.
        auto p = printer(version == QLatin1String("B61A") ? QStringLiteral("tcibd002")
                                                          : QStringLiteral("tcibd001"));
        p->setVersion(version);
        ASSERT_TRUE(p->GenerateScript()) << p->errorMessage().toStdString();
        EXPECT_EQ(p->getVars(), CRLF + CRLF);
        EXPECT_EQ(p->getPreCond(), QString());
        EXPECT_EQ(p->getMainQry(), QString());
        EXPECT_EQ(p->getDumps(), QString());
        EXPECT_EQ(p->getFuncs(), QString());
    }
}

TEST_P(PrintTest, PrintingWritesNothing)
{
    db::Connection& c = connection();
    // Gives the run with revision "1" a header to find, so that it reads stored rows.
    header(c, object(QStringLiteral("tcibd001")), "dump 1", "", "", {}, {}, 1);
    const QStringList before = everyRow(c);
    for (const char* revision : {"", "1", "checkout", "abc"}) {
        for (bool mscript : {false, true}) {
            auto p = printer(mscript ? QStringLiteral("tdsls401") : QStringLiteral("tcibd001"));
            p->setRevision(QString::fromLatin1(revision));
            p->setMscript(mscript);
            p->setDocs(QStringLiteral("Yes"));
            // The result is ignored on purpose, since some combinations fail, such as revision
            // "abc", and a failing run must not write either.
            p->GenerateScript();
        }
    }
    EXPECT_EQ(everyRow(c), before);
}

// Guards against a query for each field: 30 more fields with their rules must not raise the number
// of statements.
TEST_P(PrintTest, StatementsPerListingDoNotGrowWithTheFields)
{
    auto statements = [&] {
        // Has to exist before the printer runs, and is told to cover new connections because the
        // printer works from a connection string.
        test::StatementFaults count;
        count.coverNewConnections();
        auto p = printer();
        EXPECT_TRUE(p->GenerateScript()) << p->errorMessage().toStdString();
        return count.count();
    };
    const quint64 few = statements();
    // A count of zero would make the comparison at the end hold without proving anything.
    ASSERT_GT(few, 0u);
    for (int f = 0; f < 30; ++f) {
        const QString name = QStringLiteral("x%1").arg(f);
        // The element count cycles through 0, 1 and 2, so plain and array fields are both added:
        // x0 gets a rule under its plain name, x1 and x2 under x1(1) and x2(1), and x2(2) stays
        // without one.
        field(connection(), QStringLiteral("tcibd001"), name, 10 + f, f % 3);
        rule(connection(), object(QStringLiteral("tcibd001")), 1, f % 3 ? name + QStringLiteral("(1)") : name,
             "1");
    }
    EXPECT_EQ(statements(), few);
}
