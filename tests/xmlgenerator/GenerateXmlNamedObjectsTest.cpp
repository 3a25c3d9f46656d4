// generate-xml asked by name for objects none of which is a table of the target application's
// dictionary: each is named with why, instead of "select a valid range" over a range of blanks,
// on both engines; nothing is written.

#include "GeneratorFixture.h"
#include "HostRun.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QDir>

#include <ostream>
#include <tuple>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::xmlgen::test;

namespace {

using qorx::test::HostRun;
using qorx::test::runQorx;

// Runs the command once for each pairing of a database engine with a case, where a case gives the
// object list and the texts expected on standard error. SetUp builds the repository on the engine
// of the pair, and the test then looks for the texts in order and checks that the output folder
// stayed empty.
struct NoneListed
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* objects;
    // The lines standard error holds, in order.
    std::vector<const char*> said;
};

// Stands last in every case, so it must follow the lines about the single objects.
const char* const NoDocument =
    "qorx generate-xml: none of the objects asked for is a table of the dictionary of application tapp; no "
    "document was written\n";

// The texts are searched for as substrings, which is why the last case can shorten its lines to
// their beginnings.
const NoneListed Cases[] = {
    {"NeitherTableNorObject",
     "tdnon001",
     {"qorx generate-xml: tdnon001: neither a table of the dictionary of application tapp nor a mapping "
      "object "
      "in profile 1\n",
      NoDocument}},
    {"TableInAnotherLetterCase",
     "TDCUS001",
     {"qorx generate-xml: TDCUS001: no table of the dictionary of application tapp under this code; tdcus001 "
      "is "
      "one (codes are matched as written)\n",
      NoDocument}},
    {"ObjectWithoutItsTable",
     "tdold001",
     {"qorx generate-xml: tdold001: not a table of the dictionary of application tapp (zqddi140), though "
      "profile 1 has a mapping object for it: load the dictionary that lists it\n",
      NoDocument}},
    {"EachOfSeveral",
     "tdnon001,TDCUS001",
     {"qorx generate-xml: tdnon001: neither", "qorx generate-xml: TDCUS001: no table", NoDocument}},
};

// GoogleTest finds this by the namespace of NoneListed; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const NoneListed& c, std::ostream* os)
{
    *os << c.name;
}

using Param = std::tuple<db::Engine, NoneListed>;

class GenerateXmlNamedObjects : public ::testing::TestWithParam<Param>
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before a repository is made, and GoogleTest then leaves out
        // the test body, which would dereference a null repo.
        if (std::get<0>(GetParam()) == db::Engine::PostgreSQL &&
            !qorx::test::TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        repo = std::make_unique<qorx::test::TestRepository>(std::get<0>(GetParam()));
        RepositoryRows rows = sampleRows();
        // A mapping object whose table the dictionary does not list.
        addHeader(rows, 1, QStringLiteral("v001"), QStringLiteral("01"), QStringLiteral("cust"),
                  QStringLiteral("tdold001"), QStringLiteral("V"));
        insertRows(repo->connection(), rows);
    }

    // Held by pointer because the engine is known only from the parameter, once SetUp runs.
    std::unique_ptr<qorx::test::TestRepository> repo;
    qorx::test::TempDir temp;
};

TEST_P(GenerateXmlNamedObjects, NoneATableOfTheDictionaryNamesEachWithWhy)
{
    const NoneListed& c = std::get<1>(GetParam());
    const QString out = temp.file(QStringLiteral("out"));
    // The folder is made empty beforehand, so whatever the listing below finds was written by the
    // run.
    QDir().mkpath(out);
    const HostRun r = runQorx({"generate-xml", "--repo", repo->connectionString(), "--profile", "1", "--out",
                               out, "--objects", QLatin1String(c.objects)});
    EXPECT_EQ(r.rc, 1);
    // Where the next search begins: the position of the latest match, which is what enforces the
    // order.
    qsizetype from = 0;
    for (const char* line : c.said) {
        const qsizetype at = r.err.indexOf(QLatin1String(line), from);
        EXPECT_GE(at, 0) << line << " in:\n" << r.err.toStdString();
        // A text not found gives -1, and indexOf would count that from the end of the string;
        // keeping the larger value lets the remaining texts be searched from the last match.
        from = std::max(from, at);
    }
    EXPECT_FALSE(r.err.contains(QStringLiteral("select a valid range"))) << r.err.toStdString();
    const QStringList written = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char(' ')).toStdString();
}

// Two engines by four cases make eight tests, with names such as SQLite_EachOfSeveral.
INSTANTIATE_TEST_SUITE_P(Cases, GenerateXmlNamedObjects,
                         ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                                            ::testing::ValuesIn(Cases)),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(std::get<0>(info.param) == db::Engine::SQLite
                                                    ? "SQLite_"
                                                    : "PostgreSQL_") +
                                    std::get<1>(info.param).name;
                         });

} // namespace
