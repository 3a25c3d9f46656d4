// The search window's load, profile pick, range boxes and the checks of "Search".

#include "SearchCriteria.h"
#include "QorxError.h"
#include "RecodingTestBase.h"
#include "TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

using recoding::DomainEntry;
using recoding::RangeRow;
using recoding::RecodingSession;
using recoding::SearchCriteria;
using recoding::SearchInput;

class SearchCriteriaTest : public RecodingTest
{
};

TEST_P(SearchCriteriaTest, LoadListsTheProfilesByNumberAndTheCodes)
{
    // CUR is inserted after the fixture's KITM but is expected first, so the codes must come back
    // sorted and not in the order of insertion.
    fx::insertRow(connection(), QStringLiteral("zqlgy115"), {"CUR", "Currency", "EUR", "1"});
    SearchCriteria search(session);
    search.load();
    QStringList profiles;
    for (const auto& p : search.profiles())
        profiles << p.text;
    EXPECT_EQ(profiles, (QStringList{"1 - Standard profile", "2 - Customer profile", "3 - Legacy profile"}));
    EXPECT_EQ(search.profiles()[1].mprf, 2);
    EXPECT_EQ(search.codes(), (QStringList{"CUR", "KITM"}));
}

TEST_P(SearchCriteriaTest, PickingAProfileTakesItsRowAndListsItsDomains)
{
    // A fresh session is used instead of the fixture's, so the selection checked below can only
    // have come from pickProfile. It needs its own connection string and login for load to
    // succeed.
    RecodingSession s;
    s.RepositoryConnString = repoString();
    s.LoginUser = QStringLiteral("admin");
    s.LoginPassword = QStringLiteral("admin1");
    SearchCriteria search(s);
    search.load();
    const QList<DomainEntry> domains = search.pickProfile(2);
    EXPECT_EQ(s.SelProfile, 2);
    EXPECT_EQ(s.SelTargetAppl, QStringLiteral("ERP62"));
    EXPECT_EQ(s.SelScme, QStringLiteral("Y"));
    EXPECT_EQ(s.SelVers + s.SelRele + s.SelCust, QStringLiteral("B61A01CUS1"));
    QStringList texts;
    for (const auto& d : domains)
        texts << d.cpac + QLatin1Char('/') + d.cdom;
    // The domains are ordered by package and then by code. td/orno is listed once although rules
    // for it exist in two tables.
    EXPECT_EQ(texts, (QStringList{"tc/amnt", "tc/date", "tc/dsca", "tc/item", "tc/kitm", "tc/pono", "td/hdst",
                                  "td/orno", "td/qty"}));
}

TEST_P(SearchCriteriaTest, AProfileWithoutARowKeepsTheSelectionAndGivesNoDomains)
{
    SearchCriteria search(session);
    search.load();
    // No profile 99 exists. The number is stored all the same, while the other selection fields
    // keep the values they had, so afterwards SelProfile and SelCust do not belong to one profile.
    EXPECT_TRUE(search.pickProfile(99).isEmpty());
    EXPECT_EQ(session.SelProfile, 99);
    EXPECT_EQ(session.SelCust, QStringLiteral("CUS1"));
    EXPECT_EQ(session.SelScme, QStringLiteral("Y"));
}

TEST_P(SearchCriteriaTest, AProfileNumberAbove16BitsIsAnOverflow)
{
    // The number 40000 is above 32767, the largest signed 16-bit value. The list can show it, but
    // picking it has to fail.
    fx::insertRow(
        connection(), QStringLiteral("zqmap100"),
        {40000, "ERP62", "ERP62", "B61A", "01", "BIG1", QVariant(), QVariant(), QVariant(), "Big", "N", 1});
    SearchCriteria search(session);
    search.load();
    // The profiles are sorted by number, so the new one is the last entry.
    EXPECT_EQ(search.profiles().last().text, QStringLiteral("40000 - Big"));
    try {
        search.pickProfile(search.profiles().last().mprf);
        FAIL() << "no overflow";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::Overflow);
    }
    // Unlike the pick of an unknown profile, an overflow leaves the selected number as it was,
    // because the error comes before the number is stored.
    EXPECT_EQ(session.SelProfile, 2);
}

TEST_P(SearchCriteriaTest, ARepositoryWithoutTheTablesFailsTheLoad)
{
    // One missing table is enough to fail the load, and the connection must be gone afterwards so
    // that a caller can't go on with a half-loaded window.
    exec(QStringLiteral("drop table zqlgy115"));
    SearchCriteria search(session);
    EXPECT_THROW(search.load(), QorxError);
    EXPECT_EQ(search.connection(), nullptr);
}

// SQLite has no login of its own: the user and password must be valid in zqusr100. PostgreSQL
// checks the role's password itself.
TEST_P(SearchCriteriaTest, AWrongLoginFailsTheLoad)
{
    if (engine() == db::Engine::SQLite) {
        session.LoginPassword = QStringLiteral("wrong");
    } else {
        // The wrong password has to go into the connection string here, because the server checks
        // that one and not the session's login fields.
        db::ConnectionInfo info = db::ConnectionInfo::parse(repoString());
        info.password = QStringLiteral("wrong-") + info.password;
        session.RepositoryConnString = info.toString() + QStringLiteral(";Pooling=false");
    }
    SearchCriteria search(session);
    try {
        search.load();
        FAIL() << "the login was accepted";
    } catch (const QorxError& e) {
        // The exact text is compared for SQLite alone, where the program itself checks the login;
        // the wording for PostgreSQL depends on the server.
        if (engine() == db::Engine::SQLite) {
            EXPECT_EQ(e.description(),
                      QStringLiteral("Login Failed !Incorrect Password Entered,Check Your Password."));
        }
        // The prefix marks the password that was sent, so finding it in the description would mean
        // the error text gives the password away.
        EXPECT_FALSE(e.description().contains(QStringLiteral("wrong-"))) << e.description().toStdString();
    }
}

TEST(SearchCriteriaFile, AMissingRepositoryFileIsNotCreated)
{
    TempDir dir;
    RecodingSession s;
    // SQLite by default creates a database file that does not exist when it is opened. A mistyped
    // path must give an error instead, and leave no empty file behind.
    s.RepositoryConnString = QStringLiteral("Provider=SQLite;Data Source=") +
                             dir.file(QStringLiteral("none.db")) + QStringLiteral(";");
    SearchCriteria search(s);
    EXPECT_THROW(search.load(), QorxError);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("none.db"))));
}

struct FocusCase
{
    const char* name;
    RangeRow row;
    const char* from;
    const char* to;
    const char* expected;
};

class RangeFocusTest : public ::testing::TestWithParam<FocusCase>
{
};

TEST_P(RangeFocusTest, ToBoxTakesAChangedFromBox)
{
    const FocusCase& c = GetParam();
    // The To box takes over the From value unless From is still at its default, in which case To
    // keeps its own. So "tc" with "zz" gives "tc", but "aa" with "td" stays "td".
    EXPECT_EQ(SearchCriteria::toBoxOnFocus(c.row, QString::fromUtf8(c.from), QString::fromUtf8(c.to)),
              QString::fromUtf8(c.expected));
}

// The defaults are "aa" for the package and "aaa" for the module, compared with regard to case, so
// "AA" counts as changed. The table is compared as a number: "0" is the default, while "abc" and
// an empty text are not numbers and count as changed.
const FocusCase kFocus[] = {
    {"PackageChanged", RangeRow::Package, "tc", "zz", "tc"},
    {"PackageAtDefault", RangeRow::Package, "aa", "td", "td"},
    {"PackageInCapitalsIsChanged", RangeRow::Package, "AA", "zz", "AA"},
    {"ModuleChanged", RangeRow::Module, "ibd", "zzz", "ibd"},
    {"ModuleAtDefault", RangeRow::Module, "aaa", "sls", "sls"},
    {"TableChanged", RangeRow::Table, "400", "999", "400"},
    {"TableZeroInAnyForm", RangeRow::Table, "0", "401", "401"},
    {"TableNotANumberCountsAsChanged", RangeRow::Table, "abc", "999", "abc"},
    {"TableEmptyCountsAsChanged", RangeRow::Table, "", "999", ""},
};

// The name of a case becomes part of the test name, so it must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Focus, RangeFocusTest, ::testing::ValuesIn(kFocus),
                         [](const auto& info) { return std::string(info.param.name); });

struct SearchCase
{
    const char* name;
    const char* code;
    const char* domains;
    const char* message; // empty: passes
};

class SearchCheckTest : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(SearchCheckTest, ChecksTheCodeFirstAndStoresTheRangeAlways)
{
    const SearchCase& c = GetParam();
    RecodingSession s;
    // The blanks in " tc" and "td " are deliberate: they must survive in rangeFrom and rangeTo,
    // which join package, module and table without trimming.
    const auto message =
        SearchCriteria::search(s, SearchInput{QString::fromUtf8(c.code), QString::fromUtf8(c.domains), " tc",
                                              "td ", "ibd", "sls", "001", "401"});
    // No message means the check passed, and value_or turns that into the empty text the table
    // uses for success.
    EXPECT_EQ(message.value_or(QString()), QString::fromUtf8(c.message));
    EXPECT_EQ(s.SelDomains, QString::fromUtf8(c.domains));
    EXPECT_EQ(s.rangeFrom(), QStringLiteral(" tcibd001"));
    EXPECT_EQ(s.rangeTo(), QStringLiteral("td sls401"));
    EXPECT_EQ(s.SelCode, QString::fromUtf8(c.code));
}

// With both inputs missing the message about the code wins, which fixes the order of the checks.
// Three blanks count as no domains, yet they are stored in the session as typed.
const SearchCase kSearches[] = {
    {"NoCodeAndNoDomains", "", "", "Select Code  To Proceed Further"},
    {"NoCode", "", "tcdsca", "Select Code  To Proceed Further"},
    {"NoDomains", "KITM", "", "Define Domains To Proceed Further"},
    {"BlankDomains", "KITM", "   ", "Define Domains To Proceed Further"},
    {"Both", "KITM", "tcdsca;tdorno", ""},
};

INSTANTIATE_TEST_SUITE_P(Checks, SearchCheckTest, ::testing::ValuesIn(kSearches),
                         [](const auto& info) { return std::string(info.param.name); });

QORX_INSTANTIATE_REPOSITORY_TEST(SearchCriteriaTest);

} // namespace
} // namespace qorx::test
