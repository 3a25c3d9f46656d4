// The dictionary commands killed for real while they load: `qorx` runs as a process whose bulk-copy
// program is a stand-in that copies a table with the real one and then ends `qorx` with a signal.
// Whatever table it was killed after, the repository is wholly the old dictionary once a recovery
// has looked at it, or wholly the new one once the load has run again, and no file keeps a password.

#include "QtPrinters.h"

#include "DictionaryLines.h"
#include "RepositoryFixture.h"
#include "TestRepository.h"
#include "TextStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace qorx;

namespace {

// Creates the parent folders first, since each table of the dictionary lies in a folder of its
// own. Lines are joined with CR LF and the last one gets a CR LF too.
void put(const QString& path, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(path).path());
    writeLatin1File(path, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Every table, domain and constant of a small dictionary; `variant` goes into the data so that
// the old and the new dictionary differ in every table.
void writeDictionary(const QString& dir, const QString& variant)
{
    // The old tree has to go first: the second table's path contains the variant, so without this
    // tdold001 would still lie beside tdnew001 and be loaded with the new dictionary.
    QDir(dir).removeRecursively();
    // This table has the same name in both variants; only the DEFA text differs, so a load has to
    // replace its rows, not just add or drop a table.
    put(dir + "/tccom/dtccom001",
        {"F", "x:NAME:tccom001.cuno", "x:DEFA:" + variant, "F", "x:NAME:tccom001.keyc", "x:DBAS:0",
         "x:CHIL:tccom001.cuno", "I", "x:IDNO:1", "x:KEYF:tccom001.cuno", "S"});
    // Here the table itself changes, from tdold001 to tdnew001, which covers a table that vanishes
    // and one that appears.
    put(dir + "/td" + variant + "/dtd" + variant + "001", {"F", "x:NAME:td" + variant + "001.orno", "S"});
    put(dir + "/dtc.pd/dtc.pd",
        {"D", "tc:NAME:tc" + variant, "tc:TYPE:E", "tc:BSET:1", "X001" + variant + "~Yes"});
}

// One way of ending a run and what follows it; combined with an engine it makes one test.
struct Stop
{
    // Becomes the end of the generated test name, so it may hold only letters, digits and
    // underscores and must be unique within its suite.
    const char* name;
    // Counts from 1, and must not exceed the number of copies the command makes: otherwise the
    // signal is never sent and the check for a crashed run fails.
    int afterCopy;      // the bulk copy after which the command is ended
    const char* signal; // KILL, TERM or INT
    bool rerun;         // afterwards: run the same command again, else only --recover
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its output; without it
// a Stop would be printed as raw bytes.
void PrintTo(const Stop& s, std::ostream* os)
{
    *os << s.name;
}

// RepositoryTest is parameterised by the engine; these tests take both from one tuple.
class InterruptedRun : public ::testing::TestWithParam<std::tuple<db::Engine, Stop>>
{
protected:
    // A skip here returns before m_repo is set, and GoogleTest then doesn't run the test body, so
    // the bodies can use m_repo without checking it.
    void SetUp() override
    {
        if (engine() == db::Engine::PostgreSQL && !test::TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        m_repo = std::make_unique<test::TestRepository>(engine());
        m_work = m_repo->folder();
        QDir().mkpath(m_work + "/bin");
        QDir().mkpath(m_work + "/temp");
    }
    db::Engine engine() const { return std::get<0>(GetParam()); }
    const Stop& stop() const { return std::get<1>(GetParam()); }
    // The test's own connection to the repository; each qorx process opens another through the
    // connection string.
    db::Connection& connection() { return m_repo->connection(); }

    // A bulk-copy program that runs the real one and, after its copy number `after`, ends its
    // caller with the signal.
    void stopAfter(int after, const char* signal)
    {
        const QString real = QCoreApplication::applicationDirPath() + "/bcp";
        const QString script = m_work + "/bin/bcp";
        // Each copy is a new process, so the count is kept in a file. With `after` 3, the first
        // two copies write 1 and 2 and just return the real exit code; the third writes 3 and
        // signals $PPID. The signal follows the finished copy, so that table's data has already
        // been sent. $PPID is qorx only as long as qorx starts the program directly, with no shell
        // in between.
        writeLatin1File(script, QStringLiteral("#!/bin/sh\n"
                                               "\"%1\" \"$@\"\n"
                                               "rc=$?\n"
                                               "n=$(( $(cat \"%2/copies\" 2>/dev/null || echo 0) + 1 ))\n"
                                               "echo $n > \"%2/copies\"\n"
                                               "if [ $n -eq %3 ]; then kill -%4 $PPID; fi\n"
                                               "exit $rc\n")
                                    .arg(real, m_work)
                                    .arg(after)
                                    .arg(QLatin1String(signal)));
        QFile::setPermissions(script,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A missing counter file reads as 0, so the next copy is number 1.
        QFile::remove(m_work + "/copies");
    }

    // How a process ended and what it printed; rc means something only when crashed is false.
    struct Run
    {
        bool crashed;
        int rc;
        QString out, err;
    };
    // `qorx ARGS` as a process; with `stopping` through the stand-in that ends it.
    Run qorx(const QStringList& args, bool stopping)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Puts temporary files under the work folder, where expectNoFileHolds searches.
        env.insert("QORX_TEMP", m_work + "/temp");
        if (stopping)
            env.insert("QORX_BIN_PATH", m_work + "/bin");
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/qorx",
                args + QStringList{"--repo", m_repo->connectionString()});
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(p.waitForFinished(60000));
        // Done before returning, so that the next command of the test doesn't run into locks of a
        // session that is already dead.
        waitForEndedSessions();
        // On Unix CrashExit means that a signal ended the process. A run that catches TERM or INT
        // and then exits with an ordinary code doesn't count as crashed.
        return {p.exitStatus() == QProcess::CrashExit, p.exitCode(),
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    // The server ends a killed client's session, and with it its locks, a moment later.
    void waitForEndedSessions()
    {
        // SQLite has no server session to wait for; the system drops a process's file locks when
        // it ends.
        if (engine() != db::Engine::PostgreSQL)
            return;
        QElapsedTimer waited;
        waited.start();
        // Polls every 10 ms for at most 10 s. The count takes in every advisory lock in this
        // database, so the test's own connection must hold none while it waits.
        while (connection()
                       .scalar("select count(*) from pg_locks l join pg_database d on d.oid = l.database "
                               "where l.locktype = 'advisory' and d.datname = current_database()")
                       .toLongLong() > 0 &&
               waited.elapsed() < 10000)
            QThread::msleep(10);
        EXPECT_LT(waited.elapsed(), 10000) << "the killed run's session still holds its locks";
    }

    // Turns each row into one line such as `table: value|value`, so that whole states can be
    // compared and searched as text. NULL becomes an empty string and can't be told from empty
    // text.
    QStringList rows(const QStringList& tables)
    {
        QStringList out;
        for (const QString& t : tables) {
            db::Rows r = connection().query("select * from " + t);
            while (r.next()) {
                QStringList values;
                for (int i = 0; i < r.columnCount(); ++i)
                    values << (r.isNull(i) ? QString() : r.value(i).toString());
                out << t + ": " + values.join("|");
            }
        }
        // Without an ORDER BY the row order is up to the engine; sorting makes two snapshots with
        // the same rows equal.
        out.sort();
        return out;
    }

    // No file under the work folder holds the text.
    void expectNoFileHolds(const QString& secret)
    {
        // Hidden files are included, so a leftover whose name starts with a dot is searched too.
        QDirIterator it(m_work, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The repository itself keeps the source's login, as it always has.
            if (QFileInfo(path).fileName().contains(".db"))
                continue;
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) {
                // Compares bytes, so the file needn't be text.
                EXPECT_FALSE(f.readAll().contains(secret.toLatin1())) << path.toStdString();
            }
        }
    }

    std::unique_ptr<test::TestRepository> m_repo;
    QString m_work;
};

// A suite of its own over the shared fixture, so that it can be instantiated with its own list of
// stops.
class InterruptedDictionaryLoad : public InterruptedRun
{
};

// Loads the old dictionary in full and records its rows, then has the load of the new one ended
// partway. After that the same load must bring in the new dictionary, or --recover must bring back
// exactly the recorded rows.
TEST_P(InterruptedDictionaryLoad, IsWhollyOldOrWhollyNewOnceLookedAt)
{
    QStringList tables;
    // The list comes from the program's own table definitions, so a table added there is compared
    // here as well.
    for (int t = 0; t < dict::DdTableCount; ++t)
        tables << dict::ddTableName(dict::ddTableAt(t));
    const QString folder = m_work + "/dd";
    const QStringList load{"load-dictionary", "--application", "APP", "--folder", folder, "--overwrite"};

    writeDictionary(folder, "old");
    const Run first = qorx(load, false);
    ASSERT_EQ(first.rc, 0) << first.err.toStdString();
    const QStringList before = rows(tables);
    // Replaces the files after the snapshot; the killed load and the rerun both read the new
    // variant.
    writeDictionary(folder, "new");

    stopAfter(stop().afterCopy, stop().signal);
    const Run killed = qorx(load, true);
    ASSERT_TRUE(killed.crashed) << killed.err.toStdString();

    if (stop().rerun) {
        const Run again = qorx(load, false);
        ASSERT_EQ(again.rc, 0) << again.err.toStdString();
        // The rerun has to undo the interrupted load before it loads, and say so on the error
        // stream.
        EXPECT_TRUE(again.err.contains("was undone")) << again.err.toStdString();
        const QStringList after = rows(tables);
        // Counts rows whose first column is APP. Both variants have the same shape, so the number
        // must match the old one; leftover or doubled rows would raise it.
        EXPECT_EQ(after.filter(": APP|").size(), before.size());
        EXPECT_TRUE(after.filter("old").isEmpty()) << after.join("\n").toStdString();
        // Counts rows, not occurrences, and depends on where writeDictionary puts the variant;
        // change the two together.
        EXPECT_EQ(after.filter("new").size(), 5);
    } else {
        const Run recovered = qorx({"load-dictionary", "--recover", "APP"}, false);
        ASSERT_EQ(recovered.rc, 0) << recovered.err.toStdString();
        EXPECT_EQ(recovered.out, "Recovered dictionary APP: the interrupted load was undone\n");
        EXPECT_EQ(rows(tables), before);
        // A second recovery finds nothing, which shows that the first one also cleared the record
        // of the interrupted load.
        const Run nothing = qorx({"load-dictionary", "--recover", "APP"}, false);
        EXPECT_EQ(nothing.out, "Nothing to recover for dictionary APP\n");
    }
}

// Stops 1 to 7 cover each of the first seven copies, with recovery after the odd ones and a rerun
// after the even ones. With the TERM case that makes eight stops on two engines, 16 tests.
INSTANTIATE_TEST_SUITE_P(
    Engines, InterruptedDictionaryLoad,
    ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                       ::testing::Values(Stop{"KilledAfterCopy1Recovered", 1, "KILL", false},
                                         Stop{"KilledAfterCopy2LoadedAgain", 2, "KILL", true},
                                         Stop{"KilledAfterCopy3Recovered", 3, "KILL", false},
                                         Stop{"KilledAfterCopy4LoadedAgain", 4, "KILL", true},
                                         Stop{"KilledAfterCopy5Recovered", 5, "KILL", false},
                                         Stop{"KilledAfterCopy6LoadedAgain", 6, "KILL", true},
                                         Stop{"KilledAfterCopy7Recovered", 7, "KILL", false},
                                         Stop{"TerminatedAfterCopy3LoadedAgain", 3, "TERM", true})),
    [](const auto& info) {
        // Each stop occurs once per engine, so the prefix keeps names apart, as in
        // SQLite_KilledAfterCopy1Recovered.
        return std::string(std::get<0>(info.param) == db::Engine::SQLite ? "SQLite_" : "PostgreSQL_") +
               std::get<1>(info.param).name;
    });

// A profile whose target's dictionary load was ended halfway: both generators refuse it naming the
// load and the recovery, before they write anything, instead of finding no mapping object in a
// dictionary that is neither the old one nor the new one; once recovered, that refusal is gone.
class GenerationAfterAnInterruptedLoad : public InterruptedRun
{
};

TEST_P(GenerationAfterAnInterruptedLoad, NamesTheLoadAndItsRecovery)
{
    const QString folder = m_work + "/dd";
    const QStringList load{"load-dictionary", "--application", "APP", "--folder", folder, "--overwrite"};
    writeDictionary(folder, "old");
    ASSERT_EQ(qorx(load, false).rc, 0);
    // The values go in by position. The leading 1 is the number passed as --profile below, and APP
    // is the application whose load gets killed.
    test::fixture::insertRow(connection(), "zqmap100",
                             {1, "LEG", "APP", "B61A", "01", "CUS1", QVariant(), QVariant(), QVariant(),
                              "Profile", "N", 1, QByteArray("admin"), QVariant(), QVariant(), QVariant(),
                              QVariant(), QVariant()});
    writeDictionary(folder, "new");
    stopAfter(stop().afterCopy, stop().signal);
    ASSERT_TRUE(qorx(load, true).crashed);

    const QString out = m_work + "/xml";
    QDir().mkpath(out);
    // Both commands meet the same interrupted state, so a refusal must leave it as it is: if the
    // first command undid the load, the second would no longer be refused.
    for (const char* command : {"generate-xml", "generate-legacy-xml"}) {
        SCOPED_TRACE(command);
        const QStringList generate{
            QLatin1String(command), "--profile", "1", "--objects", "tccom001", "--out", out};
        const Run refused = qorx(generate, false);
        EXPECT_EQ(refused.rc, 1);
        // The expected text stops at the opening parenthesis, so the detail inside it may vary.
        EXPECT_TRUE(
            refused.err.contains(QStringLiteral("qorx %1: a load of the dictionary of application APP "
                                                "did not finish (")
                                     .arg(QLatin1String(command))))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains("run qorx load-dictionary --recover APP"))
            << refused.err.toStdString();
        EXPECT_FALSE(refused.err.contains("select a valid range")) << refused.err.toStdString();
        // Checked after each command, so a file written before the refusal fails the test.
        EXPECT_TRUE(QDir(out).isEmpty());
    }
    ASSERT_EQ(qorx({"load-dictionary", "--recover", "APP"}, false).rc, 0);
    const Run after =
        qorx({"generate-legacy-xml", "--profile", "1", "--objects", "tccom001", "--out", out}, false);
    // The exit code isn't checked: the test sets up no mapping objects, so generation may still
    // fail for another reason. Only the refusal has to be gone.
    EXPECT_FALSE(after.err.contains("did not finish")) << after.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, GenerationAfterAnInterruptedLoad,
                         ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                                            ::testing::Values(Stop{"KilledAfterCopy2", 2, "KILL", false})),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == db::Engine::SQLite
                                                    ? "SQLite_"
                                                    : "PostgreSQL_") +
                                    std::get<1>(info.param).name;
                         });

class InterruptedSourceImport : public InterruptedRun
{
};

// Imports one table, changes the source, then has a wider import ended partway. Besides the
// old-or-new check it follows the password file, which may outlast a KILL but not the recovery or
// the rerun.
TEST_P(InterruptedSourceImport, IsWhollyOldOrWhollyNewOnceLookedAtAndLeavesNoPassword)
{
    const QStringList tables{"zqlgy140", "zqlgy150"};
    const QString sourceFile = m_work + "/legacy.db";
    {
        auto source = db::Connection::open(sourceFile, db::OpenMode::CreateIfMissing);
        source->exec("CREATE TABLE customers (cust_no CHAR(6), name VARCHAR(35))");
        source->exec("CREATE TABLE items (item_no VARCHAR(16))");
    }
    // A text distinctive enough to search for in every file at the end.
    const QString secret = QStringLiteral("pw-of-the-source");
    const QString source = "Provider=SQLite;Data Source=" + sourceFile + ";Password=" + secret;
    const QStringList import{"import-source", "--application",   "LEG",     "--source",       source,
                             "--tables",      "customers,items", "--files", m_work + "/files"};

    // The first import takes customers only, so the later one differs twice: items is new, and
    // customers has gained a column.
    const Run first = qorx({"import-source", "--application", "LEG", "--source", source, "--tables",
                            "customers", "--files", m_work + "/files"},
                           false);
    ASSERT_EQ(first.rc, 0) << first.err.toStdString();
    const QStringList before = rows(tables);
    {
        auto s = db::Connection::open(sourceFile);
        s->exec("ALTER TABLE customers ADD COLUMN email VARCHAR(60)");
    }

    stopAfter(stop().afterCopy, stop().signal);
    const Run killed = qorx(import, true);
    ASSERT_TRUE(killed.crashed) << killed.err.toStdString();
    const QString passwordFile = m_work + "/files/Applications/LEG/zqlgy140.dat";
    // KILL can't be caught, but TERM and INT can: for those the run must delete the file and still
    // die by the signal, since crashed was asserted above.
    if (QLatin1String(stop().signal) == QLatin1String("KILL")) {
        // A killed process cannot clean up; its file was never anyone else's to read.
        ASSERT_TRUE(QFile::exists(passwordFile));
        // Masks out read and write for the owner, which Qt reports under both Owner and User; any
        // bit left over, such as group read, fails the test.
        EXPECT_EQ(QFile::permissions(passwordFile) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::Permissions());
    } else {
        EXPECT_FALSE(QFile::exists(passwordFile));
    }

    if (stop().rerun) {
        const Run again = qorx(import, false);
        ASSERT_EQ(again.rc, 0) << again.err.toStdString();
        const QStringList after = rows(tables);
        // 4 fits one row for the table and one for each of its columns cust_no, name and email;
        // likewise 2 for items with its single column. Rows left from the first import would raise
        // the count.
        EXPECT_EQ(after.filter("|customers|").size(), 4);
        EXPECT_EQ(after.filter("|items|").size(), 2);
        EXPECT_EQ(after.filter("email").size(), 1);
    } else {
        const Run recovered = qorx({"import-source", "--recover", "LEG"}, false);
        ASSERT_EQ(recovered.rc, 0) << recovered.err.toStdString();
        EXPECT_EQ(rows(tables), before);
    }
    // Runs after both endings, so a password file left by KILL must be gone or emptied of the
    // password by now.
    expectNoFileHolds(secret);
}

// Both copies are covered by KILL and by a signal that can be caught, TERM after the first and INT
// after the second.
INSTANTIATE_TEST_SUITE_P(
    Engines, InterruptedSourceImport,
    ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                       ::testing::Values(Stop{"KilledAfterCopy1Recovered", 1, "KILL", false},
                                         Stop{"KilledAfterCopy2LoadedAgain", 2, "KILL", true},
                                         Stop{"TerminatedAfterCopy1Recovered", 1, "TERM", false},
                                         Stop{"InterruptedAfterCopy2LoadedAgain", 2, "INT", true})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == db::Engine::SQLite ? "SQLite_" : "PostgreSQL_") +
               std::get<1>(info.param).name;
    });

} // namespace
