// qorx import-profile on a folder whose records hold what a repository never stores there: a key
// line out of its place, a block without its start line, a rule's number, type or status outside
// what the rules are saved with, a control character in a text, a record count that is no number.
// Each is refused naming the file, the record and the line, and nothing is stored.

#include "HostRun.h"
#include "ImportTestSupport.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

using namespace qorx;
using namespace qorx::test;

namespace {

// One edit to an exported folder and the message it must cause. The edit works on bytes, so a case
// can also put in a NUL or another control character.
struct Refused
{
    // Becomes part of the test's name through caseName, so it may hold only letters, digits and
    // underscores and must differ from the other names here.
    const char* name;
    const char* file;
    // The first occurrence of `from` in the file becomes `to`.
    QByteArray from;
    QByteArray to;
    // Looked for anywhere in the error output, so the text around it is free.
    const char* error;
};

// Google Test finds this through the namespace of the type and prints the name in place of a dump
// of the bytes.
void PrintTo(const Refused& r, std::ostream* os)
{
    *os << r.name;
}

const Refused Cases[] = {
    {"UnknownKeyLineInARule", "Zqmap140.dat", ":FDNM:item\r\n", ":FDNM:item\r\n:NOTE:item\r\n",
     "Zqmap140.dat line 29 of the record that begins on line 19 is \":NOTE:item\" where \":MRUL:START\" is "
     "due"},
    {"RepeatedKeyLineInARule", "Zqmap140.dat", ":FDNM:item\r\n", ":FDNM:item\r\n:FDNM:item\r\n",
     "Zqmap140.dat line 29 of the record that begins on line 19 is \":FDNM:item\" where \":MRUL:START\" is "
     "due"},
    {"KeyLinesInEachOthersPlaces", "Zqmap140.dat", ":DNUM:1\r\n:FDNM:item\r\n", ":FDNM:item\r\n:DNUM:1\r\n",
     "Zqmap140.dat line 27 of the record that begins on line 19 is \":FDNM:item\" where a \":DNUM:\" line is "
     "due"},
    {"RuleWithoutItsStartLine", "Zqmap140.dat", ":MRUL:START\r\ntcibd001.item\r\n", "tcibd001.item\r\n",
     "Zqmap140.dat line 29 of the record that begins on line 19 is \"tcibd001.item\" where \":MRUL:START\" "
     "is due"},
    {"QueryWithoutItsStartLine", "Zqmap130.dat", ":QURY:START\r\n", "",
     "Zqmap130.dat line 13 of the record that begins on line 1 is \"select tcibd001.*\" where "
     "\":QURY:START\" "
     "is due"},
    {"NegativeDumpNumber", "Zqmap140.dat", ":DNUM:1\r\n", ":DNUM:-1\r\n",
     "Zqmap140.dat line 9 of the record that begins on line 1: dnum \"-1\" where a dump number from 0 to "
     "32767 is due"},
    {"RuleStatusOutsideTheStoredSet", "Zqmap140.dat", ":STAT:A\r\n", ":STAT:X\r\n",
     "Zqmap140.dat line 33 of the record that begins on line 19: stat \"X\" where \"A\" or nothing is due"},
    {"RuleTypeOutsideTheStoredSet", "Zqmap140.dat", ":TYPE:0\r\n", ":TYPE:7\r\n",
     "Zqmap140.dat line 14 of the record that begins on line 1: type \"7\" where a rule type 0 or 1 is due"},
    {"RevisionRuleTypeOutsideTheStoredSet", "Zqmap145.dat", ":TYPE:0\r\n", ":TYPE:-1\r\n",
     "Zqmap145.dat line 15 of the record that begins on line 1: type \"-1\" where a rule type 0 or 1 is due"},
    {"RecordCountThatIsNoNumber", "ExportMR.log", "Records in Zqmap140.dat : 3",
     "Records in Zqmap140.dat : three",
     "ExportMR.log line 116 gives the record count \"three\" for Zqmap140.dat, where a whole number is due"},
    {"NulInARule", "Zqmap140.dat", "tcibd001.item", QByteArray("tcibd001\0.item", 14),
     "Zqmap140.dat line 30 of the record that begins on line 19: mrul holds a control character (code 0)"},
    {"EscapeInAPrecondition", "Zqmap120.dat", "migrate tcibd001", "migrate \x1b[2Jtcibd001",
     "Zqmap120.dat line 10 of the record that begins on line 1: prtx holds a control character (code 27)"},
    {"BellInALibraryFunction", "Zqlib100.dat", "function a2()", "function\x07 a2()",
     "Zqlib100.dat line 47 of the record that begins on line 37: fdef holds a control character (code 7)"},
};

using Param = std::tuple<db::Engine, Refused>;

// Puts the engine before the case, as in SQLite_NulInARule. Without it both engines would give the
// same names, which Google Test does not accept.
std::string caseName(const ::testing::TestParamInfo<Param>& info)
{
    return std::string(std::get<0>(info.param) == db::Engine::SQLite ? "SQLite_" : "PostgreSQL_") +
           std::get<1>(info.param).name;
}

class ImportRefusedValue : public ::testing::TestWithParam<Param>
{
protected:
    // Exports a new folder for each test, so an edited file does not carry over, and then creates
    // the repository to import into with the engine under test. A skip here also keeps the test
    // body from running.
    void SetUp() override
    {
        if (std::get<0>(GetParam()) == db::Engine::PostgreSQL && !TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        // The folder's files do not depend on the engine they were exported from.
        TestRepository source(db::Engine::SQLite);
        auto c = db::Connection::open(source.connectionString());
        exportfixture::buildExportFixture(*c);
        const QString root = m_temp.file(QStringLiteral("root"));
        QDir().mkpath(root);
        m_folder = exportProfile(c, root, {});
        ASSERT_FALSE(m_folder.isEmpty());
        m_target = std::make_unique<TestRepository>(std::get<0>(GetParam()));
    }

    TempDir m_temp;
    QString m_folder;
    // Created in SetUp, as the engine is known only from the test's parameter.
    std::unique_ptr<TestRepository> m_target;
};

TEST_P(ImportRefusedValue, IsRefusedNamingFileRecordAndLineAndStoresNothing)
{
    const Refused& r = std::get<1>(GetParam());
    const QString path = QDir(m_folder).filePath(QLatin1String(r.file));
    QByteArray bytes = fileBytes(path);
    const qsizetype at = bytes.indexOf(r.from);
    // Without a match there is no place to edit, and the run below would not test the damage the
    // case describes, so the test ends here.
    ASSERT_GE(at, 0) << r.file << " holds no " << r.from.toStdString();
    writeBytes(path, bytes.replace(at, r.from.size(), r.to));
    const QStringList before = tableRows(m_target->connection(), allTables());

    // The refusal has to show as exit code 1, with the message on the error output and nothing on
    // the normal one.
    const HostRun run =
        runQorx({"import-profile", "--repo", m_target->connectionString(), "--folder", m_folder});
    EXPECT_EQ(run.rc, 1) << run.err.toStdString();
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(run.err.contains(QLatin1String(r.error))) << run.err.toStdString();
    EXPECT_EQ(tableRows(m_target->connection(), allTables()), before);
}

// Each of the thirteen cases runs on both engines, which makes 26 tests.
INSTANTIATE_TEST_SUITE_P(Cases, ImportRefusedValue,
                         ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                                            ::testing::ValuesIn(Cases)),
                         caseName);

} // namespace
