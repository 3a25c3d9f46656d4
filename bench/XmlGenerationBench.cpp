// Generates the conversion-object XML of every mapping object of a generated repository and sets
// it beside two floors in the same program, both through the engine's own client library (sqlite3
// C API, libpq), each statement prepared once, every value read as text:
// - per object: the six statements one object's document reads, sent object by object, plus
//   writing files of the documents' sizes;
// - per table: the same rows with one SELECT per table for the whole run (profile, table list,
//   headers, rules, main-query parts, functions, fields, indexes, domains, constants), plus
//   writing the documents' own bytes and the run's log (read from the run's output beforehand)
//   to files of their names. The generator reads its objects in batches, so this is the fair
//   floor.
// Prints time, both ratios, statements per object and the peak memory of the run, for OBJECTS and
// ten times as many, on SQLite and, when QORX_TEST_PG names a server, on PostgreSQL. Each size runs
// in a process of its own, so that each peak is that run's.
//
//   bench_xmlgenerator [OBJECTS [FIELDS]]      (default 400 objects of 40 fields, and 4,000)
//   bench_xmlgenerator --one ENGINE OBJECTS FIELDS

#include "ClsXMLGenerator.h"
#include "EngineRuns.h"
#include "GenerationSettings.h"
#include "QorxError.h"
#include "RawFloor.h"
#include "RowInserter.h"
#include "SqlXmlRepository.h"
#include "TestRepository.h"
#include "TextStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace qorx;

namespace {

QString code(int i)
{
    return QStringLiteral("tb") + QString::number(i / 1000).rightJustified(3, QLatin1Char('0')) +
           QString::number(i % 1000).rightJustified(3, QLatin1Char('0'));
}

void generate(db::Connection& c, int objects, int fields)
{
    db::Transaction t(c);
    c.exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, verf, relf, cusf, scme, deph) "
                          "values (1, 'SRC', 'TGT', 'B61U', 'a7', 'bnch', 'none', '00', 'none', 'N', 1)"));
    const char* types[] = {"S", "L", "D", "E"};
    for (int d = 0; d < 4; ++d)
        c.exec(QStringLiteral("insert into zqddi220 (appl, cpac, cdom, type, leng, digb, diga, conv, adju) "
                              "values (?, 'tc', ?, ?, 12, 8, 2, 'U', 'L')"),
               {QStringLiteral("TGT"), QStringLiteral("d%1").arg(d), QLatin1String(types[d])});
    c.exec(QStringLiteral("insert into zqddi220 (appl, cpac, cdom, type, leng, conv, adju) "
                          "values ('SRC', 'sr', 'text', 'S', 12, 'U', 'L')"));
    {
        bench::RowInserter source(c, QStringLiteral("zqddi150"),
                        {"appl", "cpac", "cmod", "flno", "fdnm", "fdno", "comb", "cdom", "dept", "mand"});
        for (int f = 0; f < 10; ++f)
            source.add({QStringLiteral("SRC"), QStringLiteral("sr"), QStringLiteral("src"), QStringLiteral("001"),
                        QStringLiteral("s%1").arg(f), f + 1, QStringLiteral("N"), QStringLiteral("srtext"), 0,
                        QStringLiteral("N")});
    }
    c.exec(QStringLiteral("insert into zqddi200 (appl, cpac, cmod, flno, indn, acti, dupl, pt01) "
                          "values ('SRC', 'sr', 'src', '001', 1, 'Y', 'N', 's0')"));
    const QStringList key = {"mprf", "vers", "rele", "cust", "tcpac", "tcmod", "tflno"};
    bench::RowInserter tables(c, QStringLiteral("zqddi140"), {"appl", "cpac", "cmod", "flno"});
    bench::RowInserter dictionary(c, QStringLiteral("zqddi150"),
                        {"appl", "cpac", "cmod", "flno", "fdnm", "fdno", "comb", "cdom", "dept", "mand", "iniv"});
    bench::RowInserter indexes(c, QStringLiteral("zqddi200"), {"appl", "cpac", "cmod", "flno", "indn", "acti", "dupl", "pt01"});
    bench::RowInserter headers(c, QStringLiteral("zqmap120"), key + QStringList{"prtx", "stat", "vari", "stbl", "isms"});
    bench::RowInserter parts(c, QStringLiteral("zqmap130"), key + QStringList{"scpac", "scmod", "sflno", "icod", "qury"});
    bench::RowInserter rules(c, QStringLiteral("zqmap140"), key + QStringList{"dnum", "fdnm", "mrul", "type", "stat"});
    bench::RowInserter functions(c, QStringLiteral("zqmap160"), key + QStringList{"func"});
    for (int o = 0; o < objects; ++o) {
        const QString t = code(o);
        const QVariantList k = {1, QStringLiteral("B61U"), QStringLiteral("a7"), QStringLiteral("bnch"), t.left(2), t.mid(2, 3),
                                t.mid(5, 3)};
        tables.add({QStringLiteral("TGT"), t.left(2), t.mid(2, 3), t.mid(5, 3)});
        indexes.add({QStringLiteral("TGT"), t.left(2), t.mid(2, 3), t.mid(5, 3), 1, QStringLiteral("Y"),
                     QStringLiteral("N"), QStringLiteral("f000")});
        headers.add(k + QVariantList{QStringLiteral("migrate srsrc001"), QStringLiteral("V"),
                                     QStringLiteral("long var.n~^~#include \"bench\""), QStringLiteral("srsrc001"), 0});
        parts.add(k + QVariantList{QStringLiteral("sr"), QStringLiteral("src"), QStringLiteral("001"), QStringLiteral("S"),
                                   QStringLiteral("select srsrc001.* from srsrc001 where srsrc001.s0 > \"\"")});
        parts.add(k + QVariantList{QStringLiteral("sr"), QStringLiteral("src"), QStringLiteral("001"), QStringLiteral("D"),
                                   QStringLiteral("var.n = empty()")});
        functions.add(k + QVariantList{QStringLiteral("function extern long f()\r\n{\r\n  return(target(tcd3.open))\r\n}")});
        for (int f = 0; f < fields; ++f) {
            const QString field = QStringLiteral("f%1").arg(f, 3, 10, QLatin1Char('0'));
            dictionary.add({QStringLiteral("TGT"), t.left(2), t.mid(2, 3), t.mid(5, 3), field, f + 1, QStringLiteral("N"),
                            QStringLiteral("tcd%1").arg(f % 4), 0, QStringLiteral("N"), QStringLiteral("1")});
            rules.add(k + QVariantList{1 + f % 2, field, QStringLiteral("srsrc001.s%1").arg(f % 10), 0, QStringLiteral("A")});
        }
    }
    tables.flush();
    dictionary.flush();
    indexes.flush();
    headers.flush();
    parts.flush();
    rules.flush();
    functions.flush();
    t.commit();
}

struct Result
{
    double generator = 1e9, floor = 1e9, tableFloor = 1e9, statements = 0;
    long peakKb = 0;
};

// The generator's run over the whole range, its log in a file.
double generatorRun(const QString& connectionString, const QString& folder, Result& result, int objects)
{
    auto log = TextStream::open(folder + QStringLiteral("/run.log"), TextStream::Mode::Write);
    auto repository = std::make_shared<xmlgen::SqlXmlRepository>(connectionString);
    xmlgen::ClsXMLGenerator generator;
    test::setWholePackageRun(generator, repository, log.get(), folder);
    QElapsedTimer timer;
    timer.start();
    if (!generator.GenerateXMLFile())
        throw std::runtime_error(generator.errorDescription().toStdString());
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (generator.lastCounts().written != objects)
        throw std::runtime_error("not every object was written: " + generator.errorDescription().toStdString());
    result.statements = double(repository->statementCount()) / objects;
    return seconds;
}

// The per-object floor: the table list once, then per object the statements the generator sends
// for it, and a file of the size of its document.
double floorRun(bench::RawEngine& client, const QString& folder, const std::map<QString, qint64>& sizes)
{
    QElapsedTimer timer;
    timer.start();
    const db::Engine e = client.engine();
    auto by = [e](const QStringList& columns) {
        QStringList parts;
        for (const QString& c : columns)
            parts << db::Dialect::orderByText(e, c);
        return QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
    };
    const QString keyWhere = QStringLiteral(
        " where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?");
    const std::string tablesSql = (QStringLiteral("select cpac, cmod, flno from zqddi140 where appl = ? and cpac between ? "
                                            "and ? and cmod between ? and ? and flno between ? and ?") +
                                 by({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")})).toStdString();
    const std::string headerSql = (QStringLiteral("select stat, prtx, comt, stbl, isms, vari from zqmap120") + keyWhere +
                                 QStringLiteral(" and stat in (?, ?, ?)")).toStdString();
    const std::string fieldsSql = (QStringLiteral("select cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, iniv from "
                                            "zqddi150 where appl = ? and cpac = ? and cmod = ? and flno = ? order by fdno")).toStdString();
    const std::string indexesSql = (QStringLiteral("select * from zqddi200 where appl = ? and cpac = ? and cmod = ? and "
                                             "flno = ? order by indn")).toStdString();
    const std::string partsSql = (QStringLiteral("select scpac, scmod, sflno, icod, qury from zqmap130") + keyWhere +
                                by({QStringLiteral("scpac"), QStringLiteral("scmod"), QStringLiteral("sflno"),
                                    QStringLiteral("icod")})).toStdString();
    const std::string functionsSql = (QStringLiteral("select func from zqmap160") + keyWhere).toStdString();
    const std::string rulesSql = (QStringLiteral("select fdnm, mrul, type, dnum from zqmap140") + keyWhere +
                                QStringLiteral(" order by dnum, ") + db::Dialect::orderByText(e, QStringLiteral("fdnm"))).toStdString();
    std::string list;
    client.run(tablesSql, {"TGT", "tb", "tb", "000", "999", "000", "999"}, &list);
    std::string bytes;
    for (const auto& [code, size] : sizes) {
        const QByteArray pac = code.left(2).toUtf8(), mod = code.mid(2, 3).toUtf8(), tbl = code.mid(5, 3).toUtf8();
        const std::vector<QByteArray> key{"1", "B61U", "a7", "bnch", pac, mod, tbl};
        bytes.clear();
        std::vector<QByteArray> header = key;
        header.insert(header.end(), {"V", "G", "E"});
        client.run(headerSql, header, &bytes);
        client.run(fieldsSql, {"TGT", pac, mod, tbl}, &bytes);
        client.run(indexesSql, {"TGT", pac, mod, tbl}, &bytes);
        client.run(partsSql, key, &bytes);
        client.run(functionsSql, key, &bytes);
        client.run(rulesSql, key, &bytes);
        const QString dir = folder + QLatin1Char('/') + code.left(5);
        QDir().mkpath(dir);
        bench::writeBytes(dir + QStringLiteral("/x") + code + QStringLiteral("0.XML"), bytes, size);
    }
    return timer.nsecsElapsed() / 1e9;
}

// The fair floor: the rows the run reads, with one SELECT per table for the whole run, every
// value read as text, in the order the engine finds cheapest (the run needs its rows in order;
// the floor leaves that to the run); then the documents' own bytes written under their names,
// and the run's log, which the run writes as it goes.
double tableFloorRun(bench::RawEngine& client, const QString& folder,
                     const std::map<QString, QByteArray>& documents, const QByteArray& log)
{
    QElapsedTimer timer;
    timer.start();
    const QString profileWhere = QStringLiteral(" where mprf = ? and vers = ? and rele = ? and cust = ?");
    const std::vector<QByteArray> profile{"1", "B61U", "a7", "bnch"};
    std::vector<QByteArray> headers = profile;
    headers.insert(headers.end(), {"V", "G", "E"});
    const struct
    {
        QString sql;
        std::vector<QByteArray> values;
    } reads[] = {
        {QStringLiteral("select * from zqmap100 where mprf = ?"), {"1"}},
        {QStringLiteral(
             "select cpac, cmod, flno from zqddi140 where appl = ? and cpac between ? and ? and cmod "
             "between ? and ? and flno between ? and ?"),
         {"TGT", "tb", "tb", "000", "999", "000", "999"}},
        {QStringLiteral("select tcpac, tcmod, tflno, stat, prtx, comt, stbl, isms, vari from zqmap120") +
             profileWhere + QStringLiteral(" and stat in (?, ?, ?)"),
         headers},
        {QStringLiteral("select tcpac, tcmod, tflno, dnum, fdnm, mrul, type from zqmap140") + profileWhere,
         profile},
        {QStringLiteral("select tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury from zqmap130") +
             profileWhere,
         profile},
        {QStringLiteral("select tcpac, tcmod, tflno, func from zqmap160") + profileWhere, profile},
        {QStringLiteral(
             "select appl, cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, iniv from zqddi150 "
             "where appl in (?, ?)"),
         {"TGT", "SRC"}},
        {QStringLiteral("select * from zqddi200 where appl in (?, ?)"), {"TGT", "SRC"}},
        {QStringLiteral("select * from zqddi220 where appl in (?, ?)"), {"TGT", "SRC"}},
        {QStringLiteral("select ctnm, cnst from zqddi230 where appl = ?"), {"TGT"}},
    };
    std::string rows;
    for (const auto& read : reads)
        client.run(read.sql.toStdString(), read.values, &rows);
    for (const auto& [code, bytes] : documents) {
        const QString dir = folder + QLatin1Char('/') + code.left(5);
        QDir().mkpath(dir);
        bench::writeWhole(dir + QStringLiteral("/x") + code + QStringLiteral("0.XML"), bytes);
    }
    bench::writeWhole(folder + QStringLiteral("/run.log"), log);
    return timer.nsecsElapsed() / 1e9;
}

// The documents a run wrote, by table code.
std::map<QString, QByteArray> documentsIn(const QString& folder)
{
    std::map<QString, QByteArray> documents;
    QDirIterator it(folder, {QStringLiteral("*.XML")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QFile f(it.filePath());
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + it.filePath().toStdString());
        documents[it.fileName().mid(1, 8)] = f.readAll();
    }
    return documents;
}

// One size in this process: five turns of generator and the two floors taking turns, the fastest of
// each (the machine is shared: a turn's time is its own luck). Each floor keeps its session from
// turn to turn, as the generator's gateway keeps its own: a new PostgreSQL session reads its first
// rows several times slower than a warm one.
Result runOne(db::Engine engine, int objects, int fields)
{
    test::TestRepository repo(engine);
    generate(repo.connection(), objects, fields);
    // Opened after the first turn's peak is read: the floors' sessions are no part of the run.
    std::optional<bench::RawEngine> perObject, perTable;
    Result result;
    std::map<QString, QByteArray> documents;
    QByteArray log;
    std::map<QString, qint64> sizes;
    for (int turn = 0; turn < 5; ++turn) {
        QTemporaryDir generated, floor, tableFloor;
        bench::resetPeakMemory();
        result.generator = std::min(result.generator, generatorRun(repo.connectionString(), generated.path(), result, objects));
        // The peak of the first turn: in the later ones the floors' documents (one entry per
        // object) are held by this program, and they would count as the run's.
        if (turn == 0) {
            result.peakKb = bench::peakMemoryKb();
            documents = documentsIn(generated.path());
            QFile logFile(generated.path() + QStringLiteral("/run.log"));
            if (!logFile.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the run's log");
            log = logFile.readAll();
            for (const auto& [code, bytes] : documents)
                sizes[code] = bytes.size();
            perObject.emplace(repo.connectionString());
            perTable.emplace(repo.connectionString());
        }
        result.tableFloor =
            std::min(result.tableFloor, tableFloorRun(*perTable, tableFloor.path(), documents, log));
        result.floor = std::min(result.floor, floorRun(*perObject, floor.path(), sizes));
    }
    return result;
}

void runEngine(db::Engine engine, const char* name, int objects, int fields)
{
    Result results[2];
    const int sizes[2] = {objects, objects * 10};
    for (int k = 0; k < 2; ++k) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--one"), QLatin1String(name), QString::number(sizes[k]), QString::number(fields)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            throw std::runtime_error(std::string(name) + ": the run of " + std::to_string(sizes[k]) + " objects failed");
        const QStringList v = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        results[k] = Result{v.value(0).toDouble(), v.value(1).toDouble(), v.value(2).toDouble(),
                            v.value(3).toDouble(), v.value(4).toLong()};
        const Result& r = results[k];
        std::printf(
            "%-10s generate-xml %5d objects x %d fields: %7.2f s; per-object floor %6.2f s, ratio %5.2f; "
            "per-table floor %6.2f s, ratio %5.2f (target <= 2); %.2f statements per object, "
            "peak %6.1f MB\n",
            name, sizes[k], fields, r.generator, r.floor, r.generator / r.floor, r.tableFloor,
            r.generator / r.tableFloor, r.statements, r.peakKb / 1024.0);
    }
    std::printf("%-10s generate-xml peak memory at %d objects / at %d: %.2f (target <= 1.2)\n", name, sizes[1], sizes[0],
                double(results[1].peakKb) / double(results[0].peakKb));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 5 && QByteArray(argv[1]) == "--one") {
        const db::Engine engine = QByteArray(argv[2]) == "SQLite" ? db::Engine::SQLite : db::Engine::PostgreSQL;
        return bench::exitCodeOf([&] {
            const Result r = runOne(engine, std::atoi(argv[3]), std::atoi(argv[4]));
            std::printf("%.4f %.4f %.4f %.2f %ld\n", r.generator, r.floor, r.tableFloor, r.statements,
                        r.peakKb);
            return 0;
        });
    }
    const int objects = argc > 1 ? std::atoi(argv[1]) : 400;
    const int fields = argc > 2 ? std::atoi(argv[2]) : 40;
    return bench::exitCodeOf([&] {
        bench::forEachEngine(
            [&](db::Engine engine, const char* name) { runEngine(engine, name, objects, fields); });
        return 0;
    });
}
