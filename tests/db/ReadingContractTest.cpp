// The reading contract of the repository gateway: rows end only at their end. One table of cases,
// each run on both engines, through the gateway itself and through the programs that read the
// repository (generate-xml, mo read, run-script over a source, import-profile, export-profile): an
// engine failure while rows are read (a damaged page, a value that fails to compute, a session the
// server ends) fails the run clearly with the engine's message, leaves no document in place of a
// good one (an export folder stays as the last good export left it) and says nothing of success;
// rows overtaken by another statement on their connection fail their next read (a script's nested
// query, which ADO runs on a connection of its own, reads every row); a kept statement whose run
// failed after another program changed a column's type is prepared again; a NULL text stores as
// NULL on every write path. The rows of a long read in batches (Connection::queryInBatches) keep
// the same contract, and give every row whatever the batches' bounds.
//
// Where an engine has no fault of the kind the nearest one stands in (ContractFaults.h): a damaged
// page on PostgreSQL is a row whose read fails with the engine's "data corrupted" error; a session
// the server ends is, on SQLite, work the engine interrupts, at the gateway (a program's own
// connection cannot be reached from outside, and no server can end it).

#include "ContractFaults.h"
#include "ExportFixture.h"
#include "HostRun.h"
#include "QorxError.h"
#include "QtPrinters.h"
#include "RepositoryFixture.h"
#include "TempDir.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "db/BulkLoader.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

using qorx::QorxError;
using qorx::db::Connection;
using qorx::db::Engine;
using qorx::test::faults::Fault;
namespace faults = qorx::test::faults;
namespace fx = qorx::test::fixture;

namespace {

const QString kOvertaken =
    QStringLiteral("another statement was sent on this connection while these rows were read");

// What reading gave: the ids read before the rows ended, and the failure that ended them.
struct Reading
{
    QStringList ids;
    std::optional<QString> failure;
};

// How rows are asked for: one at a time, or in batches inside a transaction.
enum class Reader { OneByOne, InBatches };

qorx::db::Rows rowsOf(Connection& c, Reader reader, const QString& sql, const QVariantList& params = {})
{
    return reader == Reader::InBatches ? c.queryInBatches(sql, params) : c.query(sql, params);
}

Reading readAll(Connection& c, const QString& sql, const QVariantList& params = {},
                Reader reader = Reader::OneByOne)
{
    Reading r;
    try {
        auto rows = rowsOf(c, reader, sql, params);
        while (rows.next())
            r.ids << rows.text(0);
    } catch (const QorxError& e) {
        r.failure = e.description();
    }
    return r;
}

// One run of a program, as a user starts it.
struct ProgramRun
{
    int rc = -1;
    QString out;
    QString err;
    QString all() const { return out + err; }
};

ProgramRun runProgram(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), args);
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Every file under a folder, by its path under the folder.
std::map<QString, QByteArray> filesUnder(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files[QDir(folder).relativeFilePath(path)] = f.readAll();
    }
    return files;
}

enum class Path { Gateway, GatewayInBatches, GenerateXml, MoRead, RunScript, ImportProfile, ExportProfile };

enum class Case {
    DamagedPage,
    RowFunctionError,
    SessionEnded,
    ColumnTypeChanged,
    NestedStatement,
    NullTextInABatch
};

struct ContractCase
{
    const char* name;
    Case fault;
    Path path;
};

void PrintTo(const ContractCase& c, std::ostream* os)
{
    *os << c.name;
}

Fault faultOf(Case c)
{
    return c == Case::DamagedPage        ? Fault::DamagedPage
           : c == Case::RowFunctionError ? Fault::RowFunctionError
                                         : Fault::SessionEnded;
}

// The engine's own words for each fault, in the failure of a reading.
QString engineWords(Case c, Engine engine)
{
    const bool lite = engine == Engine::SQLite;
    switch (c) {
    case Case::DamagedPage:
        return lite ? QStringLiteral("malformed") : QStringLiteral("invalid page in block 7");
    case Case::RowFunctionError:
        return lite ? QStringLiteral("integer overflow") : QStringLiteral("division by zero");
    case Case::SessionEnded:
        return lite ? QStringLiteral("interrupted") : QStringLiteral("terminating connection");
    default:
        return {};
    }
}

class ReadingContractTest : public ::testing::TestWithParam<std::tuple<ContractCase, Engine>>
{
protected:
    const ContractCase& row() const { return std::get<0>(GetParam()); }
    Engine engine() const { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        if (engine() == Engine::PostgreSQL && !qorx::test::TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        const bool gateway = row().path == Path::Gateway || row().path == Path::GatewayInBatches;
        const bool programs = !gateway && row().path != Path::RunScript;
        if (engine() == Engine::SQLite && row().fault == Case::SessionEnded && !gateway)
            GTEST_SKIP()
                << "no server ends an SQLite session, and a program's own connection cannot be interrupted "
                   "from outside it: the gateway's row stands for it";
        m_repo = std::make_unique<qorx::test::TestRepository>(engine(), programs);
        if (programs)
            fx::buildRepositoryFixture(m_repo->connection());
    }

    void TearDown() override
    {
        qorx::db::releaseIdleConnections();
        m_repo.reset();
    }

    QString repo() const { return m_repo->connectionString(); }
    Reader reader() const
    {
        return row().path == Path::GatewayInBatches ? Reader::InBatches : Reader::OneByOne;
    }

    // The dictionary row of the last field of tdsls400 (hdst), read by generate-xml and mo read
    // after the fields before it.
    void breakDictionaryRow()
    {
        faults::breakRows(
            repo(), QStringLiteral("zqddi150"), QStringLiteral("fdnm"), false,
            QStringLiteral("appl = 'ERP62' and cpac = 'td' and cmod = 'sls' and flno = '400' and "
                           "fdnm = 'hdst'"),
            faultOf(row().fault), QStringLiteral("dsca"));
    }

    // A run that read a failing row: a clear failure naming the engine's words, and no success.
    void expectClearFailure(const ProgramRun& r, const char* success)
    {
        EXPECT_NE(r.rc, 0) << r.all().toStdString();
        EXPECT_TRUE(r.all().contains(engineWords(row().fault, engine()))) << r.all().toStdString();
        EXPECT_FALSE(r.all().contains(QLatin1String(success))) << r.all().toStdString();
    }

    void gateway();
    void generateXml();
    void moRead();
    void runScript();
    void importProfile();
    void exportProfile();

    qorx::test::TempDir m_temp;
    std::unique_ptr<qorx::test::TestRepository> m_repo;
};

TEST_P(ReadingContractTest, FailsClearlyAndNothingSaysSuccess)
{
    switch (row().path) {
    case Path::Gateway:
    case Path::GatewayInBatches:
        gateway();
        break;
    case Path::GenerateXml:
        generateXml();
        break;
    case Path::MoRead:
        moRead();
        break;
    case Path::RunScript:
        runScript();
        break;
    case Path::ImportProfile:
        importProfile();
        break;
    case Path::ExportProfile:
        exportProfile();
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// The gateway itself

void nestedStatements(Connection& c, Reader reader)
{
    const std::pair<const char*, std::function<void(Connection&)>> inner[] = {
        {"a query with values",
         [](Connection& c) {
             c.scalar(QStringLiteral("select count(*) from qorx_probe where id = ?"), {1});
         }},
        {"a query without values",
         [](Connection& c) { c.scalar(QStringLiteral("select count(*) from qorx_probe")); }},
        {"a write",
         [](Connection& c) { c.exec(QStringLiteral("insert into qorx_side (n) values (?)"), {1}); }},
        {"a prepared statement",
         [](Connection& c) { c.prepare(QStringLiteral("insert into qorx_side (n) values (?)")).exec({2}); }},
    };
    c.exec(QStringLiteral("create table qorx_side (n integer)"));
    if (reader == Reader::InBatches)
        c.begin();
    for (const auto& [what, statement] : inner) {
        for (const bool withValues : {false, true}) {
            SCOPED_TRACE(std::string(what) +
                         (withValues ? ", outer rows with values" : ", outer rows without"));
            QStringList seen;
            std::optional<QString> failure;
            try {
                auto rows = withValues ? rowsOf(c, reader, faults::probeReadFrom(), {0})
                                       : rowsOf(c, reader, faults::probeRead());
                while (rows.next()) {
                    seen << rows.text(0);
                    statement(c);
                }
            } catch (const QorxError& e) {
                failure = e.description();
            }
            EXPECT_EQ(seen, QStringList{QStringLiteral("1")});
            ASSERT_TRUE(failure.has_value()) << "the outer rows ended as if there were no more";
            EXPECT_TRUE(failure->contains(kOvertaken)) << failure->toStdString();
        }
    }
    // Rows with no row left end as ever, whatever was sent after their last one.
    auto one = rowsOf(c, reader, QStringLiteral("select id from qorx_probe where id = ?"), {4});
    ASSERT_TRUE(one.next());
    c.scalar(QStringLiteral("select count(*) from qorx_probe"));
    EXPECT_FALSE(one.next());
}

void nullTexts(Connection& c)
{
    c.exec(QStringLiteral("create table qorx_texts (way text, t text, b %1)")
               .arg(c.engine() == Engine::SQLite ? QStringLiteral("blob") : QStringLiteral("bytea")));
    const QString insert = QStringLiteral("insert into qorx_texts (way, t, b) values (?, ?, ?)");
    const QStringList columns = {QStringLiteral("way"), QStringLiteral("t"), QStringLiteral("b")};
    const QVariant none;
    c.exec(insert, {QStringLiteral("single"), QString(), none});
    c.exec(insert, {QStringLiteral("single"), QStringLiteral(""), none});
    c.prepare(insert).exec({QStringLiteral("prepared"), QString(), none});
    c.prepare(insert).exec({QStringLiteral("prepared"), QStringLiteral(""), none});
    {
        qorx::db::WriteTransaction tx(c);
        qorx::db::BatchInsert batch(c, QStringLiteral("qorx_texts"), columns);
        batch.add({QStringLiteral("batch"), QString(), none});
        batch.add({QStringLiteral("batch"), QStringLiteral(""), none});
        batch.flush();
        // Bytes send the rest of a batch as multi-row inserts on PostgreSQL.
        qorx::db::BatchInsert mixed(c, QStringLiteral("qorx_texts"), columns);
        mixed.add({QStringLiteral("bytes"), QStringLiteral("x"), QByteArray("b")});
        mixed.add({QStringLiteral("multi-row"), QString(), none});
        mixed.add({QStringLiteral("multi-row"), QStringLiteral(""), none});
        mixed.flush();
        tx.commit();
    }
    int n = 0;
    qorx::db::insertRows(c, QStringLiteral("qorx_texts"), 3, [&](QVariantList& values) {
        values = {QStringLiteral("bulk"), n == 0 ? QVariant(QString()) : QVariant(QStringLiteral("")),
                  QVariant()};
        return n++ < 2;
    });
    for (const char* way : {"single", "prepared", "batch", "multi-row", "bulk"}) {
        SCOPED_TRACE(way);
        const QString count = QStringLiteral("select count(*) from qorx_texts where way = ? and %1");
        EXPECT_EQ(c.scalar(count.arg(QStringLiteral("t is null")), {QString::fromLatin1(way)}).toInt(), 1);
        EXPECT_EQ(c.scalar(count.arg(QStringLiteral("t = ''")), {QString::fromLatin1(way)}).toInt(), 1);
    }
}

void ReadingContractTest::gateway()
{
    faults::makeProbe(m_repo->connection());
    switch (row().fault) {
    case Case::DamagedPage:
    case Case::RowFunctionError:
    case Case::SessionEnded: {
        faults::breakRows(repo(), QStringLiteral("qorx_probe"), QStringLiteral("v"), false,
                          QStringLiteral("id = 3"), faultOf(row().fault));
        for (const bool withValues : {false, true}) {
            SCOPED_TRACE(withValues ? "with values" : "without values");
            auto c = Connection::open(repo());
            if (row().fault == Case::SessionEnded && engine() == Engine::SQLite)
                faults::interruptAtThirdRow(*c);
            const qlonglong session = engine() == Engine::PostgreSQL
                                          ? c->scalar(QStringLiteral("select pg_backend_pid()")).toLongLong()
                                          : 0;
            if (reader() == Reader::InBatches)
                c->begin();
            const Reading r = withValues ? readAll(*c, faults::probeReadFrom(), {0}, reader())
                                         : readAll(*c, faults::probeRead(), {}, reader());
            const QStringList before = {QStringLiteral("1"), QStringLiteral("2")};
            if (reader() == Reader::InBatches)
                // The rows of the batch that failed are not given.
                EXPECT_EQ(r.ids, before.mid(0, r.ids.size()));
            else
                EXPECT_EQ(r.ids, before);
            ASSERT_TRUE(r.failure.has_value()) << "the rows ended as if there were no more";
            EXPECT_TRUE(r.failure->contains(engineWords(row().fault, engine()))) << r.failure->toStdString();
            EXPECT_TRUE(r.failure->contains(QStringLiteral("could not be read"))) << r.failure->toStdString();
            c.reset();
            if (engine() == Engine::PostgreSQL && row().fault == Case::SessionEnded) {
                // The ended session is not handed out again.
                auto next = Connection::open(repo());
                EXPECT_NE(next->scalar(QStringLiteral("select pg_backend_pid()")).toLongLong(), session);
            }
        }
        break;
    }
    case Case::ColumnTypeChanged: {
        auto c = Connection::open(repo());
        EXPECT_EQ(readAll(*c, faults::probeReadFrom(), {0}).ids.size(), 5u);
        faults::changeColumnType(repo(), QStringLiteral("qorx_probe"), QStringLiteral("v"));
        // The kept statement may fail once, with the engine's reason; it is then prepared again.
        const Reading first = readAll(*c, faults::probeReadFrom(), {0});
        if (first.failure) {
            EXPECT_TRUE(first.failure->contains(QStringLiteral("cached plan must not change result type")))
                << first.failure->toStdString();
        }
        for (int run = 0; run < 2; ++run) {
            const Reading again = readAll(*c, faults::probeReadFrom(), {0});
            EXPECT_FALSE(again.failure.has_value()) << again.failure.value_or(QString()).toStdString();
            EXPECT_EQ(again.ids.size(), 5u);
        }
        break;
    }
    case Case::NestedStatement:
        nestedStatements(*Connection::open(repo()), reader());
        break;
    case Case::NullTextInABatch:
        nullTexts(m_repo->connection());
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// The programs

void ReadingContractTest::generateXml()
{
    const QString out = m_temp.file(QStringLiteral("xml"));
    QDir().mkpath(out);
    const QStringList args = {QStringLiteral("generate-xml"),
                              QStringLiteral("--repo"),
                              repo(),
                              QStringLiteral("--profile"),
                              QStringLiteral("2"),
                              QStringLiteral("--objects"),
                              QStringLiteral("tdsls400"),
                              QStringLiteral("--option"),
                              QStringLiteral("5"),
                              QStringLiteral("--out"),
                              out};
    if (row().fault == Case::ColumnTypeChanged) {
        // One process that runs twice, as a desktop program does: its session, with the statements
        // it kept, is reused by the second run.
        const qorx::test::HostRun good = qorx::test::runQorx(args);
        ASSERT_EQ(good.rc, 0) << good.err.toStdString();
        const auto written = filesUnder(out);
        faults::changeColumnType(repo(), QStringLiteral("zqmap120"), QStringLiteral("txtn"));
        const qorx::test::HostRun after = qorx::test::runQorx(args);
        if (after.rc != 0) {
            EXPECT_TRUE(after.err.contains(QStringLiteral("cached plan must not change result type")))
                << after.err.toStdString();
        }
        const qorx::test::HostRun again = qorx::test::runQorx(args);
        EXPECT_EQ(again.rc, 0) << again.err.toStdString();
        EXPECT_EQ(filesUnder(out), written);
        return;
    }
    const ProgramRun good = runProgram(args);
    ASSERT_EQ(good.rc, 0) << good.all().toStdString();
    const auto written = filesUnder(out);
    ASSERT_FALSE(written.empty());
    breakDictionaryRow();
    expectClearFailure(runProgram(args), "Generated: tdsls400");
    // The good documents are still there, and nothing else.
    EXPECT_EQ(filesUnder(out), written);
}

void ReadingContractTest::moRead()
{
    const QStringList args = {QStringLiteral("mo"),        QStringLiteral("read"),
                              QStringLiteral("--repo"),    repo(),
                              QStringLiteral("--profile"), QStringLiteral("2"),
                              QStringLiteral("--object"),  QStringLiteral("tdsls400"),
                              QStringLiteral("--user"),    QStringLiteral("admin")};
    if (row().fault == Case::ColumnTypeChanged) {
        const qorx::test::HostRun good = qorx::test::runQorx(args);
        ASSERT_EQ(good.rc, 0) << good.err.toStdString();
        faults::changeColumnType(repo(), QStringLiteral("zqmap120"), QStringLiteral("txtn"));
        const qorx::test::HostRun after = qorx::test::runQorx(args);
        if (after.rc != 0) {
            EXPECT_TRUE(after.err.contains(QStringLiteral("cached plan must not change result type")))
                << after.err.toStdString();
            EXPECT_FALSE(after.out.contains(QStringLiteral("<"))) << after.out.toStdString();
        }
        const qorx::test::HostRun again = qorx::test::runQorx(args);
        EXPECT_EQ(again.rc, 0) << again.err.toStdString();
        EXPECT_EQ(again.out, good.out);
        return;
    }
    const ProgramRun good = runProgram(args);
    ASSERT_EQ(good.rc, 0) << good.all().toStdString();
    ASSERT_TRUE(good.out.contains(QStringLiteral("orno"), Qt::CaseInsensitive));
    breakDictionaryRow();
    const ProgramRun broken = runProgram(args);
    expectClearFailure(broken, "<?xml");
    // No document, whole or partial, comes out.
    EXPECT_FALSE(broken.out.contains(QStringLiteral("<"))) << broken.out.toStdString();
}

void ReadingContractTest::runScript()
{
    // The source: an SQLite file of its own, or the PostgreSQL test database.
    const QString source =
        engine() == Engine::SQLite ? m_temp.file(QStringLiteral("source.db")) : m_repo->connectionString();
    {
        auto c = Connection::open(source, qorx::db::OpenMode::CreateIfMissing);
        faults::makeProbe(*c);
    }
    QString loop = QStringLiteral("Do While Not rs.EOF\r\n ObjLog.WriteLine rs.Fields(0).Value\r\n");
    if (row().fault == Case::NestedStatement)
        loop += QStringLiteral(" Set inner = cn.Execute(\"select count(*) from qorx_probe\")\r\n");
    loop += QStringLiteral(" rs.MoveNext\r\nLoop\r\n");
    const QString script =
        QStringLiteral("Sub t()\r\nSet cn = CreateObject(\"ADODB.Connection\")\r\ncn.Open \"%1\"\r\n"
                       "Set rs = cn.Execute(\"select id, v from qorx_probe\")\r\n%2End Sub\r\n")
            .arg(QString(source).replace(QLatin1Char('"'), QStringLiteral("\"\"")), loop);
    qorx::writeLatin1File(m_temp.file(QStringLiteral("t.vbs")), script);
    if (row().fault != Case::NestedStatement)
        faults::breakRows(source, QStringLiteral("qorx_probe"), QStringLiteral("v"), false,
                          QStringLiteral("id = 3"), faultOf(row().fault));
    const ProgramRun r = runProgram({QStringLiteral("run-script"), m_temp.file(QStringLiteral("t.vbs"))});
    const QString log = qorx::readLatin1File(m_temp.file(QStringLiteral("t.log")));
    if (row().fault == Case::NestedStatement) {
        // As ADO does, the runner sends the inner query on a connection of its own to the source:
        // the outer loop reads every row on both engines.
        EXPECT_EQ(r.rc, 0) << r.all().toStdString();
        EXPECT_EQ(log, QStringLiteral("1\r\n2\r\n3\r\n4\r\n5\r\n")) << r.all().toStdString();
        return;
    }
    EXPECT_NE(r.rc, 0) << r.all().toStdString();
    EXPECT_FALSE(r.all().contains(QStringLiteral("Completed without error"))) << r.all().toStdString();
    EXPECT_TRUE(r.all().contains(engineWords(row().fault, engine()))) << r.all().toStdString();
    EXPECT_EQ(log, QStringLiteral("1\r\n2\r\n")) << r.all().toStdString();
}

void ReadingContractTest::importProfile()
{
    // The export fixture's profile 12 and its parents, exported from a repository of their own and
    // imported into the fixture's repository.
    qorx::test::TestRepository from(engine());
    qorx::test::exportfixture::buildExportFixture(from.connection());
    const QString root = m_temp.file(QStringLiteral("export"));
    QDir().mkpath(root);
    const ProgramRun exported =
        runProgram({QStringLiteral("export-profile"), QStringLiteral("--repo"), from.connectionString(),
                    QStringLiteral("--profile"), QStringLiteral("12"), QStringLiteral("--root"), root});
    ASSERT_EQ(exported.rc, 0) << exported.all().toStdString();
    const QString folder = exported.out.trimmed();
    const QStringList args = {QStringLiteral("import-profile"), QStringLiteral("--repo"), repo(),
                              QStringLiteral("--folder"), folder};
    if (row().fault == Case::NullTextInABatch) {
        const ProgramRun imported = runProgram(args);
        ASSERT_EQ(imported.rc, 0) << imported.all().toStdString();
        // The NULL texts exported (comt and txtn of profile 10's object) are empty values of an
        // export file, and every write path stores them as the same empty texts.
        Connection& c = m_repo->connection();
        const QString count = QStringLiteral("select count(*) from zqmap120 where mprf = 10 and %1");
        EXPECT_EQ(c.scalar(count.arg(QStringLiteral("comt = '' and txtn = ''"))).toInt(), 1);
        EXPECT_EQ(c.scalar(count.arg(QStringLiteral("(comt is null or txtn is null)"))).toInt(), 0);
        return;
    }
    // The profiles the import checks its keys against.
    faults::breakRows(repo(), QStringLiteral("zqmap100"), QStringLiteral("mprf"), true,
                      QStringLiteral("mprf = 3"), faultOf(row().fault), QStringLiteral("dsca"));
    const ProgramRun r = runProgram(args);
    expectClearFailure(r, "Applications loaded");
    qorx::db::releaseIdleConnections();
    auto c = Connection::open(repo());
    EXPECT_EQ(c->scalar(QStringLiteral("select count(*) from zqmap120 where mprf >= 10")).toInt(), 0);
}

void ReadingContractTest::exportProfile()
{
    // The export fixture's profile 12 and its parents, in a repository of their own, exported once
    // whole; then a rules row of profile 12, read after its parents' rules, fails the next export.
    qorx::test::TestRepository from(engine());
    qorx::test::exportfixture::buildExportFixture(from.connection());
    const QString root = m_temp.file(QStringLiteral("export"));
    QDir().mkpath(root);
    const QStringList args = {QStringLiteral("export-profile"), QStringLiteral("--repo"), from.connectionString(),
                              QStringLiteral("--profile"),      QStringLiteral("12"),
                              QStringLiteral("--revisions"),    QStringLiteral("--overwrite"),
                              QStringLiteral("--root"),         root};
    const ProgramRun good = runProgram(args);
    ASSERT_EQ(good.rc, 0) << good.all().toStdString();
    const auto written = filesUnder(root);
    ASSERT_FALSE(written.empty());
    qorx::db::releaseIdleConnections();
    faults::breakRows(from.connectionString(), QStringLiteral("zqmap140"), QStringLiteral("fdnm"), false,
                      QStringLiteral("mprf = 12 and vers = 'B70A' and fdnm = 'orno'"), faultOf(row().fault),
                      QStringLiteral("mrul"));
    expectClearFailure(runProgram(args), "12-LEG-ERPA-M");
    // The earlier export is still there whole, and nothing beside it.
    EXPECT_EQ(filesUnder(root), written);
}

const ContractCase kCases[] = {
    {"DamagedPage_Gateway", Case::DamagedPage, Path::Gateway},
    {"DamagedPage_GenerateXml", Case::DamagedPage, Path::GenerateXml},
    {"DamagedPage_MoRead", Case::DamagedPage, Path::MoRead},
    {"DamagedPage_RunScript", Case::DamagedPage, Path::RunScript},
    {"DamagedPage_ImportProfile", Case::DamagedPage, Path::ImportProfile},
    {"DamagedPage_ExportProfile", Case::DamagedPage, Path::ExportProfile},
    {"RowFunctionError_Gateway", Case::RowFunctionError, Path::Gateway},
    {"RowFunctionError_GenerateXml", Case::RowFunctionError, Path::GenerateXml},
    {"RowFunctionError_MoRead", Case::RowFunctionError, Path::MoRead},
    {"RowFunctionError_RunScript", Case::RowFunctionError, Path::RunScript},
    {"RowFunctionError_ImportProfile", Case::RowFunctionError, Path::ImportProfile},
    {"RowFunctionError_ExportProfile", Case::RowFunctionError, Path::ExportProfile},
    {"SessionEnded_Gateway", Case::SessionEnded, Path::Gateway},
    {"SessionEnded_GenerateXml", Case::SessionEnded, Path::GenerateXml},
    {"SessionEnded_MoRead", Case::SessionEnded, Path::MoRead},
    {"SessionEnded_RunScript", Case::SessionEnded, Path::RunScript},
    {"SessionEnded_ImportProfile", Case::SessionEnded, Path::ImportProfile},
    {"SessionEnded_ExportProfile", Case::SessionEnded, Path::ExportProfile},
    {"ColumnTypeChanged_Gateway", Case::ColumnTypeChanged, Path::Gateway},
    {"ColumnTypeChanged_GenerateXml", Case::ColumnTypeChanged, Path::GenerateXml},
    {"ColumnTypeChanged_MoRead", Case::ColumnTypeChanged, Path::MoRead},
    {"DamagedPage_GatewayInBatches", Case::DamagedPage, Path::GatewayInBatches},
    {"RowFunctionError_GatewayInBatches", Case::RowFunctionError, Path::GatewayInBatches},
    {"SessionEnded_GatewayInBatches", Case::SessionEnded, Path::GatewayInBatches},
    {"NestedStatement_Gateway", Case::NestedStatement, Path::Gateway},
    {"NestedStatement_GatewayInBatches", Case::NestedStatement, Path::GatewayInBatches},
    {"NestedStatement_RunScript", Case::NestedStatement, Path::RunScript},
    {"NullTextInABatch_Gateway", Case::NullTextInABatch, Path::Gateway},
    {"NullTextInABatch_ImportProfile", Case::NullTextInABatch, Path::ImportProfile},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadingContractTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Engine::SQLite, Engine::PostgreSQL)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Engine::SQLite ? "_SQLite" : "_PostgreSQL");
                         });

// ---------------------------------------------------------------------------------------------
// Rows in batches: every row and value, whatever the bounds of the batches

struct BatchCase
{
    const char* name;
    int rows;
    bool inTransaction;
};

void PrintTo(const BatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class BatchedReadingTest : public ::testing::TestWithParam<std::tuple<BatchCase, Engine>>
{
protected:
    const BatchCase& row() const { return std::get<0>(GetParam()); }

    void SetUp() override
    {
        if (std::get<1>(GetParam()) == Engine::PostgreSQL && !qorx::test::TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        m_repo = std::make_unique<qorx::test::TestRepository>(std::get<1>(GetParam()), false);
        Connection& c = m_repo->connection();
        c.exec(QStringLiteral("create table qorx_batch (id integer primary key, t text, n integer)"));
        qorx::db::WriteTransaction tx(c);
        auto insert = c.prepare(QStringLiteral("insert into qorx_batch (id, t, n) values (?, ?, ?)"));
        for (int id = 1; id <= row().rows; ++id)
            insert.exec({id, text(id), number(id)});
        tx.commit();
    }

    void TearDown() override
    {
        qorx::db::releaseIdleConnections();
        m_repo.reset();
    }

    // NULL texts and numbers here and there, non-ASCII texts (Latin-1 and beyond) among ASCII ones.
    static QVariant text(int id)
    {
        if (id % 7 == 0)
            return QVariant();
        return id % 3 == 0 ? QStringLiteral("Grüße %1 – €").arg(id) : QStringLiteral("row %1").arg(id);
    }
    static QVariant number(int id) { return id % 5 == 0 ? QVariant() : QVariant(qlonglong(id) * -1000); }

    std::unique_ptr<qorx::test::TestRepository> m_repo;
};

TEST_P(BatchedReadingTest, GivesEveryRowAndEndsOnlyAtTheEnd)
{
    Connection& c = m_repo->connection();
    const QString sql = QStringLiteral("select id, t, n from qorx_batch where id > ? order by id");
    if (row().inTransaction)
        c.beginSnapshot();
    {
        auto rows = c.queryInBatches(sql, {0});
        ASSERT_EQ(rows.columnCount(), 3);
        int id = 0;
        while (rows.next()) {
            ++id;
            SCOPED_TRACE(id);
            ASSERT_EQ(rows.value(0).toInt(), id);
            const QVariant t = text(id);
            EXPECT_EQ(rows.isNull(1), t.isNull());
            EXPECT_EQ(rows.text(1), t.toString());
            QString held;
            qlonglong whole = 0;
            EXPECT_EQ(rows.cell(1, held, whole),
                      t.isNull() ? qorx::db::Rows::Cell::Null : qorx::db::Rows::Cell::Text);
            EXPECT_EQ(held, t.toString());
            const QVariant n = number(id);
            EXPECT_EQ(rows.isNull(2), n.isNull());
            EXPECT_EQ(rows.cell(2, held, whole),
                      n.isNull() ? qorx::db::Rows::Cell::Null : qorx::db::Rows::Cell::Integer);
            if (!n.isNull()) {
                EXPECT_EQ(whole, n.toLongLong());
                EXPECT_EQ(rows.value(2).toLongLong(), n.toLongLong());
            }
        }
        EXPECT_EQ(id, row().rows);
        EXPECT_FALSE(rows.next());
    }
    // Another statement after the last row ends nothing; one before it overtakes the rows.
    {
        auto rows = c.queryInBatches(sql, {0});
        for (int i = 0; i < row().rows; ++i)
            ASSERT_TRUE(rows.next());
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from qorx_batch")).toInt(), row().rows);
        EXPECT_FALSE(rows.next());
    }
    if (row().rows >= 2) {
        auto rows = c.queryInBatches(sql, {0});
        for (int i = 0; i < row().rows - 1; ++i)
            ASSERT_TRUE(rows.next());
        c.scalar(QStringLiteral("select count(*) from qorx_batch"));
        try {
            rows.next();
            ADD_FAILURE() << "the rows ended as if there were no more";
        } catch (const QorxError& e) {
            EXPECT_TRUE(e.description().contains(kOvertaken)) << e.description().toStdString();
        }
    }
    if (row().inTransaction)
        c.commit();
}

// A count of rows around which a reader that took them in batches would split them; a COPY's rows
// arrive in the session's reads of a few kilobytes, which such counts cross many times.
constexpr int kBatch = 500;

const BatchCase kBatchCases[] = {
    {"NoRow", 0, true},
    {"OneRow", 1, true},
    {"ABatchLessOne", kBatch - 1, true},
    {"ExactlyABatch", kBatch, true},
    {"ABatchAndOne", kBatch + 1, true},
    {"SeveralBatches", 2 * kBatch + 7, true},
    {"ABatchAndOneOutsideATransaction", kBatch + 1, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, BatchedReadingTest,
                         ::testing::Combine(::testing::ValuesIn(kBatchCases),
                                            ::testing::Values(Engine::SQLite, Engine::PostgreSQL)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Engine::SQLite ? "_SQLite" : "_PostgreSQL");
                         });

} // namespace
