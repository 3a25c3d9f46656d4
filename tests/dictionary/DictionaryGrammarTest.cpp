// The line grammar of the run-time dictionary files and the bulk-load lines they give, case by
// case. Expected lines are assembled from the documented column orders, values joined by "|".

#include "QtPrinters.h"
#include "DictionaryFolder.h"
#include "DictionaryLines.h"
#include "DomainFileReader.h"
#include "TableDefinitionReader.h"
#include "TempDir.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>

using namespace qorx::dict;

namespace {

using Lines = std::map<DdTable, QStringList>;

// Keeps the written lines in memory, grouped by table and in the order of writing. The writer's
// callback holds the address of this object, so a Capture must stay where it was built: the writer
// of a copy would go on adding lines to the original.
struct Capture
{
    // Stands before the writer because members are built in this order and destroyed in reverse:
    // the map exists before the callback can run and outlives the writer.
    Lines lines;
    DictionaryWriter writer;
    explicit Capture(bool writeRows = true, const QString& terminator = {})
        : writer(QStringLiteral("APP"), QStringLiteral("|"), writeRows, terminator,
                 [this](DdTable t, const QString& line) { lines[t] << line; })
    {
    }
    // A table that got no lines gives an empty list. The lookup adds no entry to the map, so a
    // test can still check lines.empty() after calling this.
    QStringList of(DdTable t) const
    {
        const auto it = lines.find(t);
        return it == lines.end() ? QStringList{} : it->second;
    }
};

QStringList split(const char* text)
{
    // Empty parts are kept, which the cases with an empty line need: a name line followed by two
    // line feeds and F gives the name, an empty line and F.
    return QString::fromLatin1(text).split(QLatin1Char('\n'));
}

// A zqddi150 line: 13 values and the trailing separator.
QString field(const QString& pkgModTbl, const QString& name, int no, const QString& comb = "N",
              const QString& dom = {}, int dept = 0, const QString& mand = "N", const QString& iniv = {},
              const QString& rffd = {}, const QString& refm = {})
{
    // With the defaults, field("tc|com|001", "a", 1) gives "APP|tc|com|001|a|1|N||0|N||||". The
    // package, module and table come in as one text that already holds its two separators.
    return QStringLiteral("APP|") + pkgModTbl + "|" + name + "|" + QString::number(no) + "|" + comb + "|" + dom +
           "|" + QString::number(dept) + "|" + mand + "|" + iniv + "|" + rffd + "|" + refm + "|";
}

// A zqddi200 line of table tc/com/001: 7 values then 24 key parts.
QString index(int no, const QString& acti, const QString& dupl, const QStringList& parts)
{
    QStringList values{"APP", "tc", "com", "001", QString::number(no), acti, dupl};
    // value(i) gives an empty text beyond the end of the list, so the line has 31 values however
    // few parts are passed: one part is followed by 23 empty ones. Unlike a field line, it gets no
    // separator after the last value.
    for (int i = 0; i < 24; ++i)
        values << parts.value(i);
    return values.join("|");
}

// What read("dtccom001", ...) writes to the table of tables. The cases expect it even when the
// read fails, because this line goes out before the records can cause an error.
const QString kTable140 = QStringLiteral("APP|tc|com|001");

struct TableCase
{
    const char* name;
    const char* file;
    // Holds just the tables that get lines; one left out here must get none. For a read that fails
    // these are the lines written before the failure.
    Lines expected;
    const char* error = nullptr; // expected Error text when the read fails
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in its
// messages instead of the bytes of the struct.
void PrintTo(const TableCase& c, std::ostream* os)
{
    *os << c.name;
}

class TableDefinitionGrammar : public ::testing::TestWithParam<TableCase>
{
};

// Reads one case's text into a fresh Capture, checks the result or the exact error text, then
// compares all tables. The comparison also runs after a failed read, so the cases pin down what
// was already written by then.
TEST_P(TableDefinitionGrammar, WritesTheDocumentedLines)
{
    const TableCase& c = GetParam();
    Capture cap;
    TableDefinitionReader reader(cap.writer);
    const bool ok = reader.read(QStringLiteral("dtccom001"), split(c.file));
    if (c.error) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(reader.error(), QString::fromLatin1(c.error));
    } else {
        EXPECT_TRUE(ok) << reader.error().toStdString();
    }
    // Goes through every table and not just the expected ones, so that a line written to the wrong
    // table fails the case too.
    for (int t = 0; t < DdTableCount; ++t) {
        const DdTable table = ddTableAt(t);
        SCOPED_TRACE(ddTableName(table).toStdString());
        const auto it = c.expected.find(table);
        EXPECT_EQ(cap.of(table), it == c.expected.end() ? QStringList{} : it->second);
        // The writer keeps its own count per table, which must agree with the number of lines it
        // handed to the callback.
        EXPECT_EQ(cap.writer.count(table), cap.of(table).size());
    }
}

// The table line comes from the file name given to read; field lines, and error texts once a name
// was read, use the NAME value, hence tfgld010 beside dtccom001. Key and child lists are cut every
// 17 characters and lose the nine-character prefix: "tccom001.part1   tccom001.part2" gives "part1
// " and "part2", and the short "tccom0" an empty key. REFM takes leading digits: 2x is 2, x9 is 0.
// A field or index is written when its record is over, so a failure inside it leaves only earlier
// lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableDefinitionGrammar,
    ::testing::Values(
        TableCase{"NoRecordsOnlyTheTableLine", "R\nL", {{DdTable::Tables, {kTable140}}}},
        TableCase{"RefcntFieldsAreSkippedButNumbered",
                  "F\nx:NAME:tccom001.a\nF\nx:NAME:tccom001.RefCnt\nF\nx:NAME:tccom001.REFCNT2\nF\nx:NAME:tccom001.b",
                  {{DdTable::Tables, {kTable140}},
                   {DdTable::Fields, {field("tc|com|001", "a", 1), field("tc|com|001", "b", 4)}}}},
        TableCase{"FieldWithoutNameIsNeverWrittenNorNumbered",
                  "F\nx:DOMA:tcdom\nF\nF\nx:NAME:tccom001.a\nx:FILL:1",
                  {{DdTable::Tables, {kTable140}},
                   {DdTable::Fields, {field("tc|com|001", "a", 1, "N", "tcdom", 0, "Y")}}}},
        TableCase{"DefaultKeepsColonsAndASecondLineContinues",
                  "F\nx:NAME:tccom001.t\nx:DEFA:a:b\nx:DEFA:c\nx:DEFA:\nF\nx:NAME:tccom001.u\nx:DEFA:12:00:00",
                  {{DdTable::Tables, {kTable140}},
                   {DdTable::Fields,
                    {field("tc|com|001", "t", 1, "N", {}, 0, "N", "a:bc"),
                     field("tc|com|001", "u", 2, "N", {}, 0, "N", "12:00:00")}}}},
        TableCase{"ChildrenOnlyAfterDbasZero",
                  "F\nx:NAME:tccom001.k1\nx:CHIL:tccom001.part1   \nx:DBAS:0\nx:CHIL:tccom001.part1   tccom001.part2\n"
                  "F\nx:NAME:tccom001.k2\nx:DBAS:\nx:CHIL:tccom001.part1\nF\nx:NAME:tccom001.k3\nx:DBAS:1\n"
                  "x:CHIL:tccom001.part1",
                  {{DdTable::Tables, {kTable140}},
                   {DdTable::Fields,
                    {field("tc|com|001", "k1", 1, "Y"), field("tc|com|001", "k2", 2), field("tc|com|001", "k3", 3)}},
                   {DdTable::Children, {"APP|tc|com|001|k1|1|part1   ", "APP|tc|com|001|k1|2|part2"}}}},
        TableCase{"FieldValuesFromEveryKeyword",
                  "F\nx:name:tfgld010.ledger\nx:DOMA:tfacc\nx:DEPT:3\nx:FILL: 1\nx:REFM:2x\nx:REFR:tfgld008\n"
                  "F\nx:NAME:tfgld010.other\nx:REFM:x9\nx:UNKNOWN\nx:NOTE:some:thing",
                  {{DdTable::Tables, {kTable140}},
                   {DdTable::Fields,
                    {field("tf|gld|010", "ledger", 1, "N", "tfacc", 3, "Y", {}, "tfgld008", "2"),
                     field("tf|gld|010", "other", 2, "N", {}, 0, "N", {}, {}, "0")}}}},
        TableCase{"IndexKeyEntriesAndFlags",
                  "I\nx:IDNO:1\nx:ACTI:01\nx:DUPL:01\nx:KEYF:tccom001.key1    tccom001.key2    tccom0\n"
                  "I\nx:IDNO:2\nx:ACTI:0\nx:DUPL:1\nx:KEYF:tccom001.a\nI\nx:ACTI:1",
                  {{DdTable::Tables, {kTable140}},
                   {DdTable::Indexes,
                    {index(1, "Y", "N", {"key1    ", "key2    ", ""}), index(2, "N", "Y", {"a"})}}}},
        TableCase{"IndexNumberZeroIsNotPending", "I\nx:IDNO:0\nx:KEYF:tccom001.a\nI",
                  {{DdTable::Tables, {kTable140}}}},
        TableCase{"EmptyLineMakesTheFileUnreadable", "F\nx:NAME:tccom001.a\n\nF",
                  {{DdTable::Tables, {kTable140}}},
                  "Error : Unable to Load the DD of Table - tccom001\r\n9 -- Subscript out of range"},
        TableCase{"KnownKeywordWithoutValue", "F\nx:NAME:tfgld010.a\nx:DOMA",
                  {{DdTable::Tables, {kTable140}}},
                  "Error : Unable to Load the DD of Table - tfgld010\r\n9 -- Subscript out of range"},
        TableCase{"DeptOutOfRange", "F\nx:NAME:tccom001.a\nx:DEPT:40000",
                  {{DdTable::Tables, {kTable140}}},
                  "Error : Unable to Load the DD of Table - tccom001\r\n6 -- Overflow"},
        TableCase{"IndexNumberNotANumber", "I\nx:IDNO:one", {{DdTable::Tables, {kTable140}}},
                  "Error : Unable to Load the DD of Table - tccom001\r\n13 -- Type mismatch"}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// An index line has room for 24 key parts. A 25th entry fails the whole read instead of being
// dropped, and the index is not written in part.
TEST(TableDefinitionGrammar, MoreThan24KeyEntriesFail)
{
    Capture cap;
    TableDefinitionReader reader(cap.writer);
    QString keyf;
    // Makes 25 entries from tccom001.k00 to tccom001.k24, each 12 characters long and padded to
    // the 17 that one entry takes up in a KEYF value.
    for (int i = 0; i < 25; ++i)
        keyf += QStringLiteral("tccom001.k%1").arg(i, 2, 10, QLatin1Char('0')).leftJustified(17);
    EXPECT_FALSE(reader.read("dtccom001", {"I", "x:IDNO:1", "x:KEYF:" + keyf}));
    EXPECT_EQ(reader.error(), QStringLiteral("Error : Unable to Load the DD of Table - tccom001\r\n9 -- Subscript out of range"));
    EXPECT_TRUE(cap.of(DdTable::Indexes).isEmpty());
}

// With writeRows off the reader still goes through the whole grammar, but nothing reaches the
// callback and the counts stay at zero.
TEST(TableDefinitionGrammar, OtherDatabaseTypesReadAndCheckButWriteNothing)
{
    Capture cap(false);
    TableDefinitionReader reader(cap.writer);
    EXPECT_TRUE(reader.read("dtccom001", {"F", "x:NAME:tccom001.a", "I", "x:IDNO:1"}));
    EXPECT_TRUE(cap.lines.empty());
    EXPECT_EQ(cap.writer.count(DdTable::Fields), 0);
    // The empty line fails here as it does when rows are written, so a faulty file is reported for
    // these types as well.
    EXPECT_FALSE(reader.read("dtccom001", {"F", ""}));
}

// The terminator comes after the complete line. A table line gets its first closing "|" from it,
// while a field line already ends with a separator and so ends with one more.
TEST(TableDefinitionGrammar, OracleTypeEndsEveryLineWithTheTerminator)
{
    Capture cap(true, QStringLiteral("|"));
    TableDefinitionReader reader(cap.writer);
    EXPECT_TRUE(reader.read("dtccom001", {"F", "x:NAME:tccom001.a"}));
    EXPECT_EQ(cap.of(DdTable::Tables), QStringList{"APP|tc|com|001|"});
    EXPECT_EQ(cap.of(DdTable::Fields), QStringList{"APP|tc|com|001|a|1|N||0|N||||" + QStringLiteral("|")});
}

// Domain files.

struct DomainCase
{
    const char* name;
    const char* file;
    // As in the table cases, a table that is not listed must get no lines.
    Lines expected;
    const char* error = nullptr;
};

void PrintTo(const DomainCase& c, std::ostream* os)
{
    *os << c.name;
}

class DomainFileGrammar : public ::testing::TestWithParam<DomainCase>
{
};

TEST_P(DomainFileGrammar, WritesTheDocumentedLines)
{
    const DomainCase& c = GetParam();
    Capture cap;
    DomainFileReader reader(cap.writer);
    // No name is passed in, unlike for table definitions: package and domain come from the NAME
    // value alone. An error outside a named record therefore ends its first line with an empty
    // name.
    const bool ok = reader.read(split(c.file));
    if (c.error) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(reader.error(), QString::fromLatin1(c.error));
    } else {
        EXPECT_TRUE(ok) << reader.error().toStdString();
    }
    for (int t = 0; t < DdTableCount; ++t) {
        const DdTable table = ddTableAt(t);
        SCOPED_TRACE(ddTableName(table).toStdString());
        const auto it = c.expected.find(table);
        EXPECT_EQ(cap.of(table), it == c.expected.end() ? QStringList{} : it->second);
    }
}

// An X line holds one character, three for the number, then the value and its descriptions split
// at "~". TYPE E12 selects element 2, so 005red~Rot~Red gives Red; without a digit the first
// non-empty description counts, so blue~~Blue gives Blue. Three spaces stand for no description.
// S2 ignores its digit. Constants go out as they are read, the domain line when its record is
// over, so a file that ends too early leaves a constant without its domain. CLEN and BSET fill one
// column and the later wins: 15 after 0, -1 after 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, DomainFileGrammar,
    ::testing::Values(
        DomainCase{"DescriptionSelectorAbsentTakesFirstNonEmpty",
                   "D\nx:NAME:tccolour\nx:TYPE:e\nx:BSET:4\nX005red~Rot~Red\nX006blue~~Blue\nX007red\nX008~red",
                   {{DdTable::Domains, {"APP|tc|colour|E|4|0||||||0||0|0"}},
                    {DdTable::Constants,
                     {"APP|tc|colour|red|005|Rot", "APP|tc|colour|blue|006|Blue", "APP|tc|colour|red|007|   ",
                      "APP|tc|colour||008|red"}}}},
        DomainCase{"DescriptionSelectorFromTypeValue",
                   "D\nx:NAME:tccolour\nx:TYPE:E12\nx:BSET:2\nX005red~Rot~Red\nX006blue~Blau~",
                   {{DdTable::Domains, {"APP|tc|colour|E|2|0||||||0||0|0"}},
                    {DdTable::Constants, {"APP|tc|colour|red|005|Red", "APP|tc|colour|blue|006|   "}}}},
        DomainCase{"SelectorOnlyForEnumeratedAndP",
                   "D\nx:NAME:tcflag\nx:TYPE:S2\nx:BSET:1\nX001yes~Ja~Yes",
                   {{DdTable::Domains, {"APP|tc|flag|S|1|0||||||0||0|0"}},
                    {DdTable::Constants, {"APP|tc|flag|yes|001|Ja"}}}},
        DomainCase{"RefcntDomainKeepsItsConstants",
                   "D\nx:NAME:tcrefcntX\nx:TYPE:E\nx:BSET:1\nX001one~One\nD\nx:NAME:tcamnt\nx:TYPE:a",
                   {{DdTable::Domains, {"APP|tc|amnt|A|0|0||||||0||0|0"}},
                    {DdTable::Constants, {"APP|tc|refcntX|one|001|One"}}}},
        DomainCase{"EveryKeywordAndTheLaterLengthWins",
                   "D\nx:NAME:tfamount\nx:TYPE:n\nx:BSET:0\nx:CLEN:15\nx:PLEN:18\nx:CONV:abs\nx:ADJU:right\n"
                   "x:RANG:>= 0\nx:DIVF:100000\nx:RNDO:up\nx:DIGV:12\nx:DIGA:2\nx:NOTE:free text\n"
                   "D\nx:NAME:tfdate\nx:TYPE:d\nx:CLEN:8\nx:BSET:-1\nx:DIVF:\nx:DIGV:\nx:DIGA:\nx:RNDO:",
                   {{DdTable::Domains,
                     {"APP|tf|amount|N|15|18|||ABS|RIGHT|>= 0|100000|up|12|2", "APP|tf|date|D|-1|0||||||0||0|0"}}}},
        DomainCase{"LowerCaseKeywordsAreNotKeywords", "D\nx:NAME:tcutc\nx:type:u\nx:TYPE:u\nx:clen:5",
                   {{DdTable::Domains, {"APP|tc|utc|U|0|0||||||0||0|0"}}}},
        DomainCase{"BsetAnnouncesMoreLinesThanTheFileHolds", "D\nx:NAME:tccolour\nx:TYPE:E\nx:BSET:3\nX005red~Rot",
                   {{DdTable::Constants, {"APP|tc|colour|red|005|Rot"}}},
                   "Error : Unable to load the Domain Information of Package tccolour\r\n62 -- Input past end of file"},
        DomainCase{"SelectorBeyondTheElements", "D\nx:NAME:tccolour\nx:TYPE:E2\nx:BSET:1\nX005red", {},
                   "Error : Unable to load the Domain Information of Package tccolour\r\n9 -- Subscript out of range"},
        DomainCase{"LineWithoutColon", "D\nx:NAME:tcx\nD\n\n", {{DdTable::Domains, {"APP|tc|x||0|0||||||0||0|0"}}},
                   "Error : Unable to load the Domain Information of Package \r\n9 -- Subscript out of range"},
        DomainCase{"DivisionFactorHas32Bits", "D\nx:NAME:tcbig\nx:DIVF:3000000000", {},
                   "Error : Unable to load the Domain Information of Package tcbig\r\n6 -- Overflow"}),
    [](const ::testing::TestParamInfo<DomainCase>& info) { return std::string(info.param.name); });

// Folders and file names.

TEST(DictionaryFolderNames, TableDefinitionFilesAndDomainFolders)
{
    // A table file name has nine characters and does not end in .old, in either case. That leaves
    // out tccom001 with eight, dtccom0011 with ten and dtcco.old with nine, while xtccom.ol
    // passes: neither the first letter nor the digits at the end are checked.
    struct Row
    {
        const char* name;
        const char* kind;
    } rows[] = {{"dtccom001", "TABLE"},   {"DTCCOM001", "TABLE"},     {"dtcco.old", "UNKNOWN"},
                {"dtcco.OLD", "UNKNOWN"}, {"tccom001", "UNKNOWN"},    {"dtccom0011", "UNKNOWN"},
                {"d.o", "UNKNOWN"},       {"", "UNKNOWN"},            {"xtccom.ol", "TABLE"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(folder::classifyFile(QString::fromLatin1(r.name)), QString::fromLatin1(r.kind));
    }
    // The ending .pd, with its dot and in either case, makes a domain folder; a folder named just
    // pd is an ordinary package-module folder.
    EXPECT_EQ(folder::classify("/dd/dtc.pd"), "DOMAIN");
    EXPECT_EQ(folder::classify("/dd/DTC.PD"), "DOMAIN");
    EXPECT_EQ(folder::classify("/dd/tccom"), "PACKAGEMODULE");
    EXPECT_EQ(folder::classify("/dd/pd"), "PACKAGEMODULE");
    // The package is what remains of dtc.pd without the leading d and the ending.
    EXPECT_EQ(folder::domainPackage("/dd/dtc.pd"), "tc");
}

TEST(DictionaryFolderNames, OnlyTableDefinitionFilesOfAPackageModuleFolderAreRead)
{
    qorx::test::TempDir dir;
    const QString folderPath = dir.file("tccom");
    QDir().mkpath(folderPath);
    const auto put = [&](const QString& name, const QString& text) {
        qorx::writeLatin1File(folderPath + "/" + name, text);
    };
    put("dtccom001", "F\r\nx:NAME:tccom001.a\r\nS\r\n");
    // A line without a colon makes a read fail, so these files show by the success of the folder
    // read that they were passed over.
    put("dtccom.old", "garbage without colon\r\n");
    put("dtcco.old", "garbage without colon\r\n");
    put("dtccom0011", "garbage without colon\r\n");
    put("notes", "garbage without colon\r\n");
    Capture cap;
    TableDefinitionReader reader(cap.writer);
    QString error;
    EXPECT_TRUE(folder::readPackageModuleFolder(folderPath, reader, error)) << error.toStdString();
    EXPECT_EQ(cap.of(DdTable::Fields), QStringList{field("tc|com|001", "a", 1)});

    // This name does qualify, so its bad line now fails the whole folder, and the error names the
    // table of the file at fault.
    put("dtccom002", "F\r\nx:NAME:tccom002.a\r\nno colon\r\nS\r\n");
    EXPECT_FALSE(folder::readPackageModuleFolder(folderPath, reader, error));
    EXPECT_EQ(error, QStringLiteral("Error : Unable to Load the DD of Table - tccom002\r\n9 -- Subscript out of range"));
}

TEST(DictionaryFolderNames, DomainFolderReadsOnlyItsDomainFile)
{
    qorx::test::TempDir dir;
    const QString pd = dir.file("dtc.pd");
    QDir().mkpath(pd);
    Capture cap;
    DomainFileReader reader(cap.writer);
    // The folder exists but is empty, which is an error and not a package without domains.
    EXPECT_FALSE(reader.readFolder("tc", pd));
    EXPECT_EQ(reader.error(), QStringLiteral("Error : Domain File Doesn't Exists"));

    // Would fail the read if it were opened, although its name is that of a table definition file.
    qorx::writeLatin1File(pd + "/dtccom001", "no colon here\r\n");
    // The file is found although its name is in capitals and the folder's is not.
    qorx::writeLatin1File(pd + "/DTC.PD", "D\r\nx:NAME:tcyesno\r\nx:TYPE:E\r\n");
    EXPECT_TRUE(reader.readFolder("tc", pd)) << reader.error().toStdString();
    EXPECT_EQ(cap.of(DdTable::Domains), QStringList{"APP|tc|yesno|E|0|0||||||0||0|0"});
}

} // namespace
