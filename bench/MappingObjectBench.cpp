// Reads and saves every mapping object of a generated repository and reports objects per second,
// on SQLite and, when QORX_TEST_PG names a server, on PostgreSQL.
//
//   bench_mappingobjects [OBJECTS [RULES]]      (default 1000 objects of 40 rules)

#include "ComponentRegistry.h"
#include "EngineRuns.h"
#include "QorxError.h"
#include "TestRepository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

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

void run(db::Engine engine, const char* name, int objects, int rules)
{
    test::TestRepository repo(engine);
    QElapsedTimer timer;
    timer.start();
    generate(repo.connection(), objects, rules);
    std::printf("%-10s generated %d objects of %d rules in %.1f s\n", name, objects, rules,
                timer.elapsed() / 1000.0);

    std::vector<QString> texts;
    texts.reserve(objects);
    timer.restart();
    for (int o = 0; o < objects; ++o) {
        auto r = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.MappingObject"));
        late::setProperty(r.get(), QStringLiteral("ConnectionString"), repo.connectionString());
        late::setProperty(r.get(), QStringLiteral("MOProfile"), 1);
        late::setProperty(r.get(), QStringLiteral("MOName"), code(o));
        late::setProperty(r.get(), QStringLiteral("User"), QStringLiteral("bench"));
        if (!late::call(r.get(), QStringLiteral("GetMOXML")).toBool())
            throw std::runtime_error(
                late::property(r.get(), QStringLiteral("MOError")).toString().toStdString());
        texts.push_back(late::property(r.get(), QStringLiteral("MOXML")).toString());
    }
    const double readSeconds = timer.elapsed() / 1000.0;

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
    const double saveSeconds = timer.elapsed() / 1000.0;
    std::printf("%-10s read  %d objects in %6.2f s: %8.1f objects/s\n", name, objects, readSeconds,
                objects / readSeconds);
    std::printf("%-10s save  %d objects in %6.2f s: %8.1f objects/s\n", name, objects, saveSeconds,
                objects / saveSeconds);
    std::printf("%-10s read+save              %6.2f s: %8.1f objects/s\n", name, readSeconds + saveSeconds,
                objects / (readSeconds + saveSeconds));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int objects = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rules = argc > 2 ? std::atoi(argv[2]) : 40;
    return bench::exitCodeOf([&] {
        bench::forEachEngine([&](db::Engine engine, const char* name) { run(engine, name, objects, rules); });
        return 0;
    });
}
