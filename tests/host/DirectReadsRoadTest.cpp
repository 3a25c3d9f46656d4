// Every command that reads the repository writes the same bytes on SQLite and on PostgreSQL, whose
// back ends read each value their own way (SQLite's values, the texts of PostgreSQL's protocol),
// for texts beyond ASCII, NULLs and numbers alike.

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

class EngineReadsRoadTest : public ::testing::TestWithParam<Road>
{
protected:
    void SetUp() override
    {
        if (!qorx::test::TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        for (const qorx::db::Engine engine : {qorx::db::Engine::SQLite, qorx::db::Engine::PostgreSQL}) {
            auto repo = std::make_unique<qorx::test::TestRepository>(engine);
            fx::buildRepositoryFixture(repo->connection());
            fx::addLegacyProfile(repo->connection());
            const QString text = QStringLiteral("Gr\u00f6\u00dfe \u2264 5 \u20ac ") +
                                 QString::fromUcs4(U"\U0001F600") +
                                 QStringLiteral(" \"q\" 'a'\r\nline two\n");
            int n = 0;
            for (const char* statement : kUpdates) {
                const QString sql = QString::fromLatin1(statement);
                QVariantList values;
                for (int i = 0; i < sql.count(QLatin1Char('?')); ++i)
                    values << (n++ % 3 == 2 ? QVariant() : QVariant(text));
                repo->connection().exec(sql, values);
            }
            repo->connection().exec(QString::fromLatin1(kVariables),
                                    {QStringLiteral("Gr\u00f6\u00dfe \u00b5 \"q\" 'a'\r\nline two\n")});
            m_repos.push_back(std::move(repo));
        }
    }

    struct Output
    {
        int rc = 0;
        QString out;
        QString err;
        std::map<QString, QByteArray> files;
    };

    Output run(const qorx::test::TestRepository& repo, const QString& name)
    {
        const QString folder = m_temp.file(name);
        QDir().mkpath(folder);
        const HostRun r = runQorx(GetParam().args(repo.connectionString(), folder));
        Output o{r.rc, r.out, r.err, {}};
        // The folder's and the repository's names appear in what some commands print.
        for (QString* text : {&o.out, &o.err}) {
            text->replace(folder, QStringLiteral("OUT"));
            text->replace(repo.connectionString(), QStringLiteral("REPO"));
        }
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString file = QDir(folder).relativeFilePath(path);
            // Legacy documents (no extension) are enciphered afresh each time: compared deciphered.
            if (!QFileInfo(file).fileName().contains(QLatin1Char('.'))) {
                const HostRun plain = runQorx({"legacy-file", "decipher", path});
                EXPECT_EQ(plain.rc, 0) << plain.err.toStdString();
                o.files[file] = plain.out.toUtf8();
                continue;
            }
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            o.files[file] = f.readAll();
        }
        return o;
    }

    qorx::test::TempDir m_temp;
    std::vector<std::unique_ptr<qorx::test::TestRepository>> m_repos;
};

TEST_P(EngineReadsRoadTest, WritesTheSameBytesOnBothEngines)
{
    const Output lite = run(*m_repos[0], QStringLiteral("sqlite"));
    const Output pg = run(*m_repos[1], QStringLiteral("postgresql"));
    ASSERT_EQ(lite.rc, 0) << lite.out.toStdString() << lite.err.toStdString();
    EXPECT_EQ(pg.rc, lite.rc) << pg.err.toStdString();
    EXPECT_EQ(pg.out, lite.out);
    EXPECT_EQ(pg.err, lite.err);
    ASSERT_EQ(pg.files.size(), lite.files.size());
    for (const auto& [name, bytes] : lite.files) {
        ASSERT_TRUE(pg.files.count(name)) << name.toStdString();
        EXPECT_EQ(pg.files.at(name), bytes) << name.toStdString();
    }
    EXPECT_FALSE(lite.out.isEmpty() && lite.files.empty()) << "the command wrote nothing to compare";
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

INSTANTIATE_TEST_SUITE_P(Commands, EngineReadsRoadTest, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
