#include "QtPrinters.h"
#include "RepositoryFixture.h"
#include "TargetEnvironment.h"
#include "TestRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace qorx;

namespace {

struct CommandRun
{
    int rc;
    QString out;
    QString err;
};

QString readText(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll());
}

void writeText(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toLatin1());
}

// Runs the real program, so that passwords really come through standard input.
class TargetCommand : public ::testing::Test
{
protected:
    test::TargetEnvironment env;

    CommandRun qorx(const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QORX_REGISTRY"), env.registryFile());
        p.setProcessEnvironment(e);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), QStringList{QStringLiteral("target")} + args);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000))
            return {-1, {}, QStringLiteral("timed out")};
        const CommandRun r{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
        EXPECT_FALSE(r.out.contains(env.password()) || r.err.contains(env.password())) << "the password was shown";
        return r;
    }
    QByteArray password() const { return env.password().toUtf8() + '\n'; }
};

TEST_F(TargetCommand, ConfigurationFilesAreCreatedChangedAndDeleted)
{
    env.writeKqc(QStringLiteral("empty.txt"), {QStringLiteral("service=svc"), QStringLiteral("hostname=erp1"),
                                               QStringLiteral("username=jane")});
    const QStringList create{QStringLiteral("kqc"), QStringLiteral("create"), QStringLiteral("--env"), QStringLiteral("prod"),
                             QStringLiteral("--file"), QStringLiteral("a.kqc"), QStringLiteral("--command"),
                             QStringLiteral("go on"), QStringLiteral("--password-stdin")};
    CommandRun r = qorx(create, password());
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString path = env.userFolder() + QStringLiteral("/a.kqc");
    EXPECT_TRUE(readText(path).startsWith(QStringLiteral("service=svc\r\nhostname=erp1\r\nusername=jane\r\n")))
        << readText(path).toStdString();
    EXPECT_EQ(qorx(create, password()).rc, 2) << "create refuses an existing file";

    r = qorx({QStringLiteral("kqc"), QStringLiteral("modify"), QStringLiteral("--env"), QStringLiteral("prod"),
              QStringLiteral("--file"), QStringLiteral("a.kqc"), QStringLiteral("--host"), QStringLiteral("erp2"),
              QStringLiteral("--password-stdin")},
             password());
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(readText(path).contains(QStringLiteral("hostname=erp2\r\nusername=jane\r\n")));
    EXPECT_TRUE(readText(path).contains(QStringLiteral("command=go on\r\n")));

    r = qorx({QStringLiteral("list"), QStringLiteral("--raw")});
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("BOLD:False~|~KQCFILENAME:a.kqc~|~ENVIRONMENT:prod~|~")));

    const QStringList bad[] = {
        {QStringLiteral("kqc"), QStringLiteral("modify"), QStringLiteral("--env"), QStringLiteral("test"), QStringLiteral("--file"),
         QStringLiteral("a.kqc"), QStringLiteral("--password-stdin")},
        {QStringLiteral("kqc"), QStringLiteral("modify"), QStringLiteral("--env"), QStringLiteral("prod"), QStringLiteral("--file"),
         QStringLiteral("a.kqc"), QStringLiteral("--port"), QStringLiteral("x1"), QStringLiteral("--password-stdin")},
        {QStringLiteral("kqc"), QStringLiteral("modify"), QStringLiteral("--env"), QStringLiteral("prod"), QStringLiteral("--file"),
         QStringLiteral("a.kqc"), QStringLiteral("--password"), QStringLiteral("x")},
    };
    const QString before = readText(path);
    for (const QStringList& args : bad) {
        r = qorx(args, password());
        EXPECT_EQ(r.rc, 2) << args.join(' ').toStdString();
        EXPECT_EQ(readText(path), before);
    }
    r = qorx({QStringLiteral("kqc"), QStringLiteral("delete"), QStringLiteral("--env"), QStringLiteral("prod"),
              QStringLiteral("--file"), QStringLiteral("a.kqc")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(env.filesContaining(env.password()), QStringList());
}

TEST_F(TargetCommand, RunPutsTheStoredCommandBack)
{
    env.addAccount(QStringLiteral("jane"), env.password());
    QDir().mkpath(env.serverFolder() + QStringLiteral("/bin"));
    writeText(env.serverFolder() + QStringLiteral("/bin/hello"), QStringLiteral("#!/bin/sh\necho \"hello $1 $PACKAGE_COMB\"\n"));
    QFile::setPermissions(env.serverFolder() + QStringLiteral("/bin/hello"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = env.writeKqc(QStringLiteral("u.kqc"), {QStringLiteral("hostname=erp1"), QStringLiteral("username=jane"),
                                                               QStringLiteral("command=stored")});
    const CommandRun r = qorx({QStringLiteral("run"), QStringLiteral("--env"), QStringLiteral("prod"), QStringLiteral("--kqc"),
                        QStringLiteral("u.kqc"), QStringLiteral("--command"), QStringLiteral("hello"), QStringLiteral("--parameters"),
                        QStringLiteral("world"), QStringLiteral("--package-comb"), QStringLiteral("pc9"),
                        QStringLiteral("--password-stdin")},
                       password());
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("hello world pc9\n"));
    EXPECT_TRUE(readText(path).contains(QStringLiteral("command=stored\r\n")));
}

class CompileCommand : public test::RepositoryTest
{
};

TEST_P(CompileCommand, CompilesWithTheProfilesStoredPassword)
{
    test::fixture::buildRepositoryFixture(connection());
    test::TargetEnvironment env;
    env.addAccount(QStringLiteral("erpuser"), QStringLiteral("erppass"));
    env.writeKqc(QStringLiteral("c.kqc"), {QStringLiteral("hostname=erp1"), QStringLiteral("username=erpuser")});
    const QString scripts = env.folder() + QStringLiteral("/scripts");
    writeText(scripts + QStringLiteral("/tcibd/pdllftcibd0010"),
              QStringLiteral("|") + QString(78, QLatin1Char('*')) +
                  QStringLiteral("\r\nfunction extern create.dump.for.tcibd001(string curr.dir(200),long var.lng.pvmn, long "
                                 "var.lng.max.pvmn )\r\n{\r\n}\r\n|**************   End of Library   ") +
                  QString(47, QLatin1Char('*')) + QStringLiteral("\r\n"));
    QStringList args{QStringLiteral("target"), QStringLiteral("compile"), QStringLiteral("--env"), QStringLiteral("prod"),
                     QStringLiteral("--kqc"), QStringLiteral("c.kqc"), QStringLiteral("--scripts"), scripts,
                     QStringLiteral("--target"), QStringLiteral("D:\\conv"), QStringLiteral("--windows-target"),
                     QStringLiteral("--profile"), QStringLiteral("2"), QStringLiteral("--profile-password"),
                     QStringLiteral("--split-info"), QStringLiteral("--repo"), repoString()};
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QORX_REGISTRY"), env.registryFile());
    p.setProcessEnvironment(e);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), args);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("OK pdllftcibd0010\nCompiled 1 scripts\n"));
    EXPECT_TRUE(err.contains(QStringLiteral("Client: \"") + env.root() + QStringLiteral("/bin/rq  \"  \""))) << err.toStdString();
    EXPECT_EQ(readText(env.serverFolder() + QStringLiteral("/D/conv/2/ozqgctobjectgen.log")), QStringLiteral("OK pdllftcibd0010\n"));
    EXPECT_EQ(readText(scripts + QStringLiteral("/ListOfScripts")),
              scripts + QStringLiteral("/tcibd/pdllftcibd0010|D:\\conv\\2\\tcibd\\pdllftcibd0010\r\n"));
    EXPECT_EQ(env.filesContaining(QStringLiteral("erppass")), QStringList());
}

QORX_INSTANTIATE_REPOSITORY_TEST(CompileCommand);

} // namespace
