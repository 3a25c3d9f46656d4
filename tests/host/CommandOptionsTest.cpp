// Every command reads its options alike: "--name value" and "--name=value" are the same, a
// mistyped option is named as unknown with the option that was meant, an option without its value
// says so, and bad usage exits 2 before anything is opened or written.

#include "HostRun.h"
#include "TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

// A command line's start and the options its help names, each with the number of values it
// takes (a flag none).
struct CommandOptions
{
    // The words that reach the command, with an operand where the command line here carries one,
    // as the "u" of "user add u". The list must not be empty, because the help tests take its
    // first word.
    QStringList command;
    // Each option is spelled with its leading dashes, as it is typed. The number steers the tests:
    // 0 leaves the option out of the missing-value test, 1 or more chooses the wording expected
    // there, and it sets how many values the given-twice test writes after the option.
    QList<QPair<QString, int>> options;
};

// Five tests below walk this table, so an option added to a command gets their checks only once it
// is listed here. Each test that types an option runs the program once per entry it uses, and the
// tests' time grows with the table.
const QList<CommandOptions>& everyCommandsOptions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every loop. The counts belong to the command and not to the option's name: --range
    // takes 6 values in recode but 2 in "target compile", and --split is a flag in generate-xml
    // but takes a value in run-script.
    static const QList<CommandOptions> table = {
        {{"init"}, {{"--repo", 1}, {"--add-missing", 0}}},
        {{"user", "add", "u"}, {{"--profile", 1}, {"--name", 1}, {"--editor", 1}, {"--password-stdin", 0}, {"--repo", 1}}},
        {{"user", "set", "u"}, {{"--profile", 1}, {"--name", 1}, {"--editor", 1}, {"--repo", 1}}},
        {{"list", "objects"}, {{"--profile", 1}, {"--object", 1}, {"--repo", 1}}},
        {{"mo", "read"}, {{"--profile", 1}, {"--object", 1}, {"--user", 1}, {"--edit", 0}, {"--repo", 1}}},
        {{"mo", "save"}, {{"--profile", 1}, {"--object", 1}, {"--user", 1}, {"--repo", 1}}},
        {{"print-rules"},
         {{"--profile", 1}, {"--object", 1}, {"--legacy", 0}, {"--mscript", 0}, {"--no-mscript", 0}, {"--revision", 1},
          {"--docs", 0}, {"--vrc", 3}, {"--format", 1}, {"--out", 1}, {"--repo", 1}}},
        {{"scm", "checkout"},
         {{"--profile", 1}, {"--object", 1}, {"--user", 1}, {"--children", 1}, {"--revision", 1}, {"--comment", 1},
          {"--issue", 1}, {"--new", 0}, {"--log-dir", 1}, {"--name", 1}, {"--repo", 1}}},
        {{"recode"},
         {{"--profile", 1}, {"--code", 1}, {"--domains", 1}, {"--range", 6}, {"--skip", 1}, {"--user", 1},
          {"--apply", 0}, {"--repo", 1}}},
        {{"load-dictionary"},
         {{"--application", 1}, {"--folder", 1}, {"--description", 1}, {"--overwrite", 0}, {"--recover", 1},
          {"--remote-server", 1}, {"--remote-directory", 1}, {"--database-type", 1}, {"--repo", 1}}},
        {{"import-source"},
         {{"--application", 1}, {"--source", 1}, {"--tables", 1}, {"--all", 0}, {"--recover", 1}, {"--legacy-type", 1},
          {"--files", 1}, {"--repo", 1}}},
        {{"compare-dictionaries"},
         {{"--source", 1}, {"--target", 1}, {"--folder", 1}, {"--run", 1}, {"--overwrite", 0},
          {"--ignore-field-numbers", 0}, {"--ignore-combined-fields", 0}, {"--ignore-reference-modes", 0},
          {"--legacy", 0}, {"--separator", 1}, {"--database-type", 1}, {"--recover", 0}, {"--repo", 1}}},
        {{"generate-xml"},
         {{"--profile", 1}, {"--range", 6}, {"--objects", 1}, {"--out", 1}, {"--option", 1}, {"--traverse", 0},
          {"--checked-out", 1}, {"--split", 0}, {"--include-2gb-check", 0}, {"--clear", 0}, {"--log", 1},
          {"--repo", 1}}},
        {{"generate-scripts"},
         {{"--xml", 1}, {"--out", 1}, {"--objects", 1}, {"--profile", 1}, {"--simulate", 0}, {"--count", 0},
          {"--l1-driver", 0}, {"--driver", 1}, {"--replace-select-star", 0}, {"--split-2gb", 0}, {"--log", 1}}},
        {{"target", "compile"},
         {{"--env", 1}, {"--kqc", 1}, {"--scripts", 1}, {"--target", 1}, {"--profile", 1}, {"--objects", 1},
          {"--range", 2}, {"--package-comb", 1}, {"--flag", 1}, {"--option", 1}, {"--windows-target", 0},
          {"--count", 0}, {"--split-info", 0}, {"--password-stdin", 0}, {"--profile-password", 0}, {"--repo", 1}}},
        {{"target", "kqc", "create"},
         {{"--env", 1}, {"--file", 1}, {"--host", 1}, {"--dxr", 1}, {"--user", 1}, {"--procvm", 1}, {"--command", 1},
          {"--protocol", 1}, {"--port", 1}}},
        {{"target", "run"}, {{"--command", 1}, {"--parameters", 1}, {"--package-comb", 1}}},
        {{"target", "list"}, {{"--raw", 0}}},
        {{"target", "split-info"}, {{"--out", 1}}},
        {{"ftp", "get"},
         {{"--host", 1}, {"--user", 1}, {"--password-stdin", 0}, {"--passive", 0}, {"--proxy", 1}, {"--login-dir", 1},
          {"--binary", 0}, {"--replace", 0}, {"--ignore-old", 0}, {"--stall-timeout", 1}}},
        {{"generate-legacy-xml"},
         {{"--profile", 1}, {"--range", 6}, {"--objects", 1}, {"--out", 1}, {"--schema-dir", 1}, {"--traverse", 0},
          {"--checked-out", 1}, {"--split", 0}, {"--clear", 0}, {"--log", 1}, {"--repo", 1}}},
        {{"legacy-file", "encipher"}, {{"--out", 1}, {"--salt", 1}}},
        {{"generate-legacy-scripts"},
         {{"--xml", 1}, {"--out", 1}, {"--driver", 1}, {"--separator", 1}, {"--commit-rate", 1}, {"--data", 1},
          {"--objects", 1}, {"--log", 1}}},
        {{"run-script"},
         {{"--data", 1}, {"--out", 1}, {"--log", 1}, {"--bad", 1}, {"--target", 1}, {"--lookup", 1}, {"--split", 1},
          {"--cancel", 1}, {"--target-db", 1}, {"--entry", 1}, {"--check", 0}}},
        {{"compare-profiles"},
         {{"--standard", 1}, {"--customised", 1}, {"--folder", 1}, {"--run", 1}, {"--overwrite", 0},
          {"--separator", 1}, {"--repo", 1}}},
        {{"export-profile"},
         {{"--profile", 1}, {"--single", 0}, {"--new-number", 1}, {"--traverse", 0}, {"--revisions", 0},
          {"--overwrite", 0}, {"--root", 1}, {"--repo", 1}}},
        {{"import-profile"},
         {{"--folder", 1}, {"--overwrite", 0}, {"--under-profile", 1}, {"--user", 1}, {"--accept-new-keys", 0},
          {"--new-keys", 1}, {"--global-functions-only", 0}, {"--repo", 1}}},
    };
    return table;
}

// A typo no other option of the command is as near to: the first letter of the name doubled.
QString mistyped(const QString& option)
{
    // Keeps the two dashes and the first letter, then adds the name again from that letter:
    // "--repo" gives "--r" + "repo", that is "--rrepo". The option must therefore begin with two
    // dashes and have a letter after them.
    return option.left(3) + option.mid(2);
}

// Used for the traces of failures only; the runs themselves get the word list, so no quoting is
// needed here.
QString lineOf(const CommandOptions& c)
{
    return QStringLiteral("qorx ") + c.command.join(QLatin1Char(' '));
}

// Only the command's words and the typo are given, so options the command may require are missing
// too. The unknown option must still be what is reported.
TEST(CommandOptions, EveryCommandNamesAMistypedOptionAndTheOneMeant)
{
    for (const CommandOptions& c : everyCommandsOptions())
        for (const auto& [option, values] : c.options) {
            // One test covers the whole table, and without the trace a failure would not tell
            // which command and option it came from.
            SCOPED_TRACE((lineOf(c) + QLatin1Char(' ') + mistyped(option)).toStdString());
            // The command's words are copied first, since << appends in place and the table is
            // shared and constant. The "x" stands where a value would, and it is given after flags
            // too, so it must not draw the complaint away from the typo.
            const HostRun r = runQorx(QStringList(c.command) << mistyped(option) << QStringLiteral("x"));
            EXPECT_EQ(r.rc, 2);
            EXPECT_TRUE(r.err.contains(
                QStringLiteral("unknown option %1; did you mean %2?").arg(mistyped(option), option)))
                << r.err.toStdString();
            // A refusal goes to standard error alone; a caller that reads standard output must get
            // nothing from it.
            EXPECT_EQ(r.out, QString());
        }
}

TEST(CommandOptions, EveryCommandNamesAnOptionWithoutItsValues)
{
    for (const CommandOptions& c : everyCommandsOptions())
        for (const auto& [option, values] : c.options) {
            // A flag is complete without a value, so there is nothing to leave out.
            if (values == 0)
                continue;
            SCOPED_TRACE((lineOf(c) + QLatin1Char(' ') + option).toStdString());
            // The option is the last word on the line, so nothing after it can be taken for its
            // value. An option of several values gets none of them here, not just too few.
            const HostRun r = runQorx(QStringList(c.command) << option);
            EXPECT_EQ(r.rc, 2);
            // The wording follows the count: --repo gives "--repo needs a value", while --range of
            // recode gives "--range needs 6 values".
            const QString needs = values == 1 ? QStringLiteral("%1 needs a value").arg(option)
                                              : QStringLiteral("%1 needs %2 values").arg(option).arg(values);
            EXPECT_TRUE(r.err.contains(needs)) << r.err.toStdString();
        }
}

TEST(CommandOptions, EveryOptionReadIsOneTheHelpNames)
{
    for (const CommandOptions& c : everyCommandsOptions()) {
        SCOPED_TRACE(lineOf(c).toStdString());
        // Help is asked of the first word alone, so "user add" and "user set" are both looked up
        // in the help of "user", and "target kqc create" in that of "target".
        const HostRun help = runQorx({c.command.first(), QStringLiteral("--help")});
        // Without a help text the option checks below would mean nothing, so a failure here ends
        // the whole test, later commands included. A missing option only records a failure, so
        // that one run lists them all.
        ASSERT_EQ(help.rc, 0);
        // The lookahead refuses a match that goes on as a longer name. In the help of "target",
        // --profile would otherwise be found inside --profile-password even if it had no entry of
        // its own.
        for (const auto& [option, values] : c.options)
            EXPECT_TRUE(help.out.contains(QRegularExpression(QRegularExpression::escape(option) +
                                                             QStringLiteral("(?![a-z0-9-])"))))
                << option.toStdString();
    }
}

// A connection string's password belongs in the environment, never on a command line that every
// user of the machine can read: no help shows one there.
TEST(CommandOptions, NoHelpShowsAPasswordInAConnectionString)
{
    for (const CommandOptions& c : everyCommandsOptions()) {
        SCOPED_TRACE(lineOf(c).toStdString());
        const HostRun help = runQorx({c.command.first(), QStringLiteral("--help")});
        // A match needs a character other than white space right after the equals sign, so a bare
        // "Password=" at the end of a line passes and "Password=abc" fails.
        EXPECT_FALSE(help.out.contains(QRegularExpression(QStringLiteral("Password=[^\\s]"))))
            << help.out.toStdString();
    }
}

TEST(CommandOptions, AFlagGivenAValueIsRefused)
{
    // The equals sign ties the value to the flag; written apart, "yes" would be an argument of its
    // own and test another rule.
    const HostRun r = runQorx({"init", "--add-missing=yes"});
    EXPECT_EQ(r.rc, 2);
    EXPECT_TRUE(r.err.contains("--add-missing takes no value")) << r.err.toStdString();
}

// "--name=value" reads as "--name value": the same answer from every command, here one that
// depends on the values read.
TEST(CommandOptions, ValueAfterAnEqualsSignReadsAsTheNextArgument)
{
    qorx::test::TempDir dir;
    const QString repo = dir.file("repo.db");
    // With a real repository in place, the lines that name it can get as far as using their
    // values, so the answer can differ between profile "x" and profile "1".
    ASSERT_EQ(runQorx({"init", "--repo", repo}).rc, 0);
    const struct
    {
        // Both lists must spell the same command with the same values, down to the paths, because
        // the outputs are compared whole. The two runs share one repository, so a case must not
        // change it in a way the second run would notice.
        QStringList spaced;
        QStringList joined;
    } cases[] = {
        {{"mo", "read", "--profile", "x", "--object", "tdsls400", "--user", "u", "--repo", repo},
         {"mo", "read", "--profile=x", "--object=tdsls400", "--user=u", "--repo=" + repo}},
        {{"mo", "read", "--profile", "1", "--object", "tdsls400", "--user", "u", "--repo", repo},
         {"mo", "read", "--profile=1", "--object=tdsls400", "--user=u", "--repo=" + repo}},
        {{"generate-xml", "--profile", "1", "--objects", "tdsls400", "--out", dir.file("none"), "--repo", repo},
         {"generate-xml", "--profile=1", "--objects=tdsls400", "--out=" + dir.file("none"), "--repo=" + repo}},
        {{"run-script", "--target-db", "9", "x.vbs"}, {"run-script", "--target-db=9", "x.vbs"}},
        {{"export-profile", "--profile", "x"}, {"export-profile", "--profile=x"}},
        {{"user", "add", "u", "--profile", "x", "--repo", repo}, {"user", "add", "u", "--profile=x", "--repo=" + repo}},
        {{"compare-profiles", "--standard", "a", "--customised", "2", "--folder", "f"},
         {"compare-profiles", "--standard=a", "--customised=2", "--folder=f"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joined.join(' ').toStdString());
        const HostRun spaced = runQorx(c.spaced);
        const HostRun joined = runQorx(c.joined);
        // Each case is chosen to fail with a message; two silent runs would compare equal and
        // prove little.
        EXPECT_NE(joined.err, QString());
        // Equal answers would also come from two lines refused alike at parsing, so neither of
        // these two reasons may be the one given.
        EXPECT_FALSE(joined.err.contains("unknown option")) << joined.err.toStdString();
        EXPECT_FALSE(joined.err.contains("unexpected")) << joined.err.toStdString();
        EXPECT_EQ(joined.rc, spaced.rc);
        EXPECT_EQ(joined.out, spaced.out);
        EXPECT_EQ(joined.err, spaced.err);
    }
}

// An option the command does not know is refused before any rule about the options it knows.
TEST(CommandOptions, AnUnknownOptionIsNamedBeforeTheOptionsLeftOut)
{
    // The first case also lacks --profile, --object and --user, which makes it show the order of
    // the checks. The last is near to no option and must come without a suggestion.
    const struct
    {
        QStringList args;
        QString expected;
    } cases[] = {
        {{"mo", "read", "--objct", "X"}, "unknown option --objct; did you mean --object?"},
        {{"run-script", "--chek", "x.vbs"}, "unknown option --chek; did you mean --check?"},
        {{"generate-xml", "--profile", "1", "--nothing-like-it"}, "unknown option --nothing-like-it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const HostRun r = runQorx(c.args);
        EXPECT_EQ(r.rc, 2);
        EXPECT_TRUE(r.err.contains(c.expected)) << r.err.toStdString();
        // The expected text is only searched for, so a suggestion added behind it would still
        // match; its absence has to be checked by itself.
        if (!c.expected.contains("did you mean"))
            EXPECT_FALSE(r.err.contains("did you mean")) << r.err.toStdString();
    }
}

// Once read, the command line is one value that every command takes its options from: "--" ends
// the options, an option given twice is refused whichever it is, and a value after "=" is the
// option's whole value even when it begins with "--". Which repository a run opened shows in its
// error: a missing file is named, while the empty repository has no profile 1.
TEST(CommandOptions, TheLineIsReadOnceAndNothingReadsItAgain)
{
    qorx::test::TempDir dir;
    const QString repo = dir.file("repo.db");
    // This path is never created here. It is the wrong choice in each case that gives it, so any
    // sign of it in the results shows that a word was read wrongly.
    const QString missing = dir.file("missing.db");
    ASSERT_EQ(runQorx({"init", "--repo", repo}).rc, 0);
    // Getting this message means that the line was accepted and the initialised repository was
    // opened, which is why the cases that expect it exit 1 and not 2.
    const QString opened = QStringLiteral("Migration profile 1 Not found");
    // Three cases differ in the word that follows --user. An option of the command, --repo, leaves
    // --user without a value; --demo, which the table does not list for "mo read", brings the hint
    // to use the equals sign; and "--user=--repo" makes "--repo" the user, so the real --repo
    // after it is the first one and not a repeat.
    const struct
    {
        const char* name;
        QStringList args; // after "mo read --profile 1 --object tdsls400"
        int rc;
        QString err; // found in standard error
        QString out; // found in standard output
    } cases[] = {
        {"AnOperandAfterTheEndIsNoUser", {"--repo", repo, "--", "--user", "demo"}, 2, "--user is required", ""},
        {"AnOperandAfterTheEndIsNoRepository", {"--user", "u", "--", "--repo", missing}, 2,
         "unexpected argument '--repo'", ""},
        {"HelpAfterTheEndIsAnOperand", {"--user", "u", "--repo", repo, "--", "--help"}, 2,
         "unexpected argument '--help'", ""},
        {"ARepeatedRepositoryIsRefused", {"--user", "u", "--repo", missing, "--repo", repo}, 2,
         "--repo is given twice", ""},
        {"ARepeatedRepositoryIsRefusedInEitherForm", {"--user", "u", "--repo=" + repo, "--repo", repo}, 2,
         "--repo is given twice", ""},
        {"ARepeatedOptionIsRefusedAlike", {"--user", "u", "--user", "v", "--repo", repo}, 2,
         "--user is given twice", ""},
        {"ARepeatedFlagIsRefusedAlike", {"--edit", "--user", "u", "--edit", "--repo", repo}, 2,
         "--edit is given twice", ""},
        {"AValueAfterEqualsThatBeginsWithDashesIsTheValue", {"--user=--repo", "--repo", repo}, 1, opened, ""},
        {"AnOptionIsNoValueOfTheOneBeforeIt", {"--user", "--repo", repo}, 2, "--user needs a value", ""},
        {"AValueThatBeginsWithDashesIsGivenAfterEquals", {"--user", "--demo", "--repo", repo}, 2,
         "a value that begins with \"--\" is given as --user=VALUE", ""},
        {"HelpIsAnsweredWhateverElseTheLineHolds", {"--bogus", "--user", "--help"}, 0, "",
         "Usage: qorx mo read"},
        {"ValuesAndOperandsInAnyOrder", {"--repo", repo, "--user", "u"}, 1, opened, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The common start already gives --profile and --object, so a case must not give them
        // again unless it means to test a repeat.
        const HostRun r =
            runQorx(QStringList{"mo", "read", "--profile", "1", "--object", "tdsls400"} + c.args);
        EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        // Holds for every case: this text would show that a run had tried the missing repository.
        EXPECT_FALSE(r.err.contains("does not exist")) << r.err.toStdString();
    }
    // Looked at once after all the cases, so a file created by any of them is caught.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Every command refuses an option given twice, --repo as much as any other, before it opens or
// writes anything; only recode's --skip is given once per rule it leaves alone.
TEST(CommandOptions, EveryCommandRefusesAnOptionGivenTwice)
{
    qorx::test::TempDir dir;
    for (const CommandOptions& c : everyCommandsOptions())
        for (const auto& [option, values] : c.options) {
            // The values are paths inside the temporary folder, so a command that wrote to one
            // before refusing the line would leave a trace for the checks at the end. For --range
            // of recode this gives the option and v0 to v5, and the run gets those seven words
            // twice.
            QStringList given{option};
            for (int v = 0; v < values; ++v)
                given << dir.file(QStringLiteral("v%1").arg(v));
            SCOPED_TRACE((lineOf(c) + QLatin1Char(' ') + given.join(QLatin1Char(' '))).toStdString());
            const HostRun r = runQorx(QStringList(c.command) + given + given);
            const bool repeatable = c.command.first() == QLatin1String("recode") && option == QLatin1String("--skip");
            // Comparing the two truths checks both directions: the message must appear for an
            // ordinary option and must not appear for recode's --skip.
            EXPECT_EQ(r.err.contains(QStringLiteral("%1 is given twice").arg(option)), !repeatable)
                << r.err.toStdString();
            // With --skip accepted twice, the run is decided by recode's other rules, so no exit
            // code is expected of it here.
            if (!repeatable) {
                EXPECT_EQ(r.rc, 2);
            }
        }
    // The folder holds only its own empty temporary folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"temp"});
    // Checked after the whole table has run, so a file left by any of the runs fails the test,
    // though without telling which one left it.
    EXPECT_EQ(QDir(dir.file("temp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
