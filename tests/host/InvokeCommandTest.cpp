/*
 * Runs the host's command line through runQorx and checks the exit code, standard output and error
 * text that come back. The invoke tests compare whole outputs, so wording, line order and line
 * ends all count. The help tests take the table from commands() as their reference, so a command
 * added there must also appear in the overview and answer --help itself.
 */
#include "Commands.h"
#include "HostRun.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace qorx::host;

using qorx::test::HostRun;
using qorx::test::runQorx;

TEST(QorxInvoke, DrivesAComponentByNameAndPrintsItsProperties)
{
    const HostRun r = runQorx({QStringLiteral("invoke"), QStringLiteral("QORXSAMPLE.greeter"), QStringLiteral("name=World"),
                        QStringLiteral("greet"), QStringLiteral("Hello"), QStringLiteral("--print"), QStringLiteral("Name")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // The event line comes before the result of the call that raised it, and the printed property
    // comes last. The greeting holds "World", so name=World was applied before greet ran.
    EXPECT_EQ(r.out, QStringLiteral("Event: Greeted(Hello, World!)\nResult: Hello, World!\nName: World\n"));
}

TEST(QorxInvoke, PassesThirteenArgumentsToAnOperation)
{
    const HostRun r =
        runQorx({QStringLiteral("invoke"), QStringLiteral("QorxSample.Greeter"), QStringLiteral("Letter"),
                 QStringLiteral("Ada"), QStringLiteral("Bo"), QStringLiteral("3"), QStringLiteral("4"),
                 QStringLiteral("2026"), QStringLiteral("false"), QStringLiteral("-1.25"),
                 QStringLiteral("Re"), QStringLiteral("l1"), QStringLiteral("l2"), QStringLiteral("l3"),
                 QStringLiteral("2"), QStringLiteral("Yours")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // "false" goes in and "False" comes out, so the arguments are not simply echoed as typed,
    // while -1.25 must keep its sign and decimal point.
    EXPECT_EQ(r.out, QStringLiteral("Result: Ada|Bo|3|4|2026|False|-1.25|Re|l1|l2|l3|2|Yours\n"));
}

TEST(QorxInvoke, FailureShowsErrorPropertiesAndExitsNonZero)
{
    const HostRun r = runQorx({QStringLiteral("invoke"), QStringLiteral("QorxSample.Greeter"), QStringLiteral("Add"),
                        QStringLiteral("40000")});
    EXPECT_EQ(r.rc, 1);
    // A failed operation still reports on standard output: its result first, then the error
    // properties. Only the exit code of 1 tells a calling script that it failed.
    EXPECT_EQ(r.out, QStringLiteral("Result: False\nErrorNumber: 6\nErrorDescription: Overflow\n"));
}

TEST(QorxInvoke, UnknownClassMemberOrCommand)
{
    const HostRun cls = runQorx({QStringLiteral("invoke"), QStringLiteral("Nope.Nothing"), QStringLiteral("HostRun")});
    EXPECT_EQ(cls.rc, 1);
    EXPECT_TRUE(cls.err.contains(QStringLiteral("error 429"))) << cls.err.toStdString();
    // The class exists here, so the error must come from looking up the member: 438 instead of the
    // 429 for a class that cannot be created.
    const HostRun member = runQorx({QStringLiteral("invoke"), QStringLiteral("QorxSample.Greeter"), QStringLiteral("Wave")});
    EXPECT_EQ(member.rc, 1);
    EXPECT_TRUE(member.err.contains(QStringLiteral("error 438"))) << member.err.toStdString();
    // An unknown command exits with 2, which keeps it apart from the 1 of an invoke that failed.
    EXPECT_EQ(runQorx({QStringLiteral("frobnicate")}).rc, 2);
}

TEST(QorxHelp, EveryCommandAnswersHelp)
{
    const HostRun top = runQorx({QStringLiteral("--help")});
    EXPECT_EQ(top.rc, 0);
    for (const Command& c : commands()) {
        SCOPED_TRACE(c.name);
        // Each name stands apart from its summary, however long it is.
        EXPECT_TRUE(top.out.contains(QStringLiteral("  ") + QString::fromLatin1(c.name) + QStringLiteral("  ")))
            << top.out.toStdString();
        const HostRun r = runQorx({QString::fromLatin1(c.name), QStringLiteral("--help")});
        EXPECT_EQ(r.rc, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: qorx ") + QString::fromLatin1(c.name)));
    }
}

// The overview groups the commands by subsystem: a heading line, then that group's commands, each
// once with its purpose; a newcomer scanning for "legacy" or "dictionary" finds them together.
TEST(QorxHelp, ListsEveryCommandOnceUnderASubsystemHeading)
{
    const HostRun top = runQorx({QStringLiteral("--help")});
    ASSERT_EQ(top.rc, 0);
    const QStringList lines = top.out.split(QLatin1Char('\n'));
    const qsizetype first = lines.indexOf(QStringLiteral("Commands:"));
    ASSERT_GE(first, 0) << top.out.toStdString();
    QMap<QString, QString> groupOf; // command -> heading
    QMap<QString, int> commandsUnder;
    QString heading;
    // The list ends at the first empty line or at the end of the output, so a blank line between
    // groups would hide the later ones from the checks below.
    for (qsizetype i = first + 1; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
        const QString& l = lines.at(i);
        // Indentation tells the lines apart: four spaces make a command, exactly two with a
        // closing colon make a heading.
        if (!l.startsWith(QStringLiteral("    "))) {
            ASSERT_TRUE(l.startsWith(QStringLiteral("  ")) && l.endsWith(QLatin1Char(':'))) << l.toStdString();
            heading = l.trimmed().chopped(1);
            ASSERT_FALSE(commandsUnder.contains(heading)) << "heading shown twice: " << heading.toStdString();
            // The zero entry keeps a heading without commands in the map, where the check after
            // the loop finds it.
            commandsUnder[heading] = 0;
            continue;
        }
        ASSERT_FALSE(heading.isEmpty()) << "command before any heading: " << l.toStdString();
        const QString name = l.trimmed().section(QLatin1Char(' '), 0, 0);
        EXPECT_FALSE(groupOf.contains(name)) << "listed twice: " << name.toStdString();
        // The line must exceed the name plus two separating spaces: "invoke" has 6 characters, so
        // at least 9 are needed. Trimming stops trailing blanks from counting as a purpose.
        EXPECT_GT(l.trimmed().size(), name.size() + 2) << "no purpose: " << name.toStdString();
        groupOf[name] = heading;
        ++commandsUnder[heading];
    }
    EXPECT_GE(commandsUnder.size(), 5) << top.out.toStdString();
    for (auto it = commandsUnder.cbegin(); it != commandsUnder.cend(); ++it)
        EXPECT_GT(it.value(), 0) << "empty heading: " << it.key().toStdString();
    for (const Command& c : commands())
        EXPECT_TRUE(groupOf.contains(QString::fromLatin1(c.name))) << c.name;
    // With every table command found above, equal sizes mean that the overview lists no name the
    // table lacks.
    EXPECT_EQ(groupOf.size(), static_cast<qsizetype>(commands().size()));
    EXPECT_EQ(groupOf.value(QStringLiteral("run-script")), groupOf.value(QStringLiteral("generate-legacy-scripts")));
    EXPECT_EQ(groupOf.value(QStringLiteral("generate-scripts")), groupOf.value(QStringLiteral("generate-xml")));
    EXPECT_NE(groupOf.value(QStringLiteral("generate-xml")), groupOf.value(QStringLiteral("generate-legacy-xml")));
}
