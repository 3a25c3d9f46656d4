// Times `qorx run-script` on a script of the generated shape (SQLL2 driver, 20 fields each wrapped
// ObjCnv.CheckEmpty(ObjCnv.Left_Align(Ucase(x),30))) over ROWS rows of 20 text columns, read
// from a CSV file through the text driver and from an SQLite table, against a floor run in the
// same program: a short Python script (/usr/bin/python3, its csv and sqlite3 modules) that reads
// the same rows and writes the same lines. Then the same at ten times the rows, so that growth in
// time and memory shows. Each program runs as a child process; its peak memory is the child's
// maximum resident set.
//
//   bench_script_runner [ROWS]        (default 100000)
//
// QORX_BENCH_KEEP=DIR keeps the sources, scripts and outputs of each size under DIR/<rows>.
//
// Each time is the best of three runs: other work on the machine only ever adds to a time.
// Targets: the CSV script within 1.5 x its floor at 10 x ROWS; the script's peak memory at
// 10 x ROWS within 1.2 x its peak at ROWS, on both sources.

#include "ChildRun.h"
#include "LegacyScripts.h"
#include "TextStream.h"
#include "db/BulkLoader.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace qorx;

namespace {

constexpr int kColumns = 20;

QString column(int c)
{
    return QStringLiteral("c%1").arg(c + 1, 2, 10, QLatin1Char('0'));
}

QByteArray cell(int row, int c)
{
    return QByteArrayLiteral("value ") + QByteArray::number(c) + QByteArrayLiteral(" of row ") + QByteArray::number(row) +
           QByteArrayLiteral(" x");
}

const char* const kCsvFloor = R"(import csv, sys
with open(sys.argv[1], newline='', encoding='latin-1') as f, \
        open(sys.argv[2], 'w', newline='', encoding='latin-1') as o:
    w = o.write
    for row in csv.reader(f):
        w('|'.join([v.upper().strip(' ')[:30].ljust(30) or ' ' for v in row]) + '|0|0\r\n')
)";

const char* const kDbFloor = R"(import sqlite3, sys
c = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)
with open(sys.argv[2], 'w', newline='', encoding='latin-1') as o:
    w = o.write
    for row in c.execute('select * from src'):
        w('|'.join([('' if v is None else v).upper().strip(' ')[:30].ljust(30) or ' ' for v in row]) + '|0|0\r\n')
)";

void makeSources(const QString& folder, int rows)
{
    QFile csv(folder + QStringLiteral("/src.csv"));
    if (!csv.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench_script_runner: cannot write %s\n", qPrintable(csv.fileName()));
        std::exit(1);
    }
    QFile::remove(folder + QStringLiteral("/src.db"));
    auto db = db::Connection::open(folder + QStringLiteral("/src.db"), db::OpenMode::CreateIfMissing);
    QStringList defs;
    for (int c = 0; c < kColumns; ++c)
        defs << column(c) + QStringLiteral(" text");
    db->exec(QStringLiteral("create table src (%1)").arg(defs.join(QLatin1Char(','))));
    int row = 0;
    db::insertRows(*db, QStringLiteral("src"), kColumns, [&](QVariantList& values) {
        if (row == rows)
            return false;
        QByteArray line;
        for (int c = 0; c < kColumns; ++c) {
            const QByteArray v = cell(row, c);
            values << QString::fromLatin1(v);
            line += (c ? QByteArrayLiteral(",") : QByteArray()) + v;
        }
        csv.write(line + QByteArrayLiteral("\r\n"));
        ++row;
        return true;
    });
    csv.close();
    QString schema = QStringLiteral("[src.csv]\r\nFormat=CSVDelimited\r\nColNameHeader=False\r\nCharacterSet=ANSI\r\n");
    for (int c = 0; c < kColumns; ++c)
        schema += QStringLiteral("Col%1 = src_%2 Text width  255\r\n").arg(c + 1).arg(column(c));
    writeLatin1File(folder + QStringLiteral("/Schema.ini"), schema);
    writeLatin1File(folder + QStringLiteral("/floor_csv.py"), QString::fromLatin1(kCsvFloor));
    writeLatin1File(folder + QStringLiteral("/floor_db.py"), QString::fromLatin1(kDbFloor));
}

QString makeScript(const QString& folder, bool flatFile)
{
    script::test::LegacyScriptSpec spec;
    spec.table = QStringLiteral("tcbench01");
    spec.driver = 8;
    spec.source.flatFile = flatFile;
    spec.source.fromPart = flatFile ? QStringLiteral("[src#csv]") : QStringLiteral("src");
    spec.source.dsn = folder + QStringLiteral("/src.db");
    spec.source.dataFolder = folder;
    for (int c = 0; c < kColumns; ++c) {
        const QString var = QStringLiteral("src_") + column(c);
        spec.source.columns << (flatFile ? var : QStringLiteral("src.") + column(c) + QStringLiteral(" as ") + var);
        spec.fieldRules << QStringLiteral("ObjCnv.CheckEmpty(ObjCnv.Left_Align(Ucase(%1),30))").arg(var);
    }
    const QString path = folder + (flatFile ? QStringLiteral("/bench_csv.vbs") : QStringLiteral("/bench_db.vbs"));
    writeLatin1File(path, script::test::buildLegacyScript(spec));
    return path;
}

struct Child
{
    double ms = 0;
    double peakMb = 0;
};

// Runs a program with an argument vector and waits for it; its time and peak memory.
Child run(const QStringList& argv)
{
    const bench::ChildRun r = bench::runChild(argv);
    if (r.exitCode != 0) {
        std::fprintf(stderr, "bench_script_runner: %s failed (%d)\n", qPrintable(argv.join(QLatin1Char(' '))), r.exitCode);
        std::exit(1);
    }
    return {r.seconds * 1000.0, double(r.peakKb) / 1024.0};
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    return true;
}

struct Measured
{
    Child script, floor;
};

Measured measure(const QString& folder, const QString& qorx, bool flatFile, int rows)
{
    const QString script = makeScript(folder, flatFile);
    const QString kind = flatFile ? QStringLiteral("csv") : QStringLiteral("db");
    const QString floorOut = folder + QStringLiteral("/floor_%1.dat").arg(kind);
    Measured m{{1e300, 0}, {1e300, 0}};
    for (int repeat = 0; repeat < 3; ++repeat) {
        const Child f = run({QStringLiteral("/usr/bin/python3"), folder + QStringLiteral("/floor_%1.py").arg(kind),
                             folder + (flatFile ? QStringLiteral("/src.csv") : QStringLiteral("/src.db")), floorOut});
        const Child s = run({qorx, QStringLiteral("run-script"), script, QStringLiteral("--out"), folder + QStringLiteral("/out"),
                             QStringLiteral("--cancel"), folder + QStringLiteral("/never.cancel")});
        m.floor = {std::min(m.floor.ms, f.ms), std::max(m.floor.peakMb, f.peakMb)};
        m.script = {std::min(m.script.ms, s.ms), std::max(m.script.peakMb, s.peakMb)};
    }
    if (!sameBytes(folder + QStringLiteral("/out/tcbench01.dat"), floorOut)) {
        std::fprintf(stderr, "bench_script_runner: the script's lines differ from the floor's (%s)\n", qPrintable(kind));
        std::exit(1);
    }
    std::printf("%9d rows %-6s script %9.1f ms %7.1f MB   python floor %9.1f ms %7.1f MB   ratio %5.2f x\n", rows,
                flatFile ? "CSV" : "SQLite", m.script.ms, m.script.peakMb, m.floor.ms, m.floor.peakMb,
                m.script.ms / m.floor.ms);
    std::fflush(stdout);
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    if (rows <= 0) {
        std::fprintf(stderr, "usage: bench_script_runner [ROWS]\n");
        return 2;
    }
    const QString qorx = QCoreApplication::applicationDirPath() + QStringLiteral("/qorx");
    std::printf("bench_script_runner: %d fields per row, SQLL2 driver, floor /usr/bin/python3\n", kColumns);
    Measured small[2], large[2];
    for (int size = 0; size < 2; ++size) {
        QTemporaryDir dir;
        const int n = size == 0 ? rows : 10 * rows;
        // QORX_BENCH_KEEP keeps the sources, scripts and outputs there, for a profiler.
        const QString keep = qEnvironmentVariable("QORX_BENCH_KEEP");
        const QString folder = keep.isEmpty() ? dir.path() : keep + QStringLiteral("/%1").arg(n);
        QDir().mkpath(folder);
        makeSources(folder, n);
        for (int flat = 0; flat < 2; ++flat)
            (size == 0 ? small : large)[flat] = measure(folder, qorx, flat == 1, n);
    }
    for (int flat = 0; flat < 2; ++flat)
        std::printf("%-6s at %d rows: time %.2f x, peak memory %.2f x the run at %d rows\n", flat ? "CSV" : "SQLite",
                    10 * rows, large[flat].script.ms / small[flat].script.ms,
                    large[flat].script.peakMb / small[flat].script.peakMb, rows);
    const bool met = large[1].script.ms <= 1.5 * large[1].floor.ms &&
                     large[0].script.peakMb <= 1.2 * small[0].script.peakMb &&
                     large[1].script.peakMb <= 1.2 * small[1].script.peakMb;
    std::printf("target (CSV script <= 1.5 x floor at %d rows, peak memory(10n) <= 1.2 x peak memory(n)): %s\n",
                10 * rows, met ? "met" : "missed");
    return 0;
}
