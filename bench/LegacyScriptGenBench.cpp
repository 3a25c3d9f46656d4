// Legacy script generation: the time of one document of 1,000 and of 10,000 fields in one dump
// under SQLL1 (an index per 10 fields, string rules wrapped in their conversion calls), and 1,000
// documents of 20 fields run one after the other on one generator, first 100 against last 100.
// Then `qorx generate-legacy-scripts` over DOCUMENTS and 3 x DOCUMENTS such documents, as a child
// process (its time and peak memory), against a floor run here: read each enciphered document,
// decipher it, and write as many bytes as its script has to the two files the command writes (the
// script and its copy in $QORX_TEMP). The command should stay within 3 times its floor, and its
// peak memory at the larger size within 1.2 times the smaller's.
//
//   bench_legacy_scriptgen [SMALL_FIELDS [LARGE_FIELDS [DOCUMENTS [KEEP_IN]]]]   (default 1000 10000 1000)

#include "ChildRun.h"
#include "Clock.h"
#include "FileCipher.h"
#include "LegacyScriptGenerator.h"
#include "QorxError.h"
#include "TextStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qorx;
using qorx::scriptgen::legacy::LegacyScriptGenerator;

namespace {

QString field(int i)
{
    return QStringLiteral("F%1").arg(i, 5, 10, QLatin1Char('0'));
}

// A document of one target table fed from one database table; every field a string of 10 whose
// rule is wrapped as the XML generator wraps string rules.
QString document(const QString& code, int fields)
{
    const QString upper = code.toUpper();
    QString tfld, ind, dump;
    for (int i = 0; i < fields; ++i) {
        const QString f = field(i);
        tfld +=
            QStringLiteral(
                " <%1 DOMA = \"tcitem\" COMB = \"N\" CHLD = \"\"  TYPE = \"S\" LENG = \"10\" BDEC = \"0\" "
                "ADEC  = \"0\"  >  </%1> \r\n")
                .arg(f);
        if (i % 10 == 0)
            ind +=
                QStringLiteral(
                    " <IND-%1 NUMB = \"%1\"  PART = \"%2|%3\" DUPL = \"%4\" ACTI = \"Y\"  >  </IND-%1 > \r\n")
                    .arg(i / 10 + 1)
                    .arg(f, field(std::min(i + 1, fields - 1)),
                         i == 0 ? QStringLiteral("N") : QStringLiteral("Y"));
        dump += QStringLiteral(
                    "<%1 TYPE = \"0\">ObjCnv.CheckEmpty(ObjCnv.Left_Align(Ucase(SRC_%1  \r\n),10))</%1>\r\n")
                    .arg(f);
    }
    QString columns;
    for (int i = 0; i < std::min(fields, 10); ++i)
        columns += (i ? QStringLiteral(",") : QString()) + QStringLiteral("SRC.%1  as SRC_%1").arg(field(i));
    return QStringLiteral("<%1 TYPE = \"M\" TARGETTABLES = \"%2\">\r\n <INFO>\r\n <%1>\r\n<TFLD>")
               .arg(upper, code) +
           tfld + QStringLiteral("</TFLD><IND>") + ind +
           QStringLiteral("</IND> </%1><INCLUDE></INCLUDE><VAR> </VAR>").arg(upper) +
           QStringLiteral(
               "<SRC_INFO><SRC><DSN>DSN</DSN>\r\n<LOGN>user</LOGN>\r\n<PSWD>pass</PSWD>\r\n</SRC>\r\n</"
               "SRC_INFO> "
               "</INFO>\r\n<PRE-CONDITIONS>\r\n migrate SRC  \r\n</PRE-CONDITIONS>\r\n<SRC><S>select ") +
           columns +
           QStringLiteral("  from SRC  </S><D> dump 1  </D></SRC><DUMP-1 TARGET=\"%1\">\r\n").arg(code) +
           dump + QStringLiteral("</DUMP-1>\r\n</%1>").arg(upper);
}

void write(const QString& path, const QString& plain)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw QorxError(70, QStringLiteral("bench"), QStringLiteral("cannot write ") + path);
    file.write(FileCipher().encipher(FileCipher::latin1Bytes(plain)));
}

struct Generator
{
    explicit Generator(const QString& folder) : log(TextStream::memory())
    {
        generator.setLog(log.get());
        generator.settings().Database = scriptgen::legacy::SQLL1;
        generator.settings().Column_Separator = QStringLiteral("|");
        generator.settings().ConversionCodeXMLPath =
            QDir(folder).filePath(QStringLiteral("xConversionCodes"));
        write(generator.settings().ConversionCodeXMLPath, QStringLiteral("<CONVERSION-CODES/>"));
        if (!generator.BuildConversionCode())
            throw QorxError(1, QStringLiteral("bench"), generator.state().ErrorMessage);
    }
    double run(const QString& path)
    {
        generator.setXMLFileFullPath(path);
        QString script;
        QElapsedTimer timer;
        timer.start();
        if (!generator.GenerateScript(script))
            throw QorxError(1, QStringLiteral("bench"), generator.state().ErrorMessage);
        return double(timer.nsecsElapsed()) / 1e9;
    }
    std::unique_ptr<TextStream> log;
    LegacyScriptGenerator generator;
};

// The fastest of several runs, the measure least disturbed by other work on the machine.
double best(Generator& g, const QString& path, int runs)
{
    double fastest = 1e9;
    for (int i = 0; i < runs; ++i)
        fastest = std::min(fastest, g.run(path));
    return fastest;
}

// The documents of one command run: `count` documents of 20 fields in the command's folder
// layout, and the conversion-code file.
void writeDocuments(const QString& folder, int count)
{
    write(QDir(folder).filePath(QStringLiteral("xConversionCodes")), QStringLiteral("<CONVERSION-CODES/>"));
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("tc%1").arg(i, 6, 10, QLatin1Char('0'));
        write(QDir(folder).filePath(code.left(5) + QStringLiteral("/x") + code + QStringLiteral("0")),
              document(code, 20));
    }
}

// The floor of a command run: every document read and deciphered, and as many bytes as its
// script written to a script file and to a copy, each file written whole.
double floorRun(const QStringList& documents, const QStringList& scripts, const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/out"));
    QDir().mkpath(folder + QStringLiteral("/copy"));
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < documents.size(); ++i) {
        QFile in(documents[i]);
        if (!in.open(QIODevice::ReadOnly))
            throw QorxError(53, QStringLiteral("bench"), QStringLiteral("cannot read ") + documents[i]);
        const QByteArray plain = FileCipher().decipher(in.readAll());
        const qint64 size = QFileInfo(scripts[i]).size();
        QByteArray bytes = plain.left(size);
        bytes.append(QByteArray(size - bytes.size(), ' '));
        for (const char* sub : {"/out/", "/copy/"}) {
            QFile out(folder + QLatin1String(sub) + QFileInfo(scripts[i]).fileName());
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
                throw QorxError(70, QStringLiteral("bench"),
                                QStringLiteral("cannot write ") + out.fileName());
        }
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

struct CommandFigures
{
    int documents = 0;
    double seconds = 0;
    double floor = 0;
    long peakKb = 0;
};

// `qorx generate-legacy-scripts` over `count` documents against its floor, each the best of three.
CommandFigures commandRun(const QString& root, int count)
{
    const QString xml = root + QStringLiteral("/xml");
    writeDocuments(xml, count);
    const QString qorx = QCoreApplication::applicationDirPath() + QStringLiteral("/qorx");
    CommandFigures f;
    f.documents = count;
    const QByteArray temp = qgetenv("QORX_TEMP");
    for (int round = 0; round < 3; ++round) {
        const QString out = root + QStringLiteral("/out%1").arg(round);
        // Each round writes its copies into a folder of its own, as it writes its scripts and as
        // the floor writes both: replacing the copies of an earlier round would add the file
        // system's flush of a replaced file to the command alone.
        const QString copies = root + QStringLiteral("/temp%1").arg(round);
        QDir().mkpath(copies);
        qputenv("QORX_TEMP", copies.toLocal8Bit());
        const bench::ChildRun run = bench::runChild(
            {qorx, QStringLiteral("generate-legacy-scripts"), QStringLiteral("--xml"), xml,
             QStringLiteral("--out"), out, QStringLiteral("--driver"), QStringLiteral("SQLL1"),
             QStringLiteral("--log"), root + QStringLiteral("/log%1.txt").arg(round)});
        if (run.exitCode != 0)
            throw QorxError(1, QStringLiteral("bench"),
                            QStringLiteral("qorx generate-legacy-scripts ended with %1").arg(run.exitCode));
        f.seconds = round == 0 ? run.seconds : std::min(f.seconds, run.seconds);
        f.peakKb = std::max(f.peakKb, run.peakKb);
    }
    qputenv("QORX_TEMP", temp);
    QStringList documents, scripts;
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("tc%1").arg(i, 6, 10, QLatin1Char('0'));
        documents << xml + QLatin1Char('/') + code.left(5) + QStringLiteral("/x") + code + QLatin1Char('0');
        scripts << root + QStringLiteral("/out0/") + code + QStringLiteral(".vbs");
    }
    for (int round = 0; round < 3; ++round) {
        const double t = floorRun(documents, scripts, root + QStringLiteral("/floor%1").arg(round));
        f.floor = round == 0 ? t : std::min(f.floor, t);
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int small = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int large = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int documents = argc > 3 ? std::atoi(argv[3]) : 1000;
    // A fifth argument names a folder that keeps the work, for profiling the program on it.
    QTemporaryDir dir(argc > 4 ? QString::fromLocal8Bit(argv[4]) + QStringLiteral("/XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/bench_legacy_scriptgen-XXXXXX"));
    dir.setAutoRemove(argc <= 4);
    qputenv("QORX_TEMP", dir.filePath(QStringLiteral("temp")).toLocal8Bit());
    try {
        Generator g(dir.path());
        const QString smallPath = dir.filePath(QStringLiteral("tcbig/xtcbig0010"));
        const QString largePath = dir.filePath(QStringLiteral("tcbig/xtcbig0020"));
        write(smallPath, document(QStringLiteral("tcbig001"), small));
        write(largePath, document(QStringLiteral("tcbig002"), large));
        g.run(smallPath); // warm up
        const double tSmall = best(g, smallPath, 5);
        const double tLarge = best(g, largePath, 5);
        std::printf("one document, SQLL1: %d fields %.4f s, %d fields %.4f s, ratio %.2f (target <= %.0f)\n",
                    small, tSmall, large, tLarge, tLarge / tSmall, 1.2 * large / small);

        std::vector<QString> paths;
        for (int i = 0; i < documents; ++i) {
            const QString code = QStringLiteral("tc%1").arg(i, 6, 10, QLatin1Char('0'));
            paths.push_back(dir.filePath(QStringLiteral("run/x") + code + QStringLiteral("0")));
            write(paths.back(), document(code, 20));
        }
        std::vector<double> times;
        QElapsedTimer all;
        all.start();
        for (const QString& path : paths)
            times.push_back(g.run(path));
        const double total = double(all.nsecsElapsed()) / 1e9;
        const int block = std::max(1, documents / 10);
        double first = 0, last = 0;
        for (int i = 0; i < block; ++i) {
            first += times[size_t(i)];
            last += times[times.size() - 1 - size_t(i)];
        }
        std::printf(
            "%d documents of 20 fields on one generator: %.3f s (%.0f documents/s); first %d %.4f s, last %d "
            "%.4f s, ratio %.2f (target <= 1.2)\n",
            documents, total, documents / total, block, first, block, last, last / first);

        std::vector<CommandFigures> figures;
        for (int n : {documents, 3 * documents}) {
            figures.push_back(commandRun(dir.filePath(QStringLiteral("command%1").arg(n)), n));
            const CommandFigures& f = figures.back();
            std::printf(
                "qorx generate-legacy-scripts, %d documents: %.3f s, floor %.3f s, ratio %.2f (target "
                "<= 3), peak memory %ld kB\n",
                f.documents, f.seconds, f.floor, f.seconds / f.floor, f.peakKb);
            // Per document, so that a cost growing with the number of documents shows on either
            // side (the command's includes its start, a few milliseconds).
            std::printf("  per document: command %.1f us, floor %.1f us\n", 1e6 * f.seconds / f.documents,
                        1e6 * f.floor / f.documents);
        }
        std::printf("peak memory at %d documents: %.2f times that at %d (target <= 1.2)\n",
                    figures[1].documents, double(figures[1].peakKb) / double(figures[0].peakKb),
                    figures[0].documents);
    } catch (const QorxError& e) {
        std::fprintf(stderr, "bench: %s\n", e.description().toStdString().c_str());
        return 1;
    }
    return 0;
}
