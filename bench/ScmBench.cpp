// Check-out, a change of 10 % of the rules and check-in of one mapping object with 1,000 and 4,000
// rules, beside 0 and 200,000 revision rows of other objects, on SQLite and, when QORX_TEST_PG
// names a server, on PostgreSQL. Prints the median time of a cycle and the ratios that matter:
// 4,000/1,000 rules (the work should grow with the object) and 200,000/0 rows of history (it
// should not grow with the history).
//
//   bench_scm [CYCLES]      (default 7; the first check-in of each object also writes its first
//                            revision, the median leaves it out)

#include "ComponentRegistry.h"
#include "EngineRuns.h"
#include "QorxError.h"
#include "QorxSConfigMgt.h"
#include "TestRepository.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace qorx;

namespace {

// The values of the first four columns of kKey, in that order; the object's own three values are
// appended to them.
const QVariantList kStandard = {1, QStringLiteral("B61U"), QStringLiteral("a7"), QStringLiteral("bnch")};

// Inserts rows of `columns` values each, many to a statement.
void insertMany(db::Connection& c, const QString& table, const QStringList& columns,
                const QList<QVariantList>& rows)
{
    // Keeps a statement to at most 256 bound values for tables up to that many columns: the 12
    // columns of a rule row give 21 rows, or 252 values. A wider table would still get one row per
    // statement. The column list must not be empty, as it is the divisor.
    const qsizetype perStatement = std::max<qsizetype>(1, 256 / columns.size());
    for (qsizetype from = 0; from < rows.size(); from += perStatement) {
        // The last statement takes just the rows that remain. With no rows at all the loop body
        // never runs, which is what happens for a history of 0.
        const qsizetype n = std::min(perStatement, rows.size() - from);
        QStringList tuples;
        QVariantList params;
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        for (qsizetype r = 0; r < n; ++r) {
            tuples << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            params << rows[from + r];
        }
        c.exec(QStringLiteral("insert into ") + table + QStringLiteral(" (") +
                   columns.join(QLatin1Char(',')) + QStringLiteral(") values ") +
                   tuples.join(QLatin1Char(',')),
               params);
    }
}

const QStringList kKey = {QStringLiteral("mprf"), QStringLiteral("vers"),  QStringLiteral("rele"),
                          QStringLiteral("cust"), QStringLiteral("tcpac"), QStringLiteral("tcmod"),
                          QStringLiteral("tflno")};

// The object tb nch <table> with `rules` field rules, two main-query parts and its functions.
void addObject(db::Connection& c, const QString& table, int rules)
{
    const QStringList& key = kKey;
    const QVariantList object = kStandard + QVariantList{"tb", "nch", table};
    c.exec(QStringLiteral(
               "insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, vari, "
               "stbl, comt, isms, logn) values (?, ?, ?, ?, ?, ?, ?, 'a > 0', 'M', 'bench', 'long x', "
               "'srsrc001', 'bench', 0, '')"),
           object);
    insertMany(c, QStringLiteral("zqmap130"),
               key + QStringList{QStringLiteral("scpac"), QStringLiteral("scmod"), QStringLiteral("sflno"),
                                 QStringLiteral("icod"), QStringLiteral("qury")},
               {object + QVariantList{"sr", "src", "001", "S", "select a.* from srsrc001 a"},
                object + QVariantList{"sr", "src", "001", "D", "x = x + 1"}});
    QList<QVariantList> ruleRows;
    // Rule 123 gets dnum 2 (1 + 123 / 100), field f0123 and the text a.f123, without the padding.
    // run() reads the digits after the f back as a number to choose the rules it changes, so the
    // field names must keep this form.
    for (int r = 0; r < rules; ++r)
        ruleRows << object + QVariantList{1 + r / 100, QStringLiteral("f%1").arg(r, 4, 10, QLatin1Char('0')),
                                          QStringLiteral("a.f%1").arg(r), 0, "A"};
    insertMany(c, QStringLiteral("zqmap140"),
               key + QStringList{QStringLiteral("dnum"), QStringLiteral("fdnm"), QStringLiteral("mrul"),
                                 QStringLiteral("type"), QStringLiteral("stat")},
               ruleRows);
    c.exec(QStringLiteral("insert into zqmap160 (mprf, vers, rele, cust, tcpac, tcmod, tflno, func) "
                          "values (?, ?, ?, ?, ?, ?, ?, 'function f()')"),
           object);
}

void generate(db::Connection& c, int history)
{
    db::Transaction t(c);
    c.exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, scme, deph) "
                          "values (1, 'SRC', 'TGT', 'B61U', 'a7', 'bnch', 'Y', 1)"));
    // Pairs B61U with B61D. The update in run() relies on it: after the check-out it changes the
    // rules found under B61D.
    c.exec(QStringLiteral("insert into zqmap105 (mprf, vers, rele, cust, dver, drel, dcus) "
                          "values (1, 'B61U', 'a7', 'bnch', 'B61D', 'a7', 'bnch')"));
    // 1000 rules become table 001 and 4000 become table 004. run() derives the names by the same
    // formula, so a change here must be made there too.
    for (int rules : {1000, 4000})
        addObject(c, QString::number(rules / 1000).rightJustified(3, QLatin1Char('0')), rules);
    const QStringList key = kKey;
    // The history of other objects: 20 rules in each of 10 revisions per object.
    QList<QVariantList> infos, revisionRules;
    // Each step makes one object with 10 revisions of 20 rules, hence 200 rows. A history of
    // 200,000 gives 1,000 objects, named 00000 to 00999, with 10,000 rows in zqmap110 and 200,000
    // in zqmap145.
    for (int n = 0; n < history; n += 200) {
        const QVariantList other =
            kStandard + QVariantList{"ot", "her", QStringLiteral("%1").arg(n / 200, 5, 10, QLatin1Char('0'))};
        for (int revi = 1; revi <= 10; ++revi) {
            infos << other + QVariantList{revi, "history", "", "2024-01-01", 0, "bench"};
            for (int r = 0; r < 20; ++r)
                revisionRules << other +
                                     QVariantList{
                                         1, QStringLiteral("f%1").arg(r), revi, "a.x", 0, "bench", "A", "C"};
        }
    }
    insertMany(c, QStringLiteral("zqmap110"),
               key + QStringList{QStringLiteral("revi"), QStringLiteral("rinf"), QStringLiteral("isid"),
                                 QStringLiteral("sdat"), QStringLiteral("pexp"), QStringLiteral("logn")},
               infos);
    insertMany(c, QStringLiteral("zqmap145"),
               key + QStringList{QStringLiteral("dnum"), QStringLiteral("fdnm"), QStringLiteral("revi"),
                                 QStringLiteral("mrul"), QStringLiteral("type"), QStringLiteral("logn"),
                                 QStringLiteral("stat"), QStringLiteral("csta")},
               revisionRules);
    t.commit();
}

// Sorts its own copy and needs at least one value. For an even count it returns the upper of the
// two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median times in milliseconds. The cycle is the sum of the two medians, not the median of the
// summed times.
struct Times
{
    double checkOut = 0, checkIn = 0;
    double cycle() const { return checkOut + checkIn; }
};

// Both objects of both repositories take turns in every cycle, so that a busy machine slows all
// four alike and the ratios stay fair.
std::map<std::pair<int, int>, Times> run(db::Engine engine, int cycles)
{
    // object owns the component, and scm is a typed pointer to that same component, which stays
    // valid when the struct is moved into the vector. Members are destroyed in reverse order, so
    // the component goes before the repository it is connected to.
    struct Repo
    {
        int history;
        std::unique_ptr<test::TestRepository> repo;
        std::unique_ptr<QObject> object;
        scm::QorxSConfigMgt* scm = nullptr;
    };
    std::vector<Repo> repos;
    for (int history : {0, 200000}) {
        Repo r{history, std::make_unique<test::TestRepository>(engine), nullptr};
        generate(r.repo->connection(), history);
        r.object = ComponentRegistry::instance().create(QStringLiteral("Qorx20ConfigMgt.QorxSConfigMgt"));
        late::setProperty(r.object.get(), QStringLiteral("OpenConnection"), r.repo->connectionString());
        r.scm = qobject_cast<scm::QorxSConfigMgt*>(r.object.get());
        repos.push_back(std::move(r));
    }
    // Both maps are keyed by the number of rules and the history size. A failed call throws, so
    // the two hold the same keys and equally many times when the medians are taken.
    std::map<std::pair<int, int>, std::vector<double>> outs, ins;
    QElapsedTimer timer;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (Repo& r : repos) {
            for (int rules : {1000, 4000}) {
                const QString table = QString::number(rules / 1000).rightJustified(3, QLatin1Char('0'));
                timer.restart();
                if (!r.scm->Check_Out(1, "B61U", "a7", "bnch", "tb", "nch", table, "bench", QString(), false))
                    throw std::runtime_error(r.scm->errDescription().toStdString());
                // The time is taken before the update below, which is thus left out. That update
                // picks field numbers divisible by 10 (f0000, f0010 and so on), 100 of 1,000
                // rules, and appends the cycle number, so cycle 3 adds +3. Its condition names no
                // object: it changes matching rows under B61D whatever their table.
                outs[{rules, r.history}].push_back(timer.nsecsElapsed() / 1e6);
                // 10 % of the rules change.
                r.repo->connection().exec(
                    QStringLiteral("update zqmap140 set mrul = mrul || ? where vers = 'B61D' "
                                   "and cast(substr(fdnm, 2) as integer) % 10 = 0"),
                    {QStringLiteral("+%1").arg(cycle)});
                // Restarted after the update, so that the check-in time holds the check-in alone.
                timer.restart();
                if (!r.scm->Check_In(1, "B61U", "a7", "bnch", "tb", "nch", table, "bench", "bench", "B",
                                     QString(), false))
                    throw std::runtime_error(r.scm->errDescription().toStdString());
                ins[{rules, r.history}].push_back(timer.nsecsElapsed() / 1e6);
            }
        }
    }
    std::map<std::pair<int, int>, Times> times;
    for (const auto& [key, values] : outs)
        times[key] = {median(values), median(ins[key])};
    return times;
}

void engine(db::Engine e, const char* name, int cycles)
{
    std::map<std::pair<int, int>, Times> t = run(e, cycles);
    for (const auto& [key, time] : t)
        std::printf(
            "%-10s %5d rules, %6d history rows: check-out %8.1f ms, check-in %8.1f ms, cycle %8.1f ms\n",
            name, key.first, key.second, time.checkOut, time.checkIn, time.cycle());
    // The first ratio varies the rules at a fixed history, the second the history at a fixed size.
    // The lists must name sizes that run() measured, since the map's [] would add an entry with
    // zero times for any other key.
    for (int history : {0, 200000})
        std::printf("%-10s 4000/1000 rules (%6d history rows): %.2fx (target <= 4.5x)\n", name, history,
                    t[{4000, history}].cycle() / t[{1000, history}].cycle());
    for (int rules : {1000, 4000})
        std::printf("%-10s 200000/0 history rows (%4d rules): %.2fx (target <= 1.3x)\n", name, rules,
                    t[{rules, 200000}].cycle() / t[{rules, 0}].cycle());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Zero, a negative number or text that is not a number counts as 1 cycle. The median is then
    // that of the first cycle, including the writing of the first revision.
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // The lambda returns 0 whether or not the printed targets are met.
    return bench::exitCodeOf([&] {
        bench::forEachEngine([&](db::Engine kind, const char* name) { engine(kind, name, cycles); });
        return 0;
    });
}
