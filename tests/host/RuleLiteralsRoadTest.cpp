// Literals of main queries and rules reach the stored rows, the documents and the scripts byte for
// byte, whatever they hold ("|", TAB, "&", "<", a clause word, a call), on the road a user takes:
// a document saved with qorx mo save, the generators, the stand-in compile or the run of the
// legacy script. Each road runs on both engines: the samples are SQLite's text, so they are loaded
// into an SQLite repository of their own whose rows then go value by value into the repository
// under test.

#include "HostRun.h"
#include "SampleRows.h"
#include "TempDir.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "db/Varbinary.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

const QString Samples = QStringLiteral(QORX_SAMPLES_DIR);
const QString CrLf = QStringLiteral("\r\n");

QString readText(const QString& path)
{
    return qorx::readLatin1File(path);
}

void writeText(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// The samples' two profiles: 1 (target-ERP source, object tdsls400 over ldord001) and 2 (legacy
// source, object tcibd001 over the legacy items and a price file), with a user for each.
class RuleLiteralsRoad : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString sample = temp.file(QStringLiteral("sample.db"));
        const QString made = qorx::test::makeTargetSample(Samples, sample, temp.file(QStringLiteral("erp6")));
        ASSERT_TRUE(made.isEmpty()) << made.toStdString();
        {
            auto legacy = qorx::db::Connection::open(source, qorx::db::OpenMode::CreateIfMissing);
            qorx::test::execSampleFile(*legacy, Samples + QStringLiteral("/legacy/source.sql"));
            // Descriptions that the main query's literals name, and the ones a literal spaced out
            // would name instead.
            const std::pair<const char*, QString> descriptions[] = {{"BOLT-M8-40", QStringLiteral("x\ty")},
                                                                    {"NUT-M8", QStringLiteral("p|q")},
                                                                    {"DRILL-HSS-8", QStringLiteral("a & b")}};
            for (const auto& [item, text] : descriptions)
                legacy->exec(QStringLiteral("update items set description = ? where item_no = ?"),
                             {text, QString::fromLatin1(item)});
            const std::pair<const char*, QString> added[] = {{"SCREW-M4", QStringLiteral("c<d")},
                                                             {"SPACED-1", QStringLiteral("x \t y")},
                                                             {"SPACED-2", QStringLiteral("p | q")},
                                                             {"SPACED-3", QStringLiteral("a &  b")},
                                                             {"SPACED-4", QStringLiteral("c < d")}};
            QString prices = readText(Samples + QStringLiteral("/legacy/item_prices.csv"));
            for (const auto& [item, text] : added) {
                legacy->exec(
                    QStringLiteral("insert into items (item_no, description, unit) values (?, ?, 'PCS')"),
                    {QString::fromLatin1(item), text});
                prices += QString::fromLatin1(item) + QStringLiteral(",2003-01-01,1.00,EUR\n");
            }
            writeText(QDir(xml()).filePath(QStringLiteral("item_prices.csv")), prices);
        }
        const QString finished =
            qorx::test::finishSampleProfiles(Samples, sample, source, temp.path(), connection());
        ASSERT_TRUE(finished.isEmpty()) << finished.toStdString();
    }

    QString xml() const { return temp.file(QStringLiteral("legacy-xml")); }
    QStringList object(const char* profile, const char* code, const char* user) const
    {
        return {"--repo", repoString(), "--profile", profile, "--object", code, "--user", user};
    }
    // The object read with qorx mo read, `edit` applied to its document, saved with qorx mo save.
    void saveEdited(const QStringList& target, const std::function<void(QString&)>& edit)
    {
        const HostRun read = runQorx(QStringList{"mo", "read"} + target);
        ASSERT_EQ(read.rc, 0) << read.err.toStdString();
        QString document = read.out;
        edit(document);
        const QString file = temp.file(QStringLiteral("edited.xml"));
        writeText(file, document);
        const HostRun saved = runQorx(QStringList{"mo", "save"} + target + QStringList{file});
        ASSERT_EQ(saved.rc, 0) << saved.err.toStdString();
    }
    QString stored(const QString& sql, const QVariantList& values)
    {
        return connection().scalar(sql, values).toString();
    }
    // generate-xml, xmlcheck, generate-scripts and the stand-in compile of tdsls400: its document
    // and its script.
    std::pair<QString, QString> targetRoad(const QString& name, const QStringList& more = {})
    {
        const QString docs = temp.file(name + QStringLiteral("-xml"));
        const QString scripts = temp.file(name + QStringLiteral("-scripts"));
        QDir().mkpath(docs);
        const HostRun generated =
            runQorx(QStringList{"generate-xml", "--repo", repoString(), "--profile", "1", "--objects",
                                "tdsls400", "--option", "5", "--out", docs} +
                    more);
        EXPECT_EQ(generated.rc, 0) << generated.out.toStdString() << generated.err.toStdString();
        const QString document = QDir(docs).filePath(QStringLiteral("tdsls/xtdsls4000.XML"));
        const QString bin = QCoreApplication::applicationDirPath();
        QProcess check;
        check.start(bin + QStringLiteral("/xmlcheck"), {document});
        EXPECT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
        const HostRun written = runQorx({"generate-scripts", "--xml", docs, "--out", scripts});
        EXPECT_EQ(written.rc, 0) << written.out.toStdString() << written.err.toStdString();
        const QString script = QDir(scripts).filePath(QStringLiteral("tdsls/pdllftdsls4000"));
        writeText(QDir(scripts).filePath(QStringLiteral("ListOfScripts")),
                  script + QStringLiteral("|/u/conv/pdllftdsls4000\r\n"));
        writeText(QDir(scripts).filePath(QStringLiteral("mscripts")), QString());
        QProcess compile;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QORX_SERVER_FOLDER"), temp.file(name + QStringLiteral("-server")));
        compile.setProcessEnvironment(env);
        compile.start(bin + QStringLiteral("/ozqgctobjectgen"), {"0", scripts, "/u/conv", "0", "0"});
        EXPECT_TRUE(compile.waitForFinished(60000));
        EXPECT_EQ(compile.exitCode(), 0) << compile.readAllStandardError().toStdString();
        return {readText(document), readText(script)};
    }

    qorx::test::TempDir temp;
    const QString source = temp.file(QStringLiteral("legacy.db"));
};

// The main query of a target-ERP object: stored, written into the document (escaped once more
// than the text, as every main query is) and into the script as typed, with and without the split
// condition merged into its where clause.
TEST_P(RuleLiteralsRoad, AMainQuerysLiteralsReachTheTargetScriptAsTyped)
{
    const QString where = QStringLiteral("where a.code = 'x\ty' or a.code = 'p|q' or a.code = 'a & b' or "
                                         "a.code = 'c<d' or a.name = \"e|f\tg where h\"");
    saveEdited(object("1", "tdsls400", "demo"), [&](QString& document) {
        // One line up to the block word: not the layout mo read writes, so the parser splits it.
        const QString query = QStringLiteral("select a.*&#13;\nfrom ldord001 a&#13;\nselectdo&#13;\n");
        ASSERT_TRUE(document.contains(query)) << document.toStdString();
        QString typed =
            QStringLiteral("select a.* from ldord001 a ") + where + QStringLiteral(" selectdo&#13;\n");
        typed.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
            .replace(QLatin1Char('<'), QStringLiteral("&lt;"));
        typed.replace(QStringLiteral("&amp;#13;"), QStringLiteral("&#13;"));
        document.replace(query, typed);
    });
    // Each operator outside the literals as the normalisation spaces it: "=" after a blank gets a
    // second blank after it.
    const QString spaced = QStringLiteral("where a.code =  'x\ty' or a.code =  'p|q' or a.code =  'a & b' or "
                                          "a.code =  'c<d' or a.name =  \"e|f\tg where h\"");
    EXPECT_EQ(stored(QStringLiteral("select qury from zqmap130 where mprf = 1 and icod = 'S'"), {}),
              QStringLiteral("select a.*\r\nfrom ldord001 a\r\n") + spaced);

    const auto [document, script] = targetRoad(QStringLiteral("plain"));
    QString escaped = spaced;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&amp;lt;"));
    EXPECT_TRUE(document.contains(escaped)) << document.toStdString();
    // (A document's reader gives its line breaks as line feeds.)
    EXPECT_TRUE(script.contains(QStringLiteral("\tfrom ldord001 a\n\t") + spaced + QStringLiteral("\n")))
        << script.toStdString();

    // Split over run-time processes: the select text is normalised once more before the range
    // condition is merged into its where clause; the literals stay, the one that holds "where"
    // included.
    connection().exec(QStringLiteral("insert into zqmap300 (ttbl, stbl, flst) values (?, ?, ?)"),
                      {QStringLiteral("tdsls400"), QStringLiteral("ldord001"), QStringLiteral("code")});
    const auto [splitDocument, splitScript] = targetRoad(QStringLiteral("split"), {"--split"});
    for (const char* literal : {"'x\ty'", "'p|q'", "'a & b'", "'c<d'", "\"e|f\tg where h\""})
        EXPECT_TRUE(splitScript.contains(QString::fromLatin1(literal)))
            << literal << splitScript.toStdString();
    EXPECT_TRUE(
        splitScript.contains(QStringLiteral("\"e|f\tg where h\" ) and (ldord001.code > :from.ldord001.code")))
        << splitScript.toStdString();
}

// The main query of a legacy object selects the items whose descriptions its literals name: the
// legacy script selects exactly those rows, not the ones a literal spaced out would name.
TEST_P(RuleLiteralsRoad, AMainQuerysLiteralsSelectTheRowsTheyNameOnTheLegacyRoad)
{
    saveEdited(object("2", "tcibd001", "legacy"), [&](QString& document) {
        const QString query =
            QStringLiteral("<QUERY ST=\"zqtblitems\" TEXT=\"\">select * from items&#13;\nselectdo");
        ASSERT_TRUE(document.contains(query)) << document.toStdString();
        document.replace(
            query, QStringLiteral("<QUERY ST=\"zqtblitems\" TEXT=\"\">select * from items where "
                                  "items.description in ('x\ty', 'p|q', 'a &amp; b', 'c&lt;d') selectdo"));
    });
    EXPECT_EQ(
        stored(QStringLiteral("select qury from zqmap130 where mprf = 2 and sflno = 'items' and icod = 'S'"),
               {}),
        QStringLiteral(
            "select *\r\nfrom items\r\nwhere items.description in ('x\ty', 'p|q', 'a & b', 'c<d')"));

    const HostRun documents = runQorx({"generate-legacy-xml", "--repo", repoString(), "--profile", "2",
                                       "--objects", "tcibd001", "--out", xml()});
    ASSERT_EQ(documents.rc, 0) << documents.err.toStdString();
    const QString scripts = temp.file(QStringLiteral("legacy-scripts"));
    const HostRun generated = runQorx({"generate-legacy-scripts", "--xml", xml(), "--out", scripts,
                                       "--driver", "SQLL2", "--separator", ";"});
    ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
    const QString data = temp.file(QStringLiteral("run"));
    const HostRun run = runQorx({"run-script", QDir(scripts).filePath(QStringLiteral("tcibd001.vbs")),
                                 "--data", xml(), "--out", data});
    ASSERT_EQ(run.rc, 0) << run.out.toStdString() << run.err.toStdString();
    QStringList items;
    for (const QString& line :
         readText(QDir(data).filePath(QStringLiteral("tcibd001.dat"))).split(CrLf, Qt::SkipEmptyParts))
        items << line.section(QLatin1Char(';'), 0, 0).trimmed();
    items.sort();
    EXPECT_EQ(items, (QStringList{"BOLT-M8-40", "DRILL-HSS-8", "NUT-M8", "SCREW-M4"}));
}

// Rules of a target-ERP object: a "|" inside a literal is text, the comment starts at the first "|"
// outside literals; a TAB inside a literal stays in the script; a call inside a literal is text.
TEST_P(RuleLiteralsRoad, ARulesLiteralsReachTheDocumentAndTheScriptAsTyped)
{
    saveEdited(object("1", "tdsls400", "demo"), [&](QString& document) {
        const std::pair<const char*, QString> rules[] = {
            {"<ORNO TYPE=\"0\" TEXT=\"\">a.code</ORNO>",
             QStringLiteral("<ORNO TYPE=\"0\" TEXT=\"\">\"a |b\" &amp; a.code</ORNO>")},
            {"<AMNT__1 TYPE=\"0\" TEXT=\"\">a.net</AMNT__1>",
             QStringLiteral("<AMNT__1 TYPE=\"0\" TEXT=\"\">\"x\ty\" &amp; a.net | note</AMNT__1>")},
            {"<AMNT__2 TYPE=\"0\" TEXT=\"\">a.tax</AMNT__2>",
             QStringLiteral("<AMNT__2 TYPE=\"0\" TEXT=\"\">\"target(tc.x)\" &amp; a.tax</AMNT__2>")},
        };
        for (const auto& [old, rule] : rules) {
            ASSERT_TRUE(document.contains(QString::fromLatin1(old))) << old << document.toStdString();
            document.replace(QString::fromLatin1(old), rule);
        }
    });
    const auto [document, script] = targetRoad(QStringLiteral("rules"));
    const char* const values[] = {
        "<ORNO TYPE = \"0\"><VALUE>(Right.Align(toupper$(\"a |b\" &amp; a.code),9))=&amp;quot;&amp;quot; ? "
        "empty.string(1;9):Right.Align(toupper$(\"a |b\" &amp; a.code),9)</VALUE></ORNO>\r\n",
        "<AMNT-1 TYPE = \"0\"><VALUE>\"x\ty\" &amp; a.net \t| note</VALUE></AMNT-1>\r\n",
        "<AMNT-2 TYPE = \"0\"><VALUE>\"target(tc.x)\" &amp; a.tax</VALUE></AMNT-2>\r\n",
    };
    for (const char* value : values)
        EXPECT_TRUE(document.contains(QString::fromLatin1(value))) << value << "\n" << document.toStdString();
    const char* const lines[] = {
        "\t(Right.Align(toupper$(\"a |b\" & a.code),9))=\"\" ? empty.string(1;9):Right.Align(toupper$(\"a "
        "|b\" & "
        "a.code),9),\t |*  ORNO\r\n",
        "\t\"x\ty\" & a.net,\t |*  AMNT-1  note\r\n",
        "\t\"target(tc.x)\" & a.tax,\t |*  AMNT-2\r\n",
    };
    for (const char* line : lines)
        EXPECT_TRUE(script.contains(QString::fromLatin1(line))) << line << "\n" << script.toStdString();
}

} // namespace

QORX_INSTANTIATE_REPOSITORY_TEST(RuleLiteralsRoad);
