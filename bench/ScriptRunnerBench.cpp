// Times qorx run-script on a script of the generated shape (SQLL2 driver, 20 fields each wrapped
// ObjCnv.CheckEmpty(ObjCnv.Left_Align(Ucase(x),30))) over ROWS rows of 20 text columns, read from
// SQLite and from a CSV file through the text driver, against a floor: C++ that reads the same
// rows (the gateway's rows, the runner's CSV reader) and writes the same lines with direct calls
// of the conversion class. Then the same at twice the rows.
//
//   bench_script_runner [ROWS]        (default 100000)
//
// Each time is the best of three runs: other work on the machine only ever adds to a time.
// Targets: script <= 8 x floor on both sources; time(2 x ROWS) <= 2.2 x time(ROWS).

#include "ClsConvdll.h"
#include "LegacyScripts.h"
#include "ScriptRunner.h"
#include "TextFile.h"
#include "TextStream.h"
#include "Vb.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

QString cell(int row, int c)
{
    return QStringLiteral("value %1 of row %2 x").arg(c).arg(row);
}

void makeSources(const QString& folder, int rows)
{
    auto db = db::Connection::open(folder + QStringLiteral("/src.db"), db::OpenMode::CreateIfMissing);
    QStringList defs, marks;
    for (int c = 0; c < kColumns; ++c) {
        defs << column(c) + QStringLiteral(" text");
        marks << QStringLiteral("?");
    }
    db->exec(QStringLiteral("create table src (%1)").arg(defs.join(QLatin1Char(','))));
    QString csv;
    {
        db::Transaction tx(*db);
        const QString insert = QStringLiteral("insert into src values (%1)").arg(marks.join(QLatin1Char(',')));
        for (int r = 0; r < rows; ++r) {
            QVariantList values;
            QStringList fields;
            for (int c = 0; c < kColumns; ++c) {
                values << cell(r, c);
                fields << cell(r, c);
            }
            db->exec(insert, values);
            csv += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        }
        tx.commit();
    }
    writeLatin1File(folder + QStringLiteral("/src.csv"), csv);
    QString schema = QStringLiteral("[src.csv]\r\nFormat=CSVDelimited\r\nColNameHeader=False\r\nCharacterSet=ANSI\r\n");
    for (int c = 0; c < kColumns; ++c)
        schema += QStringLiteral("Col%1 = src_%2 Text width  255\r\n").arg(c + 1).arg(column(c));
    writeLatin1File(folder + QStringLiteral("/Schema.ini"), schema);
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

double runScript(const QString& script, const QString& folder, qint64* lines)
{
    script::RunOptions o;
    o.script = script;
    o.outFolder = folder + QStringLiteral("/out");
    o.cancelFile = folder + QStringLiteral("/never.cancel");
    QElapsedTimer t;
    t.start();
    const script::RunReport r = script::runScript(o);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (r.outcome != script::RunReport::Outcome::Completed) {
        std::fprintf(stderr, "bench_script_runner: the script failed: %s %s\n", qPrintable(r.errorMessage),
                     qPrintable(r.refusals.join(QLatin1Char('\n'))));
        std::exit(1);
    }
    *lines = r.dataFiles.empty() ? 0 : r.dataFiles.front().lines;
    return ms;
}

// The line a row gives, converted as the script converts it.
QString line(const convdll::ClsConvdll& conv, const QString* values)
{
    QString s;
    for (int c = 0; c < kColumns; ++c) {
        s += conv.CheckEmpty(conv.left_align(vb::UCase(values[c]), 30));
        s += QLatin1Char('|');
    }
    return s + QStringLiteral("0|0");
}

double floorDatabase(const QString& folder, qint64* lines)
{
    QElapsedTimer t;
    t.start();
    convdll::ClsConvdll conv;
    auto db = db::Connection::openReadOnly(db::ConnectionInfo::parse(folder + QStringLiteral("/src.db")));
    QStringList cols;
    for (int c = 0; c < kColumns; ++c)
        cols << column(c);
    db::Rows rows = db->query(QStringLiteral("select %1 from src").arg(cols.join(QLatin1Char(','))));
    auto out = TextStream::open(folder + QStringLiteral("/floor_db.dat"), TextStream::Mode::Write);
    QString values[kColumns];
    *lines = 0;
    while (rows.next()) {
        for (int c = 0; c < kColumns; ++c)
            values[c] = rows.value(c).toString();
        out->writeLine(line(conv, values));
        ++*lines;
    }
    out->close();
    return double(t.nsecsElapsed()) / 1e6;
}

double floorCsv(const QString& folder, qint64* lines)
{
    QElapsedTimer t;
    t.start();
    convdll::ClsConvdll conv;
    const script::TextFileSchema schema = script::readSchema(readLatin1File(folder + QStringLiteral("/Schema.ini")),
                                                             QStringLiteral("src.csv"), QStringLiteral("Schema.ini"));
    script::TextFileReader reader(readLatin1File(folder + QStringLiteral("/src.csv")), schema);
    auto out = TextStream::open(folder + QStringLiteral("/floor_csv.dat"), TextStream::Mode::Write);
    std::vector<script::TextField> fields;
    QString values[kColumns];
    int at = 0;
    *lines = 0;
    while (reader.next(fields, at)) {
        for (int c = 0; c < kColumns; ++c)
            values[c] = c < int(fields.size()) && fields[size_t(c)] ? *fields[size_t(c)] : QString();
        out->writeLine(line(conv, values));
        ++*lines;
    }
    out->close();
    return double(t.nsecsElapsed()) / 1e6;
}

struct Timing
{
    double dbScript, dbFloor, csvScript, csvFloor;
};

Timing measure(int rows)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    makeSources(folder, rows);
    const QString dbScript = makeScript(folder, false);
    const QString csvScript = makeScript(folder, true);
    Timing t{1e300, 1e300, 1e300, 1e300};
    for (int repeat = 0; repeat < 3; ++repeat) {
        qint64 a = 0, b = 0;
        t.dbFloor = std::min(t.dbFloor, floorDatabase(folder, &a));
        t.dbScript = std::min(t.dbScript, runScript(dbScript, folder, &b));
        if (a != rows || b != rows) {
            std::fprintf(stderr, "bench_script_runner: %lld and %lld lines from SQLite, %d expected\n", a, b, rows);
            std::exit(1);
        }
        t.csvFloor = std::min(t.csvFloor, floorCsv(folder, &a));
        t.csvScript = std::min(t.csvScript, runScript(csvScript, folder, &b));
        if (a != rows || b != rows) {
            std::fprintf(stderr, "bench_script_runner: %lld and %lld lines from the CSV file, %d expected\n", a, b, rows);
            std::exit(1);
        }
    }
    if (readLatin1File(folder + QStringLiteral("/out/tcbench01.dat")) != readLatin1File(folder + QStringLiteral("/floor_csv.dat"))) {
        std::fprintf(stderr, "bench_script_runner: the script's lines differ from the floor's\n");
        std::exit(1);
    }
    std::printf("%8d rows  SQLite: script %9.1f ms, floor %8.1f ms, %5.2f x   CSV: script %9.1f ms, floor %8.1f ms, %5.2f x\n",
                rows, t.dbScript, t.dbFloor, t.dbScript / t.dbFloor, t.csvScript, t.csvFloor, t.csvScript / t.csvFloor);
    std::fflush(stdout);
    return t;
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
    std::printf("bench_script_runner: %d fields per row, SQLL2 driver\n", kColumns);
    const Timing one = measure(rows);
    const Timing two = measure(2 * rows);
    const double dbScale = two.dbScript / one.dbScript, csvScale = two.csvScript / one.csvScript;
    std::printf("scaling to %d rows: SQLite %.2f x, CSV %.2f x\n", 2 * rows, dbScale, csvScale);
    const bool met = one.dbScript <= 8 * one.dbFloor && one.csvScript <= 8 * one.csvFloor && dbScale <= 2.2 && csvScale <= 2.2;
    std::printf("target (script <= 8 x floor, time(2n) <= 2.2 x time(n)): %s\n", met ? "met" : "missed");
    return 0;
}
