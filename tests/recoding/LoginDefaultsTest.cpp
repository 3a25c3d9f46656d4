// Start-up defaults from the registry and the connection string the login builds.

#include "LoginDefaults.h"
#include "QtPrinters.h"
#include "RegistryReader.h"
#include "TempDir.h"
#include "db/Database.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace qorx::test {
namespace {

using recoding::LoginDefaults;
using recoding::RecodingSession;

// Checks how LoginDefaults prepares a login: registry text is read into a RecodingSession, the
// running account is named, and the login boxes become a connection string. The registry tests
// write a small ini file into a temporary directory and hand its path to a RegistryReader. The
// login tests call acceptLogin, which returns nullopt or a message and leaves its results in a
// session made for that test. Another test parses the finished string back, so that quoting and
// parsing are checked against each other.
QString writeRegistry(const TempDir& dir, const QString& values)
{
    const QString path = dir.path() + QStringLiteral("/registry.ini");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The section header is added here, so a case lists its values alone. The local QFile is
    // closed on return, which puts the text on disk before the caller opens the path.
    f.write(("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvo\\Zelk\\Zelk2.0]\n" + values).toUtf8());
    return path;
}

struct RegistryCase
{
    const char* name;
    const char* values;
    bool complete;
};

class RegistryDefaultsTest : public ::testing::TestWithParam<RegistryCase>
{
};

TEST_P(RegistryDefaultsTest, EndsTheProgramUnlessAllThreeValuesAreThere)
{
    TempDir dir;
    RecodingSession s;
    EXPECT_EQ(LoginDefaults::ReadRegistryDefaults(
                  RegistryReader(writeRegistry(dir, QString::fromUtf8(GetParam().values))), s),
              GetParam().complete);
}

// The middle three cases drop one value each. A key with nothing after the equals sign still
// counts as present, so the last case is complete.
const RegistryCase kRegistry[] = {
    {"AllThree", "Server=db1\nDatabase=repo\nUser=admin\n", true},
    {"UserMissing", "Server=db1\nDatabase=repo\n", false},
    {"ServerMissing", "Database=repo\nUser=admin\n", false},
    {"DatabaseMissing", "Server=db1\nUser=admin\n", false},
    {"EmptyValuesCount", "Server=\nDatabase=\nUser=\n", true},
};

INSTANTIATE_TEST_SUITE_P(Values, RegistryDefaultsTest, ::testing::ValuesIn(kRegistry),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryDefaults, ReadsTheValuesWhateverTheirNamesLetterCase)
{
    TempDir dir;
    RecodingSession s;
    // Provider is a fourth, optional value: the AllThree case above is complete without it.
    ASSERT_TRUE(LoginDefaults::ReadRegistryDefaults(
        RegistryReader(
            writeRegistry(dir, QStringLiteral("server=db1\nDATABASE=repo\nUser=admin\nProvider=SQLite\n"))),
        s));
    EXPECT_EQ(s.RegServer, QStringLiteral("db1"));
    EXPECT_EQ(s.RegDatabase, QStringLiteral("repo"));
    EXPECT_EQ(s.RegUser, QStringLiteral("admin"));
    EXPECT_EQ(s.RegProvider, QStringLiteral("SQLite"));
}

TEST(RegistryDefaults, AMissingRegistryFileEndsTheProgram)
{
    TempDir dir;
    RecodingSession s;
    EXPECT_FALSE(
        LoginDefaults::ReadRegistryDefaults(RegistryReader(dir.path() + QStringLiteral("/none.ini")), s));
}

// The name of the account the program runs under, as the system names it, whatever the environment
// claims.
TEST(WindowsUser, IsTheAccountRunningTheProgram)
{
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_TRUE(id.waitForFinished(30000));
    const QString account = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    // A process can run under a user id that has no entry in the user database, as happens in
    // containers. There is then no name to compare with, so the test is skipped and not failed.
    if (id.exitCode() != 0 || account.isEmpty())
        GTEST_SKIP() << "the account running the tests has no name in the user database";

    const QByteArray user = qgetenv("USER");
    // qgetenv gives an empty array both for an unset variable and for an empty one, so this flag
    // decides whether USER is put back or removed. The environment belongs to the whole process,
    // and later tests would otherwise see the false name.
    const bool hadUser = qEnvironmentVariableIsSet("USER");
    qputenv("USER", "someone.else");
    const QString found = LoginDefaults::WindowsUser();
    if (hadUser)
        qputenv("USER", user);
    else
        qunsetenv("USER");
    EXPECT_EQ(found, account);
}

struct StringCase
{
    const char* name;
    const char* provider;
    const char* server;
    const char* database;
    const char* user;
    const char* password;
    const char* expected;
};

// gtest finds this overload by the argument's type; without it a failing case would be shown as
// the raw bytes of its pointers.
void PrintTo(const StringCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConnectionStringTest : public ::testing::TestWithParam<StringCase>
{
};

TEST_P(ConnectionStringTest, JoinsTheBoxesAsTyped)
{
    const StringCase& c = GetParam();
    RecodingSession s;
    // The provider is taken from the session, not from the boxes. Left empty, it yields PostgreSQL
    // in the expected strings.
    s.RegProvider = QString::fromUtf8(c.provider);
    ASSERT_EQ(LoginDefaults::acceptLogin(s, QString::fromUtf8(c.server), QString::fromUtf8(c.database),
                                         QString::fromUtf8(c.user), QString::fromUtf8(c.password)),
              std::nullopt);
    EXPECT_EQ(s.RepositoryConnString, QString::fromUtf8(c.expected));
    EXPECT_EQ(s.LoginServer, QString::fromUtf8(c.server));
    EXPECT_EQ(s.LoginUser, QString::fromUtf8(c.user));
    EXPECT_EQ(s.LoginPassword, QString::fromUtf8(c.password));
}

// In these cases a value is put in double quotes when it holds a semicolon or starts with a quote
// of either kind, and its own double quotes are then doubled: "a"b becomes """a""b". A quote
// further in, as in a"b, needs nothing.
const StringCase kStrings[] = {
    {"Plain", "", "db1", "repo", "admin", "secret",
     "Provider=PostgreSQL;Data Source=db1;Initial Catalog=repo;User ID=admin;Password=secret;"},
    {"EmptyPassword", "", "db1", "repo", "admin", "",
     "Provider=PostgreSQL;Data Source=db1;Initial Catalog=repo;User ID=admin;Password=;"},
    {"BlanksStay", "", " db1 ", "  ", " admin", "p w ",
     "Provider=PostgreSQL;Data Source= db1 ;Initial Catalog=  ;User ID= admin;Password=p w ;"},
    {"SemicolonIsQuoted", "", "db1", "repo", "admin", "a;b",
     "Provider=PostgreSQL;Data Source=db1;Initial Catalog=repo;User ID=admin;Password=\"a;b\";"},
    {"NoTypedTextAddsAKey", "", "db1", "repo", "admin", "x;Data Source=evil",
     "Provider=PostgreSQL;Data Source=db1;Initial Catalog=repo;User ID=admin;Password=\"x;Data "
     "Source=evil\";"},
    {"LeadingQuoteIsQuoted", "", "db1", "repo", "admin", "'abc",
     "Provider=PostgreSQL;Data Source=db1;Initial Catalog=repo;User ID=admin;Password=\"'abc\";"},
    {"InnerQuoteIsDoubledWhenQuoted", "", "db1", "repo", "admin", "\"a\"b",
     "Provider=PostgreSQL;Data Source=db1;Initial Catalog=repo;User ID=admin;Password=\"\"\"a\"\"b\";"},
    {"QuoteInsideStaysAsTyped", "", "db1", "repo", "admin", "a\"b",
     "Provider=PostgreSQL;Data Source=db1;Initial Catalog=repo;User ID=admin;Password=a\"b;"},
    {"SQLiteFile", "SQLite", "/srv/qorx.db", "", "admin", "admin1",
     "Provider=SQLite;Data Source=/srv/qorx.db;Initial Catalog=;User ID=admin;Password=admin1;"},
};

INSTANTIATE_TEST_SUITE_P(Strings, ConnectionStringTest, ::testing::ValuesIn(kStrings),
                         [](const auto& info) { return std::string(info.param.name); });

// What was quoted reads back as typed, and the string names no other server.
TEST(ConnectionString, ParsesBackToTheTypedValues)
{
    // Unquoted, the second password would read as another Data Source key. The last one has a
    // blank before its quote, which must survive the round trip too.
    for (const QString& password :
         {QStringLiteral("a;b"), QStringLiteral("x;Data Source=evil"), QStringLiteral("'abc"),
          QStringLiteral("\"a\"b"), QStringLiteral(" 'x")}) {
        // The empty first argument is the provider, which is why the engine comes out as
        // PostgreSQL.
        const db::ConnectionInfo info = db::ConnectionInfo::parse(LoginDefaults::connectionString(
            {}, QStringLiteral("db1"), QStringLiteral("repo"), QStringLiteral("admin"), password));
        EXPECT_EQ(info.password, password);
        EXPECT_EQ(info.dataSource, QStringLiteral("db1"));
        EXPECT_EQ(info.engine, db::Engine::PostgreSQL);
    }
}

struct CheckCase
{
    const char* name;
    const char* server;
    const char* user;
    const char* message;
    const char* storedServer;
    const char* storedUser;
};

class LoginCheckTest : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(LoginCheckTest, RefusesABlankServerOrUserAndStoresNothingAfterIt)
{
    const CheckCase& c = GetParam();
    RecodingSession s;
    // Marks both fields, so that one left alone can be told from one overwritten with an empty
    // text.
    s.LoginServer = QStringLiteral("before");
    s.LoginUser = QStringLiteral("before");
    EXPECT_EQ(LoginDefaults::acceptLogin(s, QString::fromUtf8(c.server), QStringLiteral("repo"),
                                         QString::fromUtf8(c.user), QStringLiteral("pw")),
              std::optional<QString>(QString::fromUtf8(c.message)));
    EXPECT_EQ(s.LoginServer, QString::fromUtf8(c.storedServer));
    EXPECT_EQ(s.LoginUser, QString::fromUtf8(c.storedUser));
    EXPECT_TRUE(s.RepositoryConnString.isEmpty());
}

// The server is checked first and stored as soon as it passes: with db1 and a blank user the
// session ends up with LoginServer db1 and LoginUser still at "before". Spaces alone count as
// empty.
const CheckCase kChecks[] = {
    {"EmptyServer", "", "admin", "Server Name Cannot Be Empty", "before", "before"},
    {"BlankServerComesFirst", "   ", "", "Server Name Cannot Be Empty", "before", "before"},
    {"BlankUser", "db1", "  ", "User Name Cannot Be Empty", "db1", "before"},
};

INSTANTIATE_TEST_SUITE_P(Checks, LoginCheckTest, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qorx::test
