// Prints the rule listing of one mapping object whose dump table has 1,000 and 4,000 fields (and
// FIELDS when given), each with a documented rule, and whose function text has as many lines;
// on SQLite and, when QORX_TEST_PG names a server, on PostgreSQL. Reports the time of one
// listing, the statements it took and the ratio of the 4,000-field listing to the 1,000-field one
// (target: at most 4.5). Fails when the number of statements depends on the number of fields.
//
//   bench_printrules [FIELDS]

#include "EngineRuns.h"
#include "QorxError.h"
#include "RowInserter.h"
#include "RulePrinter.h"
#include "TestRepository.h"

#include "db/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace qorx;

namespace {

// Only three things grow with `fields`: the rows of zqddi150, the rows of zqmap140 and the lines
// of the function text. Everything else is a fixed set of rows, so two sizes differ in nothing but
// the field count.
void generate(db::Connection& c, int fields)
{
    db::Transaction t(c);
    c.exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, scme, deph) "
                          "values (1, 'SRC', 'TGT', 'B61U', 'a7', 'bnch', 'N', 1)"));
    // The values stand in the order of keyColumns below. Rows are built by position, so a change
    // to one list must be made in the other and in the two inserts that spell the columns out.
    const QVariantList key = {1,
                              QStringLiteral("B61U"),
                              QStringLiteral("a7"),
                              QStringLiteral("bnch"),
                              QStringLiteral("tb"),
                              QStringLiteral("bch"),
                              QStringLiteral("001")};
    const QStringList keyColumns = {"mprf", "vers", "rele", "cust", "tcpac", "tcmod", "tflno"};
    c.exec(QStringLiteral(
               "insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, vari, stbl, "
               "comt, txtn, isms) values (?, ?, ?, ?, ?, ?, ?, ?, 'M', ?, ?, ?, ?, 0)"),
           key + QVariantList{QStringLiteral("| the whole table\r\nmigrate srsrc001\r\ndump 1"),
                              QStringLiteral("long n~^~domain tcamnt~|~total~^~#include \"bench\""),
                              QStringLiteral("srsrc001"), QStringLiteral("Benchmark object"),
                              QStringLiteral("Documentation of the object <all> & more")});
    bench::RowInserter parts(c, QStringLiteral("zqmap130"),
                             keyColumns + QStringList{"scpac", "scmod", "sflno", "icod", "qury"});
    parts.add(key + QVariantList{"sr", "src", "001", "S",
                                 "select srsrc001.*\r\nfrom srsrc001\r\nwhere srsrc001.s0 > 0"});
    parts.add(key + QVariantList{"sr", "src", "001", "D", "n = n + 1"});
    parts.flush();

    bench::RowInserter dictionary(
        c, QStringLiteral("zqddi150"),
        {"appl", "cpac", "cmod", "flno", "fdnm", "fdno", "comb", "cdom", "dept", "mand"});
    bench::RowInserter rules(c, QStringLiteral("zqmap140"),
                             keyColumns + QStringList{"dnum", "fdnm", "mrul", "type", "stat", "txtn"});
    // Two lines open the text and two close it, so 1,000 fields give 1,004 lines, all stored as
    // one value in one row.
    QStringList function = {QStringLiteral("function extern long check.all()"), QStringLiteral("{")};
    for (int f = 0; f < fields; ++f) {
        const QString field = QStringLiteral("f%1").arg(f, 4, 10, QLatin1Char('0'));
        dictionary.add({"TGT", "tb", "bch", "001", field, f + 1, "N", "tcamnt", 0, "N"});
        // The source column repeats every ten fields while the target is the field's own: field
        // 1234 reads srsrc001.s4 and sets var.f1234. The first arg() fills each %1, the second %2.
        rules.add(
            key +
            QVariantList{
                1, field,
                QStringLiteral(
                    "if srsrc001.s%1 > 0 and srsrc001.s%1 < 100 then\r\n\tvar.%2 = srsrc001.s%1\r\nendif")
                    .arg(f % 10)
                    .arg(field),
                1, "A", QStringLiteral("Field %1: the source value <when positive> & below 100").arg(f)});
        function << QStringLiteral("\tif n > %1 or n < 0 then   | line %1").arg(f);
    }
    function << QStringLiteral("\treturn(0)") << QStringLiteral("}");
    dictionary.flush();
    rules.flush();
    c.exec(QStringLiteral("insert into zqmap160 (mprf, vers, rele, cust, tcpac, tcmod, tflno, func) values "
                          "(?, ?, ?, ?, ?, ?, ?, ?)"),
           key + QVariantList{function.join(QStringLiteral("\r\n"))});
    // The printer reads through a second connection, which sees these rows only once they are
    // committed.
    t.commit();
}

// `seconds` is the fastest listing so far, while the other two come from the latest one. Zero
// statements also marks that no listing has been measured yet.
struct Measure
{
    double seconds = 0;
    quint64 statements = 0;
    qsizetype length = 0;
};

// One generated repository and a printer of its object.
struct Subject
{
    Subject(db::Engine engine, int fields) : repo(engine), printer(printrules::Flavour::Standard)
    {
        generate(repo.connection(), fields);
        // A connection apart from the one that generated the rows, so its statement count belongs
        // to the printer's side alone.
        connection = db::Connection::open(repo.connectionString());
        printer.useConnection(connection);
        printrules::PrintRequest& r = printer.request();
        // These seven values must name the object that generate() stores, whose key they repeat.
        r.migrationProfile = 1;
        r.version = QStringLiteral("B61U");
        r.release = QStringLiteral("a7");
        r.customer = QStringLiteral("bnch");
        r.packageName = QStringLiteral("tb");
        r.moduleName = QStringLiteral("bch");
        r.tableName = QStringLiteral("001");
        r.docs = QStringLiteral("Yes");
    }

    void list()
    {
        const quint64 before = connection->statementCount();
        QElapsedTimer timer;
        timer.start();
        if (!printer.generateScript())
            throw std::runtime_error(printer.errorMessage().toStdString());
        // Read before the bookkeeping and the search of the dumps below, which therefore stay out
        // of the measured time.
        const double seconds = timer.nsecsElapsed() / 1e9;
        // The test for zero must come before the count is stored: `best.seconds` starts at 0,
        // which no real time could beat.
        if (best.statements == 0 || seconds < best.seconds)
            best.seconds = seconds;
        best.statements = connection->statementCount() - before;
        best.length = printer.scripts().size();
        // Each generated field has a rule, so this text means a lookup failed and the time would
        // describe the wrong work.
        if (printer.dumps().contains(QStringLiteral("Missing rule")))
            throw std::runtime_error("a rule of the benchmark object was not found");
    }

    // Declared first and so destroyed last: the repository outlives the printer and the connection
    // that use it.
    test::TestRepository repo;
    std::shared_ptr<db::Connection> connection;
    printrules::RulePrinter printer;
    Measure best;
};

// `sizes` must contain 1000 and 4000, because the lookups below would otherwise insert null
// pointers and dereference them. The result reflects only the statement counts; the time ratio is
// printed but does not decide it.
bool run(db::Engine engine, const char* name, const std::vector<int>& sizes)
{
    std::map<int, std::unique_ptr<Subject>> subjects;
    for (int fields : sizes)
        subjects[fields] = std::make_unique<Subject>(engine, fields);
    // The sizes take turns and each keeps its fastest listing: the machine may be shared, and
    // turns let every size meet the same conditions.
    QElapsedTimer total;
    total.start();
    // At least seven rounds, and more until three seconds have passed: rounds of 100 ms give about
    // 30, rounds of one second give seven.
    for (int round = 0; round < 7 || total.elapsed() < 3000; ++round)
        for (auto& [fields, subject] : subjects)
            subject->list();
    for (const auto& [fields, subject] : subjects) {
        const Measure& m = subject->best;
        std::printf("%-10s %5d fields: %8.1f ms per listing, %llu statements, %lld characters\n", name,
                    fields, m.seconds * 1000, static_cast<unsigned long long>(m.statements),
                    static_cast<long long>(m.length));
    }
    const Measure& small = subjects[1000]->best;
    const Measure& large = subjects[4000]->best;
    // Strictly linear cost gives 4.0; for example, 20 ms and 84 ms give 4.2, within the target.
    const double ratio = large.seconds / small.seconds;
    const bool sameStatements = large.statements == small.statements;
    std::printf("%-10s 4000/1000 fields: %.2fx (target at most 4.5x: %s); statements %s\n", name, ratio,
                ratio <= 4.5 ? "met" : "NOT met", sameStatements ? "the same at both sizes" : "DIFFER");
    return sameStatements;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering shows each result as it is printed, even when the output goes to a pipe or a
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<int> sizes = {1000, 4000};
    if (argc > 1 && std::find(sizes.begin(), sizes.end(), std::atoi(argv[1])) == sizes.end())
        sizes.push_back(std::atoi(argv[1]));
    return bench::exitCodeOf([&] {
        bool ok = true;
        bench::forEachEngine(
            [&](db::Engine engine, const char* name) { ok = run(engine, name, sizes) && ok; });
        return ok ? 0 : 1;
    });
}
