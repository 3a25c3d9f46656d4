/*
 * Runs real command-line programs through runProcess and checks the output bytes, exit code and
 * flags that come back.
 */
#include "Process.h"

#include <gtest/gtest.h>

using namespace qorx;

TEST(Process, ArgumentsArePassedLiterallyWithoutAShell)
{
    // printf repeats its format until the arguments run out, so each one comes back followed by a
    // bar. A shell would have split at the semicolon and expanded $HOME.
    const ProcessResult r = runProcess(QStringLiteral("printf"), {QStringLiteral("%s|"), QStringLiteral("a b;echo x"),
                                                                  QStringLiteral("$HOME"), QStringLiteral("\"q\"")},
                                       {}, 10000);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.standardOutput, QByteArray("a b;echo x|$HOME|\"q\"|"));
}

TEST(Process, ExitCodeAndExtraEnvironment)
{
    EXPECT_EQ(runProcess(QStringLiteral("false"), {}, {}, 10000).exitCode, 1);
    const ProcessResult r = runProcess(QStringLiteral("printenv"), {QStringLiteral("QORX_SECRET")},
                                       {{QStringLiteral("QORX_SECRET"), QStringLiteral("s3cret")}}, 10000);
    EXPECT_EQ(r.standardOutput, QByteArray("s3cret\n"));
}

TEST(Process, TimeoutKillsAndMissingProgramReports)
{
    // The 200 ms limit ends a ten-second sleep early; a timed-out process still counts as started.
    const ProcessResult slow = runProcess(QStringLiteral("sleep"), {QStringLiteral("10")}, {}, 200);
    EXPECT_TRUE(slow.started);
    EXPECT_TRUE(slow.timedOut);
    const ProcessResult missing = runProcess(QStringLiteral("/no/such/program"), {}, {}, 2000);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.errorText.isEmpty());
}
