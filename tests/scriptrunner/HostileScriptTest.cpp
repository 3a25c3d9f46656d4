// qorx run-script on scripts built to exhaust it: deep nesting, very long operator chains, endless
// recursion and texts that grow without end. Each runs through the real program, so that a crash
// fails its own row, and in the sanitizer build with that build's larger stack frames.

#include "Compile.h"
#include "Parser.h"
#include "QtPrinters.h"
#include "Resolver.h"
#include "TempDir.h"
#include "TextStream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qorx;

QString repeated(const char* text, int times, const char* separator = "")
{
    QStringList parts;
    for (int i = 0; i < times; ++i)
        parts << QString::fromLatin1(text);
    return parts.join(QString::fromLatin1(separator));
}

struct Outcome
{
    bool crashed = false;
    int rc = -1;
    QString err;
};

Outcome runProgram(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), args);
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        return {true, -1, QStringLiteral("did not finish")};
    }
    return {p.exitStatus() == QProcess::CrashExit, p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

struct HostileCase
{
    const char* name;
    std::function<QString()> script; // the text of t.vbs
    int checkRc;                     // exit status of --check
    int runRc;                       // exit status of the run
    QStringList messages;            // each on standard error of the run (and of --check when it refuses)
    QString log;                     // the run's log afterwards; "<missing>" when the run must not start
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileScriptTest : public ::testing::TestWithParam<HostileCase>
{
protected:
    test::TempDir m_dir;
};

TEST_P(HostileScriptTest, EndsWithAClearErrorInsteadOfCrashing)
{
    const HostileCase& c = GetParam();
    const QString script = m_dir.file(QStringLiteral("t.vbs"));
    const QString log = m_dir.file(QStringLiteral("t.log"));
    writeLatin1File(script, c.script());

    const Outcome check = runProgram({QStringLiteral("run-script"), script, QStringLiteral("--check")});
    ASSERT_FALSE(check.crashed) << check.err.toStdString();
    EXPECT_EQ(check.rc, c.checkRc) << check.err.toStdString();
    if (c.checkRc != 0) {
        for (const QString& m : c.messages)
            EXPECT_TRUE(check.err.contains(m)) << m.toStdString() << " not in " << check.err.left(2000).toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(log));

    const Outcome run = runProgram({QStringLiteral("run-script"), script});
    ASSERT_FALSE(run.crashed) << run.err.toStdString();
    EXPECT_EQ(run.rc, c.runRc) << run.err.toStdString();
    for (const QString& m : c.messages)
        EXPECT_TRUE(run.err.contains(m)) << m.toStdString() << " not in " << run.err.left(2000).toStdString();
    EXPECT_EQ(QFileInfo(log).isFile() ? readLatin1File(log) : QStringLiteral("<missing>"), c.log);
}

const QString kTooDeep = QStringLiteral("nesting too deep (more than 200 levels)");

// A script whose entry Sub holds `body`; a syntax error on the line after it shows that the
// errors after a too-deep construct are listed too.
QString entrySub(const QString& body, bool trailingError = false)
{
    return QStringLiteral("Sub t()\n ObjLog.WriteLine \"before\"\n") + body + QLatin1Char('\n') +
           (trailingError ? QStringLiteral(" y = (1\n") : QString()) + QStringLiteral(" ObjLog.WriteLine \"after\"\nEnd Sub\n");
}

const HostileCase kHostileCases[] = {
    // Nesting: refused before anything runs, every error listed, the deep one once.
    {"EightThousandNestedParentheses",
     [] { return entrySub(QStringLiteral(" x = ") + repeated("(", 8000) + QLatin1Char('1') + repeated(")", 8000), true); },
     2, 2, {QStringLiteral("t.vbs:3:206: ") + kTooDeep + QLatin1Char('\n'), QStringLiteral("t.vbs:4:8: expected ')'\n")},
     QStringLiteral("<missing>")},
    {"TwentyThousandNestedIfs",
     [] { return entrySub(repeated(" If x Then\n", 20000) + repeated(" End If", 20000, "\n"), true); },
     2, 2, {QStringLiteral("t.vbs:202:2: ") + kTooDeep + QLatin1Char('\n'), QStringLiteral("t.vbs:40003:8: expected ')'\n")},
     QStringLiteral("<missing>")},
    {"TenThousandNestedOneLineIfs",
     [] { return entrySub(QLatin1Char(' ') + repeated("If x Then ", 10000) + QStringLiteral("y = 1"), true); },
     2, 2, {kTooDeep, QStringLiteral("t.vbs:4:8: expected ')'\n")}, QStringLiteral("<missing>")},
    {"FiftyThousandMemberLinks",
     [] { return entrySub(QStringLiteral(" x = ObjLog") + repeated(".Item", 50000)); },
     2, 2, {kTooDeep}, QStringLiteral("<missing>")},
    {"FiftyThousandNestedNotOperands",
     [] { return entrySub(QStringLiteral(" x = 1") + repeated(" + Not 1", 50000)); },
     2, 2, {kTooDeep}, QStringLiteral("<missing>")},
    {"EightThousandNestedCalls",
     [] { return entrySub(QStringLiteral(" x = ") + repeated("Trim(", 8000) + QLatin1Char('1') + repeated(")", 8000)); },
     2, 2, {kTooDeep}, QStringLiteral("<missing>")},
    // Chains: as long as they come, read and run in a loop.
    {"FiftyThousandConcatenatedTerms",
     [] { return entrySub(QStringLiteral(" ObjLog.WriteLine Len(") + repeated("\"ab\"", 50000, " & ") + QLatin1Char(')')); },
     0, 0, {}, QStringLiteral("before\r\n100000\r\nafter\r\n")},
    {"HundredThousandUnaryMinus",
     [] { return entrySub(QStringLiteral(" ObjLog.WriteLine ") + repeated("-", 100001) + QStringLiteral("3")); },
     0, 0, {}, QStringLiteral("before\r\n-3\r\nafter\r\n")},
    {"HundredThousandNot",
     [] { return entrySub(QStringLiteral(" ObjLog.WriteLine ") + repeated("Not ", 100000) + QStringLiteral("1 = 1")); },
     0, 0, {}, QStringLiteral("before\r\nTrue\r\nafter\r\n")},
    // Recursion without end: error 28 at the call, however much stack each level takes.
    {"EndlessRecursion",
     [] { return entrySub(QStringLiteral(" x = f(1)")) + QStringLiteral("Function f(n)\n f = f(n + 1)\nEnd Function\n"); },
     0, 1, {QStringLiteral("Out of stack space (line 7, column")}, QStringLiteral("before\r\n")},
    {"EndlessRecursionInsideDeepExpressions",
     [] {
         return entrySub(QStringLiteral(" x = f(1)")) + QStringLiteral("Function f(n)\n f = ") + repeated("(1 + ", 95) +
                QStringLiteral("f(n + 1)") + repeated(")", 95) + QStringLiteral("\nEnd Function\n");
     },
     0, 1, {QStringLiteral("Out of stack space (line 7, column")}, QStringLiteral("before\r\n")},
    // Texts that grow without end: error 14 where the text would be made, the log kept.
    {"TextDoubledFortyTimes",
     [] { return entrySub(QStringLiteral(" s = \"ab\"\n For i = 1 To 40\n  s = s & s\n Next")); },
     0, 1, {QStringLiteral("Out of string space (line 5, column 9)")}, QStringLiteral("before\r\n")},
    {"SpaceOfTwoBillion",
     [] { return entrySub(QStringLiteral(" s = Space(2000000000)")); },
     0, 1, {QStringLiteral("Out of string space (line 3, column 6)")}, QStringLiteral("before\r\n")},
    {"ReplaceToTenBillionCharacters",
     [] { return entrySub(QStringLiteral(" s = Space(100000)\n s = Replace(s, \" \", Space(100000))")); },
     0, 1, {QStringLiteral("Out of string space (line 4, column 6)")}, QStringLiteral("before\r\n")},
    {"JoinOfTooLongTexts",
     [] {
         return entrySub(QStringLiteral(" s = Space(40000000)\n a = Split(\"1,2,3\", \",\")\n a(0) = s: a(1) = s: a(2) = s\n"
                                        " s = Join(a, \"\")"));
     },
     0, 1, {QStringLiteral("Out of string space (line 6, column 6)")}, QStringLiteral("before\r\n")},
};

INSTANTIATE_TEST_SUITE_P(Scripts, HostileScriptTest, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

// The log reaches the file line by line: a run killed while it works keeps what it logged.
TEST(HostileScriptLogTest, AKilledRunKeepsTheLinesItLogged)
{
    test::TempDir dir;
    const QString script = dir.file(QStringLiteral("t.vbs"));
    const QString log = dir.file(QStringLiteral("t.log"));
    writeLatin1File(script, QStringLiteral("Sub t()\n ObjLog.WriteLine \"first\"\n ObjLog.WriteLine \"second\"\n Do\n Loop\nEnd Sub\n"));
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), {QStringLiteral("run-script"), script});
    ASSERT_TRUE(p.waitForStarted());
    const QString expected = QStringLiteral("first\r\nsecond\r\n");
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && !(QFileInfo(log).isFile() && readLatin1File(log) == expected))
        QThread::msleep(20);
    p.kill();
    p.waitForFinished();
    EXPECT_EQ(QFileInfo(log).isFile() ? readLatin1File(log) : QStringLiteral("<missing>"), expected);
}

// The resolver bounds its own walk: a tree nested deeper than any the parser gives (made here
// by hand) is an error, not a walk off the end of the stack.
TEST(HostileScriptTreeTest, ResolverRefusesATreeNestedTooDeep)
{
    using namespace qorx::script;
    Program program;
    ExprPtr value = std::make_unique<LiteralExpr>(Value(qint32(1)), SourcePos{1, 5});
    for (int i = 0; i < 1000000; ++i)
        value = std::make_unique<ParenExpr>(std::move(value), SourcePos{1, 5});
    program.statements.push_back(std::make_unique<AssignStmt>(std::make_unique<NameExpr>(QStringLiteral("x"), SourcePos{1, 1}),
                                                              std::move(value), false, SourcePos{1, 1}));
    const std::vector<Diagnostic> errors = resolve(program, {});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().format(QStringLiteral("t.vbs")), QStringLiteral("t.vbs:1:5: ") + nestingTooDeep());
    // Freed a link at a time, as the parser never needs.
    while (program.statements.front()) {
        auto& assign = static_cast<AssignStmt&>(*program.statements.front());
        if (assign.value->kind != ExprKind::Paren)
            break;
        ExprPtr inner = std::move(static_cast<ParenExpr&>(*assign.value).inner);
        assign.value = std::move(inner);
    }
}

} // namespace
