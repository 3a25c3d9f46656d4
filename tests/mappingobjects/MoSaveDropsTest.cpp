// `qorx mo save` of an XML that holds no rule of a dump whose rules the repository holds (its
// DUMP element left out, or emptied) drops those rules, as the user's XML says, and tells on
// standard error which dumps and how many rules went.

#include "MoFixture.h"

#include "HostRun.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qorx;

namespace {

using qorx::test::HostRun;
using qorx::test::runQorx;

// One edit of the XML and what the save must make of it. The expected numbers rest on the fixture:
// tdsls400 has two rules in dump 1 and one in dump 2, and the M-script has one in each of its two
// tables.
struct DropCase
{
    const char* name;
    const char* object;      // saved; read through
    const char* member;      // (an M-script is read through one of its tables)
    // The lazy .*? stops at the first closing tag, so one match takes one dump. A pattern in
    // lookarounds removes the content and leaves the DUMP element standing empty; (?!) matches
    // nowhere and leaves the XML as read.
    const char* dropPattern; // what the edit removes from the XML read
    const char* told;        // the warning line, or "" for none
    int rulesLeft;           // of the object's tables afterwards
};

// Found by GoogleTest through the argument's namespace, so a failure shows the case name and not
// the bytes of the struct.
void PrintTo(const DropCase& c, std::ostream* os)
{
    *os << c.name;
}

const DropCase kCases[] = {
    {"DumpLeftOut", "tdsls400", "tdsls400", R"(<DUMP No="2"[^>]*>.*?</DUMP>)",
     "qorx mo save: warning: the save dropped the rule of dump 2: the XML holds no rule of that dump\n", 2},
    {"DumpsRulesAllCleared", "tdsls400", "tdsls400", R"((?<=<DUMP No="1" TT="tdsls400">).*?(?=</DUMP>))",
     "qorx mo save: warning: the save dropped the 2 rules of dump 1: the XML holds no rule of that dump\n",
     1},
    {"TwoDumpsLeftOut", "tdsls400", "tdsls400", R"(<DUMP No="[12]"[^>]*>.*?</DUMP>)",
     "qorx mo save: warning: the save dropped the rules of dumps 1 (2 rules) and 2 (1 rule): the XML holds "
     "no "
     "rule of those dumps\n",
     0},
    {"MScriptDumpLeftOut", "tdmsc001", "tdsls402", R"(<DUMP No="2"[^>]*>.*?</DUMP>)",
     "qorx mo save: warning: the save dropped the rule of dump 2 of tdsls402: the XML holds no rule of that "
     "dump\n",
     1},
    {"NothingDropped", "tdsls400", "tdsls400", "(?!)", "", 3},
};

// Each test runs on a repository of its own, filled anew, so rules dropped by one case are still
// there for the next.
class MoSaveDrops : public ::testing::TestWithParam<std::tuple<db::Engine, DropCase>>
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and keeps the test body from running, so m_repo may stay
        // null here.
        if (std::get<0>(GetParam()) == db::Engine::PostgreSQL && !test::TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        m_repo = std::make_unique<test::TestRepository>(std::get<0>(GetParam()));
        test::mo::buildFixture(m_repo->connection());
    }
    // The options shared by read and save. Profile 7 is the one without revision control, where
    // alice works.
    QStringList target(const char* object) const
    {
        return {QStringLiteral("--repo"), m_repo->connectionString(), QStringLiteral("--profile"),
                QStringLiteral("7"),      QStringLiteral("--object"), QString::fromLatin1(object),
                QStringLiteral("--user"), QStringLiteral("alice")};
    }
    int rulesOf(const char* object)
    {
        // An M-script's rules are those of its target tables.
        const QString code = QString::fromLatin1(object);
        // An ordinary object matches by its own code. For tdmsc001 the first condition finds
        // nothing and the links in zqmap170 lead to tdsls401 and tdsls402. The code is bound
        // twice, once for each mark.
        return m_repo->connection()
            .scalar(QStringLiteral(
                        "select count(*) from zqmap140 where mprf = 7 and (tcpac || tcmod || tflno = ? or "
                        "tcpac || tcmod || tflno in (select cpac || cmod || cflno from zqmap170 where "
                        "mprf = 7 and bpac || bmod || bflno = ?))"),
                    {code, code})
            .toInt();
    }
    std::unique_ptr<test::TestRepository> m_repo;
};

} // namespace

TEST_P(MoSaveDrops, TellsWhichDumpsAndHowManyRulesWent)
{
    const DropCase& c = std::get<1>(GetParam());
    const HostRun read =
        runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + target(c.member));
    ASSERT_EQ(read.rc, 0) << read.err.toStdString();
    QString edited = read.out;
    // The dot must match line ends too, as a DUMP element may run over several lines.
    edited.remove(QRegularExpression(QString::fromLatin1(c.dropPattern),
                                     QRegularExpression::DotMatchesEverythingOption));
    // Guards against a pattern that no longer fits the XML: the save would then drop nothing and
    // the failure would point at the wrong place. Only the case with (?!) may leave the text
    // unchanged.
    ASSERT_TRUE(QByteArray(c.dropPattern) == "(?!)" || edited != read.out)
        << "the edit found nothing to remove";
    test::TempDir temp;
    const QString file = temp.file(QStringLiteral("object.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(edited.toUtf8());
    // Closing writes out what is still buffered, which must happen before the save reads the file.
    f.close();

    // Saves under the object's own code, which for the M-script is the base and not the table it
    // was read through.
    const HostRun saved = runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("save")} +
                                  target(c.object) + QStringList{file});
    EXPECT_EQ(saved.rc, 0) << saved.err.toStdString();
    // The whole of standard error is compared, so an empty expected text also demands that nothing
    // else is printed. The drop is a warning and leaves the exit code at 0.
    EXPECT_EQ(saved.err, QString::fromLatin1(c.told));
    EXPECT_EQ(rulesOf(c.object), c.rulesLeft);
}

// Five cases on two engines give ten tests, with names such as SQLite_DumpLeftOut. Test names may
// hold only letters, digits and underscores, which binds the case names as well.
INSTANTIATE_TEST_SUITE_P(Edits, MoSaveDrops,
                         ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == db::Engine::SQLite
                                                    ? "SQLite_"
                                                    : "PostgreSQL_") +
                                    std::get<1>(info.param).name;
                         });
