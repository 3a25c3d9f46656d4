/*
 * Runs the qorx program as a child process and judges it by its exit code and its output, with the
 * repository as the state that lasts between runs. The fixture adds a working profile, and its
 * helpers build the command lines and send passwords through standard input. A command that
 * succeeds exits with 0, a refused one with 1. Users added by one run are checked or changed by
 * later ones, so the order of the calls matters.
 */
#include "TestRepository.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// What one run left behind; rc is -1 when the program did not finish, a value no test expects.
struct HostRun
{
    int rc;
    QString out;
    QString err;
};

// Runs the real program, so that the password really comes through standard input.
class UserCommand : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped())
            return;
        // The working profile of the users added.
        connection().exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, dsca, deph) "
                                         "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                          {3, "S", "T", "V", "R", "C", "profile", 1});
    }

    // The arguments are taken by value because the repository option is appended to them.
    HostRun qorx(QStringList args, const QByteArray& input = {})
    {
        args << QStringLiteral("--repo") << repoString();
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), args);
        p.write(input);
        // End of input must be signalled, or a program still waiting for a password line would
        // hang until the wait below gives up.
        p.closeWriteChannel();
        // Waits up to 30 seconds; a program that cannot be started ends here as well.
        if (!p.waitForFinished(30000))
            return {-1, {}, QStringLiteral("timed out")};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Profile 3 is the one SetUp inserts; without that row the command would be refused.
    HostRun add(const QString& user, const QByteArray& password)
    {
        return qorx({QStringLiteral("user"), QStringLiteral("add"), user, QStringLiteral("--profile"),
                     QStringLiteral("3"), QStringLiteral("--name"), QStringLiteral("Jane Doe"),
                     QStringLiteral("--password-stdin")},
                    password + "\n");
    }

    HostRun check(const QString& user, const QByteArray& password)
    {
        return qorx(
            {QStringLiteral("user"), QStringLiteral("check"), user, QStringLiteral("--password-stdin")},
            password + "\n");
    }
};

TEST_P(UserCommand, AddCheckChangeAndCheckAgain)
{
    const HostRun added = add(QStringLiteral("jane"), "Start#1");
    ASSERT_EQ(added.rc, 0) << added.err.toStdString();
    EXPECT_EQ(check(QStringLiteral("jane"), "Start#1").rc, 0);

    // The old password is read from the first line and the new one from the second. Both end in CR
    // LF here, and the later check of Next'2 with a bare LF passes only if the CR was removed.
    const HostRun changed = qorx({QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("jane"),
                                  QStringLiteral("--password-stdin")},
                                 "Start#1\r\nNext'2\r\n");
    ASSERT_EQ(changed.rc, 0) << changed.err.toStdString();
    EXPECT_EQ(check(QStringLiteral("jane"), "Next'2").rc, 0);
    EXPECT_EQ(check(QStringLiteral("jane"), "Start#1").rc, 1);
    // Plain passwords must not appear on either output stream.
    for (const HostRun& r : {added, changed}) {
        EXPECT_FALSE(r.out.contains(QLatin1String("Start#1")) || r.err.contains(QLatin1String("Start#1")));
        EXPECT_FALSE(r.out.contains(QLatin1String("Next'2")) || r.err.contains(QLatin1String("Next'2")));
    }
}

TEST_P(UserCommand, RefusalsExitNonZeroWithTheReason)
{
    ASSERT_EQ(add(QStringLiteral("jane"), "pw").rc, 0);
    struct Case
    {
        const char* name;
        QStringList args;
        QByteArray input;
        const char* message;
    };
    // The exit code is the same for these cases, so a piece of the message tells them apart. A
    // lone line break is an empty password, while no input at all is a missing line. In the
    // terminal case the input is a pipe and the option is left out, so the message has to name the
    // option.
    const Case cases[] = {
        {"wrong password", {"user", "check", "jane", "--password-stdin"}, "PW\n", "Login Failed"},
        {"unknown user", {"user", "check", "john", "--password-stdin"}, "\n", "Unknown User"},
        {"wrong old password",
         {"user", "passwd", "jane", "--password-stdin"},
         "nope\nnew\n",
         "Incorrect Old Password"},
        {"existing user",
         {"user", "add", "jane", "--profile", "3", "--password-stdin"},
         "x\n",
         "exists already"},
        {"profile that does not exist",
         {"user", "add", "john", "--profile", "1", "--password-stdin"},
         "x\n",
         "the migration profile 1 does not exist"},
        {"empty password", {"user", "add", "john", "--profile", "3", "--password-stdin"}, "\n", "the password is empty"},
        {"no profile", {"user", "add", "john", "--password-stdin"}, "x\n", "--profile"},
        {"profile not a number",
         {"user", "add", "john", "--profile", "two", "--password-stdin"},
         "x\n",
         "--profile"},
        {"no terminal", {"user", "check", "jane"}, "pw\n", "--password-stdin"},
        {"no password line", {"user", "check", "jane", "--password-stdin"}, "", "no password line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = qorx(c.args, c.input);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
    }
    // The refused runs included a password change and a second add of jane with x; neither may
    // have replaced pw.
    EXPECT_EQ(check(QStringLiteral("jane"), "pw").rc, 0) << "refusals change nothing";
}

// A working profile that does not exist is followed by how profiles come to be, where the
// getting-started page shows it, and which profiles there are.
TEST_P(UserCommand, AWorkingProfileThatDoesNotExistSaysHowProfilesAreMade)
{
    const HostRun r =
        qorx({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("john"),
              QStringLiteral("--profile"), QStringLiteral("1"), QStringLiteral("--password-stdin")},
             "x\n");
    EXPECT_EQ(r.rc, 1);
    const QString refusal = QStringLiteral("qorx user: the migration profile 1 does not exist\n");
    const QString hint = QStringLiteral("qorx user add: no command creates a migration profile: a profile is "
                                        "a row of zqmap100 with its own row "
                                        "in zqmap101 (docs/getting-started.md, section \"3. Migration "
                                        "profiles and a user\"), or comes from an "
                                        "export folder through qorx import-profile. The repository holds "
                                        "profile 3 (list them with: qorx list profiles)\n");
    // The whole error stream is compared, so the refusal must come first and nothing may follow
    // the hint. The hint names profile 3 because SetUp put it into the table.
    EXPECT_EQ(r.err, refusal + hint);
}

QORX_INSTANTIATE_REPOSITORY_TEST(UserCommand);

} // namespace
