/*
 * Tests the generate-scripts command from its options to its exit code, output and files. Most
 * tests call the host inside the test process through host() and work in a temporary folder with
 * documents under xml and scripts under out. The last suite starts the real program instead,
 * because a file size limit and a deadly signal must hit a separate process. The exit codes
 * expected are 0 for a full run, 1 when a document or a write fails, and 2 for wrong options.
 */
#include "Commands.h"
#include "QtPrinters.h"
#include "ScriptGenTestSupport.h"
#include "TestDocuments.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace qorx::scriptgen::test;

namespace {

struct HostRun
{
    QString out;
    QString err;
    int code = 0;
};

// Runs the command in this process with both streams writing into the strings of the result. They
// are flushed before the return so that the strings hold the complete output.
HostRun host(const QStringList& args)
{
    HostRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    qorx::host::Io io{out, err};
    run.code = qorx::host::runHost(args, io);
    out.flush();
    err.flush();
    return run;
}

} // namespace

TEST(GenerateScriptsCommand, GeneratesEveryDocumentUnderTheFolder)
{
    qorx::test::TempDir dir;
    // The two spellings of the extension are deliberate: .XML and .xml must both be found when the
    // folder is searched.
    writeXml(dir.file(QStringLiteral("xml/acord/xacord4000.XML")), OrdinaryXml);
    writeXml(dir.file(QStringLiteral("xml/acord/xacord5000.xml")), MScriptXml);
    const HostRun run =
        host({QStringLiteral("generate-scripts"), QStringLiteral("--xml"), dir.file(QStringLiteral("xml")),
              QStringLiteral("--out"), dir.file(QStringLiteral("out")), QStringLiteral("--driver"),
              QStringLiteral("sql_l1"), QStringLiteral("--simulate")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // The object name is the file name without its leading x and its last digit, so xacord4000.XML
    // is reported as acord400. The script names keep that digit, as in pdllfacord4000.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Scripts generated: 2 (acord400, acord500)")))
        << run.out.toStdString();
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("out/acord/pdllfacord4000"))));
    EXPECT_FALSE(readLatin1(dir.file(QStringLiteral("out/acord/pdllmacord5000")))
                     .contains(QStringLiteral("tzqgct985")));
}

TEST(GenerateScriptsCommand, ListOfObjectsOfAProfileFailsWhenOneIsMissing)
{
    qorx::test::TempDir dir;
    // With a profile, its name is a folder level on both sides: xml/3/acord is read and
    // out/3/acord is written.
    writeXml(dir.file(QStringLiteral("xml/3/acord/xacord4000.xml")), OrdinaryXml);
    const QString log = dir.file(QStringLiteral("gen.log"));
    const HostRun run =
        host({QStringLiteral("generate-scripts"), QStringLiteral("--xml"), dir.file(QStringLiteral("xml")),
              QStringLiteral("--out"), dir.file(QStringLiteral("out")), QStringLiteral("--objects"),
              QStringLiteral("acord400,acord401"), QStringLiteral("--profile"), QStringLiteral("3"),
              QStringLiteral("--count"), QStringLiteral("--log"), log});
    // One missing object fails the run but does not stop it: acord400 is still written, with the
    // psml prefix that goes with --count. The document looked for is acord401 with x in front and
    // 0 behind, and the message goes to the log and to the error output.
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("out/3/acord/psmlfacord4000"))));
    EXPECT_TRUE(readLatin1(log).contains(
        QStringLiteral("xacord4010.xml The XML File: xacord4010.xml is not present.")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("is not present."))) << run.err.toStdString();
}

// A document whose generation logs an error is never counted as generated: the run names it and
// fails, whatever the other documents gave.
TEST(GenerateScriptsCommand, ADocumentThatLogsAnErrorIsNotCountedAndFailsTheRun)
{
    const struct
    {
        const char* name;
        // A QString and not a literal, since the first case is cut out of OrdinaryXml at run time.
        // Its 40 characters end before the document is closed, while the second case is
        // well-formed but lacks the nodes the generator needs.
        QString document;
        const char* logged;
    } cases[] = {
        {"cut document", QString(OrdinaryXml).left(40),
         "xacord5000.XML The XML File: xacord5000.XML is corrupted."},
        {"no info or pre-condition", QStringLiteral("<acord500 TYPE=\"F\"></acord500>"),
         "NO INFO/ PRE-CONDITIONS Node in the XML File"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qorx::test::TempDir dir;
        // A good document beside the bad one shows that the failure of one neither stops the other
        // nor is hidden by its success.
        writeXml(dir.file(QStringLiteral("xml/acord/xacord4000.XML")), OrdinaryXml);
        writeXml(dir.file(QStringLiteral("xml/acord/xacord5000.XML")), c.document);
        const QString log = dir.file(QStringLiteral("gen.log"));
        const HostRun run = host({QStringLiteral("generate-scripts"), QStringLiteral("--xml"),
                                  dir.file(QStringLiteral("xml")), QStringLiteral("--out"),
                                  dir.file(QStringLiteral("out")), QStringLiteral("--log"), log});
        EXPECT_EQ(run.code, 1) << run.out.toStdString();
        // The line end is part of the text looked for, so the list must stop after acord400.
        // Without it, a longer list could not be told apart as clearly.
        EXPECT_TRUE(run.out.contains(QStringLiteral("Scripts generated: 1 (acord400)\n")))
            << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("xacord5000.XML"))) << run.err.toStdString();
        EXPECT_TRUE(readLatin1(log).contains(QLatin1String(c.logged))) << readLatin1(log).toStdString();
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("out/acord/pdllfacord5000"))));
    }
}

TEST(GenerateScriptsCommand, WrongOptionsAreRefused)
{
    // In order: no options at all, a driver name that is not known, a list of objects without a
    // profile, a folder that does not exist, and an option without its value.
    const QStringList cases[] = {
        {QStringLiteral("generate-scripts")},
        {QStringLiteral("generate-scripts"), QStringLiteral("--xml"), QStringLiteral("a"),
         QStringLiteral("--out"), QStringLiteral("b"), QStringLiteral("--driver"), QStringLiteral("DB3")},
        {QStringLiteral("generate-scripts"), QStringLiteral("--xml"), QStringLiteral("a"),
         QStringLiteral("--out"), QStringLiteral("b"), QStringLiteral("--objects"),
         QStringLiteral("acord400")},
        {QStringLiteral("generate-scripts"), QStringLiteral("--xml"), QStringLiteral("/no/such/folder"),
         QStringLiteral("--out"), QStringLiteral("b")},
        {QStringLiteral("generate-scripts"), QStringLiteral("--xml")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const HostRun run = host(args);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("qorx generate-scripts: "))) << run.err.toStdString();
    }
    // Help ends with 0 although --xml and --out are absent, so it must be handled before the
    // required options are checked.
    EXPECT_EQ(host({QStringLiteral("generate-scripts"), QStringLiteral("--help")}).code, 0);
}

// A document named itself is generated alone; a log that would land on a database is refused.
TEST(GenerateScriptsCommand, OneDocumentGivenAsAFile)
{
    qorx::test::TempDir dir;
    writeXml(dir.file(QStringLiteral("xml/acord/xacord4000.XML")), OrdinaryXml);
    writeXml(dir.file(QStringLiteral("xml/acord/xacord5000.xml")), MScriptXml);
    // The second document lies in the same folder and must not be picked up. The script still
    // lands in out/acord, so the document's folder name is kept even when a single file is given.
    const HostRun one =
        host({QStringLiteral("generate-scripts"), QStringLiteral("--xml"), dir.file(QStringLiteral("xml/acord/xacord4000.XML")),
              QStringLiteral("--out"), dir.file(QStringLiteral("out"))});
    EXPECT_EQ(one.code, 0) << one.err.toStdString();
    EXPECT_TRUE(one.out.contains(QStringLiteral("Scripts generated: 1 (acord400)"))) << one.out.toStdString();
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("out/acord/pdllfacord4000"))));

    // The content is that of a good document, so only the file name can be the reason for the
    // refusal.
    writeXml(dir.file(QStringLiteral("xml/notes.xml")), OrdinaryXml);
    const HostRun misnamed = host({QStringLiteral("generate-scripts"), QStringLiteral("--xml"),
                                   dir.file(QStringLiteral("xml/notes.xml")), QStringLiteral("--out"),
                                   dir.file(QStringLiteral("out"))});
    EXPECT_EQ(misnamed.code, 2);
    EXPECT_TRUE(misnamed.err.contains(QStringLiteral("is not named as a conversion-object document")))
        << misnamed.err.toStdString();

    QFile database(dir.file(QStringLiteral("repo.db")));
    ASSERT_TRUE(database.open(QIODevice::WriteOnly));
    // The length is passed because the text contains a zero byte, at which a plain string would
    // end. The 16 bytes of the SQLite header and 13 more make 29, the size checked at the end to
    // show that nothing was cut or appended.
    database.write(QByteArray("SQLite format 3\0 and the rest", 29));
    database.close();
    const HostRun overDatabase =
        host({QStringLiteral("generate-scripts"), QStringLiteral("--xml"), dir.file(QStringLiteral("xml/acord")),
              QStringLiteral("--out"), dir.file(QStringLiteral("out")), QStringLiteral("--log"),
              dir.file(QStringLiteral("repo.db"))});
    EXPECT_NE(overDatabase.code, 0);
    EXPECT_TRUE(overDatabase.err.contains(QStringLiteral("Refusing to write"))) << overDatabase.err.toStdString();
    EXPECT_EQ(QFileInfo(dir.file(QStringLiteral("repo.db"))).size(), 29);
}

namespace {

// A run of the real program stopped at the moment it writes a script: its files may not grow past
// 512 bytes, well inside the script, so the write that passes the limit either kills it (SIGXFSZ,
// as a kill would at that moment) or fails (the signal ignored: EFBIG).
struct StoppedWrite
{
    const char* name;
    // True leaves SIGXFSZ at its default action, which ends the process; false ignores it, so that
    // the write itself returns an error.
    bool killed;
    bool earlierScript;
};

// GoogleTest finds this function by the type of its argument and prints the case name instead of
// the bytes of the struct.
void PrintTo(const StoppedWrite& c, std::ostream* os)
{
    *os << c.name;
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
const StoppedWrite kStoppedWrites[] = {
    {"KilledOverAnEarlierScript", true, true},
    {"KilledWithoutAnEarlierScript", true, false},
    {"FailingOverAnEarlierScript", false, true},
    {"FailingWithoutAnEarlierScript", false, false},
};

class GenerateScriptsStopped : public ::testing::TestWithParam<StoppedWrite>
{
};

// A file that cannot be opened gives a marker text, so a failed comparison tells a missing script
// from an empty one.
QString textOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<missing>");
}

} // namespace

// The script in place is the earlier run's, whole, or none when there was none: never a cut one
// that the target server would compile. A write that fails fails the run and leaves nothing beside
// the script.
TEST_P(GenerateScriptsStopped, LeavesTheEarlierScriptWhole)
{
    const StoppedWrite& c = GetParam();
    qorx::test::TempDir dir;
    writeXml(dir.file(QStringLiteral("xml/acord/xacord4000.XML")), OrdinaryXml);
    const QString folder = dir.file(QStringLiteral("out/acord"));
    const QString script = folder + QStringLiteral("/pdllfacord4000");
    const QString earlier = QStringLiteral("|*** the script of an earlier run\r\n");
    // The folder is made even when no earlier script goes into it, so the listing at the end reads
    // a folder that exists.
    QDir().mkpath(folder);
    if (c.earlierScript) {
        // The file object lives only in this block. Its destructor flushes and closes the file
        // before the program starts.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier.toLatin1());
    }

    QProcess p;
    // This runs in the child between fork and exec, so the test process keeps its own limits.
    // Resource limits and an ignored signal survive exec and thus apply to the program. The code
    // should stay this small, as few calls are allowed at that point.
    p.setChildProcessModifier([killed = c.killed] {
        const rlimit size{512, 512};
        // The default action of SIGXFSZ dumps core, and a limit of zero keeps such a file from
        // being written.
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::setrlimit(RLIMIT_CORE, &core);
        std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
    });
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"),
            {QStringLiteral("generate-scripts"), QStringLiteral("--xml"), dir.file(QStringLiteral("xml")),
             QStringLiteral("--out"), dir.file(QStringLiteral("out"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (c.killed) {
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << err.toStdString();
    } else {
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Could not create the file to write the generated script.")))
            << err.toStdString();
        // Hidden files are listed too, so a leftover temporary file is noticed. A killed process
        // has no chance to clean up, which is why only the failing case is checked for this.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  c.earlierScript ? QStringList{QStringLiteral("pdllfacord4000")} : QStringList());
    }
    if (c.earlierScript)
        EXPECT_EQ(textOf(script), earlier);
    else
        EXPECT_FALSE(QFile::exists(script)) << textOf(script).size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Writes, GenerateScriptsStopped, ::testing::ValuesIn(kStoppedWrites),
                         [](const auto& info) { return std::string(info.param.name); });
