/*
 * Checks the sample repository that buildRepositoryFixture writes, by reading its tables back with
 * plain SQL. SetUp builds that data anew for every test, so the tests share no rows they must
 * leave intact. Most expectations compare a whole ordered list, so an extra row fails a test as
 * surely as a missing one.
 */
#include "PasswordCipher.h"
#include "RepositoryFixture.h"
#include "TestRepository.h"
#include "db/Database.h"
#include "db/Varbinary.h"

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;
namespace vb = qorx::db::varbinary;

namespace {

class FixtureTest : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the fixture is written through connection(). A skip or
        // fatal failure raised in there returns only from the base's SetUp, so both are tested
        // before going on.
        RepositoryTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            fx::buildRepositoryFixture(connection());
    }
    // Gives the first column of each row as text, in the query's own order. No rows give an empty
    // list, so a query for several rows needs an order by.
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        auto r = connection().query(sql, params);
        while (r.next())
            out << r.value(0).toString();
        return out;
    }
};

TEST_P(FixtureTest, TargetFieldsJoinTheirDomainsAsTheReaderDoes)
{
    // A field's cdom holds the domain's cpac and cdom run together. The inner join drops a field
    // whose domain has no row, which then shows as a name absent from the list.
    const QString sql = QStringLiteral(
        "select fdnm from zqddi150, zqddi220 where zqddi150.cdom = zqddi220.cpac || zqddi220.cdom "
        "and zqddi220.appl = ? and zqddi150.comb = 'N' and zqddi150.appl = ? and zqddi150.cpac = ? "
        "and zqddi150.cmod = ? and zqddi150.flno = ? order by fdno");
    EXPECT_EQ(column(sql, {fx::TargetApplication, fx::TargetApplication, "tc", "ibd", "001"}),
              (QStringList{"item", "dsca", "kitm", "cdat", "pric"}));
    EXPECT_EQ(column(QStringLiteral("select chld from zqddi160 where fdnm = ? order by sern"), {"citm"}),
              (QStringList{"item", "kitm"}));
}

TEST_P(FixtureTest, ProfilesChainToTheirParentAndDevelopmentVrc)
{
    auto c = connection().query(QStringLiteral("select verf, relf, cusf, deph, scme from zqmap100 where mprf = ?"),
                                {fx::CustomerProfile});
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.value(0).toString() + c.value(1).toString() + c.value(2).toString(), QStringLiteral("B61A01STND"));
    EXPECT_EQ(c.value(3).toLongLong(), 2);
    EXPECT_EQ(column(QStringLiteral("select dver || drel || dcus from zqmap105 where mprf = ?"), {fx::CustomerProfile}),
              QStringList{"DEV101CUS1"});
}

// Every profile finds its own rows through its level-1 inheritance row, as an imported profile
// does; the levels after it walk up the parents.
TEST_P(FixtureTest, EveryProfileHasItsOwnLevelOneInheritanceRow)
{
    // Each row is flattened to one text: "1:B61A01CUS1:2" is levl 1, the joined vers, rele and
    // cust, then pprf 2.
    const QString sql = QStringLiteral("select levl || ':' || vers || rele || cust || ':' || pprf from "
                                       "zqmap101 where mprf = ? order by levl");
    EXPECT_EQ(column(sql, {fx::StandardProfile}), QStringList{"1:B61A01STND:1"});
    EXPECT_EQ(column(sql, {fx::CustomerProfile}), (QStringList{"1:B61A01CUS1:2", "2:B61A01STND:1"}));
    EXPECT_EQ(column(sql, {fx::LegacyProfile}), QStringList{"1:B61A01LEG1:3"});
    // One row per level of the profile's depth.
    EXPECT_EQ(column(QStringLiteral("select mprf from zqmap100 p where deph <> "
                                    "(select count(*) from zqmap101 i where i.mprf = p.mprf)")),
              QStringList{});
}

TEST_P(FixtureTest, UsersHaveWorkingProfilesAndEncipheredPasswords)
{
    auto r = connection().query(QStringLiteral("select defa, pswd from zqusr100 where usrn = ?"),
                                {vb::fromText(QStringLiteral("admin"))});
    ASSERT_TRUE(r.next());
    // Both columns come back as bytes, so each is decoded before it is compared: defa to a number,
    // pswd to text.
    EXPECT_EQ(vb::toInt(vb::bytesOf(r.value(0))), fx::CustomerProfile);
    const QString stored = vb::toText(vb::bytesOf(r.value(1)));
    EXPECT_EQ(qorx::usermgt::PasswordCipher().CryptPassword(stored, false), QStringLiteral("admin1"));
}

TEST_P(FixtureTest, MScriptListsItsTwoTargetsAndTheirRules)
{
    EXPECT_EQ(column(QStringLiteral("select cpac || cmod || cflno from zqmap170 where bpac || bmod || bflno = ? "
                                    "order by cflno"),
                     {"tdsls400"}),
              (QStringList{"tdsls400", "tdsls401"}));
    // The count covers both targets together, so it doesn't show how the four rules are split
    // between them.
    EXPECT_EQ(connection()
                  .scalar(QStringLiteral("select count(*) from zqmap140 where mprf = ? and tcpac || tcmod || tflno in (?, ?)"),
                          {fx::CustomerProfile, "tdsls400", "tdsls401"})
                  .toLongLong(),
              4);
    // No profile is named here, so a type 1 rule added for any other profile with tflno "001"
    // would fail this.
    EXPECT_EQ(column(QStringLiteral("select fdnm from zqmap140 where tflno = ? and type = 1"), {"001"}),
              QStringList{"pric(2)"});
}

QORX_INSTANTIATE_REPOSITORY_TEST(FixtureTest);

} // namespace
