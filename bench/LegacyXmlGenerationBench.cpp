// Generates the legacy conversion-object documents of a generated repository (objects over two
// legacy sources, a database table and a flat file, with FIELDS rules each) and reports objects
// per second and statements per document, for OBJECTS and FIELDS, twice the objects and twice
// the fields, and 40 against 400 fields; then times the translation of a rule text of 100 KB
// against one of 200 KB. On SQLite and, when QORX_TEST_PG names a server, on PostgreSQL.
//
// Then sets a run beside two floors in the same program, both through the engine's own client
// library (sqlite3 C API, libpq), each statement prepared once, every value read as text:
// - per object: the six statements one object's document reads, sent object by object, plus
//   writing files of the documents' mean size;
// - per table: the rows the run reads with one SELECT per table for the whole run (parent
//   profiles, profile, target application, table list, headers, rules, main-query parts,
//   functions, target fields, indexes and domains, library functions, the legacy sources'
//   tables, files and fields, conversion codes), plus enciphering the documents' own text (read
//   from the run's output beforehand) as the generator does and writing every file the run wrote
//   under its name. The generator reads its objects in batches, so this is the fair floor.
// Prints wall and processor time, both ratios of each, statements per object and the peak memory of
// the run, for OBJECTS and ten times as many, each in a process of its own. The processor time
// counts every thread of this program (the run's two, or the floor's one); the server's counts on
// neither side.
//
//   bench_legacy_xmlgenerator [OBJECTS [FIELDS]]      (default 200 objects of 40 fields)
//   bench_legacy_xmlgenerator --one ENGINE OBJECTS FIELDS
//   bench_legacy_xmlgenerator --write FOLDER OBJECTS FIELDS [ENGINE]   (one run's files kept in
//                                     FOLDER, to compare two builds' output; SQLite unless told)

#include "ClsXMLLegacy.h"
#include "EngineRuns.h"
#include "FileCipher.h"
#include "GenerationSettings.h"
#include "LegacyContext.h"
#include "QorxError.h"
#include "RawFloor.h"
#include "RowInserter.h"
#include "RuleTranslation.h"
#include "SqlXmlRepository.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "XmlBenchRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace qorx;

namespace {

void generate(db::Connection& c, int objects, int fields)
{
    db::Transaction t(c);
    c.exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, scme, deph) "
                          "values (1, 'SRC', 'TGT', 'B61U', 'a7', 'bnch', 'N', 1)"));
    c.exec(QStringLiteral(
        "insert into zqmap101 (mprf, levl, vers, rele, cust, pprf) values (1, 1, 'B61U', 'a7', 'bnch', 1)"));
    c.exec(QStringLiteral("insert into zqddi100 (appl, extn) values ('TGT', 1)"));
    const char* types[] = {"S", "L", "D", "K"};
    for (int d = 0; d < 4; ++d)
        c.exec(QStringLiteral("insert into zqddi220 (appl, cpac, cdom, type, leng, digb, diga, conv, adju) "
                              "values ('TGT', 'tc', ?, ?, 12, 8, 2, 'U', 'L')"),
               {QStringLiteral("d%1").arg(d), QLatin1String(types[d])});
    c.exec(QStringLiteral("insert into zqlgy140 (appl, cpac, cmod, flno, sour, logn, pswd) values "
                          "('SRC', 'zq', 'tbl', 'src', 'SRCDSN', 'user', 'pass'), ('SRC', 'zq', 'fil', "
                          "'src.txt', 'TXT', '', '')"));
    c.exec(QStringLiteral("insert into zqlgy141 (appl, cpac, cmod, flno, sepr, tcol, nskp) values "
                          "('SRC', 'zq', 'fil', 'src.txt', ',', 1, 1)"));
    c.exec(QStringLiteral(
        "insert into zqlgy115 (code, ival, oval) values ('KIND', 'a', '1'), ('KIND', 'b', '2')"));
    c.exec(QStringLiteral(
        "insert into zqlib100 (mprf, vers, rele, cust, fnam, fdef) values "
        "(1, 'B61U', 'a7', 'bnch', 'helper', 'Function Helper(x)\r\n\tHelper = x\r\nEnd Function')"));
    {
        bench::RowInserter source(c, QStringLiteral("zqlgy150"),
                                  {"appl", "cpac", "cmod", "flno", "seqn", "flna", "dtyp"});
        for (int f = 0; f < 10; ++f) {
            source.add({QStringLiteral("SRC"), QStringLiteral("zq"), QStringLiteral("tbl"),
                        QStringLiteral("src"), f + 1, QStringLiteral("s%1").arg(f),
                        QLatin1String(f % 2 ? "L" : "S")});
            source.add({QStringLiteral("SRC"), QStringLiteral("zq"), QStringLiteral("fil"),
                        QStringLiteral("src.txt"), f + 1, QStringLiteral("t%1").arg(f),
                        QLatin1String(f % 2 ? "L" : "S")});
        }
    }
    const QStringList key = {"mprf", "vers", "rele", "cust", "tcpac", "tcmod", "tflno"};
    bench::RowInserter tables(c, QStringLiteral("zqddi140"), {"appl", "cpac", "cmod", "flno"});
    bench::RowInserter dictionary(
        c, QStringLiteral("zqddi150"),
        {"appl", "cpac", "cmod", "flno", "fdnm", "fdno", "comb", "cdom", "dept", "mand", "iniv"});
    bench::RowInserter indexes(c, QStringLiteral("zqddi200"),
                               {"appl", "cpac", "cmod", "flno", "indn", "acti", "dupl", "pt01"});
    bench::RowInserter headers(c, QStringLiteral("zqmap120"),
                               key + QStringList{"prtx", "stat", "vari", "stbl", "comt", "isms"});
    bench::RowInserter parts(c, QStringLiteral("zqmap130"),
                             key + QStringList{"scpac", "scmod", "sflno", "icod", "qury"});
    bench::RowInserter rules(c, QStringLiteral("zqmap140"),
                             key + QStringList{"dnum", "fdnm", "mrul", "type", "stat"});
    bench::RowInserter functions(c, QStringLiteral("zqmap160"), key + QStringList{"func"});
    for (int o = 0; o < objects; ++o) {
        const QString t = bench::xmlBenchCode(o);
        const QVariantList k = {1,
                                QStringLiteral("B61U"),
                                QStringLiteral("a7"),
                                QStringLiteral("bnch"),
                                t.left(2),
                                t.mid(2, 3),
                                t.mid(5, 3)};
        tables.add({QStringLiteral("TGT"), t.left(2), t.mid(2, 3), t.mid(5, 3)});
        indexes.add({QStringLiteral("TGT"), t.left(2), t.mid(2, 3), t.mid(5, 3), 1, QStringLiteral("Y"),
                     QStringLiteral("N"), QStringLiteral("f000")});
        headers.add(k + QVariantList{QStringLiteral("migrate src\r\nmigrate src.txt"), QStringLiteral("V"),
                                     QStringLiteral("Dim nCount\r\n#include <helper>"),
                                     QStringLiteral("src,src.txt"), QStringLiteral("bench"), 0});
        parts.add(k + QVariantList{QStringLiteral("zq"), QStringLiteral("tbl"), QStringLiteral("src"),
                                   QStringLiteral("S"),
                                   QStringLiteral("select * from src where src.s0 > \"a\"")});
        parts.add(k + QVariantList{QStringLiteral("zq"), QStringLiteral("tbl"), QStringLiteral("src"),
                                   QStringLiteral("D"), QStringLiteral("nCount = empty()")});
        parts.add(k + QVariantList{QStringLiteral("zq"), QStringLiteral("fil"), QStringLiteral("src.txt"),
                                   QStringLiteral("S"), QStringLiteral("select src.* from src.txt")});
        functions.add(k + QVariantList{QStringLiteral("Function Own(x)\r\n\tOwn = x + 1\r\nEnd Function")});
        for (int f = 0; f < fields; ++f) {
            const QString field = QStringLiteral("f%1").arg(f, 3, 10, QLatin1Char('0'));
            dictionary.add({QStringLiteral("TGT"), t.left(2), t.mid(2, 3), t.mid(5, 3), field, f + 1,
                            QStringLiteral("N"), QStringLiteral("tcd%1").arg(f % 4), 0, QStringLiteral("N"),
                            QStringLiteral("1")});
            const bool statements = f % 5 == 4;
            const QString rule = statements   ? QStringLiteral("var.x = src.s%1 * 2").arg(f % 10)
                                 : f % 3 == 0 ? QStringLiteral("get.code(\"KIND\", src.s%1)").arg(f % 10)
                                              : QStringLiteral("src.s%1 + src.t%2").arg(f % 10).arg(f % 7);
            rules.add(k + QVariantList{1 + f % 2, field, rule, statements ? 1 : 0, QStringLiteral("A")});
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

// Wall and processor time: the run reads its next batch on a second thread, so its wall time
// hides the reading wherever that thread finds a free core; the processor time (user and system,
// both threads) does not, and is the steadier figure on a machine shared with other work.
struct Measure
{
    double seconds = 0;
    qint64 statements = 0;
    double cpuSeconds = 0;
};

Measure runIn(test::TestRepository& repo, const QString& folder, int objects)
{
    auto log = TextStream::open(folder + QStringLiteral("/run.log"), TextStream::Mode::Write);
    auto repository = std::make_shared<xmlgen::SqlXmlRepository>(repo.connectionString());
    xmlgen::ClsXMLLegacy generator;
    test::setWholePackageRun(generator, repository, log.get(), folder);
    const bench::Stopwatch watch;
    if (!generator.GenerateXMLFile())
        throw std::runtime_error(generator.errorDescription().toStdString());
    const double seconds = watch.seconds(), cpuSeconds = watch.cpuSeconds();
    if (generator.lastCounts().generated != objects)
        throw std::runtime_error("not every object was written: " +
                                 generator.errorDescription().toStdString());
    return {seconds, repository->statementCount(), cpuSeconds};
}

Measure run(db::Engine engine, int objects, int fields)
{
    test::TestRepository repo(engine);
    generate(repo.connection(), objects, fields);
    QTemporaryDir out;
    return runIn(repo, out.path(), objects);
}

// The floor: per object the statements a document reads (header, rules, main-query parts,
// functions, target fields and indexes), then files of the bytes the run wrote.
Measure floorRun(const QString& connectionString, const QString& folder, int objects, qint64 bytesPerObject)
{
    const bench::Stopwatch watch;
    bench::RawEngine client(connectionString);
    const db::Engine e = client.engine();
    const QString keyWhere = QStringLiteral(
        " where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?");
    const std::string headerSql = (QStringLiteral("select stat, prtx, comt, stbl, isms, vari from zqmap120") +
                                   keyWhere + QStringLiteral(" and stat in (?, ?, ?, ?, ?, ?)"))
                                      .toStdString();
    const std::string fieldsSql =
        (QStringLiteral("select cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, iniv from "
                        "zqddi150 where appl = ? and cpac = ? and cmod = ? and flno = ? order by fdno"))
            .toStdString();
    const std::string indexesSql =
        (QStringLiteral("select * from zqddi200 where appl = ? and cpac = ? and cmod = ? and "
                        "flno = ? order by indn"))
            .toStdString();
    const std::string partsSql =
        (QStringLiteral("select scpac, scmod, sflno, icod, qury from zqmap130") + keyWhere +
         QStringLiteral(" order by ") + db::Dialect::orderByText(e, QStringLiteral("scpac")) +
         QStringLiteral(", ") + db::Dialect::orderByText(e, QStringLiteral("scmod")) + QStringLiteral(", ") +
         db::Dialect::orderByText(e, QStringLiteral("sflno")) + QStringLiteral(", ") +
         db::Dialect::orderByText(e, QStringLiteral("icod")) + QStringLiteral(" desc"))
            .toStdString();
    const std::string functionsSql = (QStringLiteral("select func from zqmap160") + keyWhere).toStdString();
    const std::string rulesSql =
        (QStringLiteral("select fdnm, mrul, type, dnum from zqmap140") + keyWhere +
         QStringLiteral(" order by dnum, ") + db::Dialect::orderByText(e, QStringLiteral("fdnm")))
            .toStdString();
    std::string bytes;
    for (int o = 0; o < objects; ++o) {
        const QString t = bench::xmlBenchCode(o);
        const QByteArray pac = t.left(2).toUtf8(), mod = t.mid(2, 3).toUtf8(), tbl = t.mid(5, 3).toUtf8();
        const std::vector<QByteArray> key{"1", "B61U", "a7", "bnch", pac, mod, tbl};
        bytes.clear();
        std::vector<QByteArray> header = key;
        header.insert(header.end(), {"V", "G", "M", "E", "X", "D"});
        client.run(headerSql, header, &bytes);
        client.run(rulesSql, key, &bytes);
        client.run(partsSql, key, &bytes);
        client.run(functionsSql, key, &bytes);
        client.run(fieldsSql, {"TGT", pac, mod, tbl}, &bytes);
        client.run(indexesSql, {"TGT", pac, mod, tbl}, &bytes);
        bench::writeBytes(folder + QStringLiteral("/x") + t, bytes, bytesPerObject);
    }
    return {watch.seconds(), 0, watch.cpuSeconds()};
}

// A file a run wrote: its path under the run's folder and its text; an enciphered file (the
// documents, the conversion-code file) holds the deciphered text, which the floor enciphers again.
struct WrittenFile
{
    QString path;
    QByteArray bytes;
    bool enciphered = false;
};

// The files a run wrote, each document and the conversion-code file deciphered.
std::vector<WrittenFile> filesIn(const QString& folder)
{
    std::vector<WrittenFile> files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QFile f(it.filePath());
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + it.filePath().toStdString());
        WrittenFile file{root.relativeFilePath(it.filePath()), f.readAll()};
        file.enciphered =
            file.path.contains(QLatin1Char('/')) || file.path == QLatin1String("xConversionCodes");
        if (file.enciphered)
            file.bytes = FileCipher().decipher(file.bytes);
        files.push_back(std::move(file));
    }
    return files;
}

// The fair floor: the rows the run reads, with one SELECT per table for the whole run, every
// value read as text, in the order the engine finds cheapest (the run needs its rows in order;
// the floor leaves that to the run); then every file the run wrote, under its name, the
// documents and the conversion-code file enciphered as the generator enciphers them (a cipher
// and a salt of its own each).
Measure tableFloorRun(bench::RawEngine& client, const QString& folder, const std::vector<WrittenFile>& files)
{
    const bench::Stopwatch watch;
    const QString profileWhere = QStringLiteral(" where mprf = ? and vers = ? and rele = ? and cust = ?");
    const std::vector<QByteArray> profile{"1", "B61U", "a7", "bnch"};
    std::vector<QByteArray> headers = profile;
    headers.insert(headers.end(), {"V", "G", "M", "E", "X", "D"});
    const struct
    {
        QString sql;
        std::vector<QByteArray> values;
    } reads[] = {
        {QStringLiteral("select pprf from zqmap101 where mprf = ?"), {"1"}},
        {QStringLiteral("select * from zqmap100 where mprf = ?"), {"1"}},
        {QStringLiteral("select appl from zqddi100 where appl = ? and extn = 1"), {"TGT"}},
        {QStringLiteral(
             "select cpac, cmod, flno from zqddi140 where appl = ? and cpac between ? and ? and cmod "
             "between ? and ? and flno between ? and ?"),
         {"TGT", "tb", "tb", "000", "999", "000", "999"}},
        {QStringLiteral("select tcpac, tcmod, tflno, stat, prtx, comt, stbl, isms, vari from zqmap120") +
             profileWhere + QStringLiteral(" and stat in (?, ?, ?, ?, ?, ?)"),
         headers},
        {QStringLiteral("select tcpac, tcmod, tflno, dnum, fdnm, mrul, type from zqmap140") + profileWhere,
         profile},
        {QStringLiteral("select tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury from zqmap130") +
             profileWhere,
         profile},
        {QStringLiteral("select tcpac, tcmod, tflno, func from zqmap160") + profileWhere, profile},
        {QStringLiteral("select cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, iniv from zqddi150 "
                        "where appl = ?"),
         {"TGT"}},
        {QStringLiteral("select * from zqddi200 where appl = ?"), {"TGT"}},
        {QStringLiteral("select * from zqddi220 where appl = ?"), {"TGT"}},
        {QStringLiteral("select * from zqlib100 where mprf = ?"), {"1"}},
        {QStringLiteral("select * from zqlgy140 where appl = ?"), {"SRC"}},
        {QStringLiteral("select * from zqlgy141 where appl = ?"), {"SRC"}},
        {QStringLiteral("select * from zqlgy150 where appl = ?"), {"SRC"}},
        {QStringLiteral("select code, ival, oval from zqlgy115"), {}},
    };
    std::string rows;
    for (const auto& read : reads)
        client.run(read.sql.toStdString(), read.values, &rows);
    for (const WrittenFile& file : files) {
        const QString path = folder + QLatin1Char('/') + file.path;
        QDir().mkpath(QFileInfo(path).path());
        bench::writeWhole(path, file.enciphered ? FileCipher().encipher(file.bytes) : file.bytes);
    }
    return {watch.seconds(), 0, watch.cpuSeconds()};
}

struct Result
{
    double generator = 1e9, floor = 1e9, tableFloor = 1e9, statements = 0;
    long peakKb = 0;
    double generatorCpu = 1e9, floorCpu = 1e9, tableFloorCpu = 1e9;
};

// One size in this process: turns of generator and floors taking turns, the fastest of each. The
// per-object floor sends six statements per object and waits for each: on a machine shared with
// other work its round trips to a PostgreSQL server swing between about 20 and 100 microseconds
// for seconds at a time (the server process waiting for a core), so the floor of one or two turns
// could be three times another run's. Five turns give each a better chance of meeting a quiet
// moment. The per-table floor keeps its session from turn to turn, as the generator's gateway
// keeps its own: a new PostgreSQL session reads its first rows several times slower than a warm
// one.
Result runOne(db::Engine engine, int objects, int fields)
{
    test::TestRepository repo(engine);
    generate(repo.connection(), objects, fields);
    Result result;
    // Opened after the first turn's peak is read: the floor's session is no part of the run.
    std::optional<bench::RawEngine> perTable;
    constexpr int Turns = 5;
    for (int turn = 0; turn < Turns; ++turn) {
        QTemporaryDir generated, floor, tableFloor;
        bench::resetPeakMemory();
        const Measure m = runIn(repo, generated.path(), objects);
        // The peak of the first turn: in the later ones the per-table floor's session is open in
        // this program, and its memory would count as the run's.
        if (turn == 0)
            result.peakKb = bench::peakMemoryKb();
        result.generator = std::min(result.generator, m.seconds);
        result.generatorCpu = std::min(result.generatorCpu, m.cpuSeconds);
        result.statements = double(m.statements) / objects;
        qint64 total = 0;
        QDirIterator it(generated.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            total += it.fileInfo().size();
        }
        if (turn == 0)
            perTable.emplace(repo.connectionString());
        // Read once the run's peak is taken, and let go before the next run: they are no part of it.
        const Measure table = tableFloorRun(*perTable, tableFloor.path(), filesIn(generated.path()));
        result.tableFloor = std::min(result.tableFloor, table.seconds);
        result.tableFloorCpu = std::min(result.tableFloorCpu, table.cpuSeconds);
        const Measure object = floorRun(repo.connectionString(), floor.path(), objects, total / objects);
        result.floor = std::min(result.floor, object.seconds);
        result.floorCpu = std::min(result.floorCpu, object.cpuSeconds);
    }
    return result;
}

void runFloors(const char* name, int objects, int fields)
{
    Result results[2];
    const int sizes[2] = {objects, objects * 10};
    for (int k = 0; k < 2; ++k) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--one"), QLatin1String(name), QString::number(sizes[k]),
                     QString::number(fields)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            throw std::runtime_error(std::string(name) + ": the run of " + std::to_string(sizes[k]) +
                                     " objects failed");
        const QStringList v =
            QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        results[k] = Result{v.value(0).toDouble(), v.value(1).toDouble(), v.value(2).toDouble(),
                            v.value(3).toDouble(), v.value(4).toLong(),  v.value(5).toDouble(),
                            v.value(6).toDouble(), v.value(7).toDouble()};
        const Result& r = results[k];
        std::printf(
            "%-10s generate-legacy-xml %5d objects x %d fields: %7.2f s; per-object floor %6.2f s, ratio "
            "%5.2f; per-table floor %6.2f s, ratio %5.2f (target <= 2); %.2f statements per object, "
            "peak %6.1f MB\n"
            "%-10s   processor %6.2f s; per-object floor %6.2f s, ratio %5.2f; per-table floor %6.2f s, "
            "ratio %5.2f\n",
            name, sizes[k], fields, r.generator, r.floor, r.generator / r.floor, r.tableFloor,
            r.generator / r.tableFloor, r.statements, r.peakKb / 1024.0, "", r.generatorCpu, r.floorCpu,
            r.generatorCpu / r.floorCpu, r.tableFloorCpu, r.generatorCpu / r.tableFloorCpu);
    }
    std::printf("%-10s generate-legacy-xml peak memory at %d objects / at %d: %.2f (target <= 1.2)\n", name,
                sizes[1], sizes[0], double(results[1].peakKb) / double(results[0].peakKb));
}

void report(const char* name, int objects, int fields, const Measure& m)
{
    std::printf("%-10s %5d objects of %4d fields: %7.2f s, %8.1f objects/s, %6.2f statements per document "
                "(%lld in all)\n",
                name, objects, fields, m.seconds, objects / m.seconds, double(m.statements) / objects,
                static_cast<long long>(m.statements));
}

void runEngine(db::Engine engine, const char* name, int objects, int fields)
{
    runFloors(name, objects, fields);
    const Measure base = run(engine, objects, fields);
    report(name, objects, fields, base);
    const Measure moreObjects = run(engine, objects * 2, fields);
    report(name, objects * 2, fields, moreObjects);
    const Measure moreFields = run(engine, objects, fields * 2);
    report(name, objects, fields * 2, moreFields);
    std::printf(
        "%-10s twice the objects: %.2fx the time; twice the fields: %.2fx the time (target: at most 2.3x)\n",
        name, moreObjects.seconds / base.seconds, moreFields.seconds / base.seconds);
    const int few = std::max(10, objects / 4);
    const Measure forty = run(engine, few, 40);
    const Measure fourHundred = run(engine, few, 400);
    report(name, few, 40, forty);
    report(name, few, 400, fourHundred);
    std::printf("%-10s statements with 40 fields: %lld, with 400 fields: %lld (target: the same)\n", name,
                static_cast<long long>(forty.statements), static_cast<long long>(fourHundred.statements));
}

QString ruleText(int bytes)
{
    const QString line =
        QStringLiteral("If cust.name$ <> \"a.b\" Then total = total+cust.amount*2 ' a, (comment)\r\n");
    QString text;
    while (text.size() < bytes)
        text += line;
    return text;
}

double translationSeconds(xmlgen::legacy::LegacyContext& ctx, const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    QString out;
    if (!xmlgen::legacy::RuleTranslation(ctx).translateRuleText(text, QStringLiteral("SRC"), out))
        throw std::runtime_error(ctx.errorDescription.toStdString());
    return timer.nsecsElapsed() / 1e9;
}

// The fastest of several translations of each size, the sizes taking turns so that both meet the
// same load of the machine.
void runTranslation()
{
    xmlgen::legacy::LegacyContext ctx;
    auto log = TextStream::memory();
    ctx.log = log.get();
    const QString smallText = ruleText(100 * 1024), largeText = ruleText(200 * 1024);
    double small = 1e9, large = 1e9;
    for (int round = 0; round < 9; ++round) {
        small = std::min(small, translationSeconds(ctx, smallText));
        large = std::min(large, translationSeconds(ctx, largeText));
    }
    std::printf(
        "Translation of a rule text of 100 KB: %.3f s, of 200 KB: %.3f s: %.2fx (target: at most 2.5x)\n",
        small, large, large / small);
}

} // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // The generator runs here with the memory setting the qorx program gives it: the cells of a
    // batch read on the second thread are freed when its documents are written, and handed back
    // to the system each time they would come back as fresh pages to be faulted in by the next
    // batch's read.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 5 && QByteArray(argv[1]) == "--one") {
        const db::Engine engine =
            QByteArray(argv[2]) == "SQLite" ? db::Engine::SQLite : db::Engine::PostgreSQL;
        return bench::exitCodeOf([&] {
            const Result r = runOne(engine, std::atoi(argv[3]), std::atoi(argv[4]));
            std::printf("%.4f %.4f %.4f %.2f %ld %.4f %.4f %.4f\n", r.generator, r.floor, r.tableFloor,
                        r.statements, r.peakKb, r.generatorCpu, r.floorCpu, r.tableFloorCpu);
            return 0;
        });
    }
    if ((argc == 5 || argc == 6) && QByteArray(argv[1]) == "--write") {
        return bench::exitCodeOf([&] {
            test::TestRepository repo(argc == 6 && QByteArray(argv[5]) == "PostgreSQL" ? db::Engine::PostgreSQL
                                                                                      : db::Engine::SQLite);
            const int objects = std::atoi(argv[3]);
            generate(repo.connection(), objects, std::atoi(argv[4]));
            runIn(repo, QString::fromLocal8Bit(argv[2]), objects);
            return 0;
        });
    }
    const int objects = argc > 1 ? std::atoi(argv[1]) : 200;
    const int fields = argc > 2 ? std::atoi(argv[2]) : 40;
    return bench::exitCodeOf([&] {
        bench::forEachEngine(
            [&](db::Engine engine, const char* name) { runEngine(engine, name, objects, fields); });
        runTranslation();
        return 0;
    });
}
