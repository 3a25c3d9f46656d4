// A rule whose stored bytes are not UTF-8 (SQLite keeps whatever another program put there): both
// generators refuse the object naming it and the field, where SQLite's own reading had made the
// stray bytes C1 control characters that went into the documents. PostgreSQL stores no such
// bytes; there the rule holds the replacement character, which is what the gateway reads for
// them on SQLite.

#include "HostRun.h"
#include "RepositoryFixture.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

namespace fx = qorx::test::fixture;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

struct Generator
{
    const char* name;
    const char* command;
    int profile;
    // An option the run needs (generate-xml: the object whatever its status), or none.
    const char* option;
    // The document the object would be written to, under the output folder.
    const char* document;
    // What the line of the refusal ends with.
    const char* error;
};

const Generator Generators[] = {
    {"GenerateXml", "generate-xml", fx::CustomerProfile, "--option=1", "tcibd/xtcibd0010.XML",
     "The character U+FFFD in the rule of field dsca in dump 1 of tcibd001 has no code in the document's "
     "single-byte character set; the document was not written\n"},
    {"GenerateLegacyXml", "generate-legacy-xml", fx::LegacyConversionProfile, nullptr, "tcibd/xtcibd0010",
     "The character U+FFFD in the rule of field dsca in dump 1 of tcibd001 has no code in the document's "
     "single-byte character set; the document was not written\n"},
};

// A byte that continues no character, one that begins a character left unfinished, and two that
// continue none (read before as a no-break space and a C1 control).
const QByteArray StrayBytes[] = {QByteArray("\x80"), QByteArray("\xC2"), QByteArray("\xA0\x9B")};

void PrintTo(const Generator& g, std::ostream* os)
{
    *os << g.name;
}

using Param = std::tuple<qorx::db::Engine, Generator>;

class RuleBytesNotUtf8 : public ::testing::TestWithParam<Param>
{
protected:
    void SetUp() override
    {
        if (engine() == qorx::db::Engine::PostgreSQL && !qorx::test::TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        repo = std::make_unique<qorx::test::TestRepository>(engine());
        fx::buildRepositoryFixture(repo->connection());
        fx::addLegacyProfile(repo->connection());
    }
    qorx::db::Engine engine() const { return std::get<0>(GetParam()); }

    // Puts `stray` behind the rule of tcibd001's dsca.
    void storeRule(const QByteArray& stray)
    {
        const Generator& g = std::get<1>(GetParam());
        const QString where = QStringLiteral(" where mprf = ? and tflno = '001' and fdnm = 'dsca'");
        const qint64 changed =
            engine() == qorx::db::Engine::SQLite
                ? repo->connection().exec(QStringLiteral("update zqmap140 set mrul = cast(? as text)") +
                                              where,
                                          {QByteArray("items.desc") + stray, g.profile})
                : repo->connection().exec(QStringLiteral("update zqmap140 set mrul = ?") + where,
                                          {QStringLiteral("items.desc\ufffd"), g.profile});
        ASSERT_EQ(changed, 1);
    }

    std::unique_ptr<qorx::test::TestRepository> repo;
    qorx::test::TempDir temp;
};

TEST_P(RuleBytesNotUtf8, TheObjectIsRefusedNamingTheField)
{
    const Generator& g = std::get<1>(GetParam());
    int n = 0;
    for (const QByteArray& stray : StrayBytes) {
        SCOPED_TRACE(stray.toHex().toStdString());
        storeRule(stray);
        const QString out = temp.file(QStringLiteral("out%1").arg(++n));
        QDir().mkpath(out);
        QStringList args{QLatin1String(g.command),
                         "--repo",
                         repo->connectionString(),
                         "--profile",
                         QString::number(g.profile),
                         "--objects",
                         "tcibd001",
                         "--out",
                         out};
        if (g.option)
            args << QLatin1String(g.option);
        const HostRun r = runQorx(args);
        EXPECT_EQ(r.rc, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.endsWith(QLatin1String(g.error))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(out).filePath(QLatin1String(g.document))));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Generators, RuleBytesNotUtf8,
    ::testing::Combine(::testing::Values(qorx::db::Engine::SQLite, qorx::db::Engine::PostgreSQL),
                       ::testing::ValuesIn(Generators)),
    [](const ::testing::TestParamInfo<Param>& info) {
        return std::string(std::get<0>(info.param) == qorx::db::Engine::SQLite ? "SQLite_" : "PostgreSQL_") +
               std::get<1>(info.param).name;
    });

} // namespace
