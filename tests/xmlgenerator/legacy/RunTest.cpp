/*
 * Checks whole export runs, from the choice of the target tables to the log, the counters and the
 * side files written at the end. Most tests build rows with runRows(), add mapping objects with
 * addObject() and start ClsXMLLegacy::GenerateXMLFile() through LegacyRunHarness; the
 * LegacyRunState tests drive LegacyRun directly to look into its context. A run handles the tables
 * one after another, logs the summary, then writes the conversion codes, Schema.ini and the lookup
 * file, in that order. An object that fails is logged and counted while the run goes on; a failing
 * side file ends it. The clock is global, so whoever fixes it must reset it.
 */
#include "ClsXMLLegacy.h"
#include "FileCipher.h"
#include "LegacyFixture.h"
#include "LegacyRun.h"

#include "Clock.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace qorx::xmlgen::legacy::test {
namespace {

// The log's form of the time that LegacyRunHarness sets: month first, no leading zero on the hour,
// and AM or PM. Change both together, or the comparisons with whole log lines fail.
const QString Stamp = QStringLiteral("12/14/2026 9:05:07 AM");

// The marker text keeps a file that cannot be opened apart from one that is empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The columns verf, relf and cusf name the parent VRC and are null where a profile has none. The
// source application is LEG for each profile; the target is ERP unless the caller names another.
void addProfile(RepositoryRows& r, int mprf, const char* vers, const char* rele, const char* cust,
                const QVariant& verf, const QVariant& relf, const QVariant& cusf, int deph, const char* scme,
                const QVariant& apln, const char* tapp = "ERP")
{
    r.add(QStringLiteral("zqmap100"), {{"mprf", mprf},
                                       {"sapp", QStringLiteral("LEG")},
                                       {"tapp", QString::fromLatin1(tapp)},
                                       {"vers", QString::fromLatin1(vers)},
                                       {"rele", QString::fromLatin1(rele)},
                                       {"cust", QString::fromLatin1(cust)},
                                       {"verf", verf},
                                       {"relf", relf},
                                       {"cusf", cusf},
                                       {"deph", deph},
                                       {"scme", QString::fromLatin1(scme)},
                                       {"apln", apln}});
}

// An object of table tdcus<tbl> under a profile and VRC with one rule for the field name.
void addObject(RepositoryRows& r, int mprf, const char* vers, const char* rele, const char* cust,
               const char* tbl, const char* stat, const QVariant& stbl = QStringLiteral("cust"),
               const QVariant& prtx = QStringLiteral(""), const QVariant& comt = QStringLiteral("c"),
               int isms = 0, const char* pac = "td", const char* mod = "cus")
{
    // One key for both tables, so the rule added below belongs to the object. The parts stand in
    // the order of the columns that take them by index.
    const QVariantList key = {mprf,
                              QString::fromLatin1(vers),
                              QString::fromLatin1(rele),
                              QString::fromLatin1(cust),
                              QString::fromLatin1(pac),
                              QString::fromLatin1(mod),
                              QString::fromLatin1(tbl)};
    r.add(QStringLiteral("zqmap120"), {{"mprf", key[0]},
                                       {"vers", key[1]},
                                       {"rele", key[2]},
                                       {"cust", key[3]},
                                       {"tcpac", key[4]},
                                       {"tcmod", key[5]},
                                       {"tflno", key[6]},
                                       {"stat", QString::fromLatin1(stat)},
                                       {"prtx", prtx},
                                       {"comt", comt},
                                       {"stbl", stbl},
                                       {"isms", isms},
                                       {"vari", QStringLiteral("")}});
    // Each object gets this rule row, even one that the run is to skip. To change the rule of the
    // object just added, a test can edit the last row of zqmap140.
    r.add(QStringLiteral("zqmap140"), {{"mprf", key[0]},
                                       {"vers", key[1]},
                                       {"rele", key[2]},
                                       {"cust", key[3]},
                                       {"tcpac", key[4]},
                                       {"tcmod", key[5]},
                                       {"tflno", key[6]},
                                       {"dnum", 1},
                                       {"fdnm", QStringLiteral("name")},
                                       {"mrul", QStringLiteral("cust.name")},
                                       {"type", 0}});
}

// Profile 1 (VRC v001-01-cust, parent VRC v000-00-base, two levels, revision control with the
// development VRC d001-01-dev, lookup application LOOK) and its parent, profile 2; the target-ERP
// tables tdcus001 to tdcus008 of ERP, each with the string field name.
RepositoryRows runRows(int tables = 8)
{
    // Holds no mapping objects: a run over these rows alone finds its tables but reports each as
    // having no mappings.
    RepositoryRows r = legacySourceRows();
    // Profile 1 must stay the first row of zqmap100, because tests edit it through front().
    addProfile(r, 1, "v001", "01", "cust", QStringLiteral("v000"), QStringLiteral("00"),
               QStringLiteral("base"), 2, "Y", QStringLiteral("LOOK"));
    addProfile(r, 2, "v000", "00", "base", QVariant(), QVariant(), QVariant(), 1, "N", QVariant());
    // Level and profile number coincide here: level 1 is profile 1 itself, level 2 its parent,
    // profile 2.
    for (int levl : {1, 2})
        r.add(QStringLiteral("zqmap101"), {{"mprf", 1}, {"levl", levl}, {"pprf", levl}});
    r.add(QStringLiteral("zqmap105"), {{"mprf", 1},
                                       {"vers", QStringLiteral("v001")},
                                       {"rele", QStringLiteral("01")},
                                       {"cust", QStringLiteral("cust")},
                                       {"dver", QStringLiteral("d001")},
                                       {"drel", QStringLiteral("01")},
                                       {"dcus", QStringLiteral("dev")}});
    r.add(QStringLiteral("zqddi100"), {{"appl", QStringLiteral("ERP")}, {"extn", 1}});
    r.add(QStringLiteral("zqddi101"), {{"appl", QStringLiteral("LOOK")},
                                       {"sour", QStringLiteral("LOOKDSN")},
                                       {"logn", QStringLiteral("u")},
                                       {"pswd", QStringLiteral("p")}});
    // Becomes the element K with the text i-o in the conversion code file.
    r.add(QStringLiteral("zqlgy115"),
          {{"code", QStringLiteral("K")}, {"ival", QStringLiteral("i")}, {"oval", QStringLiteral("o")}});
    r.add(QStringLiteral("zqddi220"), {{"appl", QStringLiteral("ERP")},
                                       {"cpac", QStringLiteral("tc")},
                                       {"cdom", QStringLiteral("name")},
                                       {"type", QStringLiteral("S")},
                                       {"leng", 8}});
    for (int n = 1; n <= tables; ++n) {
        // Padded to three digits, so 1 becomes 001 and the numbers compare in the right order as
        // text.
        const QString tbl = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        // These rows decide which tables a run over an ERP target visits; a mapping object without
        // such a row would not be met.
        r.add(QStringLiteral("zqddi140"), {{"appl", QStringLiteral("ERP")},
                                           {"cpac", QStringLiteral("td")},
                                           {"cmod", QStringLiteral("cus")},
                                           {"flno", tbl}});
        r.add(QStringLiteral("zqddi150"), {{"appl", QStringLiteral("ERP")},
                                           {"cpac", QStringLiteral("td")},
                                           {"cmod", QStringLiteral("cus")},
                                           {"flno", tbl},
                                           {"fdnm", QStringLiteral("name")},
                                           {"fdno", 1},
                                           {"comb", QStringLiteral("N")},
                                           {"cdom", QStringLiteral("tcname")},
                                           {"dept", 0},
                                           {"mand", QStringLiteral("N")}});
    }
    return r;
}

// A ClsXMLLegacy over a repository, writing into its own folder and log, with the clock fixed.
struct LegacyRunHarness
{
    // Sets up a run that is ready to start: profile 1 and the range td cus 0 to td cus 999, which
    // covers the tables of runRows(). Tests override single settings before they generate.
    explicit LegacyRunHarness(std::shared_ptr<XmlRepository> repository) : log(TextStream::memory())
    {
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
        generator.setRepository(std::move(repository));
        generator.setMigrationProfile(1);
        generator.setLogStream(log.get());
        generator.setXmlPath(temp.path());
        range(QStringLiteral("td"), QStringLiteral("cus"), QStringLiteral("0"), QStringLiteral("td"),
              QStringLiteral("cus"), QStringLiteral("999"));
    }
    // The fixed time would otherwise leak into later tests. Where two harnesses share a scope,
    // both live until its end, so the time holds for both runs.
    ~LegacyRunHarness() { Clock::reset(); }

    // Takes the whole lower bound first and then the whole upper bound, each as package, module,
    // table.
    void range(const QString& fromPac, const QString& fromMod, const QString& fromTbl, const QString& toPac,
               const QString& toMod, const QString& toTbl)
    {
        generator.setPackageFrom(fromPac);
        generator.setModuleFrom(fromMod);
        generator.setTableFrom(fromTbl);
        generator.setPackageTo(toPac);
        generator.setModuleTo(toMod);
        generator.setTableTo(toTbl);
    }
    QString text() const { return log->text(); }
    QString file(const QString& relative) const { return QDir(temp.path()).filePath(relative); }
    bool exists(const QString& relative) const { return QFile::exists(file(relative)); }

    // The order of these members matters: the generator is destroyed first, while the log it
    // points to and its output folder still exist.
    qorx::test::TempDir temp;
    std::unique_ptr<TextStream> log;
    ClsXMLLegacy generator;
};

// The number is the position of the table within the run, counted from 1, and not the table
// number; the two agree in these tests because the tables start at 001.
QString started(int n, const QString& code)
{
    return QStringLiteral("(%1.)").arg(n) + Stamp +
           QStringLiteral("\t\tStarted exporting the Mapping Object: ") + code +
           QStringLiteral(" as XML File.\r\n");
}

// The argument where holds the profile number and the VRC together. The log indents these lines by
// one tab for expired and error status, and by two for comment-only objects and those without
// rules.
QString skipped(const QString& code, const QString& where, const QString& why, bool twoTabs)
{
    return (twoTabs ? QStringLiteral("\t\t") : QStringLiteral("\t")) + QStringLiteral("Conversion Object ") +
           code + QStringLiteral(" in Profile No. ") + where + QStringLiteral(" ") + why +
           QStringLiteral("\r\n");
}

// The parameters come in another order than the members of LegacyRunCounts, where the number of
// tables is first. The text is taken from the code under test, so the wording of the lines is
// checked in the LegacyRunSummary test and not here.
QString summary(qint64 generated, qint64 without, qint64 errors, qint64 tables)
{
    QString s;
    for (const QString& line : LegacyRun::summaryLines(LegacyRunCounts{tables, generated, without, errors}))
        s += line + QStringLiteral("\r\n");
    return s;
}

class LegacyRunOn : public BackendTest
{
};

TEST_P(LegacyRunOn, EveryOutcomeHasItsLogLineAndCounter)
{
    RepositoryRows rows = runRows();
    // One table for each outcome: 001 is generated, 002 to 005 are skipped by status or for lack
    // of rules, 006 has null source tables, 007 gets no object at all and 008 names a source table
    // that does not exist.
    addObject(rows, 1, "v001", "01", "cust", "001", "V");
    addObject(rows, 1, "v001", "01", "cust", "002", "X");
    addObject(rows, 1, "v001", "01", "cust", "003", "E");
    addObject(rows, 1, "v001", "01", "cust", "004", "D");
    // A null rule text and an empty comment make this object count as having no rules, although
    // addObject() gives it a row in zqmap140.
    addObject(rows, 1, "v001", "01", "cust", "005", "M", QStringLiteral("cust"), QVariant(),
              QStringLiteral(""));
    addObject(rows, 1, "v001", "01", "cust", "006", "V", QVariant());
    addObject(rows, 1, "v001", "01", "cust", "008", "V", QStringLiteral("nosuch"));
    LegacyRunHarness run(repositoryWith(rows));
    // The run succeeds as a whole even though single objects fail.
    ASSERT_TRUE(run.generator.GenerateXMLFile()) << run.text().toStdString();
    // The blank pairs are part of the log text: number, V-R-C, two blanks, dash, VRC.
    const QString own = QStringLiteral("1 V-R-C  - v001-01-cust");
    // The whole log is compared, so this also fixes the order of the lines. In the summary, 1
    // generated, 3 without mappings (004, 005, 007) and 3 errors (003, 006, 008) make 7 of 8
    // tables; the expired 002 enters none of the three counters.
    const QString expected =
        started(1, "tdcus001") + Stamp +
        "\t\tCompleted exporting Mapping object: tdcus001 as XML SUCCESSFULLY.\r\n\r\n" +
        started(2, "tdcus002") + skipped("tdcus002", own, "Skipped as STATUS is ** EXPIRE**", false) +
        started(3, "tdcus003") + skipped("tdcus003", own, "Skipped as STATUS is ** ERROR **", false) +
        started(4, "tdcus004") + skipped("tdcus004", own, "Skipped as STATUS is *Comment-Only*", true) +
        started(5, "tdcus005") + skipped("tdcus005", own, "Skipped as *No Rules Maintained*", true) +
        started(6, "tdcus006") +
        "\t\tERROR: Source tables is Null for the table tdcus006 in the profile no. 1\r\n\r\n" +
        started(7, "tdcus007") + "\t\tWARNING:- No Mappings maintained for the table :tdcus007\r\n\r\n" +
        started(8, "tdcus008") +
        "\t\tERROR:-  124 - Table details for the  Legacy table zqtblnosuch not present.\r\n" + Stamp +
        "\t\tError in XML Generation for Mapping object tdcus008\r\n\r\n" + summary(1, 3, 3, 8) +
        "\t\tConversion Code XML Createad Successfully.\r\n" + "\t\tSchema.ini File Built Successfully.\r\n" +
        "\t\tLookupApplication  File Built Successfully.\r\n";
    EXPECT_EQ(run.text(), expected);
    // The folder is package and module, the file name x, the table code and 0. The failed 008
    // leaves no file.
    EXPECT_TRUE(run.exists(QStringLiteral("tdcus/xtdcus0010")));
    EXPECT_FALSE(run.exists(QStringLiteral("tdcus/xtdcus0080")));
    // The conversion codes: enciphered, 10 bytes longer than the plain copy it deciphers to.
    const QByteArray plain = readFile(run.file(QStringLiteral("xConversionCodes.XML")));
    EXPECT_EQ(plain, QByteArray("<CONVERSION-CODES><K>i-o</K></CONVERSION-CODES>"));
    const QByteArray enciphered = readFile(run.file(QStringLiteral("xConversionCodes")));
    EXPECT_EQ(enciphered.size(), plain.size() + 10);
    EXPECT_EQ(FileCipher().decipher(enciphered), plain);
    // The flat files come in name order, so cust.txt opens the file ahead of orders.csv.
    EXPECT_TRUE(readFile(run.file(QStringLiteral("Schema.ini"))).startsWith("[cust.txt]\r\n"));
    // Source, logon and password of the application LOOK, which profile 1 names in apln, one to a
    // line.
    EXPECT_EQ(readFile(run.file(QStringLiteral("LookupApplication.txt"))),
              QByteArray("LOOKDSN\r\nu\r\np\r\n"));
    EXPECT_FALSE(run.exists(QStringLiteral("splitinfo.xml")));
    EXPECT_EQ(run.generator.lastCounts().tables, 8);
    // Every object whose log holds an error counts under ERRORS, the null source tables included.
    EXPECT_EQ(run.generator.lastCounts().errors, 3);
    // This counter is narrower than errors: 2 against 3 in the same run.
    EXPECT_EQ(run.generator.lastCounts().errorsLogged, 2);
}

// A run translates a rule text once and gives later objects the same translation: an object whose
// variables declare the rule's name keeps its "$", one that does not drops it, in whatever order
// the objects come, and select texts shared by objects read alike.
TEST_P(LegacyRunOn, ARuleTextSharedByObjectsIsTranslatedUnderEachObjectsOwnVariables)
{
    RepositoryRows rows = runRows(5);
    // The two kinds alternate, so each translation is needed again after the other kind has been
    // seen. A translation remembered by the rule text alone would be wrong for some of the
    // objects.
    const bool declares[] = {false, true, false, true, false};
    for (int n = 1; n <= 5; ++n) {
        const QString tbl = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        const QVariantList key = {1,
                                  QStringLiteral("v001"),
                                  QStringLiteral("01"),
                                  QStringLiteral("cust"),
                                  QStringLiteral("td"),
                                  QStringLiteral("cus"),
                                  tbl};
        // Puts the shared key in front of the given columns. Names and values are paired by
        // position, so both lists must have the same length and order.
        auto add = [&](const char* table, const QStringList& names, const QVariantList& values) {
            rows.rows(QLatin1String(table))
                .push_back(
                    Record(QStringList{"mprf", "vers", "rele", "cust", "tcpac", "tcmod", "tflno"} + names,
                           key + values));
        };
        // Tables 002 and 004 declare the name in their variables; the others have an empty text.
        add("zqmap120", {"stat", "prtx", "comt", "stbl", "isms", "vari"},
            {QStringLiteral("V"), QStringLiteral(""), QStringLiteral("c"), QStringLiteral("cust"), 0,
             declares[n - 1] ? QStringLiteral("Dim cust.id$") : QStringLiteral("")});
        add("zqmap140", {"dnum", "fdnm", "mrul", "type"},
            {1, QStringLiteral("name"), QStringLiteral("cust.id$ & cust.name"), 0});
        // The same select text for each object, stored with the code S, which becomes the element
        // S that is read below.
        add("zqmap130", {"scpac", "scmod", "sflno", "icod", "qury"},
            {QStringLiteral("zq"), QStringLiteral("tbl"), QStringLiteral("cust"), QStringLiteral("S"),
             QStringLiteral("select * from cust")});
    }
    LegacyRunHarness run(repositoryWith(rows));
    ASSERT_TRUE(run.generator.GenerateXMLFile()) << run.text().toStdString();
    QString firstSelect;
    for (int n = 1; n <= 5; ++n) {
        // The final 0 is appended separately because QString::arg() would read %10 as place marker
        // number 10. For n = 1 the name is xtdcus0010.
        const QString document = QString::fromLatin1(FileCipher().decipher(
            readFile(run.file(QStringLiteral("tdcus/xtdcus00%1").arg(n) + QLatin1Char('0')))));
        // Looks from the dump section onwards, since names such as cust_id$ can also stand in the
        // INFO section before it.
        const qsizetype dump = document.indexOf(QStringLiteral("<DUMP-1"));
        ASSERT_GE(dump, 0) << document.toStdString();
        const QString rule = document.mid(dump);
        // The blank after the name is part of the search: cust_id$ with a blank and cust_id with a
        // blank cannot match the same place, so exactly one of the two checks finds the name.
        EXPECT_EQ(rule.contains(QStringLiteral("cust_id$ ")), declares[n - 1]) << rule.toStdString();
        EXPECT_EQ(rule.contains(QStringLiteral("cust_id ")), !declares[n - 1]) << rule.toStdString();
        // Cuts out the select of the source table, from its opening tag up to the next closing S,
        // to compare it with that of the first document.
        const qsizetype select = document.indexOf(QStringLiteral("<CUST><S>"));
        ASSERT_GE(select, 0) << document.toStdString();
        const QString selectSection =
            document.mid(select, document.indexOf(QStringLiteral("</S>"), select) - select);
        if (n == 1)
            firstSelect = selectSection;
        EXPECT_EQ(selectSection, firstSelect);
        // The star is expanded into the fields of cust, and the alias drops the $ in each
        // document, whatever the object's variables declare.
        EXPECT_TRUE(selectSection.contains(QStringLiteral("cust.id$  as cust_id ")))
            << selectSection.toStdString();
    }
}

TEST_P(LegacyRunOn, DevelopmentVrcAndParentProfilesAreSearchedAsAsked)
{
    RepositoryRows rows = runRows(5);
    // Table 001 has two objects with different status, so the log line tells which VRC was found:
    // expired for the development VRC, error for the profile's own.
    addObject(rows, 1, "d001", "01", "dev", "001", "X");
    addObject(rows, 1, "v001", "01", "cust", "001", "E");
    addObject(rows, 1, "v001", "01", "cust", "002", "X");
    addObject(rows, 2, "v000", "00", "base", "003", "X");
    // Status C marks a checked-out object, which is generated or passed over depending on the
    // setting.
    addObject(rows, 1, "v001", "01", "cust", "004", "C");
    auto repository = repositoryWith(rows);
    const QString own = QStringLiteral("1 V-R-C  - v001-01-cust");

    // Without the two settings the search stays in the profile's own VRC: 001 is found there,
    // while 003, which exists only in the parent profile, has no mapping.
    LegacyRunHarness plain(repository);
    ASSERT_TRUE(plain.generator.GenerateXMLFile());
    EXPECT_TRUE(plain.text().contains(skipped("tdcus001", own, "Skipped as STATUS is ** ERROR **", false)));
    EXPECT_TRUE(plain.text().contains(started(3, "tdcus003") +
                                      "\t\tWARNING:- No Mappings maintained for the table :tdcus003"));
    EXPECT_TRUE(plain.text().contains(started(4, "tdcus004") +
                                      "\t\tWARNING:- No Mappings maintained for the table :tdcus004"))
        << "a checked-out object counts only when asked for";

    // With both settings on, the development VRC goes before the profile's own, and the parent
    // profile is searched when neither has the object.
    LegacyRunHarness asked(repository);
    asked.generator.setTraverse(true);
    asked.generator.setConsiderCheckedOut(true);
    ASSERT_TRUE(asked.generator.GenerateXMLFile()) << asked.text().toStdString();
    // The VRC in the line has its parts at their widths.
    EXPECT_TRUE(asked.text().contains(skipped("tdcus001", QStringLiteral("1 V-R-C  - d001-01-dev "),
                                              "Skipped as STATUS is ** EXPIRE**", false)));
    EXPECT_TRUE(asked.text().contains(skipped("tdcus002", own, "Skipped as STATUS is ** EXPIRE**", false)))
        << "the profile's own VRC is searched at the same level";
    EXPECT_TRUE(asked.text().contains(skipped("tdcus003", QStringLiteral("2 V-R-C  - v000-00-base"),
                                              "Skipped as STATUS is ** EXPIRE**", false)));
    EXPECT_TRUE(asked.text().contains(started(4, "tdcus004") + Stamp +
                                      "\t\tCompleted exporting Mapping object: tdcus004"));
    EXPECT_EQ(asked.generator.lastCounts().generated, 1);
    // Table 005 is the one without an object. The three expired objects again enter neither this
    // counter nor the errors.
    EXPECT_EQ(asked.generator.lastCounts().withoutMappings, 1);
    EXPECT_EQ(asked.generator.lastCounts().errors, 0);
}

TEST_P(LegacyRunOn, RunErrorsEndTheRunWithTheirText)
{
    RepositoryRows rows = runRows(2);
    addObject(rows, 1, "v001", "01", "cust", "001", "V");
    auto repository = repositoryWith(rows);
    {
        LegacyRunHarness run(repository);
        // Ends the run before any table is looked at, so the log holds this single line and the
        // error description equals it.
        run.generator.setMigrationProfile(9);
        EXPECT_FALSE(run.generator.GenerateXMLFile());
        EXPECT_EQ(run.text(),
                  QStringLiteral("\t\tERROR:-  111 - Migration Profile No. 9 not available.\r\n"));
        EXPECT_EQ(run.generator.errorDescription(), run.text());
    }
    {
        LegacyRunHarness run(repository);
        // The bounds in the message are already padded: package zz, module zzz and table 0 give
        // zzzzz000, and 9 gives 009.
        run.range(QStringLiteral("zz"), QStringLiteral("zzz"), QStringLiteral("0"), QStringLiteral("zz"),
                  QStringLiteral("zzz"), QStringLiteral("9"));
        EXPECT_FALSE(run.generator.GenerateXMLFile());
        EXPECT_EQ(run.text(),
                  QStringLiteral("\t\tERROR:-  123 - No Mapping Objects exists to generate XML Files for the "
                                 "selected Range  zzzzz000 TO zzzzz009 Please select a valid range.\r\n"));
        // An empty selection ends the run before the side files.
        EXPECT_FALSE(run.exists(QStringLiteral("xConversionCodes")));
    }
    {
        LegacyRunHarness run(repository);
        // The folder is never created, so Schema.ini cannot be opened. By then the objects, the
        // summary and the conversion codes are done.
        run.generator.setSchemaIniPath(run.file(QStringLiteral("missing")));
        EXPECT_FALSE(run.generator.GenerateXMLFile());
        EXPECT_TRUE(run.text().contains(summary(1, 1, 0, 2) +
                                        "\t\tConversion Code XML Createad Successfully.\r\n" +
                                        "\t\tERROR in Build_Schema_ini :-  76 - Path not found"));
        // The failing step logs its own error first, and the run then adds this closing line.
        EXPECT_TRUE(run.text().endsWith(
            QStringLiteral("\t\tERROR:-  124 - Error encountered while building schema.ini file\r\n")));
        EXPECT_TRUE(run.exists(QStringLiteral("tdcus/xtdcus0010"))) << "written files stay";
    }
}

TEST_P(LegacyRunOn, SideFileFailures)
{
    RepositoryRows rows = runRows(1);
    rows.rows(QStringLiteral("zqmap100")).front().insert(QStringLiteral("apln"), QStringLiteral("NONE"));
    // The blank makes this code unusable as an element name; the valid code K beside it does not
    // save the file.
    rows.add(
        QStringLiteral("zqlgy115"),
        {{"code", QStringLiteral("bad code")}, {"ival", QStringLiteral("x")}, {"oval", QStringLiteral("y")}});
    auto repository = repositoryWith(rows);
    LegacyRunHarness run(repository);
    EXPECT_FALSE(run.generator.GenerateXMLFile());
    EXPECT_TRUE(
        run.text().endsWith(summary(0, 1, 0, 1) +
                            "\t\tERROR in Create_Conversion_Code_XML:-  5 - The conversion code \"bad code\" "
                            "cannot be an XML element name\r\n"));
    EXPECT_FALSE(run.exists(QStringLiteral("xConversionCodes")));
    // The conversion codes come first among the side files, so their failure also prevents
    // Schema.ini.
    EXPECT_FALSE(run.exists(QStringLiteral("Schema.ini")));
}

TEST_P(LegacyRunOn, RangesListsAndDepthZero)
{
    RepositoryRows rows = runRows(13);
    addObject(rows, 1, "v001", "01", "cust", "005", "X");
    addObject(rows, 1, "v001", "01", "cust", "012", "X");
    auto repository = repositoryWith(rows);
    {
        // A target-ERP target: the table bounds are padded to three digits and stay so.
        LegacyRunHarness run(repository);
        // As plain text 5 sorts after 12, so the unpadded range would be empty. Padded to 005 and
        // 012 it covers 8 of the 13 tables, whether or not they have an object. The package is
        // given in capitals and still matches.
        run.range(QStringLiteral("TD"), QStringLiteral("cus"), QStringLiteral("5"), QStringLiteral("td"),
                  QStringLiteral("cus"), QStringLiteral("12"));
        ASSERT_TRUE(run.generator.GenerateXMLFile());
        EXPECT_EQ(run.generator.tableFrom() + run.generator.tableTo(), QStringLiteral("005012"));
        EXPECT_EQ(run.generator.lastCounts().tables, 8);
    }
    {
        LegacyRunHarness run(repository);
        // The last entry has no table in the dictionary and is left out without an error, so 2
        // tables remain of 3 entries.
        run.generator.setSelectedObjects(QStringLiteral("tdcus005,tdcus012,tdcus999"));
        ASSERT_TRUE(run.generator.GenerateXMLFile());
        // The run rewrites the setting as a quoted list, which is why the second run below starts
        // from another text than the first.
        EXPECT_EQ(run.generator.selectedObjects(), QStringLiteral("'tdcus005','tdcus012','tdcus999'"));
        EXPECT_EQ(run.generator.lastCounts().tables, 2);
        ASSERT_TRUE(run.generator.GenerateXMLFile()) << "a second run reads the quoted list";
        EXPECT_EQ(run.generator.lastCounts().tables, 2);
    }
}

TEST_P(LegacyRunOn, LegacyTargetTablesComeFromTheLegacyApplication)
{
    // No ERP tables at all: whatever the run finds must come from the legacy dictionary, because
    // profile 5 has LEG as its target.
    RepositoryRows rows = runRows(0);
    addProfile(rows, 5, "v005", "01", "leg", QVariant(), QVariant(), QVariant(), 1, "N", QVariant(), "LEG");
    rows.add(QStringLiteral("zqlgy140"), {{"appl", QStringLiteral("LEG")},
                                          {"cpac", QStringLiteral("zq")},
                                          {"cmod", QStringLiteral("tbl")},
                                          {"flno", QStringLiteral("acct")},
                                          {"sour", QStringLiteral("LEGDSN")}});
    // The positions 1 and 9 belong to the expected rule text below, which takes 8 characters from
    // position 1.
    addLegacyField(rows, QStringLiteral("LEG"), QStringLiteral("tbl"), QStringLiteral("acct"), 1,
                   QStringLiteral("name"), QStringLiteral("S"), 1, 9);
    for (const char* table : {"acct", "cust"}) {
        addObject(rows, 5, "v005", "01", "leg", table, "V", QStringLiteral("cust.txt"), QStringLiteral(""),
                  QStringLiteral("c"), 0, "zq", "tbl");
        // Changes the rule that addObject() has just appended from type 0 to type 1; the document
        // shows it as TYPE 1 with a TVAR text.
        rows.rows(QStringLiteral("zqmap140")).back().insert(QStringLiteral("type"), 1);
    }
    auto repository = repositoryWith(rows);
    LegacyRunHarness run(repository);
    run.generator.setMigrationProfile(5);
    // Three outcomes: acct is generated, cust is refused because of its field id$, and orders.csv
    // has no mapping object.
    run.generator.setSelectedObjects(QStringLiteral("zqtblacct,zqtblcust,zqfilorders.csv"));
    ASSERT_TRUE(run.generator.GenerateXMLFile()) << run.text().toStdString();
    EXPECT_EQ(run.generator.lastCounts().tables, 3);
    EXPECT_EQ(run.generator.lastCounts().generated, 1) << run.text().toStdString();
    const QString doc =
        QString::fromLatin1(FileCipher().decipher(readFile(run.file(QStringLiteral("zqtbl/xzqtblacct0")))));
    // The domain and combination attributes are empty here, unlike those of an ERP field.
    EXPECT_TRUE(doc.startsWith(
        QStringLiteral("<ZQTBLACCT TYPE = \"M\" TARGETTABLES = \"zqtblacct\">\r\n <INFO>\r\n"
                       " <ZQTBLACCT>\r\n<TFLD> <NAME DOMA = \"\" COMB = \"\" CHLD = \"\"  TYPE = \"S\"")))
        << doc.toStdString();
    EXPECT_TRUE(doc.contains(
        QStringLiteral("<NAME TYPE = \"1\" TVAR = \"ObjCnv.CheckEmpty(Mid(var_acct_name,1,8))\">")))
        << doc.toStdString();
    // A field name with "$" is no element name: that document is refused, not written broken.
    EXPECT_TRUE(run.text().contains(
        QStringLiteral("\t\tERROR in Create_XML:-  5 - The document of the table zqtblcust is "
                       "not well-formed XML; nothing was written\r\n")));
    EXPECT_FALSE(run.exists(QStringLiteral("zqtbl/xzqtblcust0")));

    // The bounds of a legacy target stay as given: the "table" bound is a name.
    LegacyRunHarness ranged(repository);
    ranged.generator.setMigrationProfile(5);
    // The range a to b takes in acct but not cust, which sorts after b. The module in capitals
    // matches as well.
    ranged.range(QStringLiteral("zq"), QStringLiteral("TBL"), QStringLiteral("a"), QStringLiteral("zq"),
                 QStringLiteral("tbl"), QStringLiteral("b"));
    ASSERT_TRUE(ranged.generator.GenerateXMLFile()) << ranged.text().toStdString();
    EXPECT_EQ(ranged.generator.tableFrom() + ranged.generator.tableTo(), QStringLiteral("ab"));
    EXPECT_EQ(ranged.generator.lastCounts().tables, 1);
}

QORX_INSTANTIATE_BACKEND_TEST(LegacyRunOn);

// Looks at the run's effect on the shared context, which the generator class does not show here.
// No clock is fixed because the log text is not compared.
TEST(LegacyRunState, ParentListDepthZeroAndComponentsOfOtherMScripts)
{
    RepositoryRows rows = runRows(2);
    // Without level rows the profile list still holds the profile itself, written with a leading
    // blank.
    rows.rows(QStringLiteral("zqmap101")).clear();
    // Changes profile 1, the first row that runRows() adds to the table.
    rows.rows(QStringLiteral("zqmap100")).front().insert(QStringLiteral("deph"), 0);
    LegacyHarness h(rows);
    LegacyRunSettings settings;
    settings.migrationProfile = 1;
    settings.packageFrom = settings.packageTo = QStringLiteral("td");
    settings.moduleFrom = settings.moduleTo = QStringLiteral("cus");
    settings.tableFrom = QStringLiteral("0");
    settings.tableTo = QStringLiteral("9");
    LegacyRun run(h.ctx, settings);
    ASSERT_TRUE(run.run()) << h.log().toStdString();
    EXPECT_EQ(h.ctx.parentProfileList, QStringLiteral(" 1"));
    EXPECT_EQ(run.counts().withoutMappings, 2) << "a depth of 0 searches nothing";
    // The side files are written even when no object was generated.
    EXPECT_TRUE(QFile::exists(h.file(QStringLiteral("xConversionCodes"))));
}

TEST(LegacyRunState, AnMScriptIsSkippedOnlyForWholeEntriesOfTheComponentList)
{
    RepositoryRows rows = runRows(1);
    // The argument 1 before the end is isms, which marks the object as an M-script; the status is
    // replaced by V right below, so the object is not skipped as expired.
    addObject(rows, 1, "v001", "01", "cust", "001", "X", QStringLiteral("cust"), QStringLiteral(""),
              QStringLiteral("c"), 1);
    rows.rows(QStringLiteral("zqmap120")).front().insert(QStringLiteral("stat"), QStringLiteral("V"));
    LegacyHarness h(rows);
    // Contains tdcus001 as the beginning of a longer entry, which a plain text search would take
    // for a match.
    h.ctx.mscriptComponentList = QStringLiteral("tdcus0010,");
    LegacyRunSettings settings;
    settings.migrationProfile = 1;
    settings.selectedObjects = QStringLiteral("tdcus001");
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
    // The failure of the M-script is logged for the object, and the run still returns true.
    ASSERT_TRUE(LegacyRun(h.ctx, settings).run());
    // Not a part of tdcus0010: its M-script writer runs (and finds no M-script structure).
    EXPECT_TRUE(h.log().contains(QStringLiteral("ERROR in Create_MScript_Xml: 991:")));
    EXPECT_TRUE(h.log().contains(Stamp + "\t\tError in XML Generation for Mapping Objecttdcus001\r\n\r\n"));
    // A fresh log keeps the lines of the first run out of the next check. The assignment destroys
    // the old stream, so the context must be pointed to the new one before anything is logged.
    h.logStream = TextStream::memory();
    h.ctx.log = h.logStream.get();
    // Now the name is a whole entry, ended by its comma, and the same object is skipped.
    h.ctx.mscriptComponentList += QStringLiteral("tdcus001,");
    ASSERT_TRUE(LegacyRun(h.ctx, settings).run());
    EXPECT_TRUE(h.log().contains(
        Stamp + "\t\tSkipped Mapping object: tdcus001 as it is a part of an M-script. \r\n\r\n"));
    // LegacyHarness does not manage the clock, unlike LegacyRunHarness, so the test undoes its own
    // setting.
    Clock::reset();
}

TEST(LegacyRunSideFiles, ConversionCodesWithoutASingleByteCodeStopTheRun)
{
    RepositoryRows rows = runRows(1);
    // The euro sign lies outside the single-byte codes the enciphered file needs. It is reported
    // by its code point and its position in the text.
    rows.add(
        QStringLiteral("zqlgy115"),
        {{"code", QStringLiteral("K")}, {"ival", QStringLiteral("j")}, {"oval", QStringLiteral("\u20ac")}});
    LegacyRunHarness run(std::make_shared<xmlgen::test::MemoryRepository>(rows));
    EXPECT_FALSE(run.generator.GenerateXMLFile());
    EXPECT_TRUE(run.text().endsWith(
        QStringLiteral("\t\tERROR:-  5 - Invalid procedure call or argument: the character "
                       "U+20ac at position 30 has no single-byte code\r\n")))
        << run.text().toStdString();
    EXPECT_FALSE(run.exists(QStringLiteral("xConversionCodes")));
    // The plain copy is missing as well, so a text that cannot be enciphered leaves neither of the
    // two files.
    EXPECT_FALSE(run.exists(QStringLiteral("xConversionCodes.XML")));
}

TEST(ClearXmlDirectory, ClearsTheFolderButRefusesDangerousOnes)
{
    qorx::test::TempDir temp;
    // The home folder is replaced by one inside the temporary folder, so the refusal can be tried
    // without touching the real one; the old value is put back at the end.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", temp.file(QStringLiteral("home")).toLocal8Bit());
    QDir().mkpath(temp.file(QStringLiteral("home")));
    QDir().mkpath(temp.file(QStringLiteral("out/old")));
    ClsXMLLegacy generator;
    // Blanks around the path must not reach the file system; the getter shows the trimmed form
    // after the call.
    generator.setXmlPath(QStringLiteral("  ") + temp.file(QStringLiteral("out")) + QStringLiteral(" "));
    EXPECT_TRUE(generator.setClearXmlDirectory(true));
    EXPECT_EQ(generator.xmlPath(), temp.file(QStringLiteral("out"))) << "trimmed and kept";
    // The subfolder old is gone too, while the folder out itself remains, since the check needs it
    // to exist.
    EXPECT_TRUE(QDir(temp.file(QStringLiteral("out"))).isEmpty());
    // The root and the home folder are refused with an error text, and the home folder must still
    // be there afterwards.
    for (const QString& folder : {QStringLiteral("/"), temp.file(QStringLiteral("home"))}) {
        generator.setXmlPath(folder);
        EXPECT_FALSE(generator.setClearXmlDirectory(true)) << folder.toStdString();
        EXPECT_TRUE(generator.errorDescription().startsWith(QStringLiteral("\t\tERROR:-  5 - ")))
            << folder.toStdString();
    }
    EXPECT_TRUE(QDir(temp.file(QStringLiteral("home"))).exists());
    // Blanks alone are trimmed to an empty path, which counts as success and clears nothing.
    generator.setXmlPath(QStringLiteral("   "));
    EXPECT_TRUE(generator.setClearXmlDirectory(true)) << "an empty path: nothing to do";
    EXPECT_TRUE(generator.xmlPath().isEmpty());
    qputenv("HOME", home);
}

// Fixes the exact text of the summary, which the run tests take over unchecked through summary().
TEST(LegacyRunSummary, CountsAreGroupedAndLined)
{
    // The members are tables, generated, without mappings and errors. The total line prints the
    // tables as given, 123,456, and not the sum of the other three, which would be 1,239.
    // Thousands are set off by commas, and the first ruler is one dash shorter than the other two.
    const QStringList lines = LegacyRun::summaryLines(LegacyRunCounts{123456, 1234, 5, 0});
    EXPECT_EQ(lines, (QStringList{
                         QString(132, QLatin1Char('-')),
                         "\t\tTotal No. Of Mapping Objects for which XML Generation was successful  =  1,234",
                         "\t\tTotal No. Of Mapping Objects that Doesn't Have Mappings               =  5",
                         "\t\tTotal No. Of Mapping Objects that had ERRORS while XML GENERATAION    =  0",
                         QString(133, QLatin1Char('-')),
                         "\t\t" + QString(55, QLatin1Char(' ')) + "TOTAL          =  123,456",
                         QString(133, QLatin1Char('-')),
                     }));
}

} // namespace
} // namespace qorx::xmlgen::legacy::test
