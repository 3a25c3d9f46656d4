// The recoding utility's grid fill and apply for one mapping object of a profile under revision
// control, whose rules all lie in one domain and are all applied: the first apply of the object,
// which records revisions 1 and 2. On SQLite and, when QORX_TEST_PG names a server, on
// PostgreSQL. Prints the median times and the ratio of the largest object to the smallest, which
// should grow no faster than the objects do.
//
//   bench_recoding [RULES ...]   (default 1000 4000; 5 cycles each, the objects taking turns)

#include "RecodingSession.h"
#include "RowInserter.h"
#include "RuleApplier.h"
#include "RuleGrid.h"
#include "TestRepository.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace qorx;

namespace {

// An odd count gives median() a true middle value: with 5 cycles it takes index 2 of the sorted
// times.
constexpr int kCycles = 5;

// The seven key columns of the object's rows. generate() binds its list of values (1, B61U, a7,
// bnch, tb, nch, 001) to them by position, so the two must keep the same order.
const QStringList kKey = {"mprf", "vers", "rele", "cust", "tcpac", "tcmod", "tflno"};
// The tables that restore() empties for profile 1 between turns. Rows that an apply left in a
// table not listed here would still be there at the object's next apply.
const QStringList kRevisionTables = {"zqmap110", "zqmap125", "zqmap135", "zqmap145", "zqmap165", "zqmap175"};

// The table number of the object of each size: 001, 002 ... in the order of the sizes.
std::map<int, QString> g_tables;

QString tableOf(int rules)
{
    return g_tables.at(rules);
}

// Profile 1 (scme "Y") of application TGT, the string domain bx/name (length 30) and, per size,
// the object tb nch <nnn> whose fields f0000 ... all have that domain.
void generate(db::Connection& c, const std::vector<int>& sizes)
{
    db::Transaction t(c);
    c.exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, dsca, scme, deph) "
                          "values (1, 'SRC', 'TGT', 'B61U', 'a7', 'bnch', 'Bench', 'Y', 1)"));
    c.exec(QStringLiteral(
        "insert into zqddi220 (appl, cpac, cdom, type, leng) values ('TGT', 'bx', 'name', 'S', 30)"));
    c.exec(
        QStringLiteral("insert into zqlgy115 (code, dsca, ival, oval) values ('BNCH', 'Bench', 'a', 'b')"));
    for (int rules : sizes) {
        const QString table = tableOf(rules);
        const QVariantList object = {1, "B61U", "a7", "bnch", "tb", "nch", table};
        c.exec(QStringLiteral("insert into zqddi140 (appl, cpac, cmod, flno) values ('TGT', 'tb', 'nch', ?)"),
               {table});
        c.exec(QStringLiteral(
                   "insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, "
                   "vari, stbl, comt, isms, logn) values (?, ?, ?, ?, ?, ?, ?, 'a > 0', 'M', 'bench', "
                   "'long x', 'srsrc001', 'bench', 0, '')"),
               object);
        // The inserters live inside the loop body: whatever is left in their buffers is sent by
        // their destructors when the iteration ends, which is before the commit below. The two
        // rows of this one, fewer than a full batch of 25, go out that way.
        bench::RowInserter parts(c, QStringLiteral("zqmap130"),
                                 kKey + QStringList{"scpac", "scmod", "sflno", "icod", "qury"});
        parts.add(object + QVariantList{"sr", "src", "001", "S", "select a.* from srsrc001 a"});
        parts.add(object + QVariantList{"sr", "src", "001", "D", "x = x + 1"});
        bench::RowInserter fields(c, QStringLiteral("zqddi150"),
                                  {"appl", "cpac", "cmod", "flno", "fdnm", "fdno", "comb", "cdom", "dept"});
        bench::RowInserter ruleRows(c, QStringLiteral("zqmap140"),
                                    kKey + QStringList{"dnum", "fdnm", "mrul", "type", "stat"});
        for (int r = 0; r < rules; ++r) {
            // Rule 120 gives field f0120, rule text a.f0120, dnum 2 (1 + 120 / 100) and type 1, as
            // one rule in five has; rule 121 gets type 0.
            const QString field = QStringLiteral("f%1").arg(r, 4, 10, QLatin1Char('0'));
            fields.add({"TGT", "tb", "nch", table, field, r + 1, "N", "bxname", 0});
            ruleRows.add(object + QVariantList{1 + r / 100, field, QStringLiteral("a.") + field,
                                               r % 5 == 0 ? 1 : 0, "A"});
        }
    }
    t.commit();
}

// The object as it was before its first apply.
void restore(db::Connection& c, int rules)
{
    db::Transaction t(c);
    // Clears the revisions of the whole profile, not just of this size's object. Each turn
    // restores its own object first, so no turn relies on revisions left by another.
    for (const QString& revisions : kRevisionTables)
        c.exec(QStringLiteral("delete from ") + revisions + QStringLiteral(" where mprf = 1"));
    // Writes back the text that generate() gave the rules, so f0120 gets a.f0120 again. The two
    // must stay alike, or the later cycles would measure other rules than the first.
    c.exec(QStringLiteral("update zqmap140 set mrul = 'a.' || fdnm where tflno = ?"), {tableOf(rules)});
    t.commit();
}

recoding::RecodingSession sessionFor(const QString& repo, int rules)
{
    recoding::RecodingSession s;
    s.RepositoryConnString = repo;
    s.WindowsUser = QStringLiteral("bench");
    s.SelProfile = 1;
    s.SelTargetAppl = QStringLiteral("TGT");
    s.SelScme = QStringLiteral("Y");
    s.SelVers = QStringLiteral("B61U");
    s.SelRele = QStringLiteral("a7");
    s.SelCust = QStringLiteral("bnch");
    s.SelCode = QStringLiteral("BNCH");
    s.SelDomains = QStringLiteral("bxname");
    s.SelDomainList = {{QStringLiteral("bx"), QStringLiteral("name")}};
    // Each range starts and ends at the same value, which narrows the selection to the one object
    // of this size.
    s.SelPackFrom = s.SelPackTo = QStringLiteral("tb");
    s.SelModFrom = s.SelModTo = QStringLiteral("nch");
    s.SelTabFrom = s.SelTabTo = tableOf(rules);
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void engine(db::Engine e, const char* name, const std::vector<int>& sizes)
{
    test::TestRepository repo(e);
    generate(repo.connection(), sizes);
    std::map<int, std::vector<double>> fills, applies;
    QElapsedTimer timer;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        for (int rules : sizes) {
            // Runs before the timer is restarted, so putting the object back is not measured.
            restore(repo.connection(), rules);
            const recoding::RecodingSession s = sessionFor(repo.connectionString(), rules);
            recoding::RuleGrid grid;
            timer.restart();
            grid.FillFieldsGrid(s);
            fills[rules].push_back(timer.nsecsElapsed() / 1e6);
            // With any other number of rows the times would not belong to this size, so the run
            // ends here, with exit code 1 from main().
            if (grid.dataRowCount() != rules)
                throw std::runtime_error("the grid lists " + std::to_string(grid.dataRowCount()) + " rules");
            timer.restart();
            // Building the applier and reading the rows out of the grid both count towards the
            // apply time.
            recoding::RuleApplier(s).UpdateRules(recoding::RuleApplier::rowsOf(grid));
            applies[rules].push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    for (int rules : sizes)
        std::printf("%-10s %5d rules: fill %8.1f ms, apply %8.1f ms, both %8.1f ms\n", name, rules,
                    median(fills[rules]), median(applies[rules]),
                    median(fills[rules]) + median(applies[rules]));
    if (sizes.size() > 1) {
        const int small = sizes.front(), large = sizes.back();
        const double ratio =
            (median(fills[large]) + median(applies[large])) / (median(fills[small]) + median(applies[small]));
        // The target allows 12.5 % more than proportional growth: for 4000 and 1000 rules it is
        // 4.5 * 4000 / (4.0 * 1000) = 4.5x. It is printed for the reader and does not affect the
        // exit code.
        std::printf("%-10s %d/%d rules: %.2fx (target <= %.1fx)\n", name, large, small, ratio,
                    4.5 * large / (4.0 * small));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<int> sizes;
    // atoi gives 0 for an argument that is not a number, and the range check below turns that
    // away.
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 4000};
    if (std::any_of(sizes.begin(), sizes.end(), [](int n) { return n < 1 || n > 9999; })) {
        std::fprintf(stderr, "usage: bench_recoding [RULES ...]   (1 to 9999 rules each)\n");
        return 2;
    }
    // unique() drops only neighbouring duplicates, so the sort comes first: 4000 1000 4000 becomes
    // 1000 4000. engine() relies on the order for its smallest and largest size, and a repeated
    // size would insert its object twice.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    for (size_t i = 0; i < sizes.size(); ++i)
        g_tables[sizes[i]] = QStringLiteral("%1").arg(int(i + 1), 3, 10, QLatin1Char('0'));
    try {
        engine(db::Engine::SQLite, "SQLite", sizes);
        if (test::TestRepository::postgresAvailable())
            engine(db::Engine::PostgreSQL, "PostgreSQL", sizes);
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "bench_recoding: %s\n", ex.what());
        return 1;
    }
    return 0;
}
