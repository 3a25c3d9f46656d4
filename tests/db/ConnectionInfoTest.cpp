#include "QorxError.h"
#include "db/Database.h"

#include <gtest/gtest.h>

using qorx::QorxError;
using qorx::db::ConnectionInfo;
using qorx::db::Engine;

namespace {

struct ParseCase
{
    const char* name;
    const char* text;
    Engine engine;
    const char* dataSource;
    const char* catalog;
    const char* user;
    const char* password;
    const char* host;
    int port;
};

const ParseCase kParseCases[] = {
    {"BarePathIsSqlite", "/var/repo/qorx.db", Engine::SQLite, "/var/repo/qorx.db", "", "", "",
     "/var/repo/qorx.db", 5432},
    {"SqliteProvider", "Provider=SQLite;Data Source=/tmp/a b.db", Engine::SQLite, "/tmp/a b.db", "", "", "",
     "/tmp/a b.db", 5432},
    {"KeysIgnoreCase",
     "PROVIDER=postgresql;data SOURCE=db.example:6543;initial catalog=rep;USER ID=u1;password=p1",
     Engine::PostgreSQL, "db.example:6543", "rep", "u1", "p1", "db.example", 6543},
    {"DefaultPort", "Provider=PostgreSQL;Data Source=host1;Initial Catalog=rep;User ID=u;Password=p",
     Engine::PostgreSQL, "host1", "rep", "u", "p", "host1", 5432},
    {"QuotedPasswordHoldsSemicolon",
     "Provider=PostgreSQL;Data Source=h;Initial Catalog=r;User ID=u;Password=\"a;b\"\"c\"",
     Engine::PostgreSQL, "h", "r", "u", "a;b\"c", "h", 5432},
    {"SqlServerStylePort", "Provider=PostgreSQL;Data Source=db1,6000;Initial Catalog=r", Engine::PostgreSQL,
     "db1,6000", "r", "", "", "db1", 6000},
    {"BracketedIpv6WithPort", "Provider=PostgreSQL;Data Source=[::1]:7000;Initial Catalog=r",
     Engine::PostgreSQL, "[::1]:7000", "r", "", "", "::1", 7000},
    {"BlanksAroundPairsAndTrailingSemicolon",
     " Provider = PostgreSQL ; Data Source = h:1 ; Initial Catalog = r ; ", Engine::PostgreSQL, "h:1", "r",
     "", "", "h", 1},
    {"PostgresqlAddress", "postgresql://u1:p%3B1%40x@db.example:6543/rep", Engine::PostgreSQL,
     "db.example:6543", "rep", "u1", "p;1@x", "db.example", 6543},
    {"PostgresAddressWithoutPortOrPassword", "POSTGRES://u1@db.example/r%20ep", Engine::PostgreSQL,
     "db.example", "r ep", "u1", "", "db.example", 5432},
    {"AddressQueryInPlaceOfItsParts", "postgresql:///r?host=h2&port=7001&user=u2&password=p2&sslmode=require",
     Engine::PostgreSQL, "h2:7001", "r", "u2", "p2", "h2", 7001},
    {"AddressWithBracketedIpv6", "postgresql://u@[::1]:7000/r", Engine::PostgreSQL, "[::1]:7000", "r", "u",
     "", "::1", 7000},
    // libpq ends the user name and password at the first "@" before any "/": what an address
    // reads elsewhere as a query, a fragment or a separator stands in them as it is.
    {"AddressWithRawCharactersInThePassword", "postgresql://u1:p?1#2' ;3:4&5=6@db.example:6543/rep",
     Engine::PostgreSQL, "db.example:6543", "rep", "u1", "p?1#2' ;3:4&5=6", "db.example", 6543},
    {"AddressWithAQuestionMarkInTheUserAndAQuery", "postgresql://u?1@h/r?port=7003", Engine::PostgreSQL,
     "h:7003", "r", "u?1", "", "h", 7003},
    {"AddressAsTheDataSourceUnderKeysOfItsOwn",
     "Data Source=postgresql://u@h:7002/fromaddress;Initial Catalog=r;Password=own", Engine::PostgreSQL,
     "h:7002", "r", "u", "own", "h", 7002},
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsEveryKey)
{
    const ParseCase& c = GetParam();
    const ConnectionInfo info = ConnectionInfo::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(info.engine, c.engine);
    EXPECT_EQ(info.dataSource, QString::fromUtf8(c.dataSource));
    EXPECT_EQ(info.initialCatalog, QString::fromUtf8(c.catalog));
    EXPECT_EQ(info.userId, QString::fromUtf8(c.user));
    EXPECT_EQ(info.password, QString::fromUtf8(c.password));
    if (c.engine == Engine::PostgreSQL) {
        EXPECT_EQ(info.host(), QString::fromUtf8(c.host));
        EXPECT_EQ(info.port(), c.port);
    }
    // What toString writes, parse reads back the same.
    const ConnectionInfo again = ConnectionInfo::parse(info.toString());
    EXPECT_EQ(again.engine, info.engine);
    EXPECT_EQ(again.dataSource, info.dataSource);
    EXPECT_EQ(again.password, info.password);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase
{
    const char* name;
    const char* text;
    const char* mustMention;
};

const BadCase kBadCases[] = {
    {"UnknownProvider", "Provider=SQLOLEDB;Data Source=srv;Initial Catalog=x", "SQLOLEDB"},
    {"Empty", "   ", "empty"},
    {"PostgresWithoutCatalog", "Provider=PostgreSQL;Data Source=h;User ID=u;Password=pw", "Initial Catalog"},
    {"SqliteWithoutFile", "Provider=SQLite;User ID=u", "Data Source"},
    {"UnclosedQuote", "Provider=PostgreSQL;Data Source=h;Initial Catalog=r;Password='abc", "quote"},
    {"PairWithoutValueSign", "Provider=SQLite;Data Source=/x.db;garbage", "garbage"},
    {"AddressOfAnotherEngine", "mysql://u@h/x", "PostgreSQL"},
    {"AddressWithoutDatabase", "postgresql://u@h:5432", "names no database"},
    {"AddressWithTwoHosts", "postgresql://h1,h2/x", "more than one host"},
    {"AddressWithAPortThatIsNoNumber", "postgresql://h:5x/x", "port"},
    {"AddressWithARawAtInThePassword", "postgresql://u:p@w@h/x", "%40"},
    {"AddressWithARawSlashInThePassword", "postgresql://u:p/w@h/x", "%2F"},
    {"SqliteProviderWithAnAddress", "Provider=SQLite;Data Source=postgresql://h/x", "Provider=SQLite"},
};

class BadParseTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadParseTest, ThrowsNamingTheFault)
{
    const BadCase& c = GetParam();
    try {
        ConnectionInfo::parse(QString::fromUtf8(c.text));
        FAIL() << "no error for " << c.text;
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), qorx::db::DatabaseError);
        EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.mustMention), Qt::CaseInsensitive))
            << e.description().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadParseTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionInfoTest, RedactedNeverShowsThePassword)
{
    const ConnectionInfo info =
        ConnectionInfo::parse("Provider=PostgreSQL;Data Source=h;Initial Catalog=r;User ID=u;Pwd=Sup3rSecret");
    EXPECT_EQ(info.password, QStringLiteral("Sup3rSecret"));
    EXPECT_FALSE(info.redacted().contains(QStringLiteral("Sup3rSecret")));
    EXPECT_TRUE(info.redacted().contains(QStringLiteral("Password=****")));
}

// A password from the environment joins only a connection string that gives none, and arrives
// whole whatever characters it holds.
TEST(ConnectionInfoTest, APasswordFromElsewhereIsAddedOnlyWhenNoneIsGiven)
{
    const QString pg = QStringLiteral("Provider=PostgreSQL;Data Source=h;Initial Catalog=r;User ID=u");
    const struct
    {
        const char* name;
        QString connection;
        QString password;
        QString expectedPassword;
    } cases[] = {
        {"none given", pg, QStringLiteral("env"), QStringLiteral("env")},
        {"one given", pg + QStringLiteral(";Password=own"), QStringLiteral("env"), QStringLiteral("own")},
        {"one given as Pwd", pg + QStringLiteral(";PWD=own"), QStringLiteral("env"), QStringLiteral("own")},
        {"an empty one given", pg + QStringLiteral(";Password="), QStringLiteral("env"), QString()},
        {"nothing in the environment", pg, QString(), QString()},
        {"a trailing separator", pg + QStringLiteral(";"), QStringLiteral("env"), QStringLiteral("env")},
        {"separators and quotes in it", pg, QStringLiteral("a;b\"c' d "), QStringLiteral("a;b\"c' d ")},
        {"an address that gives none", QStringLiteral("postgresql://u@h/r"), QStringLiteral("a&b?c%d e"),
         QStringLiteral("a&b?c%d e")},
        {"an address with a query", QStringLiteral("postgresql://u@h/r?sslmode=require"),
         QStringLiteral("env"), QStringLiteral("env")},
        {"an address that gives one", QStringLiteral("postgresql://u:own@h/r"), QStringLiteral("env"),
         QStringLiteral("own")},
        {"an address whose user name holds a question mark", QStringLiteral("postgresql://u?1@h/r"),
         QStringLiteral("env"), QStringLiteral("env")},
        {"an address with a query left empty", QStringLiteral("postgresql://u@h/r?"), QStringLiteral("env"),
         QStringLiteral("env")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConnectionInfo::parse(ConnectionInfo::withDefaultPassword(c.connection, c.password)).password,
                  c.expectedPassword);
    }
    EXPECT_EQ(ConnectionInfo::withDefaultPassword(QStringLiteral("/var/repo.db"), QStringLiteral("env")),
              QStringLiteral("/var/repo.db"));
}

// What the mask leaves of a text: the password goes whole, and the rest of the text stays.
TEST(ConnectionInfoTest, TheMaskHidesThePasswordAndKeepsTheRest)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* masked;
    } cases[] = {
        {"a doubled quote", "password='Sek''ret' and more", "password=**** and more"},
        {"an escaped quote", "password='Sek\\'ret' and more", "password=**** and more"},
        {"quotes doubled by a value around it", "a 'h password=''Sek''''ret''' b", "a 'h password=****' b"},
        {"a pair at the start of a line", "cannot connect:\n  password=Sekret",
         "cannot connect:\n  password=****"},
        {"an address", "open 'postgresql://u:S%40k@ret@h:1/db?sslmode=require' failed",
         "open 'postgresql://u:****@h:1/db?sslmode=require' failed"},
        {"an address without a password", "postgres://u@h/db", "postgres://u@h/db"},
        {"an address with raw characters in its password", "open 'postgresql://u:S?k r't;#@x@h:1/db' failed",
         "open 'postgresql://u:****@h:1/db' failed"},
        {"a user name with its password", "User ID=u:Sekret;Password=x", "User ID=u:****;Password=****"},
        {"a user name alone", "User ID=u;Data Source=h:5432", "User ID=u;Data Source=h:5432"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qorx::db::maskPasswords(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked));
    }
}

TEST(ConnectionInfoTest, KeysMapKeepsEveryKeyLowerCased)
{
    const ConnectionInfo info = ConnectionInfo::parse("Provider=SQLite;Data Source=/x.db;Persist Security Info=False");
    EXPECT_EQ(info.keys.value(QStringLiteral("persist security info")), QStringLiteral("False"));
}

} // namespace
