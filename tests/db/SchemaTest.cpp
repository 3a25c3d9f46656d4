/*
 * Checks a freshly built repository against the schema definition in code, then drives the init
 * command end to end. The layout tests start from an initialised repository and compare the
 * database's own column lists with schema::findTable, then call schema::initRepository directly.
 * The command tests start without one, so init has to create the tables itself; they go through
 * runHost and judge it by exit code, captured text and what the database holds afterwards. The
 * last two tests only parse arguments and need no repository.
 */
#include "Commands.h"
#include "QorxError.h"
#include "RepositorySchema.h"
#include "TestRepository.h"

#include <gtest/gtest.h>

using qorx::QorxError;
namespace schema = qorx::schema;

namespace {

// Tables that are filled by position: their physical column count is what the writers' lines hold.
struct LayoutCase
{
    const char* table;
    int columns;
    const char* first;
    // Null where only the column count and the first name are pinned; the last-name check is then
    // skipped.
    const char* last;
};

const LayoutCase kLayouts[] = {
    {"zqddi100", 6, "appl", "extn"},   {"zqddi140", 4, "appl", "flno"},   {"zqddi150", 14, "appl", "dsca"},
    {"zqddi160", 7, "appl", "chld"},   {"zqddi200", 31, "appl", "pt24"},  {"zqddi220", 15, "appl", "diga"},
    {"zqddi230", 6, "appl", "edes"},   {"zqlgy140", 9, "appl", nullptr},  {"zqlgy150", 11, "appl", "epos"},
    {"zqddc140", 5, "runn", "flno"},   {"zqddc150", 26, "runn", nullptr}, {"zqddc160", 9, "runn", nullptr},
    {"zqddc200", 58, "runn", nullptr}, {"zqddc220", 26, "runn", nullptr}, {"zqddc230", 9, "runn", nullptr},
    {"zqldc140", 5, "runn", "flno"},   {"zqldc141", 23, "runn", nullptr}, {"zqldc150", 18, "runn", nullptr},
    {"zqmpc110", 6, "mpcr", "actn"},   {"zqmpc150", 7, "mpcr", "actn"},   {"zqmap100", 18, "mprf", "apln"},
    {"zqmap145", 16, "mprf", "txtn"},  {"zqmap125", 16, "mprf", "comt"},  {"zqlib105", 13, "mprf", "comt"},
};

class SchemaLayoutTest : public qorx::test::RepositoryTest {};

TEST_P(SchemaLayoutTest, PositionalTablesHaveTheirColumnCountInTheDatabase)
{
    for (const LayoutCase& l : kLayouts) {
        SCOPED_TRACE(l.table);
        const QStringList cols = connection().columns(QString::fromLatin1(l.table));
        // Stops the test on a mismatch, because first() and last() below must not be called on an
        // empty list. Tables later in the array then go unchecked in that run.
        ASSERT_EQ(cols.size(), l.columns);
        EXPECT_EQ(cols.first(), QString::fromLatin1(l.first));
        if (l.last) {
            EXPECT_EQ(cols.last(), QString::fromLatin1(l.last));
        }
        // Compares names and order over the whole list, so two swapped middle columns fail here
        // although count, first and last still match.
        EXPECT_EQ(cols, schema::findTable(QString::fromLatin1(l.table))->columnNames());
    }
}

TEST_P(SchemaLayoutTest, NamedColumnsTheReadersUseSitWhereTheyExpectThem)
{
    // Read by position elsewhere: the comb pair of the field results, rule text and documentation
    // of rule revisions, the tenth profile column.
    const auto* ddc150 = schema::findTable(QStringLiteral("zqddc150"));
    // columnIndex counts from 0, so 12 and 13 are the thirteenth and fourteenth columns. Inserting
    // a column before any of these shifts the positions that readers rely on.
    EXPECT_EQ(ddc150->columnIndex(QStringLiteral("scom")), 12);
    EXPECT_EQ(ddc150->columnIndex(QStringLiteral("tcom")), 13);
    EXPECT_EQ(schema::findTable(QStringLiteral("zqmap145"))->columnIndex(QStringLiteral("mrul")), 10);
    EXPECT_EQ(schema::findTable(QStringLiteral("zqmap140"))->columnIndex(QStringLiteral("txtn")), 12);
    EXPECT_EQ(schema::findTable(QStringLiteral("zqmap100"))->columnIndex(QStringLiteral("dsca")), 9);
}

TEST_P(SchemaLayoutTest, InitRefusesAnExistingRepositoryAndChangesNothing)
{
    // The row is a witness: if the refused init had recreated the table, the count below would be
    // 0 instead of 1.
    connection().exec(QStringLiteral("insert into zqmap150 (func, defn) values (?, ?)"), {"f", "d"});
    EXPECT_THROW(schema::initRepository(connection(), false), QorxError);
    EXPECT_EQ(connection().scalar(QStringLiteral("select count(*) from zqmap150")).toLongLong(), 1);
}

TEST_P(SchemaLayoutTest, AddMissingCreatesOnlyTheMissingTables)
{
    connection().exec(QStringLiteral("insert into zqmap150 (func, defn) values (?, ?)"), {"f", "d"});
    connection().exec(QStringLiteral("DROP TABLE zqmpc150"));
    const schema::InitResult r = schema::initRepository(connection(), true);
    // Comparing the whole list also proves that no table still present is reported as created.
    EXPECT_EQ(r.created, QStringList{QStringLiteral("zqmpc150")});
    EXPECT_TRUE(connection().tableExists(QStringLiteral("zqmpc150")));
    EXPECT_EQ(connection().scalar(QStringLiteral("select count(*) from zqmap150")).toLongLong(), 1);
}

QORX_INSTANTIATE_REPOSITORY_TEST(SchemaLayoutTest);

class InitCommandTest : public qorx::test::RepositoryTest
{
protected:
    // The first init in each test must find no tables, since without --add-missing it refuses an
    // existing repository.
    bool initialiseRepository() const override { return false; }

    // Runs the host in this process with its output going to the caller's strings. The streams
    // append, so a caller that reuses a string clears it first to see one run's text alone.
    int run(const QStringList& args, QString* out, QString* err)
    {
        QTextStream o(out), e(err);
        qorx::host::Io io{o, e};
        const int rc = qorx::host::runHost(args, io);
        // The streams buffer, so the strings are complete only after a flush.
        o.flush();
        e.flush();
        return rc;
    }
};

TEST_P(InitCommandTest, CreatesTheRepositoryOnceAndRefusesTheSecondTime)
{
    QString out, err;
    ASSERT_EQ(run({"init", "--repo", repoString()}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(connection().tableExists(QStringLiteral("zqmap120")));
    // Takes the first word after the last colon as the number of tables: text ending in ": 42
    // tables" would give 42. Text without a number there gives 0 and fails, so the wording of
    // init's message matters to this test.
    EXPECT_EQ(int(schema::tables().size()), out.section(QLatin1Char(':'), -1).trimmed().section(' ', 0, 0).toInt());
    const QString password = qorx::db::ConnectionInfo::parse(repoString()).password;
    // Every string contains the empty string, so without a password the check below would always
    // fail.
    if (!password.isEmpty()) {
        EXPECT_FALSE(out.contains(password));
    }

    out.clear();
    EXPECT_EQ(run({"init", "--repo", repoString()}, &out, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("--add-missing"))) << err.toStdString();
    err.clear();
    // Also covers the --repo=value spelling, and that adding to a complete repository succeeds.
    EXPECT_EQ(run({"init", "--add-missing", "--repo=" + repoString()}, &out, &err), 0) << err.toStdString();
}

// A repository made before the comparisons read in the order "NULLS FIRST" has indexes that hold
// nulls last on PostgreSQL, and none in field-name order for legacy fields: `init --add-missing`
// adds the comparisons' indexes beside them.
TEST_P(InitCommandTest, AddMissingGivesAnEarlierRepositoryTheIndexesTheComparisonsRead)
{
    QString out, err;
    ASSERT_EQ(run({"init", "--repo", repoString()}, &out, &err), 0) << err.toStdString();
    struct Earlier
    {
        const char* table;
        const char* columns; // of the one index it had
        const char* last;    // the last column of the index the comparison reads
    };
    const Earlier cases[] = {{"zqddi150", "appl, cpac, cmod, flno, fdnm", "fdnm"},
                             {"zqlgy150", "appl, cpac, cmod, flno, seqn", "flna"}};
    const bool pg = connection().engine() == qorx::db::Engine::PostgreSQL;
    for (const Earlier& k : cases) {
        const QString table = QString::fromLatin1(k.table);
        // Clears all four index names so that the one created next is the only one left of them;
        // IF EXISTS passes over names a table doesn't have.
        for (const char* suffix : {"_ix1", "_ix2", "_nf1", "_nf2"})
            connection().exec(QStringLiteral("DROP INDEX IF EXISTS ") + table + QLatin1String(suffix));
        connection().exec(
            QStringLiteral("CREATE INDEX %1_ix1 ON %1 (%2)").arg(table, QLatin1String(k.columns)));
    }
    ASSERT_EQ(run({"init", "--add-missing", "--repo", repoString()}, &out, &err), 0) << err.toStdString();
    for (const Earlier& k : cases) {
        SCOPED_TRACE(k.table);
        // The pattern is matched against the end of the index definition. On PostgreSQL the old
        // zqddi150 index ends in "fdnm)" and misses "%fdnm NULLS FIRST)", so a new one is needed.
        // On SQLite the pattern is "%fdnm)", which the old index already meets, while the old
        // zqlgy150 index ends in "seqn)" and meets neither form.
        const QString ending =
            QLatin1String(k.last) + (pg ? QStringLiteral(" NULLS FIRST)") : QStringLiteral(")"));
        const QString sql =
            pg ? QStringLiteral("select count(*) from pg_indexes where tablename = ? and indexdef like ?")
               : QStringLiteral("select count(*) from sqlite_master where type = 'index' and tbl_name = ? "
                                "and sql like ?");
        const QVariantList params{QString::fromLatin1(k.table), QStringLiteral("%") + ending};
        // Exactly one: 0 means the index was not added, 2 that a duplicate was put beside one that
        // already served.
        EXPECT_EQ(connection().scalar(sql, params).toInt(), 1);
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(InitCommandTest);

TEST(InitCommandArgs, UnknownProviderFailsWithItsName)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    qorx::host::Io io{o, e};
    EXPECT_EQ(qorx::host::runHost({"init", "--repo", "Provider=Jet;Data Source=x.mdb"}, io), 1);
    // Without this the message could still sit in the stream's buffer and err would be empty.
    e.flush();
    EXPECT_TRUE(err.contains(QStringLiteral("Jet"))) << err.toStdString();
}

TEST(InitCommandArgs, RepoWithoutValueIsAnError)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    qorx::host::Io io{o, e};
    EXPECT_NE(qorx::host::runHost({"init", "--repo"}, io), 0);
}

} // namespace
