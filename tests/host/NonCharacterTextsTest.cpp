// U+FFFE and U+FFFF are no characters XML allows. SQLite reads a stored one as the replacement
// character U+FFFD; PostgreSQL keeps it, and the gateway reads it as SQLite does, so that a
// mapping object reads as the same well-formed document on both engines.

#include "HostRun.h"
#include "RepositoryFixture.h"
#include "TestRepository.h"
#include "XmlCheck.h"

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

class NonCharacterTexts : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fx::buildRepositoryFixture(connection());
    }
};

TEST_P(NonCharacterTexts, ReadAsTheReplacementCharacterOnBothEngines)
{
    ASSERT_EQ(
        connection().exec(QStringLiteral("update zqmap140 set mrul = ? where mprf = 2 and tflno = '001' and "
                                         "fdnm = 'dsca'"),
                          {QString::fromUtf16(u"\"a\ufffeb\uffffc\"")}),
        1);
    const HostRun r = runQorx(
        {"mo", "read", "--repo", repoString(), "--profile", "2", "--object", "tcibd001", "--user", "admin"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf16(u"a\ufffdb\ufffdc"))) << r.out.toStdString();
    const qorx::XmlCheckResult check = qorx::checkXml(r.out);
    EXPECT_TRUE(check.wellFormed) << check.message.toStdString() << " at " << check.line << ":"
                                  << check.column;
}

QORX_INSTANTIATE_REPOSITORY_TEST(NonCharacterTexts);

} // namespace
