/*
 * Checks the loading of data files and of rows made in memory against a repository database. A
 * test writes a file into the repository's folder, passes it to bulkLoad on the fixture's
 * connection, then reads back the table and the error file. The rule behind most of the tests is
 * that a call loads everything or nothing, also when it runs inside a transaction the caller has
 * opened. The later tests cover lines that cross a read block, the memory a large file needs, and
 * insertRows with a producer.
 */
#include "QorxError.h"
#include "TestRepository.h"
#include "db/BulkLoader.h"
#include "db/Database.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using qorx::QorxError;
using qorx::db::BulkLoadOptions;
using qorx::db::bulkLoad;

namespace {

// Gives the tests helpers to write a data file, to read rows back as text and to count them, on
// the repository the test parameter selects.
class BulkLoaderTest : public qorx::test::RepositoryTest
{
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        // WriteOnly truncates, so a later case with the same name leaves nothing of the earlier
        // content. The file is closed on return, and the path can go straight into the load call.
        const QString path = repo().folder() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QStringList rows(const QString& sql)
    {
        QStringList out;
        auto r = connection().query(sql);
        while (r.next()) {
            QStringList values;
            // A null is written as <null> because its text would otherwise be empty and look the
            // same as an empty string. Commas inside values are not marked, so test data should
            // avoid them.
            for (int i = 0; i < r.columnCount(); ++i)
                values << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
            out << values.join(QLatin1Char(','));
        }
        return out;
    }
    qint64 count(const char* table)
    {
        // The name goes into the statement as it stands, so pass fixed table names only.
        return connection().scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong();
    }
    QString errorFile() { return repo().folder() + QStringLiteral("/Upload_Err.TXT"); }
};

// One file content with the options to read it by and the rows it must give.
struct FormatCase
{
    const char* name;
    QByteArray content;
    const char* separator;
    bool oracle;
    QStringList expected; // rows of zqddi140 ordered by flno
};

// An empty value loads as null. With the Oracle terminator one closing bar is dropped first, so
// "A1|tc|mod|001|" has four values and "A1|tc|mod||" ends in an empty one. With "~|~" as separator
// the single bar in "m|d" is data. The bytes are read as Latin-1, and backslashes, tabs and quotes
// have no special meaning. The control-character literal is split before 001 because a hex escape
// would swallow the digits after it.
const FormatCase kFormats[] = {
    {"CrLfLinesEmptyValueIsNull", "A1|tc|mod|001\r\nA1||mod|002\r\n", "|", false,
     {"A1,tc,mod,001", "A1,<null>,mod,002"}},
    {"TrailingSeparatorFillsTheLastColumn", "A1|tc|mod|\r\n", "|", false, {"A1,tc,mod,<null>"}},
    {"LastLineWithoutBreakAndBareLf", "A1|tc|mod|001\nA1|tc|mod|002", "|", false, {"A1,tc,mod,001", "A1,tc,mod,002"}},
    {"OracleTerminatorIsDropped", "A1|tc|mod|001|\r\nA1|tc|mod||\r\n", "|", true, {"A1,tc,mod,<null>", "A1,tc,mod,001"}},
    {"MultiCharacterSeparator", "A1~|~tc~|~m|d~|~001\r\n", "~|~", false, {"A1,tc,m|d,001"}},
    {"ControlCharacterSeparator", "A1\x01tc\x01mod\x01" "001\r\n", "\x01", false, {"A1,tc,mod,001"}},
    {"SingleByteCodesBecomeTheirCharacters", "A\xe9|t\\c|m\tod|0\"1'\r\n", "|", false,
     {QString::fromUtf8("A\u00e9,t\\c,m\tod,0\"1'")}},
    {"EmptyFileLoadsNothing", "", "|", false, {}},
};

TEST_P(BulkLoaderTest, ReadsTheBulkLoadFormat)
{
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        // The cases share one table within the test, and rows of the previous case would spoil the
        // comparison.
        connection().exec(QStringLiteral("delete from zqddi140"));
        BulkLoadOptions o;
        o.separator = QString::fromLatin1(c.separator);
        o.oracleTerminator = c.oracle;
        o.errorFile = errorFile();
        const auto r = bulkLoad(connection(), QStringLiteral("zqddi140"), write(QStringLiteral("zqddi140.dat"), c.content), o);
        EXPECT_EQ(r.rowsLoaded, c.expected.size());
        EXPECT_EQ(r.rowsRejected, 0);
        // PostgreSQL sorts nulls last and SQLite sorts them first; turning a null into an empty
        // text gives one order on both. This is why the null row comes first in the Oracle case.
        EXPECT_EQ(rows(QStringLiteral("select appl, cpac, cmod, flno from zqddi140 order by coalesce(flno, '')")), c.expected);
        ASSERT_TRUE(QFileInfo::exists(errorFile()));
        EXPECT_EQ(QFileInfo(errorFile()).size(), 0);
    }
}

TEST_P(BulkLoaderTest, FieldLineWithTrailingSeparatorFillsAllFourteenColumns)
{
    // Thirteen bars make fourteen values, the last one empty. Without the closing bar the line
    // would be one value short. No options are passed, so this also relies on the bar as default
    // separator.
    const QByteArray line = "APP|tc|mod|001|name(2)|3|N|tcdom|2|Y||rf|1|\r\n";
    const auto r = bulkLoad(connection(), QStringLiteral("zqddi150"), write(QStringLiteral("zqddi150.dat"), line));
    EXPECT_EQ(r.rowsLoaded, 1);
    EXPECT_EQ(rows(QStringLiteral("select fdnm, fdno, dept, iniv, refm, dsca from zqddi150")),
              QStringList{"name(2),3,2,<null>,1,<null>"});
    // The text form of a row reads 3 for a number and for a string alike, so the type is checked
    // on its own: the value must have been stored as an integer.
    EXPECT_EQ(connection().scalar(QStringLiteral("select fdno from zqddi150")).typeId(), QMetaType::LongLong);
}

TEST_P(BulkLoaderTest, LineWithWrongValueCountRejectsTheWholeFile)
{
    const QByteArray content = "A1|tc|mod|001\r\nA1|tc|mod\r\nA1|tc|mod|003\r\nA1|tc|mod|004|x\r\n";
    BulkLoadOptions o;
    o.errorFile = errorFile();
    try {
        bulkLoad(connection(), QStringLiteral("zqddi140"), write(QStringLiteral("bad.dat"), content), o);
        FAIL() << "no error";
    } catch (const QorxError& e) {
        // The message names the first wrong line.
        EXPECT_TRUE(e.description().contains(QStringLiteral("line 2"))) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("nothing was loaded")));
    }
    EXPECT_EQ(count("zqddi140"), 0);
    QFile f(errorFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray err = f.readAll();
    // The error file holds both wrong lines as they were written, line break included, and not the
    // good first line. So reading goes on after the first mistake, although nothing will be
    // loaded.
    EXPECT_TRUE(err.contains("A1|tc|mod\r\n"));
    EXPECT_TRUE(err.contains("A1|tc|mod|004|x\r\n"));
    EXPECT_FALSE(err.contains("|001"));
}

TEST_P(BulkLoaderTest, RowTheEngineRefusesUndoesTheWholeFile)
{
    // The second line repeats the first one's key.
    const QByteArray content = "f1|d1|h1\r\nf1|d2|h2\r\n";
    // Both lines have the right number of values, so the refusal comes from the database on the
    // second row, after the first was accepted. The first row then has to be undone.
    BulkLoadOptions o;
    o.errorFile = errorFile();
    EXPECT_THROW(bulkLoad(connection(), QStringLiteral("zqmap150"), write(QStringLiteral("zqmap150.dat"), content), o),
                 QorxError);
    EXPECT_EQ(count("zqmap150"), 0);
    EXPECT_GT(QFileInfo(errorFile()).size(), 0);
}

TEST_P(BulkLoaderTest, MissingTableAndMissingFileAreNamed)
{
    BulkLoadOptions o;
    o.errorFile = errorFile();
    try {
        bulkLoad(connection(), QStringLiteral("zqnothere"), write(QStringLiteral("x.dat"), "a|b\r\n"), o);
        FAIL() << "no error";
    } catch (const QorxError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("zqnothere")));
    }
    // A load that fails before any line is judged still writes to the error file, so a caller who
    // looks only at its size notices the failure.
    EXPECT_GT(QFileInfo(errorFile()).size(), 0);
    try {
        bulkLoad(connection(), QStringLiteral("zqddi140"), repo().folder() + QStringLiteral("/none.dat"));
        FAIL() << "no error";
    } catch (const QorxError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("none.dat")));
    }
    // The file passed here exists, having just been filled by the first load, so it is the table
    // name that must be refused and not a missing file.
    EXPECT_THROW(bulkLoad(connection(), QStringLiteral("zqddi140; drop table zqmap100"), errorFile()), QorxError);
}

TEST_P(BulkLoaderTest, LoadsInsideTheCallersTransaction)
{
    const QString good = write(QStringLiteral("good.dat"), "A1|tc|mod|001\r\n");
    const QString bad = write(QStringLiteral("dup.dat"), "f1|d|h\r\nf1|d|h\r\n");
    {
        qorx::db::Transaction tx(connection());
        connection().exec(QStringLiteral("insert into zqmap150 (func, defn) values (?, ?)"), {"kept", "d"});
        // The failed load may undo its own rows but not the caller's. PostgreSQL refuses further
        // statements in a transaction after an error unless it goes back to a savepoint, so the
        // next load and the commit also show that the transaction is still usable.
        EXPECT_THROW(bulkLoad(connection(), QStringLiteral("zqmap150"), bad), QorxError);
        EXPECT_EQ(bulkLoad(connection(), QStringLiteral("zqddi140"), good).rowsLoaded, 1);
        tx.commit();
    }
    EXPECT_EQ(rows(QStringLiteral("select func from zqmap150")), QStringList{"kept"});
    EXPECT_EQ(count("zqddi140"), 1);
    {
        // Left without commit, so the load is undone when tx goes out of scope and the count stays
        // 1. A load that committed by itself would make it 2.
        qorx::db::Transaction tx(connection());
        bulkLoad(connection(), QStringLiteral("zqddi140"), good);
    }
    EXPECT_EQ(count("zqddi140"), 1);
}

// The file is read in blocks: lines whose ends fall where a block ends (around the 256 KiB mark),
// and lines longer than a block, load as written.
TEST_P(BulkLoaderTest, LinesCutWhereTheFileIsReadInBlocksLoadAsWritten)
{
    struct Row
    {
        const char* name;
        // The file offset of the first line's LF, or -1; then the length of the second line's
        // definition, which ends the file without a line break when `lastUnended` is set.
        qsizetype lf;
        qsizetype second;
        bool lastUnended;
    };
    // A block covers offsets 0 to 262143. An LF at 262143 ends the first block, at 262144 it opens
    // the second with its CR left behind, and at 262145 the CR opens the second block. A line of
    // 700000 bytes spans more than two blocks, and the last case ends the file inside a line
    // longer than one.
    const Row cases[] = {
        {"LfIsTheLastByteOfTheFirstBlock", 262143, 10, false},
        {"CrEndsTheFirstBlockAndLfBeginsTheNext", 262144, 10, false},
        {"CrBeginsTheSecondBlock", 262145, 10, false},
        {"LineLongerThanTwoBlocks", 700000, 10, false},
        {"UnendedLastLineLongerThanABlock", 1000, 400000, true},
    };
    for (const Row& c : cases) {
        SCOPED_TRACE(c.name);
        // The keys f1 and f2 come back in each case and would be refused as duplicates.
        connection().exec(QStringLiteral("delete from zqmap150"));
        const QByteArray head = "f1|";
        const QByteArray end = "|h\r\n";
        // The filler makes the LF land on the wanted offset: for 262143 it is 262143 - 3 - 4 + 1 =
        // 262137 characters, after the 3 bytes of head and before the 4 of end.
        QByteArray content = head + QByteArray(c.lf - head.size() - end.size() + 1, 'a') + end;
        // Guards the arithmetic above: if head or end is changed without it, the case would no
        // longer test its block border.
        ASSERT_EQ(content.indexOf('\n'), c.lf);
        content += "f2|" + QByteArray(c.second, 'b') + "|" + (c.lastUnended ? "" : "\r\n");
        const auto r = bulkLoad(connection(), QStringLiteral("zqmap150"), write(QStringLiteral("zqmap150.dat"), content));
        EXPECT_EQ(r.rowsLoaded, 2);
        // Comparing the length shows a byte lost or doubled at a border without printing hundreds
        // of thousands of characters on failure.
        EXPECT_EQ(rows(QStringLiteral("select func, length(defn), help from zqmap150 order by func")),
                  (QStringList{QStringLiteral("f1,%1,h").arg(c.lf - head.size() - end.size() + 1),
                               QStringLiteral("f2,%1,<null>").arg(c.second)}));
    }
}

// The process's peak resident memory so far, in KiB (VmHWM), and its present one (VmRSS).
qint64 statusKb(const char* key)
{
    // Give the key with its colon. The rest of a line such as "VmRSS:   1234 kB" is trimmed and
    // its first word read as the number; -1 means the file or the key was not found.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// A file much larger than the memory the load needs is not held whole: a dictionary file is read
// once to count its values and once to load it, and neither reading keeps what it has read.
TEST_P(BulkLoaderTest, ALargeFileIsNotHeldInMemoryWhileItLoads)
{
    const qsizetype lines = 192;
    const qsizetype definition = 256 * 1024;
    QByteArray content;
    // The parts around the definition take at most 9 bytes (f, three digits, a bar and the 4
    // closing bytes), so 16 is enough and the buffer is not reallocated while it grows.
    content.reserve(lines * (definition + 16));
    for (qsizetype i = 0; i < lines; ++i)
        content += "f" + QByteArray::number(i) + "|" + QByteArray(definition, char('a' + i % 26)) + "|h\r\n";
    const QString file = write(QStringLiteral("large.dat"), content);
    // Gives up the test's own copy of the file before the measurement starts.
    content = QByteArray();
    // The peak from here on: writing 5 sets it back to the present size.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        GTEST_SKIP() << "the peak memory of this process cannot be set back here";
    // QFile buffers the write, so the 5 reaches the kernel at the latest here. It has to do so
    // before the starting size is taken and the load begins.
    clear.close();
    // The peak has just been set back to the present size, so the later peak less this value is
    // what the load added.
    const qint64 before = statusKb("VmRSS:");
    EXPECT_EQ(bulkLoad(connection(), QStringLiteral("zqmap150"), file).rowsLoaded, lines);
    const qint64 grown = statusKb("VmHWM:") - before;
    // The file is 48 MiB; a few blocks and a row or two of it are what the load may hold.
    // AddressSanitizer holds freed memory back, so there the peak grows with the work done.
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool holdsFreedMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The nested #if is needed because a compiler without __has_feature could not parse the call,
    // even behind a defined() test in the same condition.
    constexpr bool holdsFreedMemory = true;
#else
    constexpr bool holdsFreedMemory = false;
#endif
#else
    constexpr bool holdsFreedMemory = false;
#endif
    // The limit is 16 MiB in KiB, a third of the file, so holding the file whole would exceed it.
    if (!holdsFreedMemory)
        EXPECT_LT(grown, 16 * 1024) << "the load's peak grew by " << grown << " KiB";
    EXPECT_EQ(count("zqmap150"), lines);
}

// Rows produced in memory: typed values as given, and nothing of the call when a row is refused or
// the producer fails.
TEST_P(BulkLoaderTest, InsertedRowsAreAllOrNothing)
{
    // The # makes the name valid only in quotes. insertRows is given the bare name, so the quoting
    // is its own task. The not null on column a is what later gets a row refused.
    connection().exec(QStringLiteral("create table \"odd#name\" (a text not null, b integer, c double precision)"));
    auto producer = [](std::vector<QVariantList> rows) {
        // Each closure owns a copy of the rows and its own position, hence mutable. A call fills
        // in the next row and returns true, and false ends the insert. A row whose first value is
        // "throw" makes the producer itself fail.
        return [rows, i = size_t(0)](QVariantList& values) mutable {
            if (i >= rows.size())
                return false;
            values = rows[i++];
            if (values.value(0).toString() == QLatin1String("throw"))
                throw QorxError(5, QStringLiteral("test"), QStringLiteral("the producer failed"));
            return true;
        };
    };
    EXPECT_EQ(qorx::db::insertRows(connection(), QStringLiteral("odd#name"), 3,
                                   producer({{QStringLiteral("x"), 1, 1.5}, {QStringLiteral("caf\u00e9"), QVariant(), QVariant()}})),
              2);
    // The row y is valid and is handed over first; the null in column a of the second row is
    // refused, and y must go with it.
    EXPECT_THROW(qorx::db::insertRows(connection(), QStringLiteral("odd#name"), 3,
                                      producer({{QStringLiteral("y"), 2, 0.0}, {QVariant(), 3, 0.0}})),
                 QorxError);
    // Here the failure comes from the producer and not from the database, after z was handed over.
    // It has to reach the caller and undo z just the same.
    EXPECT_THROW(qorx::db::insertRows(connection(), QStringLiteral("odd#name"), 3,
                                      producer({{QStringLiteral("z"), 4, 0.0}, {QStringLiteral("throw"), 5, 0.0}})),
                 QorxError);
    // Only the first call's rows are left, with the number types kept and the empty variants
    // stored as nulls.
    EXPECT_EQ(rows(QStringLiteral("select a, b, c from \"odd#name\" order by a")),
              (QStringList{QStringLiteral("caf\u00e9,<null>,<null>"), QStringLiteral("x,1,1.5")}));
}

QORX_INSTANTIATE_REPOSITORY_TEST(BulkLoaderTest);

} // namespace
