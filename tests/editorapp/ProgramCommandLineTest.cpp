// The desktop programs answer --help and usage errors on a machine without a display: no DISPLAY,
// no WAYLAND_DISPLAY and no QT_QPA_PLATFORM in their environment.

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Runs the two desktop programs as child processes and checks how each answers a command line that
// is settled before a window opens. Each table row supplies a program, its arguments, the exit
// code and a text to look for in each output stream. The test body takes the display variables out
// of the child's environment, waits for the process to end and only then reads its output and exit
// code.
struct CommandLineCase
{
    const char* name;
    const char* program;
    QStringList args;
    int rc;
    const char* out; // found in standard output
    const char* err; // found in standard error
};

class ProgramCommandLineTest : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(ProgramCommandLineTest, AnsweredWithoutADisplay)
{
    const CommandLineCase& c = GetParam();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The environment object is a copy, so the removals reach the child alone and the test process
    // keeps its own variables.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString::fromLatin1(c.program), c.args);
    // False also when the program could not be started; the assertion then ends the test, as there
    // is no result to compare.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), c.rc) << err.toStdString();
    EXPECT_TRUE(out.contains(QString::fromLatin1(c.out))) << out.toStdString();
    EXPECT_TRUE(err.contains(QString::fromLatin1(c.err))) << err.toStdString();
    // Qt's complaint about a display it cannot connect to contains this word, so no expected
    // message may contain it.
    EXPECT_FALSE(err.contains(QStringLiteral("display"))) << err.toStdString();
}

const char* const kEditor = QORX_EDITOR_BINARY;
const char* const kRecoding = QORX_RECODING_BINARY;

// Every editor error row but EditorWithoutUser passes --user ann, which keeps the missing-user
// error out of the way.
const CommandLineCase commandLineCases[] = {
    {"EditorHelp", kEditor, {QStringLiteral("--help")}, 0, "--screenshot FILE", ""},
    {"EditorShortHelp", kEditor, {QStringLiteral("-h")}, 0, "Usage: qorx-editor", ""},
    {"EditorUnknownOption",
     kEditor,
     {QStringLiteral("--user"), QStringLiteral("ann"), QStringLiteral("--bogus")},
     2,
     "",
     "qorx-editor: unknown option --bogus"},
    {"EditorWithoutUser", kEditor, {}, 2, "", "qorx-editor: --user is required"},
    {"EditorProfileNotANumber",
     kEditor,
     {QStringLiteral("--user"), QStringLiteral("ann"), QStringLiteral("--profile"), QStringLiteral("seven")},
     2,
     "",
     "--profile needs a number"},
    {"EditorBadPage",
     kEditor,
     {QStringLiteral("--object"), QStringLiteral("tcibd001"), QStringLiteral("--user"), QStringLiteral("ann"),
      QStringLiteral("--page"), QStringLiteral("x")},
     2,
     "",
     "--page is condition or rules"},
    {"EditorObjectWithoutCode",
     kEditor,
     {QStringLiteral("--user"), QStringLiteral("ann"), QStringLiteral("--object")},
     2,
     "",
     "--object needs a value"},
    {"RecodingHelp", kRecoding, {QStringLiteral("--help")}, 0, "Usage: qorx20recoding", ""},
    {"RecodingArgument", kRecoding, {QStringLiteral("x")}, 2, "", "takes no arguments"},
};

// The returned name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramCommandLineTest, ::testing::ValuesIn(commandLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
