// Commands that write a named file or clear a folder never take a database with them.

#include "HostRun.h"
#include "TempDir.h"
#include "TextStream.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

TEST(OutputGuard, NoCommandWritesOverOrClearsAwayADatabase)
{
    qorx::test::TempDir dir;
    QDir().mkpath(dir.file("work"));
    const QString repo = dir.file("work/repo.db");
    ASSERT_EQ(runQorx({"init", "--repo", repo}).rc, 0);
    const qint64 size = QFileInfo(repo).size();
    qorx::writeLatin1File(dir.file("script.vbs"), "Sub Main()\r\nEnd Sub\r\n");

    const struct
    {
        const char* name;
        QStringList args;
        const char* message;
    } cases[] = {
        {"run-script with the bad file on a database",
         {"run-script", dir.file("script.vbs"), "--bad", repo, "--out", dir.file("out")},
         "Refusing to write"},
        {"run-script with the log on a database",
         {"run-script", dir.file("script.vbs"), "--log", repo, "--out", dir.file("out")},
         "Refusing to write"},
        {"generate-legacy-xml clearing the repository's folder",
         {"generate-legacy-xml", "--repo", repo, "--profile", "1", "--objects", "a", "--out",
          dir.file("work"), "--clear"},
         "Refusing to clear"},
        {"generate-legacy-xml logging over the repository",
         {"generate-legacy-xml", "--repo", repo, "--profile", "1", "--objects", "a", "--out", dir.file("out"),
          "--log", repo},
         "Refusing to write"},
    };
    QDir().mkpath(dir.file("out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = runQorx(c.args);
        EXPECT_NE(r.rc, 0);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_EQ(QFileInfo(repo).size(), size);
    }
}

} // namespace
