// Localising inherited mapping objects: which objects the profile handler is asked to copy, and
// what the stand-in handler then copies.

#include "MappingObjectLocaliser.h"
#include "QorxError.h"
#include "RecodingTestBase.h"
#include "RuleGrid.h"

#include <QObject>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {

// Records the handler calls; answers CopyMappingObject with `result`.
class RecordingHandler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ErrDescription MEMBER m_reason)
public:
    // The list is held by reference: it must outlive the handler, and the caller can still read
    // the calls after the handler is gone.
    explicit RecordingHandler(QStringList& calls, bool result = true) : m_calls(calls), m_result(result) {}

    Q_INVOKABLE void SetConnection(const QVariant& connection)
    {
        // An invalid variant is recorded differently, so a handler given no connection shows up in
        // the expected list.
        m_calls << (connection.isValid() ? QStringLiteral("SetConnection")
                                         : QStringLiteral("SetConnection(none)"));
    }
    Q_INVOKABLE bool CopyMappingObject(int source, int target, const QString& vers, const QString& rele,
                                       const QString& cust, const QString& pac, const QString& mod,
                                       const QString& flno, const QString& user, const QVariant& folder,
                                       const QString& related, bool mscript)
    {
        // All twelve arguments go into one string in call order. An empty argument still takes its
        // place, which is why an object without related tables ends in "||false".
        m_calls << QStringList{QString::number(source),
                               QString::number(target),
                               vers,
                               rele,
                               cust,
                               pac,
                               mod,
                               flno,
                               user,
                               folder.toString(),
                               related,
                               mscript ? "true" : "false"}
                       .join(QLatin1Char('|'));
        // Set whatever the result is, and readable by name through the ErrDescription property, as
        // with a real handler.
        m_reason = QStringLiteral("the source is locked");
        return m_result;
    }

private:
    QStringList& m_calls;
    bool m_result;
    QString m_reason;
};

namespace {

using recoding::MappingObjectLocaliser;

class LocaliserTest : public RecodingTest
{
protected:
    void SetUp() override
    {
        RecodingTest::SetUp();
        // Without this check a skipped or failed base SetUp would still go on to open a
        // connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_connection = db::Connection::open(repoString());
    }
    void TearDown() override
    {
        // Drops the fixture's hold on its connection before the base tears down, the reverse of
        // the order in SetUp.
        m_connection.reset();
        RecodingTest::TearDown();
    }

public:
    // tcibd001 only under profile 1: its header and the rule of dsca.
    void itemsOnlyInTheStandardProfile()
    {
        // The deletes go by package and not by profile, so the rows of every profile go before the
        // single header and rule are put back under profile 1.
        for (const char* t : {"zqmap120", "zqmap130", "zqmap140", "zqmap160"})
            exec(QStringLiteral("delete from %1 where tcpac = 'tc'").arg(QLatin1String(t)));
        addHeader(fx::StandardProfile, fx::StandardCustomer, QStringLiteral("tcibd001"));
        addRule(fx::StandardProfile, fx::StandardCustomer, QStringLiteral("tcibd001"), 1,
                QStringLiteral("dsca"), QStringLiteral("std.dsca"));
    }

    // Profile 5 below profile 2 (VRC B61A/01/CUS5, parent B61A/01/CUS1), at depth `deph`.
    void grandChild(int deph, const QString& parentCust = fx::Customer)
    {
        // The parent is named by its version, release and customer triple, not by a profile
        // number. Passing another parentCust therefore changes or breaks the link to profile 2.
        fx::insertRow(
            connection(), QStringLiteral("zqmap100"),
            {5, "ERP62", "ERP62", "B61A", "01", "CUS5", "B61A", "01", parentCust, "Grandchild", "N", deph});
        // Makes profile 5 the chosen one, so a search that follows copies into 5 and not into 2.
        pick(5);
    }

    QStringList localise(bool result = true)
    {
        QStringList calls;
        // The factory hands out a handler that writes into the local list, and the localiser is
        // gone by the end of the statement, so the list is complete when it is returned.
        MappingObjectLocaliser(session, m_connection, [&calls, result] {
            return std::make_unique<RecordingHandler>(calls, result);
        }).LocaliseMappingObjects();
        return calls;
    }

    std::shared_ptr<db::Connection> m_connection;
};

// Source profile 1, target profile 2 with its triple, then tcibd001 in its three parts, user and
// folder. The empty place before false is the list of related tables.
const QString kCopyItems = QStringLiteral("1|2|B61A|01|CUS1|tc|ibd|001|Recoder|c:\\zelk11\\data||false");

TEST_P(LocaliserTest, AnObjectUnderTheProfilesOwnVrcIsNotCopied)
{
    chooseDomains({{"tc", "dsca"}, {"td", "orno"}, {"tc", "pono"}});
    // Every object is found in the profile itself, so the handler is not even given a connection.
    EXPECT_EQ(localise(), QStringList());
}

TEST_P(LocaliserTest, AnInheritedObjectIsCopiedFromTheParent)
{
    itemsOnlyInTheStandardProfile();
    // The connection is set first, and the one missing object gives one copy call.
    EXPECT_EQ(localise(), (QStringList{"SetConnection", kCopyItems}));
}

TEST_P(LocaliserTest, AnObjectTwoLevelsUpIsFoundAtTheThirdLook)
{
    itemsOnlyInTheStandardProfile();
    // Without this, profile 2 could still hold a header and end the search there. The looks are
    // then 5, 2 and 1, which a depth of 3 just allows.
    exec(QStringLiteral("delete from zqmap120 where mprf = 2"));
    grandChild(3);
    // The source is profile 1, where the object was found, and not the direct parent 2; the target
    // is the chosen profile 5 with its own customer.
    EXPECT_EQ(localise(),
              (QStringList{"SetConnection", "1|5|B61A|01|CUS5|tc|ibd|001|Recoder|c:\\zelk11\\data||false"}));
}

TEST_P(LocaliserTest, AnObjectTwoLevelsUpIsNotFoundAtDepthTwo)
{
    itemsOnlyInTheStandardProfile();
    exec(QStringLiteral("delete from zqmap120 where mprf = 2"));
    // A depth of 2 covers profiles 5 and 2 only, so profile 1 is not reached.
    grandChild(2);
    EXPECT_EQ(localise(), QStringList());
}

TEST_P(LocaliserTest, DepthZeroLocalisesNothing)
{
    itemsOnlyInTheStandardProfile();
    // The depth is that of the chosen profile. At 0 there is no look at all, although the direct
    // parent holds the object.
    exec(QStringLiteral("update zqmap100 set deph = 0 where mprf = 2"));
    EXPECT_EQ(localise(), QStringList());
}

TEST_P(LocaliserTest, AnUnknownParentTripleRepeatsTheSameLevel)
{
    itemsOnlyInTheStandardProfile();
    // No step up is possible from B61A/01/NONE, so a depth of 5 is used up without reaching
    // profile 1, and the search still ends.
    grandChild(5, QStringLiteral("NONE"));
    EXPECT_EQ(localise(), QStringList());
}

TEST_P(LocaliserTest, AnMScriptIsCopiedWithItsWholeGroup)
{
    // The M-script tdsls400 only under profile 1, with its structure there.
    exec(QStringLiteral("update zqmap120 set mprf = 1, cust = 'STND' where tcpac = 'td'"));
    exec(QStringLiteral("update zqmap140 set mprf = 1, cust = 'STND' where tcpac = 'td'"));
    exec(QStringLiteral("update zqmap170 set mprf = 1, cust = 'STND'"));
    chooseDomains({{"tc", "pono"}});
    // The domain pono leads to tdsls401, so that is the object named in the call. The group from
    // zqmap170 goes along as a comma-separated list that includes tdsls401 itself, and the
    // M-script flag is true.
    EXPECT_EQ(localise(),
              (QStringList{"SetConnection", "1|2|B61A|01|CUS1|td|sls|401|Recoder|c:\\zelk11\\data|"
                                            "tdsls400,tdsls401|true"}));
}

TEST_P(LocaliserTest, AnMScriptWithoutAGroupIsPassedOver)
{
    exec(QStringLiteral("update zqmap120 set mprf = 1, cust = 'STND' where tcpac = 'td'"));
    exec(QStringLiteral("update zqmap140 set mprf = 1, cust = 'STND' where tcpac = 'td'"));
    // With the structure table empty there is no list of related tables to pass, so no call is
    // made although profile 1 has the header.
    exec(QStringLiteral("delete from zqmap170"));
    chooseDomains({{"tc", "pono"}});
    EXPECT_EQ(localise(), QStringList());
}

TEST_P(LocaliserTest, KeysComeDomainAfterDomainWithinTheRange)
{
    chooseDomains({{"td", "orno"}, {"tc", "dsca"}, {"tc", "pono"}});
    QStringList calls;
    // The domains keep the order they were chosen in, so the td keys of orno come before
    // tcibd001.dsca. Within one domain the tables follow in order: tdsls400, then tdsls401.
    EXPECT_EQ(MappingObjectLocaliser(session, m_connection,
                                     [&] { return std::make_unique<RecordingHandler>(calls); })
                  .fieldKeys(),
              (QStringList{"tdsls400.orno", "tdsls401.orno", "tcibd001.dsca", "tdsls401.pono"}));
    // The range applies to the package of the table, not of the domain: pono belongs to package tc
    // but is used in tdsls401, so its key drops out along with those of orno.
    session.SelPackTo = QStringLiteral("tc");
    EXPECT_EQ(MappingObjectLocaliser(session, m_connection,
                                     [&] { return std::make_unique<RecordingHandler>(calls); })
                  .fieldKeys(),
              (QStringList{"tcibd001.dsca"}));
}

TEST_P(LocaliserTest, NoFieldInTheRangeStillCreatesTheHandler)
{
    itemsOnlyInTheStandardProfile();
    // "xx" sorts after both tc and td, so no field is left in the range.
    session.SelPackFrom = QStringLiteral("xx");
    int created = 0;
    QStringList calls;
    MappingObjectLocaliser(session, m_connection, [&] {
        ++created;
        return std::make_unique<RecordingHandler>(calls);
    }).LocaliseMappingObjects();
    EXPECT_EQ(created, 1);
    // The handler is created once but never called; SetConnection waits for the first object to
    // copy.
    EXPECT_EQ(calls, QStringList());
}

// The handler's failure used to pass unseen and leave the object out of the grid.
TEST_P(LocaliserTest, ACopyTheHandlerRefusesStopsTheSearch)
{
    itemsOnlyInTheStandardProfile();
    try {
        localise(false);
        FAIL() << "the search went on";
    } catch (const QorxError& e) {
        // The message names the object, the source and the target, and ends with the text the
        // handler left in ErrDescription.
        EXPECT_EQ(e.description(),
                  QStringLiteral("The mapping object tcibd001 could not be copied from profile 1 "
                                 "into profile 2: the source is locked"));
    }
}

// With the stand-in handler, created by its class name.
TEST_P(LocaliserTest, TheHandlerCopiesTheObjectSoThatItsRulesAreListed)
{
    itemsOnlyInTheStandardProfile();
    const QStringList before = dump();
    MappingObjectLocaliser(session, m_connection).LocaliseMappingObjects();
    // The source row stays where it is, and profile 2 gets a row of its own under its own
    // customer.
    EXPECT_EQ(
        rows(QStringLiteral("select mprf, cust, fdnm, mrul from zqmap140 where tcpac = 'tc' order by mprf")),
        (QStringList{"1|STND|dsca|std.dsca", "2|CUS1|dsca|std.dsca"}));
    EXPECT_EQ(rows(QStringLiteral("select mprf, cust, logn from zqmap120 where tcpac = 'tc' order by mprf")),
              (QStringList{"1|STND|", "2|CUS1|"}));
    const QStringList copied = dump();
    EXPECT_NE(copied, before);
    // The next search finds the object in the profile itself.
    EXPECT_EQ(localise(), QStringList());
    // The grid now lists the copied rule, which is the purpose of localising before the grid is
    // filled.
    EXPECT_EQ(fill().rows().front().fieldKey, QStringLiteral("tcibd001.dsca"));
}

TEST_P(LocaliserTest, TheHandlerCopiesAnMScriptGroupWithItsStructure)
{
    exec(QStringLiteral("update zqmap120 set mprf = 1, cust = 'STND' where tcpac = 'td'"));
    // Here the rows are really copied, so the tables behind the header, zqmap130 and zqmap160,
    // must move to profile 1 too; the tests that only record calls can leave them.
    exec(QStringLiteral("update zqmap130 set mprf = 1, cust = 'STND' where tcpac = 'td'"));
    exec(QStringLiteral("update zqmap140 set mprf = 1, cust = 'STND' where tcpac = 'td'"));
    exec(QStringLiteral("update zqmap160 set mprf = 1, cust = 'STND' where tcpac = 'td'"));
    exec(QStringLiteral("update zqmap170 set mprf = 1, cust = 'STND'"));
    chooseDomains({{"tc", "pono"}});
    MappingObjectLocaliser(session, m_connection).LocaliseMappingObjects();
    // Only tdsls401 has the chosen domain, yet both headers of the group must arrive, each still
    // marked as an M-script.
    EXPECT_EQ(rows(QStringLiteral(
                  "select tflno, isms from zqmap120 where mprf = 2 and tcpac = 'td' order by tflno")),
              (QStringList{"400|1", "401|1"}));
    // Both rows point to base number 400, and 400 is listed as a member of its own group.
    EXPECT_EQ(rows(QStringLiteral("select bflno, cflno from zqmap170 where mprf = 2 order by cflno")),
              (QStringList{"400|400", "400|401"}));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap140 where mprf = 2 and tcpac = 'td'")),
              QStringList{"4"});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap130 where mprf = 2 and tcpac = 'td'")),
              QStringList{"2"});
}

QORX_INSTANTIATE_REPOSITORY_TEST(LocaliserTest);

} // namespace
} // namespace qorx::test

#include "LocaliserTest.moc"
