// Whole export folders of the fixture's three-level chain against texts written from the file
// layouts: one flattened profile (-S) and the profile set (-M), both with revisions.

#include "ExportTestSupport.h"
#include "QtPrinters.h"
#include "RepositoryFixture.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::test;

namespace {

// One line of a flat file: the values joined by the column separator and closed by CR LF. Empty
// values keep their place, so a line of four values has three separators even when the last value
// is empty.
QString flat(const QStringList& values)
{
    return values.join(Sep) + QStringLiteral("\r\n");
}

// The four lines that follow the word opening a tagged record. Version and release are fixed
// because the three profiles of the fixture share B70A and 01 and differ only in number and
// customer part.
QStringList head(const char* mprf, const char* cust)
{
    return {QStringLiteral(":MPRF:") + QLatin1String(mprf), QStringLiteral(":VERS:B70A"),
            QStringLiteral(":RELE:01"), QStringLiteral(":CUST:") + QLatin1String(cust)};
}

// The lines that name the object a record belongs to: td, sls and 400 together are the table that
// the logs call tdsls400.
QStringList target(const char* pac, const char* mod, const char* tbl)
{
    return {QStringLiteral(":TCPAC:") + QLatin1String(pac), QStringLiteral(":TCMOD:") + QLatin1String(mod),
            QStringLiteral(":TFLNO:") + QLatin1String(tbl)};
}

// Same three parts as target(), under tags with S in place of T. Only the query records carry
// these lines, directly after the target ones.
QStringList source(const char* pac, const char* mod, const char* tbl)
{
    return {QStringLiteral(":SCPAC:") + QLatin1String(pac), QStringLiteral(":SCMOD:") + QLatin1String(mod),
            QStringLiteral(":SFLNO:") + QLatin1String(tbl)};
}

const QStringList Items = target("tc", "ibd", "001");
const QStringList Orders = target("td", "sls", "400");
// An empty text still takes three lines, one of them blank. The block opens with a bare :TEXT: and
// not with START as the other blocks do.
const QStringList NoText = {QStringLiteral(":TEXT:"), QString(), QStringLiteral(":TEXT:END")};

// The dictionary files of both exports (the same rows; a profile set writes them in another order).
QMap<QString, QString> dictionaryFiles()
{
    // The hour has a leading zero here, whereas the dates in the tagged files are written without
    // one, as in 2/1/2026 1:45:00 PM. The two forms are not interchangeable.
    const QString loaded = QStringLiteral("12/14/2026 09:00:00 AM");
    // An index row has a fixed number of columns: seven leading values, then 24 places for the
    // index fields, of which the first holds item.
    QStringList parts200 = {"ERPA", "tc", "ibd", "001", "1", "Y", "N", "item"};
    // Starts at 2 because the first of the 24 places is filled above. It adds 23 empty values,
    // which makes 31 columns in all.
    for (int i = 2; i <= 24; ++i)
        parts200 << QString();
    // Each entry is the whole content of a file. The dictionary files are split by application,
    // whose name ends the file name, while Zqmap150.dat and Zqlgy115.dat exist once per export.
    return {
        {"zqddi100LEG.dat", flat({"LEG", "Legacy system", loaded, "", "", "0"})},
        {"zqddi100ERPA.dat", flat({"ERPA", "Target ERP A", loaded, "erpsrv", "/erp/dd", "1"})},
        {"zqddi101LEG.dat", flat({"LEG", "LEGDSN", "leguser", "legpass"})},
        {"zqddi140ERPA.dat", flat({"ERPA", "tc", "ibd", "001"}) + flat({"ERPA", "td", "sls", "400"})},
        {"zqddi150ERPA.dat",
         flat({"ERPA", "tc", "ibd", "001", "item", "1", "N", "tcitem", "0", "Y", "", "", "", "Item"}) +
             flat({"ERPA", "td", "sls", "400", "orno", "1", "N", "tdorno", "0", "Y", "", "", "", "Order"})},
        {"zqddi160ERPA.dat", flat({"ERPA", "tc", "ibd", "001", "citm", "1", "item"})},
        {"zqddi200ERPA.dat", flat(parts200)},
        {"zqddi220ERPA.dat",
         flat({"ERPA", "tc", "item", "S", "16", "0", "", "", "U", "L", "", "0", "", "0", "0"})},
        {"zqddi230ERPA.dat", flat({"ERPA", "tc", "kitm", "purchased", "001", "Purchased"})},
        {"zqlgy140LEG.dat",
         flat({"LEG", "zq", "tbl", "CUSTOMER", "CUSTOMER", "LEGDSN", "leguser", "legpass", ""})},
        {"zqlgy141LEG.dat",
         flat({"LEG", "zq", "fil", "orders.txt", "Orders file", "D", ",", "0", "\"", "1", "0", "1", ""})},
        {"zqlgy150LEG.dat",
         flat({"LEG", "zq", "tbl", "CUSTOMER", "1", "CUSTNO", "CUSTNO", "U", "0", "0", "10"})},
        {"Zqmap150.dat",
         crlf({":FUNC:START", "glob.round", ":FUNC:END", ":DEFN:START",
               "function extern double glob.round(double v)", ":DEFN:END", ":HELP:START", "", ":HELP:END"})},
        {"Zqlgy115.dat", flat({"KITM", "Item type", "P", "1"})},
    };
}

// The records of one table for a head; `mprf`/`cust` are what the first four lines carry.
QString itemsHeader(const char* mprf, const char* cust)
{
    // The same object appears under 12 and CUST when flattened and under 10 and BASE in a profile
    // set, so only the head varies. The record ends with an untagged line after its text block,
    // and the empty comment still takes one blank line.
    return crlf(QStringList{"MO"} + head(mprf, cust) + Items +
                QStringList{":PRTX:START", "migrate tcibd001", ":PRTX:END", ":STAT:M", ":VARI:long i",
                            ":STBL:tcibd001", ":COMT:START", "", ":COMT:END"} +
                NoText + QStringList{"0"});
}
// Takes no arguments because tdsls400 belongs to profile 12 itself, so its records are the same in
// both kinds of export. The same holds for the other orders functions.
QString ordersHeader()
{
    return crlf(QStringList{"MO"} + head("12", "CUST") + Orders +
                QStringList{":PRTX:START", "", ":PRTX:END", ":STAT:C", ":VARI:", ":STBL:tdsls400",
                            ":COMT:START", "Line one", "Line two", "Line three", ":COMT:END", ":TEXT:", "12",
                            ":TEXT:END", "1"});
}
QString itemsQuery(const char* mprf, const char* cust)
{
    // The stored query has two lines and is written as two lines inside its block. The source
    // lines stand between the target and the :ICOD: line.
    return crlf(QStringList{"QRY"} + head(mprf, cust) + Items + source("tc", "ibd", "001") +
                QStringList{":ICOD:S", ":QURY:START", "select tcibd001.*", "from tcibd001", ":QURY:END"} +
                NoText);
}
QString ordersQuery()
{
    return crlf(QStringList{"QRY"} + head("12", "CUST") + Orders + source("td", "sls", "400") +
                QStringList{":ICOD:S", ":QURY:START", "select tdsls400.*", ":QURY:END"} + NoText);
}
QString itemsRules(const char* mprf, const char* cust)
{
    // Two records in field order, dsca before item. The rule of dsca is empty, which keeps its
    // START and END lines around a blank one, and its empty status keeps the bare :STAT: tag.
    return crlf(QStringList{"DMP"} + head(mprf, cust) + Items +
                QStringList{":DNUM:1", ":FDNM:dsca", ":MRUL:START", "", ":MRUL:END", ":TYPE:0",
                            ":STAT:", ":TEXT:", "7", ":TEXT:END"}) +
           crlf(QStringList{"DMP"} + head(mprf, cust) + Items +
                QStringList{":DNUM:1", ":FDNM:item", ":MRUL:START", "tcibd001.item", ":MRUL:END", ":TYPE:0",
                            ":STAT:A"} +
                NoText);
}
QString ordersRules()
{
    return crlf(QStringList{"DMP"} + head("12", "CUST") + Orders +
                QStringList{":DNUM:1", ":FDNM:orno", ":MRUL:START", "tdsls400.orno", ":MRUL:END", ":TYPE:0",
                            ":STAT:A"} +
                NoText);
}
QString ordersFunctions()
{
    return crlf(QStringList{"FUNC160"} + head("12", "CUST") + Orders +
                QStringList{":FUNC:START", "function extern void f()", "{", "}", ":FUNC:END"} + NoText);
}
// The one mapping record without a target and without a text block: two sets of three parts,
// tagged B and C, follow the head directly.
QString ordersMscript()
{
    return crlf(QStringList{"MSCRIPTS"} + head("12", "CUST") +
                QStringList{":BPAC:td", ":BMOD:sls", ":BFLNO:400", ":CPAC:td", ":CMOD:sls", ":CFLNO:400"});
}

// The revision files of tdsls400 in profile 12.
QMap<QString, QString> revisionFiles(const QString& mscripts175)
{
    // Only tdsls400 has revisions, so the head is fixed and the same expectations serve both
    // exports.
    const QStringList h = head("12", "CUST");
    // Zqmap110 holds two revisions and the other files only the first. A date with a time is
    // written with it and the other as a plain 2/2/2026. In Zqmap125 the untagged number stands
    // before the comment block, whereas in Zqmap120 it closes the record.
    return {
        {"Zqmap110.dat", crlf(QStringList{"SCM110"} + h + Orders +
                              QStringList{":REVI:1", ":RINF:START", "First", "revision", ":RINF:END",
                                          ":ISID:I1", ":SDAT:2/1/2026 1:45:00 PM", ":PEXP:0", ":LOGN:jdoe"}) +
                             crlf(QStringList{"SCM110"} + h + Orders +
                                  QStringList{":REVI:2", ":RINF:START", "", ":RINF:END", ":ISID:I2",
                                              ":SDAT:2/2/2026", ":PEXP:1", ":LOGN:jdoe"})},
        {"Zqmap125.dat", crlf(QStringList{"SCM125"} + h + Orders +
                              QStringList{":REVI:1", ":PRTX:START", "", ":PRTX:END", ":LOGN:jdoe",
                                          ":VARI:", ":CSTA:A", ":STBL:tdsls400"} +
                              NoText + QStringList{"0", ":COMT:START", "Old comment", ":COMT:END"})},
        {"Zqmap135.dat", crlf(QStringList{"SCM135"} + h + Orders + source("td", "sls", "400") +
                              QStringList{":ICOD:S", ":REVI:1", ":QURY:START", "select tdsls400.*",
                                          ":QURY:END", ":LOGN:jdoe", ":CSTA:A"} +
                              NoText)},
        {"Zqmap145.dat", crlf(QStringList{"SCM145"} + h + Orders +
                              QStringList{":DNUM:1", ":FDNM:orno", ":REVI:1", ":MRUL:START", "tdsls400.orno",
                                          ":MRUL:END", ":TYPE:0", ":LOGN:jdoe", ":STAT:A", ":CSTA:A"} +
                              NoText)},
        {"Zqmap165.dat",
         crlf(QStringList{"SCM165"} + h + Orders +
              QStringList{":REVI:1", ":FUNC:START", "", ":FUNC:END", ":LOGN:jdoe", ":CSTA:A"} + NoText)},
        {mscripts175, crlf(QStringList{"MSCRIPTS"} + h +
                           QStringList{":BPAC:td", ":BMOD:sls", ":BFLNO:400", ":REVI:1", ":CPAC:td",
                                       ":CMOD:sls", ":CFLNO:400", ":LOGN:jdoe"})},
    };
}

// Zqlib100 and Zqlib105 share the word FUNC; what tells them apart is rest, where a revision has
// :REVI: directly after the name.
QString libraryRecord(const char* mprf, const char* cust, const QStringList& rest)
{
    return crlf(QStringList{"FUNC"} + head(mprf, cust) + rest);
}
// Overrides the lib.a of profile 10. The flattened export keeps this definition and drops BaseA;
// the profile set writes both.
const QString CustomerA = libraryRecord(
    "12", "CUST",
    {":FNAM:lib.a", ":DSCA:Customer A", ":LURN:jsmith", ":LDAT:2/3/2026 11:00:00 AM", ":FDEF:START",
     "function a2()", ":FDEF:END", ":CURN:", ":STAT:M", ":COMT:START", "Overrides base", ":COMT:END"});
// The only definition of lib.b, so it is in both exports. It keeps the head of profile 11 even in
// the flattened file, unlike the mapping objects, which take on the number of the exported
// profile.
const QString MiddleB =
    libraryRecord("11", "MIDL",
                  {":FNAM:lib.b", ":DSCA:Middle B", ":LURN:admin", ":LDAT:1/5/2026", ":FDEF:START",
                   "function b()", ":FDEF:END", ":CURN:", ":STAT:V", ":COMT:START", "", ":COMT:END"});
// Expected in the profile set alone, where each profile's own functions travel. Its body has three
// lines, which have to come back as three.
const QString BaseA = libraryRecord("10", "BASE",
                                    {":FNAM:lib.a", ":DSCA:Base A", ":LURN:admin",
                                     ":LDAT:1/2/2026 10:00:00 AM", ":FDEF:START", "function a()", "{", "}",
                                     ":FDEF:END", ":CURN:", ":STAT:M", ":COMT:START", "", ":COMT:END"});
const QString CustomerARevision =
    libraryRecord("12", "CUST",
                  {":FNAM:lib.a", ":REVI:1", ":RINF:START", "rev one", ":RINF:END", ":ISID:I2",
                   ":CDAT:2/3/2026 11:00:00 AM", ":PEXP:0", ":USRN:jsmith", ":FDEF:START", "function a1()",
                   ":FDEF:END", ":COMT:START", "", ":COMT:END"});
// The revision of a definition that the flattened export does not carry, so it is absent there as
// well and appears in the profile set only.
const QString BaseARevision = libraryRecord(
    "10", "BASE",
    {":FNAM:lib.a", ":REVI:1", ":RINF:START", "base rev", ":RINF:END", ":ISID:I0", ":CDAT:1/2/2026",
     ":PEXP:0", ":USRN:admin", ":FDEF:START", "function a0()", ":FDEF:END", ":COMT:START", "", ":COMT:END"});

// For progress lines that end in a time. Indented lines without one, such as \"No Revisions
// Present\", are written out in full in the tests, tabs included.
QString logged(const QString& text)
{
    return QStringLiteral("\t\t\t") + text + LogTime;
}

// Gives two lines for each name. The three blanks in \"Ended   : \" bring its colon under that of
// \"Started : \" and are part of the text. A name may stand for two files, as \"Zqlgy140 and
// Zqlgy141\" does.
QStringList dictionarySteps(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << logged(QStringLiteral("Exporting ") + n + QStringLiteral(" Started : "))
            << logged(QStringLiteral("Exporting ") + n + QStringLiteral(" Ended   : "));
    return out;
}

// The log with its record counts before the success line: for each listed file, in the listed
// order, its lines (flat files) or its records (the lines that are its header word).
QString withRecordCounts(QStringList log, const QStringList& files, const QMap<QString, QString>& golden)
{
    // Keys are in lower case because the two exports spell some names differently, such as
    // Zqmap170.dat and zqmap170.dat. Zqmap150 has no header word, so the line that opens its
    // function block is counted. Files without an entry are flat files.
    const QMap<QString, QString> headerWords = {
        {"zqmap120.dat", "MO"},      {"zqmap130.dat", "QRY"},        {"zqmap140.dat", "DMP"},
        {"zqmap160.dat", "FUNC160"}, {"zqmap170.dat", "MSCRIPTS"},   {"zqmap110.dat", "SCM110"},
        {"zqmap125.dat", "SCM125"},  {"zqmap135.dat", "SCM135"},     {"zqmap145.dat", "SCM145"},
        {"zqmap165.dat", "SCM165"},  {"zqmap175.dat", "MSCRIPTS"},   {"zqlib100.dat", "FUNC"},
        {"zqlib105.dat", "FUNC"},    {"zqmap150.dat", ":FUNC:START"}};
    QStringList counts;
    for (const QString& name : files) {
        // Splits on CR LF only, so a lone line feed within the text would not be counted as a
        // further line.
        QStringList lines = golden.value(name).split(QStringLiteral("\r\n"));
        lines.removeLast(); // after the last CR LF
        const QString word = headerWords.value(name.toLower());
        // Counts lines that equal the word as a whole. Zqmap120.dat with two MO records gives 2,
        // and zqddi140ERPA.dat, which has no header word, gives 2 for its two lines.
        const qsizetype n = word.isEmpty() ? lines.size() : lines.count(word);
        counts << QStringLiteral("\t\t\tRecords in %1 : %2").arg(name).arg(n);
    }
    // The success line is taken off the copy of the log and put back behind the counts. No CR LF
    // follows it, as the log file ends with that line's last character.
    const QString last = log.takeLast();
    return (log + counts + QStringList{last}).join(QStringLiteral("\r\n"));
}

// Every file of the folder equals its golden text; the log lists exactly those files.
void expectFolder(const QString& folder, const QMap<QString, QString>& golden, const QStringList& listed)
{
    // Names are compared before contents, so a file too many is reported as well as one too few.
    // The comparison keeps case: a Zqmap170.dat in place of zqmap170.dat is a failure.
    QStringList present = QDir(folder).entryList(QDir::Files, QDir::Name);
    QStringList expected = golden.keys();
    expected.sort();
    EXPECT_EQ(present, expected);
    QStringList sortedListed = listed;
    // The log does not list itself although it lies in the folder, so it is added before the two
    // lists are compared. A file listed twice would also make them differ.
    sortedListed << QStringLiteral("ExportMR.log");
    sortedListed.sort();
    EXPECT_EQ(sortedListed, expected);
    // Uses EXPECT with the file name as message, so that one run shows each file that differs and
    // not just the first.
    for (auto it = golden.begin(); it != golden.end(); ++it)
        EXPECT_EQ(readBytes(QDir(folder).filePath(it.key())), it.value()) << it.key().toStdString();
}

class ExportGolden : public ExportTest
{
};

TEST_P(ExportGolden, FlattenedProfileWithRevisionsMatchesTheLayouts)
{
    // The new number shows up only in the ExportToNewProfile line of the log. The folder name and
    // the records keep the number 12.
    const ExportRun run = runExport({.single = true, .newNumber = 40});
    ASSERT_TRUE(run.ok) << run.errorDescription.toStdString();
    EXPECT_EQ(run.errorNumber, 0);
    EXPECT_EQ(run.folder, folderOf("12-LEG-ERPA-S"));

    // In the order the log lists them, which is not alphabetical; the record counts follow the
    // same order. Here the revision files of an object come before the functions, and Zqmap110
    // comes after Zqmap165.
    const QStringList files = {
        "zqddi100LEG.dat",  "zqddi100ERPA.dat", "zqddi101LEG.dat",  "zqddi140ERPA.dat", "zqddi150ERPA.dat",
        "zqddi160ERPA.dat", "zqddi200ERPA.dat", "zqddi220ERPA.dat", "zqddi230ERPA.dat", "zqlgy140LEG.dat",
        "zqlgy141LEG.dat",  "zqlgy150LEG.dat",  "Zqmap100.dat",     "Zqmap101.dat",     "Zqmap120.dat",
        "Zqmap130.dat",     "Zqmap140.dat",     "Zqmap160.dat",     "Zqmap170.dat",     "Zqmap125.dat",
        "Zqmap135.dat",     "Zqmap145.dat",     "Zqmap165.dat",     "Zqmap110.dat",     "Zqmap105.dat",
        "Zqmap175.dat",     "Zqmap150.dat",     "Zqlgy115.dat",     "Zqlib100.dat",     "Zqlib105.dat"};
    // Written without the record counts, which withRecordCounts adds from the golden texts. A
    // flattened export logs each object by name, with its revisions right behind it, and says so
    // when there are none, as for tcibd001.
    const QStringList log =
        QStringList{"SUCCESS", "--TESTFILES--"} + files +
        QStringList{"--END TESTFILES--",
                    "--APPLS--",
                    "LEG",
                    "ERPA",
                    "LEG",
                    "LEG",
                    "LEG",
                    "LEG",
                    "--ENDAPPLS--",
                    "ExportRevisions=1",
                    "ExportToNewProfile=40",
                    "Exporting Migration Profile 12 Started at " + LogTime,
                    logged("Exporting Zqmap100 Started : "),
                    logged("Exporting Zqmap100 Ended   : ")} +
        dictionarySteps({"Zqddi100", "Zqddi101", "Zqddi140", "Zqddi150", "Zqddi160", "Zqddi200", "Zqddi220",
                         "Zqddi230", "Zqlgy140 and Zqlgy141", "Zqlgy150"}) +
        QStringList{logged("Exporting Mapping Objects Started : "),
                    logged("Exporting Development VRC Information Started: "),
                    logged("Exporting Development VRC Information Completed: "),
                    logged("Exporting Mapping Object tcibd001 Started "),
                    logged("Exporting Mapping Object tcibd001 Completed "),
                    logged("Exporting Revisions for Mapping Object tcibd001 Started "),
                    "\t\t\tNo Revisions Present",
                    logged("Exporting Revisions for Mapping Object tcibd001 Completed "),
                    logged("Exporting Mapping Object tdsls400 Started "),
                    "\t\t\tObject Exported tdsls400 but was Checked out by user jdoe",
                    logged("Exporting Mapping Object tdsls400 Completed "),
                    logged("Exporting Revisions for Mapping Object tdsls400 Started "),
                    logged("Exporting Revisions for Mapping Object tdsls400 Completed "),
                    logged("Exporting Mapping Objects Ended : "),
                    logged("Exporting Functions Started : "),
                    logged("Exporting Functions Completed : "),
                    logged("Exporting codes Started : "),
                    logged("Exporting codes Completed : "),
                    "\t\t\tExporting includes completed",
                    "Exporting Migration Profile 12 completed Successfully at " + LogTime};

    QMap<QString, QString> golden = dictionaryFiles();
    golden.insert(revisionFiles(QStringLiteral("Zqmap175.dat")));
    // tcibd001 is held by profile 10, yet its header, query and rules are expected under 12 and
    // CUST. The functions in Zqlib100.dat are the exception and keep the profile that defines
    // them.
    golden.insert({
        // Flattened: no parent VRC, depth 1, the owner deciphered, the password as stored.
        {"Zqmap100.dat",
         flat({"12", "LEG", "ERPA", "B70A", "01", "CUST", "", "", "", "Customer profile", "Y", "1", "jsmith",
               "tst", "erphost", "erpuser", exportfixture::TargetPassword, "LOOKUP"})},
        {"Zqmap101.dat", flat({"12", "1", "B70A", "01", "CUST", "12"})},
        {"Zqmap105.dat", flat({"12", "B70A", "01", "CUST", "DEV1", "01", "CUST"})},
        // tcibd001 comes from the grandparent, under the exported profile's number and VRC.
        {"Zqmap120.dat", itemsHeader("12", "CUST") + ordersHeader()},
        {"Zqmap130.dat", itemsQuery("12", "CUST") + ordersQuery()},
        {"Zqmap140.dat", itemsRules("12", "CUST") + ordersRules()},
        {"Zqmap160.dat", ordersFunctions()},
        {"Zqmap170.dat", ordersMscript()},
        // The most derived definition of each name, with its own profile and VRC.
        {"Zqlib100.dat", CustomerA + MiddleB},
        {"Zqlib105.dat", CustomerARevision},
    });
    // Comes after all other entries because the counts are taken from them: a file not yet in the
    // map would be counted as 0.
    golden.insert(QStringLiteral("ExportMR.log"), withRecordCounts(log, files, golden));
    expectFolder(run.folder, golden, files);
}

TEST_P(ExportGolden, ProfileSetWithRevisionsMatchesTheLayouts)
{
    // The new number is passed here too, but the expected log says ExportToNewProfile=0, so for a
    // profile set it has no effect on that line.
    const ExportRun run = runExport({.single = false, .newNumber = 40});
    ASSERT_TRUE(run.ok) << run.errorDescription.toStdString();
    EXPECT_EQ(run.folder, folderOf("12-LEG-ERPA-M"));

    // Differs from the flattened list in order and spelling: zqddi230 follows the legacy files,
    // the revision files come after the library, and zqmap170.dat and zqmap175.dat begin with a
    // small letter.
    const QStringList files = {
        "zqddi100LEG.dat",  "zqddi100ERPA.dat", "zqddi101LEG.dat",  "zqddi140ERPA.dat", "zqddi150ERPA.dat",
        "zqddi160ERPA.dat", "zqddi200ERPA.dat", "zqddi220ERPA.dat", "zqlgy140LEG.dat",  "zqlgy141LEG.dat",
        "zqlgy150LEG.dat",  "zqddi230ERPA.dat", "Zqmap100.dat",     "Zqmap101.dat",     "Zqmap120.dat",
        "Zqmap130.dat",     "Zqmap140.dat",     "Zqmap160.dat",     "zqmap170.dat",     "Zqmap150.dat",
        "Zqlgy115.dat",     "Zqlib100.dat",     "Zqlib105.dat",     "Zqmap105.dat",     "Zqmap110.dat",
        "Zqmap125.dat",     "Zqmap135.dat",     "Zqmap145.dat",     "Zqmap165.dat",     "zqmap175.dat"};
    // A profile set is logged table by table and not object by object, so the checked-out notice
    // has to carry the profile as well: 12-tdsls400.
    const QStringList log =
        QStringList{"SUCCESS", "--TESTFILES--"} + files +
        QStringList{"--END TESTFILES--",
                    "--APPLS--",
                    "LEG",
                    "ERPA",
                    "LEG",
                    "LEG",
                    "LEG",
                    "LEG",
                    "--ENDAPPLS--",
                    "ExportRevisions=1",
                    "ExportToNewProfile=0",
                    "Exporting Migration Profile 12 Started at " + LogTime,
                    logged("Exporting Zqmap100 started: "),
                    logged("Exporting Zqmap100 Completed: ")} +
        dictionarySteps({"Zqddi100", "Zqddi101", "Zqddi140", "Zqddi150", "Zqddi160", "Zqddi200", "Zqddi220",
                         "Zqlgy140 and Zqlgy141", "Zqlgy150", "Zqddi230", "Zqmap101"}) +
        QStringList{logged("Exporting Zqmap120 Started : "),
                    "\t\t\tObject Exported 12-tdsls400 but was Checked out by user jdoe",
                    logged("Exporting Zqmap120 Ended   : ")} +
        dictionarySteps({"Zqmap130", "Zqmap140", "Zqmap160", "Zqmap170"}) +
        QStringList{logged("Exporting Functions Started : "), logged("Exporting Functions Completed : "),
                    logged("Exporting codes Started : "),     logged("Exporting codes Completed : "),
                    "\t\t\tExporting includes completed",     "\t\t\tExporting includes completed"} +
        dictionarySteps(
            {"Zqmap105", "Zqmap110", "Zqmap125", "Zqmap135", "Zqmap145", "Zqmap165", "Zqmap175"}) +
        QStringList{"Exporting Migration Profile 12 completed Successfully at " + LogTime};

    QMap<QString, QString> golden = dictionaryFiles();
    // The revision records are the same as in the flattened export; only the spelling of the last
    // file name changes.
    golden.insert(revisionFiles(QStringLiteral("zqmap175.dat")));
    // Here no profile is folded into another. Zqmap101 lists each profile with its chain, one row
    // for 10, two for 11 and three for 12, and the function files carry both definitions of lib.a
    // with their revisions.
    golden.insert({
        // The exported profile first, then each parent, with its own parent VRC and depth.
        {"Zqmap100.dat",
         flat({"12", "LEG", "ERPA", "B70A", "01", "CUST", "B70A", "01", "MIDL", "Customer profile", "Y", "3",
               "jsmith", "tst", "erphost", "erpuser", exportfixture::TargetPassword, "LOOKUP"}) +
             flat({"11", "LEG", "ERPA", "B70A", "01", "MIDL", "B70A", "01", "BASE", "Middle profile", "Y",
                   "2", "admin", "", "", "", "", ""}) +
             flat({"10", "ERPA", "ERPA", "B70A", "01", "BASE", "", "", "", "Base profile", "N", "1", "admin",
                   "", "", "", "", ""})},
        {"Zqmap101.dat",
         flat({"10", "1", "B70A", "01", "BASE", "10"}) + flat({"11", "1", "B70A", "01", "MIDL", "11"}) +
             flat({"11", "2", "B70A", "01", "BASE", "10"}) + flat({"12", "1", "B70A", "01", "CUST", "12"}) +
             flat({"12", "2", "B70A", "01", "MIDL", "11"}) + flat({"12", "3", "B70A", "01", "BASE", "10"})},
        {"Zqmap105.dat", flat({"11", "B70A", "01", "MIDL", "DEV1", "01", "MIDL"}) +
                             flat({"12", "B70A", "01", "CUST", "DEV1", "01", "CUST"})},
        // Each row under its own profile and VRC; the checked-out copy under DEV1 stays behind.
        {"Zqmap120.dat", itemsHeader("10", "BASE") + ordersHeader()},
        {"Zqmap130.dat", itemsQuery("10", "BASE") + ordersQuery()},
        {"Zqmap140.dat", itemsRules("10", "BASE") + ordersRules()},
        {"Zqmap160.dat", ordersFunctions()},
        {"zqmap170.dat", ordersMscript()},
        {"Zqlib100.dat", BaseA + MiddleB + CustomerA},
        {"Zqlib105.dat", BaseARevision + CustomerARevision},
    });
    golden.insert(QStringLiteral("ExportMR.log"), withRecordCounts(log, files, golden));
    expectFolder(run.folder, golden, files);
}

// A development VRC with a NULL part names no rows: the profile's own rows travel all the same,
// while the checked-out copies under the whole VRCs of the chain still stay behind.
TEST_P(ExportGolden, DevelopmentVrcWithANullPartLeavesOutNothingMore)
{
    // The other two parts equal those of profile 10, so the NULL alone keeps this row from naming
    // the profile's own rows. In SQL a comparison with NULL is neither true nor false, and neither
    // is its negation, so a plain exclusion could drop rows it should keep.
    shared().exec(QStringLiteral("insert into zqmap105 (mprf, vers, rele, cust, dver, drel, dcus) values "
                                 "(10, 'B70A', '01', 'BASE', 'B70A', null, 'BASE')"));
    const ExportRun run = runExport({.single = false});
    ASSERT_TRUE(run.ok) << run.errorDescription.toStdString();
    const QDir folder(run.folder);
    // The expected texts are those of the plain profile set: the extra row changes nothing in the
    // three mapping files.
    EXPECT_EQ(readBytes(folder.filePath(QStringLiteral("Zqmap120.dat"))),
              itemsHeader("10", "BASE") + ordersHeader());
    EXPECT_EQ(readBytes(folder.filePath(QStringLiteral("Zqmap130.dat"))),
              itemsQuery("10", "BASE") + ordersQuery());
    EXPECT_EQ(readBytes(folder.filePath(QStringLiteral("Zqmap140.dat"))),
              itemsRules("10", "BASE") + ordersRules());
}

// The rows of a VRC with an empty part travel beside a development VRC that has NULL in that part:
// a NULL part names no rows, not the rows whose part is empty, whichever of the three parts it is.
TEST_P(ExportGolden, RowsUnderAVrcWithAnEmptyPartStayBesideADevelopmentVrcWithANullPart)
{
    const QStringList baseVrc = {QStringLiteral("B70A"), QStringLiteral("01"), QStringLiteral("BASE")};
    const QStringList mappingTables = {QStringLiteral("zqmap120"), QStringLiteral("zqmap130"),
                                       QStringLiteral("zqmap140")};
    // Serves both as the trace text and as the tag name, so the order has to match that of the
    // parts in baseVrc.
    const char* const parts[] = {"VERS", "RELE", "CUST"};
    // Each pass empties one part. With part 1 the copied rows stand under B70A, an empty release
    // and BASE, next to a development VRC of B70A, NULL and BASE.
    for (int part = 0; part < 3; ++part) {
        SCOPED_TRACE(parts[part]);
        // The base profile's object once more, under its VRC with that part empty.
        QStringList emptyPart = baseVrc;
        // An empty string that is not null, in contrast to the NULL of the development VRC below.
        // The test rests on keeping the two apart.
        emptyPart[part] = QStringLiteral("");
        for (const QString& table : mappingTables) {
            // The rows are collected first and inserted after the query has been read to its end,
            // so the table does not change while it is being read.
            std::vector<QVariantList> copies;
            db::Rows rows =
                shared().query(QStringLiteral("select * from ") + table +
                                   QStringLiteral(" where mprf = 10 and vers = ? and rele = ? and cust = ?"),
                               {baseVrc[0], baseVrc[1], baseVrc[2]});
            while (rows.next()) {
                QVariantList values;
                // Column 0 is the profile, and columns 1 to 3 are the VRC parts, hence the shift
                // by one: column 2 takes emptyPart[1], the release. This relies on the column
                // order that select * returns.
                for (int i = 0; i < rows.columnCount(); ++i)
                    values << (i >= 1 && i <= 3 ? QVariant(emptyPart[i - 1]) : rows.value(i));
                copies.push_back(values);
            }
            for (const QVariantList& values : copies)
                fixture::insertRow(shared(), table, values);
        }
        QVariantList development = {10,         baseVrc[0], baseVrc[1], baseVrc[2],
                                    baseVrc[0], baseVrc[1], baseVrc[2]};
        // Columns 4 to 6 hold the development VRC, so part 0 clears the version at 4 and part 2
        // the customer part at 6. An empty QVariant is inserted as NULL.
        development[4 + part] = QVariant();
        fixture::insertRow(shared(), QStringLiteral("zqmap105"), development);

        // The empty part sorts first: its records come before those of the whole VRC.
        const auto withEmptyPart = [&](QString records) {
            // Derives the expected copy from the golden text: for RELE, \":RELE:01\" at the end of
            // a line becomes \":RELE:\". Each record in the text is changed, which itemsRules
            // needs because it has two.
            const QString tag = QLatin1Char(':') + QLatin1String(parts[part]) + QLatin1Char(':');
            return records.replace(tag + baseVrc[part] + QStringLiteral("\r\n"),
                                   tag + QStringLiteral("\r\n"));
        };
        // Every pass exports to the same folder under the same root, so it has to be allowed to
        // overwrite the files of the pass before.
        const ExportRun run = runExport({.single = false, .overWrite = true});
        ASSERT_TRUE(run.ok) << run.errorDescription.toStdString();
        const QDir folder(run.folder);
        EXPECT_EQ(readBytes(folder.filePath(QStringLiteral("Zqmap120.dat"))),
                  withEmptyPart(itemsHeader("10", "BASE")) + itemsHeader("10", "BASE") + ordersHeader());
        EXPECT_EQ(readBytes(folder.filePath(QStringLiteral("Zqmap130.dat"))),
                  withEmptyPart(itemsQuery("10", "BASE")) + itemsQuery("10", "BASE") + ordersQuery());
        EXPECT_EQ(readBytes(folder.filePath(QStringLiteral("Zqmap140.dat"))),
                  withEmptyPart(itemsRules("10", "BASE")) + itemsRules("10", "BASE") + ordersRules());

        // Takes back the rows of this pass before the next part is emptied; otherwise the copies
        // would add up in the expected files. The fixture has development VRCs for 11 and 12 only,
        // so deleting by profile 10 removes just the inserted row.
        shared().exec(QStringLiteral("delete from zqmap105 where mprf = 10"));
        for (const QString& table : mappingTables)
            shared().exec(QStringLiteral("delete from ") + table +
                              QStringLiteral(" where mprf = 10 and vers = ? and rele = ? and cust = ?"),
                          {emptyPart[0], emptyPart[1], emptyPart[2]});
    }
}

// A dictionary row with an empty part sorts before the rows that have one, as SQLite orders
// them; PostgreSQL must give the same files.
TEST_P(ExportGolden, DictionaryRowsWithEmptyPartsComeFirstOnEveryEngine)
{
    // One row has no constant name and the other no package, so a NULL is met in two different
    // sort columns.
    shared().exec(QStringLiteral("insert into zqddi230 (appl, cpac, cdom, ctnm, cnst, edes) values "
                                 "('ERPA', 'tc', 'kitm', null, '002', 'Unnamed'), "
                                 "('ERPA', null, 'kitm', 'made', '003', 'Made')"));
    // NULL is written as an empty column. The row without a package comes before both tc rows, and
    // among those the unnamed constant precedes purchased. PostgreSQL by default sorts NULL last
    // in ascending order, which would turn this around.
    const QString expected = flat({"ERPA", "", "kitm", "made", "003", "Made"}) +
                             flat({"ERPA", "tc", "kitm", "", "002", "Unnamed"}) +
                             flat({"ERPA", "tc", "kitm", "purchased", "001", "Purchased"});
    // The two kinds of export write this file at different points of their run, so the order is
    // checked for both.
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single ? "flattened" : "profile set");
        const ExportRun run = runExport({.single = single, .overWrite = true});
        ASSERT_TRUE(run.ok) << run.errorDescription.toStdString();
        EXPECT_EQ(readBytes(QDir(run.folder).filePath(QStringLiteral("zqddi230ERPA.dat"))), expected);
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(ExportGolden);

} // namespace
