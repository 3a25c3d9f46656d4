// qorx generate-xml and generate-legacy-xml over repositories of many mapping objects: the peak
// memory of a run must not grow with its objects, the objects' rows are read a batch at a time
// rather than statement by statement for each object, and objects saved while a run reads them
// are written as one save each.

#include "Clock.h"
#include "ClsXMLGenerator.h"
#include "FileCipher.h"
#include "GenerationSettings.h"
#include "HostRun.h"
#include "SqlXmlRepository.h"
#include "TempDir.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <map>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

using namespace qorx;

namespace {

QString tableCode(int i)
{
    return QStringLiteral("tb%1").arg(i, 6, 10, QLatin1Char('0'));
}

// A profile with `objects` target tables, each with its dictionary (fields, an index), a header,
// main query parts, a function and a rule per field, all reading one legacy source table; with
// `sourcePerObject` each object's rules name a source table of its own, which its document reads
// while it is written.
void fillProfile(db::Connection& c, int objects, int fields, bool sourcePerObject = false)
{
    db::WriteTransaction t(c);
    c.exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, verf, relf, cusf, scme, deph) "
                          "values (1, 'SRC', 'TGT', 'B61U', 'a7', 'bnch', 'none', '00', 'none', 'N', 1)"));
    c.exec(QStringLiteral("insert into zqmap101 (mprf, levl, vers, rele, cust, pprf) values (1, 1, 'B61U', 'a7', "
                          "'bnch', 1)"));
    c.exec(QStringLiteral("insert into zqddi100 (appl, extn) values ('TGT', 1)"));
    c.exec(QStringLiteral("insert into zqddi220 (appl, cpac, cdom, type, leng, digb, diga, conv, adju) "
                          "values ('TGT', 'tc', 'd0', 'S', 12, 8, 2, 'U', 'L')"));
    c.exec(QStringLiteral("insert into zqddi220 (appl, cpac, cdom, type, leng, conv, adju) "
                          "values ('SRC', 'sr', 'text', 'S', 12, 'U', 'L')"));
    c.exec(QStringLiteral("insert into zqddi150 (appl, cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand) "
                          "values ('SRC', 'sr', 'src', '001', 's0', 1, 'N', 'srtext', 0, 'N')"));
    c.exec(QStringLiteral("insert into zqlgy140 (appl, cpac, cmod, flno, sour, logn, pswd) values "
                          "('SRC', 'zq', 'tbl', 'src', 'SRCDSN', 'user', 'pass')"));
    c.exec(QStringLiteral("insert into zqlgy150 (appl, cpac, cmod, flno, seqn, flna, dtyp) values "
                          "('SRC', 'zq', 'tbl', 'src', 1, 's0', 'S')"));
    const QString key = QStringLiteral("mprf, vers, rele, cust, tcpac, tcmod, tflno");
    db::Statement table = c.prepare(QStringLiteral("insert into zqddi140 (appl, cpac, cmod, flno) values ('TGT', ?, ?, ?)"));
    db::Statement field = c.prepare(QStringLiteral(
        "insert into zqddi150 (appl, cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, iniv) "
        "values ('TGT', ?, ?, ?, ?, ?, 'N', 'tcd0', 0, 'N', '1')"));
    db::Statement index = c.prepare(QStringLiteral(
        "insert into zqddi200 (appl, cpac, cmod, flno, indn, acti, dupl, pt01) values ('TGT', ?, ?, ?, 1, 'Y', 'N', 'f000')"));
    db::Statement header = c.prepare(QStringLiteral("insert into zqmap120 (") + key +
                                     QStringLiteral(", prtx, stat, vari, stbl, isms) values (1, 'B61U', 'a7', 'bnch', "
                                                    "?, ?, ?, 'migrate src', 'V', 'long var.n', 'src', 0)"));
    db::Statement part = c.prepare(QStringLiteral("insert into zqmap130 (") + key +
                                   QStringLiteral(", scpac, scmod, sflno, icod, qury) values (1, 'B61U', 'a7', 'bnch', "
                                                  "?, ?, ?, 'zq', 'tbl', 'src', ?, ?)"));
    db::Statement function = c.prepare(QStringLiteral("insert into zqmap160 (") + key +
                                       QStringLiteral(", func) values (1, 'B61U', 'a7', 'bnch', ?, ?, ?, "
                                                      "'function extern long f()')"));
    db::Statement rule = c.prepare(QStringLiteral("insert into zqmap140 (") + key +
                                   QStringLiteral(", dnum, fdnm, mrul, type, stat) values (1, 'B61U', 'a7', 'bnch', ?, "
                                                  "?, ?, 1, ?, ?, 0, 'A')"));
    for (int o = 0; o < objects; ++o) {
        const QString t = tableCode(o);
        const QVariantList k{t.left(2), t.mid(2, 3), t.mid(5)};
        table.exec(k);
        index.exec(k);
        header.exec(k);
        part.exec(k + QVariantList{QStringLiteral("S"), QStringLiteral("select * from src")});
        part.exec(k + QVariantList{QStringLiteral("D"), QStringLiteral("var.n = 1")});
        function.exec(k);
        for (int f = 0; f < fields; ++f) {
            const QString name = QStringLiteral("f%1").arg(f, 3, 10, QLatin1Char('0'));
            field.exec(k + QVariantList{name, f + 1});
            rule.exec(k + QVariantList{name, sourcePerObject ? QStringLiteral("sr%1.s0").arg(o, 6, 10, QLatin1Char('0'))
                                                            : QStringLiteral("src.s0")});
        }
    }
    t.commit();
}

// Starts the real program, its output going nowhere; the process id, or -1.
pid_t startQorx(const QStringList& args)
{
    const QByteArray program = (QCoreApplication::applicationDirPath() + QStringLiteral("/qorx")).toLocal8Bit();
    std::vector<QByteArray> bytes{program};
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    // Its progress lines go nowhere.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

int exitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the real program and returns its peak resident memory in KB (its exit code in `rc`).
long peakKilobytes(const QStringList& args, int& rc)
{
    const pid_t pid = startQorx(args);
    if (pid < 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return -1;
    rc = exitCode(status);
    return usage.ru_maxrss;
}

struct Generator
{
    const char* name;
    const char* command;
    double statementsPerObject; // at most
};

QStringList runArguments(const QString& command, const QString& repo, const test::TempDir& out)
{
    return {command,
            QStringLiteral("--repo"),
            repo,
            QStringLiteral("--profile"),
            QStringLiteral("1"),
            QStringLiteral("--out"),
            out.path(),
            QStringLiteral("--log"),
            out.file(QStringLiteral("run.log")),
            QStringLiteral("--range"),
            QStringLiteral("tb"),
            QStringLiteral("000"),
            QStringLiteral("000"),
            QStringLiteral("tb"),
            QStringLiteral("999"),
            QStringLiteral("999")};
}

class GenerationMemory : public ::testing::TestWithParam<std::tuple<db::Engine, Generator>>
{
protected:
    long peakFor(int objects)
    {
        test::TestRepository repo(std::get<0>(GetParam()));
        fillProfile(repo.connection(), objects, 8);
        test::TempDir out;
        const QString command = QLatin1String(std::get<1>(GetParam()).command);
        int rc = -1;
        const long peak = peakKilobytes(runArguments(command, repo.connectionString(), out), rc);
        EXPECT_EQ(rc, 0) << command.toStdString() << " over " << objects << " objects";
        EXPECT_TRUE(QFile::exists(QDir(out.path()).filePath(QStringLiteral("tb000"))));
        return peak;
    }
};

TEST_P(GenerationMemory, PeakDoesNotGrowWithTheObjects)
{
    if (std::get<0>(GetParam()) == db::Engine::PostgreSQL && !test::TestRepository::postgresAvailable())
        GTEST_SKIP() << "QORX_TEST_PG is not set";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back, so the peak grows with the work done";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back, so the peak grows with the work done";
#endif
#endif
    const long small = peakFor(300);
    const long large = peakFor(3000);
    ASSERT_GT(small, 0);
    EXPECT_LE(large, small * 12 / 10) << "peak " << small << " KB at 300 objects, " << large << " KB at 3,000";
}

TEST_P(GenerationMemory, ObjectsAreReadInBatchesNotStatementByStatement)
{
    if (std::get<0>(GetParam()) == db::Engine::PostgreSQL && !test::TestRepository::postgresAvailable())
        GTEST_SKIP() << "QORX_TEST_PG is not set";
    const int objects = 200;
    test::TestRepository repo(std::get<0>(GetParam()));
    fillProfile(repo.connection(), objects, 4);
    test::TempDir out;
    qint64 statements = 0;
    db::Connection::setStatementHookOfNewConnections([&statements](const QString&) { ++statements; });
    const test::HostRun r =
        test::runQorx(runArguments(QLatin1String(std::get<1>(GetParam()).command), repo.connectionString(), out));
    db::Connection::setStatementHookOfNewConnections({});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_GT(statements, 0);
    EXPECT_LE(double(statements) / objects, std::get<1>(GetParam()).statementsPerObject)
        << statements << " statements for " << objects << " objects";
}

// The program reads each batch's rows on a thread of its own while it writes the documents of
// the batch before, or sends a server the batch's statements before it writes the batch before,
// unless its statements are watched by a hook, when it reads every batch in turn. Both ways must
// give the same documents and log, over enough objects for several batches, each object reading
// rows of its own while the next batch is read or sent for.
TEST_P(GenerationMemory, BatchesReadAsideOrSentAheadGiveWhatBatchesReadInTurnGive)
{
    if (std::get<0>(GetParam()) == db::Engine::PostgreSQL && !test::TestRepository::postgresAvailable())
        GTEST_SKIP() << "QORX_TEST_PG is not set";
    const int objects = 150;
    test::TestRepository repo(std::get<0>(GetParam()));
    fillProfile(repo.connection(), objects, 3, true);
    const QString command = QLatin1String(std::get<1>(GetParam()).command);
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
    const auto unfix = qScopeGuard([] { Clock::reset(); });
    auto runInto = [&](const test::TempDir& out, bool watched) {
        qint64 statements = 0;
        if (watched)
            db::Connection::setStatementHookOfNewConnections([&statements](const QString&) { ++statements; });
        const test::HostRun r = test::runQorx(runArguments(command, repo.connectionString(), out));
        db::Connection::setStatementHookOfNewConnections({});
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    };
    test::TempDir inTurn, aside;
    runInto(inTurn, true);
    runInto(aside, false);
    // The run's session, which this thread keeps for its next use, plans as it did before.
    if (std::get<0>(GetParam()) == db::Engine::PostgreSQL) {
        EXPECT_EQ(db::Connection::open(repo.connectionString())->scalar(QStringLiteral("show plan_cache_mode")).toString(),
                  QStringLiteral("auto"));
    }
    auto files = [](const test::TempDir& dir) {
        std::map<QString, QByteArray> found;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                found[QDir(dir.path()).relativeFilePath(path)] = f.readAll();
        }
        return found;
    };
    std::map<QString, QByteArray> expected = files(inTurn), got = files(aside);
    if (command == QLatin1String("generate-xml")) {
        // The same run through the generator itself, which tells how many batches it read on
        // its second thread and how many it sent for ahead: none on the second thread, from a
        // server all but the first sent ahead (8, 16, 32, 32, 32 and 30 objects), from SQLite
        // none (this generator reads an engine inside the program in turn).
        test::TempDir own;
        auto repository = std::make_shared<xmlgen::SqlXmlRepository>(repo.connectionString());
        auto log = TextStream::open(own.file(QStringLiteral("run.log")), TextStream::Mode::Write);
        xmlgen::ClsXMLGenerator generator;
        test::setWholePackageRun(generator, repository, log.get(), own.path());
        ASSERT_TRUE(generator.GenerateXMLFile()) << generator.errorDescription().toStdString();
        log.reset();
        EXPECT_EQ(repository->batchesReadAside(), 0);
        EXPECT_EQ(repository->batchesSentAhead(), std::get<0>(GetParam()) == db::Engine::SQLite ? 0 : 5);
        std::map<QString, QByteArray> documents = files(own);
        std::map<QString, QByteArray> expectedDocuments = expected;
        documents.erase(QStringLiteral("run.log"));
        expectedDocuments.erase(QStringLiteral("run.log"));
        EXPECT_EQ(documents, expectedDocuments);
    }
    // A document per object and the log (the legacy generator writes files of its own besides).
    ASSERT_GE(expected.size(), size_t(objects + 1));
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        const auto it = got.find(name);
        ASSERT_NE(it, got.end()) << name.toStdString();
        EXPECT_EQ(it->second, bytes) << name.toStdString();
    }
}

// A batch whose read fails on the run's second thread, or whose statements sent ahead fail,
// fails the run with the read's own error: the documents of the batches before it are written,
// none of that batch or after it, and the run ends as any failed run does. Here one object's
// function fails to be read, in the third batch (objects 24 to 55; the first is read in turn on
// the run's own thread, and so is every batch generate-xml reads from SQLite).
TEST_P(GenerationMemory, ABatchThatFailsAsideOrAheadFailsTheRunWithItsError)
{
    if (std::get<0>(GetParam()) == db::Engine::PostgreSQL && !test::TestRepository::postgresAvailable())
        GTEST_SKIP() << "QORX_TEST_PG is not set";
    const int objects = 100;
    const int failing = 30;
    test::TestRepository repo(std::get<0>(GetParam()));
    fillProfile(repo.connection(), objects, 3);
    const bool postgres = std::get<0>(GetParam()) == db::Engine::PostgreSQL;
    // The value is worked out as the row is read, so that only a statement that reads the row
    // fails: a division by zero on PostgreSQL, a text that is no JSON on SQLite.
    const QString failure = postgres ? QStringLiteral("cast(1 / (length(tflno) - 3) as varchar)")
                                     : QStringLiteral("json('x' || tflno)");
    repo.connection().exec(QStringLiteral("alter table zqmap160 rename to zqmap160_rows"));
    repo.connection().exec(QStringLiteral("create view zqmap160 as select mprf, vers, rele, cust, tcpac, tcmod, tflno, "
                                          "case when tflno = '%1' then %2 else func end as func from zqmap160_rows")
                               .arg(tableCode(failing).mid(5), failure));
    test::TempDir out;
    const QString command = QLatin1String(std::get<1>(GetParam()).command);
    const test::HostRun r = test::runQorx(runArguments(command, repo.connectionString(), out));
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(postgres ? QStringLiteral("division by zero") : QStringLiteral("malformed JSON")))
        << r.err.toStdString();
    for (int o = 0; o < objects; ++o) {
        QDirIterator it(out.path(), {QStringLiteral("*") + tableCode(o) + QStringLiteral("*")}, QDir::Files,
                        QDirIterator::Subdirectories);
        EXPECT_EQ(it.hasNext(), o < 24) << tableCode(o).toStdString();
    }
}

// A batch read while another is sent ahead reads its own rows, and the batch sent ahead then
// reads its own: each reading takes only what was sent for the same objects.
TEST_P(GenerationMemory, ABatchReadWhileAnotherIsSentAheadReadsItsOwnRows)
{
    if (std::get<1>(GetParam()).command != std::string("generate-xml"))
        GTEST_SKIP() << "both generators read batches through the same repository";
    const bool postgres = std::get<0>(GetParam()) == db::Engine::PostgreSQL;
    if (postgres && !test::TestRepository::postgresAvailable())
        GTEST_SKIP() << "QORX_TEST_PG is not set";
    test::TestRepository repo(std::get<0>(GetParam()));
    fillProfile(repo.connection(), 4, 3);
    auto batchOf = [](std::initializer_list<int> objects) {
        xmlgen::ReadAhead ahead{1, QStringLiteral("B61U"), QStringLiteral("a7"), QStringLiteral("bnch"), {},
                                QStringLiteral("TGT"), {}, false};
        ahead.readsAside = false;
        for (const int o : objects) {
            const QString t = tableCode(o);
            ahead.tables.push_back({t.left(2), t.mid(2, 3), t.mid(5)});
        }
        return ahead;
    };
    // The tables a batch holds headers of, each with the number of its fields.
    auto tablesOf = [](const xmlgen::Batch& batch) {
        std::map<QString, size_t> tables;
        for (const auto& [table, header] : batch.headers) {
            const auto fields = batch.fields.find(table);
            tables[table] = fields == batch.fields.end() ? 0 : fields->second.size();
        }
        return tables;
    };
    auto expected = [](std::initializer_list<int> objects) {
        std::map<QString, size_t> tables;
        for (const int o : objects) {
            const QString t = tableCode(o);
            tables[xmlgen::Batch::tableOf(t.left(2), t.mid(2, 3), t.mid(5))] = 3;
        }
        return tables;
    };
    xmlgen::SqlXmlRepository repository(repo.connectionString());
    repository.runStarts();
    // The first batch of a run is read in turn, as a run reads it.
    EXPECT_EQ(tablesOf(repository.readBatch(batchOf({0}))), expected({0}));
    ASSERT_EQ(repository.batchReading(batchOf({0})), postgres ? xmlgen::XmlRepository::BatchReading::SentAhead
                                                             : xmlgen::XmlRepository::BatchReading::InTurn);
    repository.sendBatchAhead(batchOf({2, 3}));
    EXPECT_EQ(tablesOf(repository.readBatch(batchOf({0, 1}))), expected({0, 1}));
    EXPECT_EQ(tablesOf(repository.readBatch(batchOf({2, 3}))), expected({2, 3}));
    EXPECT_EQ(repository.batchesSentAhead(), postgres ? 1 : 0);
    repository.runEnds();
}

// Objects saved again and again while runs read them (the editor open beside a generation, a
// second user): each document holds one save of its object whole, its pre-condition, rules,
// main query and function all from the same save, never some from one save and some from another.
TEST_P(GenerationMemory, ObjectsSavedWhileARunReadsThemAreWrittenAsOneSaveWhole)
{
    if (std::get<0>(GetParam()) == db::Engine::PostgreSQL && !test::TestRepository::postgresAvailable())
        GTEST_SKIP() << "QORX_TEST_PG is not set";
    const int objects = 320;
    test::TestRepository repo(std::get<0>(GetParam()));
    fillProfile(repo.connection(), objects, 3);
    repo.connection().exec(QStringLiteral("insert into zqusr100 (usrn, name) values (?, ?)"),
                           {QByteArray("gen"), QStringLiteral("gen")});
    const QString command = QLatin1String(std::get<1>(GetParam()).command);
    // One object in every ten, in every batch of a run, is saved in turn; each save marks its
    // texts with a number of its own.
    struct Saved
    {
        QString code;
        QString document; // as `mo read` gives it, its texts marked "@@"
    };
    std::vector<Saved> saved;
    auto moArguments = [&](const char* verb, const QString& code) {
        return QStringList{QStringLiteral("mo"), QLatin1String(verb), QStringLiteral("--repo"), repo.connectionString(),
                           QStringLiteral("--profile"), QStringLiteral("1"), QStringLiteral("--object"), code,
                           QStringLiteral("--user"), QStringLiteral("gen")};
    };
    for (int o = 3; o < objects; o += 10) {
        const QString code = tableCode(o);
        const test::HostRun read = test::runQorx(moArguments("read", code));
        ASSERT_EQ(read.rc, 0) << read.err.toStdString();
        QString document = read.out;
        document.replace(QStringLiteral(">migrate src<"), QStringLiteral(">migrate src @@<"))
            .replace(QStringLiteral(">src.s0<"), QStringLiteral(">src.s0 + @@<"))
            .replace(QStringLiteral("var.n = 1"), QStringLiteral("var.n = @@"))
            .replace(QStringLiteral("long f()"), QStringLiteral("long f@@()"));
        ASSERT_EQ(document.count(QStringLiteral("@@")), 6) << read.out.toStdString();
        saved.push_back({code, document});
    }
    test::TempDir work;
    int saves = 0;
    auto saveNext = [&] {
        const Saved& object = saved[size_t(saves % qsizetype(saved.size()))];
        const QString file = work.file(QStringLiteral("object.xml"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QString(object.document).replace(QStringLiteral("@@"), QString::number(100000 + saves)).toUtf8());
        f.close();
        const test::HostRun r = test::runQorx(moArguments("save", object.code) + QStringList{file});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        ++saves;
    };
    // Every saved object carries a mark in each of its texts before the first run.
    for (size_t i = 0; i < saved.size(); ++i)
        saveNext();
    // The numbers a document carries: a save's own number in each text it wrote.
    static const QRegularExpression mark(QStringLiteral("\\b1\\d{5}\\b"));
    for (int run = 0; run < 8; ++run) {
        const test::TempDir out;
        // A saved object has status M, which generate-xml takes with every status.
        QStringList arguments = runArguments(command, repo.connectionString(), out);
        if (command == QLatin1String("generate-xml"))
            arguments << QStringLiteral("--option") << QStringLiteral("5");
        const pid_t pid = startQorx(arguments);
        ASSERT_GT(pid, 0);
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(pid, &status, WNOHANG)) == 0)
            saveNext();
        ASSERT_EQ(ended, pid);
        ASSERT_EQ(exitCode(status), 0) << command.toStdString() << " run " << run;
        for (const Saved& object : saved) {
            QDirIterator it(out.path(), {QStringLiteral("*") + object.code + QStringLiteral("*")}, QDir::Files,
                            QDirIterator::Subdirectories);
            ASSERT_TRUE(it.hasNext()) << object.code.toStdString();
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The legacy generator's documents are enciphered.
            const QByteArray bytes = f.readAll();
            const QString text =
                QString::fromLatin1(command == QLatin1String("generate-xml") ? bytes : FileCipher().decipher(bytes));
            QSet<QString> numbers;
            int count = 0;
            for (auto m = mark.globalMatch(text); m.hasNext(); ++count)
                numbers.insert(m.next().captured());
            EXPECT_GE(count, 2) << text.toStdString();
            EXPECT_EQ(numbers.size(), 1) << "run " << run << ": " << object.code.toStdString() << " mixes saves "
                                         << QStringList(numbers.values()).join(QLatin1Char(' ')).toStdString() << "\n"
                                         << text.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, GenerationMemory,
    ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                       ::testing::Values(Generator{"GenerateXml", "generate-xml", 0.5},
                                         Generator{"GenerateLegacyXml", "generate-legacy-xml", 0.5})),
    [](const ::testing::TestParamInfo<std::tuple<db::Engine, Generator>>& info) {
        return std::string(std::get<0>(info.param) == db::Engine::SQLite ? "SQLite" : "PostgreSQL") + "_" +
               std::get<1>(info.param).name;
    });

} // namespace
