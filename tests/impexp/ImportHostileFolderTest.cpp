// qorx import-profile on export folders that were cut, changed by hand or made hostile: each is
// refused with an error that names the file and the line, and nothing is stored. A folder of an
// export that wrote no record counts still imports.

#include "HostRun.h"
#include "ImportTestSupport.h"
#include "QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <tuple>

using namespace qorx;
using namespace qorx::test;

namespace {

// One way of breaking an export folder and the error it must lead to. `change` works on a copy of
// the export, and `error` is looked for as a part of the error output, so it need not be the whole
// message.
struct Hostile
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    // Breaks the folder.
    std::function<void(const QString& folder)> change;
    // What the error names.
    const char* error;
};

QString pathIn(const QString& folder, const char* name)
{
    return QDir(folder).filePath(QLatin1String(name));
}

// Drops the last `n` bytes of a file.
std::function<void(const QString&)> cut(const char* file, int n)
{
    // The capture by value copies the pointer and the count, as the returned function runs long
    // after `cut` has ended. The pointer itself stays good because callers pass string literals.
    return [=](const QString& folder) {
        const QByteArray bytes = fileBytes(pathIn(folder, file));
        // Taking 2 bytes removes the CR LF and leaves the text of the last line, so the error
        // names that very line. Taking 1 byte leaves a lone CR, which is no line end either.
        writeBytes(pathIn(folder, file), bytes.left(bytes.size() - n));
    };
}

// Replaces the first match of `pattern` in a file; the replacement may hold a NUL character.
std::function<void(const QString&)> change(const char* file, const char* pattern, const QByteArray& to)
{
    return [=](const QString& folder) {
        // Latin-1 maps each byte to one character and back, so bytes such as 0x01 or 0xA0 outside
        // the match come through unchanged.
        QString text = QString::fromLatin1(fileBytes(pathIn(folder, file)));
        const QRegularExpressionMatch m = QRegularExpression(QLatin1String(pattern)).match(text);
        // Without this check a pattern that no longer fits the fixture would hand an unbroken
        // folder to the import, and the cause would be hard to see from the import's result.
        if (!m.hasMatch()) {
            ADD_FAILURE() << file << " holds no " << pattern;
            return;
        }
        // Replacing by position touches the first match alone and takes `to` literally, so a
        // backslash in it is no reference to a group.
        text.replace(m.capturedStart(), m.capturedLength(), QString::fromLatin1(to));
        writeBytes(pathIn(folder, file), text.toLatin1());
    };
}

std::function<void(const QString&)> change(const char* file, const char* pattern, const char* to)
{
    // Reading a plain literal stops at its first NUL. A replacement that holds one has to use the
    // overload above with an explicit length: ":FDNM:it", the NUL, "em" and CR LF make the 13
    // bytes given in the table.
    return change(file, pattern, QByteArray(to));
}

// Puts something other than a regular file in a file's place.
std::function<void(const QString&)> replaceBy(const char* file, const char* kind)
{
    return [=](const QString& folder) {
        const QString path = pathIn(folder, file);
        // The regular file has to go first, since a FIFO, a link or a folder cannot be created
        // under a name that is taken.
        QFile::remove(path);
        const QByteArray native = QFile::encodeName(path);
        // Opening a FIFO for reading waits for a writer, and /dev/zero has no end, so an import
        // that did not check the kind of file before reading would hang here instead of failing. A
        // kind other than these two makes a folder. The assertions leave just this lambda, which
        // is why the test asks for a fatal failure afterwards.
        if (qstrcmp(kind, "fifo") == 0)
            ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
        else if (qstrcmp(kind, "device") == 0)
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
        else
            ASSERT_TRUE(QDir().mkdir(path));
    };
}

const Hostile Cases[] = {
    {"FlatFileWithoutItsLastLineEnd", cut("Zqmap100.dat", 2), "Zqmap100.dat line 3 has no line end"},
    {"FlatFileNotReadWithoutItsLastLineEnd", cut("Zqmap101.dat", 2), "Zqmap101.dat line 6 has no line end"},
    {"TaggedFileWithoutItsLastLineEnd", cut("Zqmap140.dat", 2), "Zqmap140.dat line 54 has no line end"},
    {"DictionaryFileWithoutItsLastLineEnd", cut("zqddi150ERPA.dat", 1),
     "zqddi150ERPA.dat line 2 has no line end"},
    {"DictionaryFileCutAtALineEnd", change("zqddi150ERPA.dat", "[^\\n]*\\r\\n$", ""),
     "zqddi150ERPA.dat ends after line 1 with 1 records where ExportMR.log counts 2"},
    {"ProfileFileCutAtALineEnd", change("Zqmap100.dat", "[^\\n]*\\r\\n$", ""),
     "Zqmap100.dat ends after line 2 with 2 records where ExportMR.log counts 3"},
    {"TaggedFileCutAtARecordEnd", change("Zqmap140.dat", "DMP\\r\\n(?![\\s\\S]*DMP\\r\\n)[\\s\\S]*$", ""),
     "Zqmap140.dat ends after line 36 with 2 records where ExportMR.log counts 3"},
    {"DevelopmentVrcsCutAtALineEnd", change("Zqmap105.dat", "[^\\n]*\\r\\n$", ""),
     "Zqmap105.dat ends after line 1 with 1 records where ExportMR.log counts 2"},
    {"BlockWithoutItsEndLine", change("Zqmap140.dat", ":MRUL:END\\r\\n", ""),
     "Zqmap140.dat line 18: a record begins before the \":MRUL:END\" line"},
    {"VariablesWithoutTheLineThatEndsThem", change("Zqmap120.dat", ":STBL:[^\\r]*\\r\\n", ""),
     "Zqmap120.dat line 21: a record begins before the \":STBL:\" line"},
    {"GlobalFunctionWithoutItsEndLine", change("Zqmap150.dat", ":HELP:END\\r\\n", ":FUNC:START\r\n"),
     "Zqmap150.dat line 9: a record begins before the \":HELP:END\" line"},
    {"FifoForADataFile", replaceBy("Zqmap130.dat", "fifo"), "Zqmap130.dat is a FIFO, not a regular file"},
    {"LinkToADeviceForADataFile", replaceBy("Zqmap130.dat", "device"),
     "Zqmap130.dat is a device, not a regular file"},
    {"FolderForADataFile", replaceBy("zqddi140ERPA.dat", "folder"),
     "zqddi140ERPA.dat is a folder, not a regular file"},
    {"FifoForTheLog", replaceBy("ExportMR.log", "fifo"), "ExportMR.log is a FIFO, not a regular file"},
    {"ProfileNumberZero", change("Zqmap100.dat", "^12\\x01", "0\x01"),
     "Zqmap100.dat line 1: mprf \"0\" is no profile number"},
    {"NegativeProfileNumberOfARecord", change("Zqmap140.dat", ":MPRF:", ":MPRF:-"),
     "Zqmap140.dat line 1: Type mismatch: mprf \"-10\" is no profile number"},
    {"NumberWithAnExponent", change("Zqmap140.dat", ":DNUM:1\\r\\n", ":DNUM:1e0\r\n"),
     "Zqmap140.dat line 1: Type mismatch: dnum \"1e0\" is not a number"},
    {"NumberWithAFraction", change("Zqmap145.dat", ":TYPE:0\\r\\n", ":TYPE:0.4\r\n"),
     "Zqmap145.dat line 1: Type mismatch: type \"0.4\" is not a number"},
    {"NumberWithAPlusSign", change("Zqmap140.dat", ":DNUM:1\\r\\n", ":DNUM:+1\r\n"),
     "Zqmap140.dat line 1: Type mismatch: dnum \"+1\" is not a number"},
    {"NumberThatIsAMinusSignAlone", change("Zqmap140.dat", ":DNUM:1\\r\\n", ":DNUM:-\r\n"),
     "Zqmap140.dat line 1: Type mismatch: dnum \"-\" is not a number"},
    {"NumberFollowedByTwoLineFeeds", change("Zqmap140.dat", ":DNUM:1\\r\\n", ":DNUM:1\n\n\r\n"),
     "Zqmap140.dat line 1: Type mismatch: dnum \"1\n\n\" is not a number"},
    // The second record of profile 10: the record before it is of that profile.
    {"RecordAfterOneOfTheFolderOfNoProfileByItsNumber",
     change("Zqmap140.dat", ":MPRF:(?=10\\r\\n(?![\\s\\S]*:MPRF:10\\r\\n))", ":MPRF:7"),
     "Zqmap140.dat line 19: the record's profile key 710_B70A_01_BASE is no profile of the folder"},
    {"RecordAfterOneOfTheFolderOfNoProfileByItsCustomer",
     change("Zqmap140.dat", ":CUST:(?=BASE\\r\\n(?![\\s\\S]*:CUST:BASE\\r\\n))", ":CUST:X"),
     "Zqmap140.dat line 19: the record's profile key 10_B70A_01_XBASE is no profile of the folder"},
    {"DictionaryLineWithAValueTooMany", change("zqddi150ERPA.dat", "\\r\\n", "\x01x\r\n"),
     "zqddi150ERPA.dat line 1 has 15 values where 14 are due"},
    {"DictionaryLineWithAValueTooFew", change("zqddi150ERPA.dat", "\\x01[^\\x01\\r]*\\r\\n", "\r\n"),
     "zqddi150ERPA.dat line 1 has 13 values where 14 are due"},
    {"FieldNumberThatIsNoNumber",
     change("zqddi150ERPA.dat", "item\\x011\\x01",
            "item\x01"
            "abc\x01"),
     "zqddi150ERPA.dat line 1 holds fdno \"abc\" where a field number from 0 to 2147483647 is due"},
    {"NegativeFieldNumber", change("zqddi150ERPA.dat", "item\\x011\\x01", "item\x01-1\x01"),
     "zqddi150ERPA.dat line 1 holds fdno \"-1\" where a field number from 0 to 2147483647 is due"},
    {"FieldNumberBeyondTheColumn",
     change("zqddi150ERPA.dat", "item\\x011\\x01",
            "item\x01"
            "99999999999\x01"),
     "zqddi150ERPA.dat line 1 holds fdno \"99999999999\" where a field number from 0 to 2147483647 is due"},
    {"EmptyFieldNumber", change("zqddi150ERPA.dat", "orno\\x011\\x01", "orno\x01\x01"),
     "zqddi150ERPA.dat line 2 holds fdno \"\" where a field number from 0 to 2147483647 is due"},
    {"DictionaryNumberThatIsNoNumber", change("zqddi160ERPA.dat", "citm\\x011\\x01", "citm\x01x1\x01"),
     "zqddi160ERPA.dat line 1 holds sern \"x1\" where a whole number from -2147483648 to 2147483647 or "
     "nothing is due"},
    {"RuleWithoutAFieldName", change("Zqmap140.dat", ":FDNM:[^\\r]*\\r\\n", ":FDNM:\r\n"),
     "Zqmap140.dat line 1: Invalid file format: the record's fdnm is empty"},
    {"RuleWhoseFieldNameIsBlanks", change("Zqmap140.dat", ":FDNM:[^\\r]*\\r\\n", ":FDNM:   \r\n"),
     "Zqmap140.dat line 1: Invalid file format: the record's fdnm is empty"},
    {"RuleRevisionWithoutAFieldName", change("Zqmap145.dat", ":FDNM:[^\\r]*\\r\\n", ":FDNM:\r\n"),
     "Zqmap145.dat line 1: Invalid file format: the record's fdnm is empty"},
    {"RuleWhoseFieldNameIsATab", change("Zqmap140.dat", ":FDNM:[^\\r]*\\r\\n", ":FDNM:\t\r\n"),
     "Zqmap140.dat line 1: Invalid file format: the record's fdnm is empty"},
    {"RuleWhoseFieldNameIsANonBreakingSpace", change("Zqmap140.dat", ":FDNM:[^\\r]*\\r\\n", ":FDNM:\xA0\r\n"),
     "Zqmap140.dat line 1: Invalid file format: the record's fdnm is empty"},
    {"RuleWhoseFieldNameIsWhiteSpaceOfSeveralKinds",
     change("Zqmap140.dat", ":FDNM:[^\\r]*\\r\\n", ":FDNM:\t \xA0\x0B\x0C\r\n"),
     "Zqmap140.dat line 1: Invalid file format: the record's fdnm is empty"},
    {"RuleWhoseFieldNameHoldsANul",
     change("Zqmap140.dat", ":FDNM:item\\r\\n", QByteArray(":FDNM:it\0em\r\n", 13)),
     "Zqmap140.dat line 19: Invalid file format: the record's fdnm holds a control character (code 0)"},
    {"RuleWhoseFieldNameEndsInAControlCharacter",
     change("Zqmap140.dat", ":FDNM:item\\r\\n", ":FDNM:item\x7F\r\n"),
     "Zqmap140.dat line 19: Invalid file format: the record's fdnm holds a control character (code 127)"},
    {"RuleRevisionWhoseFieldNameIsATab", change("Zqmap145.dat", ":FDNM:[^\\r]*\\r\\n", ":FDNM:\t\r\n"),
     "Zqmap145.dat line 1: Invalid file format: the record's fdnm is empty"},
    {"RuleRevisionWhoseFieldNameHoldsATab",
     change("Zqmap145.dat", ":FDNM:[^\\r]*\\r\\n", ":FDNM:or\tno\r\n"),
     "Zqmap145.dat line 1: Invalid file format: the record's fdnm holds a control character (code 9)"},
    {"RuleOfNoObjectOfTheFolder", change("Zqmap140.dat", ":TFLNO:001\\r\\n", ":TFLNO:009\r\n"),
     "Zqmap140.dat line 1: the record's object tcibd009 of profile key 10_B70A_01_BASE has no header in "
     "Zqmap120.dat"},
    {"QueryOfNoObjectOfTheFolder", change("Zqmap130.dat", ":TCMOD:ibd\\r\\n", ":TCMOD:ibx\r\n"),
     "Zqmap130.dat line 1: the record's object tcibx001 of profile key 10_B70A_01_BASE has no header in "
     "Zqmap120.dat"},
    {"FunctionOfNoObjectOfTheFolder", change("Zqmap160.dat", ":TCPAC:td\\r\\n", ":TCPAC:tx\r\n"),
     "Zqmap160.dat line 1: the record's object txsls400 of profile key 12_B70A_01_CUST has no header in "
     "Zqmap120.dat"},
    {"ApplicationCodeThatLeavesTheFolder", change("Zqmap100.dat", "\\x01LEG\\x01", "\x01../LEG\x01"),
     "Zqmap100.dat line 1: the application code \"../LEG\" cannot be part of a file name"},
    {"LogCutInItsCounts", change("ExportMR.log", "\\t\\t\\tRecords in Zqmap150[\\s\\S]*$", ""),
     "ValidateAndImport - Incorrect Log File or Log File Corrupted"},
};

// GoogleTest finds this overload through the namespace of `Hostile` and prints the case's name;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const Hostile& h, std::ostream* os)
{
    *os << h.name;
}

using HostileCase = std::tuple<db::Engine, Hostile>;

// The engine's prefix keeps names unique when a case runs on both engines, for example
// SQLite_ProfileNumberZero and PostgreSQL_ProfileNumberZero.
std::string hostileName(const ::testing::TestParamInfo<HostileCase>& info)
{
    return (std::get<0>(info.param) == db::Engine::SQLite ? "SQLite_" : "PostgreSQL_") +
           std::string(std::get<1>(info.param).name);
}

// Each case of the table: an export folder of the export fixture's profile, written from a source
// repository on the case's engine, broken as the case says and imported into an empty repository
// on the same engine.
class ImportHostileFolderCase : public ::testing::TestWithParam<HostileCase>
{
protected:
    void SetUp() override
    {
        const db::Engine engine = std::get<0>(GetParam());
        // A skip in SetUp keeps the test body from running, but TearDown still runs, with both
        // pointers null; resetting a null pointer does nothing.
        if (engine == db::Engine::PostgreSQL && !TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        // The time is fixed before the fixture is built and exported, so both see the same moment
        // in each run.
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
        // The source repository lives until the end of SetUp; after that the tests need just the
        // exported folder on disk. The connection is declared after it and therefore goes first.
        TestRepository source(engine);
        auto c = db::Connection::open(source.connectionString());
        exportfixture::buildExportFixture(*c);
        const QString root = m_temp.file(QStringLiteral("root"));
        QDir().mkpath(root);
        m_exported = exportProfile(c, root, {});
        // A fatal failure here keeps the test body from running, so an export that failed is not
        // mistaken for a refused import.
        ASSERT_FALSE(m_exported.isEmpty());
        m_target = std::make_unique<TestRepository>(engine);
        m_receiving = db::Connection::open(m_target->connectionString());
    }

    void TearDown() override
    {
        // The clock is shared by the tests of the process, so it has to be given back. The
        // connection is released before the repository it is open on.
        Clock::reset();
        m_receiving.reset();
        m_target.reset();
    }

    // Reads the rows of all tables, so a leftover in a table the case has nothing to do with shows
    // up too.
    QStringList receivingRows() { return tableRows(*m_receiving, allTables()); }

    TempDir m_temp;
    // The folder as the export left it. The case breaks a copy and leaves this one as it is.
    QString m_exported;
    std::unique_ptr<TestRepository> m_target;
    std::shared_ptr<db::Connection> m_receiving;
};

TEST_P(ImportHostileFolderCase, IsRefusedNamingFileAndLineAndStoresNothing)
{
    const Hostile& h = std::get<1>(GetParam());
    // Taken before the import and compared after it, so the check also holds if a new repository
    // has rows of its own.
    const QStringList before = receivingRows();
    const QString folder = copyFolder(m_exported, m_temp.file(QStringLiteral("case")));
    h.change(folder);
    // An assertion inside `change` returns from the lambda and not from the test. Going on would
    // import a folder from which a file was removed but not replaced.
    if (::testing::Test::HasFatalFailure())
        return;
    const HostRun run = runQorx({"import-profile", "--repo", m_target->connectionString(), "--folder", folder});
    // A refusal means exit code 1, nothing on standard output and the reason on the error output.
    // The error text is attached to the checks because the code alone would not tell which rule
    // refused the folder.
    EXPECT_EQ(run.rc, 1) << run.err.toStdString();
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(run.err.contains(QLatin1String(h.error))) << run.err.toStdString();
    EXPECT_EQ(receivingRows(), before);
}

// Combine pairs each engine with each case of the table, so a new entry in `Cases` runs on both
// without further code.
INSTANTIATE_TEST_SUITE_P(Cases, ImportHostileFolderCase,
                         ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                                            ::testing::ValuesIn(Cases)),
                         hostileName);

// Adds nothing to its base; it gives the tests below a suite name of their own, apart from the
// table-driven suite, whose parameter is of another type.
class ImportHostileFolder : public ImportTest
{
};

// A second header row of an application, or a row of another application, in a dictionary file:
// refused naming the line, also in a folder whose log counts nothing.
TEST_P(ImportHostileFolder, ADictionaryRowNoExportWritesIsRefusedWithOrWithoutCounts)
{
    // The lambdas capture nothing and so convert to the plain function pointer. Doubling the
    // one-line header file makes its second line the offender. The other change works on a copy,
    // as `replace` alters the array it is called on, and it keeps the number of values in a row,
    // so the application code is all that is wrong.
    const struct
    {
        const char* file;
        QByteArray (*change)(const QByteArray&);
        const char* error;
    } cases[] = {
        {"zqddi100ERPA.dat", [](const QByteArray& b) { return b + b; },
         "zqddi100ERPA.dat line 2 is a second zqddi100 row of application ERPA"},
        {"zqddi150ERPA.dat", [](const QByteArray& b) { return QByteArray(b).replace("ERPA\x01", "LEG\x01"); },
         "zqddi150ERPA.dat line 1 holds a row of application \"LEG\", not of ERPA"},
    };
    const QString exported = exportFolder();
    const QStringList before = receivingRows();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case gets its own copy, rows1 and rows2, so that the change of the first cannot
        // cause the refusal of the second.
        const QString folder = copyFolder(exported, m_temp.file(QStringLiteral("rows%1").arg(++n)));
        const QString path = pathIn(folder, c.file);
        writeBytes(path, c.change(fileBytes(path)));
        QString log = QString::fromLatin1(fileBytes(pathIn(folder, "ExportMR.log")));
        // With the count lines gone, the doubled row cannot be refused for a wrong number of
        // records and the check of the row itself has to catch it. The pattern takes the CR LF
        // too, so no empty line stays in the log.
        log.remove(QRegularExpression(QStringLiteral("\\t\\t\\tRecords in [^\\r]*\\r\\n")));
        writeBytes(pathIn(folder, "ExportMR.log"), log.toLatin1());
        const HostRun run =
            runQorx({"import-profile", "--repo", m_target->connectionString(), "--folder", folder});
        EXPECT_EQ(run.rc, 1);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.error))) << run.err.toStdString();
        EXPECT_EQ(receivingRows(), before);
    }
}

// An export that wrote no record counts (an older one) is read as before.
TEST_P(ImportHostileFolder, AFolderWithoutRecordCountsStillImports)
{
    const QString folder = exportFolder();
    const QString log = pathIn(folder, "ExportMR.log");
    QString text = QString::fromLatin1(fileBytes(log));
    text.remove(QRegularExpression(QStringLiteral("\\t\\t\\tRecords in [^\\r]*\\r\\n")));
    // If the wording of the count lines changed, the pattern would remove nothing and the test
    // would pass without testing a log that has no counts.
    ASSERT_FALSE(text.contains(QStringLiteral("Records in")));
    writeBytes(log, text.toLatin1());
    const HostRun run =
        runQorx({"import-profile", "--repo", m_target->connectionString(), "--folder", folder});
    EXPECT_EQ(run.rc, 0) << run.err.toStdString();
    // The exit code alone would not show that records arrived, so the table of rules is looked at
    // as well.
    EXPECT_GT(receiving().scalar(QStringLiteral("select count(*) from zqmap140")).toInt(), 0);
}

QORX_INSTANTIATE_REPOSITORY_TEST(ImportHostileFolder);

} // namespace
