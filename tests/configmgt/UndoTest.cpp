/*
 * Checks what undoing a check-out leaves behind, by making real check-outs through the component
 * and reading the repository tables back with SQL. The success cases check an object out, undo it,
 * then count the rows left under development version DEV1 and, where it matters, look at the
 * standard rows of B61A. The refusal cases set up who holds what, then compare a dump of the
 * tables from before the call with one from after it. Rows that a refused undo leaves in place are
 * cleared by hand between cases.
 */
#include "ScmTestBase.h"

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

class UndoTest : public ScmTest
{
};

TEST_P(UndoTest, TheDevelopmentCopyGoesAndTheLockIsReleased)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    ASSERT_TRUE(undo(QStringLiteral("tcibd001"))) << scm().errDescription().toStdString();
    // The tables are counted one by one, so that a leftover in any of the four fails with its own
    // table name.
    for (const char* t : {"zqmap120", "zqmap130", "zqmap140", "zqmap160"})
        EXPECT_EQ(rows(QStringLiteral("select count(*) from %1 where vers = 'DEV1'").arg(QLatin1String(t))),
                  QStringList{"0"})
            << t;
    // Status M is followed by an empty holder, not a NULL one, which rows() would show with its
    // null marker.
    EXPECT_EQ(rows(QStringLiteral("select stat, logn from zqmap120 where vers = 'B61A' and tflno = '001'")),
              QStringList{"M|"});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap110")), QStringList{"0"});
}

TEST_P(UndoTest, AnMScriptLosesItsDevelopmentStructureToo)
{
    const QString members = QStringLiteral("tdsls400,tdsls401");
    ASSERT_TRUE(checkOut(QStringLiteral("tdsls400"), QStringLiteral("admin"), 0, members, true));
    ASSERT_TRUE(undo(QStringLiteral("tdsls400"), QStringLiteral("admin"), members, true));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap170 where vers = 'DEV1'")), QStringList{"0"});
    // Counting DEV1 alone would miss an undo that deleted the standard structure as well, so both
    // B61A rows must still be there.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap170 where vers = 'B61A'")), QStringList{"2"});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap120 where vers = 'DEV1'")), QStringList{"0"});
}

// One undo is one transaction: a table of the list held by another user keeps every table of the
// list as it was.
TEST_P(UndoTest, RefusalsGiveTheirMessageAndChangeNothing)
{
    // holder400 and holder401 are the users who check out each table beforehand; nullptr leaves
    // that table checked in.
    struct Case
    {
        const char* name;
        const char* holder400;
        const char* holder401;
        const char* user;
        int profile;
        QString message;
    };
    // In SecondTableHeldByAnother admin holds 400 but jdoe holds 401, and the message names the
    // holder of 401. HolderInOtherCase shows that letter case counts: ADMIN may not undo what
    // admin checked out.
    const Case cases[] = {
        {"NotCheckedOut", nullptr, nullptr, "admin", 2,
         QStringLiteral("Component has not been checked out. ")},
        {"AnotherHolder", "jdoe", "jdoe", "admin", 2,
         QStringLiteral("Component has been checked out by :John Doe.")},
        {"HolderInOtherCase", "admin", "admin", "ADMIN", 2,
         QStringLiteral("Component has been checked out by :Administrator.")},
        {"HolderDeleted", "ghost", "ghost", "admin", 2,
         QStringLiteral("The user who checked out the component has been deleted.")},
        {"SecondTableHeldByAnother", "admin", "jdoe", "admin", 2,
         QStringLiteral("Component has been checked out by :John Doe.")},
        {"NoDevelopmentVrc", nullptr, nullptr, "admin", 1, QStringLiteral("Development VRC does not exist.")},
    };
    const QString members = QStringLiteral("tdsls400,tdsls401");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from zqmap120 where vers = 'DEV1'"));
        // Each table is checked out by its own call, with itself as the only member, so that the
        // two can have different holders.
        if (c.holder400) {
            ASSERT_TRUE(checkOut(QStringLiteral("tdsls400"), QString::fromLatin1(c.holder400), 0,
                                 QStringLiteral("tdsls400"), true));
        }
        if (c.holder401) {
            ASSERT_TRUE(checkOut(QStringLiteral("tdsls401"), QString::fromLatin1(c.holder401), 0,
                                 QStringLiteral("tdsls401"), true));
        }
        const QStringList before = dump();
        // The helper undo() has no profile parameter, so the component is called directly.
        EXPECT_FALSE(scm().Undo_Check_Out(c.profile, fx::Version, fx::Release,
                                          c.profile == 1 ? fx::StandardCustomer : fx::Customer,
                                          QStringLiteral("td"), QStringLiteral("sls"), QStringLiteral("400"),
                                          QString::fromLatin1(c.user), members, true));
        EXPECT_EQ(scm().errDescription(), c.message);
        // A refusal is told by its text alone and leaves the number at 0, whereas the invalid call
        // of the next test gives 5.
        EXPECT_EQ(scm().errorNumber(), 0);
        EXPECT_EQ(dump(), before);
        exec(QStringLiteral("delete from zqmap170 where vers = 'DEV1'"));
        exec(QStringLiteral("delete from zqmap140 where vers = 'DEV1'"));
        exec(QStringLiteral("delete from zqmap130 where vers = 'DEV1'"));
        exec(QStringLiteral("delete from zqmap160 where vers = 'DEV1'"));
    }
}

TEST_P(UndoTest, AnMScriptWithoutMemberTablesIsAnInvalidCall)
{
    EXPECT_FALSE(undo(QStringLiteral("tdsls400"), QStringLiteral("admin"), QString(), true));
    EXPECT_EQ(scm().errorNumber(), 5);
}

TEST_P(UndoTest, AnObjectWithoutStandardHeaderLosesItsCopyAll)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd002")));
    ASSERT_TRUE(undo(QStringLiteral("tcibd002")));
    // The count has no filter on version, so neither a standard nor a development header may
    // remain.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zqmap120 where tflno = '002'")), QStringList{"0"});
}

QORX_INSTANTIATE_REPOSITORY_TEST(UndoTest);

} // namespace
} // namespace qorx::test
