#include "Commands.h"
#include "HostRun.h"
#include "GeneratorFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::xmlgen::test;

namespace {

using qorx::test::HostRun;
using qorx::test::runQorx;

class GenerateXmlCommand : public ::testing::Test
{
protected:
    void SetUp() override { insertRows(repo.connection(), sampleRows()); }
    QStringList base() const
    {
        return {QStringLiteral("generate-xml"), QStringLiteral("--repo"), repo.connectionString(),
                QStringLiteral("--profile"), QStringLiteral("1"), QStringLiteral("--out"), temp.path()};
    }

    qorx::test::TestRepository repo;
    qorx::test::TempDir temp;
};

TEST_F(GenerateXmlCommand, WritesTheObjectsWithProgressAndSummary)
{
    const QString log = temp.file(QStringLiteral("run.log"));
    const HostRun r = runQorx(base() << QStringLiteral("--objects") << QStringLiteral("tdcus001")
                                     << QStringLiteral("--log") << log);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("tdcus/xtdcus0010.XML"))));
    EXPECT_EQ(r.err, QStringLiteral("qorx generate-xml: table 1 tdcus001\n"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("XML Generation was successful  =  1\n")));
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Generated: tdcus001,\n")));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("(1.)\t"));
}

TEST_F(GenerateXmlCommand, RangeSelectsTheBox)
{
    const HostRun r = runQorx(base() << QStringLiteral("--range") << QStringLiteral("TD") << QStringLiteral("cus")
                                     << QStringLiteral("1") << QStringLiteral("td") << QStringLiteral("cus")
                                     << QStringLiteral("9"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Generated: tdcus001,")));
}

TEST_F(GenerateXmlCommand, RunErrorExitsNonZeroWithItsText)
{
    QStringList args = base();
    args[4] = QStringLiteral("9");
    const HostRun r = runQorx(args << QStringLiteral("--objects") << QStringLiteral("tdcus001"));
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, QStringLiteral("qorx generate-xml: 111-Migration Profile No. 9 not available.\n"));
}

TEST_F(GenerateXmlCommand, BadArgumentsAreRefused)
{
    struct Case
    {
        const char* name;
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {"NeitherRangeNorList", base(), "give either --range or --objects"},
        {"Both", base() << QStringLiteral("--objects") << QStringLiteral("a") << QStringLiteral("--range")
                        << QStringLiteral("a") << QStringLiteral("b") << QStringLiteral("c") << QStringLiteral("d")
                        << QStringLiteral("e") << QStringLiteral("f"),
         "give either --range or --objects"},
        {"ShortRange", base() << QStringLiteral("--range") << QStringLiteral("a") << QStringLiteral("b"),
         "--range needs 6 values"},
        {"UnknownArgument", base() << QStringLiteral("--objects") << QStringLiteral("a") << QStringLiteral("--fast"),
         "unexpected argument '--fast'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = runQorx(c.args);
        EXPECT_NE(r.rc, 0);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
    }
}

} // namespace
