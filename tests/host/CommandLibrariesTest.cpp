// The real qorx program loads only the libraries a command uses: its help loads no library of its
// own and no client library; the reading of a mapping object loads its command's library and the
// reader, but no FTP client, no Qt Gui and (on SQLite) no PostgreSQL client; a command in a
// library of its own loads that library when it runs, and says so when the library is missing.
// Which libraries a run loaded comes from the dynamic loader's own trace.

#include "RepositoryFixture.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace {

struct TracedRun
{
    int rc = -1;
    QByteArray out;
    QString err;
    // File names of every shared library the process loaded, at start or later.
    QSet<QString> loaded;
};

QString qorxProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/qorx");
}

TracedRun runTraced(const QString& program, const QStringList& args, bool withLibPath = true)
{
    qorx::test::TempDir trace;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), trace.file(QStringLiteral("ld")));
    if (!withLibPath)
        env.remove(QStringLiteral("QORX_LIB_PATH"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    TracedRun r;
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "qorx did not finish";
        return r;
    }
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    // The loader writes its trace to ld.PID: "file=/path/libX.so [0];  needed by ..." or
    // "...;  dynamically loaded by ...".
    static const QRegularExpression file(QStringLiteral("file=(\\S+) \\[\\d+\\];  (needed|dynamically loaded) by"));
    for (const QString& name : QDir(trace.path()).entryList({QStringLiteral("ld.*")}, QDir::Files)) {
        QFile f(trace.file(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLocal8Bit(f.readAll());
        for (auto it = file.globalMatch(text); it.hasNext();)
            r.loaded.insert(it.next().captured(1).section(QLatin1Char('/'), -1));
    }
    EXPECT_FALSE(r.loaded.isEmpty()) << "the loader left no trace";
    return r;
}

// The loaded libraries whose names start with any of `prefixes`.
QStringList loadedOf(const TracedRun& r, const QStringList& prefixes)
{
    QStringList found;
    for (const QString& name : r.loaded)
        for (const QString& prefix : prefixes)
            if (name.startsWith(prefix))
                found << name;
    found.sort();
    return found;
}

// The FTP client and Qt Gui, which only their own commands need.
const QStringList kHeavy = {QStringLiteral("libcurl"), QStringLiteral("libQt6Gui")};
// The PostgreSQL client and what it brings in, which only a PostgreSQL connection needs.
const QStringList kPostgresClient = {QStringLiteral("libpq"), QStringLiteral("libssl"), QStringLiteral("libgssapi"),
                                     QStringLiteral("libldap")};

TEST(CommandLibraries, HelpLoadsNoCommandComponentOrClientLibrary)
{
    const TracedRun r = runTraced(qorxProgram(), {QStringLiteral("--help")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Usage: qorx COMMAND [OPTIONS]\n"));
    EXPECT_EQ(loadedOf(r, kHeavy + kPostgresClient +
                              QStringList{QStringLiteral("libpugixml"), QStringLiteral("libQt6Sql"),
                                          QStringLiteral("libsqlite3"), QStringLiteral("libQorx"),
                                          QStringLiteral("libqorx-")}),
              QStringList());
}

// Which build runs: its version, the commit it was built from and the day it was built.
TEST(CommandLibraries, TheVersionNamesTheCommitAndTheBuildDate)
{
    const TracedRun r = runTraced(qorxProgram(), {QStringLiteral("--version")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                                       "^qorx \\d+\\.\\d+\\.\\d+ \\(commit [0-9a-f]{7,}( with changes)?, built "
                                       "\\d{4}-\\d{2}-\\d{2}\\)\n$"))
                    .match(QString::fromUtf8(r.out))
                    .hasMatch())
        << r.out.toStdString();
}

TEST(CommandLibraries, ACommandLoadsItsOwnLibraryAndNoOther)
{
    const TracedRun r = runTraced(qorxProgram(), {QStringLiteral("ftp"), QStringLiteral("--help")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Usage: qorx ftp")) << r.out.toStdString();
    EXPECT_EQ(loadedOf(r, {QStringLiteral("libqorx-")}), QStringList{QStringLiteral("libqorx-ftp.so")});
    EXPECT_EQ(loadedOf(r, {QStringLiteral("libcurl")}).size(), 1);
}

TEST(CommandLibraries, AMissingCommandLibraryIsNamedAndTheCommandFails)
{
    // The program alone, in a folder with no command libraries next to it.
    qorx::test::TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("bin")));
    const QString program = dir.file(QStringLiteral("bin/qorx"));
    ASSERT_TRUE(QFile::copy(qorxProgram(), program));
    const QString repo = dir.file(QStringLiteral("repo.db"));
    const TracedRun r = runTraced(program, {QStringLiteral("init"), QStringLiteral("--repo"), repo}, false);
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("qorx: the library of the command 'init' cannot be loaded: "
                                                "libqorx-init.so is in none of ")))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(repo));
}

// A class is asked for by its type library's name, which for several deliverables is another name
// than the file's; in any letter case. A fresh program has none of them loaded, so each row finds
// its file by the name alone.
struct TypeLibraryCase
{
    const char* name;
    const char* className;
    const char* file;
    bool widget; // created only under a QApplication, which the registry says after loading it
};

class TypeLibraryNames : public ::testing::TestWithParam<TypeLibraryCase>
{
};

TEST_P(TypeLibraryNames, LoadTheDeliverableThatHoldsTheClass)
{
    const TypeLibraryCase& c = GetParam();
    const QString className = QString::fromLatin1(c.className);
    const TracedRun r =
        runTraced(qorxProgram(), {QStringLiteral("invoke"), className, QStringLiteral("NoSuchOperation")});
    EXPECT_EQ(r.rc, 1);
    // Created, or found and refused for want of a QApplication: either way not "can't create object".
    const QString expected =
        c.widget ? QStringLiteral("qorx invoke: error 429: %1 needs a QApplication; use qorx-editor\n")
                       .arg(className)
                 : QStringLiteral("qorx invoke: error 438: Object doesn't support this property or method: "
                                  "NoSuchOperation\n");
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(loadedOf(r, {QString::fromLatin1(c.file)}), QStringList{QString::fromLatin1(c.file)});
}

INSTANTIATE_TEST_SUITE_P(
    Names, TypeLibraryNames,
    ::testing::Values(
        TypeLibraryCase{"MappingObjects", "ZelkMappingObjects.MappingObject", "libQorx20MappingObjects.so",
                        false},
        TypeLibraryCase{"LegacyMappingObjects", "zelklgymappingobjects.MappingObject",
                        "libQorx20LGYMappingObjects.so", false},
        TypeLibraryCase{"LegacyQueryParser", "QORX20LGYQUERYPARSER.clsLgyQueryParser",
                        "libQorx20LGYMappingObjects.so", false},
        TypeLibraryCase{"QueryParserUnderItsOwnName", "Qorx20QueryParser.clsQueryParser",
                        "libQorx20QueryParser.so", false},
        TypeLibraryCase{"UserManagement", "Qorx20UserMgt.QorxUserDetails", "libVek20UserMgt.so", false},
        TypeLibraryCase{"RuleEditor", "QorxMapRuleEditor.ctlMappingControl", "libMapRuleEditor.so", true},
        TypeLibraryCase{"ShowMapObject", "qorx20showmapobjectctl.ShowMapObjectCtl",
                        "libQorx20ShowMapObject.so", true},
        TypeLibraryCase{"FunctionControl", "Qorx21FunctionControl.FunctionControl",
                        "libQorx21Functioncontrol.so", true},
        TypeLibraryCase{"DictionaryComparison", "Qorx20DDC.CompareTables", "libQorx20DDCdll.so", false},
        TypeLibraryCase{"TargetClient", "TARVO.Configuration", "libQorxTarvoClient.so", false}),
    [](const ::testing::TestParamInfo<TypeLibraryCase>& info) { return std::string(info.param.name); });

class CommandLibrariesOnRepository : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fx::buildRepositoryFixture(connection());
    }
};

TEST_P(CommandLibrariesOnRepository, ReadingAMappingObjectLoadsTheReaderAndNothingHeavy)
{
    const TracedRun r = runTraced(qorxProgram(), {QStringLiteral("mo"), QStringLiteral("read"), QStringLiteral("--repo"),
                                            repoString(), QStringLiteral("--profile"), QStringLiteral("2"),
                                            QStringLiteral("--object"), QStringLiteral("tcibd001"),
                                            QStringLiteral("--user"), QStringLiteral("admin")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("<tcibd001>")) << r.out.left(80).toStdString();
    EXPECT_EQ(loadedOf(r, {QStringLiteral("libQorx20")}), QStringList{QStringLiteral("libQorx20MappingObjects.so")});
    EXPECT_EQ(loadedOf(r, {QStringLiteral("libqorx-")}), QStringList{QStringLiteral("libqorx-mo.so")});
    EXPECT_EQ(loadedOf(r, kHeavy), QStringList());
    // Only Qt's PostgreSQL driver brings the PostgreSQL client in.
    if (engine() == qorx::db::Engine::SQLite) {
        EXPECT_EQ(loadedOf(r, kPostgresClient), QStringList());
    }
}

TEST_P(CommandLibrariesOnRepository, PdfOutputGetsItsGuiApplicationFromTheCommandLibrary)
{
    qorx::test::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("rules.pdf"));
    const TracedRun r = runTraced(qorxProgram(), {QStringLiteral("print-rules"), QStringLiteral("--repo"), repoString(),
                                            QStringLiteral("--profile"), QStringLiteral("2"),
                                            QStringLiteral("--object"), QStringLiteral("tcibd001"),
                                            QStringLiteral("--format"), QStringLiteral("pdf"),
                                            QStringLiteral("--out"), pdf});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    EXPECT_EQ(loadedOf(r, {QStringLiteral("libqorx-")}), QStringList{QStringLiteral("libqorx-print-rules.so")});
    EXPECT_EQ(loadedOf(r, {QStringLiteral("libQt6Gui")}).size(), 1);
}

QORX_INSTANTIATE_REPOSITORY_TEST(CommandLibrariesOnRepository);

} // namespace
