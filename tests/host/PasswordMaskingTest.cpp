// A password given under any spelling of its key (Password, password, PWD, a libpq-style
// "host=... password=..." text, one inside another value) never shows in what qorx prints or in
// the run's log, also when the connection cannot be made or the text cannot be read.

#include "HostRun.h"
#include "TempDir.h"

#include <QFile>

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

TEST_P(PasswordInAnyKeySpelling, IsNotShownWhenTheRepositoryCannotBeOpened)
{
    const HostRun r = runQorx({"export-profile", "--repo", QString::fromLatin1(GetParam().connection),
                               "--root", m_dir.file("root"), "--profile", "1"});
    EXPECT_NE(r.rc, 0);
    EXPECT_FALSE(r.err.isEmpty());
    expectHidden(r.out + r.err);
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
