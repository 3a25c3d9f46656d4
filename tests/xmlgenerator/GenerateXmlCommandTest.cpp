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

namespace {

// The generator driven by name, as a host that knows only class and member names drives it; its
// log stream comes from a typed value.
class InvokeGenerator : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (!IsSkipped())
            insertRows(connection(), sampleRows());
    }
    QStringList invoke(const QStringList& extra) const
    {
        return QStringList{QStringLiteral("invoke"),
                           QStringLiteral("Qorx20XMLGenerator.ClsXMLGenerator"),
                           QStringLiteral("ConnectionString=") + repoString(),
                           QStringLiteral("MigrationProfile=1"),
                           QStringLiteral("XMLPath=") + temp.path(),
                           QStringLiteral("ListOfMappingObjectsSelected=tdcus001")} +
               extra + QStringList{QStringLiteral("GenerateXMLFile")};
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    qorx::test::TempDir temp;
};

TEST_P(InvokeGenerator, LogStreamFromAPathIsWrittenAndAppended)
{
    const QString log = temp.file(QStringLiteral("gen.log"));
    const HostRun first = runQorx(invoke({QStringLiteral("LogFileName=stream:") + log}));
    ASSERT_EQ(first.rc, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith(QStringLiteral("Result: True\n"))) << first.out.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("tdcus/xtdcus0010.XML"))));
    const QByteArray once = fileBytes(log);
    EXPECT_TRUE(once.startsWith("(1.)\t")) << once.constData();
    EXPECT_TRUE(once.contains("XML Generation was successful  =  1\r\n")) << once.constData();

    // A second run appends to the file (letters of the name in any case).
    const HostRun second = runQorx(invoke({QStringLiteral("logfilename=stream:") + log}));
    ASSERT_EQ(second.rc, 0) << second.err.toStdString();
    EXPECT_TRUE(fileBytes(log).startsWith(once));
    EXPECT_EQ(fileBytes(log).count("XML Generation was successful  =  1\r\n"), 2);
}

TEST_P(InvokeGenerator, WithoutALogStreamTheRunEndsInError91)
{
    const HostRun r = runQorx(invoke({}));
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("ErrorDescription: 91-Object variable or With block variable not set")))
        << r.out.toStdString() << r.err.toStdString();
}

TEST_P(InvokeGenerator, StreamInAMissingFolderIsAClearError)
{
    const HostRun r =
        runQorx(invoke({QStringLiteral("LogFileName=stream:") + temp.file(QStringLiteral("no/gen.log"))}));
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("qorx invoke: error 76: Path not found: ")))
        << r.err.toStdString();
}

QORX_INSTANTIATE_REPOSITORY_TEST(InvokeGenerator);

} // namespace
