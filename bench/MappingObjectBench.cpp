// Reads and saves every mapping object of a generated repository, one component per object as a
// user's command does, against the floor: the same statements of each object sent through the
// engine's own client library in this program, each prepared once. Prints times (reads: the
// median of alternated rounds), the ratio to the floor, statements per object and the peak
// memory, at two sizes, on SQLite and, when QORX_TEST_PG names a server, on PostgreSQL (target:
// at most 2x the floor).
//
//   bench_mappingobjects [OBJECTS [RULES]]      (default 200 and 1000 objects of 40 rules)

#include "ComponentRegistry.h"
#include "EngineRuns.h"
#include "QorxError.h"
#include "RawEngine.h"
#include "TestRepository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using namespace qorx;

namespace {

QString code(int i)
{
    return QStringLiteral("tb%1").arg(i, 6, 36, QLatin1Char('0')).left(8);
}

void generate(db::Connection& c, int objects, int rules)
{
    db::Transaction t(c);
    c.exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, scme, deph) "
                          "values (1, 'SRC', 'TGT', 'B61U', 'a7', 'bnch', 'N', 0)"));
    c.exec(QStringLiteral("insert into zqusr100 (usrn, name, defa) values (?, 'bench', ?)"),
           {QByteArray("bench"), QByteArray("\0\0\0\1", 4)});
    c.exec(QStringLiteral(
        "insert into zqddi220 (appl, cpac, cdom, type, leng) values ('TGT', 'tc', 'text', 'S', 30)"));
    const QString key = QStringLiteral("mprf, vers, rele, cust, tcpac, tcmod, tflno");
    for (int o = 0; o < objects; ++o) {
        const QString t = code(o);
        const QVariantList k = {1,
                                QStringLiteral("B61U"),
                                QStringLiteral("a7"),
                                QStringLiteral("bnch"),
                                t.left(2),
                                t.mid(2, 3),
                                t.mid(5, 3)};
        c.exec(
            QStringLiteral(
                "insert into zqmap120 (%1, prtx, stat, lusr, vari, stbl, isms) values (?, ?, ?, ?, ?, ?, ?, "
                "'a > 0', 'M', 'bench', 'long x', 'srsrc001', 0)")
                .arg(key),
            k);
        c.exec(QStringLiteral("insert into zqmap130 (%1, scpac, scmod, sflno, icod, qury, txtn) values "
                              "(?, ?, ?, ?, ?, ?, ?, 'sr', 'src', '001', 'S', ?, null)")
                   .arg(key),
               k + QVariantList{QStringLiteral("select a.*\r\nfrom srsrc001 a\r\nwhere a.x =  1")});
        c.exec(QStringLiteral("insert into zqmap130 (%1, scpac, scmod, sflno, icod, qury, txtn) values "
                              "(?, ?, ?, ?, ?, ?, ?, 'sr', 'src', '001', 'D', 'x =  x + 1', '')")
                   .arg(key),
               k);
        for (int r = 0; r < rules; ++r) {
            const QString field = QStringLiteral("f%1").arg(r, 3, 10, QLatin1Char('0'));
            c.exec(QStringLiteral("insert into zqmap140 (%1, dnum, fdnm, mrul, type, stat) values "
                                  "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'A')")
                       .arg(key),
                   k + QVariantList{1 + r / 10, field, QStringLiteral("a.") + field});
            c.exec(QStringLiteral(
                       "insert into zqddi150 (appl, cpac, cmod, flno, fdnm, fdno, comb, cdom, mand, dsca) "
                       "values ('TGT', ?, ?, ?, ?, ?, 'N', 'tctext', 'N', 'field')"),
                   {t.left(2), t.mid(2, 3), t.mid(5, 3), field, r + 1});
        }
        c.exec(QStringLiteral("insert into zqmap160 (%1, func) values (?, ?, ?, ?, ?, ?, ?, 'function f()')")
                   .arg(key),
               k);
    }
    t.commit();
}

// The reads of one object as the reader sends them (BEGIN, six statements, the fields of its two
// tables), through the engine's own client.
qint64 floorRead(bench::RawEngine& raw, int o)
{
    const QByteArray t = code(o).toLatin1();
    const std::vector<QByteArray> key = {"1", "B61U", "a7", "bnch", t.left(2), t.mid(2, 3), t.mid(5, 3)};
    const std::string where =
        " where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?";
    const std::string fields =
        "select f.fdnm, f.fdno, d.type, d.leng, d.lene, d.diga, d.digb, f.dept, f.mand, f.dsca, d.adju, f.cdom, "
        "d.conv from zqddi150 f join zqddi220 d on d.appl = ? and d.cpac = substr(f.cdom, 1, 2) and d.cdom = "
        "substr(f.cdom, 3) where f.comb = 'N' and f.appl = ? and f.cpac = ? and f.cmod = ? and f.flno = ? "
        "order by f.fdno";
    qint64 n = 0;
    raw.plain("BEGIN");
    n += raw.run("select sapp, tapp, vers, rele, cust, scme from zqmap100 where mprf = ?", {"1"});
    n += raw.run("select prtx, logn, vari, stbl, isms, txtn from zqmap120" + where, key);
    n += raw.run("select scpac, scmod, sflno, icod, qury, txtn from zqmap130" + where + " order by scpac, scmod, sflno",
                 key);
    n += raw.run("select tcpac, tcmod, tflno, dnum, fdnm, mrul, type, txtn from zqmap140 where mprf = ? and vers = ? "
                 "and rele = ? and cust = ? and ((tcpac = ? and tcmod = ? and tflno = ?)) order by tcpac, tcmod, "
                 "tflno, dnum, fdnm",
                 key);
    n += raw.run("select func from zqmap160" + where, key);
    n += raw.run(fields, {"TGT", "TGT", key[4], key[5], key[6]});
    n += raw.run(fields, {"SRC", "SRC", "sr", "src", "001"});
    raw.plain("COMMIT");
    return n;
}

// The statements of one object's save as the saver sends them, in one write transaction.
void floorSave(bench::RawEngine& raw, int o, int rules)
{
    const QByteArray t = code(o).toLatin1();
    const std::vector<QByteArray> key = {"1", "B61U", "a7", "bnch", t.left(2), t.mid(2, 3), t.mid(5, 3)};
    const std::string where =
        " where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?";
    const auto with = [&](std::vector<QByteArray> values) {
        std::vector<QByteArray> all = key;
        all.insert(all.end(), values.begin(), values.end());
        return all;
    };
    raw.beginWrite();
    raw.run("select defa from zqusr100 where usrn = ?", {"bench"});
    raw.run("select vers, rele, cust, scme from zqmap100 where mprf = ?", {"1"});
    raw.run("select comt, prtx, txtn, stbl, vari from zqmap120" + where, key);
    raw.run("select scpac, scmod, sflno, icod, case when qury is null then 1 else 0 end, case when txtn is null "
            "then 1 else 0 end from zqmap130" +
                where + " and (qury is null or txtn is null)",
            key);
    raw.run("select tcpac, tcmod, tflno, dnum, fdnm, case when mrul is null then 1 else 0 end, case when txtn is "
            "null then 1 else 0 end from zqmap140" +
                where + " and (mrul is null or txtn is null)",
            key);
    raw.run("delete from zqmap130" + where, key);
    raw.run("delete from zqmap140" + where, key);
    raw.run("delete from zqmap160" + where, key);
    std::vector<QByteArray> header = {"a > 0", QByteArray(), "srsrc001", "long x", "bench", "M",
                                      "12/14/2026 9:00:00 AM"};
    header.insert(header.end(), key.begin(), key.end());
    raw.run("update zqmap120 set prtx = ?, txtn = ?, stbl = ?, vari = ?, lusr = ?, stat = ?, ldat = ?" + where, header);
    const std::string query = "insert into zqmap130 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, "
                              "sflno, icod, qury, txtn) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    raw.run(query, with({"sr", "src", "001", "S", "select a.*\r\nfrom srsrc001 a\r\nwhere a.x =  1", QByteArray()}));
    raw.run(query, with({"sr", "src", "001", "D", "x =  x + 1", ""}));
    const std::string rule = "insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, "
                             "type, stat, txtn) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    for (int r = 0; r < rules; ++r) {
        const QByteArray field = "f" + QByteArray::number(r).rightJustified(3, '0');
        raw.run(rule, with({QByteArray::number(1 + r / 10), field, "a." + field, "0", "A", QByteArray()}));
    }
    raw.run("insert into zqmap160 (mprf, vers, rele, cust, tcpac, tcmod, tflno, func) values (?, ?, ?, ?, ?, ?, "
            "?, ?)",
            with({"function f()"}));
    raw.plain("COMMIT");
}

constexpr int kReadRounds = 5;

struct Figures
{
    double read = 0, save = 0, floorRead = 0, floorSave = 0;
    quint64 readStatements = 0, saveStatements = 0;
};

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

Figures run(db::Engine engine, int objects, int rules)
{
    test::TestRepository repo(engine);
    generate(repo.connection(), objects, rules);
    Figures f;
    quint64 statements = 0;
    QElapsedTimer timer;
    timer.start();

    // A read of every object takes a fraction of a second: the reads and their floor run in
    // alternated rounds, and each is the median of its rounds, so that a moment of load on a
    // shared machine does not fall on one side only. Each round starts on new server sessions
    // on both sides: on a shared machine a PostgreSQL session's round trips run at the speed of
    // where its server process happens to run, for as long as it lives, so one session per side
    // for every round would let that draw, not the reads, decide the ratio. Each side then reads
    // every object once untimed before its timed pass: a session that has just been idle answers
    // its first tenth of a second or so up to twice as fast as it does from then on (the same
    // floor reading the same objects again at once on the same session measured 0.45-0.8 ms
    // and then 1.0-1.2 ms an object), so a timed pass that short would mostly time that start.
    std::vector<QString> texts(static_cast<size_t>(objects));
    const auto readAll = [&] {
        for (int o = 0; o < objects; ++o) {
            auto r = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.MappingObject"));
            late::setProperty(r.get(), QStringLiteral("ConnectionString"), repo.connectionString());
            late::setProperty(r.get(), QStringLiteral("MOProfile"), 1);
            late::setProperty(r.get(), QStringLiteral("MOName"), code(o));
            late::setProperty(r.get(), QStringLiteral("User"), QStringLiteral("bench"));
            if (!late::call(r.get(), QStringLiteral("GetMOXML")).toBool())
                throw std::runtime_error(
                    late::property(r.get(), QStringLiteral("MOError")).toString().toStdString());
            texts[size_t(o)] = late::property(r.get(), QStringLiteral("MOXML")).toString();
        }
    };
    std::vector<double> reads, floorReads;
    for (int round = 0; round < kReadRounds; ++round) {
        db::releaseIdleConnections();
        bench::RawEngine raw(repo.connectionString());
        readAll();
        statements = 0;
        db::Connection::setStatementHookOfNewConnections([&](const QString&) { ++statements; });
        timer.restart();
        readAll();
        reads.push_back(timer.nsecsElapsed() / 1e9);
        db::Connection::setStatementHookOfNewConnections({});
        f.readStatements = statements;

        for (int o = 0; o < objects; ++o)
            floorRead(raw, o);
        qint64 values = 0;
        timer.restart();
        for (int o = 0; o < objects; ++o)
            values += floorRead(raw, o);
        floorReads.push_back(timer.nsecsElapsed() / 1e9);
        if (values == 0)
            throw std::runtime_error("the floor read no values");
    }
    f.read = median(reads);
    f.floorRead = median(floorReads);
    bench::RawEngine raw(repo.connectionString());

    statements = 0;
    db::Connection::setStatementHookOfNewConnections([&](const QString&) { ++statements; });
    timer.restart();
    for (int o = 0; o < objects; ++o) {
        auto s = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.UpdateMO"));
        late::setProperty(s.get(), QStringLiteral("ConnectionString"), repo.connectionString());
        late::setProperty(s.get(), QStringLiteral("MigrationProfile"), 1);
        late::setProperty(s.get(), QStringLiteral("User"), QStringLiteral("bench"));
        late::setProperty(s.get(), QStringLiteral("MappingObjectName"), code(o));
        late::setProperty(s.get(), QStringLiteral("MappingObject"), texts[size_t(o)]);
        if (!late::call(s.get(), QStringLiteral("SaveMappingObject")).toBool())
            throw std::runtime_error(
                late::property(s.get(), QStringLiteral("MappingObjectError")).toString().toStdString());
    }
    f.save = timer.nsecsElapsed() / 1e9;
    f.saveStatements = statements;
    db::Connection::setStatementHookOfNewConnections({});

    timer.restart();
    for (int o = 0; o < objects; ++o)
        floorSave(raw, o, rules);
    f.floorSave = timer.nsecsElapsed() / 1e9;
    return f;
}

void report(const char* name, int objects, const Figures& f)
{
    std::printf("%-10s %5d objects  read %7.2f s (floor %6.2f s, %.2fx, %5.1f statements/object)  "
                "save %7.2f s (floor %6.2f s, %.2fx, %5.1f statements/object)  peak %.0f MB\n",
                name, objects, f.read, f.floorRead, f.read / f.floorRead, double(f.readStatements) / objects,
                f.save, f.floorSave, f.save / f.floorSave, double(f.saveStatements) / objects,
                bench::peakMegabytes());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<int> sizes = {200, 1000};
    if (argc > 1)
        sizes = {std::atoi(argv[1])};
    const int rules = argc > 2 ? std::atoi(argv[2]) : 40;
    return bench::exitCodeOf([&] {
        bench::forEachEngine([&](db::Engine engine, const char* name) {
            for (int objects : sizes)
                report(name, objects, run(engine, objects, rules));
        });
        return 0;
    });
}
