// Throughput of the target-ERP script generator: documents per second over 1,000 ordinary
// documents, and the growth of one document's generation time with its number of fields.
#include "ScriptGenerator.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using qorx::TextStream;
using qorx::scriptgen::ScriptGenerator;

namespace {

void writeFile(const QString& path, const QString& text)
{
    // Creates the missing folders first, because opening a file for writing does not. A file that
    // cannot be opened aborts the program, as the benchmarks would have nothing to read.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(text.toLatin1());
}

// A document of one target table with `fields` fields, two indexes, a main query and two dumps.
QString document(const QString& code, int fields)
{
    const QString upper = code.toUpper();
    QString tfld;
    QString dump;
    // Each field adds one line to the field list and one to the dump text, which is used twice.
    // Field 4 is F00004 of type L (4 % 3 is 1), with the value src00001.f00004 | field 4.
    for (int i = 0; i < fields; ++i) {
        const QString name = QStringLiteral("F%1").arg(i, 5, 10, QLatin1Char('0'));
        const char* type = i % 3 == 0 ? "S" : (i % 3 == 1 ? "L" : "B");
        tfld += QStringLiteral(" <%1 COMB = \"N\" CHLD = \"\"  TYPE = \"%2\" LENG = \"10\" BDEC = \"\" ADEC  "
                               "= \"\"  >  </%1> \r\n")
                    .arg(name, QString::fromLatin1(type));
        dump += QStringLiteral("<%1 TYPE = \"0\"><VALUE>src00001.%2 | field %3</VALUE></%1>\r\n")
                    .arg(name, name.toLower())
                    .arg(i);
    }
    // The indexes name F00000, F00001 and F00002, so a document needs at least three fields. The
    // field and dump texts are joined outside the arg() calls, which therefore scan just the fixed
    // text around them for place markers.
    return QStringLiteral("<%1 TYPE =\"F\" TARGETTABLES = \"%2\">\r\n <INFO>\r\n <%1>\r\n<TFLD>")
               .arg(upper, code) +
           tfld +
           QStringLiteral("</TFLD><IND> <IND-1 NUMB = \"1\"  PART = \"F00000|F00001\" DUPL = \"N\" ACTI = "
                          "\"Y\"  >  </IND-1 > \r\n"
                          " <IND-2 NUMB = \"2\"  PART = \"F00002\" DUPL = \"Y\" ACTI = \"Y\"  >  </IND-2 > "
                          "\r\n</IND> </%1>\r\n"
                          "<SRCFIELD>src00001.f00000 , src00001.f00001 , </SRCFIELD><SRCINDEX></SRCINDEX>"
                          "<SOURCETABLES>src00001</SOURCETABLES> </INFO>\r\n"
                          "<PRE-CONDITIONS>\r\nmigrate src00001\r\n</PRE-CONDITIONS>\r\n"
                          "<src00001>\r\nselect src00001.*\r\nfrom src00001\r\nselectdo\r\ndump 1\r\ndump "
                          "2\r\nendselect\r\n</src00001>\r\n"
                          "<DUMP-1 TARGET=\"%2\">\r\n")
               .arg(upper, code) +
           dump + QStringLiteral("</DUMP-1>\r\n<DUMP-2 TARGET=\"%1\">\r\n").arg(code) + dump +
           QStringLiteral("</DUMP-2>\r\n</%1>").arg(upper);
}

void configure(ScriptGenerator& generator, TextStream* log)
{
    generator.setLog(log);
    generator.settings().L1Driver = true;
    generator.settings().ReplaceSelectStar = true;
    generator.settings().Database_Driver_combination = qorx::scriptgen::DatabaseDriver::SQL_L1;
}

void BM_ThousandDocuments(benchmark::State& state)
{
    QTemporaryDir dir;
    QStringList codes;
    for (int i = 0; i < 1000; ++i) {
        const QString code = QStringLiteral("tdabc%1").arg(i, 3, 10, QLatin1Char('0'));
        codes << code;
        // Code tdabc007 is written to xml/1/tdabc/xtdabc0070.xml. The folder 1, here and under
        // out, goes with the 1 passed to GenerateScriptWithListOfXML.
        writeFile(dir.filePath(QStringLiteral("xml/1/tdabc/x") + code + QStringLiteral("0.xml")),
                  document(code, 20));
    }
    QDir().mkpath(dir.filePath(QStringLiteral("out/1")));
    for (auto _ : state) {
        // A new generator and log for each iteration, so that no generator state carries over;
        // building them is part of the measured time.
        ScriptGenerator generator;
        auto log = TextStream::memory();
        configure(generator, log.get());
        generator.settings().ListOfXMLFiles = codes.join(QLatin1Char(','));
        if (!generator.GenerateScriptWithListOfXML(dir.filePath(QStringLiteral("xml")),
                                                   dir.filePath(QStringLiteral("out")), 1))
            state.SkipWithError("generation failed");
    }
    // 1,000 items per iteration, which makes the reported rate documents per second, by elapsed
    // time because of UseRealTime below.
    state.SetItemsProcessed(state.iterations() * codes.size());
}
BENCHMARK(BM_ThousandDocuments)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FieldsPerDocument(benchmark::State& state)
{
    QTemporaryDir dir;
    const int fields = int(state.range(0));
    const QString path = dir.filePath(QStringLiteral("xtdbig0010.xml"));
    writeFile(path, document(QStringLiteral("tdbig001"), fields));
    // Unlike the benchmark above, one generator and one log serve all the iterations, so their
    // setup stays out of the measured time.
    ScriptGenerator generator;
    auto log = TextStream::memory();
    configure(generator, log.get());
    generator.setXMLFilePath(path);
    generator.setScriptDirectory(dir.path());
    for (auto _ : state) {
        if (!generator.GenerateScript())
            state.SkipWithError("generation failed");
    }
    // Gives the library the size to which it relates this run's time; the fit requested at the
    // registration needs it from each run.
    state.SetComplexityN(fields);
    state.SetItemsProcessed(state.iterations() * fields);
}
// Three sizes, each ten times the one before, are fitted to linear growth. A large deviation
// reported for the fit means that the time does not grow in step with the fields.
BENCHMARK(BM_FieldsPerDocument)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
