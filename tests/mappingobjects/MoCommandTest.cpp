#include "MoFixture.h"

#include "Commands.h"
#include "HostRun.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qorx;

namespace {

using qorx::test::HostRun;
using qorx::test::runQorx;

class MoCommandTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        test::RepositoryTest::SetUp();
        if (!IsSkipped())
            test::mo::buildFixture(connection());
    }
    QStringList target(const char* user) const
    {
        return {QStringLiteral("--repo"),    repoString(),
                QStringLiteral("--profile"), QStringLiteral("7"),
                QStringLiteral("--object"),  QStringLiteral("tdsls400"),
                QStringLiteral("--user"),    QString::fromLatin1(user)};
    }
};

} // namespace

TEST_P(MoCommandTest, ReadEditSaveRead)
{
    test::TempDir temp;
    const HostRun read = runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + target("alice"));
    ASSERT_EQ(read.rc, 0) << read.err.toStdString();
    ASSERT_TRUE(read.out.startsWith(QStringLiteral("<tdsls400><PREC TEXT=\"12\">")));

    QString edited = read.out;
    edited.replace(QStringLiteral(">date.num()<"), QStringLiteral(">date.num() + 1<"));
    const QString file = temp.file(QStringLiteral("tdsls400.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(edited.toUtf8());
    f.close();

    const HostRun saved = runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("save")} +
                                  target("alice") + QStringList{file});
    EXPECT_EQ(saved.rc, 0) << saved.err.toStdString();
    EXPECT_EQ(saved.err, QString());
    const HostRun again =
        runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + target("alice"));
    EXPECT_EQ(again.out, edited);

    // A refused save exits 1 and prints the whole chain.
    const HostRun refused = runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("save")} +
                                    target("zed") + QStringList{file});
    EXPECT_EQ(refused.rc, 1);
    EXPECT_EQ(refused.err,
              QStringLiteral("qorx mo save: 2001:Check User;\r\nSaveMapping Object:User does Not Exist;\r\n"
                             "Error Saving Mapping Object\n"));
}

TEST_P(MoCommandTest, BadArgumentsExitTwo)
{
    const QStringList cases[] = {
        {QStringLiteral("mo"), QStringLiteral("read"), QStringLiteral("--profile"), QStringLiteral("x")},
        {QStringLiteral("mo"), QStringLiteral("read"), QStringLiteral("--profile"), QStringLiteral("7")},
        {QStringLiteral("mo"), QStringLiteral("fetch")},
        QStringList{QStringLiteral("mo"), QStringLiteral("save")} + target("alice"),
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(runQorx(args).rc, 2);
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(MoCommandTest);
