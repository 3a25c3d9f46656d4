// On SQLite the repository gateway runs its statements on the driver's own handle; on PostgreSQL
// it reads texts and whole numbers from the bytes of the driver's rows. With QORX_DB_DIRECT=0
// every value goes through Qt's driver. Every command writes the same bytes either way, for texts
// beyond ASCII, NULLs and numbers alike.

#include "HostRun.h"
#include "RepositoryFixture.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

// Texts the documents and listings carry: accented, beyond the basic plane, with quotes and
// line breaks, and NULL. The variables reach the single-byte conversion-object document, which
// refuses a character beyond one byte: they hold accented letters alone.
const char* const kUpdates[] = {
    "update zqmap120 set txtn = ?, comt = ? where mprf in (2, 4) and tflno = '001'",
    "update zqmap140 set txtn = ? where mprf in (2, 4) and tflno = '001' and fdnm = 'dsca'",
    "update zqmap100 set dsca = ? where mprf = 2",
};
const char* const kVariables = "update zqmap120 set vari = vari || ? where mprf = 2 and tflno = '001'";

struct Road
{
    const char* name;
    // The command's arguments, given the repository and a folder of its own to write to.
    std::function<QStringList(const QString& repo, const QString& out)> args;
};

class DirectReadsRoadTest : public ::testing::TestWithParam<Road>
{
protected:
    virtual qorx::db::Engine engine() const { return qorx::db::Engine::SQLite; }

    void SetUp() override
    {
        if (engine() == qorx::db::Engine::PostgreSQL && !qorx::test::TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        m_repo = std::make_unique<qorx::test::TestRepository>(engine());
        fx::buildRepositoryFixture(m_repo->connection());
        fx::addLegacyProfile(m_repo->connection());
        const QString text = QStringLiteral("Gr\u00f6\u00dfe \u2264 5 \u20ac ") + QString::fromUcs4(U"\U0001F600") +
                             QStringLiteral(" \"q\" 'a'\r\nline two\n");
        int n = 0;
        for (const char* statement : kUpdates) {
            const QString sql = QString::fromLatin1(statement);
            QVariantList values;
            for (int i = 0; i < sql.count(QLatin1Char('?')); ++i)
                values << (n++ % 3 == 2 ? QVariant() : QVariant(text));
            m_repo->connection().exec(sql, values);
        }
        m_repo->connection().exec(QString::fromLatin1(kVariables),
                                  {QStringLiteral("Gr\u00f6\u00dfe \u00b5 \"q\" 'a'\r\nline two\n")});
    }

    void TearDown() override { qunsetenv("QORX_DB_DIRECT"); }

    struct Output
    {
        int rc = 0;
        QString out;
        QString err;
        std::map<QString, QByteArray> files;
    };

    Output run(const char* direct)
    {
        qputenv("QORX_DB_DIRECT", direct);
        const QString folder = m_temp.file(QString::fromLatin1(direct));
        QDir().mkpath(folder);
        const HostRun r = runQorx(GetParam().args(m_repo->connectionString(), folder));
        qunsetenv("QORX_DB_DIRECT");
        Output o{r.rc, r.out, r.err, {}};
        // The folder's name appears in what some commands print.
        o.out.replace(folder, QStringLiteral("OUT"));
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QDir(folder).relativeFilePath(path);
            // Legacy documents (no extension) are enciphered afresh each time: compared deciphered.
            if (!QFileInfo(name).fileName().contains(QLatin1Char('.'))) {
                const HostRun plain = runQorx({"legacy-file", "decipher", path});
                EXPECT_EQ(plain.rc, 0) << plain.err.toStdString();
                o.files[name] = plain.out.toUtf8();
                continue;
            }
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            o.files[name] = f.readAll();
        }
        return o;
    }

    void expectSameBytesBothWays()
    {
        const Output driver = run("0");
        const Output direct = run("1");
        ASSERT_EQ(driver.rc, 0) << driver.out.toStdString() << driver.err.toStdString();
        EXPECT_EQ(direct.rc, driver.rc);
        EXPECT_EQ(direct.out, driver.out);
        EXPECT_EQ(direct.err, driver.err);
        ASSERT_EQ(direct.files.size(), driver.files.size());
        for (const auto& [name, bytes] : driver.files) {
            ASSERT_TRUE(direct.files.count(name)) << name.toStdString();
            EXPECT_EQ(direct.files.at(name), bytes) << name.toStdString();
        }
        EXPECT_FALSE(driver.out.isEmpty() && driver.files.empty()) << "the command wrote nothing to compare";
    }

    qorx::test::TempDir m_temp;
    std::unique_ptr<qorx::test::TestRepository> m_repo;
};

TEST_P(DirectReadsRoadTest, WritesTheSameBytesAsThroughTheDriver)
{
    expectSameBytesBothWays();
}

class DirectReadsPostgresRoadTest : public DirectReadsRoadTest
{
protected:
    qorx::db::Engine engine() const override { return qorx::db::Engine::PostgreSQL; }
};

TEST_P(DirectReadsPostgresRoadTest, WritesTheSameBytesAsThroughTheDriver)
{
    expectSameBytesBothWays();
}

const Road kRoads[] = {
    {"GenerateXml",
     [](const QString& repo, const QString& out) {
         return QStringList{"generate-xml", "--repo", repo, "--profile", "2", "--objects", "tcibd001",
                            "--option", "5", "--out", out};
     }},
    {"GenerateLegacyXml",
     [](const QString& repo, const QString& out) {
         return QStringList{"generate-legacy-xml", "--repo", repo, "--profile", "4", "--objects", "tcibd001",
                            "--out", out};
     }},
    {"PrintRules",
     [](const QString& repo, const QString&) {
         return QStringList{"print-rules", "--repo", repo, "--profile", "2", "--object", "tcibd001", "--docs"};
     }},
    {"PrintLegacyRules",
     [](const QString& repo, const QString&) {
         return QStringList{"print-rules", "--repo", repo, "--profile", "4", "--legacy", "--object", "tcibd001",
                            "--docs"};
     }},
    {"ReadMappingObject",
     [](const QString& repo, const QString&) {
         return QStringList{"mo", "read", "--repo", repo, "--profile", "2", "--object", "tcibd001", "--user",
                            "admin"};
     }},
};

INSTANTIATE_TEST_SUITE_P(Commands, DirectReadsRoadTest, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Commands, DirectReadsPostgresRoadTest, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
