/*
 * Checks what the configuration management operations have in common: the query for locks still
 * held, the error members that a refusal fills, and the run-time errors of calls that cannot work.
 * The tests drive the component returned by scm(), or a new one where leftover error state would
 * spoil the result. Locks are made with checkOut() beforehand, so the answers depend on that one
 * lock.
 */
#include "ScmTestBase.h"

#include "ComponentRegistry.h"
#include "QorxError.h"

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

class FrameTest : public ScmTest
{
};

TEST_P(FrameTest, CheckCheckOutAnswersForAUserOrAProfile)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001"), QStringLiteral("jdoe")));
    const struct
    {
        const char* name;
        int profile;
        // An empty user asks about the whole profile: with jdoe's lock in place, profile 2 gives
        // True for admin but False for the empty name.
        const char* user;
        bool nothingCheckedOut;
        const char* message;
    } cases[] = {
        {"UserHoldingALock", 2, "jdoe", false, "Some components are checked out under this User."},
        {"UserNameInCapitals", 2, "JDOE", false, "Some components are checked out under this User."},
        {"UserHoldingNothing", 2, "admin", true, nullptr},
        {"ProfileWithACheckOut", 2, "", false, "Some components are checked out under this Profile."},
        {"ProfileWithoutDevelopmentVrc", 1, "", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new component per case, because the error text outlives a call: UserHoldingNothing
        // expects an empty text right after a case that was refused.
        auto component = newComponent();
        auto* s = qobject_cast<scm::QorxSConfigMgt*>(component.get());
        EXPECT_EQ(s->Check_Check_Out(c.profile, QString::fromLatin1(c.user)), c.nothingCheckedOut);
        EXPECT_EQ(s->errDescription(), c.message ? QString::fromLatin1(c.message) : QString());
    }
}

// Nothing resets the error members: a True result leaves the last refusal's text.
TEST_P(FrameTest, ATrueResultLeavesTheLastMessage)
{
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001")));
    EXPECT_FALSE(checkOut(QStringLiteral("tcibd001")));
    EXPECT_TRUE(undo(QStringLiteral("tcibd001")));
    EXPECT_EQ(scm().errDescription(), QStringLiteral("Script has already been checked out by you."));
}

TEST_P(FrameTest, BadCallsFailWithTheRunTimesErrors)
{
    // No connection is opened on this component before the first call.
    auto bare = ComponentRegistry::instance().create(QStringLiteral("Qorx20ConfigMgt.QorxSConfigMgt"));
    auto* s = qobject_cast<scm::QorxSConfigMgt*>(bare.get());
    EXPECT_FALSE(s->Check_Check_Out(2));
    EXPECT_EQ(s->errorNumber(), 91);
    // A profile number outside 16 bits: the operations that catch errors report 6, the library
    // functions' operations raise it.
    EXPECT_FALSE(scm().Check_Out(40000, fx::Version, fx::Release, fx::Customer, QStringLiteral("tc"),
                                 QStringLiteral("ibd"), QStringLiteral("001"), QStringLiteral("admin"),
                                 QString(), false));
    EXPECT_EQ(scm().errorNumber(), 6);
    try {
        scm().Func_Check_out(40000, fx::Version, fx::Release, fx::Customer, QStringLiteral("calc.price"),
                             QStringLiteral("admin"));
        // Reached only when the call returns normally, which would otherwise let the test pass
        // without checking anything.
        ADD_FAILURE() << "no error";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), 6);
    }
    // A connection string that does not open reaches the caller.
    EXPECT_THROW(late::setProperty(bare.get(), QStringLiteral("OpenConnection"),
                                   QStringLiteral("Provider=Nowhere;Data Source=x")),
                 QorxError);
}

QORX_INSTANTIATE_REPOSITORY_TEST(FrameTest);

} // namespace
} // namespace qorx::test
