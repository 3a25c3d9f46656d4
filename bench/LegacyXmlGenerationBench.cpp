// Generates the legacy conversion-object documents of a generated repository (objects over two
// legacy sources, a database table and a flat file, with FIELDS rules each) and reports objects
// per second and statements per document, for OBJECTS and FIELDS, twice the objects and twice
// the fields, and 40 against 400 fields; then times the translation of a rule text of 100 KB
// against one of 200 KB. On SQLite and, when QORX_TEST_PG names a server, on PostgreSQL.
//
//   bench_legacy_xmlgenerator [OBJECTS [FIELDS]]      (default 200 objects of 40 fields)

#include "ClsXMLLegacy.h"
#include "EngineRuns.h"
#include "LegacyContext.h"
#include "QorxError.h"
#include "RowInserter.h"
#include "RuleTranslation.h"
#include "SqlXmlRepository.h"
#include "TestRepository.h"
#include "TextStream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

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
        const QString t = code(o);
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

struct Measure
{
    double seconds = 0;
    qint64 statements = 0;
};

Measure run(db::Engine engine, int objects, int fields)
{
    test::TestRepository repo(engine);
    generate(repo.connection(), objects, fields);
    QTemporaryDir out;
    auto log = TextStream::memory();
    auto repository = std::make_shared<xmlgen::SqlXmlRepository>(repo.connectionString());
    xmlgen::ClsXMLLegacy generator;
    generator.setRepository(repository);
    generator.setMigrationProfile(1);
    generator.setLogStream(log.get());
    generator.setXmlPath(out.path());
    generator.setPackageFrom(QStringLiteral("tb"));
    generator.setModuleFrom(QStringLiteral("000"));
    generator.setTableFrom(QStringLiteral("000"));
    generator.setPackageTo(QStringLiteral("tb"));
    generator.setModuleTo(QStringLiteral("999"));
    generator.setTableTo(QStringLiteral("999"));
    QElapsedTimer timer;
    timer.start();
    if (!generator.GenerateXMLFile())
        throw std::runtime_error(generator.errorDescription().toStdString());
    const double seconds = timer.elapsed() / 1000.0;
    if (generator.lastCounts().generated != objects)
        throw std::runtime_error("not every object was written: " +
                                 generator.errorDescription().toStdString());
    return {seconds, repository->statementCount()};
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
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int objects = argc > 1 ? std::atoi(argv[1]) : 200;
    const int fields = argc > 2 ? std::atoi(argv[2]) : 40;
    return bench::exitCodeOf([&] {
        bench::forEachEngine(
            [&](db::Engine engine, const char* name) { runEngine(engine, name, objects, fields); });
        runTranslation();
        return 0;
    });
}
