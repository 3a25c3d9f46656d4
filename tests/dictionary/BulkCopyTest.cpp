// Bulk-load lines and the bulk-copy command text, from the documented pieces.

#include "QtPrinters.h"
#include "BulkCopy.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace qorx::dict;

// Pins the exact text that bulkLoadLine, bcpCommandLine and bcpArguments produce. Values are
// joined into one data line, and a BcpTarget feeds both forms of the command: a quoted text and a
// vector of arguments. The tests also hold the two forms apart: the text carries the password,
// masked on request, and leaves out the row terminator, while the vector does the reverse.
TEST(BulkLoadLine, ValuesStandAsTheyAreWithEmptyValuesAndTerminators)
{
    struct Row
    {
        const char* name;
        QStringList values;
        QString separator;
        // Adds one more separator after the last value and before the terminator: A and b with "|"
        // give A|b|, and the terminator "|" then makes it A|b||.
        bool trailing;
        QString terminator;
        QString expected;
    } rows[] = {
        {"plain", {"A", "tc", "com"}, "|", false, "", "A|tc|com"},
        {"empty value between", {"A", "", "c"}, "|", false, "", "A||c"},
        {"empty last value after trailing separator", {"A", "b"}, "|", true, "", "A|b|"},
        {"oracle terminator after trailing separator", {"A", "b"}, "|", true, "|", "A|b||"},
        {"value holding the separator is not escaped", {"a|b", " c "}, "|", false, "", "a|b| c "},
        {"empty separator joins with nothing", {"zq", "tbl"}, "", true, "", "zqtbl"},
        {"multi-character separator", {"x", "y"}, "~|~", false, "", "x~|~y"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(bulkLoadLine(r.values, r.separator, r.trailing, r.terminator), r.expected);
    }
}

TEST(BcpCommandLine, IsTheDocumentedTextWithOptionalErrorFile)
{
    const BcpTarget target{"qorxdb", "dbhost", "sa", "pa ss", "|", ""};
    const QString folder = QStringLiteral("/data/dd");
    // The data file's path is built with the platform's own separator, so the expected text has to
    // be as well.
    const QString file = folder + QDir::separator() + "zqddi150.dat";
    EXPECT_EQ(bcpCommandLine(target, "zqddi150", folder),
              "bcp qorxdb..zqddi150 in \"" + file +
                  "\" /c -m 1 -b 1000 -C RAW -t \"|\" -S dbhost -U \"sa\" -P \"pa ss\"");
    // The final true masks the password as ****, and the error file adds -e at the very end.
    EXPECT_EQ(bcpCommandLine(target, "zqddi150", folder, "/tmp/e.err", true),
              "bcp qorxdb..zqddi150 in \"" + file +
                  "\" /c -m 1 -b 1000 -C RAW -t \"|\" -S dbhost -U \"sa\" -P \"****\" -e \"/tmp/e.err\"");
}

TEST(BcpCommandLine, ArgumentVectorCarriesNoPassword)
{
    const BcpTarget target{"qorxdb", "dbhost", "sa", "secret", "|", ""};
    const QStringList args = bcpArguments(target, "zqlgy140", "/f", "/tmp/x.err");
    // No quotes appear here, because each element reaches the program as one argument without a
    // shell splitting it.
    EXPECT_EQ(args, (QStringList{"qorxdb..zqlgy140", "in", "/f" + QString(QDir::separator()) + "zqlgy140.dat", "/c",
                                 "-m", "1", "-b", "1000", "-C", "RAW", "-t", "|", "-S", "dbhost", "-U", "sa", "-e",
                                 "/tmp/x.err"}));
    EXPECT_FALSE(args.contains("secret"));
    EXPECT_FALSE(args.contains("-P"));
}

TEST(BcpCommandLine, OracleLinesTellTheProgramTheirRowTerminator)
{
    const BcpTarget target{"repo.db", "", "", "", "|", "|"};
    const QStringList args = bcpArguments(target, "zqlgy150", "/f");
    const qsizetype r = args.indexOf("-r");
    // Must stop here on failure: with r at -1 the next check would read element 0 instead of the
    // value after -r.
    ASSERT_GE(r, 0);
    EXPECT_EQ(args.value(r + 1), "|");
    // The command text stays the original's.
    EXPECT_FALSE(bcpCommandLine(target, "zqlgy150", "/f").contains("-r"));
}
