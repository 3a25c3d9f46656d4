// Times `qorx run-script` on the script a user runs: a legacy profile in a repository, its
// documents written by `qorx generate-legacy-xml` and turned into a script by `qorx
// generate-legacy-scripts` (SQLL2 driver), converting the items of a legacy source into the target
// table tcibd001 of the sample dictionary. Its seven fields take text (aligned, upper-cased),
// numbers, a date, a lookup in the profile's lookup application (GetValue), a conversion code
// (get.code) and a condition (a rule of its own that chooses the price). The source is a CSV file
// read through the text driver, then an SQLite table; each runs against two floors in the same
// program: a /usr/bin/python3 script (its csv and sqlite3 modules) that reads the same rows and
// writes the same lines, byte for byte, once looking each row up with a query as the script does,
// once with the lookup table read into a dict first. Each program runs as a child process; its
// peak memory is the child's maximum resident set. The cases:
//
// - few: the rows look up five countries (a table without a key), at ROWS and at ten times ROWS,
//   so that growth in time and memory shows;
// - many: the rows look up ROWS / 2 distinct keys over 3 x ROWS rows, then ROWS keys over 10 x ROWS
//   rows (a lookup table of that many rows, its code the primary key), as users' lookups are;
// - bound: lookup tables about the size beyond which a run cannot hold them whole (see boundCase),
//   the keys asked spread over the table, against the lookup-once floor alone;
// - text: a script of another shape, from a flat file whose values are all texts (goods.csv):
//   a condition on a text, a GetCode, a date and a number made from texts and a lookup per row in
//   a table of six sites, and no text field of its own; at 3 x ROWS and 10 x ROWS rows;
// - append: a script of its own (no generated script makes one) whose loop grows a text by a
//   piece of itself, s = s & Mid(s, 1, 1), over ROWS / 2 and 2 x ROWS rounds, against the same
//   loop appending a constant, s = s & "x".
//
//   bench_script_runner [ROWS [CASES]]     (default 100000 few,many,bound,text,append)
//
// With QORX_BENCH_PG (or QORX_TEST_PG) set to a PostgreSQL server's connection string, the many
// case also runs the CSV source's script with its lookup table in a database of its own on that
// server, against the same floors (which read the table from SQLite: the python3 here has no
// PostgreSQL client); that database is dropped at the end.
//
// QORX_BENCH_RUNS=N runs each side N times (default 3), script and floors taking turns, and reports
// the median of each, in elapsed and in processor time (user and system): other work on the
// machine comes and goes, and a side whose runs all met a busy moment would decide the ratio.
// QORX_BENCH_OTHER=PROGRAM runs another build's qorx (a program or a script that starts it) as a
// further side of every script case, in the same turns, checks its lines too and prints its figures
// beside the others: a change is measured against the build before it at the same moments.
// QORX_BENCH_KEEP=DIR keeps the repository, the documents, the scripts, the sources and the
// outputs under DIR.
//
// Targets: a compiled runner should not lose to a script of an interpreted language. few, the run
// within the lookup-once floor (1.0 x) at 10 x ROWS on both sources, its peak memory at 10 x ROWS
// within 1.2 x its peak at ROWS; many, the run within 1.2 x the lookup-once floor at both sizes on
// both sources (1.5 x with the PostgreSQL lookup table), its peak memory grown from the smaller size
// to the larger by at most 1.2 x or as much as the lookup-once floor's, which holds the same lookup
// table in a dict (the run reads it whole too, within its bounds); text, the run within the
// lookup-once floor at 10 x ROWS, its peak memory grown by at most 1.2 x; append, 2 x ROWS rounds
// within 5 x the time of ROWS / 2; bound, the run within 1.5 x the lookup-once floor (2 x
// with part of the table held), and the same keys of a 9 x ROWS table within 1.3 x the time of a
// 4 x ROWS one. Targets are judged on processor time.

#include "BenchSupport.h"
#include "ChildRun.h"
#include "TextStream.h"
#include "db/BulkLoader.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace qorx;

namespace {

const QString kSamples = QStringLiteral(QORX_SAMPLES_DIR);

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "bench_script_runner: %s\n", qPrintable(message));
    std::exit(1);
}

// A step of the road that the runs stand on: a qorx command that must succeed.
void qorxStep(const QString& qorx, const QStringList& arguments)
{
    QProcess child;
    child.start(qorx, arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        fail(QStringLiteral("qorx %1 failed:\n%2%3")
                 .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(child.readAllStandardOutput()),
                      QString::fromLocal8Bit(child.readAllStandardError())));
}

void copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

const char* const kUnits[] = {"PCS", "KG", "BOX"};
const char* const kCountries[] = {"GBR", "NLD", "DEU", "FRA", "BEL"};

// The code of the k-th of many lookup keys.
QByteArray manyKey(int k)
{
    return QByteArrayLiteral("K") + QByteArray::number(k).rightJustified(6, '0');
}

// The source table and the lookup table in one SQLite file, which the CSV file mirrors. With
// `tableRows`, the lookup table holds that many codes under a primary key; else the five countries.
void fillManyKeys(db::Connection& c, int tableRows)
{
    c.exec(QStringLiteral("create table countries (code varchar(8) primary key, name varchar(30))"));
    int k = 0;
    db::insertRows(c, QStringLiteral("countries"), 2, [&](QVariantList& values) {
        if (k == tableRows)
            return false;
        const QString code = QString::fromLatin1(manyKey(k++));
        values << code << QStringLiteral("Country ") + code;
        return true;
    });
}

void createSourceTables(db::Connection& c, int tableRows = 0)
{
    c.exec(QStringLiteral("drop table if exists bench"));
    c.exec(QStringLiteral("drop table if exists countries"));
    c.exec(QStringLiteral("create table bench (item_no varchar(16), description varchar(40), unit char(3), "
                          "weight double, price double, created date, country char(3))"));
    if (tableRows == 0) {
        c.exec(QStringLiteral("create table countries (code char(3), name varchar(30))"));
        for (const char* code : kCountries)
            c.exec(QStringLiteral("insert into countries values (?, ?)"),
                   {QString::fromLatin1(code), QStringLiteral("Country ") + QString::fromLatin1(code)});
        return;
    }
    fillManyKeys(c, tableRows);
}

// Row i of the source: its values as the CSV file writes them. Its key is one of `keys` spread
// evenly over the lookup table's `tableRows` rows, as a run's keys fall anywhere in the table.
QByteArrayList sourceRow(int i, int keys, int tableRows)
{
    const int weight = i % 9973, price = i % 100000;
    return {QByteArrayLiteral("it") + QByteArray::number(i).rightJustified(7, '0'),
            QByteArrayLiteral("Item number ") + QByteArray::number(i),
            kUnits[i % 3],
            QByteArray::number(weight / 1000) + '.' +
                QByteArray::number(weight % 1000).rightJustified(3, '0'),
            QByteArray::number(price / 100) + '.' + QByteArray::number(price % 100).rightJustified(2, '0'),
            QByteArray::number(1990 + i % 30) + '-' + QByteArray::number(i % 12 + 1).rightJustified(2, '0') +
                '-' + QByteArray::number(i % 28 + 1).rightJustified(2, '0'),
            keys ? manyKey(i % keys * (tableRows / keys)) : QByteArray(kCountries[i % 5])};
}

void makeSources(const QString& data, const QString& csvFolder, int rows, int keys = 0, int tableRows = 0)
{
    tableRows = std::max(tableRows, keys);
    auto c = db::Connection::open(data + QStringLiteral("/src.db"), db::OpenMode::CreateIfMissing);
    createSourceTables(*c, tableRows);
    QFile csv(csvFolder + QStringLiteral("/bench.csv"));
    if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write ") + csv.fileName());
    int row = 0;
    db::insertRows(*c, QStringLiteral("bench"), 7, [&](QVariantList& values) {
        if (row == rows)
            return false;
        const QByteArrayList v = sourceRow(row, keys, tableRows);
        values << QString::fromLatin1(v[0]) << QString::fromLatin1(v[1]) << QString::fromLatin1(v[2])
               << v[3].toDouble() << v[4].toDouble() << QString::fromLatin1(v[5])
               << QString::fromLatin1(v[6]);
        csv.write(v.join(',') + QByteArrayLiteral("\r\n"));
        ++row;
        return true;
    });
}

const char* const kSites[] = {"AMS", "BER", "LIS", "MIL", "OSL", "VIE"};

// The lookup table of the text shape: six sites, without a key.
void createSites(db::Connection& c)
{
    c.exec(QStringLiteral("drop table if exists sites"));
    c.exec(QStringLiteral("create table sites (code char(3), name varchar(30))"));
    for (const char* code : kSites)
        c.exec(QStringLiteral("insert into sites values (?, ?)"),
               {QString::fromLatin1(code), QStringLiteral("Site ") + QString::fromLatin1(code)});
}

// The text shape's source: goods.csv, every value a text.
void makeTextSource(const QString& folder, int rows)
{
    QFile csv(folder + QStringLiteral("/goods.csv"));
    if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write ") + csv.fileName());
    QByteArray block;
    for (int i = 0; i < rows; ++i) {
        const QByteArrayList v = sourceRow(i, 0, 0);
        block += v[0] + ',' + v[2] + ',' + v[3] + ',' + v[4] + ',' + v[5] + ',' + kSites[i % 6] + "\r\n";
        if (block.size() > (1 << 20) || i + 1 == rows) {
            csv.write(block);
            block.clear();
        }
    }
}

// A flat file of the legacy application, its fields separated by commas.
void addFlatFile(db::Connection& c, const char* file, const std::vector<std::pair<const char*, const char*>>& fields)
{
    c.exec(QStringLiteral("insert into zqlgy140 (appl, cpac, cmod, flno, dsca, sour, logn, pswd) "
                          "values (?, ?, ?, ?, ?, ?, ?, ?)"),
           {"LEGACY", "zq", "fil", file, "Items", "TXT", "", ""});
    c.exec(QStringLiteral(
               "insert into zqlgy141 (appl, cpac, cmod, flno, dsca, ftyp, sepr, fixd, tcol, cnul, nskp) "
               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {"LEGACY", "zq", "fil", file, "Items", "D", ",", 0, 0, 0, 0});
    for (size_t i = 0; i < fields.size(); ++i)
        c.exec(QStringLiteral("insert into zqlgy150 (appl, cpac, cmod, flno, seqn, flna, dsca, dtyp, nrdl) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {"LEGACY", "zq", "fil", file, int(i) + 1, fields[i].first, fields[i].first, fields[i].second, 0});
}

// A profile converting the source `table` (its name in the rules `alias`) of module `module` into
// tcibd001 by `rules`, looking up in the lookup application LOOKUP.
void addObject(db::Connection& c, int profile, const char* module, const char* table, const char* alias,
               const std::vector<std::pair<const char*, QString>>& rules)
{
    const QVariantList key = {profile, "B61U", "a7", "bnch"};
    c.exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, dsca, scme, deph, apln) "
                          "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {profile, "LEGACY", "ERP6", "B61U", "a7", "bnch", "Items", "N", 1, "LOOKUP"});
    c.exec(QStringLiteral("insert into zqmap101 (mprf, levl, vers, rele, cust, pprf) values (?, ?, ?, ?, ?, ?)"),
           {profile, 1, "B61U", "a7", "bnch", profile});
    const QVariantList object = key + QVariantList{"tc", "ibd", "001"};
    c.exec(QStringLiteral("insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, "
                          "vari, stbl, comt, isms) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           object + QVariantList{QStringLiteral("migrate ") + QLatin1String(table), "V", QLatin1String(alias), "",
                                 table, "Items", 0});
    const QString select =
        QStringLiteral("select %1.* from %2").arg(QLatin1String(alias), QLatin1String(table));
    for (const auto& [icod, query] : {std::pair{"S", select}, std::pair{"D", QStringLiteral("dump 1")}})
        c.exec(QStringLiteral("insert into zqmap130 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, "
                              "sflno, icod, qury) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               object + QVariantList{"zq", module, table, icod, query});
    for (const auto& [field, rule] : rules)
        c.exec(QStringLiteral("insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, "
                              "mrul, type, stat) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               object + QVariantList{1, field, rule, rule.contains(QLatin1String("var.")) ? 1 : 0, "A"});
}

// The profiles of the road, each converting into tcibd001: 2 reads the flat file bench.csv and 3
// the table bench with the same rules, looking the country up in the lookup application LOOKUP,
// the source file itself; 4 reads goods.csv, the text shape.
void addProfiles(db::Connection& c, const QString& sourceDb)
{
    c.exec(QStringLiteral("insert into zqddi101 (appl, sour, logn, pswd) values (?, ?, ?, ?)"),
           {QStringLiteral("LOOKUP"), sourceDb, "", ""});
    addFlatFile(c, "bench.csv",
                {{"item_no", "U"}, {"description", "U"}, {"unit", "U"}, {"weight", "D"}, {"price", "D"},
                 {"created", "T"}, {"country", "U"}});
    addFlatFile(c, "goods.csv",
                {{"item_no", "U"}, {"unit", "U"}, {"weight", "U"}, {"price", "U"}, {"created", "U"}, {"site", "U"}});
    for (const char* unit : kUnits)
        c.exec(QStringLiteral("insert into zqlgy115 (code, dsca, ival, oval) values (?, ?, ?, ?)"),
               {"UNIT", "Unit of measure", unit, QString::fromLatin1(unit).toLower()});

    const QString crlf = QStringLiteral("\r\n");
    const std::vector<std::pair<const char*, QString>> rules = {
        {"item", QStringLiteral("bench.item_no")},
        {"dsca",
         QStringLiteral("bench.description & \" \" & GetValue(\"countries\", \"name\", \"code = '\" & "
                        "bench.country & \"'\")")},
        {"cuni", QStringLiteral("get.code(\"UNIT\", bench.unit)")},
        {"wght", QStringLiteral("bench.weight")},
        {"stat", QStringLiteral("target(tcstat.active)")},
        {"cdat", QStringLiteral("bench.created")},
        {"cprc", QStringLiteral("if bench.weight > 5 then") + crlf +
                     QStringLiteral("\tvar.tcibd001_cprc = bench.price") + crlf + QStringLiteral("else") +
                     crlf + QStringLiteral("\tvar.tcibd001_cprc = bench.price * 2") + crlf +
                     QStringLiteral("end if")}};
    addObject(c, 2, "fil", "bench.csv", "bench", rules);
    addObject(c, 3, "tbl", "bench", "bench", rules);
    // The text shape: every source value a text, no text field of the target's own.
    addObject(c, 4, "fil", "goods.csv", "goods",
              {{"dsca", QStringLiteral("GetValue(\"sites\", \"name\", \"code = '\" & goods.site & \"'\")")},
               {"cuni", QStringLiteral("get.code(\"UNIT\", goods.unit)")},
               {"wght", QStringLiteral("goods.weight")},
               {"stat", QStringLiteral("target(tcstat.active)")},
               {"cdat", QStringLiteral("goods.created")},
               {"cprc", QStringLiteral("if goods.unit = \"KG\" then") + crlf +
                            QStringLiteral("\tvar.tcibd001_cprc = goods.price") + crlf + QStringLiteral("else") +
                            crlf + QStringLiteral("\tvar.tcibd001_cprc = goods.price * 2") + crlf +
                            QStringLiteral("end if")}});
}

struct Road
{
    QString csvScript, dbScript, textScript; // the generated scripts
    // The documents of a flat file profile, its Schema.ini and its CSV file.
    QString csvFolder, textFolder;
    QString lookupCsv, lookupDb, lookupText; // the lookup application files the generator wrote
    QString sourceDb;
};

// The repository, the documents and the scripts: what a user does before the run.
Road buildRoad(const QString& qorx, const QString& root)
{
    Road road;
    const QString repo = root + QStringLiteral("/qorx.db");
    const QString data = root + QStringLiteral("/data");
    road.sourceDb = data + QStringLiteral("/src.db");
    road.csvFolder = root + QStringLiteral("/xcsv");
    road.textFolder = root + QStringLiteral("/xtext");
    const QString dbFolder = root + QStringLiteral("/xdb");
    QDir().mkpath(data);
    qorxStep(qorx, {QStringLiteral("init"), QStringLiteral("--repo"), repo});
    copyFolder(kSamples + QStringLiteral("/dictionary/erp6"), root + QStringLiteral("/erp6"));
    qorxStep(qorx, {QStringLiteral("load-dictionary"), QStringLiteral("--repo"), repo,
                    QStringLiteral("--application"), QStringLiteral("ERP6"), QStringLiteral("--folder"),
                    root + QStringLiteral("/erp6"), QStringLiteral("--description"),
                    QStringLiteral("Sample ERP 6")});
    createSourceTables(*db::Connection::open(road.sourceDb, db::OpenMode::CreateIfMissing));
    createSites(*db::Connection::open(road.sourceDb));
    qorxStep(qorx, {QStringLiteral("import-source"), QStringLiteral("--repo"), repo,
                    QStringLiteral("--application"), QStringLiteral("LEGACY"), QStringLiteral("--source"),
                    road.sourceDb, QStringLiteral("--tables"), QStringLiteral("bench"),
                    QStringLiteral("--files"), root});
    addProfiles(*db::Connection::open(repo), road.sourceDb);
    for (const auto& [profile, folder] :
         {std::pair{"2", road.csvFolder}, std::pair{"3", dbFolder}, std::pair{"4", road.textFolder}}) {
        QDir().mkpath(folder);
        qorxStep(qorx, {QStringLiteral("generate-legacy-xml"), QStringLiteral("--repo"), repo,
                        QStringLiteral("--profile"), QLatin1String(profile), QStringLiteral("--objects"),
                        QStringLiteral("tcibd001"), QStringLiteral("--out"), folder});
        qorxStep(qorx,
                 {QStringLiteral("generate-legacy-scripts"), QStringLiteral("--xml"), folder,
                  QStringLiteral("--out"), folder + QStringLiteral("/scripts"), QStringLiteral("--driver"),
                  QStringLiteral("SQLL2"), QStringLiteral("--separator"), QStringLiteral("|")});
    }
    road.csvScript = road.csvFolder + QStringLiteral("/scripts/tcibd001.vbs");
    road.dbScript = dbFolder + QStringLiteral("/scripts/tcibd001.vbs");
    road.lookupCsv = road.csvFolder + QStringLiteral("/LookupApplication.txt");
    road.lookupDb = dbFolder + QStringLiteral("/LookupApplication.txt");
    road.textScript = road.textFolder + QStringLiteral("/scripts/tcibd001.vbs");
    road.lookupText = road.textFolder + QStringLiteral("/LookupApplication.txt");
    return road;
}

// The floors: the same rows, lookups and lines in Python, one sending the lookup as a query per row
// as the script does, the other reading the lookup table into a dict once, as a programmer would. Numbers are written as the script's CStr
// writes the values of these rows (15 significant digits, no exponent in their range), dates as
// ObjCnv.to_date writes the sample dictionary's date domain.
// What both shapes' floors begin with: the lookup in the table %1 (code, name), by a query per
// row or from a dict read once, the conversion code's values, and the check that no value holds
// the separator.
const char* const kFloorLookup = R"(import csv, sqlite3, sys
lookup = sqlite3.connect('file:' + sys.argv[3] + '?mode=ro', uri=True)
if sys.argv[4] == 'once':
    names = {}
    for code, name in lookup.execute('select code, name from %1'):
        names.setdefault(code, name)
    def find(key):
        return names.get(key, '')
else:
    def find(key):
        found = lookup.execute("select name from %1 where code = '" + key + "'").fetchone()
        return '' if found is None else found[0]
codes = {'PCS': 'pcs', 'KG': 'kg', 'BOX': 'box'}
def field(v):
    if '|' in v:
        sys.exit('a value holds the separator: ' + v)
    return v
)";

QString floorLookup(const char* table)
{
    return QString::fromLatin1(kFloorLookup).arg(QLatin1String(table));
}

const char* const kFloorHead = R"(def number(x):
    return field('%.15g' % x)
def convert(rows, o):
    w = o.write
    for item, desc, unit, weight, price, created, country in rows:
        weight = float(weight)
        price = float(price)
        y, m, d = created.split('-')
        name = find(country)
        cprc = price if weight > 5 else price * 2
        w(field(item.upper().strip(' ')[:16].rjust(16)) + '|' + field((desc + ' ' + name)[:35] or ' ') + '|' +
          field(codes.get(unit, '').upper()[:3] or ' ') + '|' + number(weight) + '|10|' +
          field('%s-%s-%s 00:00:00' % (y, m, d)) + '|' + number(cprc) + '|0|0\r\n')
)";

const char* const kCsvFloorTail = R"(with open(sys.argv[1], newline='', encoding='latin-1') as f, \
        open(sys.argv[2], 'w', newline='', encoding='latin-1') as o:
    convert(csv.reader(f), o)
)";

const char* const kDbFloorTail = R"(source = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)
with open(sys.argv[2], 'w', newline='', encoding='latin-1') as o:
    convert(source.execute('select * from bench'), o)
)";

struct Child
{
    double ms = 0;
    double cpuMs = 0;
    double peakMb = 0;
};

Child run(const QStringList& argv)
{
    const bench::ChildRun r = bench::runChild(argv);
    if (r.exitCode != 0)
        fail(QStringLiteral("%1 failed (%2)").arg(argv.join(QLatin1Char(' '))).arg(r.exitCode));
    return {r.seconds * 1000.0, r.cpuSeconds * 1000.0, double(r.peakKb) / 1024.0};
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Measured
{
    Child script, floor, once; // floor: a lookup query per row; once: the lookup table read once
    Child other;               // the other build's qorx (QORX_BENCH_OTHER), when given
};

// What a case varies beside the rows and the keys they ask.
struct Shape
{
    int tableRows = 0;      // the lookup table's rows, when more than the keys asked
    bool perRow = true;     // whether the floor that sends a query per row runs too
    QByteArray memory;      // $QORX_LOOKUP_MEMORY for the runs of qorx, when set
};

// One script and its floors, as a case runs them.
struct Subject
{
    QString kind;        // names the output files
    const char* label;   // "CSV", "SQLite", "CSV+PG", "text"
    QString script;      // the generated script
    QString data;        // the folder of its flat file source; empty for a table source
    QString lookup;      // its lookup application file
    QString floorScript; // the Python floors' text
    QString floorSource; // what the floors read: the CSV file or the SQLite file
};

Measured measure(const QString& qorx, const QString& root, const Subject& subject, const QString& sourceDb, int rows,
                 int keys, int runs, const Shape& shape = {})
{
    const QString& kind = subject.kind;
    const QString out = root + QStringLiteral("/out_") + kind;
    const QString floorOut = root + QStringLiteral("/floor_%1.dat").arg(kind);
    const QString floorScript = root + QStringLiteral("/floor_%1.py").arg(kind);
    writeLatin1File(floorScript, subject.floorScript);
    const QStringList floorArgs = {QStringLiteral("/usr/bin/python3"), floorScript, subject.floorSource,
                                   floorOut, sourceDb, QStringLiteral("per-row")};
    const QString onceOut = root + QStringLiteral("/once_%1.dat").arg(kind);
    QStringList onceArgs = floorArgs;
    onceArgs[3] = onceOut;
    onceArgs[5] = QStringLiteral("once");
    QStringList scriptArgs = {qorx,
                              QStringLiteral("run-script"),
                              subject.script,
                              QStringLiteral("--out"),
                              out,
                              QStringLiteral("--lookup"),
                              subject.lookup,
                              QStringLiteral("--cancel"),
                              root + QStringLiteral("/never.cancel")};
    if (!subject.data.isEmpty())
        scriptArgs << QStringLiteral("--data") << subject.data;
    const QString otherQorx = qEnvironmentVariable("QORX_BENCH_OTHER");
    const QString otherOut = out + QStringLiteral("_other");
    QStringList otherArgs = scriptArgs;
    otherArgs[0] = otherQorx;
    otherArgs[4] = otherOut;
    // Each side in turn, and each run's times kept, so that every side meets the same moments.
    struct Side
    {
        const QStringList& argv;
        Child& result;
        bool qorx;
        std::vector<double> ms, cpuMs;
    };
    Measured m;
    std::vector<Side> sides;
    if (shape.perRow)
        sides.push_back({floorArgs, m.floor, false, {}, {}});
    sides.push_back({onceArgs, m.once, false, {}, {}});
    sides.push_back({scriptArgs, m.script, true, {}, {}});
    if (!otherQorx.isEmpty())
        sides.push_back({otherArgs, m.other, true, {}, {}});
    for (int i = 0; i < runs; ++i)
        for (Side& side : sides) {
            if (side.qorx && !shape.memory.isEmpty())
                qputenv("QORX_LOOKUP_MEMORY", shape.memory);
            const Child c = run(side.argv);
            qunsetenv("QORX_LOOKUP_MEMORY");
            side.ms.push_back(c.ms);
            side.cpuMs.push_back(c.cpuMs);
            side.result.peakMb = std::max(side.result.peakMb, c.peakMb);
        }
    for (Side& side : sides) {
        side.result.ms = median(side.ms);
        side.result.cpuMs = median(side.cpuMs);
    }
    const QString data = QStringLiteral("/tcibd001.dat");
    if (!sameBytes(out + data, onceOut) || (shape.perRow && !sameBytes(floorOut, onceOut)) ||
        (!otherQorx.isEmpty() && !sameBytes(otherOut + data, onceOut)))
        fail(QStringLiteral("the script's lines differ from the floors' (%1)").arg(kind));
    const char* source = subject.label;
    if (shape.tableRows > 0 || !shape.memory.isEmpty())
        std::printf("%9d rows %7d keys of a %d-row lookup table%s%s, %s\n", rows, keys,
                    std::max(shape.tableRows, keys), shape.memory.isEmpty() ? "" : ", QORX_LOOKUP_MEMORY=",
                    shape.memory.constData(), source);
    std::printf("%9d rows %7d keys %-6s script %9.1f ms (cpu %9.1f) %6.1f MB\n", rows, keys ? keys : 5, source,
                m.script.ms, m.script.cpuMs, m.script.peakMb);
    if (shape.perRow)
        std::printf("                              python, lookup per row %9.1f ms (cpu %9.1f) %6.1f MB   ratio %5.2f x (cpu %5.2f x)\n",
                    m.floor.ms, m.floor.cpuMs, m.floor.peakMb, m.script.ms / m.floor.ms, m.script.cpuMs / m.floor.cpuMs);
    std::printf("                              python, lookup once    %9.1f ms (cpu %9.1f) %6.1f MB   ratio %5.2f x (cpu %5.2f x)\n",
                m.once.ms, m.once.cpuMs, m.once.peakMb, m.script.ms / m.once.ms, m.script.cpuMs / m.once.cpuMs);
    if (!otherQorx.isEmpty())
        std::printf("                              other build's qorx     %9.1f ms (cpu %9.1f) %6.1f MB   ratio %5.2f x (cpu %5.2f x); "
                    "its own to the lookup-once floor %5.2f x (cpu %5.2f x)\n",
                    m.other.ms, m.other.cpuMs, m.other.peakMb, m.script.ms / m.other.ms, m.script.cpuMs / m.other.cpuMs,
                    m.other.ms / m.once.ms, m.other.cpuMs / m.once.cpuMs);
    std::fflush(stdout);
    return m;
}

// `lookup`: another lookup application file for the script than the one the generator wrote.
Measured measure(const QString& qorx, const Road& road, const QString& root, bool flatFile, int rows, int keys,
                 int runs, const QString& lookup = {}, const Shape& shape = {})
{
    const Subject subject{flatFile ? QStringLiteral("csv") : QStringLiteral("db"),
                          !lookup.isEmpty() ? "CSV+PG" : flatFile ? "CSV" : "SQLite",
                          flatFile ? road.csvScript : road.dbScript,
                          flatFile ? road.csvFolder : QString(),
                          !lookup.isEmpty() ? lookup : flatFile ? road.lookupCsv : road.lookupDb,
                          floorLookup("countries") + QString::fromLatin1(kFloorHead) +
                              QString::fromLatin1(flatFile ? kCsvFloorTail : kDbFloorTail),
                          flatFile ? road.csvFolder + QStringLiteral("/bench.csv") : road.sourceDb};
    return measure(qorx, root, subject, road.sourceDb, rows, keys, runs, shape);
}

// The text shape's floor: the same conversions of text values, the sites looked up per row or
// read into a dict once.
const char* const kTextFloor = R"(item = ' ' * 16
with open(sys.argv[1], newline='', encoding='latin-1') as f, \
        open(sys.argv[2], 'w', newline='', encoding='latin-1') as o:
    w = o.write
    for _, unit, weight, price, created, site in csv.reader(f):
        cprc = price if unit == 'KG' else '%.15g' % (float(price) * 2)
        w(item + '|' + field(find(site)[:35] or ' ') + '|' + field(codes.get(unit, '').upper()[:3] or ' ') + '|' +
          field(weight) + '|10|' + field(created + ' 00:00:00') + '|' + field(cprc) + '|0|0\r\n')
)";

Measured measureText(const QString& qorx, const Road& road, const QString& root, int rows, int runs)
{
    makeTextSource(road.textFolder, rows);
    const Subject subject{QStringLiteral("text"), "text", road.textScript, road.textFolder, road.lookupText,
                          floorLookup("sites") + QString::fromLatin1(kTextFloor),
                          road.textFolder + QStringLiteral("/goods.csv")};
    return measure(qorx, root, subject, road.sourceDb, rows, 6, runs);
}

// The self-reading append: a loop of `rounds` rounds growing a text by its own first character, or
// (plain) by a constant, then writing its length to the log.
Child appendRun(const QString& qorx, const QString& root, int rounds, bool plain, int runs)
{
    const QString name = QStringLiteral("%1_%2").arg(plain ? QStringLiteral("plain") : QStringLiteral("self")).arg(rounds);
    const QString script = root + QStringLiteral("/append/") + name + QStringLiteral(".vbs");
    QDir().mkpath(root + QStringLiteral("/append"));
    writeLatin1File(script, QStringLiteral("Sub Main()\r\n\ts = \"ab\"\r\n\tFor i = 1 To %1\r\n\t\ts = s & %2\r\n\tNext\r\n"
                                           "\tObjLog.WriteLine Len(s)\r\nEnd Sub\r\n")
                                .arg(rounds)
                                .arg(plain ? QStringLiteral("\"x\"") : QStringLiteral("Mid(s, 1, 1)")));
    const QStringList argv = {qorx, QStringLiteral("run-script"), script, QStringLiteral("--cancel"),
                              root + QStringLiteral("/never.cancel")};
    std::vector<double> ms, cpuMs;
    Child result;
    for (int i = 0; i < runs; ++i) {
        const Child c = run(argv);
        ms.push_back(c.ms);
        cpuMs.push_back(c.cpuMs);
        result.peakMb = std::max(result.peakMb, c.peakMb);
    }
    result.ms = median(ms);
    result.cpuMs = median(cpuMs);
    const QString log = readLatin1File(root + QStringLiteral("/append/") + name + QStringLiteral(".log"));
    if (!log.endsWith(QString::number(rounds + 2) + QStringLiteral("\r\n")))
        fail(QStringLiteral("the append script %1 wrote %2").arg(script, log));
    return result;
}

bool appendCase(const QString& qorx, const QString& root, int rows, int runs)
{
    const int rounds[] = {std::max(1, rows / 2), 2 * rows};
    Child self[2], plain[2];
    for (int i = 0; i < 2; ++i) {
        self[i] = appendRun(qorx, root, rounds[i], false, runs);
        plain[i] = appendRun(qorx, root, rounds[i], true, runs);
        std::printf("%9d rounds  s = s & Mid(s, 1, 1) %9.1f ms (cpu %9.1f) %6.1f MB\n"
                    "                s = s & \"x\"          %9.1f ms (cpu %9.1f) %6.1f MB   ratio %5.2f x (cpu %5.2f x)\n",
                    rounds[i], self[i].ms, self[i].cpuMs, self[i].peakMb, plain[i].ms, plain[i].cpuMs,
                    plain[i].peakMb, self[i].ms / plain[i].ms, self[i].cpuMs / plain[i].cpuMs);
        std::fflush(stdout);
    }
    const double growth = self[1].cpuMs / self[0].cpuMs;
    std::printf("self-reading append at %d rounds: time %.2f x (elapsed %.2f x) the run at %d rounds\n", rounds[1],
                growth, self[1].ms / self[0].ms, rounds[0]);
    const bool met = growth <= 5.0;
    std::printf("target (self-reading append, processor time(%d rounds) <= 5 x that of %d rounds): %s\n", rounds[1],
                rounds[0], met ? "met" : "missed");
    return met;
}

// Lookup tables about the size beyond which a run cannot hold them whole, from the CSV source: at
// 10 x ROWS rows, every key of a table of 5 x ROWS rows, then of 5.6 x ROWS rows (at ROWS = 100,000
// a table of ordinary rows then takes about 64 MB); ROWS / 2 keys asked of a table of 4 x ROWS rows,
// then of 9 x ROWS rows, at 3 x ROWS rows; and the 5.6 x ROWS table again with the run allowed
// 32 MB for it (QORX_LOOKUP_MEMORY), so that it holds part of it. Only the lookup-once floor runs.
bool boundCase(const QString& qorx, const Road& road, const QString& root, int rows, int runs)
{
    struct Size
    {
        int rows, keys, tableRows;
        const char* memory;
    };
    const Size sizes[] = {{10 * rows, 5 * rows, 5 * rows, ""},
                          {10 * rows, rows * 56 / 10, rows * 56 / 10, ""},
                          {3 * rows, std::max(1, rows / 2), 4 * rows, ""},
                          {3 * rows, std::max(1, rows / 2), 9 * rows, ""},
                          {10 * rows, rows * 56 / 10, rows * 56 / 10, "32M"}};
    bool met = true;
    double wide[2] = {};
    for (const Size& size : sizes) {
        makeSources(root + QStringLiteral("/data"), road.csvFolder, size.rows, size.keys, size.tableRows);
        const Measured m = measure(qorx, road, root, true, size.rows, size.keys, runs, {},
                                   Shape{size.tableRows, false, QByteArray(size.memory)});
        const double ratio = m.script.cpuMs / m.once.cpuMs;
        // Held in part, the run asks the engine for the keys beyond what it holds.
        const double goal = *size.memory ? 2.0 : 1.5;
        std::printf("                              goal: script <= %.1f x the lookup-once floor: %.2f x, %s\n", goal,
                    ratio, ratio <= goal ? "met" : "missed");
        met = met && ratio <= goal;
        if (size.keys != size.tableRows)
            wide[size.tableRows > 4 * rows] = m.script.cpuMs;
    }
    const double grown = wide[1] / wide[0];
    std::printf("the same %d keys of a %d-row table: time %.2f x that of a %d-row table\n", std::max(1, rows / 2),
                9 * rows, grown, 4 * rows);
    met = met && grown <= 1.3;
    std::printf("target (lookup tables about the bound: script <= 1.5 x the lookup-once floor, <= 2 x with part of "
                "the table held; the same keys of a 9 x ROWS table within 1.3 x the time of a 4 x ROWS one): %s\n",
                met ? "met" : "missed");
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QStringList cases = (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("few,many,bound,text,append"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int runs =
        qEnvironmentVariableIsSet("QORX_BENCH_RUNS") ? qEnvironmentVariableIntValue("QORX_BENCH_RUNS") : 3;
    const QStringList known = {QStringLiteral("few"), QStringLiteral("many"), QStringLiteral("bound"),
                               QStringLiteral("text"), QStringLiteral("append")};
    if (rows <= 0 || runs <= 0 || cases.isEmpty() ||
        !std::all_of(cases.begin(), cases.end(), [&](const QString& c) { return known.contains(c); })) {
        std::fprintf(stderr, "usage: bench_script_runner [ROWS [CASES]]   (CASES: a comma list of few, many, bound, text, append; "
                             "QORX_BENCH_RUNS > 0)\n");
        return 2;
    }
    const QString qorx = QCoreApplication::applicationDirPath() + QStringLiteral("/qorx");
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("QORX_BENCH_KEEP");
    const QString root = keep.isEmpty() ? dir.path() : keep;
    QDir().mkpath(root);
    // The generator's copies of the scripts, and the runner's cancel files, stay inside the run.
    qputenv("QORX_TEMP", QFile::encodeName(root + QStringLiteral("/temp")));
    std::printf("bench_script_runner: tcibd001 as generate-legacy-scripts writes it (SQLL2): text, number and date "
                "fields, a lookup, a GetCode, a condition; floor /usr/bin/python3; median of %d runs each; targets "
                "judged on processor time\n",
                runs);
    std::fflush(stdout);
    QStringList missed;
    std::optional<Road> road;
    if (cases.contains(QStringLiteral("few")) || cases.contains(QStringLiteral("many")) ||
        cases.contains(QStringLiteral("bound")) || cases.contains(QStringLiteral("text")))
        road = buildRoad(qorx, root);
    if (cases.contains(QStringLiteral("few"))) {
        Measured small[2], large[2];
        for (int size = 0; size < 2; ++size) {
            const int n = size == 0 ? rows : 10 * rows;
            makeSources(root + QStringLiteral("/data"), road->csvFolder, n);
            for (int flat = 1; flat >= 0; --flat)
                (size == 0 ? small : large)[flat] = measure(qorx, *road, root, flat == 1, n, 0, runs);
        }
        for (int flat = 1; flat >= 0; --flat)
            std::printf("%-6s at %d rows: time %.2f x, peak memory %.2f x the run at %d rows\n",
                        flat ? "CSV" : "SQLite", 10 * rows, large[flat].script.cpuMs / small[flat].script.cpuMs,
                        large[flat].script.peakMb / small[flat].script.peakMb, rows);
        const bool met = large[1].script.cpuMs <= large[1].once.cpuMs &&
                         large[0].script.cpuMs <= large[0].once.cpuMs &&
                         large[0].script.peakMb <= 1.2 * small[0].script.peakMb &&
                         large[1].script.peakMb <= 1.2 * small[1].script.peakMb;
        std::printf("target (five keys: script <= 1.0 x the lookup-once floor at %d rows on both sources, peak "
                    "memory(10n) <= 1.2 x peak memory(n)): %s\n",
                    10 * rows, met ? "met" : "missed");
        if (!met)
            missed << QStringLiteral("few");
    }
    if (cases.contains(QStringLiteral("many"))) {
        const std::pair<int, int> sizes[] = {{3 * rows, std::max(1, rows / 2)}, {10 * rows, rows}};
        Measured at[2][2];
        bool met = true, pgMet = true;
        const QString pgAdmin = bench::postgresAdmin();
        std::optional<bench::Repository> pg;
        const QString pgLookup = root + QStringLiteral("/LookupApplicationPG.txt");
        if (!pgAdmin.isEmpty()) {
            pg = bench::createRepository(db::Engine::PostgreSQL, root, pgAdmin);
            writeLatin1File(pgLookup, pg->connectionString + QStringLiteral("\r\n\r\n\r\n"));
        }
        for (int size = 0; size < 2; ++size) {
            const auto [n, keys] = sizes[size];
            makeSources(root + QStringLiteral("/data"), road->csvFolder, n, keys);
            for (int flat = 1; flat >= 0; --flat) {
                at[size][flat] = measure(qorx, *road, root, flat == 1, n, keys, runs);
                met = met && at[size][flat].script.cpuMs <= 1.2 * at[size][flat].once.cpuMs;
            }
            if (pg) {
                auto c = db::Connection::open(pg->connectionString);
                c->exec(QStringLiteral("drop table if exists countries"));
                fillManyKeys(*c, keys);
                c->exec(QStringLiteral("analyze countries"));
                const Measured m = measure(qorx, *road, root, true, n, keys, runs, pgLookup);
                pgMet = pgMet && m.script.cpuMs <= 1.5 * m.once.cpuMs;
            }
        }
        if (pg) {
            std::printf("PostgreSQL lookup application (CSV source): script <= 1.5 x the lookup-once floor at both "
                        "sizes: %s\n",
                        pgMet ? "met" : "missed");
            bench::dropRepository(*pg);
        }
        for (int flat = 1; flat >= 0; --flat) {
            const double grown = at[1][flat].script.peakMb / at[0][flat].script.peakMb;
            const double floorGrown = at[1][flat].once.peakMb / at[0][flat].once.peakMb;
            std::printf("%-6s at %d rows, %d keys: peak memory %.2f x the run at %d rows, %d keys (lookup-once "
                        "floor %.2f x)\n",
                        flat ? "CSV" : "SQLite", sizes[1].first, sizes[1].second, grown, sizes[0].first,
                        sizes[0].second, floorGrown);
            met = met && grown <= std::max(1.2, floorGrown);
        }
        std::printf("target (many keys: script <= 1.2 x the lookup-once floor at both sizes on both sources, peak "
                    "memory grown from the smaller size to the larger by at most 1.2 x or the lookup-once floor's "
                    "growth): %s\n",
                    met ? "met" : "missed");
        if (!met)
            missed << QStringLiteral("many");
    }
    if (cases.contains(QStringLiteral("bound")) && !boundCase(qorx, *road, root, rows, runs))
        missed << QStringLiteral("bound");
    if (cases.contains(QStringLiteral("text"))) {
        Measured at[2];
        const int sizes[] = {3 * rows, 10 * rows};
        for (int size = 0; size < 2; ++size)
            at[size] = measureText(qorx, *road, root, sizes[size], runs);
        std::printf("text at %d rows: time %.2f x, peak memory %.2f x the run at %d rows\n", sizes[1],
                    at[1].script.cpuMs / at[0].script.cpuMs, at[1].script.peakMb / at[0].script.peakMb, sizes[0]);
        const bool met = at[1].script.cpuMs <= at[1].once.cpuMs && at[1].script.peakMb <= 1.2 * at[0].script.peakMb;
        std::printf("target (text rows, six keys: script <= 1.0 x the lookup-once floor at %d rows, peak memory "
                    "grown by at most 1.2 x): %s\n",
                    sizes[1], met ? "met" : "missed");
        if (!met)
            missed << QStringLiteral("text");
    }
    if (cases.contains(QStringLiteral("append")) && !appendCase(qorx, root, rows, runs))
        missed << QStringLiteral("append");
    std::printf("targets missed: %s\n", missed.isEmpty() ? "none" : qPrintable(missed.join(QStringLiteral(", "))));
    return 0;
}
