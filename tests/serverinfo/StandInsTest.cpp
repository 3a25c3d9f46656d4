/*
 * Checks the parts behind the target commands: password seals, the late-bound configuration
 * object, the rq client, and the compile checks on scripts and their list files. The configuration
 * test loads, changes and saves through property names, then reads what landed on disk. The client
 * cases start the rq program against a server folder made for the test and compare its exit code,
 * its standard error and what the started program wrote. The script cases build a text with
 * script() and compare the reported problem, line number included.
 */
#include "CompileCheck.h"
#include "ComponentRegistry.h"
#include "Configuration.h"
#include "PasswordSeal.h"
#include "QorxError.h"
#include "TargetEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace qorx;

namespace {

// Opened without text translation and read as Latin-1, so each byte becomes one character and the
// \r\n line ends survive for the tests that split on them.
QString readText(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll());
}

TEST(PasswordSeal, UnsealsWhatItSealedAndNeverShowsThePlainText)
{
    const QString sealed = tarvo::sealPassword(QStringLiteral("s3cret'pw"));
    EXPECT_FALSE(sealed.contains(QStringLiteral("s3cret")));
    EXPECT_EQ(tarvo::unsealPassword(sealed), QStringLiteral("s3cret'pw"));
    EXPECT_NE(tarvo::sealPassword(QStringLiteral("s3cret'pw")), sealed) << "a seal is salted";
    // Starts non-empty, so the isEmpty check below proves that a failed call clears the result
    // instead of leaving it as it was.
    QString out = QStringLiteral("x");
    EXPECT_NE(tarvo::tarvo_encrypt_redirect({}, QString(200, QLatin1Char('a')), out), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_THROW(tarvo::unsealPassword(QStringLiteral("not a seal!")), QorxError);
}

TEST(TarvoConfiguration, SaveKeepsUnknownLinesAndWritesThePasswordOnlySealed)
{
    test::TargetEnvironment env;
    // The tests below compare by line index, so the order matters here: known keys, one key the
    // object does not know, and a password in plain text.
    const QString path = env.writeKqc(QStringLiteral("a.kqc"), {QStringLiteral("service=svc"), QStringLiteral("hostname=old"),
                                                                QStringLiteral("custom=keep me"), QStringLiteral("password=plainpw"),
                                                                QStringLiteral("command=old command")});
    auto object = ComponentRegistry::instance().create(QStringLiteral("Tarvo.Configuration"));
    ASSERT_TRUE(late::call(object.get(), QStringLiteral("Load"), {path}).toBool());
    EXPECT_EQ(late::property(object.get(), QStringLiteral("Command")).toString(), QStringLiteral("old command"));
    late::setProperty(object.get(), QStringLiteral("HostName"), QStringLiteral("erp1"));
    late::setProperty(object.get(), QStringLiteral("Password"), env.password());
    // Set as a double on purpose: the saved line must read 2048, without a fraction.
    late::setProperty(object.get(), QStringLiteral("Portnumber"), 2048.0);
    const QString saved = env.userFolder() + QStringLiteral("/b.kqc");
    ASSERT_TRUE(late::call(object.get(), QStringLiteral("Save"), {saved}).toBool());

    const QStringList lines = readText(saved).split(QStringLiteral("\r\n"));
    // Six lines, each ended by \r\n, split into seven pieces; the last piece is what follows the
    // final line end.
    ASSERT_EQ(lines.size(), 7) << readText(saved).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("service=svc"));
    EXPECT_EQ(lines[1], QStringLiteral("hostname=erp1"));
    EXPECT_EQ(lines[2], QStringLiteral("custom=keep me"));
    // The password keeps its place in the file, but its key changes from password to password64.
    // This is an ASSERT because the next line cuts off the 11 characters of "password64=" without
    // looking.
    ASSERT_TRUE(lines[3].startsWith(QStringLiteral("password64=")));
    EXPECT_EQ(tarvo::unsealPassword(lines[3].mid(11)), env.password());
    EXPECT_EQ(lines[4], QStringLiteral("command=old command"));
    // The loaded file had no port line, so the new key goes after the existing ones.
    EXPECT_EQ(lines[5], QStringLiteral("portnumber=2048"));
    // Only group and other read and write bits are in the mask; the owner's own access is left out
    // of the comparison.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(saved) & others, QFileDevice::Permissions());
    EXPECT_TRUE(env.filesContaining(env.password()).isEmpty());

    // A hand-written plain password is sealed too, never copied as it is.
    ASSERT_TRUE(late::call(object.get(), QStringLiteral("Load"), {path}).toBool());
    ASSERT_TRUE(late::call(object.get(), QStringLiteral("Save"), {saved}).toBool());
    EXPECT_FALSE(readText(saved).contains(QStringLiteral("plainpw")));
    // A missing file is reported by a false result, not by an exception. The same holds for the
    // second Delete below, whose file the first one has removed.
    EXPECT_FALSE(late::call(object.get(), QStringLiteral("Load"), {env.userFolder() + QStringLiteral("/none.kqc")}).toBool());
    EXPECT_TRUE(late::call(object.get(), QStringLiteral("Delete"), {saved}).toBool());
    EXPECT_FALSE(late::call(object.get(), QStringLiteral("Delete"), {saved}).toBool());
}

// The client stand-in, run as a program.
struct ClientCase
{
    // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    const char* host;
    const char* user;
    bool rightPassword;
    const char* command;
    int exitCode;
    const char* stderrHas;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside the
// struct. Without it a failing case is printed as raw bytes.
void PrintTo(const ClientCase& c, std::ostream* os)
{
    *os << c.name;
}

class TargetClient : public ::testing::TestWithParam<ClientCase>
{
};

// Only jane has an account, and only the program show exists. Each case changes one part of a
// working configuration, so its exit code can be put down to that part.
TEST_P(TargetClient, LogsOnAndRunsTheCommandsProgram)
{
    const ClientCase& c = GetParam();
    test::TargetEnvironment env;
    env.addAccount(QStringLiteral("jane"), env.password());
    const QString bin = env.serverFolder() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    const QString record = env.folder() + QStringLiteral("/record.txt");
    QFile script(bin + QStringLiteral("/show"));
    script.open(QIODevice::WriteOnly);
    // The shell's printf repeats its format for each argument, so arguments a and b with
    // PACKAGE_COMB=pc1 give "a|b|pc1|". Exit code 7 differs from the codes expected of the client
    // itself (2, 3 and 127), which shows that it was passed through.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" \"$PACKAGE_COMB\" > '%1'\nexit 7\n").arg(record).toUtf8());
    // Closed before it is run: this flushes the text, and Linux refuses to execute a file that is
    // still open for writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Even the wrong password is sealed before it is written, and the search at the end of the
    // test covers this configuration file too.
    QStringList lines{QStringLiteral("username=") + QLatin1String(c.user), QStringLiteral("command=") + QLatin1String(c.command),
                      QStringLiteral("password64=") +
                          tarvo::sealPassword(c.rightPassword ? env.password() : QStringLiteral("wrong"))};
    // A case without a host leaves the hostname line out altogether.
    if (*c.host)
        lines.prepend(QStringLiteral("hostname=") + QLatin1String(c.host));
    const QString kqc = env.writeKqc(QStringLiteral("run.kqc"), lines);
    QProcess rq;
    rq.start(QCoreApplication::applicationDirPath() + QStringLiteral("/rq"), {kqc});
    ASSERT_TRUE(rq.waitForFinished(30000));
    EXPECT_EQ(rq.exitCode(), c.exitCode);
    EXPECT_TRUE(QString::fromLocal8Bit(rq.readAllStandardError()).contains(QLatin1String(c.stderrHas)));
    if (c.exitCode == 7) {
        EXPECT_EQ(readText(record), QStringLiteral("a|b|pc1|"));
        const QString log = readText(env.serverFolder() + QStringLiteral("/.rq.log"));
        EXPECT_TRUE(log.contains(QStringLiteral(" jane -- -set PACKAGE_COMB=pc1 show")));
    }
    EXPECT_TRUE(env.filesContaining(env.password()).isEmpty());
}

// Exit code 2 is a configuration or command refused as such, 3 a refused logon and 127 a program
// that is not found. "../bin/show" would lead from the bin folder back to the existing script, yet
// it must be refused because it is a path. In "-set show" the word show is taken as the setting
// and fails for lack of an equals sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetClient,
    ::testing::Values(
        ClientCase{"ProgramsExitCode", "erp1", "jane", true, "-- -set PACKAGE_COMB=pc1 show a b", 7, ""},
        ClientCase{"WrongPasswordIsRefused", "erp1", "jane", false, "-- show", 3, "logon refused"},
        ClientCase{"UnknownUserIsRefused", "erp1", "joe", true, "-- show", 3, "logon refused"},
        ClientCase{"HostLeavingTheServerFolder", "../erp1", "jane", true, "-- show", 2, "no valid host"},
        ClientCase{"NoHost", "", "jane", true, "-- show", 2, "no valid host"},
        ClientCase{"UnknownProgram", "erp1", "jane", true, "-- -set A=1 nothing", 127, "no program"},
        ClientCase{"ProgramWithAPath", "erp1", "jane", true, "-- ../bin/show", 127, "no program"},
        ClientCase{"SetWithoutValue", "erp1", "jane", true, "-- -set show", 2, "NAME=VALUE"}),
    [](const auto& info) { return std::string(info.param.name); });

// The compile program's checks, on texts made of the script layout's own lines.
QString script(const QString& head, const QStringList& body)
{
    const QString stars = QStringLiteral("|") + QString(78, QLatin1Char('*'));
    QStringList lines{stars, QStringLiteral("|***  DLL to dump data for the target table - tdsls400"), stars, head,
                      QStringLiteral("{")};
    lines << body << QStringLiteral("}")
          << QStringLiteral("|**************   End of Library   ") + QString(47, QLatin1Char('*'));
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

struct ShapeCase
{
    const char* name;
    // The name decides which head is expected: pdllftdsls4000 needs create.dump.for.tdsls400, and
    // psmlftdsls4000 needs run.simulate.tdsls400.
    const char* file;
    const char* head;
    QStringList body;
    const char* problem; // empty: passes
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScriptShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(ScriptShape, IsCheckedLikeTheCompiler)
{
    const ShapeCase& c = GetParam();
    const auto problem = objectgen::checkScript(QLatin1String(c.file), script(QLatin1String(c.head), c.body));
    // No problem is turned into empty text, so passing and failing cases share one comparison.
    EXPECT_EQ(problem.value_or(QString()), QLatin1String(c.problem));
}

const char* DumpHead = "function extern create.dump.for.tdsls400(string curr.dir(200),long var.lng.pvmn, long var.lng.max.pvmn )";
// Nests an if in an on case in a select, with mixed capitals, doubled spaces and a tab after Case.
// It must pass, so keywords are matched whatever their capitals, and selectdo must not count as
// another select to be closed.
const QStringList Balanced{QStringLiteral("\tselect  zqgct985.chil"), QStringLiteral("\tselectdo"),
                           QStringLiteral("\t\ton case zqgct985.chil"), QStringLiteral("\t\tCase\t\"tdsls400\":"),
                           QStringLiteral("\t\tIf (fp < 1) then "), QStringLiteral("\t\tEndif"),
                           QStringLiteral("\t\tEndCase"), QStringLiteral("\tEndSelect")};

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptShape,
    ::testing::Values(
        ShapeCase{"DumpScript", "pdllftdsls4000", DumpHead, Balanced, ""},
        ShapeCase{"CountingScript", "psmlftdsls4000",
                  "function extern run.simulate.tdsls400(long base.comp,long var.lng.pvmn, long var.lng.max.pvmn )", {}, ""},
        ShapeCase{"HeadOfAnotherTable", "pdllftdsls4010", DumpHead, {}, "line 4: the function head does not match the file name"},
        ShapeCase{"DumpHeadInACountingScript", "psmlftdsls4000", DumpHead, {}, "line 4: the function head does not match the file name"},
        ShapeCase{"EndifWithoutIf", "pdllftdsls4000", DumpHead, {QStringLiteral("\tEndif")}, "line 6: endif without if"},
        ShapeCase{"SelectLeftOpen", "pdllftdsls4000", DumpHead, {QStringLiteral("\tselect a.*")}, "line 8: select without endselect"},
        ShapeCase{"CaseLeftOpen", "pdllftdsls4000", DumpHead, {QStringLiteral("\ton case x")}, "line 8: on case without endcase"},
        ShapeCase{"TwoHeads", "pdllftdsls4000", DumpHead, {QLatin1String(DumpHead)}, "line 8: the script has 2 function heads instead of one"},
        ShapeCase{"NotAScriptName", "pdllftdsls400", DumpHead, {}, "line 1: the file name is not a library script name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptShape, BeginningAndEndOfTheFile)
{
    EXPECT_EQ(objectgen::checkScript(QStringLiteral("pdllftdsls4000"), QStringLiteral("x\r\n")).value_or(QString()),
              QStringLiteral("line 1: the script does not begin with the asterisk line"));
    QString text = script(QLatin1String(DumpHead), {});
    text.chop(40);
    EXPECT_EQ(objectgen::checkScript(QStringLiteral("pdllftdsls4000"), text).value_or(QString()),
              QStringLiteral("line 7: the script does not end with the end-of-library banner"));
}

TEST(CompileSideFiles, MalformedListsAreRefused)
{
    test::TempDir dir;
    const QString script = dir.file(QStringLiteral("pdllftdsls4000"));
    // Opening for writing creates the empty file. The list check wants the local file to exist, as
    // the entry for the missing file "none" below shows.
    QFile(script).open(QIODevice::WriteOnly);
    EXPECT_FALSE(objectgen::checkScriptList({script + QStringLiteral("|/t/tdsls/pdllftdsls4000")}));
    EXPECT_EQ(objectgen::checkScriptList({script + QStringLiteral("|a|b")}).value_or(QString()),
              QStringLiteral("line 1: a line must hold LOCAL|TARGET"));
    EXPECT_TRUE(objectgen::checkScriptList({dir.file(QStringLiteral("none")) + QStringLiteral("|/t/x")}).has_value());
    EXPECT_FALSE(objectgen::checkMScripts({QStringLiteral("Parent:tdsls400"), QStringLiteral("tdsls401")}));
    // The same two lines as above in the other order: a child belongs to the Parent: line before
    // it, so it cannot come first.
    EXPECT_EQ(objectgen::checkMScripts({QStringLiteral("tdsls401"), QStringLiteral("Parent:tdsls400")}).value_or(QString()),
              QStringLiteral("line 1: a child before any Parent: line"));
    EXPECT_FALSE(objectgen::checkSplitInfo({QStringLiteral("tcibd001,tcibd001,2,item")}));
    EXPECT_EQ(objectgen::checkSplitInfo({QStringLiteral("tcibd001,tcibd001,3,item")}).value_or(QString()),
              QStringLiteral("line 1: the third field must be 2"));
}

TEST(CompileSideFiles, TargetPathsStayInsideTheServerFolder)
{
    // The drive's colon is dropped and backslashes become slashes, which turns a Windows path into
    // a relative one below the server folder.
    EXPECT_EQ(objectgen::serverRelative(QStringLiteral("D:\\conv\\7")), QStringLiteral("D/conv/7"));
    EXPECT_EQ(objectgen::serverRelative(QStringLiteral("/u/conv/7")), QStringLiteral("u/conv/7"));
    // A path that climbs with ".." is refused as a whole, with an empty result, rather than
    // shortened. The bare root is refused too, as it names no folder.
    EXPECT_EQ(objectgen::serverRelative(QStringLiteral("/u/../../etc")), QString());
    EXPECT_EQ(objectgen::serverRelative(QStringLiteral("/")), QString());
}

} // namespace
