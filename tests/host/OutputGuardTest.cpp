// Commands that write a named file or clear a folder never take a database with them.

#include "HostRun.h"
#include "TempDir.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>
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

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file named through a symbolic link is written where the link leads, as editors write it: the
// link stays a link, the file it names (through a chain of links, relative or absolute, or one not
// there yet) gets the new bytes whole, and no temporary file is left beside either.
TEST(OutputGuard, AnOutputNamedThroughALinkIsWrittenWhereTheLinkLeads)
{
    const struct
    {
        const char* name;
        // Links made in order, each as "link=what it names"; the output is the first link.
        QStringList links;
        const char* file; // the file written, under the test folder
        bool fileThereBefore;
    } cases[] = {
        {"a link beside its file", {"out/doc=doc.old"}, "out/doc.old", true},
        {"a link to another folder", {"out/doc=../keep/doc"}, "keep/doc", true},
        {"an absolute link", {"out/doc=@/keep/doc"}, "keep/doc", true},
        {"a chain of links", {"out/doc=../keep/step", "keep/step=deep/doc"}, "keep/deep/doc", true},
        {"a link to a file not there yet", {"out/doc=../keep/new"}, "keep/new", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qorx::test::TempDir dir;
        for (const char* folder : {"out", "keep/deep"})
            QDir().mkpath(dir.file(QLatin1String(folder)));
        const QString file = dir.file(QLatin1String(c.file));
        if (c.fileThereBefore)
            qorx::writeLatin1File(file, QStringLiteral("old contents"));
        for (const QString& link : c.links) {
            QString named = link.section(QLatin1Char('='), 1);
            named.replace(QLatin1Char('@'), dir.path());
            ASSERT_TRUE(QFile::link(named, dir.file(link.section(QLatin1Char('='), 0, 0))));
        }
        const QString plain = dir.file(QStringLiteral("plain.xml"));
        qorx::writeLatin1File(plain, QStringLiteral("<A>text</A>"));
        const QString out = dir.file(QStringLiteral("out/doc"));

        const HostRun r = runQorx({"legacy-file", "encipher", plain, "--out", out});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        for (const QString& link : c.links)
            EXPECT_TRUE(QFileInfo(dir.file(link.section(QLatin1Char('='), 0, 0))).isSymLink())
                << link.toStdString();
        EXPECT_EQ(bytesOf(out), bytesOf(file));
        const HostRun back = runQorx({"legacy-file", "decipher", file});
        EXPECT_EQ(back.rc, 0) << back.err.toStdString();
        EXPECT_EQ(back.out, QStringLiteral("<A>text</A>"));
        for (const char* folder : {"out", "keep", "keep/deep"})
            for (const QString& name :
                 QDir(dir.file(QLatin1String(folder))).entryList(QDir::Files | QDir::System))
                EXPECT_FALSE(name.contains(QLatin1String(".~"))) << folder << "/" << name.toStdString();
    }
}

} // namespace
