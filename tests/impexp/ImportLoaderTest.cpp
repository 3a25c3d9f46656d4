// The loaders read each record file by position, with the joining, trimming and conversion rules
// of its layout; a table of records written line by line and the values they are stored as.

#include "ImportFolderBuilder.h"
#include "ImportTestSupport.h"
#include "ProfileKeys.h"
#include "QorxError.h"
#include "QtPrinters.h"
#include "RecordLoaders.h"

#include <QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::test;

namespace {

// The key that `head` writes for the records below, profile 5 under B61A_01_CUS1, in one string. A
// record built with other values would not belong to the profile `load` gives to the loaders.
const QString Key = QStringLiteral("5_B61A_01_CUS1");

// Supplies the first 8 lines of an object's header record; the caller gives all that follows, so a
// test decides on each blank and empty line itself.
QStringList mo(const QStringList& afterTarget)
{
    return head("MO", "5", "B61A", "01", "CUS1") + target("tc", "ibd", "001") + afterTarget;
}
QStringList qry(const QStringList& afterSource)
{
    return head("QRY", "5", "B61A", "01", "CUS1") + target("tc", "ibd", "001") +
           QStringList{":SCPAC:tc", ":SCMOD:ibd", ":SFLNO:001"} + afterSource;
}
// Unlike `rule()` of the builder, this leaves all lines after the target to the caller, which lets
// tests write numbers and codes that `rule()` cannot.
QStringList dmp(const QStringList& afterTarget)
{
    return head("DMP", "5", "B61A", "01", "CUS1") + target("tc", "ibd", "001") + afterTarget;
}
// The three parameters are the values whose conversion is tested. The two lines of the block are
// expected back as one text joined by CR LF.
QStringList scm110(const QString& sdat, const QString& pexp, const QString& logn)
{
    return head("SCM110", "5", "B61A", "01", "CUS1") + target("tc", "ibd", "001") +
           QStringList{":REVI:1",  ":RINF:START",   "first",         "second",       ":RINF:END",
                       ":ISID:I1", ":SDAT:" + sdat, ":PEXP:" + pexp, ":LOGN:" + logn};
}
// `vari` is a list because variables have no end line of their own: they run on until the ":CSTA:"
// line. `isms` is a whole line without a tag. The blanks around the author, change code and table
// are there to show that they are trimmed.
QStringList scm125(const QStringList& vari, const QString& isms)
{
    return head("SCM125", "5", "B61A", "01", "CUS1") + target("tc", "ibd", "001") +
           QStringList{":REVI:1", ":PRTX:START", "", "p", ":PRTX:END", ":LOGN: jdoe "} + vari +
           QStringList{":CSTA: A ", ":STBL: tcibd001 ", ":TEXT:", "7",        ":TEXT:END",
                       isms,        ":COMT:START",      "c",      ":COMT:END"};
}

// A folder of one record file; an object's queries, rules and functions come with the
// object's header, as an export writes them.
FolderBuilder folderOf(const QString& path, const QString& file, const QStringList& lines)
{
    FolderBuilder folder(path);
    folder.file(file, lines);
    // A rule, query or function whose object has no header in Zqmap120.dat is refused, so without
    // this line tests of those files would fail for a reason they do not test. The name is lowered
    // first because the files are spelled with both Zq and zq.
    if (QStringList{"zqmap130.dat", "zqmap140.dat", "zqmap160.dat"}.contains(file.toLower()))
        folder.file("Zqmap120.dat", mo({":PRTX:START", "", ":PRTX:END", ":STAT:M", ":VARI:", ":STBL:tcibd001",
                                        ":COMT:START", "", ":COMT:END", ":TEXT:", "", ":TEXT:END", "0"}));
    return folder;
}

// One record and the values it must be stored as. `stored` has one string for each column of
// `select`, in the same order, with "<null>" for a null so that it differs from empty text.
struct Reading
{
    const char* name;
    const char* file;
    QStringList lines;
    const char* select;
    QStringList stored;
};

// Files that look alike follow different rules, so a loader's reading cannot be carried over to
// its neighbour. Zqmap120 drops the empty lines before a precondition, while Zqmap125 keeps them:
// "", "p" becomes CR LF and p. A publish flag other than 0 or 1 becomes null in Zqmap110, but 5
// becomes 1 in Zqlib105, where revision 2.7 also becomes 2. The author keeps its blanks in
// Zqmap110 and Zqmap135 and loses them in Zqmap125 and Zqmap145.
const Reading Readings[] = {
    {"CommentOfOneEmptyLineIsEmptyText",
     "Zqmap120.dat",
     mo({":PRTX:START", "", ":PRTX:END", ":STAT:M", ":VARI:", ":STBL:tcibd001", ":COMT:START", "",
         ":COMT:END", ":TEXT:", "0", ":TEXT:END", "0"}),
     "comt, txtn, isms, logn",
     {"", "0", "0", "<null>"}},
    {"PreconditionDropsLeadingEmptyLinesOnly",
     "Zqmap120.dat",
     mo({":PRTX:START", "", "", "migrate", "", "all", ":PRTX:END", ":STAT: M ", ":VARI:", ":STBL: x ",
         ":COMT:START", "one", "two", ":COMT:END", ":TEXT:", "", ":TEXT:END", "0"}),
     "prtx, stat, stbl, comt",
     {"migrate\r\n\r\nall", "M", "x", "one\r\ntwo"}},
    {"VariablesRunOnUpToTheTableLine",
     "Zqmap120.dat",
     mo({":PRTX:START", "", ":PRTX:END", ":STAT:M", ":VARI:  long i ", " string s", "int j ",
         ":STBL:tcibd001", ":COMT:START", "", ":COMT:END", ":TEXT:", "", ":TEXT:END", ":isms: 1"}),
     "vari, isms",
     {"long i\r\n string s\r\nint j ", "1"}},
    {"HeadersCarryTheImportingUserAndTime",
     "Zqmap120.dat",
     mo({":PRTX:START", "", ":PRTX:END", ":STAT:C", ":VARI:", ":STBL:t", ":COMT:START", "", ":COMT:END",
         ":TEXT:", "", ":TEXT:END", "1"}),
     "lusr, ldat, stat",
     {"importer", "3/5/2026 2:07:09 PM", "C"}},
    {"QueryFromTheFirstTextAndCodeTrimmed",
     "Zqmap130.dat",
     qry({":ICOD: S ", ":QURY:START", "", "select *", "", "from t", ":QURY:END", ":TEXT:", "", ":TEXT:END"}),
     "icod, qury, txtn",
     {"S", "select *\r\n\r\nfrom t", ""}},
    {"RuleTypeTrimmedToANumberAndALoneLineFeedKept",
     "Zqmap140.dat",
     dmp({":DNUM:2", ":FDNM: item", ":MRUL:START", "a\nb", ":MRUL:END", ":TYPE: 1 ", ":STAT: A ",
          ":TEXT:", "", ":TEXT:END"}),
     "dnum, fdnm, mrul, type, stat",
     {"2", " item", "a\nb", "1", "A"}},
    {"RuleNumbersAtTheEndsOfTheirSetsAndWithLeadingZeros",
     "Zqmap140.dat",
     dmp({":DNUM:032767", ":FDNM:item", ":MRUL:START", "r", ":MRUL:END", ":TYPE:01", ":STAT:A", ":TEXT:", "",
          ":TEXT:END"}),
     "dnum, type",
     {"32767", "1"}},
    {"RuleNumberWithOneLineFeedAfterItsDigits",
     "Zqmap140.dat",
     dmp({":DNUM:-0", ":FDNM:item", ":MRUL:START", "r", ":MRUL:END", ":TYPE:1\n", ":STAT:A", ":TEXT:", "",
          ":TEXT:END"}),
     "dnum, type",
     {"0", "1"}},
    {"FunctionsJoined",
     "Zqmap160.dat",
     head("FUNC160", "5", "B61A", "01", "CUS1") + target("tc", "ibd", "001") +
         QStringList{":FUNC:START", "f()", "", "{", ":FUNC:END", ":TEXT:", "3", ":TEXT:END"},
     "func, txtn",
     {"f()\r\n\r\n{", "3"}},
    {"MScriptStructure",
     "zqmap170.dat",
     head("MSCRIPTS", "5", "B61A", "01", "CUS1") +
         QStringList{":BPAC:td", ":BMOD:sls", ":BFLNO:400", ":CPAC:td", ":CMOD:sls", ":CFLNO:401"},
     "bpac, bmod, bflno, cpac, cmod, cflno",
     {"td", "sls", "400", "td", "sls", "401"}},
    {"RevisionDateInTheGeneralFormAndAuthorUntrimmed",
     "Zqmap110.dat",
     scm110("2026-02-01 13:45:00", "1", " jdoe "),
     "rinf, sdat, pexp, logn",
     {"first\r\nsecond", "2/1/2026 1:45:00 PM", "1", " jdoe "}},
    {"PublishFlagZero", "Zqmap110.dat", scm110("2/2/2026", "0", "jdoe"), "sdat, pexp", {"2/2/2026", "0"}},
    {"PublishFlagOtherThanZeroOrOneLeftUnset",
     "Zqmap110.dat",
     scm110("2/2/2026", "True", "jdoe"),
     "pexp",
     {"<null>"}},
    {"EmptyPublishFlagLeftUnset", "Zqmap110.dat", scm110("2/2/2026", "", "jdoe"), "pexp", {"<null>"}},
    {"RevisionVariablesRunOnUpToTheChangeCode",
     "Zqmap125.dat",
     scm125({":VARI: long i", "string s "}, " 1 "),
     "prtx, logn, vari, csta, stbl, txtn, isms, comt",
     {"\r\np", "jdoe", "long i\r\nstring s", "A", "tcibd001", "7", "1", "c"}},
    {"RevisionQueryKeepsAuthorAndChangeCode",
     "Zqmap135.dat",
     head("SCM135", "5", "B61A", "01", "CUS1") + target("tc", "ibd", "001") +
         QStringList{":SCPAC:tc", ":SCMOD:ibd", ":SFLNO:001", ":ICOD: S ", ":REVI:2", ":QURY:START", "", "q",
                     ":QURY:END", ":LOGN: jdoe ", ":CSTA: A ", ":TEXT:", "", ":TEXT:END"},
     "icod, revi, qury, logn, csta",
     {"S", "2", "\r\nq", " jdoe ", " A "}},
    {"RevisionRulesTrimmed",
     "Zqmap145.dat",
     head("SCM145", "5", "B61A", "01", "CUS1") + target("tc", "ibd", "001") +
         QStringList{":DNUM:1", ":FDNM:orno", ":REVI:1", ":MRUL:START", "r", ":MRUL:END", ":TYPE:0",
                     ":LOGN: jdoe ", ":STAT: A ", ":CSTA: C ", ":TEXT:", "", ":TEXT:END"},
     "mrul, logn, stat, csta",
     {"r", "jdoe", "A", "C"}},
    {"RevisionMScriptHasNoChangeCode",
     "zqmap175.dat",
     head("MSCRIPTS", "5", "B61A", "01", "CUS1") + QStringList{":BPAC:td", ":BMOD:sls", ":BFLNO:400",
                                                               ":REVI:1", ":CPAC:td", ":CMOD:sls",
                                                               ":CFLNO:400", ":LOGN: jdoe "},
     "revi, logn, csta",
     {"1", "jdoe", "<null>"}},
    {"DevelopmentVrcKeptUnderItsOwnKey",
     "Zqmap105.dat",
     {Key.split('_').join(Sep) + Sep + "DEV1" + Sep + "01" + Sep + "CUS1"},
     "dver, drel, dcus",
     {"DEV1", "01", "CUS1"}},
    {"LibraryBodyJoinedAndDateInTheGeneralForm",
     "Zqlib100.dat",
     head("FUNC", "5", "B61A", "01", "CUS1") +
         QStringList{":FNAM:lib.a", ":DSCA: A ", ":LURN:admin", ":LDAT:2026-02-03 11:00", ":FDEF:START", "a",
                     "", "c", ":FDEF:END", ":CURN:", ":STAT: M ", ":COMT:START", "", ":COMT:END"},
     "dsca, ldat, fdef, curn, stat, comt",
     {" A ", "2/3/2026 11:00:00 AM", "a\r\n\r\nc", "", "M", ""}},
    {"LibraryRevisionTakenDownAndPublishedAsTrue",
     "Zqlib105.dat",
     head("FUNC", "5", "B61A", "01", "CUS1") + QStringList{":FNAM:lib.a", ":REVI:2.7", ":RINF:START", "why",
                                                           ":RINF:END", ":ISID:I9", ":CDAT:1/5/2026",
                                                           ":PEXP:5", ":USRN:jdoe", ":FDEF:START", "body",
                                                           ":FDEF:END", ":COMT:START", ":COMT:END"},
     "revi, rinf, cdat, pexp, fdef, comt",
     {"2", "why", "1/5/2026", "1", "body", ""}},
    {"GlobalFunctionHelpOfOneEmptyLine",
     "Zqmap150.dat",
     {":FUNC:START", "g.f", ":FUNC:END", ":DEFN:START", "line 1", "line 2", ":DEFN:END", ":HELP:START", "",
      ":HELP:END"},
     "func, defn, help",
     {"g.f", "line 1\r\nline 2", ""}},
};

// Calls the loaders directly instead of running the command, so errors arrive as exceptions with
// number and text, and stored values can be read before they are rolled back.
class ImportLoaderRules : public ImportTest
{
protected:
    // Runs the loader of `file` over `folder` inside a transaction that is rolled back; returns
    // the rows of the select.
    QList<QStringList> load(const QString& folder, const QString& file, const QString& select)
    {
        db::Connection& c = receiving();
        // Nothing commits this transaction, so each call leaves the tables as it found them and a
        // test can load several folders in a row. The select below runs while it is still open, or
        // it would find no rows.
        db::Transaction tx(c);
        // The same key is given twice, so the records are looked up under the key they are
        // expected to be stored with.
        const impexp::KeyMap keys(Key, Key);
        const impexp::LoaderContext context{c, folder, keys, QStringLiteral("importer")};
        const QString f = file.toLower();
        // Spelled in lower case, as they are compared with the lowered file name. A name in none
        // of the branches goes to the mapping loader.
        static const QStringList revisions = {"zqmap110.dat", "zqmap125.dat", "zqmap135.dat",
                                              "zqmap145.dat", "zqmap165.dat", "zqmap175.dat"};
        if (f == QLatin1String("zqmap150.dat"))
            impexp::loadGlobalFunctions(c, folder);
        else if (f.startsWith(QLatin1String("zqlib")))
            impexp::loadLibrary(context, true);
        else if (f == QLatin1String("zqmap105.dat"))
            impexp::loadDevelopmentVrcs(context);
        else if (revisions.contains(f))
            impexp::loadRevisions(context);
        else
            impexp::loadMappingRecords(context);
        // The table is named by the first 8 characters of the file name: zqmap140.dat is read back
        // from zqmap140.
        const QString table = f.left(8);
        QList<QStringList> rows;
        db::Rows r = c.query(QStringLiteral("select ") + select + QStringLiteral(" from ") + table);
        while (r.next()) {
            QStringList values;
            // Converting a null to a string would give empty text, and the readings that expect a
            // null could not be told from those that expect "".
            for (int i = 0; i < r.columnCount(); ++i)
                values << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
            rows << values;
        }
        return rows;
    }
};

TEST_P(ImportLoaderRules, EachRecordIsStoredAsItsLayoutReadsIt)
{
    int n = 0;
    for (const Reading& r : Readings) {
        SCOPED_TRACE(r.name);
        // `revisions(true)` comes after the record file is set and does not replace it, so the
        // same chain serves files of both kinds.
        const QString folder =
            folderOf(m_temp.file(QStringLiteral("r%1").arg(++n)), QLatin1String(r.file), r.lines)
                .revisions(true)
                .write();
        try {
            // Comparing the whole list also shows that the record gave exactly one row.
            EXPECT_EQ(load(folder, QLatin1String(r.file), QLatin1String(r.select)),
                      QList<QStringList>{r.stored});
        } catch (const QorxError& e) {
            // An error is noted and the loop goes on, so one bad reading does not hide the results
            // of those after it.
            ADD_FAILURE() << e.description().toStdString();
        }
    }
}

// Many records of one file: on PostgreSQL they travel in one COPY (a round trip per batch of rows,
// not per record), on SQLite through one prepared insert; either way every record is stored, and
// a record the engine refuses is named by its own line.
TEST_P(ImportLoaderRules, ManyRecordsAreStoredInBatchesAndARefusedOneNamesItsLine)
{
    const int records = 1100;
    // Hides the free function `rule` within this test. Field names are padded to four digits and
    // differ from record to record, since a repeated one would break the key.
    auto rule = [](int n) {
        return dmp({":DNUM:1", ":FDNM:f" + QString::number(n).rightJustified(4, QLatin1Char('0')), ":MRUL:START",
                    "rule " + QString::number(n), ":MRUL:END", ":TYPE:1", ":STAT:A", ":TEXT:", "", ":TEXT:END"});
    };
    // Counted from a real record, so the expected line number further down follows if the record's
    // layout grows. At present it is 18.
    const qsizetype linesPerRecord = rule(0).size();
    QStringList lines;
    for (int n = 0; n < records; ++n)
        lines += rule(n);
    int inserts = 0;
    // Counts the statements that carry rows, whichever form the engine uses. The hook holds a
    // reference to a local variable and so must be taken off before the test ends.
    receiving().setStatementHook([&](const QString& sql) {
        if (sql.startsWith(QLatin1String("insert into zqmap140")) || sql.startsWith(QLatin1String("COPY zqmap140")))
            ++inserts;
    });
    const QString folder = folderOf(m_temp.file(QStringLiteral("many")), "Zqmap140.dat", lines).write();
    const QList<QStringList> stored = load(folder, "Zqmap140.dat", "count(*), min(fdnm), max(mrul)");
    // The maximum is that of text and not of numbers: "rule 999" is greater than "rule 1099"
    // because 9 comes after 1.
    EXPECT_EQ(stored, (QList<QStringList>{{"1100", "f0000", "rule 999"}}));
    // One COPY takes all 1,100 rows on PostgreSQL. On SQLite the prepared insert is reported once
    // for each record, so a change that sent single inserts to PostgreSQL would be caught here.
    EXPECT_EQ(inserts, engine() == db::Engine::PostgreSQL ? 1 : records);

    // Record 1,051 repeats the key of record 3.
    lines = QStringList();
    // `n` counts from 0, so 1050 is record 1,051 and `rule(2)` is record 3. The two lie far apart
    // to show that the error names the later one and not the start of a batch.
    for (int n = 0; n < records; ++n)
        lines += rule(n == 1050 ? 2 : n);
    const QString twice = folderOf(m_temp.file(QStringLiteral("twice")), "Zqmap140.dat", lines).write();
    receiving().setStatementHook({});
    try {
        load(twice, "Zqmap140.dat", "count(*)");
        ADD_FAILURE() << "a repeated key was stored";
    } catch (const QorxError& e) {
        const QString expected = QStringLiteral("Zqmap140.dat line %1: ").arg(1 + 1050 * linesPerRecord);
        EXPECT_TRUE(e.description().startsWith(expected)) << e.description().toStdString();
    }
    // Read outside the transaction of `load`, so this shows that the rows before the refused one
    // were undone as well.
    EXPECT_EQ(receiving().scalar("select count(*) from zqmap140").toInt(), 0);
}

// Records of one file repeat most values of the record before: each record still stores its own,
// where a value changes, changes back, or stays.
TEST_P(ImportLoaderRules, EachRecordStoresItsOwnValuesBesideTheRecordBefore)
{
    // Values are kept as the text of the file, so that "01" and "1", or " A" and "A", can stand
    // next to each other although they are stored alike.
    struct Record
    {
        const char* dnum;
        const char* fdnm;
        const char* rule;
        const char* type;
        const char* stat;
        const char* text;
    };
    // Field names rise from a to g, which gives each record its own key and makes the sorted
    // result follow this order. The other values change and return, as `dnum` does over 1, 2, 1,
    // or turn empty, so a value wrongly carried over from the record before would show.
    const Record records[] = {
        {"1", "a", "r", "1", "A", ""},   {"2", "b", "r", "1", "A", "x"}, {"1", "c", "s", "0", "", ""},
        {"1", "d", "s", "0", "", ""},    {"1", "e", "", "1", " A", "x"}, {"3", "f", "r", "1", "A", "x"},
        {"3", "g", "r", "01", "A", "x"},
    };
    QStringList lines;
    for (const Record& r : records)
        lines += dmp({QStringLiteral(":DNUM:") + QLatin1String(r.dnum), QStringLiteral(":FDNM:") + QLatin1String(r.fdnm),
                      ":MRUL:START", QLatin1String(r.rule), ":MRUL:END", QStringLiteral(":TYPE:") + QLatin1String(r.type),
                      QStringLiteral(":STAT:") + QLatin1String(r.stat), ":TEXT:", QLatin1String(r.text), ":TEXT:END"});
    const QString folder = folderOf(m_temp.file(QStringLiteral("runs")), "Zqmap140.dat", lines).write();
    QList<QStringList> expected;
    // The expected values come from the same text by plain conversion: type "01" becomes 1 and
    // status " A" becomes A. The field name stands first because the rows are sorted by it.
    for (const Record& r : records)
        expected << QStringList{QLatin1String(r.fdnm), QString::number(QByteArray(r.dnum).toInt()),
                                QLatin1String(r.rule), QString::number(QByteArray(r.type).toInt()),
                                QString::fromLatin1(r.stat).trimmed(), QLatin1String(r.text)};
    QList<QStringList> stored = load(folder, "Zqmap140.dat", "fdnm, dnum, mrul, type, stat, txtn");
    // The select gives no order, so the rows are sorted here; lists of strings compare by their
    // first element first.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, expected);
}

// One broken file with the number and text of the error it must raise. The description is compared
// as a whole, so even a small change of wording in a loader needs a change here.
struct Broken
{
    const char* name;
    const char* file;
    QStringList lines;
    long number;
    const char* description;
};

const QStringList GoodRule = rule("5", "B61A_01_CUS1", "item", "x");

// 1,000 rules, of some 100 KB of rows sent to the engine before the file's end, then `last`.
QStringList manyRulesThen(const QStringList& last)
{
    QStringList lines;
    for (int n = 0; n < 1000; ++n)
        lines += rule("5", "B61A_01_CUS1", "item" + QString::number(n), QString(80, QLatin1Char('r')));
    return lines + last;
}

const Broken BrokenFiles[] = {
    {"RecordCutShort", "Zqmap140.dat", GoodRule.mid(0, GoodRule.size() - 2), 62,
     "Input past end of file: Zqmap140.dat ends after line 16, inside the record that begins on line 1"},
    {"BlockWithoutItsEnd", "Zqmap140.dat", GoodRule.mid(0, 11), 62,
     "Input past end of file: Zqmap140.dat ends after line 11, inside the record that begins on line 1"},
    {"LineWhereTheHeaderWordIsDue", "Zqmap140.dat", GoodRule + QStringList{"x"}, 321,
     "Invalid file format: Zqmap140.dat line 19 is \"x\" where the header word \"DMP\" is due"},
    {"RuleNumberWithoutDigits", "Zqmap140.dat", QStringList(GoodRule).replaceInStrings(":DNUM:1", ":DNUM:"),
     13, "Zqmap140.dat line 1: Type mismatch: dnum \"\" is not a number"},
    {"RuleNumberWithoutDigitsAfterRowsWereSent", "Zqmap140.dat",
     manyRulesThen(QStringList(GoodRule).replaceInStrings(":DNUM:1", ":DNUM:")), 13,
     "Zqmap140.dat line 18001: Type mismatch: dnum \"\" is not a number"},
    {"ProfileNumberBeyond16Bits", "Zqmap140.dat",
     QStringList(GoodRule).replaceInStrings(":MPRF:5", ":MPRF:32768"), 6,
     "Zqmap140.dat line 1: Overflow: mprf \"32768\" is beyond the 16-bit range"},
    {"BadRevisionDate", "Zqmap110.dat", scm110("31/31/2026", "0", "j"), 13,
     "Zqmap110.dat line 1: Type mismatch: sdat \"31/31/2026\" is not a date"},
    {"EmptyLibraryDate", "Zqlib100.dat",
     function("5", "B61A_01_CUS1", "f", "b").replaceInStrings(QRegularExpression("^:LDAT:.*"), ":LDAT:"), 13,
     "Zqlib100.dat line 1: Type mismatch: ldat is empty, not a date"},
    {"GlobalFunctionWithoutItsStart",
     "Zqmap150.dat",
     {"g.f", ":FUNC:END", ":DEFN:START", "", ":DEFN:END", ":HELP:START", "", ":HELP:END"},
     321,
     "Invalid file format: Zqmap150.dat line 1 is \"g.f\" where \":FUNC:START\" is due"},
    {"DevelopmentLineOfSixValues",
     "Zqmap105.dat",
     {QStringList{"5", "B61A", "01", "CUS1", "D", "01"}.join(Sep)},
     321,
     "Zqmap105.dat line 1: Invalid file format: 6 values where 7 are due"},
};

TEST_P(ImportLoaderRules, ABrokenFileNamesItsLineAndStoresNothing)
{
    int n = 0;
    for (const Broken& b : BrokenFiles) {
        SCOPED_TRACE(b.name);
        const QString folder =
            folderOf(m_temp.file(QStringLiteral("b%1").arg(++n)), QLatin1String(b.file), b.lines)
                .revisions(true)
                .write();
        try {
            load(folder, QLatin1String(b.file), QStringLiteral("*"));
            // Reached just when the loader accepted the file; a raised error leaves the block
            // before this line.
            ADD_FAILURE() << "no error";
        } catch (const QorxError& e) {
            EXPECT_EQ(e.number(), b.number);
            EXPECT_EQ(e.description(), QLatin1String(b.description));
        }
        // Checked after each case, so a row that outlived its rollback is reported under the case
        // that left it. The comparison with an empty list relies on the receiving repository
        // having no rows at the start.
        EXPECT_EQ(receivingRows(), QStringList());
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(ImportLoaderRules);

} // namespace
