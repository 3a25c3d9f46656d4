// Commands given a repository or source path that does not exist: an error that names the path,
// and no empty database left behind at the mistyped path. Only `qorx init` creates a repository.

#include "HostRun.h"
#include "TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

// Only the import case gets a repository made by init, so its missing source is the one thing
// wrong there; the other cases name mistyped.db, which nothing creates.
TEST(MissingRepository, NoCommandButInitCreatesTheFile)
{
    qorx::test::TempDir dir;
    const QString missing = dir.file("mistyped.db");
    const QString existing = dir.file("repo.db");
    ASSERT_EQ(runQorx({"init", "--repo", existing}).rc, 0);
    // With both folders in place, a command cannot fail for want of its folder instead of its
    // repository.
    QDir().mkpath(dir.file("dd"));
    QDir().mkpath(dir.file("xml"));

    const struct
    {
        const char* name;
        QStringList args;
        QString path; // the path that must not appear
    } cases[] = {
        {"mo read",
         {"mo", "read", "--profile", "1", "--object", "tdsls400", "--user", "u", "--repo", missing},
         missing},
        {"generate-xml",
         {"generate-xml", "--profile", "1", "--objects", "tdsls400", "--out", dir.file("xml"), "--repo",
          missing},
         missing},
        {"load-dictionary",
         {"load-dictionary", "--application", "A", "--folder", dir.file("dd"), "--repo", missing},
         missing},
        {"invoke with a connection string",
         {"invoke", "Qorx20UserMgt.QorxUserDetails", "OpenConnection=" + missing, "ValidateUser", "u", "p"},
         missing},
        {"import-source from a missing source",
         {"import-source", "--application", "A", "--source", dir.file("source.db"), "--tables", "t", "--repo",
          existing},
         dir.file("source.db")},
    };
    // The first four cases share mistyped.db, so a file left by one also fails the existence check
    // of those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = runQorx(c.args);
        EXPECT_NE(r.rc, 0);
        // Both streams are searched because invoke reports a component's error on standard output.
        EXPECT_TRUE((r.err + r.out).contains(c.path)) << (r.err + r.out).toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.path));
    }
}

// With neither --repo nor QORX_REPO the command falls back to ./qorx.db, so the run happens inside
// an empty temporary folder.
TEST(MissingRepository, TheDefaultRepositoryIsNotCreatedEither)
{
    qorx::test::TempDir dir;
    const QString here = QDir::currentPath();
    const QByteArray repo = qgetenv("QORX_REPO");
    qunsetenv("QORX_REPO");
    QDir::setCurrent(dir.path());
    const HostRun r = runQorx({"mo", "read", "--profile", "1", "--object", "tdsls400", "--user", "u"});
    QDir::setCurrent(here);
    // qgetenv gives an empty array for an unset variable, which then stays unset instead of
    // becoming an empty string.
    if (!repo.isEmpty())
        qputenv("QORX_REPO", repo);
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("./qorx.db")) << r.err.toStdString();
    // The working directory is already back, so the file is looked for by its full path.
    EXPECT_FALSE(QFileInfo::exists(dir.file("qorx.db")));
}

} // namespace
