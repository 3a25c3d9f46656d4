// A password given under any spelling of its key (Password, password, PWD, a libpq-style
// "host=... password=..." text, one inside another value) never shows in what qorx prints or in
// the run's log, also when the connection cannot be made or the text cannot be read.

#include "HostRun.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

struct Spelling
{
    const char* name;
    // The connection text; nothing listens on port 1, and no file is named so.
    const char* connection;
    // Pieces of the password, none of which may show.
    std::vector<const char*> secret;
};

const Spelling Spellings[] = {
    {"PasswordKey",
     "Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=x;User ID=u;Password=Sekret91",
     {"Sekret91"}},
    {"LowerCaseKey",
     "Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=x;User ID=u;password=Sekret92",
     {"Sekret92"}},
    {"PwdKey",
     "Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=x;User ID=u;PWD=Sekret93",
     {"Sekret93"}},
    {"LibpqStyle", "host=127.0.0.1 port=1 dbname=x user=u password=Sekret94", {"Sekret94"}},
    {"LibpqStyleWithQuotes",
     "host=127.0.0.1 port=1 dbname=x user=u password='Sek ret95'",
     {"Sek ret95", "ret95"}},
    {"InsideTheDataSource",
     "Provider=PostgreSQL;Data Source=127.0.0.1:1 password=Sekret96;Initial Catalog=x;User ID=u",
     {"Sekret96"}},
    {"CutByAnUnquotedSemicolon",
     "Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=x;User ID=u;PassWord=Sek;ret97",
     {"Sek;ret97", "ret97"}},
    {"InAQuotedValueWithItsQuotesDoubled",
     "Provider=PostgreSQL;Data Source=\"127.0.0.1:1 password=\"\"Sek;ret9A\"\"\";Initial Catalog=x;User ID=u",
     {"Sek;ret9A", "ret9A"}},
    {"PostgresqlAddress", "postgresql://u:Sekret9B@127.0.0.1:1/x", {"Sekret9B"}},
    {"PostgresAddress",
     "postgres://u:Sek%40ret9C@127.0.0.1:1/x?connect_timeout=5",
     {"Sek%40ret9C", "Sek@ret9C", "ret9C"}},
    {"AddressOfAnotherEngine", "mysql://u:Sekret9D@127.0.0.1:1/x", {"Sekret9D"}},
    {"AddressAsTheDataSource",
     "Provider=PostgreSQL;Data Source=postgresql://u:Sekret9E@127.0.0.1:1/x",
     {"Sekret9E"}},
    {"UserIdWithItsPassword",
     "Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=x;User ID=u:Sekret9F",
     {"Sekret9F"}},
    {"QuotedWithADoubledQuote",
     "host=127.0.0.1 port=1 dbname=x user=u password='Sek''ret98'",
     {"Sek'ret98", "Sek''ret98", "ret98"}},
    {"QuotedWithAnEscapedQuote",
     "host=127.0.0.1 port=1 dbname=x user=u password='Sek\\'ret99'",
     {"Sek'ret99", "Sek\\'ret99", "ret99"}},
    // An address's password as libpq reads it, up to the first "@" before any "/": characters an
    // address gives a meaning elsewhere stand in it as they are. Where it does not open, its error
    // names no part of it.
    {"AddressWithARawQuestionMark", "postgresql://u:Sek?ret9G@127.0.0.1:1/x", {"Sek?ret9G", "ret9G"}},
    {"AddressWithARawHashAndNoDatabase", "postgresql://u:Sek#ret9H@127.0.0.1:1", {"Sek#ret9H", "ret9H"}},
    {"AddressWithARawQuoteAndAPortOutOfRange", "postgres://u:Sek'ret9J@127.0.0.1:99999/x",
     {"Sek'ret9J", "ret9J"}},
    {"AddressWithARawSemicolonAsTheDataSource",
     "Provider=PostgreSQL;Data Source=postgresql://u:Sek;ret9K@127.0.0.1:1/x;Initial Catalog=x",
     {"Sek;ret9K", "ret9K"}},
    {"AddressWithARawBlankAndTwoHosts", "postgresql://u:Sek ret9L@h1,h2/x", {"Sek ret9L", "ret9L"}},
    {"AddressWithARawAt", "postgresql://u:Sek@ret9M@127.0.0.1:1/x", {"Sek@ret9M", "ret9M"}},
    {"AddressWithARawSlash", "postgresql://u:Sek/ret9N@127.0.0.1:1/x", {"Sek/ret9N", "ret9N"}},
    {"AddressOfAnotherEngineWithARawBlank", "mysql://u:Sek ret9P@127.0.0.1:1/x", {"Sek ret9P", "ret9P"}},
    {"UserIdWithItsPasswordCutByASemicolon",
     "Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=x;User ID=u:Sek;ret9Q", {"Sek;ret9Q", "ret9Q"}},
};

class PasswordInAnyKeySpelling : public ::testing::TestWithParam<Spelling>
{
protected:
    void expectHidden(const QString& text)
    {
        for (const char* piece : GetParam().secret)
            EXPECT_FALSE(text.contains(QLatin1String(piece))) << text.toStdString();
    }

    qorx::test::TempDir m_dir;
};

// Given by --repo or by $QORX_REPO.
TEST_P(PasswordInAnyKeySpelling, IsNotShownWhenTheRepositoryCannotBeOpened)
{
    const QStringList command = {"export-profile", "--root", m_dir.file("root"), "--profile", "1"};
    const QString connection = QString::fromLatin1(GetParam().connection);
    for (const bool fromEnvironment : {false, true}) {
        SCOPED_TRACE(fromEnvironment ? "QORX_REPO" : "--repo");
        const QByteArray before = qgetenv("QORX_REPO");
        if (fromEnvironment)
            qputenv("QORX_REPO", connection.toUtf8());
        const HostRun r = runQorx(fromEnvironment ? command : command + QStringList{"--repo", connection});
        if (before.isNull())
            qunsetenv("QORX_REPO");
        else
            qputenv("QORX_REPO", before);
        EXPECT_NE(r.rc, 0);
        EXPECT_FALSE(r.err.isEmpty());
        expectHidden(r.out + r.err);
    }
}

TEST_P(PasswordInAnyKeySpelling, IsNotShownWhenTheSourceCannotBeOpened)
{
    const QString repo = m_dir.file("repo.db");
    ASSERT_EQ(runQorx({"init", "--repo", repo}).rc, 0);
    const HostRun r = runQorx({"import-source", "--application", "LEG", "--source",
                               QString::fromLatin1(GetParam().connection), "--all", "--repo", repo});
    EXPECT_NE(r.rc, 0);
    EXPECT_FALSE(r.err.isEmpty());
    expectHidden(r.out + r.err);
}

// A generated script logs what its data source answered; the log is the user's to read and keep.
TEST_P(PasswordInAnyKeySpelling, IsNotWrittenToTheLogOfAScriptRun)
{
    QString connection = QString::fromLatin1(GetParam().connection);
    connection.replace(QLatin1Char('"'), QLatin1String("\"\""));
    const QString script = m_dir.file("open.vbs");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("Sub t()\r\n"
                           "\tOn Error Resume Next\r\n"
                           "\tSet cn = CreateObject(\"ADODB.Connection\")\r\n"
                           "\tcn.Open \"%1\", \"u\", \"\"\r\n"
                           "\tObjLog.WriteLine \"Open failed: \" & Err.Description\r\n"
                           "End Sub\r\n")
                .arg(connection)
                .toLatin1());
    f.close();
    const QString log = m_dir.file("open.log");
    const HostRun r = runQorx({"run-script", script, "--log", log, "--out", m_dir.path()});
    expectHidden(r.out + r.err);
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(written.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("Open failed: "))) << text.toStdString();
    expectHidden(text);
}

INSTANTIATE_TEST_SUITE_P(Spellings, PasswordInAnyKeySpelling, ::testing::ValuesIn(Spellings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A PostgreSQL address, as libpq reads one, names the repository as a connection string does;
// what qorx prints of it never holds its password.
struct AddressCase
{
    const char* name;
    // The address of the test's database; {user}, {password}, {host}, {port} and {database} are
    // filled in, {encoded...} with every character percent-encoded.
    const char* address;
    bool fromEnvironment = false;         // $QORX_REPO rather than --repo
    bool passwordFromEnvironment = false; // $QORX_REPO_PASSWORD
    // Found in the error of an address refused, which opens nothing; none: the address opens.
    const char* refusal = nullptr;
};

class PostgresAddress : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(PostgresAddress, OpensTheRepositoryItNames)
{
    if (!qorx::test::TestRepository::postgresAvailable())
        GTEST_SKIP() << "QORX_TEST_PG is not set";
    const AddressCase& c = GetParam();
    qorx::test::TestRepository repo(qorx::db::Engine::PostgreSQL, false);
    const qorx::db::ConnectionInfo info = qorx::db::ConnectionInfo::parse(repo.connectionString());
    ASSERT_GE(info.password.size(), 3);
    const auto encoded = [](const QString& text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text, {}, text.toUtf8()));
    };
    QString address = QString::fromLatin1(c.address);
    address.replace(QLatin1String("{encodedUser}"), encoded(info.userId))
        .replace(QLatin1String("{encodedDatabase}"), encoded(info.initialCatalog))
        .replace(QLatin1String("{user}"), info.userId)
        .replace(QLatin1String("{password}"), info.password)
        .replace(QLatin1String("{host}"), info.host())
        .replace(QLatin1String("{port}"), QString::number(info.port()))
        .replace(QLatin1String("{database}"), info.initialCatalog);
    const QByteArray repoBefore = qgetenv("QORX_REPO");
    const QByteArray passwordBefore = qgetenv("QORX_REPO_PASSWORD");
    if (c.fromEnvironment)
        qputenv("QORX_REPO", address.toUtf8());
    if (c.passwordFromEnvironment)
        qputenv("QORX_REPO_PASSWORD", info.password.toUtf8());
    const HostRun r =
        runQorx(c.fromEnvironment ? QStringList{"init"} : QStringList{"init", "--repo", address});
    for (const auto& [name, before] :
         {std::pair{"QORX_REPO", repoBefore}, std::pair{"QORX_REPO_PASSWORD", passwordBefore}}) {
        if (before.isNull())
            qunsetenv(name);
        else
            qputenv(name, before);
    }
    EXPECT_FALSE((r.out + r.err).contains(info.password)) << r.out.toStdString() << r.err.toStdString();
    if (c.refusal) {
        EXPECT_NE(r.rc, 0);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.refusal))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("ret9R"))) << r.err.toStdString();
        EXPECT_FALSE(repo.connection().tableExists(QStringLiteral("zqmap100")));
        return;
    }
    EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("tables created"))) << r.out.toStdString();
    EXPECT_TRUE(repo.connection().tableExists(QStringLiteral("zqmap100")));
}

const AddressCase Addresses[] = {
    {"Postgresql", "postgresql://{user}:{password}@{host}:{port}/{database}"},
    {"Postgres", "postgres://{user}:{password}@{host}:{port}/{database}"},
    {"PercentEncodedAndInTheQuery",
     "postgresql://{encodedUser}@{host}/{encodedDatabase}?port={port}&password={password}"},
    {"FromTheEnvironment", "postgresql://{user}:{password}@{host}:{port}/{database}", true},
    {"PasswordFromTheEnvironment", "postgresql://{user}@{host}:{port}/{database}", true, true},
    {"AsTheDataSource",
     "Provider=PostgreSQL;Data Source=postgresql://{user}@{host}:{port}/{database};Password={password}"},
    // libpq ends the password at its first "@" and reads the rest into the host: refused, by
    // --repo and by $QORX_REPO alike, without a word of the password.
    {"RawAtInThePassword", "postgresql://{user}:{password}@ret9R@{host}:{port}/{database}", false, false,
     "write an \"@\" in them as %40"},
    {"RawAtInThePasswordFromTheEnvironment", "postgresql://{user}:{password}@ret9R@{host}:{port}/{database}", true,
     false, "write an \"@\" in them as %40"},
};

INSTANTIATE_TEST_SUITE_P(Addresses, PostgresAddress, ::testing::ValuesIn(Addresses),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
