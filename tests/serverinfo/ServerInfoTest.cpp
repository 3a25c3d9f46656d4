/*
 * Checks the serverinfo text helpers and TarvoServerFyloInfo against folders and files that are
 * built anew for each test, without a repository. The fixtures own both the folders and the object
 * under test, so a test starts with an empty error text. A test lays down registry sections,
 * configuration files or scripts, makes its calls, and then compares the returned text, the files
 * left on disk and info.error(). Failure shows as false or as an empty listing with the reason in
 * error(), and that text outlives a later success, so the return value has to be checked first.
 */
#include "ClientRun.h"
#include "PasswordSeal.h"
#include "QtPrinters.h"
#include "TargetEnvironment.h"
#include "TarvoServerFyloInfo.h"
#include "TextStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace qorx;
using serverinfo::TarvoServerFyloInfo;

namespace {

// Decodes as Latin-1, one character per byte, and keeps line ends as they are, so CRLF can be
// compared exactly. A file that cannot be opened reads as empty text, the same as an empty file;
// tests that care about existence ask QFile::exists.
QString readText(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll());
}

// Makes the parent folders first, because QFile creates the file but not the path to it. WriteOnly
// truncates, so a file that is already there ends up empty.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

// The profile number is appended unless the last path component already is that number. The
// component is compared as a whole and with blanks ignored: "/u/conv/ 7 " counts as profile 7 and
// stays as typed, while "D:\conv\17" ends in the digit 7 but is another folder and becomes
// "D:\conv\17\7". System 0 joins with a slash, system 1 with a backslash.
TEST(CompileCommand, TargetFolderGetsTheProfileOnce)
{
    EXPECT_EQ(serverinfo::compileTarget(0, QStringLiteral("/u/conv"), 7), QStringLiteral("/u/conv/7"));
    EXPECT_EQ(serverinfo::compileTarget(0, QStringLiteral("/u/conv/7"), 7), QStringLiteral("/u/conv/7"));
    EXPECT_EQ(serverinfo::compileTarget(0, QStringLiteral("/u/conv/ 7 "), 7), QStringLiteral("/u/conv/ 7 "));
    EXPECT_EQ(serverinfo::compileTarget(1, QStringLiteral("D:\\conv"), 7), QStringLiteral("D:\\conv\\7"));
    EXPECT_EQ(serverinfo::compileTarget(1, QStringLiteral("D:\\conv\\17"), 7), QStringLiteral("D:\\conv\\17\\7"));
}

// Pins the exact spacing of the texts. An empty last argument still leaves its separating blank,
// so a compile command without options ends in two blanks, and a run command has two blanks on
// both sides of the command. The flag is written as 0 or 1, and negative numbers pass through
// unchanged.
TEST(CompileCommand, CommandTexts)
{
    EXPECT_EQ(serverinfo::compileCommand(QStringLiteral("pc1"), 0, QStringLiteral("/s"), QStringLiteral("/t/7"), 2, false,
                                         QStringLiteral("N")),
              QStringLiteral("-- -set PACKAGE_COMB=pc1 ozqgctobjectgen 0 /s /t/7 2 0 N "));
    EXPECT_EQ(serverinfo::compileCommand(QStringLiteral("pc1"), -1, QStringLiteral("/s"), QStringLiteral("/t"), -3, true,
                                         QString()),
              QStringLiteral("-- -set PACKAGE_COMB=pc1 ozqgctobjectgen -1 /s /t -3 1  "));
    EXPECT_EQ(serverinfo::runCommand(QStringLiteral("ab"), QStringLiteral("cmd1"), QStringLiteral("x")),
              QStringLiteral("-- -set PACKAGE_COMB=ab  cmd1  x"));
    EXPECT_EQ(serverinfo::runCommand(QStringLiteral("ab"), QStringLiteral("cmd1"), QString()),
              QStringLiteral("-- -set PACKAGE_COMB=ab  cmd1  "));
}

// Blank lines are dropped and each remaining line is written with CRLF in front of it, so the
// result begins with a line end and has none after the last line. A line that contains password64
// in any case is replaced as a whole, even "xpassword64y". Where no such line exists none is
// added.
TEST(CompileCommand, PasswordLinesAreRewritten)
{
    EXPECT_EQ(serverinfo::rewritePasswordLines(QStringLiteral("hostname=h\r\n\r\n  \r\nPASSWORD64=whatever\r\n"),
                                               QStringLiteral("SEAL")),
              QStringLiteral("\r\nhostname=h\r\npassword64=SEAL"));
    EXPECT_EQ(serverinfo::rewritePasswordLines(QStringLiteral("a=1\r\npassword64=x\r\nxpassword64y\r\n"), QStringLiteral("S")),
              QStringLiteral("\r\na=1\r\npassword64=S\r\npassword64=S"));
    EXPECT_EQ(serverinfo::rewritePasswordLines(QStringLiteral("a=1\r\n"), QStringLiteral("S")), QStringLiteral("\r\na=1"));
}

// Lists environments from a registry file that belongs to the test, to which the tests append
// sections for further roots or default files.
class EnvironmentListing : public ::testing::Test
{
protected:
    test::TargetEnvironment env;
    TarvoServerFyloInfo info;
    void SetUp() override { info.setRegistryFile(env.registryFile()); }
    // Builds the fields that open each record of the prod environment. The fields read from the
    // configuration file follow directly, so the text ends with the field separator "~|~". The
    // version is the one reported for the client that TargetEnvironment sets up.
    QString head(const QString& file, const QString& bold = QStringLiteral("False"))
    {
        return QStringLiteral("BOLD:") + bold + QStringLiteral("~|~KQCFILENAME:") + file + QStringLiteral("~|~ENVIRONMENT:prod~|~KQCFILEPATH:") +
               env.root() + QStringLiteral("~|~RQVERSION:10.6.1.3~|~");
    }
};

// Two of the four files are listed: the extension matches in any case, but a.b.kqc with its second
// dot and x.KQC.bak give no record.
TEST_F(EnvironmentListing, RecordsOfTheConfigurationFiles)
{
    // Each line tries one reading rule: blanks around a value, quotes inside it, a password, a key
    // that merely begins with a known one, a line without a key, and a command that mentions a
    // password.
    env.writeKqc(QStringLiteral("a.kqc"), {QStringLiteral("hostname=srv1"), QStringLiteral("command=  run \"x\"  "),
                                           QStringLiteral("password64=abc"), QStringLiteral("servicehost=x"),
                                           QStringLiteral("nothing here"), QStringLiteral("command=go password now")});
    env.writeKqc(QStringLiteral("X.KQC"), {QStringLiteral("dxr=d1")});
    env.writeKqc(QStringLiteral("a.b.kqc"), {QStringLiteral("dxr=d2")});
    env.writeKqc(QStringLiteral("x.KQC.bak"), {QStringLiteral("dxr=d3")});
    // Appending keeps the prod section that TargetEnvironment wrote. The default file is given
    // with the folder in capitals and the name in small letters, so X.KQC is marked bold only if
    // the whole path is compared without regard to case.
    QFile ini(env.registryFile());
    ini.open(QIODevice::Append);
    ini.write(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Tarvo\\prod\\Configuration]\ndefault=%1/x.kqc\n")
                  .arg(env.userFolder().toUpper())
                  .toUtf8());
    // Closing writes out QFile's buffer; the listing opens the file by its path and could
    // otherwise miss the new section.
    ini.close();

    const QString listing = info.GetAllFYLOinfo();
    // Quotes come back as character 1 and the password field stays empty, so its value never
    // enters the listing. "servicehost=x" is taken as a service line: the seven letters of the key
    // and one more character are cut off, which leaves "ost=x". Records are joined by "~^~", with
    // none after the last.
    EXPECT_EQ(listing, head(QStringLiteral("X.KQC"), QStringLiteral("True")) + QStringLiteral("DXR:d1~|~~^~") +
                           head(QStringLiteral("a.kqc")) + QStringLiteral("HOSTNAME:srv1~|~COMMAND:run ") + QChar(1) +
                           QLatin1Char('x') + QChar(1) +
                           QStringLiteral("~|~PASSWORD:~|~SERVICE:ost=x~|~COMMAND:go password now~|~"))
        << listing.toStdString();
    EXPECT_EQ(info.error(), QString());
}

// The record shows the name as it is on disk, u.kqc, and not the spelling U.KQC of the default
// entry. A configuration file without lines gives a record that consists of the opening fields
// alone.
TEST_F(EnvironmentListing, DefaultFileIsBoldIgnoringCase)
{
    env.writeKqc(QStringLiteral("u.kqc"), {});
    QFile ini(env.registryFile());
    ini.open(QIODevice::Append);
    ini.write(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Tarvo\\prod\\Configuration]\ndefault=%1/U.KQC\n")
                  .arg(env.userFolder())
                  .toUtf8());
    ini.close();
    EXPECT_EQ(info.GetAllFYLOinfo(), head(QStringLiteral("u.kqc"), QStringLiteral("True")));
}

// A folder without configuration files still yields one record, named <empty>, with fixed values
// for process, protocol and port. The zero environment has an empty DXR and adds nothing, not even
// a separator.
TEST_F(EnvironmentListing, EmptyFolderGivesTheFixedRecordAndEmptyRootsAreSkipped)
{
    QFile ini(env.registryFile());
    ini.open(QIODevice::Append);
    ini.write("[HKEY_LOCAL_MACHINE\\Software\\Tarvo\\zero]\nDXR=\n");
    ini.close();
    EXPECT_EQ(info.GetAllFYLOinfo(),
              head(QStringLiteral("<empty>")) +
                  QStringLiteral("SERVICE:~|~HOSTNAME:~|~DXR:~|~DOMAIN:~|~USERNAME:~|~PASSWORD:~|~PROCVM:procvm~|~"
                                 "COMMAND:~|~PROTOCOL:EXEC~|~PORTNUMBER:512~|~"));
}

TEST_F(EnvironmentListing, TwoEnvironmentsAreJoinedWithoutATrailingSeparator)
{
    // The second environment brings its own folder tree but is entered in the first one's registry
    // file, since that is the file info reads. Neither has configuration files, so each
    // contributes one <empty> record and a single separator is expected.
    test::TargetEnvironment second(QStringLiteral("test"));
    QFile ini(env.registryFile());
    ini.open(QIODevice::Append);
    ini.write(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Tarvo\\test]\nDXR=%1\n").arg(second.root()).toUtf8());
    ini.close();
    const QString listing = info.GetAllFYLOinfo();
    EXPECT_EQ(listing.count(QStringLiteral("~^~")), 1);
    EXPECT_FALSE(listing.endsWith(QStringLiteral("~^~")));
    EXPECT_TRUE(listing.contains(QStringLiteral("ENVIRONMENT:test~|~KQCFILEPATH:") + second.root() + QStringLiteral("~|~")));
}

// The path holds "/library/", which begins like the Lib folder below the root. The root must come
// out complete, neither cut off at that point nor with the trailing slash of the registry entry.
TEST_F(EnvironmentListing, RootUnderAFolderNamedLibraryIsKeptWhole)
{
    test::TargetEnvironment other;
    const QString root = other.folder() + QStringLiteral("/library/env");
    QDir().mkpath(root + QStringLiteral("/Lib/User"));
    QFile ini(env.registryFile());
    // WriteOnly replaces the whole registry file this time, so that prod names the new root and no
    // longer the one TargetEnvironment prepared.
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Tarvo\\prod]\nDXR=%1/\n").arg(root).toUtf8());
    ini.close();
    const QString listing = info.GetAllFYLOinfo();
    // Only Lib/User was created under this root, so there is no client to ask for a version. The
    // listing is still returned with an empty version field, and the failure is found in error()
    // alone; a filled error text therefore does not imply an empty listing.
    EXPECT_TRUE(listing.contains(QStringLiteral("KQCFILEPATH:") + root + QStringLiteral("~|~RQVERSION:~|~"))) << listing.toStdString();
    EXPECT_TRUE(info.error().startsWith(QStringLiteral("53-"))) << "the missing client's version read is recorded";
}

// Covers a registry file that does not exist and then a root whose Lib folder is gone. Both give
// an empty listing, and the second failure replaces the text of the first.
TEST_F(EnvironmentListing, FailuresGiveAnEmptyListing)
{
    info.setRegistryFile(env.folder() + QStringLiteral("/none.ini"));
    EXPECT_EQ(info.GetAllFYLOinfo(), QString());
    EXPECT_EQ(info.error(), QStringLiteral("119- Unable to Access the Server Registry. IIS Process doesn't have Permission."));

    info.setRegistryFile(env.registryFile());
    QDir(env.root() + QStringLiteral("/Lib")).removeRecursively();
    EXPECT_EQ(info.GetAllFYLOinfo(), QString());
    EXPECT_TRUE(info.error().startsWith(QStringLiteral("76-Path not found"))) << info.error().toStdString();
}

// Settings strings of create and modify: name, environment, root, version, service, host, DXR,
// domain, user, password, process, command, protocol, port.
class ConfigurationFiles : public ::testing::Test
{
protected:
    test::TargetEnvironment env;
    TarvoServerFyloInfo info;
    // Supplies the eleven fields from version to port; env.settings puts name, environment and
    // root in front, which makes the fourteen that create and modify need. The port is a parameter
    // because it is the one value the tests vary.
    QString full(const QString& file, const QString& port = QStringLiteral("2048"))
    {
        return env.settings(file, {QStringLiteral("v"), QStringLiteral("svc"), QStringLiteral("erp1"), QStringLiteral("d1"),
                                   QStringLiteral("dom"), QStringLiteral("jane"), env.password(), QStringLiteral("pvm"),
                                   QStringLiteral("cmd"), QStringLiteral("EXEC"), port});
    }
};

// Creation starts from empty.txt in the user folder. Keys the template already has keep their
// place, so portnumber changes from 512 to 2048 on its own line, and missing keys are added below.
// The service stays "base" although the settings say "svc".
TEST_F(ConfigurationFiles, CreateFromTheTemplateModifyAndDelete)
{
    env.writeKqc(QStringLiteral("empty.txt"), {QStringLiteral("service=base"), QStringLiteral("portnumber=512")});
    ASSERT_TRUE(info.CreateNewKQC(full(QStringLiteral("new.kqc")))) << info.error().toStdString();
    QString text = readText(env.userFolder() + QStringLiteral("/new.kqc"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("service=base\r\nportnumber=2048\r\nhostname=erp1\r\ndxr=d1\r\nusername=jane\r\n"
                                               "procvm=pvm\r\ncommand=cmd\r\nprotocol=EXEC\r\npassword64=")))
        << text.toStdString();

    // A port of zero, an empty one or one that is not a number leaves the stored 2048 alone, while
    // the modification itself still succeeds.
    for (const QString& port : {QStringLiteral("0"), QString(), QStringLiteral("abc")}) {
        ASSERT_TRUE(info.ModifyExisitingKQC(full(QStringLiteral("new.kqc"), port)));
        EXPECT_TRUE(readText(env.userFolder() + QStringLiteral("/new.kqc")).contains(QStringLiteral("portnumber=2048\r\n")));
    }
    // The password was passed in plain text to create and to each modify, so this shows that only
    // its sealed form was written.
    EXPECT_TRUE(env.filesContaining(env.password()).isEmpty());
    ASSERT_TRUE(info.DeleteKQC(env.settings(QStringLiteral("new.kqc"))));
    EXPECT_FALSE(QFile::exists(env.userFolder() + QStringLiteral("/new.kqc")));
}

TEST_F(ConfigurationFiles, FailuresAndTheirTexts)
{
    // Pairs a call with the exact error text it must leave. The calls are stored as functions so
    // that they run in the loop below, one after the other on the same info object.
    struct Case
    {
        const char* name;
        std::function<bool()> call;
        QString error;
    };
    // The message for a failed modify quotes the full path, so the expected text has to be put
    // together from this test's own folder.
    const QString missing = env.userFolder() + QStringLiteral("/gone.kqc");
    const std::vector<Case> cases = {
        {"create without a template", [&] { return info.CreateNewKQC(full(QStringLiteral("n.kqc"))); },
         QStringLiteral("120- KQC Configuration Object - No KQC Configuration File Exist.")},
        {"modify a missing file", [&] { return info.ModifyExisitingKQC(full(QStringLiteral("gone.kqc"))); },
         QStringLiteral("121- Tarvo Configuration Object - Cannot Modify the ") + missing + QStringLiteral(" KQC File.")},
        {"delete a missing file", [&] { return info.DeleteKQC(env.settings(QStringLiteral("gone.kqc"))); },
         QStringLiteral("123- Tarvo Configuration Object - Unable to Delete the KQC Configuration")},
        {"empty settings", [&] { return info.DeleteKQC(QString()); }, QStringLiteral("111-Select a valid configuration.")},
        {"two fields", [&] { return info.DeleteKQC(QStringLiteral("a.kqc~|~prod")); }, QStringLiteral("9-Subscript out of range")},
        {"create needs fourteen", [&] { return info.CreateNewKQC(env.settings(QStringLiteral("a.kqc"))); },
         QStringLiteral("9-Subscript out of range")},
        {"name with a folder", [&] { return info.DeleteKQC(env.settings(QStringLiteral("../registry.ini"))); },
         QStringLiteral("5-Invalid procedure call or argument: the configuration file name must be a plain file name: "
                        "../registry.ini")},
    };
    // The text is compared straight after each call, because the next failure overwrites it. A
    // call that failed without setting a text would show the previous case's message; the two
    // neighbouring "Subscript" cases share one text and cannot be told apart this way.
    for (const Case& c : cases) {
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(info.error(), c.error) << c.name;
    }
    // The name "../registry.ini" was refused before any delete, so the registry file must still
    // exist.
    EXPECT_TRUE(QFile::exists(env.registryFile()));
}

// The successful delete at the end leaves the message of the earlier failed one in place. Callers
// therefore cannot use an empty error() as the sign of success.
TEST_F(ConfigurationFiles, ErrorIsNeverCleared)
{
    EXPECT_EQ(info.error(), QString());
    EXPECT_FALSE(info.considerSplitInfo());
    EXPECT_FALSE(info.DeleteKQC(QString()));
    env.writeKqc(QStringLiteral("a.kqc"), {});
    EXPECT_TRUE(info.DeleteKQC(env.settings(QStringLiteral("a.kqc"))));
    EXPECT_EQ(info.error(), QStringLiteral("111-Select a valid configuration."));
}

// The script list: files of the script folder, by code list or by scanning a range.
class ScriptList : public ::testing::Test
{
protected:
    test::TempDir dir;
    TarvoServerFyloInfo info;
    // Gives the path without creating the folder. Tests make it through touch or mkpath, and the
    // test for a missing folder depends on it not being there.
    QString scripts() const { return dir.file(QStringLiteral("scripts")); }
    // Writes the list to memory and returns its lines. Each line ends with CRLF, so splitting
    // leaves one empty piece at the end, which is removed; an empty list thus gives zero lines. It
    // also checks that listedScripts() agrees with the number of lines. ASSERT macros cannot be
    // used here because the function returns a value.
    QStringList write(qint16 os, const QString& from, const QString& to, const QString& codes)
    {
        auto stream = TextStream::memory();
        EXPECT_TRUE(info.WriteListOfScripts(os, scripts(), QStringLiteral("/srv/t"), from, to, codes, *stream))
            << info.error().toStdString();
        QStringList lines = stream->text().split(QStringLiteral("\r\n"));
        lines.removeLast();
        EXPECT_EQ(info.listedScripts(), lines.size());
        return lines;
    }
    QString local(const QString& relative) const { return scripts() + QLatin1Char('/') + relative; }
};

// Letters and number of a script code are bounded separately. abord600 lies between abaaa000 and
// acord500 as plain text, yet 600 is above 500, so it is left out. Names with a digit too many, a
// missing letter or the psml prefix are left out as well. A code list of blanks counts as none,
// and capitals sort before small letters in the result.
TEST_F(ScriptList, ScanListsTheRangeAsABox)
{
    for (const char* f : {"acord/pdllfacord4000", "abord/pdllfabord6000", "acaaa/pdllfacaaa1000", "acord/pdllfacord40100",
                          "acord/pdllacord4010", "acord/PDLLFACORD4010", "acord/psmlfacord4020", "zzzzz/pdllfzzzzz0000"})
        touch(local(QLatin1String(f)));
    EXPECT_EQ(write(0, QStringLiteral("abaaa000"), QStringLiteral("ACORD500"), QStringLiteral("  ")),
              (QStringList{local(QStringLiteral("acaaa/pdllfacaaa1000")) + QStringLiteral("|/srv/t/acaaa/pdllfacaaa1000"),
                           local(QStringLiteral("acord/PDLLFACORD4010")) + QStringLiteral("|/srv/t/acord/PDLLFACORD4010"),
                           local(QStringLiteral("acord/pdllfacord4000")) + QStringLiteral("|/srv/t/acord/pdllfacord4000")}));
}

// With counting switched on the choice is reversed: the psml script is listed, whatever its case,
// and the pdllf one is not. System 1 gives backslashes below the target folder, while the local
// half of the line keeps its slashes.
TEST_F(ScriptList, CountingScansTakeOnlyCountingScripts)
{
    touch(local(QStringLiteral("acord/pdllfacord4000")));
    touch(local(QStringLiteral("acord/PsMlfacord4000")));
    info.setRecCounting(true);
    EXPECT_EQ(write(1, QStringLiteral("aaaaa000"), QStringLiteral("zzzzz999"), {}),
              QStringList{local(QStringLiteral("acord/PsMlfacord4000")) + QStringLiteral("|/srv/t\\acord\\PsMlfacord4000")});
}

TEST_F(ScriptList, SymbolicLinksToFoldersAreNotFollowed)
{
    touch(dir.file(QStringLiteral("outside/pdllfacord4000")));
    // The script folder has to exist before the link can be placed in it. The script behind the
    // link sits in a folder outside, and the scan must succeed with an empty list instead of
    // reaching it.
    QDir().mkpath(scripts());
    QFile::link(dir.file(QStringLiteral("outside")), local(QStringLiteral("acord")));
    EXPECT_EQ(write(0, QStringLiteral("a"), QStringLiteral("z"), {}), QStringList());
}

// A code list takes the place of the range, so the bounds "zz" have no effect on it. TDSLS400
// becomes the file pdllftdsls4000 in folder tdsls; tdsls401 exists only with the pdllm prefix and
// is found too. The code without a file, "../x" and the empty entry give no line and no failure.
// The lines follow the order of the codes.
TEST_F(ScriptList, CodeListFindsOrdinaryThenMScriptsIgnoringCase)
{
    touch(local(QStringLiteral("tdsls/pdllftdsls4000")));
    touch(local(QStringLiteral("tdsls/pdllmtdsls4010")));
    touch(local(QStringLiteral("zzzzz/pdllfzzzzz0000")));
    EXPECT_EQ(write(0, QStringLiteral("zz"), QStringLiteral("zz"), QStringLiteral("TDSLS400,tdsls401,tdsls402,../x,,zzzzz000")),
              (QStringList{local(QStringLiteral("tdsls/pdllftdsls4000")) + QStringLiteral("|/srv/t/tdsls/pdllftdsls4000"),
                           local(QStringLiteral("tdsls/pdllmtdsls4010")) + QStringLiteral("|/srv/t/tdsls/pdllmtdsls4010"),
                           local(QStringLiteral("zzzzz/pdllfzzzzz0000")) + QStringLiteral("|/srv/t/zzzzz/pdllfzzzzz0000")}));
}

// Nothing was touched, so the folder is missing. That is a failure, unlike a folder that exists
// but holds no fitting script.
TEST_F(ScriptList, MissingScriptFolderFails)
{
    auto stream = TextStream::memory();
    EXPECT_FALSE(info.WriteListOfScripts(0, scripts(), QStringLiteral("/t"), QStringLiteral("a"), QStringLiteral("z"), {}, *stream));
    EXPECT_TRUE(info.error().startsWith(QStringLiteral("76-"))) << info.error().toStdString();
}

// Running one command under the user's configuration file.
class RunCommand : public ::testing::Test
{
protected:
    test::TargetEnvironment env;
    TarvoServerFyloInfo info;
    QString path;
    // The file's bytes before any run, undecoded, so that the failure tests can demand an exact
    // restoration.
    QByteArray original;
    void SetUp() override
    {
        path = env.writeKqc(QStringLiteral("u.kqc"), {QStringLiteral("hostname=erp1"), QStringLiteral("username=jane"),
                                                      QStringLiteral("command=stored one"), QStringLiteral("password64=old")});
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        original = f.readAll();
    }
    // Passes host "h" and user "u", which differ from the erp1 and jane stored in the file; the
    // tests show that the stored ones reach the client. The cast lets a const method call
    // ExecuteCommand and is valid because info itself is not a const object.
    bool run() const
    {
        return const_cast<TarvoServerFyloInfo&>(info).ExecuteCommand(
            QStringLiteral("h"), QStringLiteral("u"), env.password(), env.settings(QStringLiteral("u.kqc")), QString(),
            QStringLiteral("ab"), QStringLiteral("cmd1"), QStringLiteral("x"));
    }
};

// The recording client notes its arguments in one file and the configuration it was given in
// another, then ends with code 0. That makes visible what the file held during the run, which is
// over by the time run() returns.
TEST_F(RunCommand, ClientSeesTheTemporaryCommandAndTheStoredOneComesBack)
{
    const QString argv = env.folder() + QStringLiteral("/argv"), seen = env.folder() + QStringLiteral("/seen");
    env.useRecordingClient(argv, seen, 0);
    ASSERT_TRUE(run()) << info.error().toStdString();
    EXPECT_EQ(readText(argv), path + QLatin1Char('\n'));
    const QString during = readText(seen);
    // The leading line end and the missing final one are the form rewritePasswordLines produces.
    EXPECT_TRUE(during.startsWith(QStringLiteral("\r\nhostname=erp1\r\n")));
    EXPECT_TRUE(during.contains(QStringLiteral("\r\ncommand=-- -set PACKAGE_COMB=ab  cmd1  x\r\n")));
    EXPECT_FALSE(during.endsWith(QStringLiteral("\r\n")));
    const qsizetype at = during.indexOf(QStringLiteral("password64="));
    ASSERT_GE(at, 0);
    // Skips the 11 characters of "password64=" and takes the rest of that line. Unsealing it must
    // give back the password, since the sealed text itself is not compared.
    EXPECT_EQ(tarvo::unsealPassword(during.mid(at + 11).section(QStringLiteral("\r\n"), 0, 0)), env.password());
    EXPECT_TRUE(readText(path).contains(QStringLiteral("command=stored one\r\n")));
    EXPECT_TRUE(env.filesContaining(env.password()).isEmpty());
    // The quotes and blanks belong to the recorded text only. The argument file above shows that
    // the client received the path as its single argument.
    EXPECT_EQ(info.lastClientRun().commandLine,
              QStringLiteral("\"") + env.root() + QStringLiteral("/bin/rq  \"  \"") + path + QLatin1Char('"'));
}

// The exit code and what the client printed both go into the message. The file must match byte for
// byte, so the old password line has to return along with the stored command.
TEST_F(RunCommand, FailedClientLeavesTheFileAsItWas)
{
    env.useRecordingClient(env.folder() + QStringLiteral("/argv"), env.folder() + QStringLiteral("/seen"), 5,
                           QStringLiteral("boom"));
    EXPECT_FALSE(run());
    EXPECT_EQ(info.error(), QStringLiteral("114- Target ERP client ended with exit code 5: boom"));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), original);
}

// The configuration file is moved away and a link is put under its old name. Restoring must reach
// the file behind the link: replacing the link by a regular file, or leaving a ".kept" copy beside
// the real one, would fail here.
TEST_F(RunCommand, FailedClientLeavesTheFileALinkNamesAsItWasAndTheLinkInPlace)
{
    const QString real = env.folder() + QStringLiteral("/kept-elsewhere.kqc");
    ASSERT_TRUE(QFile::rename(path, real));
    ASSERT_TRUE(QFile::link(real, path));
    env.useRecordingClient(env.folder() + QStringLiteral("/argv"), env.folder() + QStringLiteral("/seen"), 5);
    EXPECT_FALSE(run());
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    QFile f(real);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), original);
    EXPECT_FALSE(QFile::exists(real + QStringLiteral(".kept")));
}

// Without a recording client the environment's own client runs and compares the password with the
// account. Its refusal arrives as exit code 3, and neither the message nor a file may show the
// password in plain text.
TEST_F(RunCommand, WrongPasswordOfTheRealClientIsAFailure)
{
    env.addAccount(QStringLiteral("jane"), QStringLiteral("another"));
    EXPECT_FALSE(run());
    EXPECT_EQ(info.error(), QStringLiteral("114- Target ERP client ended with exit code 3: rq: logon refused for user jane"));
    EXPECT_TRUE(env.filesContaining(env.password()).isEmpty());
    EXPECT_FALSE(info.error().contains(env.password()));
}

// Another run holds the file's lock (here one of an earlier version, which locked it with Qt's
// QLockFile): the wait ends as every wait for a lock does, naming the holder.
TEST_F(RunCommand, RunsOnOneFileWaitForEachOther)
{
    // The lock is taken by this same process, which is why the expected message names its own
    // process number and application. tryLock(0) does not wait, so a lock that cannot be had stops
    // the test at once.
    QLockFile other(path + QStringLiteral(".lock"));
    ASSERT_TRUE(other.tryLock(0));
    // Shortens the wait to one second. The variable applies to the whole process, so it is removed
    // right after the run to keep later tests on the normal wait.
    qputenv("QORX_LOCK_TIMEOUT", "1");
    EXPECT_FALSE(run());
    qunsetenv("QORX_LOCK_TIMEOUT");
    EXPECT_EQ(info.error(),
              QStringLiteral(
                  "75-Path/File access error: %1 is busy: process %2 (application \"%3\", host %4) holds "
                  "its lock, and the wait for it ran out after 1 second. Try again once that program has "
                  "finished, or let commands wait longer with QORX_LOCK_TIMEOUT=SECONDS")
                  .arg(path)
                  .arg(QCoreApplication::applicationPid())
                  .arg(QCoreApplication::applicationName(), QSysInfo::machineHostName()));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), original);
}

// Three kinds of bad settings are refused, each with its own text: none at all, too few fields,
// and a file that does not exist. The existing u.kqc must keep its bytes throughout.
TEST_F(RunCommand, BadSettingsTouchNothing)
{
    EXPECT_FALSE(info.ExecuteCommand({}, {}, env.password(), QString(), {}, {}, QStringLiteral("c"), {}));
    EXPECT_EQ(info.error(), QStringLiteral("111-Select a valid configuration."));
    EXPECT_FALSE(info.ExecuteCommand({}, {}, env.password(), QStringLiteral("u.kqc~|~prod"), {}, {}, QStringLiteral("c"), {}));
    EXPECT_EQ(info.error(), QStringLiteral("9-Subscript out of range"));
    EXPECT_FALSE(info.ExecuteCommand({}, {}, env.password(), env.settings(QStringLiteral("none.kqc")), {}, {},
                                     QStringLiteral("c"), {}));
    EXPECT_EQ(info.error(), QStringLiteral("112- Tarvo Configuration Object- Unable to Load the KQC Configuration"));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), original);
}

} // namespace
