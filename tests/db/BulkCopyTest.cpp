/*
 * Checks the bulk-copy command from its building to its run. The command is built as one text for
 * people and logs and as an argument vector for starting the program; parseArguments reads the
 * vector back, and the password travels outside it. The first tests compare texts and parsed
 * values without a database. The BulkCopyProgramTest tests write a data file into the repository's
 * folder, run the program on it, and judge the result by exit code, row count and error file.
 */
#include "BcpArguments.h"
#include "QorxError.h"
#include "TestRepository.h"
#include "db/BulkCopy.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using qorx::QorxError;
using qorx::bcp::parseArguments;
using qorx::db::BulkCopyCommand;
using namespace qorx::db;

namespace {

// Leaves errorFile empty, so the command has no -e part until a test names a file.
BulkCopyCommand sampleCommand()
{
    BulkCopyCommand c;
    c.database = QStringLiteral("QORXDB");
    c.table = QStringLiteral("zqddi150");
    c.file = QStringLiteral("/dd/app1/zqddi150.dat");
    c.separator = QStringLiteral("|");
    c.server = QStringLiteral("DBSRV");
    c.user = QStringLiteral("sa");
    c.password = QStringLiteral("s3cret");
    return c;
}

TEST(BulkCopyCommandTest, TextIsTheClassicCommandLineAndTheLogMasksThePassword)
{
    BulkCopyCommand c = sampleCommand();
    EXPECT_EQ(c.text(), QStringLiteral("bcp QORXDB..zqddi150 in \"/dd/app1/zqddi150.dat\" /c -m 1 -b 1000 -C RAW -t \"|\" "
                                       "-S DBSRV -U \"sa\" -P \"s3cret\""));
    EXPECT_EQ(c.maskedText(), QStringLiteral("bcp QORXDB..zqddi150 in \"/dd/app1/zqddi150.dat\" /c -m 1 -b 1000 -C RAW "
                                             "-t \"|\" -S DBSRV -U \"sa\" -P \"****\""));
    // The -e option comes last and appears only once an error file is named.
    c.errorFile = QStringLiteral("/run/Upload_zqddi140Err.TXT");
    EXPECT_TRUE(c.text().endsWith(QStringLiteral("-P \"s3cret\" -e \"/run/Upload_zqddi140Err.TXT\"")));
    // A running process's arguments can be read from the process list, so neither the password nor
    // its option may be in the vector. QStringList::contains compares whole elements, so this
    // looks for an argument equal to the password.
    EXPECT_FALSE(c.arguments().contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(c.arguments().contains(QStringLiteral("-P")));
}

TEST(BcpArgumentsTest, ReadsTheCommandTheWritersBuildAndTakesThePasswordFromTheEnvironment)
{
    // A round trip: what the command writes as its vector must be what the parser reads, so a
    // change to an option on one side has to be made on the other.
    BulkCopyCommand c = sampleCommand();
    c.errorFile = QStringLiteral("/tmp/e.txt");
    const auto a = parseArguments(c.arguments(), QStringLiteral("from-env"));
    EXPECT_EQ(a.database, QStringLiteral("QORXDB"));
    EXPECT_EQ(a.table, QStringLiteral("zqddi150"));
    EXPECT_EQ(a.file, c.file);
    EXPECT_EQ(a.options.separator, QStringLiteral("|"));
    EXPECT_EQ(a.options.errorFile, QStringLiteral("/tmp/e.txt"));
    EXPECT_EQ(a.server, QStringLiteral("DBSRV"));
    EXPECT_EQ(a.user, QStringLiteral("sa"));
    EXPECT_EQ(a.password, QStringLiteral("from-env"));
    // A plain database name with a server leads to PostgreSQL, whereas the file path with an empty
    // server in the next test leads to SQLite.
    const auto info = qorx::db::ConnectionInfo::parse(a.connectionString());
    EXPECT_EQ(info.engine, qorx::db::Engine::PostgreSQL);
    EXPECT_EQ(info.initialCatalog, QStringLiteral("QORXDB"));
}

TEST(BcpArgumentsTest, QuotedValuesExplicitPasswordAndSqliteFile)
{
    // Values may arrive still wrapped in double quotes, and the quotes are removed. The separator
    // is given as a backslash and a t, two characters that become one tab, and a bar ahead of the
    // line break in -r turns the Oracle terminator on.
    const auto a = parseArguments({"\"/r/repo.db..zqlgy140\"", "in", "\"/a b/zqlgy140.dat\"", "/c", "-t", "\"\\t\"",
                                   "-S", "", "-U", "\"u\"", "-P", "\"p;x\"", "-r", "|\\r\\n"},
                                  QStringLiteral("unused"));
    // The path has a dot of its own, so the database and the table are parted at the double dot.
    EXPECT_EQ(a.database, QStringLiteral("/r/repo.db"));
    EXPECT_EQ(a.table, QStringLiteral("zqlgy140"));
    EXPECT_EQ(a.file, QStringLiteral("/a b/zqlgy140.dat"));
    EXPECT_EQ(a.options.separator, QStringLiteral("\t"));
    EXPECT_TRUE(a.options.oracleTerminator);
    // A password given with -P wins over the one passed as the second argument.
    EXPECT_EQ(a.password, QStringLiteral("p;x"));
    EXPECT_EQ(qorx::db::ConnectionInfo::parse(a.connectionString()).engine, qorx::db::Engine::SQLite);
}

TEST(BcpArgumentsTest, UnreadableCommandLinesAreRefused)
{
    // In order: no direction and file, no double dot in the target, a direction other than in, an
    // unknown option, and an option without its value.
    const QStringList bad[] = {
        {"db..t"},
        {"dbt", "in", "f"},
        {"db..t", "out", "f"},
        {"db..t", "in", "f", "-x"},
        {"db..t", "in", "f", "-t"},
    };
    for (const QStringList& args : bad) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_THROW(parseArguments(args, {}), QorxError);
    }
}

// Bulk-load lines and the bulk-copy command text, from the documented pieces.
TEST(BulkLoadLine, ValuesStandAsTheyAreWithEmptyValuesAndTerminators)
{
    // The parts are laid down in a fixed order: values joined by the separator, one more separator
    // if trailing is set, then the terminator. So the first of the two bars in "A|b||" is the
    // trailing separator and the second the terminator. Nothing is escaped, and "a|b| c " would be
    // split at the bars into three values, so the separator must be one the values do not contain.
    struct Row
    {
        const char* name;
        QStringList values;
        QString separator;
        bool trailing;
        QString terminator;
        QString expected;
    } rows[] = {
        {"plain", {"A", "tc", "com"}, "|", false, "", "A|tc|com"},
        {"empty value between", {"A", "", "c"}, "|", false, "", "A||c"},
        {"empty last value after trailing separator", {"A", "b"}, "|", true, "", "A|b|"},
        {"oracle terminator after trailing separator", {"A", "b"}, "|", true, "|", "A|b||"},
        {"value holding the separator is not escaped", {"a|b", " c "}, "|", false, "", "a|b| c "},
        {"empty separator joins with nothing", {"zq", "tbl"}, "", true, "", "zqtbl"},
        {"multi-character separator", {"x", "y"}, "~|~", false, "", "x~|~y"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(bulkLoadLine(r.values, r.separator, r.trailing, r.terminator), r.expected);
    }
}

TEST(BcpCommandLine, IsTheDocumentedTextWithOptionalErrorFile)
{
    // The password holds a blank, which the quotes in the command text keep together.
    const BcpTarget target{"qorxdb", "dbhost", "sa", "pa ss", "|", ""};
    const QString folder = QStringLiteral("/data/dd");
    const QString file = folder + QDir::separator() + "zqddi150.dat";
    EXPECT_EQ(bcpCommandLine(target, "zqddi150", folder),
              "bcp qorxdb..zqddi150 in \"" + file +
                  "\" /c -m 1 -b 1000 -C RAW -t \"|\" -S dbhost -U \"sa\" -P \"pa ss\"");
    // The mask is four asterisks whatever the length of the password, here five characters, so the
    // log does not give the length away.
    EXPECT_EQ(bcpCommandLine(target, "zqddi150", folder, "/tmp/e.err", true),
              "bcp qorxdb..zqddi150 in \"" + file +
                  "\" /c -m 1 -b 1000 -C RAW -t \"|\" -S dbhost -U \"sa\" -P \"****\" -e \"/tmp/e.err\"");
}

TEST(BcpCommandLine, ArgumentVectorCarriesNoPassword)
{
    const BcpTarget target{"qorxdb", "dbhost", "sa", "secret", "|", ""};
    const QStringList args = bcpArguments(target, "zqlgy140", "/f", "/tmp/x.err");
    // The elements carry no quotes, unlike the command text, because each one reaches the program
    // as an argument of its own and is not split at blanks.
    EXPECT_EQ(args, (QStringList{"qorxdb..zqlgy140", "in", "/f" + QString(QDir::separator()) + "zqlgy140.dat", "/c",
                                 "-m", "1", "-b", "1000", "-C", "RAW", "-t", "|", "-S", "dbhost", "-U", "sa", "-e",
                                 "/tmp/x.err"}));
    EXPECT_FALSE(args.contains("secret"));
    EXPECT_FALSE(args.contains("-P"));
}

TEST(BcpCommandLine, OracleLinesTellTheProgramTheirRowTerminator)
{
    // The last member is the row terminator. When it is set the vector gains -r, without which the
    // program would take the closing bar of a line for one more separator.
    const BcpTarget target{"repo.db", "", "", "", "|", "|"};
    const QStringList args = bcpArguments(target, "zqlgy150", "/f");
    const qsizetype r = args.indexOf("-r");
    // Stops here if the option is absent: with r at -1 the next line would look at the first
    // argument instead.
    ASSERT_GE(r, 0);
    EXPECT_EQ(args.value(r + 1), "|");
    // The command text stays as the bulk-copy program expects it.
    EXPECT_FALSE(bcpCommandLine(target, "zqlgy150", "/f").contains("-r"));
}

// Runs the bulk-copy program against the repository database the test parameter selects.
class BulkCopyProgramTest : public qorx::test::RepositoryTest
{
protected:
    BulkCopyCommand commandFor(const QString& table, const QString& file)
    {
        const auto info = qorx::db::ConnectionInfo::parse(repoString());
        BulkCopyCommand c;
        c.table = table;
        c.file = file;
        c.separator = QStringLiteral("|");
        c.errorFile = repo().folder() + QStringLiteral("/Upload_") + table + QStringLiteral("Err.TXT");
        // SQLite needs just the path of its file as the database. The server, user and password
        // stay empty, which tests below rely on to tell the two engines apart.
        if (info.engine == qorx::db::Engine::SQLite) {
            c.database = info.dataSource;
        } else {
            c.database = info.initialCatalog;
            c.server = info.dataSource;
            c.user = info.userId;
            c.password = info.password;
        }
        return c;
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = repo().folder() + QLatin1Char('/') + name;
        QFile f(path);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
        // returns the path. The file is flushed and closed when f goes out of scope, so the
        // program sees it whole.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

TEST_P(BulkCopyProgramTest, LoadsAFileWithThePasswordFromTheEnvironment)
{
    const auto c = commandFor(QStringLiteral("zqddi140"), write(QStringLiteral("zqddi140.dat"), "A|tc|mod|001\r\nA|tc|mod|002\r\n"));
    const auto r = c.run(60000);
    // Without a started process the exit code and the output mean nothing, so the test ends here.
    ASSERT_TRUE(r.started) << r.errorText.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.standardError.toStdString();
    EXPECT_TRUE(r.standardOutput.contains("2 rows copied."));
    // Counted over the test's own connection, so the rows are seen only if the program committed
    // them.
    EXPECT_EQ(connection().scalar(QStringLiteral("select count(*) from zqddi140")).toLongLong(), 2);
    // A clean load still creates the error file and leaves it empty. Existence is checked apart
    // from the size, since QFileInfo reports size 0 for a missing file too.
    EXPECT_TRUE(QFileInfo::exists(c.errorFile));
    EXPECT_EQ(QFileInfo(c.errorFile).size(), 0);
}

TEST_P(BulkCopyProgramTest, MalformedLineFailsTheLoadAndFillsTheErrorFile)
{
    const auto c = commandFor(QStringLiteral("zqddi140"), write(QStringLiteral("zqddi140.dat"), "A|tc|mod|001\r\nA|tc\r\n"));
    const auto r = c.run(60000);
    EXPECT_EQ(r.exitCode, 1);
    // The first line is well formed, yet it is not kept: one line with two values instead of four
    // refuses the whole file.
    EXPECT_EQ(connection().scalar(QStringLiteral("select count(*) from zqddi140")).toLongLong(), 0);
    EXPECT_GT(QFileInfo(c.errorFile).size(), 0);
    // An empty byte array is contained in any other, so with SQLite, where no password is set, the
    // check would fail.
    if (!c.password.isEmpty()) {
        EXPECT_FALSE(r.standardError.contains(c.password.toUtf8()));
    }
}

// A comparison judges its load by the error file it named, after the run: the file must stay.
TEST_P(BulkCopyProgramTest, ACallerNamedErrorFileIsLeftInPlace)
{
    const struct
    {
        const char* name;
        QByteArray lines;
        bool ok;
        bool rejected;
    } cases[] = {
        {"all lines load", "A|tc|mod|001\r\n", true, false},
        {"a short line", "A|tc|mod|001\r\nA|tc\r\n", false, true},
    };
    const BcpTarget target = bcpTargetFor(repoString(), QStringLiteral("|"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // runBulkCopy is given the folder and the table, not a path, so the file must bear the
        // table's name with .dat.
        write(QStringLiteral("zqddi140.dat"), c.lines);
        const QString errorFile = repo().folder() + QStringLiteral("/Upload_zqddi140Err.TXT");
        const BcpOutcome outcome = runBulkCopy(target, QStringLiteral("zqddi140"), repo().folder(), errorFile);
        EXPECT_EQ(outcome.ok, c.ok) << outcome.message.toStdString();
        // A missing file would report size 0 and let the first case pass, so existence is settled
        // first.
        ASSERT_TRUE(QFileInfo::exists(errorFile));
        EXPECT_EQ(QFileInfo(errorFile).size() > 0, c.rejected);
        // Removed so that the second case cannot be judged by the file the first one left.
        QFile::remove(errorFile);
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(BulkCopyProgramTest);

TEST(BulkCopyProgramArgs, WrongPasswordIsRefusedWithoutShowingIt)
{
    if (!qorx::test::TestRepository::postgresAvailable())
        GTEST_SKIP() << "QORX_TEST_PG is not set";
    const auto info = qorx::db::ConnectionInfo::parse(qorx::test::TestRepository::postgresAdminString());
    BulkCopyCommand c;
    c.database = info.initialCatalog;
    c.table = QStringLiteral("zqddi140");
    // The file need not exist, as the expected message is the server's refusal of the login.
    c.file = QStringLiteral("/nonexistent.dat");
    c.separator = QStringLiteral("|");
    c.server = info.dataSource;
    c.user = info.userId;
    c.password = QStringLiteral("Not-The-Password-7");
    const auto r = c.run(60000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.standardError.contains("password authentication failed")) << r.standardError.toStdString();
    EXPECT_FALSE(r.standardError.contains("Not-The-Password-7"));
}

} // namespace
