// The windows' presenters: what each user action does and which message it shows.

#include "LoginPresenter.h"
#include "MapPresenter.h"
#include "QorxError.h"
#include "RecodingTestBase.h"
#include "RegistryReader.h"
#include "ScriptedPrompter.h"
#include "SearchPresenter.h"
#include "TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {

// A profile handler that refuses every copy.
class RefusingHandler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ErrDescription READ reason)
    Q_PROPERTY(double ErrorNumber READ number)
public:
    QString reason() const { return QStringLiteral("Permission denied"); }
    double number() const { return 70; }
    // Q_INVOKABLE makes the method callable by name through Qt's meta-object, so its name and
    // parameter types are part of the contract. The connection is not needed, since nothing is
    // copied.
    Q_INVOKABLE void SetConnection(const QVariant&) {}
    Q_INVOKABLE bool CopyMappingObject(int, int, const QString&, const QString&, const QString&,
                                       const QString&, const QString&, const QString&, const QString&,
                                       const QVariant&, const QString&, bool)
    {
        // A refusal is reported by false, not by an exception; the reason and the number have to
        // be fetched from the two properties.
        return false;
    }
};

namespace {

using controls::PromptIcon;
using recoding::LoginPresenter;
using recoding::MapPresenter;
using recoding::RuleGrid;
using recoding::SearchPresenter;

RegistryReader registry(const TempDir& dir, const QByteArray& values)
{
    QFile f(dir.file(QStringLiteral("registry.ini")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvo\\Zelk\\Zelk2.0]\n" + values);
    // Closing flushes the text to disk, so it is complete whenever the reader opens the file.
    f.close();
    return RegistryReader(f.fileName());
}

TEST(LoginPresenterTest, AMissingRegistryValueEndsTheProgramAfterTheMessage)
{
    TempDir dir;
    ScriptedPrompter prompter;
    // The message is scripted before the call that shows it. Of the three required values User is
    // missing here.
    prompter
        .expect(
            PromptIcon::None,
            QStringLiteral("Unable to Obtain Information from Registry..! Installation Not Properly Done"))
        .title(QString());
    recoding::RecodingSession s;
    EXPECT_FALSE(LoginPresenter(s, prompter).start(registry(dir, "Server=db1\nDatabase=repo\n")));
}

TEST(LoginPresenterTest, OkRefusesABlankServerThenABlankUser)
{
    TempDir dir;
    ScriptedPrompter prompter;
    recoding::RecodingSession s;
    LoginPresenter login(s, prompter);
    ASSERT_TRUE(login.start(registry(dir, "Server=db1\nDatabase=repo\nUser=admin\n")));
    EXPECT_EQ(login.defaults().server, QStringLiteral("db1"));
    EXPECT_EQ(login.defaults().password, QString());
    EXPECT_FALSE(s.WindowsUser.isEmpty());
    // Server and user are both blank in the next call, and the server's message alone is expected,
    // because the server is checked first.
    prompter.expect(PromptIcon::Critical, QStringLiteral("Server Name Cannot Be Empty"))
        .title(QStringLiteral("Recoding  Utility"));
    EXPECT_FALSE(login.ok({QStringLiteral(" "), QStringLiteral("repo"), QString(), QString()}));
    prompter.expect(PromptIcon::Critical, QStringLiteral("User Name Cannot Be Empty"))
        .title(QStringLiteral("Recoding  Utility"));
    EXPECT_FALSE(login.ok({QStringLiteral("db1"), QStringLiteral("repo"), QString(), QString()}));
    // No message is scripted for a login that is accepted. The registry text names no provider,
    // which gives PostgreSQL in the string.
    EXPECT_TRUE(
        login.ok({QStringLiteral("db1"), QStringLiteral("repo"), QStringLiteral("u"), QStringLiteral("p")}));
    EXPECT_EQ(
        s.RepositoryConnString,
        QStringLiteral("Provider=PostgreSQL;Data Source=db1;Initial Catalog=repo;User ID=u;Password=p;"));
}

class RecodingPresenterTest : public RecodingTest
{
};

TEST_P(RecodingPresenterTest, PickingAProfileFillsTheTreeAndChecksFillTheDomainBox)
{
    ScriptedPrompter prompter;
    SearchPresenter search(session, prompter);
    search.load();
    // The argument is a position in the profile list, not a profile number; in the overflow test
    // below position 3 is profile 40000.
    search.profilePicked(1);
    ASSERT_EQ(search.tree().count(), 12);
    EXPECT_EQ(search.tree().node(0).text, QStringLiteral("Domains"));
    // Nodes are addressed by their position in the tree, where 0 is the root. The checks fill the
    // box with prefix and name run together, tc and dsca to tcdsca, joined by semicolons, while
    // SelDomainList keeps them as pairs.
    search.nodeChecked(4, true);  // tc/dsca
    search.nodeChecked(10, true); // td/orno
    EXPECT_EQ(search.domainText(), QStringLiteral("tcdsca;tdorno"));
    EXPECT_EQ(session.SelDomainList, (QList<recoding::DomainEntry>{{"tc", "dsca"}, {"td", "orno"}}));
    // Another profile: a new tree with nothing checked; the domains stay until a check changes.
    search.profilePicked(0);
    EXPECT_FALSE(search.tree().node(4).checked);
    EXPECT_EQ(search.domainText(), QStringLiteral("tcdsca;tdorno"));
}

TEST_P(RecodingPresenterTest, AProfileAbove16BitsShowsTheOverflow)
{
    // 40000 does not fit a signed 16-bit number, which ends at 32767. The row is inserted before
    // load, so that the list contains it.
    fx::insertRow(
        connection(), QStringLiteral("zqmap100"),
        {40000, "ERP62", "ERP62", "B61A", "01", "BIG1", QVariant(), QVariant(), QVariant(), "Big", "N", 1});
    ScriptedPrompter prompter;
    SearchPresenter search(session, prompter);
    search.load();
    prompter.expect(PromptIcon::Critical, QStringLiteral("Error 6: Overflow"))
        .title(QStringLiteral("Zelk Utilities"));
    search.profilePicked(3);
    EXPECT_EQ(search.tree().count(), 0);
}

TEST_P(RecodingPresenterTest, SearchShowsTheFirstFailedCheck)
{
    ScriptedPrompter prompter;
    SearchPresenter search(session, prompter);
    search.load();
    prompter.expect(PromptIcon::Critical, QStringLiteral("Select Code  To Proceed Further"))
        .title(QStringLiteral("Zelk Utilities"));
    // The boxes are code, domains and then a low and a high value in turn for each of the table
    // key's three parts, unlike --range, which takes one whole key after the other. Code and
    // domains are both missing here, and only the code is named.
    EXPECT_FALSE(search.search({QString(), QString(), "aa", "zz", "aaa", "zzz", "000", "999"}));
    prompter.expect(PromptIcon::Critical, QStringLiteral("Define Domains To Proceed Further"))
        .title(QStringLiteral("Zelk Utilities"));
    EXPECT_FALSE(
        search.search({QStringLiteral("KITM"), QStringLiteral(" "), "aa", "zz", "aaa", "zzz", "000", "999"}));
    EXPECT_TRUE(search.search(
        {QStringLiteral("KITM"), QStringLiteral("tcdsca"), "aa", "zz", "aaa", "zzz", "000", "999"}));
}

// A copy the profile handler could not make used to leave its object silently out of the grid.
TEST_P(RecodingPresenterTest, AFailedCopyStopsTheSearchWithAMessage)
{
    // Moves the object to profile 1, so that the search has to copy it before it can list its
    // rules.
    exec(QStringLiteral("update zqmap120 set mprf = 1, cust = 'STND' where tcpac = 'tc'"));
    ScriptedPrompter prompter;
    // The third argument makes the profile handler, which lets the test put in one that refuses.
    SearchPresenter search(session, prompter, [] { return std::make_unique<RefusingHandler>(); });
    search.load();
    prompter
        .expect(PromptIcon::Critical,
                QStringLiteral("Error 70: The mapping object tcibd001 could not be copied "
                               "from profile 1 into profile 2: Permission denied"))
        .title(QStringLiteral("Zelk Utilities"));
    EXPECT_FALSE(
        search.search({QStringLiteral("KITM"), session.SelDomains, "aa", "zz", "aaa", "zzz", "000", "999"}));
}

class MapPresenterTest : public RecodingTest
{
public:
    void SetUp() override
    {
        RecodingTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so without
        // this check the next line would run on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // These two domains give three rules, which the tests below address by row: 1 is
        // tcibd001.dsca, 2 is tdsls400.orno and 3 is tdsls401.orno.
        chooseDomains({{"tc", "dsca"}, {"td", "orno"}});
    }
    ScriptedPrompter prompter;
};

TEST_P(MapPresenterTest, TheCheckBoxChangesOnlyTheRowItWasShownFor)
{
    MapPresenter map(session, prompter);
    ASSERT_TRUE(map.activated({}));
    // Five grid rows are the heading in row 0, the three rules and an empty last row.
    EXPECT_EQ(map.grid().gridRowCount(), 5);
    EXPECT_EQ(map.cellClicked(2, RuleGrid::ApplyColumn), MapPresenter::Click::CheckBox);
    EXPECT_EQ(map.checkBox().row, 2);
    EXPECT_TRUE(map.checkBox().checked);
    // A click on another column leaves the box where it is; the box still changes its own row,
    // never the cell clicked last.
    EXPECT_EQ(map.cellClicked(1, RuleGrid::FieldColumn), MapPresenter::Click::Nothing);
    EXPECT_EQ(map.cellClicked(1, RuleGrid::ProposedColumn), MapPresenter::Click::RuleDialog);
    map.checkBoxClicked(false);
    EXPECT_EQ(map.grid().cell(2, RuleGrid::ApplyColumn), QStringLiteral("no"));
    EXPECT_EQ(map.grid().cell(1, RuleGrid::ProposedColumn),
              QStringLiteral("GetCode(\"KITM\" ,tcibd001.dsca,30 )"));
    // The empty last row has no value to change.
    EXPECT_EQ(map.cellClicked(4, RuleGrid::ApplyColumn), MapPresenter::Click::Nothing);
    EXPECT_EQ(map.grid().cell(4, RuleGrid::ApplyColumn), QString());
    // Scrolling hides the box, and it then belongs to no row: the click below leaves row 2 at no.
    map.scrolled();
    EXPECT_FALSE(map.checkBox().visible);
    map.checkBoxClicked(true);
    EXPECT_EQ(map.grid().cell(2, RuleGrid::ApplyColumn), QStringLiteral("no"));
}

TEST_P(MapPresenterTest, TheRuleDialogWritesBackIntoTheColumnItCameFrom)
{
    MapPresenter map(session, prompter);
    ASSERT_TRUE(map.activated({}));
    // ruleDialogOk takes the text alone and writes it to the cell whose click opened the dialog,
    // so a click on that cell has to come first.
    ASSERT_EQ(map.cellClicked(1, RuleGrid::ActualColumn), MapPresenter::Click::RuleDialog);
    EXPECT_EQ(map.ruleDetailText(), QStringLiteral("tcibd001.dsca"));
    map.ruleDialogOk(QStringLiteral("edited actual"));
    ASSERT_EQ(map.cellClicked(2, RuleGrid::ProposedColumn), MapPresenter::Click::RuleDialog);
    map.ruleDialogOk(QStringLiteral("edited proposal"));
    EXPECT_EQ(map.grid().cell(1, RuleGrid::ActualColumn), QStringLiteral("edited actual"));
    EXPECT_EQ(map.grid().cell(2, RuleGrid::ProposedColumn), QStringLiteral("edited proposal"));
    EXPECT_EQ(map.grid().cell(2, RuleGrid::ActualColumn), QStringLiteral("tdsls400.orno"));
    // Only the proposal reaches the repository.
    EXPECT_EQ(rows(QStringLiteral("select mrul from zqmap140 where fdnm = 'dsca'")),
              QStringList{"tcibd001.dsca"});
    prompter.expect(PromptIcon::None, QStringLiteral("Changes Are Updated")).title(QString());
    map.apply({});
    // The rule was tdsls400.orno; the edited text is stored as typed, with no lookup wrapped
    // around it.
    EXPECT_EQ(rows(QStringLiteral("select mrul from zqmap140 where fdnm = 'orno' and tflno = '400'")),
              QStringList{"edited proposal"});
}

TEST_P(MapPresenterTest, ApplyRefillsTheGridWithEveryRowMarkedYes)
{
    MapPresenter map(session, prompter);
    ASSERT_TRUE(map.activated({}));
    map.cellClicked(3, RuleGrid::ApplyColumn);
    map.checkBoxClicked(false);
    prompter.expect(PromptIcon::None, QStringLiteral("Changes Are Updated")).title(QString());
    int rounds = 0;
    // The callback runs at least once while the apply is in progress, with busy still true.
    map.apply([&] {
        EXPECT_TRUE(map.busy());
        ++rounds;
    });
    EXPECT_GT(rounds, 0);
    EXPECT_FALSE(map.busy());
    // The grid was read afresh: row 1 shows its former proposal as the present rule, while row 3,
    // set to no, still has its old one.
    EXPECT_EQ(map.grid().cell(1, RuleGrid::ActualColumn),
              QStringLiteral("GetCode(\"KITM\" ,tcibd001.dsca,30 )"));
    EXPECT_EQ(map.grid().cell(3, RuleGrid::ActualColumn), QStringLiteral("tdsls400.orno"));
    // The no of row 3 is not remembered across the refill, so a second apply would include it
    // unless it is unticked again.
    for (int r = 1; r <= map.grid().dataRowCount(); ++r)
        EXPECT_EQ(map.grid().cell(r, RuleGrid::ApplyColumn), QStringLiteral("yes"));
}

TEST_P(MapPresenterTest, ApplyWithEveryRowSetToNoChangesNothingAndSaysSo)
{
    MapPresenter map(session, prompter);
    ASSERT_TRUE(map.activated({}));
    for (int r = 1; r <= map.grid().dataRowCount(); ++r) {
        map.cellClicked(r, RuleGrid::ApplyColumn);
        map.checkBoxClicked(false);
    }
    const QStringList before = dump();
    prompter.expect(PromptIcon::None, QStringLiteral("Changes Are Updated"));
    map.apply({});
    EXPECT_EQ(dump(), before);
}

TEST_P(MapPresenterTest, AFailedApplyShowsItsErrorKeepsNothingAndRefills)
{
    MapPresenter map(session, prompter);
    ASSERT_TRUE(map.activated({}));
    // 32767 is the highest revision number a signed 16-bit value can hold, so the group of
    // tdsls400 has no next one. The row goes in after activated, when the grid is already filled.
    exec(QStringLiteral("insert into zqmap110 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi) values "
                        "(2, 'B61A', '01', 'CUS1', 'td', 'sls', '400', 32767)"));
    const QStringList before = dump();
    prompter.expect(PromptIcon::Critical, QStringLiteral("Error 6: Overflow"))
        .title(QStringLiteral("Zelk Utilities"));
    map.apply({});
    // The apply also held the dsca rule, whose object has no such revision row; it must not stay
    // written either.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(map.grid().dataRowCount(), 3);
}

QORX_INSTANTIATE_REPOSITORY_TEST(RecodingPresenterTest);
QORX_INSTANTIATE_REPOSITORY_TEST(MapPresenterTest);

} // namespace
} // namespace qorx::test

#include "RecodingPresenterTest.moc"
